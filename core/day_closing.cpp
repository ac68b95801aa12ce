/*
 * Finds the days of a range that have HISTORIA entries but no day-closing document in DOWODY and
 * lists them in a message. Both tables are opened under their own aliases, searched by index key
 * day by day and closed again; the caller's selected area is restored on every return.
 */
#include "core/day_closing.h"

#include "core/date_dialog.h"
#include "core/notices.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::core {
namespace {
using namespace text::literals;
using namespace std::chrono;

Date today() {
    sys::Date t = sys::today();
    return Date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
}
}  // namespace

bool ZAKONCZENIA(std::optional<Date> od, std::optional<Date> do_, std::vector<Date>* dni) {
    // Defaults: the range ends yesterday and begins six days earlier, seven days in all; a given
    // end alone also gets the seven days up to it.
    Date last = do_.value_or(Date{sys_days{today()} - days{1}});
    Date first = od.value_or(Date{sys_days{last} - days{6}});
    int area = obszary().selected();
    OpcjeOtwarcia o;
    o.indeks = true;
    o.alias = "ZAK_HIST";
    obszary().select(0);
    if (!OTWORZ_DBF(rs().SCIEZKA + "HISTORIA", true, rs().CZAS_OCZEKIWANIA, o)) {
        obszary().select(area);
        return false;
    }
    xbase::Table* history = obszary().table();
    obszary().select(0);
    o.alias = "ZAK_DOW";
    if (!OTWORZ_DBF(rs().SCIEZKA + "DOWODY", true, rs().CZAS_OCZEKIWANIA, o)) {
        // When DOWODY cannot be opened, the HISTORIA area opened above is closed before returning.
        obszary().close(obszary().area_of("ZAK_HIST"));
        obszary().select(area);
        return false;
    }
    xbase::Table* documents = obszary().table();
    history->set_order("HISTORIA");
    documents->set_order("D_KONTRA");

    std::vector<Date> missing;
    for (sys_days d{first}; d <= sys_days{last}; d += days{1}) {
        std::string key = DTOS(Date{d});
        // A day without HISTORIA entries had nothing to close and is skipped.
        if (!history->seek(key)) continue;
        // The DOWODY key joins "VEDUV", the day and the kind "r"; a hit means the day was closed.
        if (documents->seek("VEDUV" + key + "r")) continue;
        missing.push_back(Date{d});
    }
    obszary().close(obszary().area_of("ZAK_HIST"));
    obszary().close(obszary().area_of("ZAK_DOW"));
    obszary().select(area);
    if (dni) *dni = missing;
    if (missing.empty()) return false;
    std::vector<std::string> lines{std::string("WYKRYTE BŁĘDY"_mz)};
    for (const Date& d : missing) lines.push_back(" BRAK ROZLICZENIA DNIA " + data_tekst(d));
    lines.push_back("Dla w/w dat wykonaj ponownie");
    lines.push_back(std::string("funkcję \"ZAKOŃCZENIE DNIA\""_mz));
    pokaz_komunikat(lines);
    return true;
}

}  // namespace torva::core
