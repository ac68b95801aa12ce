// The shop of the invoicing tests (invoices from receipts, their review and
// corrections, the registers, the e-invoices): shop 1 made by the program's
// own first start, rows appended to its tables and read back whole, the
// printer's output caught in a file, and a run killed at a fault point.
#pragma once

#include "tests/programs/kill_at_fault_point.h"
#include "tests/programs/zirezu_shop_fixture.h"

#include "core/decimal.h"
#include "core/print_job.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/fault.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace torva::zirezu::testing {

class ZirezuFakturyTest : public ZirezuSklepTest {
protected:
    using Rekord = std::map<std::string, std::string>;

    void TearDown() override {
        core::reset_druku();
        ZirezuSklepTest::TearDown();
    }

    // Shop 1 "SKLEP PIERWSZY" with the link marks `lacza`; sklep_ is its folder.
    void sklep_pierwszy(std::initializer_list<int> lacza = {0, 1, 2, 3}) {
        zaloz_sklepy({{1, "SKLEP PIERWSZY"}}, lacza);
        sklep_ = dir_ / "S_1";
    }
    // The shop's KONFIG with register 1 on.
    void kasa_jeden() {
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        dopisz(sklep_ / "KONFIG.DBF", {{"K_1", "1"}});
    }
    // The shop's FIRMA as the shop indexing leaves it, with the one row `r`.
    void firma(const Rekord& r) {
        std::filesystem::remove(sklep_ / "FIRMA.DBF");
        tabela_po_indeksowaniu({}, {1, false, false}, "FIRMA");
        dopisz(sklep_ / "FIRMA.DBF", r);
    }
    // The printing state fresh and the printer port a file, LPT.OUT.
    void drukarka() {
        core::reset_druku();
        drukarka_w_pliku();
    }

    // Shop 1 to invoice receipts in: register 1 on, the seller "SKLEP".
    void sklep_do_faktur() {
        sklep_pierwszy();
        kasa_jeden();
        firma({{"NAZWA", "SKLEP"}, {"ADRES", "00-950 WARSZAWA, DLUGA 15"}});
    }
    // sklep_do_faktur() with two goods, MLEKO (code 1, 23 %) and CHLEB
    // (code 4, 8 %), 100 of each, the shop's short code "S1", the buyer
    // JAN KOWALSKI (1) and the printer in a file.
    void sklep_mleko_chleb() {
        sklep_do_faktur();
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"},
                                    {"VAT", "23"}, {"JEDNOSTKA", "SZT"}, {"ILOSCK2", "100"}, {"CENA_Z", "0.50"}});
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    4"}, {"KOD_KASA", "5900000000042"}, {"NAZWA", "CHLEB"},
                                    {"VAT", "8"}, {"JEDNOSTKA", "SZT"}, {"ILOSCK2", "100"}, {"CENA_Z", "0.50"}});
        std::ofstream(sklep_ / "VESTRAN.QL") << "S1   ";
        dopisz(dir_ / "ODBIORCA.DBF", {{"KOD", "1"}, {"NAZWA", "JAN KOWALSKI"}, {"ADRES", "12-345 KOLNO 7"},
                                       {"IDENT", "NIP"}, {"NUMER", "526-025-02-74"}});
        core::rs().FIRMA = "FIRMA TESTOWA";
        drukarka();
    }
    // A row appended to a table, shared (numbers through the money type).
    void dopisz(const std::filesystem::path& dbf, const Rekord& r) {
        auto t = xbase::Table::open(dbf, {true, false, true});
        ASSERT_TRUE(t.table) << dbf;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [pole, wartosc] : r) {
            const int f = t.table->field_or_throw(pole);
            if (t.table->fields()[f].type == 'N') core::Decimal::parse(wartosc)->to_field(*t.table, f);
            else t.table->set_text(f, wartosc);
        }
        t.table->close();
    }
    // Every record of a table by its number (deleted ones too), each field
    // trimmed; none when the table does not open.
    std::vector<Rekord> rekordy(const std::filesystem::path& dbf) {
        std::vector<Rekord> w;
        auto t = xbase::Table::open(dbf, {true, true});
        if (!t.table) return w;
        for (std::uint32_t i = 1; i <= t.table->record_count(); ++i) {
            t.table->go(i);
            Rekord m;
            for (int f = 0; f < t.table->field_count(); ++f)
                m[t.table->fields()[f].name] = core::ALLTRIM(t.table->text(f));
            w.push_back(std::move(m));
        }
        return w;
    }
    // What the printer got (LPT.OUT), in UTF-8.
    std::string wydruk() {
        std::ifstream f("LPT.OUT", std::ios::binary);
        return text::mazovia_to_utf8(std::string(std::istreambuf_iterator<char>(f), {}));
    }

    static bool zabity_w_punkcie(const std::string& punkt, int ktory, const std::function<void()>& przebieg) {
        return torva::testing::zabity_w_punkcie(punkt, ktory, przebieg);
    }

    std::filesystem::path sklep_;
};

}  // namespace torva::zirezu::testing
