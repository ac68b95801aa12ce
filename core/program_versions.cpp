/*
 * Builds the service screen that lists, shop by shop, the program versions each shop reported.
 * JAKIE_WERSJE opens one shop's DATY_PL.DBF in work area 0, turns each live record into a display
 * line and closes the area again. WERSJE_NA_SKLEPIE collects these lines for every entry of TAB_S
 * before drawing anything. It then runs a shop chooser whose handler repaints the right-hand pane
 * as the highlight moves and, on Enter, opens a second chooser over that shop's lines in the same
 * pane.
 */
#include "core/program_versions.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/error_handler.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;

namespace {

console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view k) { return console::parse_colour(k); }

// STOD parses the "yyyymmdd" text. A text it cannot parse, such as a blank DATA, is shown as it
// stands, padded to 10 columns so the separators after it stay in line.
std::string data_wyswietlana(const std::string& yyyymmdd) {
    auto d = STOD(yyyymmdd);
    return d ? data_tekst(*d) : pad_right(yyyymmdd, 10);
}

}  // namespace

bool JAKIE_WERSJE(const std::string& katalog, std::vector<std::string>& linie) {
    linie.clear();
    std::string plik = katalog + "DATY_PL.DBF";
    if (!sys::file_exists(plik)) return true;
    // Each shop's table goes into work area 0 and is closed before the next shop is read, so only
    // one DATY_PL is open at a time.
    obszary().select(0);
    OpcjeOtwarcia o;
    o.alias = "DATY_PL";
    if (!OTWORZ_DBF(plik, true, 5, o)) return false;
    xbase::Table* t = obszary().table();
    // A field the table lacks gives an index below zero, and that column is then left empty rather
    // than failing.
    int n = t->field_index("NAZWA"), d = t->field_index("DATA"), c = t->field_index("CZAS");
    const std::string kreska(std::string_view("│"_mz));
    for (t->go_top(); !t->eof(); t->skip()) {
        if (t->deleted()) continue;
        std::string nazwa = n >= 0 ? t->text(n) : std::string();
        std::string data = d >= 0 ? ALLTRIM(t->text(d)) : std::string();
        std::string czas = c >= 0 ? t->text(c) : std::string();
        // The name is padded or cut to exactly 12 columns, so a 15-character name keeps its first
        // 12 and the date column starts in the same place on every line.
        linie.push_back(pad_right(nazwa, 12).substr(0, 12) + kreska + data_wyswietlana(data) + kreska + czas);
    }
    obszary().close();
    return true;
}

void WERSJE_NA_SKLEPIE() {
    Wykonywana w("WERSJE_NA_SKLEPIE", __LINE__);
    ZachowanyObszar zapis(0, 0, 24, 79);
    const auto& sklepy = rs().TAB_S;
    std::vector<std::string> nazwy;
    std::vector<std::vector<std::string>> linie(sklepy.size());
    // All shops are read up front so the chooser's handler only indexes ready lines. The first
    // shop whose table will not open abandons the whole screen, after closing every work area.
    for (std::size_t i = 0; i < sklepy.size(); ++i) {
        nazwy.push_back(" " + pad_right(sklepy[i].nazwa, 15).substr(0, 15));
        if (!JAKIE_WERSJE(sklepy[i].katalog, linie[i])) {
            obszary().close_all();
            return;
        }
    }
    auto& s = ekran();
    s.fill({6, 0, 24, 79}, ' ', kol("W/N"));
    TYT(5, " WERSJE PROGRAMÓW NA SKLEPACH "_mz);
    RamkaOptions o;
    o.colour = "W+/B";
    RAMKA(6, 8, 21, 24, o);
    s.put(7, 9, "     " + ALLTRIM(rs().VEDUV), kol("GR+/B"));
    RAMKA(6, 28, 21, 71, o);
    s.put(7, 30, "PROGRAM", kol("GR+/B"));
    s.put(7, 44, "DATA", kol("GR+/B"));
    s.put(7, 56, "GODZ.", kol("GR+/B"));
    std::string hint = std::string(1, '\x19') + std::string(1, '\x18') +
                       std::string(":Zmiana sklepu   :ENTER:Okno programów na sklepie   :F10:Rezygnacja i powrót"_mz);
    PODPO(hint);
    // Always paints 12 rows (9 to 20), blanking rows past the shop's line count, so a shorter list
    // leaves nothing of the previous shop's longer one.
    auto rysuj = [&](int sklep) {
        for (int r = 0; r < 12; ++r) {
            const auto& l = linie[static_cast<std::size_t>(sklep)];
            std::string t = r < static_cast<int>(l.size()) ? l[static_cast<std::size_t>(r)] : std::string();
            s.put(9 + r, 29, pad_right(t, 42).substr(0, 42), kol("W+/B"));
        }
        console::console().refresh();
    };
    // With no shops there is nothing to choose, so the empty frames stay up until any key.
    if (sklepy.empty()) {
        console::console().wait_key(-1);
        return;
    }
    auto& con = console::console();
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // Chooser positions are 1-based, so poz - 1 indexes linie and the shops. The Idle call
    // repaints the pane for the highlighted shop; only an Exception call looks at the key.
    lo.handler_fn = [&](int tryb, int poz, int) {
        if (tryb == ch::Idle) rysuj(poz - 1);
        if (tryb != ch::Exception) return static_cast<int>(ch::GoOn);
        int k = con.last_key();
        if (k == key::Esc || k == key::F10) return static_cast<int>(ch::Leave);
        if (k != key::Enter) return static_cast<int>(ch::GoOn);
        const auto& l = linie[static_cast<std::size_t>(poz - 1)];
        // A shop without DATY_PL has no lines to browse: a beep, and the shop list stays.
        if (l.empty()) {
            SOUND(1400, 1);
            return static_cast<int>(ch::GoOn);
        }
        // The inner chooser takes over the pane. Its hint is restored afterwards and the pane
        // repainted, so the pane returns to plain lines for the same shop.
        SavedArea podpowiedz = PODPO("F10 - Rezygnacja i powrót na okno sklepów"_mz, true, true);
        console::ListChooserOptions lw;
        lw.colours = "W+/B,N/W";
        lw.handler_fn = [&](int t2, int, int) {
            if (t2 != ch::Exception) return static_cast<int>(ch::GoOn);
            int k2 = con.last_key();
            if (k2 == key::Esc || k2 == key::F10) return static_cast<int>(ch::Leave);
            return static_cast<int>(ch::GoOn);
        };
        console::list_chooser({9, 29, 20, 70}, l, lw);
        REST_EK(podpowiedz);
        rysuj(poz - 1);
        return static_cast<int>(ch::GoOn);
    };
    // Fills the pane for the first shop before the chooser takes any key.
    rysuj(0);
    console::list_chooser({9, 9, 20, 23}, nazwy, lo);
}

}  // namespace torva::core
