// The small pieces the supplier document screen and the document position
// editor both draw and ask with.
#pragma once

#include "console/colour.h"
#include "core/decimal.h"
#include "core/screen_kit.h"
#include "core/run_state.h"

#include <initializer_list>
#include <string>

namespace torva::purchasing::okno {

// A colour string ("W+/B") as a screen attribute.
console::Attr kolor(const char* c);

// Waits for one of the keys given (letters in either case, returned in upper
// case); anything else beeps.
int klawisz(std::initializer_list<int> dozwolone);

// A shadowed frame; what it covered comes back with core::REST_EK.
core::SavedArea ramka(int gora, int lewa, int dol, int prawa, const char* kol = "W+/B");

// The shop of the chain list with this short code (case and blanks aside),
// nullptr when none has it.
const core::SklepTab* sklep_o_skrocie(const std::string& skrot);

// A position's value: ROUND(quantity x price, 2).
core::Decimal wartosc(core::Decimal ilosc, core::Decimal cena);

}  // namespace torva::purchasing::okno
