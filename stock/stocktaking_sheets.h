// The stocktaking sheet register: one sheet document per page (DOWODY, kind
// "s", counterpart "SPIS ") and one stock-operation row per counted line.
// Pages are typed as plain sheets, or with the computer control strip
// (every line at its position 1-25 of the printed page, the page belonging
// to a counting crew); a page is continued or corrected, and closed with
// its control sums.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::stock {

// One line of the open page.
struct LiniaSpisu {
    std::string kod_k;          // the barcode as shown
    std::string nazwa;
    core::Decimal cena{0, 2};   // retail price of the line
    core::Decimal ilosc{0, 3};
    int pozycja = 0;            // control strip: 1-25
    std::string lp;             // position code of the row
    std::uint32_t rekord = 0;   // its stock-operation record
};

// The register; runs inside BILANS with the shop's header, cards, stock
// operations, documents (tag D_KONTRA), barcodes (KODY_S), suppliers, units
// and crews open. rs().DT becomes the header's DATAR.
void REJ_RUX();

// A typed internal code or barcode without a card in the shop: the card of
// the chain's goods base is offered and made in the shop. True when the
// shop has a card for it afterwards (the card is then current).
bool DOPISZ_KOD(std::string_view kod);

// Numbers the lines of the page (control strip: their position codes kept),
// sums the purchase and retail values into goods, packaging and services
// and writes them into the page's document (current in DOWODY). False when
// nothing is to be written, or when the document or (for lines whose
// numbers change) the stock operations stayed locked through the lock
// dialogue: "STRONA NIE ZOSTAŁA ZAPISANA" and nothing of the page is
// written. `rodzaj` "K" control strip, "S" plain sheet.
bool ZAPISZ_OPERACJE(std::vector<LiniaSpisu>& linie, std::string_view rodzaj, bool kontynuacja);

// The operator is told when rows of the stock operations kept their old
// running stock (ZMIENIAJ_STANY's result `wynik` false: they stayed locked
// and are named in STANY.LOG); returns `wynik`. The sheet register and the
// SPIS import call it after their recounts.
bool ZGLOS_STANY(bool wynik);

// A control-strip position typed for a line: 1-25 and not used by another
// line of the page (the line at `indeks`, 0-based, may keep its own).
bool NR_POZYCJI(int pozycja, int indeks, const std::vector<LiniaSpisu>& linie);

// The control-strip positions 1-25 that no line of the page uses, listed
// only when some but not all are used.
std::vector<int> brakujace_pozycje(const std::vector<LiniaSpisu>& linie);

// True when the text holds a letter.
bool LITERA(std::string_view tekst);

// The page-number check of a sheet: false, with "WPISANY NUMER STRONY" /
// "JEST JUŻ ZAREJESTROWANY", when the stocktaking date `data` already has a
// sheet (kind "s", counterpart "SPIS ") of that number in the shop's DOWODY
// (open, tag D_DATA); a page moved to another date ("*") no longer counts.
// DOWODY keeps its order and position.
bool numer_strony_wolny(std::string_view numer, std::string_view data);

// The lock date of the shop's sheets: the newest daily sales document
// ("VEDUV", DOWODY open) dated before 2008-06-30 gives its date less 80
// days, a later one its date less 21 days; 2000-01-01 without one.
std::string data_blokady();

// The goods card's columns after a sheet line's quantity went from
// `stara` to `nowa`: `data` and `ro` are the row's, `datar` the shop's
// stocktaking date. The card is current and locked.
void ruch_karty(std::string_view data, char ro, std::string_view datar, core::Decimal stara, core::Decimal nowa);

// The printout of a closed page that has a value ("K" control strip, "S"
// plain sheet), installed by the printouts; nothing while empty.
std::function<void(std::string_view rodzaj)>& drukuj_strone();

}  // namespace torva::stock
