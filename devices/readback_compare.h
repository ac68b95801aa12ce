// The differences table BRAKI.DBF and the comparison of a goods record read
// back from a register or price checker with the shop's goods card: one
// routine that the register menu's read and the unattended read-back
// program (VESTRAND) both use. Device records are compared in the register
// tools' layout (devices/goods_record.h); a Posnet register's PLU and
// packaging records are turned into it first.
#pragma once

#include "devices/goods_record.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::devices {

// Creates the differences table anew (`plik` with ".DBF") and opens it
// exclusively in a free work area under `alias`, which stays selected. False
// when it cannot be made or opened.
bool utworz_braki(const std::filesystem::path& plik, std::string_view alias);

struct WierszBraku {
    std::string kod, kod_kasa, skrot, operacja, opis;
};
void dopisz_brak(xbase::Table& braki, const WierszBraku& w);

// The row of a price-only difference: the register menu's and the read-back
// program's spelling.
inline constexpr std::string_view kNoweCenyZirezu = " NOWE CENY ";
inline constexpr std::string_view kNoweCenyVestrand = "NOWE CENY ";

// Compares the device's record `linia` with the current card of the goods
// cards open under `alias_kart` and marks the card for the device:
//   - the device's price differs from CENA_KASA: CENA_KASA takes it;
//   - a packaging card is never flagged;
//   - a field other than the price differs: row "WERYFIKACJA" with "BŁĄD
//     POLA: " + the field, flag "1";
//   - only the price differs: row `nowe_ceny`, flag "3";
//   - everything agrees: the flag is blanked.
// The card is changed under its record lock.
void porownaj_z_karta(std::string_view alias_kart, std::string_view linia, const UrzadzenieKasowe& u,
                      const KontekstRekordu& kx, xbase::Table& braki, std::string_view nowe_ceny);

// The current card, which the device does not hold: row "NOWE TOWARY" and
// flag "2".
void brak_w_urzadzeniu(std::string_view alias_kart, const UrzadzenieKasowe& u, xbase::Table& braki);

// A Posnet PLU record ("$0\tplu\tname\tbarcode\tprice\tunit\tVAT\tprecision\t..\t..\tgroup")
// in the tools' layout: the name in 852, the rate index the sending wrote
// plus 1, the unit 0 taken as 1, the PLU as barcode when there is none.
std::string linia_plu_posnet(std::string_view wynik);
// A Posnet packaging record ("$0\t0\tname\tcode\tprice") in the tools'
// layout; precision, rate and unit are the card's (none: the defaults).
std::string linia_opak_posnet(std::string_view wynik, const KartaKasy* karta, const KontekstRekordu& kx);

}  // namespace torva::devices
