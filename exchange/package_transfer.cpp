#include "exchange/package_transfer.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/archives.h"
#include "core/choosers.h"
#include "core/close_data.h"
#include "core/date_dialog.h"
#include "core/file_lines.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "devices/driver_file.h"
#include "exchange/package_merge.h"
#include "exchange/program_dispatch.h"
#include "sys/clock.h"
#include "sys/crypto.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/zip.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace torva::exchange {

namespace fs = std::filesystem;
using namespace torva::text::literals;

namespace {

constexpr std::uint64_t kLimitOdpowiedziMs = 600'000;

core::RunState& rs() { return core::rs(); }

std::string ustawienie(const char* nazwa, const char* domyslny) {
    const char* p = std::getenv(nazwa);
    return p && *p ? std::string(p) : std::string(domyslny);
}

bool ekran(bool bez_ekranu) {
    return !bez_ekranu && console::has_console() && !core::screen_kit().unattended;
}

void napisz(int wiersz, int kolumna, const std::string& tekst, const char* kolor = "W+/B") {
    if (!console::has_console()) return;
    console::console().screen().put(wiersz, kolumna, tekst, console::parse_colour(kolor));
    console::console().refresh();
}

void komunikat(bool bez_ekranu, std::vector<std::string> linie) {
    if (ekran(bez_ekranu)) core::KOMUNIK(linie);
}

// A control file's text: its first 4 KB at most.
std::string czytaj_plik(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string t(4096, '\0');
    f.read(t.data(), static_cast<std::streamsize>(t.size()));
    t.resize(static_cast<std::size_t>(std::max<std::streamsize>(f.gcount(), 0)));
    return t;
}

void usun(const fs::path& p) {
    std::error_code ec;
    sys::remove_file(p, ec);
}

std::string duze(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "S_1/" -> "S_1\": the form of a directory in the command texts.
std::string z_ukosnikami(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// The link of this station in the shop's KONFIG.DBF and its LUNDIREX switch.
struct Lacze {
    bool jest = false;
    std::string tekst;
    bool lundirex = false;
    int dzwonki = 0;
};

Lacze lacze_sklepu(const fs::path& sklep) {
    Lacze l;
    auto o = xbase::Table::open(sklep / "KONFIG.DBF", {.shared = true, .read_only = true});
    if (!o.table) return l;
    xbase::Table& t = *o.table;
    t.go_top();
    l.jest = true;
    l.tekst = duze(devices::czytaj_konfig(t, rs().XSTACJA).kolumna_stacji);
    const int f = t.field_index("LUNDIREX");
    l.lundirex = f >= 0 && !t.eof() && core::ALLTRIM(t.text(f)) == "T";
    const int fd = t.field_index("DZWONKI");
    if (fd >= 0 && !t.eof()) l.dzwonki = std::atoi(core::ALLTRIM(t.text(fd)).c_str());
    t.close();
    return l;
}

// The shop's data directory as this station sees it: the LOKAL of the row of
// LOKALIZ.DBF whose STACJA is this station's name (any letter case).
std::optional<fs::path> lokalizacja(const fs::path& sklep) {
    auto o = xbase::Table::open(sklep / "LOKALIZ.DBF", {.shared = true, .read_only = true});
    if (!o.table) return std::nullopt;
    xbase::Table& t = *o.table;
    const int fs_ = t.field_index("STACJA"), fl = t.field_index("LOKAL");
    if (fs_ < 0 || fl < 0) return std::nullopt;
    const std::string stacja = duze(rs().XSTACJA);
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        if (duze(core::ALLTRIM(t.text(fs_))) != stacja) continue;
        const std::string lokal = core::ALLTRIM(t.text(fl));
        if (lokal.empty()) return std::nullopt;
        return sys::resolve_path(z_ukosnikami(lokal));
    }
    return std::nullopt;
}

// The step list of a network fetch and the marker on the step under way.
const std::vector<std::string>& kroki_sieci() {
    static const std::vector<std::string> k{
        std::string(" ■  NAWIĄZYWANO POŁĄCZENIE"_mz),  std::string("    OCZEKIWANIE NA DECYZJĘ"_mz),
        std::string("    KOPIOWANIE KARTOTEK"_mz),     std::string("    KOPIOWANIE KODÓW KRESKOW."_mz),
        std::string("    KOPIOWANIE PARAGONÓW"_mz),    std::string("    KOPIOWANIE DOKUMENTÓW"_mz),
        std::string("    PRZENOSZENIE DANYCH"_mz)};
    return k;
}

void pokaz_kroki_sieci(bool powtorka, int biezacy) {
    if (powtorka) {
        napisz(6, 20, std::string("     POWTÓRKA TRANSMISJI"_mz));
        napisz(8, 20, std::string("    PRZENOSZENIE DANYCH"_mz), "W+/R");
        return;
    }
    napisz(5, 20, std::string("CZYNNOŚĆ WYKONYWANA W SKLEPIE"_mz));
    const auto& k = kroki_sieci();
    for (std::size_t i = 0; i < k.size(); ++i) {
        std::string w = k[i];
        if (i > 0) w.replace(0, 3, static_cast<int>(i) == biezacy ? " =>" : "   ");
        napisz(7 + static_cast<int>(i), 20, w, static_cast<int>(i) == biezacy ? "W+/R" : "W+/B");
    }
}

// The back-data period: two dates, the end at most 7 days after the start.
bool okres(std::string& od, std::string& do_) {
    napisz(2, 10, std::string(" IMPORT ZALEGŁYCH DANYCH Z SYSTEMU "_mz) + "\"VEDUV\" ");
    napisz(4, 10, " OKRES OD            DO            ");
    core::Date p = *core::STOD(sys::today().text());
    if (!core::USTAL_DATE(p, std::string("Wpisz początkową datę okresu do dołączenia"_mz))) return false;
    while (true) {
        core::Date k = p;
        if (!core::USTAL_DATE(k, std::string("Wpisz koniec okresu (okres nie może być dłuższy niż 7 dni)"_mz)))
            return false;
        if (okres_dozwolony(core::DTOS(p), core::DTOS(k))) {
            od = core::DTOS(p);
            do_ = core::DTOS(k);
            return true;
        }
    }
}

// Unpacks members of the shop's package: with the archive password in upper
// case first (as the packing routine sets it) and, failing that, as written.
// The reason of the last try comes back when neither unpacked.
core::WynikRozpakowania rozpakuj(const std::string& sklep, const std::string& maski, bool bez_ekranu) {
    const std::string haslo = core::haslo_archiwum();
    const std::string miejsce = bez_ekranu ? (maski.find("BLOKADA") != std::string::npos ? ",,,," : "29,4,43,'.','N/G'")
                                           : "22,3,1,'.','n/w*'";
    auto polecenie = [&](const std::string& h) {
        return "SORVIK_A.EXE 2 '" + sklep + "TORVA\\ZIREZU.QL'," + maski + ",'" + sklep + "TORVA'," + miejsce + ",'" +
               h + "'";
    };
    core::WynikRozpakowania w = core::rozpakuj_programem(polecenie(duze(haslo)));
    if (!w.ok && duze(haslo) != haslo) w = core::rozpakuj_programem(polecenie(haslo));
    return w;
}

// A package that could not be unpacked: its reason shown once and logged;
// nothing of it is merged, and it stays (with BLAD.QL) for the next fetch.
void nierozpakowana(bool bez_ekranu, const core::WynikRozpakowania& w) {
    std::string linia;
    for (const std::string& p : w.powod) linia += (linia.empty() ? "" : " / ") + p;
    do_logu_scalania("sklep " + std::to_string(rs().NRMAG) + std::string(": paczka nie rozpakowana: "_mz) + linia);
    if (ekran(bez_ekranu)) core::pokaz_blad_rozpakowania(w.powod);
}

// The first lines of a text file (at most `linii` lines of 70 characters
// from its first 4 KB): a message never holds more, however large the file.
std::vector<std::string> pierwsze_linie(const fs::path& p, std::size_t linii) {
    std::string t = czytaj_plik(p);
    std::vector<std::string> w;
    std::size_t at = 0;
    while (at < t.size() && w.size() < linii) {
        std::size_t nl = t.find('\n', at);
        std::string l = core::ALLTRIM(t.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        while (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) w.push_back(l.substr(0, 70));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return w;
}

// How long a package set aside (ZIREZU.ZLE shown damaged, OBCA.QL of
// another shop) is kept for whoever sorts it out: the fetches of the shop
// erase it after that.
constexpr int kDniOdlozonej = 30;

// The package set aside under `nazwa` in TORVA, its time the moment it was
// set aside (the time the fetches' clean-up counts from).
void odloz(const fs::path& torva, const char* nazwa) {
    sys::rename_replace(torva / "ZIREZU.QL", torva / nazwa);
    try {
        sys::set_modification_time(torva / nazwa, std::timespec{std::time(nullptr), 0});
    } catch (const sys::SysError&) {
        // Only the clean-up's count starts later; the package is set aside.
    }
}

// The fetch's clean-up of the shop's TORVA: packages set aside more than
// kDniOdlozonej days ago go, each said in the merge's log.
void usun_stare_odlozone() {
    const fs::path torva = sys::resolve_path(rs().SCIEZKA) / "TORVA";
    const std::time_t granica = std::time(nullptr) - static_cast<std::time_t>(kDniOdlozonej) * 24 * 3600;
    for (const char* nazwa : {"ZIREZU.ZLE", "OBCA.QL"}) {
        const auto i = sys::file_info(torva / nazwa);
        if (!i || i->modified >= granica) continue;
        usun(torva / nazwa);
        do_logu_scalania("sklep " + std::to_string(rs().NRMAG) + ": TORVA\\" + nazwa +
                         std::string(" odłożona ponad "_mz) + std::to_string(kDniOdlozonej) + std::string(" dni temu, usunięta"_mz));
    }
}

enum class Przyjecie {
    Scalona,         // merged (unattended: its first steps done, KORVEL started)
    NieRozpakowana,  // the unpacker failed: nothing merged, the package kept
    Niescalona,      // blocked, another shop's or a failed merge
};

// After a fetch: the package TORVA\ZIREZU.QL of the head office's shop
// directory unpacked, a blocking answer shown, the rest handed to the merge.
// The package stays until a merge of it has ended (the merge erases it).
Przyjecie przyjmij_paczke(bool bez_ekranu) {
    core::RunState& r = rs();
    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    const std::string sciezka = z_ukosnikami(r.SCIEZKA);
    const fs::path torva = sklep / "TORVA";
    if (ekran(bez_ekranu)) napisz(1, 28, " DANE ZE SKLEPU KOMP. ", "W+/R");
    usun(torva / "BLOKADA.TXT");
    if (const auto w = rozpakuj(sciezka, "{'BLOKADA.TXT'}", bez_ekranu); !w.ok) {
        nierozpakowana(bez_ekranu, w);
        usun(torva / "BLOKADA.TXT");
        return Przyjecie::NieRozpakowana;
    }
    if (sys::file_exists(torva / "BLOKADA.TXT")) {
        const std::vector<std::string> linie = pierwsze_linie(torva / "BLOKADA.TXT", 3);
        std::string tekst;
        for (const std::string& l : linie) tekst += (tekst.empty() ? "" : " ") + l;
        if (tekst.find("VEDUV") != std::string::npos)
            komunikat(bez_ekranu, linie);
        else
            komunikat(bez_ekranu, {std::string("Możliwe połączenie za "_mz) + tekst.substr(0, 40) + " minut"});
        if (bez_ekranu) do_logu_scalania("Sklep " + std::to_string(r.NRMAG) + ": blokada " + tekst);
        usun(torva / "ZIREZU.QL");
        usun(torva / "BLOKADA.TXT");
        return Przyjecie::Niescalona;
    }
    // Members left by a package taken in earlier (a run that ended before
    // it erased them) must not be merged again with this one.
    usun_czlonkow_paczki();
    if (const auto w = rozpakuj(sciezka, "{'*.DBF','*.QL','VESTRAN.ERR'}", bez_ekranu); !w.ok) {
        nierozpakowana(bez_ekranu, w);
        usun_czlonkow_paczki();
        usun(torva / "VESTRAN.ERR");
        return Przyjecie::NieRozpakowana;
    }
    if (sys::file_exists(torva / "VESTRAN.ERR")) sys::rename_replace(torva / "VESTRAN.ERR", sklep / "VESTRAN.ERR");
    sys::fault_point("paczka:rozpakowana", sklep);
    if (const auto odmowa = paczka_odrzucona()) {
        // Never merged here: set aside for whoever sorts out the link (another
        // shop's) or the shop program (a package without its header); BLAD.QL
        // stays, so the next fetch asks the shop for a repeat.
        komunikat(bez_ekranu, odmowa->linie);
        usun_czlonkow_paczki();
        odloz(torva, odmowa->obca ? "OBCA.QL" : "ZIREZU.ZLE");
        return Przyjecie::Niescalona;
    }
    if (ekran(bez_ekranu)) {
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(8, 25, 12, 55, o);
        napisz(9, 28, "AKTUALIZACJA BAZ DANYCH");
        napisz(10, 28, "ZE SKLEPU NR " + std::to_string(r.NRMAG));
        napisz(11, 28, std::string("proszę czekać ..."_mz));
    }
    POPRAWNA_WERSJA_SKLEPU(bez_ekranu);
    return scal_paczke_sklepu(bez_ekranu) ? Przyjecie::Scalona : Przyjecie::Niescalona;
}

// A kept package that did not unpack is given up only when it is shown
// damaged: the archive's own look through it (its structure, every member's
// data against its CRC-32) fails, so that no unpacker can ever take it in. It
// is then set aside as ZIREZU.ZLE and true comes back (the fetch asks the
// shop for a repeat). An unpacker that failed on a sound package (its exit,
// a full disk, a setting) is this station's failure: the package stays kept
// with BLAD.QL, false, and the next fetch tries it first again.
bool uszkodzona_odlozona(bool bez_ekranu) {
    const fs::path torva = sys::resolve_path(rs().SCIEZKA) / "TORVA";
    const std::string nr = std::to_string(rs().NRMAG);
    const sys::zip::SoundnessCheck s = sys::zip::check(torva / "ZIREZU.QL", core::haslo_archiwum());
    if (s.state != sys::zip::Soundness::Damaged) {
        do_logu_scalania("sklep " + nr +
                         (s.state == sys::zip::Soundness::Sound
                              ? std::string(": paczka cała, zachowana do następnego pobrania"_mz)
                              : std::string(": paczki nie dało się sprawdzić ("_mz) + s.why +
                                    std::string("), zachowana do następnego pobrania"_mz)));
        if (s.state == sys::zip::Soundness::PasswordInDoubt) {
            // Sound as an archive, unreadable with the password set here:
            // the operator checks the password, the package waits.
            do_logu_scalania("sklep " + nr + std::string(": hasło archiwum tego stanowiska (TORVA_HASLO_ARCHIWUM) "_mz) +
                                                 std::string("nie otwiera paczki, sprawdź hasło sklepu"_mz));
            komunikat(bez_ekranu, {std::string("Paczki ze sklepu nr "_mz) + nr + std::string(" nie da się odczytać"_mz),
                                   std::string("hasłem archiwum tego stanowiska."_mz),
                                   std::string("Sprawdź hasło sklepu nr "_mz) + nr + " (TORVA_HASLO_ARCHIWUM)",
                                   std::string("Paczka zachowana, zostanie dołączona"_mz),
                                   std::string("przy następnym pobraniu."_mz)});
        }
        return false;
    }
    do_logu_scalania("sklep " + nr + std::string(": paczka uszkodzona ("_mz) + s.why +
                     std::string("), odłożona jako ZIREZU.ZLE, sklep poproszony o powtórkę"_mz));
    std::vector<std::string> linie{std::string("Paczka ze sklepu nr "_mz) + nr + " jest uszkodzona"};
    for (std::string& l : core::powod_w_liniach(s.why)) linie.push_back(std::move(l));
    linie.push_back(std::string("Odłożona jako TORVA\\ZIREZU.ZLE, sklep prześle ją ponownie"_mz));
    komunikat(bez_ekranu, linie);
    odloz(torva, "ZIREZU.ZLE");
    return true;
}

// A package received earlier whose merge has not ended: merged before
// anything is asked of the shop (the shop may no longer hold a copy of it).
// False when it is still not in: the fetch waits.
bool najpierw_zachowana(bool bez_ekranu) {
    const fs::path torva = sys::resolve_path(rs().SCIEZKA) / "TORVA";
    if (sys::file_exists(torva / "SCALONA.QL")) {
        // Merged whole by a run that was stopped before it cleaned up.
        usun(torva / "ZIREZU.QL");
        usun_czlonkow_paczki();
        return true;
    }
    if (!sys::file_exists(torva / "ZIREZU.QL")) return true;
    do_logu_scalania("sklep " + std::to_string(rs().NRMAG) + std::string(": dołączanie zachowanej paczki"_mz));
    switch (przyjmij_paczke(bez_ekranu)) {
        case Przyjecie::Scalona:
            // Unattended, KORVEL merges it now: the shop is asked next time.
            return !bez_ekranu;
        case Przyjecie::NieRozpakowana:
            return !sys::file_exists(torva / "ZIREZU.QL") || uszkodzona_odlozona(bez_ekranu);
        case Przyjecie::Niescalona:
            break;
    }
    return false;
}

// True (said, and logged) when a merge of the selected shop is under way:
// the fetch then asks the shop nothing and merges nothing.
bool scalanie_trwa(bool bez_ekranu) {
    const auto stacje = core::stacje_jednostek(sys::resolve_path(rs().SCIEZKA), "SCALANIE");
    if (!stacje) return false;
    std::string kto;
    for (const std::string& s : *stacje) kto += (kto.empty() ? "" : ", ") + s;
    const std::string gdzie = kto.empty() ? std::string("na innym stanowisku") : "na stanowisku " + kto;
    const std::string nr = std::to_string(rs().NRMAG);
    do_logu_scalania("sklep " + nr + std::string(": scalanie w toku "_mz) + gdzie + std::string(", pobranie pominięte"_mz));
    komunikat(bez_ekranu, {std::string("Dane sklepu nr "_mz) + nr + std::string(" są właśnie dołączane"_mz),
                           gdzie.substr(0, 40), std::string("Nic nie pobrano - spróbuj później"_mz)});
    return true;
}

// Network link: the request in the shop's data directory and the wait for
// the shop program's answer.
bool pobierz_siecia(const fs::path& dane, bool powtorka, const std::string& od, const std::string& do_,
                    bool bez_ekranu) {
    core::RunState& r = rs();
    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    const fs::path torva_s = dane / "TORVA";
    sys::make_directories(torva_s);
    const bool pokaz = ekran(bez_ekranu);
    std::optional<core::ZachowanyObszar> zapis;
    if (pokaz) {
        zapis.emplace(4, 18, 16, 62);
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(4, 18, 16, 62, o);
        pokaz_kroki_sieci(powtorka, 1);
    }
    sys::write_whole(sklep / "BLAD.QL", "BLAD");
    {
        usun(torva_s / "START.QL");
        core::PlikTekstowy f = core::PlikTekstowy::utworz(torva_s / "START.QL");
        if (!f.ok() || core::F_WRITELN(f, tresc_startu(powtorka, r.NRMAG, od, do_)) < 0) {
            komunikat(bez_ekranu, {"Brak zapisu do katalogu sklepu", z_ukosnikami(torva_s.string())});
            return false;
        }
    }
    const std::uint64_t start = sys::ticks_ms();
    std::string postep;
    while (sys::file_exists(torva_s / "START.QL")) {
        if (sys::ticks_ms() - start >= kLimitOdpowiedziMs) {
            if (bez_ekranu) do_logu_scalania("Sklep " + std::to_string(r.NRMAG) + ": brak odpowiedzi sklepu");
            else komunikat(bez_ekranu, {std::string("Brak odpowiedzi ze sklepu"_mz)});
            return false;
        }
        const std::uint64_t przed = sys::ticks_ms();
        const int k = pokaz ? core::INKEY_TRAP(0.1) : 0;
        if (k == console::key::Esc || k == console::key::F10) return false;
        const std::uint64_t minelo = sys::ticks_ms() - przed;
        if (minelo < 100) sys::sleep_ms(100 - minelo);
        if (pokaz && !powtorka) {
            const std::string p = core::ALLTRIM(czytaj_plik(torva_s / "POSTEP.QL"));
            if (p != postep) {
                postep = p;
                if (p.size() == 2 && p[0] == '1' && p[1] >= '1' && p[1] <= '4') pokaz_kroki_sieci(false, p[1] - '0' + 2);
            }
        }
    }
    if (sys::file_exists(torva_s / "ZIREZU.QL")) {
        sys::make_directories(sklep / "TORVA");
        sys::copy_replace(torva_s / "ZIREZU.QL", sklep / "TORVA" / "ZIREZU.QL");
        usun(torva_s / "ZIREZU.QL");
    }
    return true;
}

// Modem link with LUNDIREX on: TELVIR_E started on its own and watched.
bool pobierz_modemem_e(const fs::path& sklep, bool powtorka, const std::string& od, const std::string& do_,
                       bool bez_ekranu) {
    core::RunState& r = rs();
    const auto pelne = [](const std::string& d) { return d.empty() ? std::string(8, ' ') : d; };
    sys::write_whole(sklep / "PARAM.EKR", std::string(powtorka ? "2" : "1") + core::pad_left(std::to_string(r.NRMAG), 5) +
                                              pelne(od) + pelne(do_));
    std::string nazwa;
    for (const auto& s : r.TAB_S)
        if (s.numer == std::to_string(r.NRMAG)) nazwa = s.nazwa;
    sys::write_whole(sklep / "NAZWA_S.EKR", nazwa);
    sys::write_whole(sklep / "EKRAN.EKR", console::has_console() ? core::SAVE_EK(0, 0, 24, 79) : std::string());
    usun(sklep / "MODEM.OK");
    sys::write_whole(sklep / "BLAD.QL", "BLAD");
    sys::DetachedProcess p = sys::start_detached_watched(
        {program_telvir_e(), "NIC", "TORVA\\ZIREZU.QL", bez_ekranu ? "F" : "T", z_ukosnikami(r.SCIEZKA),
         core::nazwa_stacji_wlasna(r.XSTACJA), std::to_string(r.POLSKA_TYP)});
    const KoniecTransmisji k = POSTEP_TRANSMISJI(!bez_ekranu, false, &p, powtorka);
    usun(sklep / "MODEM.OK");
    return k == KoniecTransmisji::Koniec;
}

// Modem link with LUNDIREX off: TELVIR_S run and waited for; the received
// file _333.LOG becomes the package.
bool pobierz_modemem_s(const fs::path& sklep, bool powtorka, const std::string& od, const std::string& do_,
                       bool bez_ekranu) {
    core::RunState& r = rs();
    std::string nazwa;
    for (const auto& s : r.TAB_S)
        if (s.numer == std::to_string(r.NRMAG)) nazwa = s.nazwa;
    usun(sklep / "MODEM.OK");
    sys::write_whole(sklep / "BLAD.QL", "BLAD");
    sys::run_program({program_telvir_s(), "TORVA\\ZIREZU.QL", "F", powtorka ? "2" : "1", nazwa,
                      od.empty() ? "00000000" : od, do_.empty() ? "00000000" : do_, bez_ekranu ? "T" : "N",
                      z_ukosnikami(r.SCIEZKA), core::nazwa_stacji_wlasna(r.XSTACJA)});
    if (!sys::file_exists(sklep / "MODEM.OK")) return false;
    usun(sklep / "MODEM.OK");
    if (!sys::file_exists(sklep / "_333.LOG")) return false;
    sys::make_directories(sklep / "TORVA");
    sys::rename_replace(sklep / "_333.LOG", sklep / "TORVA" / "ZIREZU.QL");
    return true;
}

// Mail link: MERSAL_D fetches the package as TORVA\ZIREZU.QL.
bool pobierz_poczta(const fs::path& sklep, const std::string& od, const std::string& do_) {
    core::RunState& r = rs();
    usun(sklep / "MODEM.OK");
    sys::write_whole(sklep / "BLAD.QL", "BLAD");
    std::vector<std::string> argv{program_mersal_d(), "F", z_ukosnikami(r.SCIEZKA), std::to_string(r.NRMAG),
                                  std::to_string(r.POLSKA_TYP)};
    if (!od.empty()) argv.push_back(od + do_);
    sys::run_program(argv);
    if (!sys::file_exists(sklep / "MODEM.OK")) return false;
    usun(sklep / "MODEM.OK");
    return true;
}

// The files to send to the selected shop: the older dispatch's file that
// the shop has not received yet, then the dispatch list's file chosen for it.
struct DoWyslania {
    std::string plik;      // relative to the root, "\" between its parts
    std::string parametr;  // the target directory at the shop (the list's)
    bool z_listy = false;
};

std::string skrot_sklepu() {
    for (const auto& s : rs().TAB_S)
        if (s.numer == std::to_string(rs().NRMAG)) return s.skrot;
    return {};
}

std::vector<DoWyslania> lista_wysylki(const OpcjeTransferu& o) {
    std::vector<DoWyslania> w;
    if (std::string p = CO_WYSLAC(skrot_sklepu(), false); !p.empty()) w.push_back({p, "", false});
    std::string parametr;
    if (std::string p = CO_WYSLAC2(false, o.pytaj, parametr, o.pierwszy); !p.empty()) w.push_back({p, parametr, true});
    return w;
}

void oznacz_wyslany(const DoWyslania& d) {
    if (!d.z_listy) {
        CO_WYSLAC(skrot_sklepu(), true, d.plik);
        return;
    }
    std::string p;
    CO_WYSLAC2(true, false, p);
}

// Network: the file copied into the shop's data directory under its own
// relative name, and for a list file the note NA_SKLEP\<name>.INF with its
// target directory, its size and its SHA-256.
bool wyslij_siecia(const fs::path& dane, const DoWyslania& d) {
    const fs::path z = sys::resolve_path(sys::normalize_path(d.plik));
    if (!sys::file_exists(z)) return false;
    const fs::path cel = dane / sys::normalize_path(d.plik);
    try {
        sys::make_directories(cel.parent_path());
        sys::copy_replace(z, cel);
        if (d.z_listy) {
            std::string nazwa = d.plik.size() > 9 ? d.plik.substr(9) : std::string();
            nazwa = nazwa.substr(0, nazwa.find('.'));
            sys::make_directories(dane / "NA_SKLEP");
            sys::write_whole(dane / "NA_SKLEP" / (nazwa + ".INF"), nota_programu(d.parametr, z));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Mail: MERSAL_D with "T" run and waited for; sent when it left MODEM.OK.
bool wyslij_poczta(const fs::path& sklep, const DoWyslania& d) {
    core::RunState& r = rs();
    usun(sklep / "MODEM.OK");
    sys::run_program({program_mersal_d(), "T", z_ukosnikami(r.SCIEZKA), std::to_string(r.NRMAG),
                      std::to_string(r.POLSKA_TYP), d.plik, d.parametr});
    const bool ok = sys::file_exists(sklep / "MODEM.OK");
    usun(sklep / "MODEM.OK");
    return ok;
}

// Modem: TELVIR_E started on its own with the file and watched; sent when
// the watch ended with "KONIEC".
bool wyslij_modemem(const fs::path& sklep, const DoWyslania& d, bool bez_ekranu) {
    core::RunState& r = rs();
    std::string nazwa;
    for (const auto& s : r.TAB_S)
        if (s.numer == std::to_string(r.NRMAG)) nazwa = s.nazwa;
    sys::write_whole(sklep / "EKRAN.EKR", console::has_console() ? core::SAVE_EK(0, 0, 24, 79) : std::string());
    sys::write_whole(sklep / "PARAM.EKR", d.parametr);
    sys::write_whole(sklep / "NAZWA_S.EKR", nazwa);
    usun(sklep / "MODEM.OK");
    sys::DetachedProcess p = sys::start_detached_watched(
        {program_telvir_e(), d.plik, "NIC", bez_ekranu ? "F" : "T", z_ukosnikami(r.SCIEZKA),
         core::nazwa_stacji_wlasna(r.XSTACJA), std::to_string(r.POLSKA_TYP)});
    const KoniecTransmisji k = POSTEP_TRANSMISJI(!bez_ekranu, true, &p);
    usun(sklep / "MODEM.OK");
    return k == KoniecTransmisji::Koniec;
}

bool transfer(const OpcjeTransferu& o) {
    core::RunState& r = rs();
    const bool bez_ekranu = o.bez_ekranu;
    bool wysylka = o.wysylka;
    std::string od, do_;
    if (o.pytaj && !bez_ekranu) {
        std::vector<std::string> co{std::string(" Bieżące dane   "_mz), std::string(" Zaległe dane   "_mz),
                                    std::string(" Wysyłka danych "_mz)};
        const int w = core::maly_wybor(std::string("  CO DOŁĄCZYĆ? "_mz), co);
        if (w == 0) return false;
        if (w == 2 && !okres(od, do_)) return false;
        wysylka = w == 3;
    }
    // The shop number and the station's name go into command lines and file
    // contents: both checked before use.
    if (r.NRMAG <= 0 || r.NRMAG > 99999 || r.XSTACJA.empty() ||
        core::nazwa_stacji_wlasna(r.XSTACJA) != duze(r.XSTACJA))
        return false;
    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    sys::make_directories(sklep / "TORVA");
    sys::make_directories(sklep / "ODCZYTY");
    const Lacze l = lacze_sklepu(sklep);
    if (!l.jest) {
        komunikat(bez_ekranu, {"Ustaw parametry importu"});
        return false;
    }
    if (wysylka) {
        if (!l.lundirex) {
            komunikat(bez_ekranu, {std::string("Wysyłanie danych"_mz), std::string("jest możliwe z systemem"_mz), "LUNDIREX"});
            return false;
        }
        if (l.tekst.find("DYSK") != std::string::npos) {
            komunikat(bez_ekranu, {"Brak danych"});
            return false;
        }
        std::optional<fs::path> dane;
        if (l.tekst.find("SIE") != std::string::npos) {
            dane = lokalizacja(sklep);
            if (!dane) {
                komunikat(bez_ekranu, {"Ustaw parametry importu"});
                return false;
            }
        }
        bool wyslano = false;
        for (const DoWyslania& d : lista_wysylki(o)) {
            bool ok = false;
            if (dane) ok = wyslij_siecia(*dane, d);
            else if (l.tekst.find("INTERNET") != std::string::npos) ok = wyslij_poczta(sklep, d);
            else ok = wyslij_modemem(sklep, d, bez_ekranu);
            if (!ok) break;
            oznacz_wyslany(d);
            wyslano = true;
        }
        return wyslano;
    }
    // Nothing asked of the shop while a merge of it is under way elsewhere:
    // a package fetched now would land among the members that merge reads.
    // A merge that died is undone first (as any table of the folder would
    // have it), which brings its BLAD.QL back: the next request is a repeat.
    const auto przyjecie = zajmij_przyjecie_paczki(sklep);
    if (!przyjecie) {
        const std::string nr = std::to_string(r.NRMAG);
        do_logu_scalania("sklep " + nr + std::string(": pobieranie w toku na innym stanowisku, pobranie pominięte"_mz));
        komunikat(bez_ekranu, {std::string("Dane sklepu nr "_mz) + nr + std::string(" są właśnie pobierane"_mz),
                               "na innym stanowisku", std::string("Nic nie pobrano - spróbuj później"_mz)});
        return false;
    }
    if (scalanie_trwa(bez_ekranu)) return false;
    usun_stare_odlozone();
    if (!najpierw_zachowana(bez_ekranu)) return false;
    const bool powtorka = sys::file_exists(sklep / "BLAD.QL") || !sys::list_files(sklep, "SCALANIE_*.JRN").empty();
    bool pobrano = false;
    if (l.tekst.find("SIE") != std::string::npos) {
        const auto dane = lokalizacja(sklep);
        if (!dane) {
            komunikat(bez_ekranu, {"Ustaw parametry importu"});
            return false;
        }
        pobrano = pobierz_siecia(*dane, powtorka, od, do_, bez_ekranu);
    } else if (l.tekst.find("DYSK") != std::string::npos) {
        komunikat(bez_ekranu, {"Brak danych"});
        return false;
    } else if (l.tekst.find("INTERNET") != std::string::npos) {
        pobrano = pobierz_poczta(sklep, od, do_);
    } else if (l.lundirex) {
        pobrano = pobierz_modemem_e(sklep, powtorka, od, do_, bez_ekranu);
    } else {
        pobrano = pobierz_modemem_s(sklep, powtorka, od, do_, bez_ekranu);
    }
    if (!pobrano) return false;
    return przyjmij_paczke(bez_ekranu) == Przyjecie::Scalona;
}

}  // namespace

std::string nota_programu(std::string_view parametr, const fs::path& plik) {
    std::ifstream f(plik, std::ios::binary);
    const std::string tresc((std::istreambuf_iterator<char>(f)), {});
    return std::string(parametr) + "\r\nROZMIAR " + std::to_string(tresc.size()) + "\r\nSHA256 " +
           sys::crypto::sha256_hex(tresc) + "\r\n";
}

std::optional<sys::File> zajmij_przyjecie_paczki(const fs::path& sklep, int czekaj_s) {
    const auto koniec = sys::ticks_ms() + static_cast<std::uint64_t>(czekaj_s) * 1000;
    while (true) {
        auto o = sys::open_file(sklep / "PACZKA.AKT", sys::Access::ReadWrite, sys::Share::Exclusive, true);
        if (o.status == sys::OpenStatus::Ok) return std::move(o.file);
        if (sys::ticks_ms() >= koniec) return std::nullopt;
        sys::sleep_ms(200);
    }
}

std::string program_telvir_e() { return ustawienie("TORVA_TELVIR_E", "TELVIR_E.EXE"); }
std::string program_telvir_s() { return ustawienie("TORVA_TELVIR_S", "TELVIR_S.EXE"); }
std::string program_mersal_d() { return ustawienie("TORVA_MERSAL_D", "MERSAL_D.EXE"); }

void pobierz_w_odczycie(bool bez_ekranu) {
    const Lacze l = lacze_sklepu(sys::resolve_path(rs().SCIEZKA));
    if (!l.jest || l.tekst.empty() || l.tekst.find("DYSK") != std::string::npos) return;
    if (l.tekst.find("SIE") == std::string::npos && l.dzwonki != 1) return;
    OpcjeTransferu o;
    o.bez_ekranu = bez_ekranu;
    KOPIUJ_ZIREZU(o);
}

OpcjeTransferu opcje_z_argumentu(std::string_view arg) {
    auto flaga = [&](std::size_t i) { return i < arg.size() && (arg[i] == 'T' || arg[i] == 't'); };
    return {flaga(0), flaga(1), flaga(2), flaga(3)};
}

std::string tresc_startu(bool powtorka, int sklep, std::string_view od, std::string_view do_) {
    const auto data = [](std::string_view d) { return d.empty() ? std::string(8, ' ') : std::string(d); };
    return std::string(powtorka ? "2" : "1") + core::pad_left(std::to_string(sklep), 5) + data(od) + data(do_);
}

bool okres_dozwolony(std::string_view od, std::string_view do_) {
    const auto p = sys::Date::parse(od), k = sys::Date::parse(do_);
    if (!p || !k) return false;
    const auto dni = k->day_number() - p->day_number();
    return dni >= 0 && dni <= 7;
}

StanPostepu stan_postepu(std::string_view plik) {
    const std::string tekst = core::ALLTRIM(plik.substr(0, plik.find_first_of("\r\n")));
    StanPostepu s;
    if (tekst == "KONIEC") s.koniec = KoniecTransmisji::Koniec;
    else if (tekst == "BLAD") s.koniec = KoniecTransmisji::Blad;
    else if (tekst.empty()) return s;
    else if (tekst[0] == 'P') {
        // The transfer program's number as the C library reads it ("12.5",
        // " 7", "1e2"), whatever follows it; what is not a finite number
        // shows 0, a number outside the scale its nearer end.
        const std::string liczba = tekst.substr(1);
        const double v = std::strtod(liczba.c_str(), nullptr);
        s.procent = std::isfinite(v) ? std::clamp(v, 0.0, 100.0) : 0.0;
    } else if (std::isdigit(static_cast<unsigned char>(tekst[0]))) {
        int k = 0;
        const auto [koniec_liczby, blad] = std::from_chars(tekst.data(), tekst.data() + tekst.size(), k);
        (void)koniec_liczby;
        if (blad == std::errc()) s.krok = k;
    }
    return s;
}

KoniecTransmisji POSTEP_TRANSMISJI(bool pokaz, bool wysylka, const sys::DetachedProcess* program, bool powtorka) {
    core::RunState& r = rs();
    const fs::path torva = sys::resolve_path(r.SCIEZKA) / "TORVA";
    sys::make_directories(torva);
    usun(torva / "POSTEP.QL");
    usun(torva / "POSTEP.BL");
    pokaz = pokaz && ekran(false);
    std::optional<core::ZachowanyObszar> zapis;
    std::vector<std::string> kroki{std::string("NAWIĄZYWANIE POŁĄCZENIA"_mz), std::string("OCZEKIWANIE NA DECYZJĘ"_mz)};
    if (wysylka) kroki.push_back(std::string("WYSYŁANIE DANYCH"_mz));
    else if (powtorka) kroki.push_back(std::string("PRZENOSZENIE DANYCH"_mz));
    else
        for (std::string_view k : {"KOPIOWANIE KARTOTEK"_mz, "KOPIOWANIE KODÓW KRESKOW."_mz, "KOPIOWANIE PARAGONÓW"_mz,
                                   "KOPIOWANIE DOKUMENTÓW"_mz, "PRZENOSZENIE DANYCH"_mz})
            kroki.emplace_back(k);
    auto rysuj = [&](int biezacy) {
        if (!pokaz) return;
        for (std::size_t i = 0; i < kroki.size(); ++i)
            napisz(8 + static_cast<int>(i), 22, core::pad_right(kroki[i], 30),
                   static_cast<int>(i) + 1 == biezacy ? "W+/R" : "W+/B");
    };
    if (pokaz) {
        zapis.emplace(2, 18, 18, 64);
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(2, 18, 18, 64, o);
        std::string nazwa;
        for (const auto& s : r.TAB_S)
            if (s.numer == std::to_string(r.NRMAG)) nazwa = s.nazwa;
        napisz(3, 22, nazwa);
        rysuj(1);
    }
    std::string ostatni;
    int strzalka = 0;
    // One look at the progress file: true when it holds an end code.
    std::optional<KoniecTransmisji> koniec;
    auto sprawdz = [&] {
        const std::string p = core::ALLTRIM(czytaj_plik(torva / "POSTEP.QL"));
        if (p == ostatni) return;
        ostatni = p;
        const StanPostepu s = stan_postepu(p);
        if (s.koniec) koniec = s.koniec;
        else if (!pokaz) return;
        else if (s.procent) {
            char b[32];
            std::snprintf(b, sizeof b, "%6.2f %%", *s.procent);
            napisz(15, 22, b);
            const int pelne = static_cast<int>(*s.procent * 27 / 100);
            napisz(16, 22, std::string(static_cast<std::size_t>(pelne), '\xDB') +
                               std::string(static_cast<std::size_t>(27 - pelne), '\xB0'));
        } else if (s.krok) {
            rysuj(*s.krok);
        }
    };
    while (!koniec) {
        sprawdz();
        if (koniec) break;
        // The program that writes the file has ended: what it wrote last
        // counts, and without an end code the transfer failed.
        if (program && program->pid() > 0 && program->has_ended()) {
            sprawdz();
            if (!koniec) koniec = KoniecTransmisji::Blad;
            break;
        }
        if (program && program->pid() <= 0) {
            koniec = KoniecTransmisji::Blad;  // the program did not start
            break;
        }
        const std::uint64_t przed = sys::ticks_ms();
        if (pokaz) {
            core::INKEY_TRAP(0.2);
            napisz(5, 53, std::string(10, ' '));
            napisz(5, 53 + strzalka, ">");
            strzalka = (strzalka + 1) % 10;
        }
        const std::uint64_t minelo = sys::ticks_ms() - przed;
        if (minelo < 200) sys::sleep_ms(200 - minelo);
    }
    usun(torva / "POSTEP.QL");
    if (sys::file_exists(torva / "POSTEP.BL")) {
        const std::string tekst = core::ALLTRIM(czytaj_plik(torva / "POSTEP.BL"));
        usun(torva / "POSTEP.BL");
        zapis.reset();
        if (pokaz && !tekst.empty()) core::KOMUNIK({tekst});
    }
    return *koniec;
}

bool KOPIUJ_ZIREZU(const OpcjeTransferu& o) {
    bool w = false;
    try {
        w = transfer(o);
    } catch (...) {
        core::CLOSE_DATA();
        throw;
    }
    core::CLOSE_DATA();
    return w;
}

}  // namespace torva::exchange
