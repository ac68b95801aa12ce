// The sales of a period by receipt value: the shop's receipts per whole-zloty
// amount (PARAGONY, filled by the end of day) added up over the period and
// shown in free value brackets.
#pragma once

namespace torva::sales {

// WG_PRZEDZIALOW: " SPRZEDAŻ WG WARTOŚCI PARAGONÓW " of the current shop for
// a period asked first; "Brak danych" when the period has no receipts.
void WG_PRZEDZIALOW();

}  // namespace torva::sales
