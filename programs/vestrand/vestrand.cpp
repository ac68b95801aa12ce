#include "programs/vestrand/vestrand.h"

#include "catalogue/table_use.h"
#include "console/console.h"
#include "core/codepages.h"
#include "core/error_handler.h"
#include "core/key_functions.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "devices/goods_record.h"
#include "devices/goods_posnet.h"
#include "devices/posnet.h"
#include "devices/readback_compare.h"
#include "devices/readback_files.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "xbase/table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace torva::vestrand {

using namespace torva::text::literals;
using catalogue::pole;
using devices::ELEMENT;
using devices::wartosc_cyfr;
namespace fs = std::filesystem;

namespace {

constexpr int kMaxPlu = 29999;
constexpr std::string_view kAliasKart = "KARTY";
constexpr std::string_view kAliasKodow = "KODY";
constexpr std::string_view kAliasBrakow = "BRAKI";

std::string katalog() { return core::rs().SCIEZKA; }

void pisz(const fs::path& p, std::string_view t) {
    sys::write_whole(sys::resolve_path(p), t);
}

void usun(const fs::path& p) {
    std::error_code ec;
    sys::remove_file(sys::resolve_path(p), ec);
}

// The progress line removed (a link in its place goes, never what it leads
// to); a folder of its path that cannot be reached is only logged.
void usun_postep() {
    try {
        usun("INFO/ODCZYT.KAS");
    } catch (const sys::SysError& e) {
        LOG_DBF(std::string("INFO/ODCZYT.KAS: ") + e.what());
    }
}

// The message for ZIREZU (its "=" letter escapes expanded).
void komunikat(std::string_view tekst) { pisz(katalog() + "KOMUNIK.QL", core::POL(tekst, 2, 2)); }

// The progress line of a read-back: a courtesy for ZIREZU's tick, so the
// folder is made when missing and a file that cannot be written is only
// logged. Rewritten hundreds of times a run and worth nothing after a power
// cut, it is not brought to disk. A line as long as the one before is
// written over it in place, in one write from the file's start (a reader
// sees the old line or the new one, whole); a line of another length, or
// one whose file another station's job removed or replaced meanwhile,
// replaces the file (write_whole), which is then kept open for the next.
class LiniaPostepu {
public:
    LiniaPostepu() = default;
    ~LiniaPostepu() { zamknij(); }
    LiniaPostepu(const LiniaPostepu&) = delete;
    LiniaPostepu& operator=(const LiniaPostepu&) = delete;

    void operator()(std::string_view tekst) {
        struct stat st {};
        if (fd_ >= 0 && tekst.size() == dlugosc_ && ::fstat(fd_, &st) == 0 && st.st_nlink > 0 &&
            ::pwrite(fd_, tekst.data(), tekst.size(), 0) == static_cast<ssize_t>(tekst.size()))
            return;
        zamknij();
        try {
            sys::make_directories("INFO");
            sys::write_whole("INFO/ODCZYT.KAS", tekst, sys::Flush::Cached);
            fd_ = sys::open_in_place("INFO/ODCZYT.KAS", false, false);
            dlugosc_ = tekst.size();
        } catch (const std::exception& e) {
            LOG_DBF(std::string("INFO/ODCZYT.KAS: ") + e.what());
        }
    }

private:
    void zamknij() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    std::size_t dlugosc_ = 0;
};

std::string urzadzenie(int slot, std::string_view kasa, std::string_view inf) {
    return slot > 5 ? std::string(inf) + std::to_string(slot - 7) : std::string(kasa) + std::to_string(slot);
}

// This program's table opener: no dialogue; a missing table or index is
// logged in DBF.LOG. False when it cannot be opened within the seconds.
bool otworz(const std::string& nazwa, bool wspolnie, double sekundy, std::string_view alias, bool indeks) {
    const std::string plik = katalog() + nazwa;
    if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) {
        LOG_DBF(" Brak pliku " + core::mz_upper(nazwa) + ".DBF");
        return false;
    }
    if (indeks && devices::FILESIZE(plik + ".CDX") < 1000) {
        LOG_DBF("Brak pliku " + core::mz_upper(nazwa) + ".CDX");
        return false;
    }
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op = core::otwarcie_w_tle();
    op.alias = std::string(alias);
    op.indeks = indeks;
    if (!core::OTWORZ_DBF(plik, wspolnie, sekundy, op)) {
        LOG_DBF("Nie otwarto pliku " + core::mz_upper(nazwa) + ".DBF");
        return false;
    }
    o.table()->go_top();
    return true;
}

struct Odczyt {
    devices::UrzadzenieKasowe u;
    devices::KontekstRekordu kx;
    xbase::Table* karty = nullptr;
    xbase::Table* kody = nullptr;
    xbase::Table* braki = nullptr;
    std::string tag_kodu;
    std::vector<bool> widziane_karty, widziane_kody;
    std::unique_ptr<sys::FileWriter> kasujemy;
    int bez_kart = 0;
    int ile = 0;
    bool ekran = false;
    LiniaPostepu postep;
};

void pokaz(Odczyt& o, std::string_view linia, bool koniec = false) {
    if (!koniec) ++o.ile;
    if (o.ile % 100 != 0 && !koniec) return;
    if (o.ekran) {
        auto& s = console::console().screen();
        console::Attr a = console::parse_colour("W+/B");
        s.put(20, 12, std::string("Ilość towarów: "_mz) + core::pad_left(std::to_string(o.ile), 5), a);
        if (!linia.empty())
            s.put(19, 12, core::pad_right(ELEMENT(linia, 1), 6) + core::pad_right(core::POL(ELEMENT(linia, 2), 3, 2), 20),
                  a);
        console::console().refresh();
    }
    o.postep(urzadzenie(o.u.slot, "ODC.KASA ", "ODC.INF. ") + ": " + core::pad_left(std::to_string(o.ile), 5));
}

// The codes of a read-back looked up in a table a stretch of lines at a
// time under one read lock of its index (a lock and an unlock for each seek
// would be two system calls a line); nothing is written to that table
// meanwhile, and another station's write to it waits at most a stretch.
class PartieSzukania {
public:
    explicit PartieSzukania(xbase::Table* t) : t_(t) {}
    // Before a line's look-up.
    void krok() {
        if (!t_ || n_++ % kLinii != 0) return;
        partia_.reset();
        partia_.emplace(*t_);
    }

private:
    static constexpr std::size_t kLinii = 2000;
    xbase::Table* t_;
    std::size_t n_ = 0;
    std::optional<xbase::Table::ReadBatch> partia_;
};

// Finds the card of a code; false when there is none.
bool karta_kodu(Odczyt& o, long long kod) {
    if (kod <= 0) return false;
    return o.karty->seek(core::pad_left(std::to_string(kod), 5), false, true);
}

// One goods line of the device (the tools' layout); `licz` false when the
// line was counted on the screen as it came.
void towar(Odczyt& o, const std::string& linia, bool licz = true) {
    if (licz) pokaz(o, linia);
    long long kod = wartosc_cyfr(ELEMENT(linia, 1));
    if (!karta_kodu(o, kod)) {
        std::string kk = core::ALLTRIM(ELEMENT(linia, 8));
        devices::dopisz_brak(*o.braki, {core::pad_left(std::to_string(kod), 5),
                                        kk == "0" ? std::string() : core::ALLTRIM(devices::POPRAW_KOD(kk)),
                                        core::POL(ELEMENT(linia, 2), 3, 2), "BRAK KART.",
                                        std::string("TOWAR NA KASIE, A BRAK KARTOTEKI"_mz)});
        *o.kasujemy << "$" << kod << "\r\n";
        ++o.bez_kart;
        return;
    }
    std::uint32_t rec = o.karty->recno();
    if (rec < o.widziane_karty.size()) o.widziane_karty[rec] = true;
    devices::porownaj_z_karta(kAliasKart, linia, o.u, o.kx, *o.braki, devices::kNoweCenyVestrand);
}

// Reads a tool's output while the tool writes it: whole lines as they come;
// the loop ends one pass after the tool's report appeared, after the tool
// ended, or when the output stayed without growing for the time-out (the
// tool is then stopped). The tool is then waited for (as long again at most)
// and how it ended is returned for the judgement of the run.
// `szukana`: the table each line is looked up in, read a stretch of lines
// under one lock (PartieSzukania), never while the loop waits.
template <typename F>
devices::PrzebiegNarzedzia czytaj_wyjscie(const std::string& narzedzie, const std::string& wyjscie, xbase::Table* szukana,
                                          F&& linia_f) {
    const std::string k = katalog();
    usun(k + "RAPORT.TXT");
    usun(k + wyjscie);
    const int slot = devices::slot_wejscia(k, "PWEJSCIE.TXT");
    std::optional<sys::ChildProgram> program;
    try {
        program.emplace(devices::wywolanie_narzedzia(
            narzedzie, k + "PWEJSCIE.TXT;" + k + wyjscie + ";" + k + "SERWKONF.TXT"));
    } catch (const std::exception&) {
        devices::PrzebiegNarzedzia p = devices::przebieg_procesu(narzedzie, slot, {});
        p.uruchomiony = false;
        return p;
    }
    sys::sleep_ms(500);
    devices::CzytnikPrzyrostu czytnik(k + wyjscie);
    auto przebieg = [&] {
        PartieSzukania partie(szukana);
        for (const std::string& l : czytnik.czytaj())
            if (!l.empty() && l[0] == '$') {
                partie.krok();
                linia_f(l);
            }
    };
    const auto limit = devices::czas_bez_przyrostu();
    auto ostatni = std::chrono::steady_clock::now();
    for (;;) {
        przebieg();
        if (czytnik.urosl()) ostatni = std::chrono::steady_clock::now();
        if (devices::FILESIZE(k + "RAPORT.TXT") > 0) {
            sys::sleep_ms(500);
            break;
        }
        if (program->has_ended()) break;
        if (std::chrono::steady_clock::now() - ostatni > limit) {
            program->stop();
            break;
        }
        sys::sleep_ms(100);
    }
    przebieg();
    const auto koniec = std::chrono::steady_clock::now();
    while (!program->has_ended()) {
        if (std::chrono::steady_clock::now() - koniec > limit) {
            program->stop();
            break;
        }
        sys::sleep_ms(50);
    }
    const sys::ProcessResult wynik = program->wait();
    std::string r = czytnik.reszta();
    if (!r.empty() && r[0] == '$' && devices::FILESIZE(k + "RAPORT.TXT") > 0) linia_f(r);
    return devices::przebieg_procesu(narzedzie, slot, wynik);
}

// The Posnet contexts: false after a context or read error (a BRAKI row).
bool czytaj_posnet(Odczyt& o, std::ostream& barkody) {
    using devices::kPosnetKoniecKontekstu;
    const devices::PosnetUchwyt h = core::rs().HLOCALDEVICE;
    auto blad = [&](const std::string& skrot, long st) {
        devices::dopisz_brak(*o.braki, {{}, {}, skrot, "POSNET", std::string("BŁĄD NUMER: "_mz) + std::to_string(st)});
        return false;
    };
    long st = std::atol(ELEMENT(devices::POSNET_INICJUJ_KONTEKSTOWE_PLU(h), 1).c_str());
    if (st != 0) return blad(std::string("BŁĄD KONTEKSTU"_mz), st);
    for (;;) {
        std::string w = devices::POSNET_ODCZYT_PLU(h, 0);
        st = std::atol(ELEMENT(w, 1).c_str());
        if (st == kPosnetKoniecKontekstu) break;
        if (st != 0) return blad(std::string("BŁĄD ODCZYTU"_mz), st);
        std::string plu = core::ALLTRIM(ELEMENT(w, 2));
        std::string kody = ELEMENT(w, 11);
        int n = 0;
        std::size_t od = 0;
        while (od <= kody.size() && n < 20) {
            std::size_t k = kody.find('\n', od);
            std::string kod = core::ALLTRIM(kody.substr(od, k == std::string::npos ? std::string::npos : k - od));
            if (!kod.empty() && kod != "0") {
                barkody << "$" << plu << "\t" << kod << "\r\n";
                ++n;
            }
            if (k == std::string::npos) break;
            od = k + 1;
        }
        towar(o, devices::linia_plu_posnet(w));
    }
    st = std::atol(ELEMENT(devices::POSNET_INICJUJ_KONTEKSTOWE_OPAK(h), 1).c_str());
    if (st != 0) return blad(std::string("BŁĄD KONTEKSTU"_mz), st);
    for (;;) {
        std::string w = devices::POSNET_ODCZYT_OPAK_PO_REKORDZIE(h, 0);
        st = std::atol(ELEMENT(w, 1).c_str());
        if (st == kPosnetKoniecKontekstu) break;
        if (st != 0) return blad(std::string("BŁĄD ODCZYTU"_mz), st);
        std::optional<devices::KartaKasy> karta;
        if (karta_kodu(o, wartosc_cyfr(ELEMENT(w, 4)))) karta = devices::karta_kasy(*o.karty, o.kx.tab_vatu);
        towar(o, devices::linia_opak_posnet(w, karta ? &*karta : nullptr, o.kx));
    }
    return true;
}

// One additional barcode of the device ("$plu\tbarcode").
void barkod(Odczyt& o, const std::string& linia, int& ile) {
    ++ile;
    if (ile % 100 == 0)
        o.postep(urzadzenie(o.u.slot, "BAR.KASA ", "BAR.INF. ") + ":" + core::pad_left(std::to_string(ile), 5));
    std::string plu = core::ALLTRIM(ELEMENT(linia, 1));
    std::string kod = devices::POPRAW_KOD(ELEMENT(linia, 2));
    if (!o.kody->seek(kod, false, true)) {
        devices::dopisz_brak(*o.braki, {plu, kod, "NIEZNANY KOD", "WER.DOD.KOD",
                                        std::string("KOD NA KASIE - BRAK KODU W KOMPUTERZE"_mz)});
        return;
    }
    std::uint32_t rec = o.kody->recno();
    if (rec < o.widziane_kody.size()) o.widziane_kody[rec] = true;
    if (wartosc_cyfr(pole(*o.kody, "KOD_Z")) != wartosc_cyfr(plu))
        devices::dopisz_brak(*o.braki, {plu, kod, std::string("BŁĘDNY KOD"_mz), "WER.DOD.KOD",
                                        "INNY PLU NA KASIE, INNE NA KOMPUTERZE"});
}

}  // namespace

void LOG_DBF(std::string_view tekst) {
    fs::path p = sys::resolve_path(katalog() + "BLEDY");
    std::error_code ec;
    fs::create_directories(p, ec);
    sys::append_log(p / "DBF.LOG",
                    sys::today().text() + "  " + sys::time_text() + " -------------\r\n" + std::string(tekst) + "\r\n");
}

void ODCZYT_TOW(int slot) {
    core::RunState& r = core::rs();
    const std::string k = katalog();
    Odczyt o;
    o.ekran = console::has_console();
    o.u.slot = slot;
    const std::string nr = std::to_string(r.NRMAG);

    // 1. The rates, the device, the tables.
    if (!otworz("KONFIG", true, 5, "KONFIG_V", false)) {
        komunikat(std::string("BŁĄD OTWARCIA PLIKU KONFIG.DBF"_mz));
        return;
    }
    core::obszary().close();
    if (auto l = devices::listy_urzadzen(k))
        for (const auto& u : l->kasy)
            if (u.slot == slot) o.u = u;
    if (!otworz("KODY", true, 5, kAliasKodow, true)) {
        // Without the barcode table nothing can be compared: ZIREZU is told
        // as for the other tables.
        komunikat(std::string("BŁĄD OTWARCIA PLIKU KODY.DBF"_mz));
        pisz("KONIEC.ODC", "OK");
        return;
    }
    o.kody = core::obszary().table();
    o.kody->set_order("KOD_K");
    if (!otworz(r.KARTOTEKA, true, 5, kAliasKart, true)) {
        komunikat(std::string("BŁĄD OTWARCIA PLIKU "_mz) + r.KARTOTEKA + ".DBF");
        return;
    }
    o.karty = core::obszary().table();
    o.karty->set_order("KO" + nr);
    if (!sys::file_exists(sys::resolve_path("JEDNOSTK.DBF"))) {
        komunikat(std::string("BŁĄD OTWARCIA PLIKU JEDNOSTK.DBF"_mz));
        return;
    }
    o.kx = devices::kontekst_sklepu();
    o.widziane_karty.assign(o.karty->record_count() + 1, false);
    o.widziane_kody.assign(o.kody->record_count() + 1, false);

    // 2. The screen.
    if (o.ekran) {
        auto& s = console::console().screen();
        s.put(0, 0, sys::today().text(), console::parse_colour("W+/B"));
        core::RAMKA(3, 10, 21, 69);
        s.put(4, 12, "KOD   NAZWA                    CENA  VAT S/W", console::parse_colour("W+/B"));
    }

    // 3. The differences table and the deletion list.
    int obszar = core::obszary().selected();
    if (!devices::utworz_braki(sys::resolve_path(k + "BRAKI.DBF"), kAliasBrakow)) {
        komunikat(std::string("BŁĄD OTWARCIA PLIKU BRAKI.DBF"_mz));
        return;
    }
    o.braki = core::obszary().table();
    core::obszary().select(obszar);
    devices::NAGLOWEK("KASUJEMY.TXT", std::to_string(slot), {}, k);
    o.kasujemy = std::make_unique<sys::FileWriter>(sys::resolve_path(k + "KASUJEMY.TXT"), sys::WriteMode::Append);

    // 4.-7. The goods.
    if (o.u.posnet()) {
        if (!devices::INICJUJ_POSNET(devices::kasa_posnet(o.u))) {
            komunikat(std::string("BŁĄD INICJACJI KASY POSNET."_mz));
            return;
        }
        sys::FileWriter barkody(sys::resolve_path(k + "BARKOD.TXT"), sys::WriteMode::Replace);
        bool dobrze = czytaj_posnet(o, barkody);
        pokaz(o, {}, true);
        if (!core::zapisz_plik(barkody)) dobrze = false;
        devices::ZAKONCZ_POSNET();
        if (!core::zapisz_plik(*o.kasujemy)) return;
        if (o.bez_kart == 0) usun(k + "KASUJEMY.TXT");
        // A context or read error ends the run with its BRAKI row.
        if (!dobrze) return;
    } else {
        devices::NAGLOWEK("PWEJSCIE.TXT", std::to_string(slot), {}, k);
        // The lines are counted as they come and compared with the cards
        // only once the run proved good: a tool that failed changes no card.
        std::vector<std::string> linie;
        const devices::PrzebiegNarzedzia p = czytaj_wyjscie("TOWARMAX.EXE", "TOWARMAX.TXT", nullptr, [&](const std::string& l) {
            pokaz(o, l);
            linie.push_back(l);
        });
        const int blad = devices::odczyt::NR_BLEDU(k, p);
        if (blad == 0) {
            PartieSzukania partie(o.karty);
            for (const std::string& l : linie) {
                partie.krok();
                towar(o, l, false);
            }
        }
        pokaz(o, {}, true);
        if (!core::zapisz_plik(*o.kasujemy)) return;
        if (o.bez_kart == 0) usun(k + "KASUJEMY.TXT");
        if (blad != 0) {
            komunikat(std::string("BŁĄD TRANSMISJI NR "_mz) + std::to_string(blad) + ":NIE WSZYSTKIE TOWARY ZOSTA=LY SPRAWDZONE");
            return;
        }
    }

    // 8. The cards the device does not hold.
    o.karty->set_order(0);
    for (o.karty->go_top(); !o.karty->eof(); o.karty->skip()) {
        std::uint32_t rec = o.karty->recno();
        if (o.karty->deleted() || (rec < o.widziane_karty.size() && o.widziane_karty[rec])) continue;
        long long kod = wartosc_cyfr(pole(*o.karty, "KOD"));
        if (kod <= 0 || kod >= kMaxPlu || core::ALLTRIM(pole(*o.karty, "STER")) == "N") continue;
        devices::brak_w_urzadzeniu(kAliasKart, o.u, *o.braki);
    }

    // 9.-11. The additional barcodes.
    usun(k + "RAPORT.TXT");
    o.postep(urzadzenie(slot, "BAR.KASA ", "BAR.INF. "));
    if (o.ekran) console::console().screen().put(21, 12, std::string("Odczytywanie dodatkowych barkodów:"_mz), console::parse_colour("W+/B"));
    int ile = 0;
    if (o.u.posnet()) {
        devices::CzytnikPrzyrostu c(k + "BARKOD.TXT");
        for (const std::string& l : c.czytaj())
            if (!l.empty() && l[0] == '$') barkod(o, l, ile);
    } else {
        const devices::PrzebiegNarzedzia p =
            czytaj_wyjscie("ODBARKOD.EXE", "BARKOD.TXT", o.kody, [&](const std::string& l) { barkod(o, l, ile); });
        if (int blad = devices::odczyt::NR_BLEDU(k, p); blad != 0) {
            komunikat(std::string("BŁĄD TRANSMISJI NR "_mz) + std::to_string(blad) +
                      ":NIE WSZYSTKIE KODY DODATKOWE:ZOSTA=LY SPRAWDZONE");
            return;
        }
    }

    // 12. Additional barcodes to send that the device lacks.
    o.kody->set_order(0);
    for (o.kody->go_top(); !o.kody->eof(); o.kody->skip()) {
        std::uint32_t rec = o.kody->recno();
        if (o.kody->deleted() || (rec < o.widziane_kody.size() && o.widziane_kody[rec])) continue;
        if (core::ALLTRIM(pole(*o.kody, "W_KASIE")) != "d") continue;
        devices::dopisz_brak(*o.braki, {pole(*o.kody, "KOD_Z"), pole(*o.kody, "KOD_K"), std::string("BŁĘDNY KOD"_mz),
                                        "WER.DOD.KOD", "BRAK KODU NA KASIE"});
    }

    // 13.
    komunikat(std::string("Odczyt zakończony poprawnie."_mz));
    sys::sleep_ms(500);
    core::obszary().close_all();
}

int MAIN(const std::vector<std::string>& a) {
    core::RunState& r = core::rs();
    // Without its six arguments the shop directory may be unknown: the
    // message then goes to the working directory.
    auto katalog_sklepu = [](std::string k) {
        for (char& c : k)
            if (c == '\\') c = '/';
        if (!k.empty() && k.back() != '/') k += '/';
        return k;
    };
    auto odmowa = [&](std::string_view tekst) {
        usun_postep();
        r.SCIEZKA = katalog_sklepu(a.size() >= 6 ? a[5] : std::string());
        komunikat(tekst);
        return 0;
    };
    if (a.size() != 6) {
        if (a.size() > 6) r.SCIEZKA = katalog_sklepu(a[5]);
        usun_postep();
        pisz(r.SCIEZKA + "KOMUNIK.QL", core::POL("B=LEDNE PARAMETRY DLA VESTRANA", 2, 2));
        return 0;
    }
    const std::string k = katalog_sklepu(a[5]);
    // The shop directory must be a directory of the tree, below its root.
    fs::path kp(k);
    bool poza = kp.is_absolute() || k.empty();
    for (const auto& c : kp)
        if (c == "..") poza = true;
    if (poza) {
        usun_postep();
        pisz("KOMUNIK.QL", core::POL("B=LEDNE PARAMETRY DLA VESTRANA", 2, 2));
        return 0;
    }
    if (a[0].size() != 1 || std::string_view("123").find(a[0][0]) == std::string_view::npos) {
        r.SCIEZKA = k;
        return odmowa("B=LEDNE NUMER ZADANIA");
    }

    // The run's settings.
    core::zarejestruj_funkcje_kluczy();
    r.SYSTEM_ = "AUTO_ODCZYT";
    r.XEXE = "20221209";
    r.FORMAT_DATY = "yyyy.mm.dd";
    r.POLSKA_TYP = 2;
    r.MAX_PLU = kMaxPlu;
    r.VA = 5;
    r.STAWKI = "22:7:0:3:4:ZW:";
    std::string stacja = core::nazwa_stacji_wlasna(a[3]);
    r.STACJA = "_" + stacja;
    r.XSTACJA = stacja;
    const std::string n = std::to_string(wartosc_cyfr(a[2]));
    r.NRMAG = static_cast<int>(wartosc_cyfr(a[2]));
    r.SCIEZKA = k;
    r.KARTOTEKA = "MA" + n;
    r.OBROT = "OB" + n;
    r.MAGA = "XX" + n;
    r.KODY = "KO" + n;
    r.KODY_KASA = "KK" + n;
    r.ZMIANA_VAT_2019 = sys::file_exists(sys::resolve_path(k + "ZM_VAT.DBF"));
    r.TAB_VATU = core::U_TAB_VATU();

    // No terminal and nobody at a screen: the screen is drawn and never
    // shown, and a box's wait for a key passes as time (a box told of a file
    // that could not be written closes by itself, the run goes on).
    auto ekran = std::make_unique<console::Console>(std::make_unique<console::UnseenBackend>());
    console::make_current(*ekran);
    int wynik = 0;
    try {
        if (a[0] == "3") ODCZYT_TOW(static_cast<int>(wartosc_cyfr(a[4])));
    } catch (...) {
        // A run-time error: journaled and logged as for a program without
        // a screen (nobody is there to answer), then the exit procedure.
        core::Blad b = core::blad_z_wyjatku(std::current_exception());
        ekran.reset();
        core::zapisz_blad(b);
        core::DEFERROR(b);
        try {
            throw;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vestrand: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "vestrand: unknown error\n");
        }
        wynik = 1;
    }
    // VESTRAN$: the closing line, the tables closed, the progress file gone
    // (also after a crash, so that it is never left behind).
    if (ekran) {
        ekran->screen().put(22, 0, "PROGRAM ZAKONCZONY - NACISNIJ KLAWISZ", console::parse_colour("W/N"));
        ekran->refresh();
    }
    core::obszary().close_all();
    usun_postep();
    return wynik;
}

}  // namespace torva::vestrand
