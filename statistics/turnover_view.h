// The short turnover view of a goods card, over any goods list of a shop.
//
//   // the shop's goods cards (alias KARTOTEKA of the run state) on the card,
//   // the shop's turnover (alias OBROT) open:
//   OBROT_SKROCONY();
//
// The turnover table's order, scope and record, the selected area and the
// screen are put back when it closes.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace torva::statistics {

// One turnover row of the card as the view shows it.
struct RuchKarty {
    std::uint32_t rekord = 0;
    std::string data, tresc, ro;
    core::Decimal ilosc{0, 3}, cena_z{0, 2}, cena_d{0, 2};
    bool sprzedaz() const { return tresc == "VEDUV"; }
    bool remanent() const { return ro == "S" || ro == "s"; }
};

// The rows of the card `kod` in the turnover order (oldest first): a
// quantity other than zero and a kind among S, s, P, p, R, r.
std::vector<RuchKarty> ruchy_karty(const std::string& kod);

// P_OBROTY's marks: pairs of turnover record and quantity; a removed mark
// is emptied, not deleted. The sum is that of the non-empty pairs.
class Typowania {
public:
    // Marks the row, or removes its mark; true when it is marked now.
    bool przelacz(std::uint32_t rekord, core::Decimal ilosc);
    bool zaznaczony(std::uint32_t rekord) const;
    void wyczysc() { pary_.clear(); }
    core::Decimal suma() const;
    bool puste() const;

private:
    std::vector<std::pair<std::uint32_t, core::Decimal>> pary_;
};

// OBROT_SKROCONY: the view; "Brak obrotów tej kartoteki" when the card has
// no row to show.
void OBROT_SKROCONY();

// The view of the current shop's card `kod` (as the card holds it) from a
// report's goods list: the shop's goods cards and turnover are opened for it
// when they are not open, and closed again. "Brak kartoteki" when no card
// has that code.
void obrot_skrocony_karty(const std::string& kod);

}  // namespace torva::statistics
