// A shop whose goods go to its registers: the device-link tree of
// DevicesTest with the shop's goods, stock and document tables made from the
// store's description, the rate lists, the units, the running stock
// installed, a KONFIG.DBF with the devices asked for, and the register
// tools' stand-in under every tool name the sending runs.
#pragma once

#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "devices/driver_file.h"
#include "devices/session.h"
#include "devices/tool_files.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "tests/devices/devices_fixture.h"

#include <map>

namespace torva::devices::testing {

using Pola = std::map<std::string, std::string>;

class SklepTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::ZMIENNE(1);
        chain_.shops = {{1, false, false}};
        for (const char* t : {"JEDNOSTK", "ZAKRES"}) utworz(t);
        for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "DOWODY", "KODY", "PRZECENY", "P_CZESC", "NUMERY",
                              "KODY_ZW", "GRAFIKA/LOG", "ZAMIANY"})
            utworz_w_sklepie(t);
        r.TAB_VATU.stawki = {"23", "8", "5", "4"};
        pisz(dir_ / "ELZAB.FIS", "1:VAT:23:8:0:5:4:ZW:");
        pisz(dir_ / "ELZABNOW.FIS", "1:VAT:23:8:5:0:4:ZW:");
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        narzedzia({"ZTOWAR.EXE", "ZCTOWAR.EXE", "OTOWAR.EXE", "KTOWAR.EXE", "DRUKRAP.EXE", "ZDBARKOD.EXE",
                   "KDBARKOD.EXE", "KDBARMAX.EXE", "KSPROP.EXE", "ONRPARAG.EXE", "OSTATUS.EXE"});
        TWORZ_SERWKONF("S_1/");
        pisz(dir_ / "S_1" / "KONFIG.TXT", "");
    }
    void TearDown() override {
        core::ustaw_zmiane_stanow({});
        DevicesTest::TearDown();
    }

    void utworz(const char* nazwa) {
        const store::TableSpec* spec = store::find_table(store::Home::Root, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        store::create_table(dir_, *spec, chain_);
    }
    void utworz_w_sklepie(const char* nazwa) {
        const store::TableSpec* spec = store::find_table(store::Home::Shop, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        store::create_table(dir_ / "S_1", *spec, chain_, {1, false, false});
    }

    // KONFIG.DBF of shop 1 with the slots given ("1", "3", "8"); `rodzaje`
    // the kinds of registers by slot, `adresy` their LAN address and port;
    // the driver file's lines follow.
    void konfig(std::initializer_list<int> sloty, std::map<int, std::string> rodzaje = {},
                std::map<int, std::pair<std::string, std::string>> adresy = {}) {
        std::vector<xbase::FieldSpec> pola;
        for (int i = 1; i <= 10; ++i) pola.push_back({"K_" + std::to_string(i), 'C', 1, 0});
        for (int i = 1; i <= 5; ++i) pola.push_back({"SIGMA_" + std::to_string(i), 'C', 1, 0});
        for (int i = 1; i <= 5; ++i) pola.push_back({"IP_" + std::to_string(i), 'C', 15, 0});
        for (int i = 1; i <= 5; ++i) pola.push_back({"PORT_" + std::to_string(i), 'C', 4, 0});
        std::filesystem::remove(dir_ / "S_1" / "KONFIG.DBF");
        auto t = xbase::Table::create(dir_ / "S_1" / "KONFIG.DBF", pola);
        t.table->append_blank();
        std::string sterownik;
        for (int s : sloty) {
            t.table->set_text(t.table->field_index("K_" + std::to_string(s)), "1");
            sterownik += "$" + std::to_string(s) + "\tCOM1:9600:MUX0:1\t5\tKASA " + std::to_string(s) + "\t\r\n";
        }
        for (auto& [s, k] : rodzaje) t.table->set_text(t.table->field_index("SIGMA_" + std::to_string(s)), k);
        for (auto& [s, a] : adresy) {
            t.table->set_text(t.table->field_index("IP_" + std::to_string(s)), a.first);
            t.table->set_text(t.table->field_index("PORT_" + std::to_string(s)), a.second);
        }
        t.table->close();
        pisz(dir_ / "S_1" / "KONFIG.TXT", sterownik);
    }

    // Appends a record to a table file of the tree (path relative to the root).
    void dopisz(const std::string& plik, const Pola& pola) {
        std::filesystem::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, std::filesystem::exists(cdx)});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            const auto& fi = t.table->fields()[static_cast<std::size_t>(f)];
            t.table->set_text(f, fi.type == 'N' ? core::pad_left(v, fi.length) : v);
        }
        t.table->close();
    }
    // A goods card of shop 1; the fields given over a plain card.
    void karta(const Pola& pola) {
        Pola p{{"VAT", "23"}, {"JAK", "S"}, {"JEDNOSTKA", "SZT"}, {"CENA_D", "10.00"}, {"CENA_KASA", "10.00"}};
        for (auto& [k, v] : pola) p[k] = v;
        if (!p.count("SKROT_2")) p["SKROT_2"] = "TOWAR " + core::ALLTRIM(p["KOD"]);
        if (!p.count("KOD_KASA")) p["KOD_KASA"] = core::ALLTRIM(p["KOD"]);
        p["KOD"] = core::pad_left(core::ALLTRIM(p["KOD"]), 5);
        dopisz("S_1/MA1.DBF", p);
    }
    std::vector<Pola> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<Pola> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true});
        if (t.status != sys::OpenStatus::Ok) return out;
        t.table->set_hide_deleted(true);
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    // The card of a code as stored (nothing for a deleted one).
    Pola karta_kodu(int kod, std::initializer_list<const char*> pola) {
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, true});
        t.table->set_hide_deleted(true);
        Pola p;
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            if (std::atoi(core::ALLTRIM(t.table->text(t.table->field_or_throw("KOD"))).c_str()) != kod) continue;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
        }
        return p;
    }
    // The goods records a simulated device holds, by code number.
    std::map<int, std::string> w_kasie(int slot) {
        std::map<int, std::string> m;
        std::ifstream f(dir_ / "S_1" / "SIM_KASY" / ("KASA" + std::to_string(slot) + ".TOW"), std::ios::binary);
        std::string l;
        while (std::getline(f, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (l.size() > 1 && l[0] == '$') m[std::atoi(ELEMENT(l, 1).c_str())] = l;
        }
        return m;
    }
    // How many times a tool ran on the simulated devices.
    int wywolania(const std::string& narzedzie) {
        std::ifstream f(dir_ / "S_1" / "SIM_KASY" / "WYWOLANIA");
        std::string n;
        int k = 0;
        while (f >> n >> k)
            if (n == narzedzie) return k;
        return 0;
    }
    void scenariusz(std::string_view linie) { pisz(dir_ / "SIM_NARZEDZIA.TXT", linie); }

    store::Chain chain_;
};

}  // namespace torva::devices::testing
