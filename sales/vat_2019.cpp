/*
 * Keeps the shop's ZM_VAT table, which logs when its registers switched VAT letters, and reads it
 * back. NOWE_STAWKI_2019 makes the table once: it builds it under a scratch name and renames it
 * into place, so other stations never find it half-made. PRZED_ZMIANA_VAT_2019 opens it in a work
 * area, reads the first record and compares the given date with it. It puts the previously
 * selected area back on every path.
 */
#include "sales/vat_2019.h"

#include "core/run_state.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/share.h"

#include <cstdlib>

#include <string>

namespace torva::sales {

bool NOWE_STAWKI_2019() {
    const core::RunState& r = core::rs();
    const std::filesystem::path katalog = sys::resolve_path(r.SCIEZKA.empty() ? "." : r.SCIEZKA);
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "ZM_VAT");
    if (!spec) return false;
    if (store::table_exists(katalog, *spec)) return true;
    // Made whole under a scratch name, its record written, then put in place.
    const std::filesystem::path cel = store::table_file(katalog, *spec);
    std::filesystem::path tymczasowy;
    {
        sys::File nazwa = sys::create_unique(katalog, "ZMV", 5, ".DBF");
        tymczasowy = nazwa.path();
    }
    {
        auto t = xbase::Table::create(tymczasowy, {{"DATA", 'C', 8, 0}, {"GODZ", 'C', 5, 0}});
        if (t.status != sys::OpenStatus::Ok) return false;
        t.table->append_blank();
        t.table->set_text(0, "20190731");
        t.table->set_text(1, "23:59");
        t.table->close();
    }
    // The existing table wins and the scratch file is dropped, so the flag below is set only by
    // the station whose rename put the table in place.
    if (store::table_exists(katalog, *spec)) {  // another station made it meanwhile
        sys::remove_file(tymczasowy);
        return true;
    }
    sys::rename_replace(tymczasowy, cel);
    core::rs().ZMIANA_VAT_2019 = true;
    return true;
}

bool PRZED_ZMIANA_VAT_2019(std::string_view data) {
    const core::RunState& r = core::rs();
    if (!sys::file_exists(r.SCIEZKA + "ZM_VAT.DBF")) return false;
    auto& wa = core::obszary();
    const int poprzedni = wa.selected();
    // The area selected after this is the one the table is opened into and later closed; the
    // caller's area is restored on every path below.
    wa.select(0);
    const int obszar = wa.selected();
    std::string dzien, godz;
    if (!core::OTWORZ_DBF(r.SCIEZKA + "ZM_VAT", true, 5, core::otwarcie_w_tle())) {
        wa.select(poprzedni);
        return false;
    }
    xbase::Table* t = wa.table();
    t->go_top();
    if (!t->eof()) {
        dzien = t->text(t->field_or_throw("DATA"));
        godz = t->text(t->field_or_throw("GODZ"));
    }
    wa.close(obszar);
    wa.select(poprzedni);
    // An empty table leaves the day blank, which counts as no change logged.
    if (dzien.empty()) return false;
    // Dates as yyyymmdd compare as text in calendar order: with the logged 20190731, 20190730
    // gives true and 20190801 gives false.
    if (data < std::string_view(dzien)) return true;
    if (data > std::string_view(dzien)) return false;
    // On the logged day itself the hour decides: the default 23:59 gives 23, which is 12 or more,
    // so the result is true.
    return std::atoi(godz.substr(0, 2).c_str()) >= 12;
}

}  // namespace torva::sales
