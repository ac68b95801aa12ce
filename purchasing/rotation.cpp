/*
 * Reads the order settings from the fixed columns of the ZAMOW.QL line, and works out a goods
 * item's sales and its stocked days over the rotation window from the turnover table ordered by
 * code and date.
 */
#include "purchasing/rotation.h"

#include "core/text_helpers.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <fstream>
#include <vector>

namespace torva::purchasing {

using core::Decimal;

// Each setting keeps its default unless its columns hold a valid value: column 0 is a code-page
// digit 1 to 5, columns 1 to 21 are the file name, and columns 22 to 23 are days from 7 to 60. For
// example, the tail "21" gives 21 days, while "5 " or "99" keeps 14.
UstawieniaZamowien czytaj_zamow(std::string_view linia) {
    UstawieniaZamowien u;
    if (!linia.empty() && linia[0] >= '1' && linia[0] <= '5') u.strona = linia[0] - '0';
    if (linia.size() > 1) {
        const std::string nazwa = core::ALLTRIM(linia.substr(1, 21));
        if (!nazwa.empty()) u.plik = nazwa;
    }
    if (linia.size() >= 24) {
        const std::string d = core::ALLTRIM(linia.substr(22, 2));
        int n = 0;
        bool liczba = !d.empty();
        for (char c : d) {
            if (c < '0' || c > '9') liczba = false;
            else n = n * 10 + (c - '0');
        }
        if (liczba && n >= 7 && n <= 60) u.dni = n;
    }
    return u;
}

UstawieniaZamowien ZAMOW_QL() {
    std::ifstream f(sys::resolve_path("ZAMOW.QL"), std::ios::binary);
    std::string linia;
    if (f) std::getline(f, linia);
    if (!linia.empty() && linia.back() == '\r') linia.pop_back();
    return czytaj_zamow(linia);
}

SprzedazOkna sprzedaz_w_oknie(xbase::Table& ob, std::string_view kod, sys::Date data, int dni) {
    SprzedazOkna w;
    if (dni <= 0) return w;
    const std::uint32_t rekord = ob.recno();
    const sys::Date od = data.plus_days(-dni);
    const std::string od_t = od.text(), do_t = data.text();
    const int f_kod = ob.field_or_throw("KOD"), f_data = ob.field_or_throw("DATA"),
              f_tresc = ob.field_or_throw("TRESC"), f_ilosc = ob.field_or_throw("ILOSC"),
              f_stan = ob.field_or_throw("STAN");
    // One stock value is kept per day of the window, where index 0 is the day `od`.
    std::vector<Decimal> stany(static_cast<std::size_t>(dni));
    const std::string klucz = std::string(kod);
    // The item's rows are read under one index lock, not one a step.
    const xbase::Table::ReadBatch razem(ob);
    // The soft seek lands on the item's first row dated on or after `od`. Rows stop at the end of
    // the item's code or at the first row dated `data` or later.
    for (ob.seek(klucz + od_t, true); !ob.eof() && ob.raw(f_kod) == klucz; ob.skip()) {
        const std::string d = ob.text(f_data);
        if (d >= do_t) break;
        if (d < od_t) continue;
        const std::string tresc = core::ALLTRIM(ob.raw(f_tresc));
        if (tresc == "VEDUV" || tresc == "ZWROT") w.sprzedano += Decimal::from_field(ob, f_ilosc);
        w.ostatni_stan = Decimal::from_field(ob, f_stan);
        const auto dzien = sys::Date::parse(d);
        if (!dzien) continue;
        // Each row fills its own day and every later day of the window with its STAN, so a later
        // row overwrites the days after it. For example, with dni 14, a row on day 3 fills indices
        // 3 to 13, and days before the first row stay zero.
        for (auto i = dzien->day_number() - od.day_number(); i < dni; ++i)
            stany[static_cast<std::size_t>(i)] = w.ostatni_stan;
    }
    for (const Decimal& s : stany)
        if (!s.rounded(2).is_zero()) ++w.dni_ze_stanem;
    // Only the record number is put back, after the seek and skips moved the table.
    ob.go(rekord);
    return w;
}

}  // namespace torva::purchasing
