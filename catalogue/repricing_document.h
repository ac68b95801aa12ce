// The day's repricing documents of the current shop in DOWODY: "ZM_CE" for
// the whole-card repricings (lines in PRZECENY) and "PRZEC" for the partial
// ones (lines in P_CZESC). A shop has at most one document of each kind a
// day; both kinds draw their number from NUMERY.PRZECENY. The document row
// carries RO "c", DOWOD "  1", the value differences of goods and of
// returnable packaging and the VAT contained in the difference.
//
// The device link's price change and the repricing screens both keep the
// day's "ZM_CE" document with these routines.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace torva::catalogue {

inline constexpr std::string_view kZmianyCen = "ZM_CE";
inline constexpr std::string_view kPrzecenaCzesciowa = "PRZEC";

// The value differences of one document: per rate slot of the VAT table of
// the document's date (slots 1 to 4; "0", "ZW" and a rate of no slot carry
// no VAT) and per kind of goods.
struct RoznicePrzeceny {
    std::array<core::Decimal, 4> stawki{};
    core::Decimal towary, opakowania;
    int linie = 0;

    // One line's difference (already rounded by the caller), for a card of
    // rate `vat`; `opakowanie` for RODZAJT "O".
    void dodaj(core::Decimal roznica, std::string_view vat, bool opakowanie, const core::TabVatu& tab);
    // The sum over the four slots of round(bucket / (100 + rate) x rate, 2).
    core::Decimal vat(const core::TabVatu& tab) const;
};

// The differences of the day's "ZM_CE" lines: round((CENA_N - CENA_S) x
// ILOSC_N, 2) per line of PRZECENY dated `data` ("yyyymmdd"), by the card's
// rate in the field that `tab` names and its kind. PRZECENY and the shop's
// cards (rs().KARTOTEKA) are open; a line whose card is gone counts as goods
// without VAT.
RoznicePrzeceny roznice_zmian_cen(std::string_view data, const core::TabVatu& tab);

// The number of the day's document of the kind ("" when there is none).
// DOWODY is open.
std::string numer_dokumentu(std::string_view kontrahent, std::string_view data);

// Writes the day's document of the kind: the number of the existing one,
// else NUMERY.PRZECENY + 1, stored back under the record lock of NUMERY;
// the row appended when missing and given RO, DATA, KONTRAHENT, NUMER,
// DOWOD, TOWARY_D, OPAKOW_D and VAT_D. DOWODY and NUMERY are open (DOWODY
// may be file-locked by the caller, who then releases it). Returns the
// number, or nothing when a lock could not be had (nothing written then).
std::optional<std::string> zapisz_dokument_przeceny(std::string_view kontrahent, std::string_view data,
                                                    const RoznicePrzeceny& roznice, const core::TabVatu& tab);

}  // namespace torva::catalogue
