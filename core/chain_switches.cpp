/*
 * Lets the operator choose what a goods card's minimum and maximum mean, and stores the choice in
 * PARAMETR.DBF. JAK_ZAMAWIAC shows a two-item list starting on the current meaning.
 * zapisz_wg_rotacji is called only when the choice differs: it opens the table under its own
 * alias, writes the first record under a lock, updates rs() and closes the table again.
 */
#include "core/chain_switches.h"

#include "console/chooser.h"
#include "console/console.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::core {

using namespace text::literals;

namespace {

// Writes the switch into the first record of PARAMETR.DBF; false when the
// table cannot be opened, has no record or field for it, or stays locked.
bool zapisz_wg_rotacji(bool dni_sprzedazy) {
    int area = obszary().selected();
    // Whatever happens, the area that was selected before the call is selected again on every
    // return path.
    obszary().select(0);
    OpcjeOtwarcia o;
    o.alias = "JAK_PARAM";
    if (!OTWORZ_DBF("PARAMETR", true, rs().CZAS_OCZEKIWANIA, o)) {
        obszary().select(area);
        return false;
    }
    int own = obszary().selected();
    xbase::Table* t = obszary().table();
    int pole = t->field_index("WG_ROTACJI");
    bool zapisane = false;
    if (pole >= 0 && t->record_count() > 0) {
        t->go(1);
        if (CHRON_REK(rs().CZAS_OCZEKIWANIA)) {
            t->set_text(pole, dni_sprzedazy ? "*" : " ");
            ODBLOK();
            // rs().WG_ROTACJI is set from the field as stored after the write, not from the
            // requested value.
            rs().WG_ROTACJI = t->raw(pole) == "*";
            zapisane = true;
        }
    }
    obszary().close(own);
    obszary().select(area);
    return zapisane;
}

}  // namespace

void JAK_ZAMAWIAC() {
    auto& s = console::console().screen();
    RamkaOptions o;
    o.colour = "B/W*";
    o.header_rule = kRuleDefault;
    SavedArea saved = RAMKA(0, 0, 5, 27, o);
    s.put(1, 1, "    MINIMUM I MAKSIMUM "_mz, console::parse_colour("B/W*"));
    const std::vector<std::string> pozycje{std::string(" OZNACZA ZAPAS ILOŚCIOWY  "_mz),
                                           std::string(" ZAPAS W DNIACH SPRZEDAŻY "_mz)};
    console::ListChooserOptions lo;
    lo.start = rs().WG_ROTACJI ? 2 : 1;
    lo.colours = "B/W*,W+/B";
    int wybor = console::list_chooser(console::Region{3, 1, 4, 26}, pozycje, lo);
    // The key that ended the list is saved before the screen is restored and set back afterwards,
    // so the caller sees that key.
    int last = console::console().last_key();
    if (wybor != 0 && (wybor == 2) != rs().WG_ROTACJI) zapisz_wg_rotacji(wybor == 2);
    REST_EK(saved);
    console::console().set_last_key(last);
}

}  // namespace torva::core
