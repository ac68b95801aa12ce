// The goods record that goes to a register or price checker, and what the
// sending needs around it: the shop's device lists from KONFIG.DBF, the
// registers' rate list (ELZAB.FIS / ELZABNOW.FIS), the units of measure
// (the first 16 records of JEDNOSTK), and the comparison of a record read
// back from a device with the card.
//
// The record is one "$" line of TAB-separated fields:
//   1 the code in 5 digits  2 dotted code, blank, register name (852), blank
//   3 rate index  4 group  5 precision  6 unit index  7 "0"  8 barcode or "0"
//   9 price in grosze  10 packaging flag
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::devices {

// One device of a shop's register list.
struct UrzadzenieKasowe {
    int slot = 0;        // 1-5 registers, 8 and 9 price checkers
    std::string rodzaj;  // SIGMA_n: "P" Posnet, "*" SIGMA, "+" Elzab ONLINE, blank
    std::string ip, port;
    bool posnet() const { return slot <= 5 && rodzaj == "P"; }
    bool sprawdzarka() const { return slot >= 8; }
    // The card's flag field of the device ("K_3").
    std::string flaga() const { return "K_" + std::to_string(slot); }
};

struct ListyUrzadzen {
    std::vector<UrzadzenieKasowe> kasy;  // present slots 1-5, then 8 and 9
    std::vector<int> wagi;               // present slots 6 and 7
};

// The lists of the shop directory's KONFIG.DBF (opened shared and closed
// again); nothing, after the opening routine's message, when it cannot be
// opened.
std::optional<ListyUrzadzen> listy_urzadzen(const std::string& katalog);

// What the record is built with besides the card.
struct KontekstRekordu {
    std::vector<std::string> stawki;      // the rate list
    std::vector<std::string> jednostki;   // 16 units, missing ones blank
    core::TabVatu tab_vatu;               // the four rate slots
    bool po_zmianie_2019 = false;         // the shop's 2019 letter order
    int max_plu = 29999;
};

// The rate list of the root's ELZABNOW.FIS (after the shop's 2019 change)
// or ELZAB.FIS: the labels from the seventh character on, separated by ":".
std::vector<std::string> lista_stawek(bool po_zmianie_2019);
// The first 16 records of JEDNOSTK (root), trimmed; missing ones blank.
std::vector<std::string> jednostki_kas();
// The context of the current shop (rates, units, VAT table, MAX_PLU).
KontekstRekordu kontekst_sklepu();

// The fields of a goods card that the record needs.
struct KartaKasy {
    std::string kod, skrot_2, vat, jak, grupa_15, jednostka, kod_kasa, rodzajt;
    core::Decimal cena_d;
};
// From the current record of a goods-card table (the rate from the VAT
// table's field, VAT_2010 or VAT).
KartaKasy karta_kasy(const xbase::Table& karta, const core::TabVatu& tab_vatu);

// Field 2: the trimmed code padded with "." to 5, a blank, the register
// name as stored (Mazovia here; the record carries it in 852), a blank.
std::string nazwa_kasy(const KartaKasy& k);
// Field 3: the rate's place in the list (from 1); "ZW" the fixed place of
// the letter order; a rate the list lacks is taken as the first slot's.
std::string indeks_stawki(std::string_view vat, const KontekstRekordu& kx);
// Does the registers' rate list hold the card's rate ("ZW" always)? A rate
// it lacks would go out as another rate's place: the sending refuses such a
// card before any tool runs.
bool stawka_w_kasie(std::string_view vat, const KontekstRekordu& kx);
// Field 4.
int grupa_kasy(const KartaKasy& k, const core::TabVatu& tab_vatu);
// Field 6.
int indeks_jednostki(std::string_view jednostka, const std::vector<std::string>& jednostki);
// Field 8: the trimmed barcode when its value exceeds MAX_PLU, else "0".
std::string kod_kreskowy_kasy(const KartaKasy& k, int max_plu);
bool opakowanie(const KartaKasy& k);

// The whole record, "$" first.
std::string rekord_towaru(const KartaKasy& k, const KontekstRekordu& kx);

// Does a record read back from a device agree with the card? Barcode,
// name, price and unit always; for registers also the rate, precision,
// packaging and group 15.
bool zgodny_odczyt(std::string_view linia, const KartaKasy& k, const KontekstRekordu& kx, bool sprawdzarka);

// The same comparison, saying what differs: the first differing field other
// than the price, by the name the differences list gives it ("NAZWA", "KOD
// KRESKOWY", "VAT", "PRECYZJA", "JEDNOSTKA", "TOWAR/OPAKOWANIE", "GRUPA
// RABATOWA"; a price checker is compared on name, barcode and unit only),
// and whether the price differs.
struct RoznicaOdczytu {
    std::string pole;   // "" when every field but the price agrees
    bool cena = false;  // the price differs
    bool zgodny() const { return pole.empty() && !cena; }
};
RoznicaOdczytu porownaj_odczyt(std::string_view linia, const KartaKasy& k, const KontekstRekordu& kx,
                               bool sprawdzarka);

// Field 3's value that stands for the exempt rate "ZW" in the letter order.
std::string indeks_zw_kasy(bool po_zmianie_2019);

// The value of a text of digits (blanks around; 0 for anything else).
long long wartosc_cyfr(std::string_view t);

}  // namespace torva::devices
