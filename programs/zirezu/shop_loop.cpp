/*
 * Serves the per-shop items: the current shop is set through core::ZMIENNE, and its directory is
 * taken from rs().SCIEZKA. KONFIG.DBF and LOKALIZ.DBF are read in work area 0, and the work area
 * selected before is put back on every exit. petla_sklepow drives the loop: shop chooser, then for
 * each shop ZMIENNE, listy_kas and the routine through wywolaj, then all areas closed.
 * pokaz_niewykonane reports the shops left undone. The other handlers check a file or the device
 * link before calling their routine.
 */
#include "programs/zirezu/shop_loop.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/installation.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/small_screens.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace torva::zirezu {

using namespace torva::text::literals;
namespace key = console::key;
namespace fs = std::filesystem;
using core::rs;

namespace {

// Resolved on every call, so it follows each shop switch made by ZMIENNE.
fs::path katalog_sklepu() { return sys::resolve_path(rs().SCIEZKA); }

}  // namespace

bool listy_kas() {
    core::RunState& r = rs();
    // Clearing first means an early false return leaves both lists empty.
    r.KASA_PLIKI.clear();
    r.KASA_PORT.clear();
    auto& wa = core::obszary();
    int obszar = wa.selected();
    wa.select(0);
    if (!sys::file_exists(katalog_sklepu() / "KONFIG.DBF") ||
        !core::OTWORZ_DBF(r.SCIEZKA + "KONFIG", true, 5, core::otwarcie_w_tle())) {
        wa.select(obszar);
        return false;
    }
    std::vector<char> cyfry;
    xbase::Table* t = wa.table();
    t->go_top();
    // Only the first record is read. A missing or blank K_n field is skipped, and the digits are
    // collected in the order 1 to 5.
    for (char c = '1'; c <= '5'; ++c) {
        int f = t->field_index(std::string("K_") + c);
        if (f >= 0 && !t->eof() && !core::ALLTRIM(t->text(f)).empty()) cyfry.push_back(c);
    }
    wa.close();
    wa.select(obszar);
    fs::path odczyty = katalog_sklepu() / "ODCZYTY";
    if (sys::file_exists(odczyty))
        for (const auto& e : sys::list_files(odczyty, "Z_KASY.*")) {
            // The last character of each readout file's name counts only when it is a digit not
            // already collected. With K_1 set, Z_KASY.1 adds nothing and Z_KASY.7 adds '7'.
            char c = e.name.back();
            if (std::isdigit(static_cast<unsigned char>(c)) && std::find(cyfry.begin(), cyfry.end(), c) == cyfry.end())
                cyfry.push_back(c);
        }
    // The merged digits are sorted, so for example '7','1','3' become 1, 3, 7.
    std::sort(cyfry.begin(), cyfry.end());
    for (char c : cyfry) r.KASA_PORT.push_back({"", std::string(1, c), false});
    r.KASA_PLIKI = r.KASA_PORT;
    return true;
}

bool sklep_osiagalny() {
    core::RunState& r = rs();
    auto& wa = core::obszary();
    int obszar = wa.selected();
    // Every return goes through wroc, so the caller's work area is always selected again.
    auto wroc = [&](bool w) {
        wa.select(obszar);
        return w;
    };
    // Stays -1 when there is no record or no DZWONKI field, and then the shop counts as
    // unreachable.
    int dzwonki = -1;
    std::string kolumna;
    wa.select(0);
    if (!sys::file_exists(katalog_sklepu() / "KONFIG.DBF") ||
        !core::OTWORZ_DBF(r.SCIEZKA + "KONFIG", true, 5, core::otwarcie_w_tle()))
        return wroc(false);
    xbase::Table* t = wa.table();
    t->go_top();
    int f_d = t->field_index("DZWONKI"), f_s = t->field_index(core::pole_stacji(r.XSTACJA));
    if (!t->eof() && f_d >= 0) dzwonki = static_cast<int>(t->number(f_d));
    if (!t->eof() && f_s >= 0) kolumna = core::ALLTRIM(t->text(f_s));
    wa.close();
    // With DZWONKI 1, a non-blank station column is enough.
    if (dzwonki == 1) return wroc(!kolumna.empty());
    // Any value other than 0 and 1 fails. For 0, the upper-cased column must contain "SIE", so
    // "siec" passes.
    if (dzwonki != 0 || core::mz_upper(kolumna).find("SIE") == std::string::npos) return wroc(false);
    wa.select(0);
    if (!sys::file_exists(katalog_sklepu() / "LOKALIZ.DBF") ||
        !core::OTWORZ_DBF(r.SCIEZKA + "LOKALIZ", true, 5, core::otwarcie_w_tle()))
        return wroc(false);
    t = wa.table();
    int f_st = t->field_index("STACJA"), f_l = t->field_index("LOKAL");
    std::string lokal;
    // The first record whose STACJA matches the station, ignoring case, gives LOKAL.
    for (t->go_top(); !t->eof() && f_st >= 0 && f_l >= 0; t->skip())
        if (core::mz_upper(core::ALLTRIM(t->text(f_st))) == core::mz_upper(r.XSTACJA)) {
            lokal = core::ALLTRIM(t->text(f_l));
            break;
        }
    wa.close();
    if (lokal.empty()) return wroc(false);
    auto katalog = core::sciezka_dysku(lokal, "LOKAL (LOKALIZ.DBF)");
    // An unresolved path, or a directory without _SKLEP.DBF, counts as unreachable.
    return wroc(katalog && sys::file_exists(*katalog / "_SKLEP.DBF"));
}

void pokaz_niewykonane(const std::vector<std::string>& nazwy) {
    auto& con = console::console();
    auto& s = con.screen();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    // At most 15 names are listed, and the rest are not shown. The box's height is the name count
    // plus 2, so 3 names give rows 4 to 8.
    int widoczne = std::min<int>(static_cast<int>(nazwy.size()), 15);
    int gora = 4, lewa = 29, dol = gora + 1 + widoczne;
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    core::RAMKA(gora, lewa, dol, lewa + 21, o);
    console::Attr a = console::parse_colour("W+/R");
    s.fill({gora + 1, lewa + 1, dol - 1, lewa + 20}, ' ', a);
    std::string tytul = "NIE WYKONANO";
    // The title is centred in the 20-column top border: 12 characters leave 4 line characters on
    // each side.
    std::size_t lewe = (20 - tytul.size()) / 2, prawe = 20 - tytul.size() - lewe;
    std::string kreska("─"_mz);
    std::string linia;
    for (std::size_t i = 0; i < lewe; ++i) linia += kreska;
    linia += tytul;
    for (std::size_t i = 0; i < prawe; ++i) linia += kreska;
    s.put(gora, lewa + 1, linia, a);
    for (int i = 0; i < widoczne; ++i) {
        std::string n = core::ALLTRIM(nazwy[i]);
        if (n.size() > 20) n.resize(20);
        s.put(gora + 1 + i, lewa + 1, n, a);
    }
    con.wait_key(-1);
    core::REST_EK(zapis);
}

void odczyt_sklepow(const Pozycja& p) {
    // With the routine missing the item says so. When MOZNA_LACZYC refuses, it returns without a
    // message.
    if (!jest_akcja(p.akcja)) {
        niedostepna();
        return;
    }
    if (!MOZNA_LACZYC()) return;
    wywolaj(p.akcja, p.arg);
    if (p.akcja == "LACZNIE_ZIREZU") {
        std::error_code ec;
        // The marker is removed only after the continuous reading, and any error removing it is
        // ignored.
        sys::remove_file(sys::resolve_path(rs().STACJA + ".AKT"), ec);
    }
}

void punkty(const Pozycja& p) {
    // The file is checked by its plain name, with no resolve_path, and the routine is not checked
    // with jest_akcja.
    if (!sys::file_exists("KONF_PKT.DBF")) {
        core::KOMUNIK({"BRAK SYSTEMU PUNKTOWEGO"});
        return;
    }
    wywolaj(p.akcja, p.arg);
}

void bledy_transmisji(const Pozycja& p) {
    // Goes on when either routine exists.
    if (!jest_akcja(p.akcja) && !jest_akcja(p.akcja_wszystkie)) {
        niedostepna();
        return;
    }
    while (true) {
        int n = wybierz_sklep(p.maska, true);
        if (n == 0) return;
        if (n == core::kWszystkieSklepy) {
            wywolaj(p.akcja_wszystkie, "");
            return;
        }
        wywolaj(p.akcja, "");
        // All work areas are closed after each shop's report, before the chooser asks again.
        core::obszary().close_all();
    }
}

void petla_sklepow(const Pozycja& p) {
    // The item is known from the text of p.arg alone.
    const bool dzienny = p.arg == "11";
    const bool faktury = p.arg == "10";
    const bool lacznie = p.arg == "1";
    // Goes on when the item's routine exists, or for item 1 with all shops allowed when the chain
    // routine exists.
    if (!jest_akcja(p.akcja) && !(p.wszystkie && lacznie && jest_akcja("LACZNIE_ZIREZU"))) {
        niedostepna();
        return;
    }
    core::RunState& r = rs();
    auto& con = console::console();
    while (true) {
        int n = wybierz_sklep(p.maska, p.wszystkie);
        if (n == 0) return;
        // All shops for item 1 run the chain routine once with "F", erase the marker and show the
        // chooser again.
        if (n == core::kWszystkieSklepy && lacznie) {
            wywolaj("LACZNIE_ZIREZU", "F");
            std::error_code ec;
            sys::remove_file(sys::resolve_path(r.STACJA + ".AKT"), ec);
            continue;
        }
        std::vector<int> sklepy;
        if (n == core::kWszystkieSklepy) {
            // All shops means every shop whose flag in CZYNNE for the mask is set, numbered from
            // 1. p.maska must be 1 or more.
            for (std::size_t i = 0; i < r.TAB_S.size(); ++i)
                if (i < r.CZYNNE[p.maska - 1].size() && r.CZYNNE[p.maska - 1][i]) sklepy.push_back(static_cast<int>(i) + 1);
        } else {
            sklepy.push_back(n);
        }
        std::vector<std::string> niewykonane, nazwy;
        for (int s : sklepy) nazwy.push_back(r.TAB_S[s - 1].nazwa);
        core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
        // Item "3" over shops 2 and 5 passes "3,T" and then "3,F". Item 10 always passes F.
        bool pierwszy = !faktury;
        for (std::size_t i = 0; i < sklepy.size(); ++i) {
            // The progress screen is drawn only when there is more than one shop.
            if (sklepy.size() > 1) RYSUJ_ZIREZU(static_cast<int>(i) + 1, nazwy);
            const core::SklepTab& sklep = r.TAB_S[sklepy[i] - 1];
            core::ZMIENNE(sklep.numer);
            r.VEDUV = sklep.nazwa;
            // A shop whose KONFIG.DBF does not open is skipped and is not counted as undone.
            if (!listy_kas()) continue;
            fs::path koniec = katalog_sklepu() / "KONIEC.NIE";
            // Item 11 writes today's date into KONIEC.NIE before the routine. A failed write stops
            // the remaining shops, and a file still present afterwards marks the shop as undone.
            if (dzienny && !core::zapisz_plik(koniec, sys::today().text())) break;
            wywolaj(p.akcja, p.arg + (pierwszy ? ",T" : ",F"));
            pierwszy = false;
            core::obszary().close_all();
            if (dzienny && sys::file_exists(koniec)) niewykonane.push_back(sklep.nazwa);
            // Esc or F10 as the last key after a shop leaves the remaining shops unvisited.
            if (con.last_key() == key::Esc || con.last_key() == key::F10) break;
        }
        core::REST_EK(zapis);
        if (dzienny && !niewykonane.empty()) pokaz_niewykonane(niewykonane);
        // After one shop, or after item 10, the loop ends. After several shops the chooser comes
        // again.
        if (sklepy.size() <= 1 || faktury) return;
    }
}

}  // namespace torva::zirezu
