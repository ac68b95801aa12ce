/*
 * Shared helpers for the supplier document screen and the position editor: a colour parse, a key
 * wait that loops until an allowed key arrives, a shadowed frame, a lookup of a shop in the run
 * state's chain list by short code, and a position value rounded to two decimals.
 */
#include "purchasing/document_kit.h"

#include "console/console.h"
#include "core/run_state.h"
#include "core/text_helpers.h"

#include <algorithm>

namespace torva::purchasing::okno {

console::Attr kolor(const char* c) { return console::parse_colour(c); }

int klawisz(std::initializer_list<int> dozwolone) {
    auto& con = console::console();
    for (;;) {
        int k = con.wait_key(-1);
        // Lower-case letters are shifted to upper case before the check, so the allowed list must
        // hold upper-case letters; other keys are compared unchanged.
        if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
        if (std::find(dozwolone.begin(), dozwolone.end(), k) != dozwolone.end()) return k;
        core::SOUND(1000, 1);
    }
}

core::SavedArea ramka(int gora, int lewa, int dol, int prawa, const char* kol) {
    core::RamkaOptions o;
    o.colour = kol;
    o.shadow = true;
    return core::RAMKA(gora, lewa, dol, prawa, o);
}

const core::SklepTab* sklep_o_skrocie(const std::string& skrot) {
    if (core::ALLTRIM(skrot).empty()) return nullptr;
    for (const auto& s : core::rs().TAB_S)
        if (core::mz_upper(core::ALLTRIM(s.skrot)) == core::mz_upper(core::ALLTRIM(skrot))) return &s;
    return nullptr;
}

core::Decimal wartosc(core::Decimal ilosc, core::Decimal cena) { return (ilosc * cena).rounded(2); }

}  // namespace torva::purchasing::okno
