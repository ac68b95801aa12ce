// Goods seen across the active shops: the price screen " CENY TOWARÓW "
// (purchase and retail price, stock and rate of one goods item in every
// active shop) with the last turnover of a shop's card.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::catalogue {

// The card of a code (up to 5 characters) or a barcode (through KODY): MA
// and KODY open under their names, MA left on the card in its code order
// (`tag_kodu`: the shop's code tag when MA holds another shop's cards).
// False when there is none.
bool znajdz_karte_wspolna(const std::string& wpisany, std::string_view tag_kodu = "KOD");

// A digit `pierwszy` typed into a card list of MA in the order `porzadek`:
// the code box at (wiersz, kolumna), the card sought, the list's order put
// back. The card's record, or nothing ("Brak kartoteki" told when there is
// none; nothing said when the operator left the box).
std::optional<std::uint32_t> szukaj_kodem(int pierwszy, int wiersz, int kolumna, std::string_view porzadek = "NAZWA",
                                          std::string_view tag_kodu = "KOD");

// The box of a code or barcode sought in a card list, opened by the digit
// `pierwszy` typed into the list: the hint "Wpisz kod zakładowy lub
// kreskowy...", a field of `szerokosc` characters at (wiersz, kolumna),
// framed when `ramka`. The text typed, trimmed; nothing when the operator
// left or typed nothing.
std::optional<std::string> wpisz_kod(int pierwszy, int wiersz, int kolumna, int szerokosc = 13, bool ramka = true);
// "Brak kartoteki" / "o kodzie "<code>"".
void brak_kartoteki(const std::string& wpisany);

// A key typed into a card list in name order: a letter, a blank or Backspace
// changes the name typed so far and seeks it in `ma`. The record found, or
// nothing (a short tone when the name is not there; the typed name is then
// kept as it was). `przed`: the key part before the name (a supplier's code
// in the supplier order).
std::optional<std::uint32_t> szukaj_po_nazwie(xbase::Table& ma, int k, std::string& prefiks, std::string_view przed = {});

// Whether the key is one that szukaj_po_nazwie takes.
bool klawisz_nazwy(int k);

// Down or Up in a card list shown a window at a time (`widoczne`: the
// window's records, `gora` the first, `w` the highlighted row): the
// highlight moves inside the window; at its edge the window starts a card
// later or earlier, with a tone at the table's end. False for any other key.
bool przesun_okno(xbase::Table& ma, int k, const std::vector<std::uint32_t>& widoczne, int& w, std::uint32_t& gora);

// " CENY TOWARÓW ": the common cards by name on the left, the highlighted
// item in every active shop on the right. Every active shop's cards, codes,
// turnover and header stay open while it runs (the open-file limit is
// raised as far as the system allows; a limit too low for the shops is said
// and the screen ends).
void PRZEG_CEN();

// " SPRZEDAŻ I ZAPASY BIEŻĄCE ": as the price screen, with each shop's
// register price, today's sales from its receipt history and its current
// stock; F2 the item's sales in a period in every shop.
void SPRZED_B();

}  // namespace torva::catalogue
