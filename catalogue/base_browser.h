// The browser and corrector of the common goods base " PRZEGLĄD KARTOTEK
// MAGAZYNOWYCH " and its tax-classification variant: a correction of a
// common card is carried to the matching cards of the shops without their
// own program.
#pragma once

namespace torva::catalogue {

// `pkwiu`: the variant " UZUPEŁNIANIE - KOREKTA PKWiU/CN ".
void PRZEG_K2(bool pkwiu = false);

}  // namespace torva::catalogue
