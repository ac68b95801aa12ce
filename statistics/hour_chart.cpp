/*
 * Draws the hour chart of a shop's GODZINY days. ZLICZ_GODZINY folds one day's 24 hour fields into
 * 18 bands. WYKRES_GODZINAMI walks back from the current record collecting up to seven days, and
 * wykres_dni turns their dates and bands into the chart file's lines, which are passed to WYKRES.
 * wykres_dnia is the entry point: it opens GODZINY when needed, finds the day, and afterwards
 * restores the caller's selected work area.
 */
#include "statistics/hour_chart.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "core/dates.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "statistics/chart_file.h"
#include "statistics/report_kit.h"
#include "statistics/shop_records.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>

namespace torva::statistics {

using namespace text::literals;
using core::Decimal;

namespace {

// Labels are indexed by band 0 to 17.
const std::array<const char*, 18> kEtykietyWykresu{"   do 6  ", "  6 - 7  ", "  7 - 8  ", "  8 - 9  ", "  9 - 10 ", " 10 - 11 ",
                                                  " 11 - 12 ", " 12 - 13 ", " 13 - 14 ", " 14 - 15 ", " 15 - 16 ", " 16 - 17 ",
                                                  " 17 - 18 ", " 18 - 19 ", " 19 - 20 ", " 20 - 21 ", " 21 - 22 ", "   po 22 "};

}  // namespace

// Uses the same bands as pasmo_godziny but counts from 0: hour 3 is band 0, hour 10 is band 5 and
// hour 23 is band 17. A missing hour field is skipped and adds nothing.
std::array<Decimal, 18> ZLICZ_GODZINY(const xbase::Table& t) {
    std::array<Decimal, 18> p{};
    for (int h = 0; h < 24; ++h) {
        const int f = t.field_index("GODZINA_" + std::to_string(h));
        if (f < 0) continue;
        const std::size_t b = static_cast<std::size_t>(h <= 5 ? 0 : h >= 22 ? 17 : h - 5);
        p[b] += Decimal::from_field(t, f);
    }
    return p;
}

std::vector<std::string> wykres_dni(const std::vector<std::string>& daty, const std::vector<std::array<Decimal, 18>>& pasma) {
    std::vector<std::string> l{"TORVA", std::string("SPRZEDAŻ W GODZINACH"_mz), "18", "18"};
    std::string serie;
    for (const auto& d : daty) {
        // A date that does not parse is shown as it is, without a weekday name.
        const auto cd = core::STOD(d);
        const auto sd = sys::Date::parse(d);
        serie += (cd ? core::data_tekst(*cd) : d) + " " + (sd ? core::DNI_T()[static_cast<std::size_t>(sd->weekday())] : "") + ":";
    }
    l.push_back(serie);
    l.push_back(std::string("  GODZ.     SPRZEDAŻ"_mz));
    for (std::size_t b = 0; b < 18; ++b) {
        std::string w;
        for (std::size_t i = 0; i < pasma.size(); ++i) {
            const Decimal v = pasma[i][b];
            w += std::string(kEtykietyWykresu[b]) + std::string("│"_mz) + devices::obraz_z(v, "9 999 999.99") + ":" + v.str(12, 2) + ":";
            // Only the first series carries the point label, which here is the band number 1-18.
            w += i == 0 ? std::to_string(b + 1) + ":" : std::string(":");
        }
        l.push_back(w);
    }
    return l;
}

void WYKRES_GODZINAMI(xbase::Table& t, bool pytaj) {
    std::int64_t dni = 1;
    if (pytaj) {
        dni = 3;
        core::ZachowanyObszar pudlo(8, 25, 12, 55);
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::RAMKA(8, 25, 10, 52, ro);
        console::console().screen().put(9, 27, "WYKRES DLA     DNI", console::parse_colour("W+/B"));
        core::PODPO("Wpisz dla ilu dni sporządzić wykresy ( maksymalnie 7 dni )"_mz);
        std::vector<console::Field> f{console::Field::numeric(9, 38, dni, 0, "9")};
        // Esc or a count of 0 leaves before the table is touched. The one-digit field allows up to
        // 9, which is cut here to 7.
        if (!console::read_form(f).saved || dni <= 0) return;
        dni = std::min<std::int64_t>(dni, 7);
    }
    // Without a current record there is nothing to chart.
    if (t.eof() || t.recno() == 0) return;
    const std::uint32_t byl = t.recno();
    const int fd = t.field_or_throw("DATA");
    std::vector<std::string> daty;
    std::vector<std::array<Decimal, 18>> pasma;
    // Walks backwards in the table's order from the current record, so the newest day comes first,
    // and stops when the table's start or end is reached. A deleted record still uses up one of
    // the days, so asking for 3 with one deleted among them charts 2.
    for (std::int64_t i = 0; i < dni && !t.bof() && !t.eof(); ++i) {
        if (!t.deleted()) {
            daty.push_back(t.text(fd));
            pasma.push_back(ZLICZ_GODZINY(t));
        }
        t.skip(-1);
    }
    // Puts the table back on the record it started from.
    t.go(byl);
    WYKRES(wykres_dni(daty, pasma));
}

void wykres_dnia(const std::string& data) {
    auto& wa = core::obszary();
    const int bylo = wa.selected();
    // GODZINY is opened here only if it was not already open, and only then is it closed again at
    // the end. The caller's selected area is restored on every path.
    const bool otwarta = wa.table("GODZINY") != nullptr;
    if (!otwarta) {
        if (!otworz_raport(core::rs().SCIEZKA + "GODZINY", {.alias = "GODZINY", .indeks = true})) {
            wa.select(bylo);
            return;
        }
    }
    xbase::Table* t = wa.table("GODZINY");
    // Called with its default argument, so the number of days is asked.
    if (rekord_dnia(*t, data)) WYKRES_GODZINAMI(*t);
    else core::KOMUNIK({"Brak danych"});
    if (!otwarta) wa.close(wa.area_of("GODZINY"));
    wa.select(bylo);
}

}  // namespace torva::statistics
