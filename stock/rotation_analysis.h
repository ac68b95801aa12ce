// The rotation of goods: for each goods card of a shop how many days its
// stock lasts at the sales of a period, summed by goods group or supplier,
// with the lists and the printout of the shop's rotation report.
#pragma once

#include "catalogue/data_range.h"
#include "core/decimal.h"
#include "purchasing/group_rotation.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::stock {

// One goods card's row of the rotation.
struct KartaRotacji {
    std::string kod, nazwa, grupa, dostawca;  // as stored on the card
    core::Decimal sprzedaz{0, 3};  // quantity sold (from a delivery onto an empty stock, when one came)
    core::Decimal wartosc{0, 2};   // value of those sales
    core::Decimal zapas{0, 3};     // stock at the end of the period
    core::Decimal cena{0, 2};      // the stock's retail price
    core::Decimal wartosc_zapasu{0, 2};
    int dni = 0;                   // days the sales were counted over
    std::string rotacja;           // 7 characters: days of stock with one decimal, or "Brak sp"
};

// One goods group's (or supplier's) row.
struct GrupaRotacji {
    std::string klucz;   // group NUMER or supplier SKROT, as stored
    std::string numer;   // shown: the group's number, or the supplier's position in the list
    std::string nazwa;
    core::Decimal sprzedaz{0, 2};  // sales value
    core::Decimal zapas{0, 2};     // stock value
    core::Decimal rotacja{0, 1};   // stock value / (sales value / days of the period), 0 without sales
    std::vector<KartaRotacji> karty;  // by name
};

struct WynikRotacji {
    std::vector<GrupaRotacji> grupy;  // the groups in range that have a card row, in range order
    core::Decimal sprzedaz{0, 2}, zapas{0, 2}, rotacja{0, 1};
    int dni = 0;  // days of the period
};

struct OpcjeRotacji {
    sys::Date od, do_;
    int uklad = 1;  // 1 goods groups, 2 suppliers
    std::vector<catalogue::PozycjaZakresu> zakres;  // the groups (suppliers) to compute, in order
    bool pokaz = false;   // a wait box names the group being computed
    bool kolor = false;   // the box in the colours of a run over every shop
};

// The rotation of one card over od..do_ from the stock operations `obrot`
// (ordered by code and date). `datar` is the shop's last stocktaking date
// ("" when none), `iloscp2` and `cena_id` the card's counted quantity and
// frozen retail price of that stocktaking. Nothing when the card gives no
// row (no sales and no stock, or sales below 0).
std::optional<KartaRotacji> rotacja_karty(xbase::Table& obrot, std::string_view kod, const std::string& od,
                                          const std::string& do_, const std::string& datar, core::Decimal iloscp2,
                                          core::Decimal cena_id);

// OBLICZ_ROTACJE: the rotation of the current shop's cards of the groups
// (suppliers) in range. The shop's cards, turnover and header are used
// under rs().KARTOTEKA, rs().OBROT and rs().MAGA, opened shared when not
// open (and closed again). Nothing when one of them cannot be opened.
std::optional<WynikRotacji> OBLICZ_ROTACJE(const OpcjeRotacji& opcje);

// ROTACJA_ASO: the list of the cards of one group's row, titled with its name.
void ROTACJA_ASO(const GrupaRotacji& grupa, const sys::Date& od, const sys::Date& do_);

// The rotation of one goods group (`numer` as GRUPY stores it, named
// `nazwa`) in the current shop, for the rotation of a group in every shop:
// its totals and the list of its cards. Nothing when the shop's tables
// cannot be opened.
std::optional<purchasing::RotacjaGrupySklepu> rotacja_grupy_sklepu(const sys::Date& od, const sys::Date& do_,
                                                                   const std::string& numer, const std::string& nazwa);

// ROTACJA_TOWAROW: the shop's rotation report: the period, the range
// (groups or suppliers), the list of groups with their cards and the printout.
void ROTACJA_TOWAROW();

}  // namespace torva::stock
