/*
 * Reads a shop's trading hours from the current KONFIG record and decides whether the shop may be
 * called now. godziny_ustawione gates everything on STER "*". godziny_handlu picks the field pair
 * by weekday and holiday, and sekundy_godziny converts a field to seconds. LACZYC_SKLEP opens
 * KONFIG in work area 0, applies a 1800-second margin on both sides, and reselects the area that
 * was current before.
 */
#include "devices/trading_hours.h"

#include "core/dates.h"
#include "core/decimal.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "xbase/table.h"

namespace torva::devices {

int sekundy_godziny(const xbase::Table& t, const char* pole) {
    int f = t.field_index(pole);
    if (f < 0) return 0;
    // Rounded down to hundredths: 20.30 gives 2030, and 20*3600 + 30*60 = 73800. A missing field
    // gives 0.
    std::int64_t setne = core::Decimal::from_field(t, f).in(2, core::Zaokraglenie::WDol);
    return static_cast<int>(setne / 100 * 3600 + setne % 100 * 60);
}

bool godziny_ustawione(const xbase::Table& t) {
    int f = t.field_index("STER");
    return f >= 0 && !t.eof() && core::ALLTRIM(t.text(f)) == "*";
}

std::optional<GodzinyHandlu> godziny_handlu(const xbase::Table& t, sys::Date dzien) {
    if (!godziny_ustawione(t)) return std::nullopt;
    const char *od = "GP_OD", *do_ = "GP_DO";
    if (dzien.weekday() == 0 || core::SWIETO(dzien.text())) {
        od = "GN_OD";
        do_ = "GN_DO";
    } else if (dzien.weekday() == 6) {
        od = "GS_OD";
        do_ = "GS_DO";
    }
    GodzinyHandlu g{sekundy_godziny(t, od), sekundy_godziny(t, do_)};
    // A closing hour of 0 means the day has none. An opening hour of 0 (from midnight) is
    // accepted.
    if (g.do_ == 0) return std::nullopt;
    return g;
}

bool LACZYC_SKLEP(const std::string& katalog) {
    auto& wa = core::obszary();
    int obszar = wa.selected();
    // Area 0 is selected before opening, and every return path reselects obszar.
    wa.select(0);
    if (!sys::file_exists(sys::resolve_path(katalog) / "KONFIG.DBF") ||
        !core::OTWORZ_DBF(katalog + "KONFIG", true, 5, core::otwarcie_w_tle())) {
        wa.select(obszar);
        return true;
    }
    xbase::Table* t = wa.table();
    t->go_top();
    bool wolno = true;
    if (godziny_ustawione(*t)) {
        const sys::DateTime teraz = sys::now();
        auto g = godziny_handlu(*t, teraz.date);
        int s = teraz.hour * 3600 + teraz.minute * 60 + teraz.second;
        // For 8.00-20.00 the window is 27000 to 73800 seconds, that is 7:30 to 20:30. A day
        // without hours gives false.
        wolno = g && s >= g->od - 1800 && s <= g->do_ + 1800;
    }
    wa.close();
    wa.select(obszar);
    return wolno;
}

}  // namespace torva::devices
