// The goods sold on a day of the current shop: the station's goods-sold work
// table (<STACJA>.DBF in the shop directory, erased after use), counted from
// the day's posted turnover or from the receipt history, and the goods list
// over it with its sort orders, the statistical groups and departments and
// their printouts.
//
// The routines work inside the shop sales routine (SKLEP_): the history
// (alias HISTORIA), the goods cards (alias KARTOTEKA's name) with KODY and
// the turnover (alias OBROT's name) are taken as it opened them; a table
// that is not open is opened shared and closed again at the end.
//
// No routine here writes a goods card: the day's sold quantity of the cards
// (DZISIAJ) belongs to NAPRAW_DZISIAJ.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::sales {

// One row of the work table: a register code at one price.
struct TowarDnia {
    std::string kod;    // register code, 13 characters
    std::string nazwa;  // the card's name (blank without a card)
    std::string kod_z;  // internal code
    std::string numer;  // statistical group, right-aligned in 3
    std::string data;
    bool bez_grupy = false;  // STER "*": the card's group is not in the group list
    core::Decimal ilosc{0, 3}, cena{0, 2}, wartosc{0, 2};
};

// A statistical group of the shop: its name and department.
struct GrupaStat {
    std::string nazwa, dzial;
};

// The goods-sold work table of one date. The constructor reads the group
// list (the shop's GRUPY for a computerised shop, else the common one); rows
// come from ZLICZAJ_TOWARY; zapisz() makes the station's table with its
// order KOD + STR(CENA,9,2) and the tags ILOSC, NAZWA, WARTOSC, NUMER
// (NUMER + NAZWA), GRUPA_I (NUMER + quantity) and GRUPA_W (NUMER + value);
// the destructor closes and erases it.
class TowaryStacji {
public:
    explicit TowaryStacji(std::string data);
    ~TowaryStacji();
    TowaryStacji(const TowaryStacji&) = delete;
    TowaryStacji& operator=(const TowaryStacji&) = delete;

    // ZLICZAJ_TOWARY with source "H": the current line of `historia` into
    // the row of its register code and price (a new row takes the card's
    // name, internal code and group).
    void ZLICZAJ_TOWARY(const xbase::Table& historia);
    // With source "O": the current "VEDUV" row of `obrot`: the card by
    // internal code, the row of the card's register code and CENA_D, adding
    // ILOSC and CENA_D × ILOSC rounded to grosze + ROZNICA.
    void ZLICZAJ_OBROT(const xbase::Table& obrot);
    // Today's history by register code: one row per code at price 0.
    void zlicz_kod(const xbase::Table& historia);

    // A table the count reads: the one open under `alias`, else `plik`
    // opened shared under it until the end of this object; nullptr when it
    // is missing or does not open.
    xbase::Table* otworz(const std::string& plik, const std::string& alias);

    bool puste() const { return wiersze_.empty(); }
    const std::string& data() const { return data_; }
    // The rows in the order KOD + STR(CENA,9,2).
    std::vector<TowarDnia> wiersze() const;
    // Each group's sum of its rows' values, by group number right-aligned in 3.
    const std::map<std::string, core::Decimal>& sumy_grup() const { return sumy_; }
    const std::map<std::string, GrupaStat>& grupy() const { return grupy_; }

    // Writes the station's work table (made anew) with its order and tags;
    // false when it cannot be made.
    bool zapisz();
    // The list of the goods (SPRZEDAZ_BIEZACA): the table written first when
    // it is not. `tytul` heads the screen.
    void SPRZEDAZ_BIEZACA(const std::string& tytul = {});

private:
    struct Karta;
    TowarDnia& wiersz(const std::string& kod, core::Decimal cena);
    void z_karty(TowarDnia& w, const Karta& k);
    Karta karta_kasy(const std::string& kod);
    Karta karta_kodu(const std::string& kod_z);

    std::string data_;
    std::map<std::string, TowarDnia> wiersze_;  // KOD + STR(CENA,9,2)
    std::map<std::string, GrupaStat> grupy_;
    std::map<std::string, core::Decimal> sumy_;
    std::map<std::string, Karta> karty_;  // cards met, by register or internal code
    struct Otwarte;
    std::unique_ptr<Otwarte> otwarte_;
    bool zapisana_ = false;  // the table holds every row as counted
    bool plik_ = false;      // the table was made here (erased at the end)
};

// DZIENNE_TOWARY: counts the goods sold on `data` into the station's work
// table and shows their list. The source: without `kasa`, the date's "VEDUV"
// turnover rows when the turnover holds one with RO "r" (a posted day);
// else for today the history by register code at price 0; otherwise (an
// earlier unposted date, or with `kasa`: that register's lines of the date
// alone) each history line at its price. With `postep` not empty a bar of
// 24 cells on rows 21 and 22 (with `kasa` under "SPRZEDAŻ KASY NR " and the
// register). False, with nothing shown, when the day has no goods.
bool DZIENNE_TOWARY(const std::string& data, std::string_view postep = {}, std::string_view kasa = {});

// TOWARY_W_PRZEDZIALACH: the goods of the receipts of one value band of a
// day, each receipt given by its first history line's record: its lines
// (not packaging) through ZLICZAJ_TOWARY, then the list. False, with
// nothing shown, when they hold no goods.
bool TOWARY_W_PRZEDZIALACH(const std::string& data, const std::vector<std::uint32_t>& pierwsze_linie);


}  // namespace torva::sales
