// Reports over the customer-card and discounted sales of the current shop:
// one day's card receipts, the card sales of a period per card, the
// discounted receipts per register, and the card or discounted sales per
// statistical goods group. Each shows a browser with drill-downs and prints.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace torva::sales {

// One day's card receipts (operation "7" of the shop sales routine, which
// has the shop's KARTY_NR and KARTY open): `data` is "yyyymmdd".
void ZESTAW_KARTY(const std::string& data);

// " SPRZEDAŻ NA KARTY KLIENTA ": card sales of a period (statistics menu).
void SP_KARTY_KLIENTA();
// Discounted receipts of a period per register (statistics menu).
void SP_RABATY();
// Card or discounted sales of a period per statistical group (statistics menu).
void RABATY_W_GRUPACH();

// --- what the reports work out (the shop's tables open shared) ---------------

// A card's purchases in a period: every KARTY_NR record of the card with a
// value, as record numbers, without limit.
struct KartaOkresu {
    std::string kod;
    std::int64_t ilosc = 0;
    core::Decimal kwota{0, 2}, rabat{0, 2};
    std::int64_t punkty_w = 0, punkty_s = 0;
    std::vector<std::uint32_t> rekordy;
};
struct SprzedazKart {
    std::vector<KartaOkresu> karty;  // by card code
    core::Decimal kwota{0, 2}, rabat{0, 2};
    std::int64_t zakupy = 0;
    core::Decimal partner{0, 2};     // lines of cards numbered "204..."
};
// The current shop's card sales from `od` to `do_` ("yyyymmdd").
SprzedazKart sprzedaz_kart(const std::string& od, const std::string& do_);

// Discounted receipts per register: index 0..8 registers 1-9, 9 register "0".
struct RabatyKasy {
    std::int64_t paragony = 0;
    core::Decimal wartosc{0, 2}, rabat{0, 2};
    std::vector<std::uint32_t> rekordy;  // RABAT_NR records
};
std::vector<RabatyKasy> rabaty_kas(const std::string& od, const std::string& do_);

// One statistical group's card or discounted sales.
struct TowarGrupy {
    std::string kod, nazwa;
    core::Decimal wartosc{0, 2}, rabat{0, 2};
};
struct GrupaRabatow {
    std::string numer, nazwa;   // "BRAK KARTOTEKI", "BRAK GRUPY" for the lines without
    std::int64_t linie = 0;
    core::Decimal wartosc{0, 2}, rabat{0, 2}, vat{0, 2};
    std::vector<TowarGrupy> towary;
};
// TOWARY_RABATOWE: the lines of `tabela` ("KARTY" or "RABATY") gathered per
// group and goods. Groups without value are left out.
std::vector<GrupaRabatow> TOWARY_RABATOWE(const std::string& tabela, const std::string& od, const std::string& do_);

// The VAT in a gross discount: discount / (100 + rate) × rate, to grosze.
core::Decimal vat_rabatu(core::Decimal rabat, int stawka);

}  // namespace torva::sales
