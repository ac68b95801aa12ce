/*
 * Sends the shop's extra barcodes kept in KODY to its registers and removes withdrawn ones,
 * tracking per-device flags K_1..K_10 in each row. KODY_ELZAB first makes sure those flags exist,
 * then runs deletions (rows marked "k") before sends (rows marked "d"). DODATKOWE_BARKODY resends
 * every valid code to one chosen register. Posnet devices are driven through the Posnet calls,
 * grouped by internal code; the others go through external tools fed a WEJSCIE.TXT for their slot.
 * A device's flag becomes "*" once the device holds the code and is cleared after deletion there,
 * with each change made under a record lock.
 */
#include "devices/extra_barcodes.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "core/barcodes.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "devices/goods_record.h"
#include "devices/goods_posnet.h"
#include "devices/goods_transfer.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <chrono>
#include <map>
#include <thread>

namespace torva::devices {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::ustaw_pole;

namespace {

constexpr const char* kAlias = "KODY_E";

// The shop's KODY rebuilt with the device flags K_1..K_10; false when it
// could not be (held elsewhere), with a message.
bool dodaj_flagi(const std::string& plik) {
    auto& o = core::obszary();
    std::vector<xbase::FieldSpec> struktura;
    {
        auto t = xbase::Table::open(sys::resolve_path(plik), {.shared = true, .read_only = true});
        if (t.status != sys::OpenStatus::Ok) return false;
        struktura = t.table->structure();
    }
    // Each flag is a one-character C field appended after the existing fields.
    for (int i = 1; i <= 10; ++i) struktura.push_back({"K_" + std::to_string(i), 'C', 1, 0});
    (void)o;
    core::SavedArea ekran = core::RAMKA(10, 20, 12, 59);
    console::console().screen().put(11, 24, "CZEKAJ - PRZETWARZANIE DANYCH", console::parse_colour("W+/B"));
    console::console().refresh();
    core::Przebudowa p = core::przebuduj_tabele(sys::resolve_path(plik), struktura);
    core::REST_EK(ekran);
    // Any state other than Ok is reported as the file being in use at another station.
    if (p.stan != core::Przebudowa::Stan::Ok) {
        core::KOMUNIK({std::string("Zbiór kodów dodatkowych jest używany"_mz), std::string("na innym stanowisku"_mz)});
        return false;
    }
    p.tabela->close();
    return true;
}

// The barcode is trimmed and zero-padded on the left to 13 characters, so "590123" becomes
// "0000000590123". kod5 does the same to 5 digits with the internal code's numeric value, so 42
// becomes "00042".
std::string kod13(std::string_view kod) { return core::pad_left(core::ALLTRIM(kod), 13, '0'); }
std::string kod5(std::string_view kod) { return core::pad_left(std::to_string(catalogue::wartosc_kodu(kod)), 5, '0'); }

// Returns the tool's exit code; callers treat anything but 0 as failure and pass it to BLEDY.
int uruchom(const char* narzedzie, const char* wejscie, const std::string& katalog) {
    WywolanieNarzedzia w;
    w.narzedzie = narzedzie;
    w.wejscie = wejscie;
    return URUCHOM_NARZEDZIE(w, katalog);
}

// A box of two counters.
struct Liczniki {
    core::SavedArea ekran;
    Liczniki(const std::string& tytul, const std::string& a, const std::string& b) {
        ekran = core::RAMKA(9, 18, 13, 61);
        auto& s = console::console().screen();
        console::Attr k = console::parse_colour("W+/B");
        s.put(9, 20, " " + tytul + " ", k);
        s.put(10, 20, a, k);
        s.put(11, 20, b, k);
        console::console().refresh();
    }
    void pokaz(std::size_t a, std::size_t b) {
        auto& s = console::console().screen();
        console::Attr k = console::parse_colour("GR+/B");
        s.put(10, 48, core::pad_left(std::to_string(a), 8), k);
        s.put(11, 48, core::pad_left(std::to_string(b), 8), k);
        console::console().refresh();
    }
    // The half-second pause keeps the final counts on screen before the saved screen comes back,
    // including when the caller leaves early.
    ~Liczniki() {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        core::REST_EK(ekran);
    }
};

// Posnet: once per internal code, the card's barcode followed by the code's
// other barcodes fit for the registers, in one call. The rows taken; with
// `calosc` a code without a card stops everything (nothing taken).
std::vector<std::uint32_t> wyslij_kody_posnet(const UrzadzenieKasowe& u, xbase::Table& t,
                                              const std::vector<std::uint32_t>& wiersze, bool calosc) {
    const core::RunState& r = core::rs();
    // Rows are grouped by the numeric internal code, and the map makes the groups go out in
    // ascending code order.
    std::map<int, std::vector<std::uint32_t>> po_kodzie;
    for (std::uint32_t n : wiersze) {
        t.go(n);
        po_kodzie[catalogue::wartosc_kodu(pole(t, "KOD_Z"))].push_back(n);
    }
    std::vector<std::uint32_t> przyjete;
    if (po_kodzie.empty()) return przyjete;
    catalogue::UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
    if (!karty.ok()) return przyjete;
    struct Wysylka {
        int kod;
        std::string tekst;
        std::vector<std::uint32_t> wiersze;
    };
    std::vector<Wysylka> wysylki;
    for (auto& [kod, n] : po_kodzie) {
        std::string glowny;
        // glowny stays blank when the code has no card and calosc is false, so all of that code's
        // barcodes must then pass the KOD_ELZAB check.
        bool jest = catalogue::szukaj_kodu(karty.t(), r.KODY, kod);
        if (jest) glowny = core::ALLTRIM(pole(karty.t(), "KOD_KASA"));
        // This check runs before anything is sent, so stopping here leaves the device untouched
        // and returns no rows.
        if (!jest && calosc) {
            core::KOMUNIK({"BRAK KARTOTEKI DLA KODU:", std::to_string(kod),
                           std::string("KODY NIE ZOSTAŁY PRZESŁANE !"_mz)});
            return przyjete;
        }
        Wysylka w{kod, glowny, {}};
        for (std::uint32_t rek : n) {
            t.go(rek);
            std::string kk = core::ALLTRIM(pole(t, "KOD_K"));
            // A row whose barcode equals the card's KOD_KASA is taken without being added to the
            // text. Other barcodes join only if KOD_ELZAB accepts them, separated by blank lines,
            // and rejected rows are never returned.
            if (kk != glowny) {
                if (!core::KOD_ELZAB(kk)) continue;
                w.tekst += (w.tekst.empty() ? "" : "\n\n") + kk;
            }
            w.wiersze.push_back(rek);
        }
        if (!w.wiersze.empty()) wysylki.push_back(std::move(w));
    }
    // Nothing is sent when no group kept a row or the device cannot be started.
    if (wysylki.empty() || !INICJUJ_POSNET(kasa_posnet(u))) return przyjete;
    for (const Wysylka& w : wysylki) {
        // The first failing group stops the loop, but groups already sent keep their rows in the
        // result, and the session is closed either way.
        if (zapisz_kody_posnet(u, w.kod, w.tekst, false) != 0) break;
        przyjete.insert(przyjete.end(), w.wiersze.begin(), w.wiersze.end());
    }
    ZAKONCZ_POSNET();
    return przyjete;
}

void usun_kody(xbase::Table& t, const ListyUrzadzen& l, const std::string& katalog) {
    std::vector<std::uint32_t> wiersze;
    // Rows marked "k" with a KOD_USUN are collected first, so the record moves below do not
    // disturb the scan.
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && pole(t, "W_KASIE") == "k" && !core::ALLTRIM(pole(t, "KOD_USUN")).empty())
            wiersze.push_back(t.recno());
    if (wiersze.empty()) return;
    Liczniki box(std::string("KASOWANIE DODATKOWYCH KODÓW"_mz), "RAZEM DO SKASOWANIA:", "RAZEM SKASOWANYCH  :");
    std::size_t skasowane = 0;
    box.pokaz(wiersze.size(), skasowane);
    for (std::uint32_t n : wiersze) {
        t.go(n);
        core::obszary().select(kAlias);
        // A row that cannot be locked within the wait is skipped and stays "k" for a later run.
        if (!core::CHRON_REK(5)) continue;
        for (const UrzadzenieKasowe& u : l.kasy) {
            // Only devices whose flag shows "*" still hold the code.
            if (pole(t, u.flaga()) != "*") continue;
            if (u.posnet()) {
                // A device failure ends the device loop for this row. Flags already cleared stay
                // cleared, and the row stays "k" while any flag remains.
                if (usun_kod_posnet(u, pole(t, "KOD_USUN")) != 0) break;
                ustaw_pole(t, u.flaga(), " ");
                t.commit();
                continue;
            }
            plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {"$" + kod13(pole(t, "KOD_USUN"))});
            int wynik = uruchom("KDBARKOD.EXE", "WEJSCIE.TXT", katalog);
            if (wynik != 0) {
                BLEDY(wynik, 0, "KODY_ELZAB");
                break;
            }
            ustaw_pole(t, u.flaga(), " ");
            t.commit();
        }
        bool zostaly = false;
        // The row becomes deleted (W_KASIE "*") and is counted only once no K_1..K_10 flag
        // remains.
        for (int i = 1; i <= 10; ++i) zostaly = zostaly || pole(t, "K_" + std::to_string(i)) == "*";
        if (!zostaly) {
            ustaw_pole(t, "W_KASIE", "*");
            ++skasowane;
        }
        core::ODBLOK(kAlias);
        box.pokaz(wiersze.size(), skasowane);
    }
}

void wyslij_kody(xbase::Table& t, const ListyUrzadzen& l, const std::string& katalog) {
    std::size_t wszystkie = 0, wyslane = 0;
    std::vector<std::pair<const UrzadzenieKasowe*, std::vector<std::uint32_t>>> praca;
    for (const UrzadzenieKasowe& u : l.kasy) {
        std::vector<std::uint32_t> wiersze;
        // For each device, the rows marked "d" whose flag for that device is still blank; a code
        // due for three devices counts three times in the total.
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted() && pole(t, "W_KASIE") == "d" && core::ALLTRIM(pole(t, u.flaga())).empty() &&
                !core::ALLTRIM(pole(t, "KOD_K")).empty())
                wiersze.push_back(t.recno());
        wszystkie += wiersze.size();
        if (!wiersze.empty()) praca.push_back({&u, std::move(wiersze)});
    }
    if (praca.empty()) return;
    Liczniki box(std::string("WYSYŁANIE DODATKOWYCH KODÓW"_mz), "RAZEM DO PRZEKAZANIA:", "RAZEM PRZEKAZANYCH  :");
    box.pokaz(wszystkie, wyslane);
    for (auto& [u, wiersze] : praca) {
        if (u->posnet()) {
            // Only the rows the Posnet device accepted are flagged below.
            wiersze = wyslij_kody_posnet(*u, t, wiersze, false);
        } else {
            std::vector<std::string> linie;
            for (std::uint32_t n : wiersze) {
                t.go(n);
                // For example, internal code 42 with barcode "590123" gives
                // "$00042<TAB>0000000590123".
                linie.push_back("$" + kod5(pole(t, "KOD_Z")) + "\t" + kod13(pole(t, "KOD_K")));
            }
            plik_wejscia(katalog, "WEJSCIE.TXT", u->slot, linie);
            int wynik = uruchom("ZDBARKOD.EXE", "WEJSCIE.TXT", katalog);
            // When the tool fails, this device's rows stay unflagged and the next device is tried.
            if (wynik != 0) {
                BLEDY(wynik, 0, "KODY_ELZAB");
                continue;
            }
        }
        // CHRON_REK and ODBLOK work on the KODY_E area, so it is selected before the locks.
        core::obszary().select(kAlias);
        for (std::uint32_t n : wiersze) {
            t.go(n);
            if (!core::CHRON_REK(5)) continue;
            // W_KASIE stays "d"; the set flag alone keeps the row out of later sends to this
            // device.
            ustaw_pole(t, u->flaga(), "*");
            core::ODBLOK(kAlias);
            ++wyslane;
        }
        box.pokaz(wszystkie, wyslane);
    }
}

}  // namespace

void KODY_ELZAB(int tryb) {
    const core::RunState& r = core::rs();
    const std::string plik = r.SCIEZKA + "KODY.DBF";
    {
        auto t = xbase::Table::open(sys::resolve_path(plik), {.shared = true, .read_only = true});
        if (t.status != sys::OpenStatus::Ok) return;
        // A KODY without K_10 is rebuilt with the flags, and nothing is sent in this call,
        // whatever tryb is.
        if (t.table->field_index("K_10") < 0) {
            t.table->close();
            dodaj_flagi(plik);
            return;
        }
    }
    // Modes 1 and 2 do the same work; any other value only checks the structure.
    if (tryb != 1 && tryb != 2) return;
    std::optional<ListyUrzadzen> l = listy_urzadzen(r.SCIEZKA);
    if (!l) return;
    catalogue::UzycieTabeli kody(kAlias, r.SCIEZKA + "KODY");
    if (!kody.ok()) return;
    // Deletions run before sends, so a code withdrawn and re-added is not sent and then removed in
    // the same pass.
    usun_kody(kody.t(), *l, r.SCIEZKA);
    wyslij_kody(kody.t(), *l, r.SCIEZKA);
}

void DODATKOWE_BARKODY() {
    const core::RunState& r = core::rs();
    int k = core::KOMUNIK({std::string("PEŁNA WERYFIKACJA DODATKOWYCH KODÓW KRESKOWYCH"_mz),
                           std::string("MIĘDZY KOMPUTEREM, A KASĄ FISKALNĄ"_mz), std::string("Kontynuować (T/N)"_mz)},
                          "W+/B");
    if (k != 'T' && k != 't') return;
    std::optional<ListyUrzadzen> l = listy_urzadzen(r.SCIEZKA);
    if (!l) return;
    std::vector<const UrzadzenieKasowe*> kasy;
    // Only slots 1-5 (registers) are offered, and a single register is used without asking.
    for (const UrzadzenieKasowe& u : l->kasy)
        if (u.slot <= 5) kasy.push_back(&u);
    if (kasy.empty()) return;
    const UrzadzenieKasowe* kasa = kasy[0];
    if (kasy.size() > 1) {
        std::vector<std::string> pozycje;
        for (const auto* u : kasy) pozycje.push_back(" KASA " + std::to_string(u->slot) + " ");
        int w = core::maly_wybor(std::string(" WYBIERZ KASĘ "_mz), pozycje);
        // 0 from the chooser means it was left without a choice.
        if (w == 0) return;
        kasa = kasy[static_cast<std::size_t>(w - 1)];
    }
    catalogue::UzycieTabeli kody(kAlias, r.SCIEZKA + "KODY");
    if (!kody.ok()) return;
    xbase::Table& t = kody.t();
    std::vector<std::uint32_t> wiersze;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || pole(t, "W_KASIE") != "d") continue;
        std::string kk = pole(t, "KOD_K");
        int kod = catalogue::wartosc_kodu(pole(t, "KOD_Z"));
        // A row qualifies when it is marked "d", has a non-blank barcode that KOD_ELZAB accepts,
        // and has an internal code from 1 to MAX_PLU-1. Device flags are neither checked here nor
        // updated afterwards.
        if (core::ALLTRIM(kk).empty() || kod <= 0 || kod >= r.MAX_PLU || !core::KOD_ELZAB(kk)) continue;
        wiersze.push_back(t.recno());
    }
    if (kasa->posnet()) {
        // With calosc set, a single code without a card stops the whole send before anything goes
        // out.
        wyslij_kody_posnet(*kasa, t, wiersze, true);
        return;
    }
    // KDBARMAX.EXE runs first with an input file holding no code lines; if it fails, nothing is
    // sent.
    plik_wejscia(r.SCIEZKA, "WEJSCIE.TXT", kasa->slot, {});
    int wynik = uruchom("KDBARMAX.EXE", "WEJSCIE.TXT", r.SCIEZKA);
    if (wynik != 0) {
        BLEDY(wynik, 0, "DODATKOWE_BARKODY");
        return;
    }
    std::vector<std::string> linie;
    for (std::uint32_t n : wiersze) {
        t.go(n);
        // Unlike wyslij_kody, the codes go out trimmed but not zero-padded.
        linie.push_back("$" + core::ALLTRIM(pole(t, "KOD_Z")) + "\t" + core::ALLTRIM(pole(t, "KOD_K")));
    }
    if (!plik_wejscia(r.SCIEZKA, "WEJSCIE.TXT", kasa->slot, linie)) {
        core::KOMUNIK({std::string("BŁĄD TWORZENIA PLIKU Z KODAMI"_mz)});
        return;
    }
    wynik = uruchom("ZDBARKOD.EXE", "WEJSCIE.TXT", r.SCIEZKA);
    if (wynik != 0) BLEDY(wynik, 0, "DODATKOWE_BARKODY");
}

}  // namespace torva::devices
