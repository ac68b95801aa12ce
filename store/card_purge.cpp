/*
 * Purges a shop's customer-card and discount records up to a chosen date. After a warning, the
 * date dialogue and a second confirmation, each of the four tables that exists is held
 * exclusively. Each is then rebuilt without the rows dated on or before the limit. Finally the
 * shop's tables are indexed again.
 */
#include "store/card_purge.h"

#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "store/indexing_screens.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <memory>
#include <vector>

namespace torva::store {

using namespace torva::text::literals;

namespace {

std::string T(std::string_view v) { return std::string(v); }

bool tak(int k) { return k == 'T' || k == 't'; }

}  // namespace

void LIKWIDUJ_KARTY(const IndexingPlace& miejsce) {
    auto& r = core::rs();
    core::Pomoc pomoc(170, T(" LIKWIDACJA SPRZEDAŻY NA KARTY KLIENTA "_mz));
    core::ZachowanyObszar ekran(0, 0, 24, 79);
    core::TYT(2, T(" LIKWIDACJA SPRZEDAŻY NA KARTY KLIENTA "_mz));
    if (!tak(core::KOMUNIK({T("Po likwidacji zapisów zestawienia sprzedaży"_mz), T("na karty klienta i rabatów do podanej"_mz),
                            T("daty nie będą możliwe."_mz), T("KONTYNUOWAĆ [T/N]"_mz)},
                           "W+/B")))
        return;
    core::Date data = core::STOD(sys::today().text()).value();
    if (!core::USTAL_DATE(data, T("Podaj datę do likwidacji zapisów: "_mz))) return;
    // The limit as text, compared below with each row's trimmed DATA text, so a row dated on the
    // limit itself is removed too.
    const std::string granica = core::DTOS(data);
    if (!tak(core::KOMUNIK({"ZAPISY DO DNIA " + core::data_tekst(data), T("ZOSTANĄ ZLIKWIDOWANE !"_mz),
                            T("KONTYNUOWAĆ [T/N]"_mz)})))
        return;

    // Every table held before any is changed.
    core::nowe_obszary();
    std::vector<std::unique_ptr<xbase::Table>> trzymane;
    for (const char* nazwa : {"KARTY_NR", "KARTY", "RABAT_NR", "RABATY"}) {
        const auto plik = sys::resolve_path(r.SCIEZKA + nazwa + ".DBF");
        // A table that is missing is passed over, not created.
        if (!sys::file_exists(plik)) continue;
        auto t = core::trzymaj_wylacznie(plik);
        // One table held elsewhere ends the purge here; the tables held so far go with `trzymane`,
        // and none has been rebuilt yet.
        if (!t) return;
        trzymane.push_back(std::move(t));
    }
    core::OpcjePrzebudowy o;
    o.pomin = [&granica](const xbase::Table& t) {
        // A table with no DATA field keeps every row.
        int f = t.field_index("DATA");
        return f >= 0 && core::ALLTRIM(t.raw(f)) <= granica;
    };
    for (auto& t : trzymane) {
        auto struktura = t->structure();
        // The rebuild takes the held table over, and the table it returns, if any, is closed here.
        auto wynik = core::przebuduj_tabele(std::move(t), struktura, o);
        if (wynik.tabela) wynik.tabela->close();
    }
    trzymane.clear();
    INDE_S(miejsce, false, true, true);
}

}  // namespace torva::store
