// Reading a shop's turnover and goods cards in record order for the
// analyses over every card: the place of a row in the turnover's main order
// (so that "the last row" means what the order walk would give) and the
// cards of the groups or suppliers in range, by name. Walking the tables in
// record order instead of through their indexes keeps a pass over a large
// shop short.
#pragma once

#include "catalogue/data_range.h"
#include "core/decimal.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::stock {

// A row's place in the main order OB<n>: its key after the code (DATA + RO +
// TRESC + STR(CENA_D,8,2); DATA alone where the order is KOD + DATA, in a
// computerised shop), then its record number.
struct MiejsceRuchu {
    std::array<char, 22> klucz{};
    std::uint32_t rekord = 0;
    auto operator<=>(const MiejsceRuchu&) const = default;
};

// The fields of the turnover that the passes read.
struct PolaObrotu {
    int kod, data, ro, il, cd, st, tr, roz;
    bool pelny_klucz;  // the main order carries RO, TRESC and the price after the date
};
// `ob` with its main order named by rs().OBROT.
PolaObrotu pola_obrotu(const xbase::Table& ob);

// The current row's place, date, kind, running stock and retail price.
struct WierszRuchu {
    MiejsceRuchu m;
    std::string data;
    char ro = ' ';
    core::Decimal stan{0, 3}, cena{0, 2};
};
WierszRuchu wiersz_ruchu(const xbase::Table& ob, const PolaObrotu& p);

// The first record of the turnover that a pass over the rows dated `od` to
// `do_` (YYYYMMDD) in record order must read: the turnover is written day by
// day, and its DATA order (one key a date, on the date's first record) tells
// where the period's earliest date begins. Record 1 when the turnover has
// no such order; past the last record when the period has no row.
std::uint32_t pierwszy_rekord_okresu(xbase::Table& ob, std::string_view od, std::string_view do_);

// A goods card of the range.
struct KartaZakresu {
    std::string kod, nazwa, grupa, dostawca;  // as stored
    core::Decimal iloscp2{0, 3}, cena_id{0, 2};
};
// The cards of each group (uklad 1: NUMER, one number in whatever form the
// card and the group hold it) or supplier (2: DOSTAWCA) of `zakres`, in
// its order, each list by name (and record); services 5000 to 5010 and
// removed (deleted) cards left out.
std::vector<std::vector<KartaZakresu>> karty_zakresu(xbase::Table& ma, int uklad,
                                                      const std::vector<catalogue::PozycjaZakresu>& zakres);

}  // namespace torva::stock
