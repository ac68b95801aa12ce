#include "sales/goods_lookup.h"

#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "xbase/table.h"

#include <charconv>

namespace torva::sales {

namespace {

// Seeks `klucz` exactly in the order `tag` of `t`, putting the order back.
// Of several records of the key a live one: a removed card (deleted, not
// yet packed away) whose code a new card took over is not the card of the
// code; a code that only a removed card holds still finds it.
bool szukaj_w_porzadku(xbase::Table& t, std::string_view tag, std::string_view klucz) {
    const int stary = t.order();
    if (!t.set_order(tag)) return false;
    const bool jest = t.seek(klucz, false, true);
    std::uint32_t rekord = t.recno();
    if (jest && t.deleted()) {
        const std::string k = t.current_key();
        for (t.skip(); !t.eof() && t.current_key() == k; t.skip())
            if (!t.deleted()) {
                rekord = t.recno();
                break;
            }
    }
    t.set_order(stary);
    if (jest) t.go(rekord);
    return jest;
}

}  // namespace

bool SZUKAJ_W_MA(std::string_view kod_kasy) {
    core::RunState& r = core::rs();
    xbase::Table* ma = core::obszary().table(r.KARTOTEKA);
    if (!ma) return false;
    const std::string kod = core::ALLTRIM(kod_kasy);
    if (kod.empty()) return false;
    if (szukaj_w_porzadku(*ma, r.KODY_KASA, core::pad_right(kod, 13))) return true;
    xbase::Table* kody = core::obszary().table("KODY");
    if (!kody) {
        core::KOMUNIK({"NIE OTWARTA BAZA KODY"});
        return false;
    }
    if (!szukaj_w_porzadku(*kody, "KOD_K", core::pad_right(kod, 13))) return false;
    return WG_PLU(kody->text(kody->field_or_throw("KOD_Z")));
}

bool WG_PLU(std::string_view kod) {
    core::RunState& r = core::rs();
    xbase::Table* ma = core::obszary().table(r.KARTOTEKA);
    const std::string k = core::ALLTRIM(kod);
    if (!ma || k.empty()) return false;
    return szukaj_w_porzadku(*ma, r.KODY, core::klucz_numeru(k));
}

bool NIE_ZERO(core::Decimal x) { return !x.rounded(2).is_zero(); }

std::string PODAJ_LP(long n, bool trzy) {
    std::string s = std::to_string(n < 0 ? -n : n);
    const std::size_t w = trzy ? 3 : 4;
    if (s.size() < w) s.insert(0, w - s.size(), '0');
    return s;
}

long PODAJ_LP(std::string_view lp, bool trzy) {
    if (trzy) lp = lp.substr(0, 3);
    const std::string t = core::ALLTRIM(lp);
    long n = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    return ec == std::errc() ? n : 0;
}

}  // namespace torva::sales
