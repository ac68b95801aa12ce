/*
 * Adds up the shop's PARAGONY rows of a period per whole-zloty amount and shows them in value
 * brackets. kwoty_okresu opens PARAGONY under its own alias in a free area, sums receipt counts
 * and values per KWOTA, then closes it and selects the former area again; WG_PRZEDZIALOW asks the
 * period and passes the map to WG_WARTOSCI with its window.
 */
#include "sales/receipt_values.h"

#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/day_details.h"
#include "sales/period.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <charconv>
#include <map>

namespace torva::sales {

using namespace torva::text::literals;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// The period's receipts per whole-zloty amount, from the shop's PARAGONY.
std::map<long, KwotaZlotych> kwoty_okresu(const std::string& od, const std::string& do_) {
    std::map<long, KwotaZlotych> out;
    const auto& r = core::rs();
    // No PARAGONY.DBF gives an empty map, which WG_PRZEDZIALOW reports as "Brak danych".
    if (!sys::file_exists(sys::resolve_path(r.SCIEZKA + "PARAGONY.DBF"))) return out;
    auto& wa = core::obszary();
    const int bylo = wa.selected();
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = "PARAGONY_OKRES";
    if (!core::OTWORZ_DBF(r.SCIEZKA + "PARAGONY", true, 5, o)) {
        wa.select(bylo);
        return out;
    }
    xbase::Table& t = *wa.table();
    const int f_data = t.field_or_throw("DATA"), f_kwota = t.field_or_throw("KWOTA"), f_ilosc = t.field_or_throw("ILOSC"),
              f_wartosc = t.field_or_throw("WARTOSC");
    auto wez = [&] {
        const std::string k = core::ALLTRIM(t.raw(f_kwota));
        long kwota = 0;
        // KWOTA is read as an integer from its trimmed text; text that does not parse leaves 0, so
        // such rows fall into amount 0.
        std::from_chars(k.data(), k.data() + k.size(), kwota);
        KwotaZlotych& x = out[kwota];
        // Two rows of KWOTA 12 with ILOSC 3 and 2 add 5 receipts to amount 12.
        x.paragony += static_cast<int>(Decimal::from_field(t, f_ilosc).in(0));
        x.wartosc += Decimal::from_field(t, f_wartosc);
    };
    if (!t.orders().empty()) {
        // With any index, order 1 is taken as leading with DATA: soft seek to od and stop past
        // do_; without an index every record's date is tested.
        t.set_order(1);
        t.seek(od, true);
        for (; !t.eof() && t.text(f_data) <= do_; t.skip())
            if (!t.deleted()) wez();
    } else {
        for (t.go_top(); !t.eof(); t.skip()) {
            const std::string d = t.text(f_data);
            if (!t.deleted() && d >= od && d <= do_) wez();
        }
    }
    // Only the area opened here is closed.
    wa.close(wa.selected());
    wa.select(bylo);
    // Amounts with no receipt left (a day posted again) are no bracket's.
    std::erase_if(out, [](const auto& x) { return x.second.paragony == 0 && x.second.wartosc.is_zero(); });
    return out;
}

}  // namespace

void WG_PRZEDZIALOW() {
    std::string od, do_;
    const PytanieOkresu p{S(" SPRZEDAŻ WG WARTOŚCI PARAGONÓW "_mz),
                          S("Wpisz początek okresu do wykonania zestawienia, F10 - Rezygnacja"_mz),
                          S("Wpisz koniec okresu do wykonania zestawwienia, F10 - Powrót do MENU"_mz)};
    if (!zapytaj_okres(p, od, do_)) return;
    const std::map<long, KwotaZlotych> kwoty = kwoty_okresu(od, do_);
    if (kwoty.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    OknoWartosci okno;
    okno.gora = 5;
    okno.lewa = 15;
    okno.kolory = "W+/RB,N/W";
    WG_WARTOSCI(kwoty, okno);
}

}  // namespace torva::sales
