// The tables of a wholesale warehouse (number 1) as RUX finds them in the
// working directory: goods TO1 (order TZ1), count lines SP1, documents ff1
// (order N_1) and the crews of 2026-12-13 in KOMISJE, with only the fields
// RUX reads and writes.
#pragma once

#include "sys/mazovia.h"
#include "xbase/table.h"

#include <filesystem>
#include <string>
#include <tuple>

namespace torva::tests {

using namespace torva::text::literals;

// Goods 00007 and 00012; crew 2 of the date: NOWAK, WIŚNIEWSKA, ZIELIŃSKI.
inline void hurtownia(const std::filesystem::path& dir) {
    // Only the fields RUX reads and writes are declared. The N(10,2) price fields show how each
    // entry is laid out: name, type, width, decimals.
    auto to = xbase::Table::create(dir / "TO1.DBF", {{"KOD_Z", 'C', 5, 0}, {"KOD_K", 'C', 13, 0},
                                                     {"NAZWA", 'C', 30, 0}, {"RODZAJT", 'C', 1, 0},
                                                     {"C_ZBYT", 'N', 10, 2}, {"STATYS", 'C', 3, 0},
                                                     {"DETAL", 'N', 10, 2}});
    auto& t = *to.table;
    // Each tuple holds code, barcode, name, sale price and retail price, with prices in
    // hundredths. For example, set_scaled stores 250 into the two-decimal C_ZBYT, and the joined
    // SP1 line shows it as 2.50.
    for (auto [kod, kk, nazwa, zbyt, detal] :
         {std::tuple{"00007", "5900000000071", "MAKA PSZENNA", 250, 320},
          std::tuple{"00012", "5900000000125", "CUKIER", 410, 499}}) {
        // Each good gets a fresh blank record before its fields are set. Both goods have type T
        // and STATYS S1.
        t.append_blank();
        t.set_text(t.field_or_throw("KOD_Z"), kod);
        t.set_text(t.field_or_throw("KOD_K"), kk);
        t.set_text(t.field_or_throw("NAZWA"), nazwa);
        t.set_text(t.field_or_throw("RODZAJT"), "T");
        t.set_scaled(t.field_or_throw("C_ZBYT"), zbyt);
        t.set_text(t.field_or_throw("STATYS"), "S1");
        t.set_scaled(t.field_or_throw("DETAL"), detal);
    }
    // The tag is built after both records are appended, so it covers goods 00007 and 00012.
    t.create_tag("TZ1", "KOD_Z");
    t.close();
    auto sp = xbase::Table::create(dir / "SP1.DBF",
                                   {{"KOD_Z", 'C', 5, 0}, {"RODZAJT", 'C', 1, 0}, {"DOWOD", 'N', 6, 0},
                                    {"ILOSC", 'N', 12, 3}, {"TRESC", 'C', 10, 0}, {"RO", 'C', 1, 0},
                                    {"DATA", 'D', 8, 0}, {"ZBYT", 'N', 10, 2}, {"STATYS", 'C', 3, 0},
                                    {"DETAL", 'N', 10, 2}, {"LP_", 'C', 1, 0}, {"CZY_V", 'C', 1, 0}});
    // SP1 starts empty. Its tag orders count lines by date, then document number, then the
    // one-byte LP_, so the lines of one sheet follow their positions.
    sp.table->create_tag("SP1", "DTOS(DATA) + STR(DOWOD,6) + LP_");
    sp.table->close();
    auto ff = xbase::Table::create(dir / "ff1.DBF", {{"DATA_", 'D', 8, 0}, {"NUMER_", 'N', 6, 0},
                                                     {"TRESC_", 'C', 10, 0}, {"WERYFIK", 'C', 1, 0},
                                                     {"RO", 'C', 1, 0}, {"KWOTA_", 'N', 12, 2},
                                                     {"HH", 'C', 3, 0}});
    // ff1 also starts empty. Its key joins date, number, a space and RO, so documents of one date
    // sort by number.
    ff.table->create_tag("N_1", "DTOS(DATA_) + STR(NUMER_,6) + ' ' + RO");
    ff.table->close();
    auto k = xbase::Table::create(dir / "KOMISJE.DBF", {{"DATA", 'C', 8, 0}, {"STER", 'C', 1, 0},
                                                        {"NAZWISKO_1", 'C', 30, 0}, {"NAZWISKO_2", 'C', 30, 0},
                                                        {"NAZWISKO_3", 'C', 30, 0}, {"NAZWISKO_4", 'C', 30, 0},
                                                        {"NAZWISKO_5", 'C', 30, 0}, {"NAZWISKO_6", 'C', 30, 0},
                                                        {"NAZWISKO_7", 'C', 30, 0}, {"NAZWISKO_8", 'C', 30, 0}});
    // KOMISJE fields are set by position here: 0 is DATA, 1 is STER, and 2 onward are NAZWISKO_1
    // and the following surnames.
    k.table->append_blank();
    k.table->set_text(0, "20261213");
    // STER holds the crew as the byte value 2, not the digit '2'.
    k.table->set_text(1, std::string(1, '\2'));
    k.table->set_text(2, "NOWAK");
    // The _mz literals keep these surnames in Mazovia encoding. The wholesale printout in the
    // tests shows WISNIEWSKA.
    k.table->set_text(3, "WIŚNIEWSKA"_mz);
    k.table->set_text(4, "ZIELIŃSKI"_mz);
    // The key is DATA + STER, so a date and a crew byte together select the crew's surnames.
    k.table->create_tag("KOMISJE", "DATA + STER");
    k.table->close();
}

}  // namespace torva::tests
