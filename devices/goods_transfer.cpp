/*
 * Sends goods, prices and deletions to shop registers and price checkers by writing a text input
 * file (a "#slot" line, two "#" lines, then records) into the shop's directory and running an
 * external tool on it. Price and goods sends try up to three times; when the switch file SPRAWDZ
 * exists, each send is confirmed by reading the card back with OTOWAR.EXE and comparing it.
 * Devices for which posnet() is true get the same input file but go to their own routines. A
 * replaceable hook, run by po_wysylce_karty, by default passes a weighed card on to the scales.
 */
#include "devices/goods_transfer.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "devices/label_scales.h"
#include "xbase/table.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "devices/goods_posnet.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <fstream>

namespace torva::devices {

using namespace torva::text::literals;

namespace {

// Attempts per device for a price or goods send; a failed read-back comparison uses up one
// attempt.
constexpr int kProby = 3;

// By default a weighed card goes on to the shop's ELZAB scales.
std::function<void()>& wysylka_do_wag() {
    // One hook for the whole process: ustaw_wysylke_do_wag replaces it for every later
    // po_wysylce_karty. The default does nothing when the goods-card table is not open or stands
    // at end of file.
    static std::function<void()> f = [] {
        xbase::Table* karty = core::obszary().table(core::rs().KARTOTEKA);
        if (!karty || karty->eof()) return;
        if (auto l = listy_urzadzen(biezacy_katalog())) KOD_DO_WAG(l->wagi, *karty);
    };
    return f;
}

// Writes the numeric value of the code's digits in decimal, left-padded with zeros to five
// characters, so "42" and "0042" both become "00042".
std::string kod5(std::string_view kod) { return core::pad_left(std::to_string(wartosc_cyfr(kod)), 5, '0'); }

// Returns the tool's result code; callers here treat 0 as success.
int uruchom(const char* narzedzie, const char* wejscie, const char* wyjscie, const std::string& katalog) {
    WywolanieNarzedzia w;
    w.narzedzie = narzedzie;
    w.wejscie = wejscie;
    w.wyjscie = wyjscie;
    return URUCHOM_NARZEDZIE(w, katalog);
}

// A card whose rate the register's list lacks is refused before anything
// goes out, with the error the tool would give (103), naming the card and
// its rate. True when the card may go.
bool stawka_przyjeta(const UrzadzenieKasowe& u, const KartaKasy& k, const KontekstRekordu& kx, const char* procedura) {
    // Price checkers skip the rate check.
    if (u.sprawdzarka() || stawka_w_kasie(k.vat, kx)) return true;
    BLEDY(103, 103, procedura);
    core::KOMUNIK({tekst_bledu(103), "KOD " + core::ALLTRIM(k.kod) + " - STAWKA \"" + core::ALLTRIM(k.vat) + "\"",
                   "BRAK TEJ STAWKI W KASIE NR " + std::to_string(u.slot)});
    return false;
}

}  // namespace

// The switch file counts under either spelling, with or without the trailing dot.
bool weryfikacja_wlaczona() { return sys::file_exists("SPRAWDZ.") || sys::file_exists("SPRAWDZ"); }

// For slot 3 and the line "$00042" the file holds "#3\r\n#\r\n#\r\n$00042\r\n". Callers here
// ignore the returned write result.
bool plik_wejscia(const std::string& katalog, const std::string& plik, int slot, const std::vector<std::string>& linie) {
    std::string t = "#" + std::to_string(slot) + "\r\n#\r\n#\r\n";
    for (const auto& l : linie) t += l + "\r\n";
    return core::zapisz_plik(sys::resolve_path(katalog + plik), t);
}

// Returns 0 with the record in `linia`, -1 when the output holds no "$" line, kZlyOdczyt when the
// output cannot be cleared or the first "$" line fails poprawny_odczyt, otherwise the tool's own
// nonzero code.
int odczytaj_towar(const UrzadzenieKasowe& u, std::string_view kod, std::string& linia, const std::string& katalog) {
    linia.clear();
    plik_wejscia(katalog, "WEJSCIE2.TXT", u.slot, {"$" + kod5(kod)});
    // The output starts empty: what an earlier read left there must never
    // pass for this card's answer.
    if (!core::zapisz_plik(sys::resolve_path(katalog + "WYJSCIE.TXT"), "")) return kZlyOdczyt;
    int wynik = uruchom("OTOWAR.EXE", "WEJSCIE2.TXT", "WYJSCIE.TXT", katalog);
    if (wynik != 0) return wynik;
    std::ifstream f(sys::resolve_path(katalog + "WYJSCIE.TXT"), std::ios::binary);
    std::string l;
    while (std::getline(f, l)) {
        // The file is read in binary mode, so the CR of each CRLF is stripped by hand.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty() || l[0] != '$') continue;
        // The record of another code, or one whose price is not a whole
        // number of grosze, is no answer about this card.
        if (!poprawny_odczyt(l, kod)) return kZlyOdczyt;
        linia = l;
        return 0;
    }
    return -1;
}

// Field 1 must be one to nine digits with the same nonzero value as `kod`, so "00042" matches
// "42"; field 9, the price, must be one to nine digits.
bool poprawny_odczyt(std::string_view linia, std::string_view kod) {
    if (linia.empty() || linia[0] != '$') return false;
    const std::string k = core::ALLTRIM(ELEMENT(linia, 1));
    if (k.empty() || k.size() > 9 || k.find_first_not_of("0123456789") != std::string::npos) return false;
    if (wartosc_cyfr(k) != wartosc_cyfr(kod) || wartosc_cyfr(kod) <= 0) return false;
    const std::string c = core::ALLTRIM(ELEMENT(linia, 9));
    return !c.empty() && c.size() <= 9 && c.find_first_not_of("0123456789") == std::string::npos;
}

// A missing rate, a tool error or a read error returns Stop; without the switch file the tool's
// zero result counts as acceptance.
WynikWysylki wyslij_cene(const UrzadzenieKasowe& u, const KartaKasy& k, const std::string& rekord,
                         const KontekstRekordu& kx, const std::string& katalog) {
    if (!stawka_przyjeta(u, k, kx, "ZM_CEN")) return WynikWysylki::Stop;
    if (u.posnet()) {
        plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {rekord});
        return wyslij_cene_posnet(u, k);
    }
    // The input file is written again before each run.
    for (int proba = 1; proba <= kProby; ++proba) {
        plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {rekord});
        int wynik = uruchom("ZCTOWAR.EXE", "WEJSCIE.TXT", "", katalog);
        if (wynik != 0) {
            BLEDY(wynik, 0, "ZM_CEN");
            return WynikWysylki::Stop;
        }
        if (!weryfikacja_wlaczona()) return WynikWysylki::Przyjete;
        std::string linia;
        wynik = odczytaj_towar(u, k.kod, linia, katalog);
        // A code the register does not know ends the attempts at once and falls through to the
        // "price not changed" message and Stop.
        if (wynik == -1) {
            core::KOMUNIK({"BRAK KODU NR " + core::ALLTRIM(k.kod) + " NA KASIE"});
            break;
        }
        if (wynik != 0) {
            BLEDY(wynik, 0, "ZM_CEN");
            return WynikWysylki::Stop;
        }
        // A read price that differs from cena_d.in(2) starts another attempt.
        if (wartosc_cyfr(ELEMENT(linia, 9)) == k.cena_d.in(2)) return WynikWysylki::Przyjete;
    }
    // Price checkers are numbered from slot 8 onward, so slot 8 is shown as checker 1.
    core::KOMUNIK({u.sprawdzarka() ? "NA SPRAWDZARCE " + std::to_string(u.slot - 7) + " CENA NIE ZAMIENIONA"
                                   : "NA KASIE " + std::to_string(u.slot) + " CENA NIE ZAMIENIONA"});
    return WynikWysylki::Stop;
}

// Unlike the price send, most failures here skip only this card (Pominiete): tool codes 100 and
// 109, read errors other than 202, and three failed comparisons. Only a missing rate or another
// tool error returns Stop.
WynikWysylki wyslij_towar(const UrzadzenieKasowe& u, const KartaKasy& k, const std::string& rekord,
                          const KontekstRekordu& kx, const std::string& katalog) {
    if (!stawka_przyjeta(u, k, kx, "DO_ELZAB")) return WynikWysylki::Stop;
    if (u.posnet()) {
        plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {rekord});
        return wyslij_towar_posnet(u, k, kx);
    }
    for (int proba = 1; proba <= kProby; ++proba) {
        plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {rekord});
        int wynik = uruchom("ZTOWAR.EXE", "WEJSCIE.TXT", "", katalog);
        if (wynik == 100) {
            core::KOMUNIK({"NOWA NAZWA LUB STAWKA TOWARU"});
            return WynikWysylki::Pominiete;
        }
        if (wynik == 109) {
            BLEDY(109, 109, "DO_ELZAB");
            core::KOMUNIK({" (" + core::ALLTRIM(k.kod_kasa) + ") - TOWAR NIEZAMIENIONY"});
            return WynikWysylki::Pominiete;
        }
        if (wynik != 0) {
            BLEDY(wynik, 0, "DO_ELZAB");
            return WynikWysylki::Stop;
        }
        if (!weryfikacja_wlaczona()) return WynikWysylki::Przyjete;
        std::string linia;
        wynik = odczytaj_towar(u, k.kod, linia, katalog);
        // Code 202 or no record in the output leads to another attempt rather than a skip.
        if (wynik == 202 || wynik == -1) continue;
        if (wynik != 0) {
            BLEDY(wynik, 0, "DO_ELZAB");
            return WynikWysylki::Pominiete;
        }
        // On a mismatch the loop sends the record again.
        if (zgodny_odczyt(linia, k, kx, u.sprawdzarka())) return WynikWysylki::Przyjete;
    }
    if (u.sprawdzarka())
        core::KOMUNIK({"TOWAR W SPRAWDZARCE NR " + std::to_string(u.slot - 7), std::string("NIE ZOSTAŁ ZAMIENIONY"_mz)});
    else
        core::KOMUNIK({"TOWAR W KASIE NR " + std::to_string(u.slot), std::string("NIE ZOSTAŁ ZAMIENIONY"_mz)});
    return WynikWysylki::Pominiete;
}

// The deletion report of a tool-served register after its goods were
// deleted (DRUKRAP.EXE): a register in the middle of a receipt, with a
// printer problem or for no known reason is tried again, at most kProbyRaportu
// times, and the operator may stop at each; one not in sale mode waits for
// Enter. False when it ends without the report.
bool raport_skasowan(const UrzadzenieKasowe& u, const std::string& katalog) {
    constexpr int kProbyRaportu = 5;
    for (int proba = 1; proba <= kProbyRaportu; ++proba) {
        plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {});
        WywolanieNarzedzia w;
        w.narzedzie = "DRUKRAP.EXE";
        w.wejscie = "WEJSCIE.TXT";
        w.wyjscie = "WYJSCIE.TXT";
        int wynik = URUCHOM_NARZEDZIE(w, katalog);
        if (wynik == 0) return true;
        std::string powod;
        if (wynik == 1) powod = "ROZPOCZĘTY PARAGON"_mz;
        else if (wynik == 2) powod = "PROBLEM Z DRUKARKĄ"_mz;
        else if (wynik == 3) powod = "PRZYCZYNA NIEOKREŚLONA"_mz;
        int k;
        // Code 4 waits for Enter and uses up an attempt; any other key ends without the report.
        if (wynik == 4) {
            k = core::KOMUNIK({std::string("WYDRUK SKASOWAŃ NIEMOŻLIWY"_mz), std::string("USTAW KASĘ W TRYB SPRZEDAŻY"_mz),
                               std::string("I NACIŚNIJ ENTER"_mz)});
            if (k != console::key::Enter) return false;
            continue;
        }
        // An unknown code is logged, and the message names the register instead of a reason.
        if (powod.empty()) {
            BLEDY(wynik, 0, "DO_ELZAB");
            powod = "KASA NR " + std::to_string(u.slot);
        }
        k = core::KOMUNIK({std::string("WYDRUK SKASOWAŃ NIEMOŻLIWY"_mz), powod, "ESC - REZYGNACJA"});
        // Esc or F10 stops; any other key tries again.
        if (k == console::key::Esc || k == console::key::F10) return false;
    }
    return false;
}


// An empty list returns true without touching the screen. For four codes the bar grows to 9, 18,
// 27 and 36 columns. At the first tool error the screen is restored and false is returned; codes
// already deleted stay deleted. Codes go out trimmed, not padded by kod5.
bool usun_towary(const UrzadzenieKasowe& u, const std::vector<std::string>& kody, const std::string& katalog) {
    if (kody.empty()) return true;
    if (u.posnet()) {
        std::vector<TowarDoUsuniecia> towary;
        for (const std::string& kod : kody) towary.push_back({kod, {}});
        return usun_towary_posnet(u, towary);
    }
    core::SavedArea ekran = core::RAMKA(10, 18, 13, 61);
    auto& s = console::console().screen();
    s.put(11, 20, std::string("KASOWANIE TOWARÓW NA KASIE NR "_mz) + std::to_string(u.slot),
          console::parse_colour("W+/B"));
    std::size_t n = 0;
    for (const std::string& kod : kody) {
        s.put(12, 20, std::string(36 * ++n / kody.size(), ' '), console::parse_colour("N/GR*"));
        console::console().refresh();
        plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, {"$" + core::ALLTRIM(kod)});
        int wynik = uruchom("KTOWAR.EXE", "WEJSCIE.TXT", "", katalog);
        if (wynik != 0) {
            core::REST_EK(ekran);
            BLEDY(wynik, 0, "KASOWANIE");
            return false;
        }
    }
    core::REST_EK(ekran);
    return true;
}

// Only registers in slots 1 to 5 that the tools serve print the report; the first failure stops
// the rest.
bool raporty_skasowan(const ListyUrzadzen& l, const std::string& katalog) {
    for (const UrzadzenieKasowe& u : l.kasy)
        if (u.slot <= 5 && !u.posnet() && !raport_skasowan(u, katalog)) return false;
    return true;
}

void ustaw_wysylke_do_wag(std::function<void()> wysylka) { wysylka_do_wag() = std::move(wysylka); }
// An empty function set through ustaw_wysylke_do_wag turns the hook off.
void po_wysylce_karty() {
    if (wysylka_do_wag()) wysylka_do_wag()();
}

}  // namespace torva::devices
