/*
 * Lets the operator enter the drive letters from which deliveries may be copied, then stores them
 * in the run state and in this station's record of POLSKA. litery_dyskow normalises the entry:
 * upper case, each letter once, sorted. DYSKI shows a one-field form and, unless it is left with
 * Esc or F10, rebuilds LISTA_DYSKOW from the letters and writes them to the DYSKI field of the
 * station's record. Work area 0 is used for that write and the caller's area is restored
 * afterwards.
 */
#include "purchasing/delivery_drives.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::purchasing {

namespace key = console::key;
using namespace text::literals;

std::string litery_dyskow(std::string_view wpisane) {
    std::string l;
    for (char c : wpisane) {
        // Only ASCII letters are kept; digits, colons, blanks and other bytes are dropped, so "kaj
        // a:" gives "AJK".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z' && l.find(c) == std::string::npos) l.push_back(c);
    }
    std::sort(l.begin(), l.end());
    return l;
}

void DYSKI() {
    auto& r = core::rs();
    // Padded to the field's 12 characters so the form edits the whole width.
    std::string wartosc = core::pad_right(r.LITERY_DYSKOW, 12);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea pod = core::RAMKA(10, 30, 13, 49, o);
    console::console().screen().put(11, 32, " DOSTĘPNE DYSKI"_mz, console::parse_colour("GR+/B"));
    core::SavedArea hint = core::PODPO("Wpisz literowe symbole dysków z których mogą być kopiowane dostawy (np. AJK)"_mz,
                                       true, true);
    std::vector<console::Field> f{console::Field::character(12, 34, wartosc, "@!")};
    auto w = console::read_form(f);
    core::REST_EK(hint);
    core::REST_EK(pod);
    // Both keys leave the run state and the station's record untouched.
    if (w.last_key == key::Esc || w.last_key == key::F10) return;
    const std::string litery = litery_dyskow(wartosc);
    r.LITERY_DYSKOW = litery;
    r.LISTA_DYSKOW.clear();
    // Built from the last letter to the first, so "AJK" gives K:\, J:\, A:\.
    for (auto it = litery.rbegin(); it != litery.rend(); ++it) r.LISTA_DYSKOW.push_back(std::string(1, *it) + ":\\");
    // With no letter entered the list falls back to A:\, while LITERY_DYSKOW and the record are
    // set to the empty text.
    if (r.LISTA_DYSKOW.empty()) r.LISTA_DYSKOW = {"A:\\"};

    // The station's record keeps them.
    const int area = core::obszary().selected();
    core::obszary().select(0);
    if (core::OTWORZ_DBF("POLSKA", true, 5)) {
        xbase::Table* t = core::obszary().table();
        // Both sides are upper-cased and the own name is padded to 8, so names that differ only in
        // case or trailing blanks match.
        const std::string own = core::pad_right(core::mz_upper(r.XSTACJA), 8);
        const int name = t->field_or_throw("STANOWISKO");
        for (t->go_top(); !t->eof(); t->skip())
            if (core::mz_upper(t->raw(name)) == own) {
                // When the record cannot be locked it keeps its old letters, although the run
                // state was already changed.
                if (core::CHRON_DBF(5)) {
                    t->set_text(t->field_or_throw("DYSKI"), litery);
                    core::ODBLOK();
                }
                break;
            }
        core::obszary().close();
    }
    core::obszary().select(area);
}

}  // namespace torva::purchasing
