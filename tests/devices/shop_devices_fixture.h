// A shop with devices for the device-operation tests: on top of the device
// fixture, shop 1's goods cards and KONFIG.DBF and the root's JEDNOSTK made
// from the store's description, the tools' service file, and helpers to put
// goods cards and device settings in.
#pragma once

#include "core/text_helpers.h"
#include "devices/tool_files.h"
#include "store/creator.h"
#include "store/schema.h"
#include "tests/devices/devices_fixture.h"

#include <map>

namespace torva::devices::testing {

using Pola = std::map<std::string, std::string>;

class ShopDevicesTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        auto& r = core::rs();
        r.KARTOTEKA = "MA1";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        chain_.shops = {{1, false, false}};
        const store::TableSpec* j = store::find_table(store::Home::Root, "JEDNOSTK");
        ASSERT_NE(j, nullptr);
        store::create_table(dir_, *j, chain_);
        for (const char* n : {"MA{n}", "KONFIG"}) {
            const store::TableSpec* s = store::find_table(store::Home::Shop, n);
            ASSERT_NE(s, nullptr) << n;
            store::create_table(dir_ / "S_1", *s, chain_, {1, false, false});
        }
        dopisz("S_1/KONFIG.DBF", {});
        TWORZ_SERWKONF("S_1/");
    }

    // Appends a record with the given fields to a table file (relative to the root).
    void dopisz(const std::string& plik, const Pola& pola) {
        auto t = xbase::Table::open(dir_ / plik, {.shared = true});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        ustaw(*t.table, pola);
        t.table->close();
    }
    // Sets fields of the shop's one KONFIG record.
    void konfig(const Pola& pola) {
        auto t = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {.shared = true});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok);
        t.table->go_top();
        ASSERT_EQ(t.table->lock_record(), xbase::LockStatus::Ok);
        ustaw(*t.table, pola);
        t.table->close();
    }
    void karta(const Pola& pola) { dopisz("S_1/MA1.DBF", pola); }
    // A field of the shop's KONFIG record, trimmed.
    std::string w_konfigu(const char* pole) {
        auto t = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {.shared = true, .read_only = true});
        t.table->go_top();
        return core::ALLTRIM(t.table->text(t.table->field_or_throw(pole)));
    }
    // The stand-in's device file of a slot (SIM_KASY/KASA<n>.<ext>).
    std::string urzadzenie(int slot, const std::string& ext) {
        return czytaj(dir_ / "S_1/SIM_KASY" / ("KASA" + std::to_string(slot) + "." + ext));
    }
    std::string wywolania() { return czytaj(dir_ / "S_1/SIM_KASY/WYWOLANIA"); }
    // Scenario lines for the tools' stand-in.
    void scenariusz(std::string_view linie) {
        pisz(dir_ / "SCEN.TXT", linie);
        ::setenv("TORVA_SIM_NARZEDZIA", (dir_ / "SCEN.TXT").c_str(), 1);
    }

    static void ustaw(xbase::Table& t, const Pola& pola) {
        for (const auto& [k, v] : pola) {
            const int f = t.field_or_throw(k);
            const auto& fi = t.fields()[static_cast<std::size_t>(f)];
            t.set_text(f, fi.type == 'N' ? core::pad_left(v, fi.length) : v);
        }
    }

    store::Chain chain_;
};

}  // namespace torva::devices::testing
