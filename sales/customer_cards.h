// Customer discount cards: the chain's card pattern CFGKART (which positions
// of the 13-digit card barcode hold the issuer, the expiry, the discount
// group and the customer's number) with the discounts of the group digits,
// its settings screen, and the card definition sent to the shop's ELZAB
// registers as KARTY.TXT through the register tool ZKARTRAB.EXE.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace torva::sales {

inline constexpr std::string_view kWzorDomyslny = "209DDDDRNNNNN";
inline constexpr int kDlugoscWzoru = 13;

// A pattern taken apart. Offsets are 0-based; an element that is missing
// has offset and length 0 (the customer's number: kod_dl 0).
struct WzorKarty {
    std::string wzor;                  // padded to 13 characters
    int id_od = 0, id_dl = 0;          // the issuer's digits
    std::string id;
    int data_od = 0, data_dl = 0;      // "DDDD"
    int grupa_od = 0;                  // "R"
    bool jest_grupa = false;
    int kod_od = 0, kod_dl = 0;        // the "N" positions
};
WzorKarty rozbierz_wzor(std::string_view wzor);

// The card code: the characters of the card number at the "N" positions of
// the pattern ("" when the pattern has none).
std::string kod_karty(const WzorKarty& w, std::string_view numer);

// CFGKART's record: the pattern and the discounts of group digits 0 to 9.
struct UstawieniaKart {
    std::string wzor;
    std::array<int, 10> rabaty{};
};
// Read shared from the working directory; nothing when CFGKART.DBF is
// missing, cannot be opened (after the opening routine's message) or is empty.
std::optional<UstawieniaKart> czytaj_cfgkart();
// The flag file RABAT_0. in the working directory: digit 0 gives no discount.
bool bez_rabatu_0();

// KARTY.TXT for register `kasa`: four CR LF lines "#<kasa>", "#", "#" and
// the "$" line of TAB-separated fields (issuer offset, length and digits,
// expiry offset and length, group offset, the ten discounts each in two
// places right-aligned, digit 0 as "0" under RABAT_0., six fields "0").
std::string tresc_karty_txt(int kasa, const UstawieniaKart& u, bool bez_rabatu_0);

// Paints the 13 cells of a pattern two columns apart from (wiersz, kolumna),
// the cell of `biezaca` (0-based; -1 none) in "W+/R".
void RYSUJ_WZOR(int kolumna, int wiersz, std::string_view wzor, int biezaca);

// " (189) KONFIGURACJA KAS DLA KART RABATOWYCH": the discounts of the group
// digits and a new pattern built position after position (main menu 9).
void KARTY_RABATOWE();

// Sends the card definition to the current shop's registers served by the
// register tools, inside the open register session (register menu).
void ZMIEN_KARTY();

}  // namespace torva::sales
