/*
 * Lets the user set, for each computerised shop, the LUNDIREX switch in that shop's KONFIG.DBF.
 * przelaczniki_lundirex reads the switches, and CZY_LUNDIREX shows them as a list the user toggles
 * with F5. Only rows that end up different from what was read are written back by zapisz. Each
 * read or write opens the shop's table in work area 0 and closes it again afterwards.
 */
#include "devices/lundirex.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::devices {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using core::rs;

namespace {

// The shop's KONFIG.DBF open shared in area 0 on its first record; false
// when it does not open or has no LUNDIREX column.
bool otworz_konfig(std::size_t i) {
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF(rs().TAB_S[i].katalog + "KONFIG", true, 5, core::otwarcie_w_tle())) return false;
    xbase::Table* t = wa.table();
    // When the column is missing, the table is closed before returning false.
    if (t->field_index("LUNDIREX") < 0) {
        wa.close();
        return false;
    }
    t->go_top();
    return true;
}

std::string wiersz(const PrzelacznikLundirex& p) {
    std::string n = p.nazwa;
    n.resize(15, ' ');
    return " " + n + std::string("│ "_mz) + (p.tak ? "T" : "N") + " ";
}

void zapisz(const PrzelacznikLundirex& p) {
    if (!otworz_konfig(p.sklep)) return;
    auto& wa = core::obszary();
    xbase::Table* t = wa.table();
    // An empty table gets a new record appended; otherwise the first record is locked with
    // CHRON_REK. If either fails, the table is closed and nothing is written. ODBLOK releases the
    // record after the write.
    if (t->eof()) {
        if (!core::APPEND_B(5)) {
            wa.close();
            return;
        }
    } else if (!core::CHRON_REK(5)) {
        wa.close();
        return;
    }
    t->set_text(t->field_index("LUNDIREX"), p.tak ? "T" : "");
    core::ODBLOK();
    wa.close();
}

}  // namespace

std::vector<PrzelacznikLundirex> przelaczniki_lundirex() {
    std::vector<PrzelacznikLundirex> l;
    const auto& tab = rs().TAB_S;
    for (std::size_t i = 0; i < tab.size(); ++i) {
        if (!tab[i].skomputeryzowany || !otworz_konfig(i)) continue;
        xbase::Table* t = core::obszary().table();
        // The switch is on only when the trimmed field is exactly "T"; an empty table reads as
        // off.
        bool tak = !t->eof() && core::ALLTRIM(t->text(t->field_index("LUNDIREX"))) == "T";
        core::obszary().close();
        l.push_back({i, core::ALLTRIM(tab[i].nazwa), tak});
    }
    return l;
}

void CZY_LUNDIREX() {
    std::vector<PrzelacznikLundirex> l = przelaczniki_lundirex();
    if (l.empty()) return;
    const std::vector<PrzelacznikLundirex> bylo = l;
    auto& con = console::console();
    auto& s = con.screen();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    // The window grows with the list but shows at most 12 rows. With 20 shops, widoczne is 12 and
    // the frame runs from row 3 to row 23.
    int widoczne = std::min<int>(static_cast<int>(l.size()), 12);
    int gora = 3, dol = gora + 8 + widoczne;
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(gora, 20, dol, 46, o);
    console::Attr a = console::parse_colour("W+/B");
    s.fill({gora + 1, 21, dol - 1, 45}, ' ', a);
    s.put(gora + 1, 22, "Wskaż, czy łączność ze "_mz, a);
    s.put(gora + 2, 22, "sklepami odbywa się za "_mz, a);
    s.put(gora + 3, 22, "pomocą systemu LUNDIREX"_mz, a);
    s.put(dol - 2, 22, " F5 ", console::parse_colour("N/W"));
    s.put(dol - 2, 27, "ZMIANA USTAWIENIA", a);
    s.put(dol - 1, 22, " F10 ", console::parse_colour("N/W"));
    s.put(dol - 1, 27, "KONTYNUACJA PRACY", a);
    int poz = 1, rzad = 0;
    while (true) {
        std::vector<std::string> wiersze;
        for (const auto& p : l) wiersze.push_back(wiersz(p));
        bool zmiana = false;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = poz;
        lo.window_row = rzad;
        // USTAW_TR: the switch list's key handler.
        lo.handler_fn = [&](int tryb, int item, int row) {
            // poz and rzad record the cursor item and its window row on every call, so after a
            // toggle the rebuilt list reopens at the same place.
            poz = item;
            rzad = row;
            if (tryb != ch::Exception) return static_cast<int>(ch::GoOn);
            int k = con.last_key();
            if (k == key::F10 || k == key::Esc) return static_cast<int>(ch::Leave);
            if (k == key::F5) {
                zmiana = true;
                return static_cast<int>(ch::Select);
            }
            return static_cast<int>(ch::GoOn);
        };
        console::list_chooser({gora + 5, 21, gora + 4 + widoczne, 45}, wiersze, lo);
        // F5 leaves the chooser with zmiana set, so the row is flipped and the list redrawn. F10
        // or Esc leave without it and end the loop.
        if (!zmiana) break;
        l[poz - 1].tak = !l[poz - 1].tak;
    }
    // bylo holds the switches as read, so only rows flipped an odd number of times are written.
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i].tak != bylo[i].tak) zapisz(l[i]);
    core::REST_EK(zapis);
}

}  // namespace torva::devices
