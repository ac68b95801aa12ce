// A shop S_1 for the readout import, made in a fresh working directory from
// the store's description: its sales, card and goods tables, KONFIG with
// the registers asked for, the root's PUNKTY and POLSKA, and the rate lists.
// Goods cards and readout lines are written by small helpers.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/station_settings.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "sales/readout_import.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "tests/core/temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace torva::sales::testing {

using core::Decimal;

struct Towar {
    int kod;                 // the goods number on the register
    const char* cena_kasa;   // register price
    const char* kod_kasa = "5900000000001";
    const char* rodzajt = " ";
    const char* punkty = "0";  // points per unit
    const char* vat = "23";
};

// A Posnet line of `typ` with the record's fields from field 3 on, read on
// the 15th at 21:00; a goods line (10) and an end of receipt (19).
inline std::string linia_posnet(int typ, const std::vector<std::string>& pola) {
    std::string l = "$0\t" + std::to_string(typ);
    for (const auto& p : pola) l += "\t" + p;
    return l + "\t20240315\t21:00:00";
}
inline std::string towar(int numer, int vat, const std::string& cena, long ilosc_tys, long wartosc) {
    return linia_posnet(10, {core::pad_left(std::to_string(numer), 5), std::to_string(vat), "", cena,
                             std::to_string(ilosc_tys), std::to_string(wartosc)});
}
inline std::string koniec(int paragon, const char* kiedy, int fiskalny = 55) {
    return linia_posnet(19, {std::to_string(fiskalny), kiedy, "", "", "", "", "", std::to_string(paragon)});
}

class ImportTest : public core::testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        core::nowe_obszary();
        clock_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 3, 15}, 21, 0, 0, 0});
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        chain_.shops = {{1}};
        std::filesystem::create_directories(dir_ / "S_1" / "ODCZYTY");
        for (const char* t : {"HISTORIA", "GODZINY", "KARTY", "KARTY_NR", "RABATY", "RABAT_NR", "RAP_FISK", "XX{n}",
                              "OB{n}", "MA{n}", "KONFIG"})
            utworz(store::Home::Shop, t);
        utworz(store::Home::Root, "PUNKTY");
        auto polska = xbase::Table::create(dir_ / "POLSKA.DBF", core::struktura_polska());
        polska.table->append_blank();
        polska.table->set_text(polska.table->field_or_throw("STANOWISKO"), "TEST1");
        polska.table->set_text(polska.table->field_or_throw("KADRY"), "C:\\KARTY");
        polska.table->close();
        core::TabVatu t;
        t.stawki = {"23", "8", "5", "4"};
        write(dir_ / "ELZAB.FIS", core::elzab_fis(t) + "\r\n");
        write(dir_ / "ELZABNOW.FIS", core::elzabnow_fis(t) + "\r\n");
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
    }
    void TearDown() override {
        core::ustaw_zmiane_stanow({});
        ustaw_stany_kart({});
        ustaw_zapis_w_karcie({});
        core::nowe_obszary();
        clock_.reset();
        TempDirTest::TearDown();
    }
    void utworz(store::Home home, std::string_view nazwa) {
        const store::TableSpec* spec = store::find_table(home, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        const auto dom = home == store::Home::Shop ? dir_ / "S_1" : dir_;
        store::create_table(dom, *spec, chain_, chain_.shops[0], "SKL01");
        // With the fields the shop indexing adds, as a shop in use has them.
        store::upgrade_table(dom, *spec, store::Stage::Indexing, chain_, chain_.shops[0]);
    }
    std::filesystem::path tabela(std::string_view nazwa) const {
        return nazwa == "PUNKTY" ? dir_ / "PUNKTY.DBF" : dir_ / "S_1" / (std::string(nazwa) + ".DBF");
    }
    // Records of a table in natural order, each a map of trimmed field texts.
    std::vector<std::map<std::string, std::string>> rekordy(std::string_view nazwa) {
        auto o = xbase::Table::open(tabela(nazwa), {.shared = true, .read_only = true});
        std::vector<std::map<std::string, std::string>> w;
        auto& t = *o.table;
        for (std::uint32_t i = 1; i <= t.record_count(); ++i) {
            t.go(i);
            if (t.deleted()) continue;
            std::map<std::string, std::string> m;
            for (int f = 0; f < t.field_count(); ++f) m[t.fields()[f].name] = core::ALLTRIM(t.text(f));
            w.push_back(std::move(m));
        }
        return w;
    }
    Decimal suma(std::string_view nazwa, const char* pole) {
        Decimal s(0, 3);
        for (auto& r : rekordy(nazwa)) s += *Decimal::parse(r[pole].empty() ? "0" : r[pole]);
        return s;
    }
    // KONFIG: register n takes part, with its SIGMA ("P" Posnet, "+").
    void kasy(const std::vector<std::pair<int, const char*>>& k) {
        auto o = xbase::Table::open(tabela("KONFIG"), {.shared = false});
        auto& t = *o.table;
        if (t.record_count() == 0) t.append_blank();
        t.go(1);
        for (auto& [n, sigma] : k) {
            t.set_text(t.field_or_throw("K_" + std::to_string(n)), "1");
            t.set_text(t.field_or_throw("SIGMA_" + std::to_string(n)), sigma);
        }
        t.close();
    }
    void towary(const std::vector<Towar>& w) {
        auto o = xbase::Table::open(tabela("MA1"), {.shared = false});
        auto& t = *o.table;
        for (const Towar& x : w) {
            t.append_blank();
            t.set_text(t.field_or_throw("KOD"), core::pad_left(std::to_string(x.kod), 5));
            t.set_text(t.field_or_throw("KOD_KASA"), x.kod_kasa);
            t.set_text(t.field_or_throw("RODZAJT"), x.rodzajt);
            t.set_text(t.field_or_throw("VAT"), x.vat);
            Decimal::parse(x.cena_kasa)->to_field(t, t.field_or_throw("CENA_KASA"));
            Decimal::parse("1.00")->to_field(t, t.field_or_throw("CENA_Z"));
            if (t.field_index("PUNKTY") >= 0) Decimal::parse(x.punkty)->to_field(t, t.field_or_throw("PUNKTY"));
        }
        t.close();
    }
    Decimal ilosck2(int kod) {
        for (auto& r : rekordy("MA1"))
            if (r["KOD"] == std::to_string(kod)) return *Decimal::parse(r["ILOSCK2"]);
        ADD_FAILURE() << "no card " << kod;
        return Decimal(0, 3);
    }
    // Points: minimum value, points per zloty above it, points for reaching it;
    // the card code: the pattern's "N" positions.
    void punkty(const char* minimum, int ilosc, int ilosc_min, const char* wzor = "XXNNNNN") {
        auto k = xbase::Table::create(dir_ / "KONF_PKT.DBF",
                                      {{"WARTOSC", 'N', 5, 0}, {"ILOSC", 'N', 5, 0}, {"ILOSC_MIN", 'N', 5, 0}});
        k.table->append_blank();
        Decimal::parse(minimum)->to_field(*k.table, 0);
        Decimal::whole(ilosc).to_field(*k.table, 1);
        Decimal::whole(ilosc_min).to_field(*k.table, 2);
        k.table->close();
        auto c = xbase::Table::create(dir_ / "CFGKART.DBF", {{"WZOR", 'C', 20, 0}});
        c.table->append_blank();
        c.table->set_text(0, wzor);
        c.table->close();
    }

    // An ELZAB receipt line (kind 0): receipt, fiscal number, position,
    // goods number, quantity, value and value before discount in grosze,
    // date "yy-mm-dd", time "hh:mm", VAT index; `minus` the negative flag.
    static std::string elzab(int paragon, int poz, int towar, const char* ilosc, long wartosc, const char* data,
                             const char* czas, int vat = 1, long przed = -1, bool minus = false, int fiskalny = 77) {
        if (przed < 0) przed = wartosc;
        return "$0\t" + std::to_string(paragon) + "\t" + std::to_string(fiskalny) + "\t" + std::to_string(poz) + "\t" +
               (minus ? "1" : "0") + "\t" + std::to_string(towar) + "\t" + ilosc + "\t" + std::to_string(wartosc) +
               "\t" + data + "\t" + czas + "\t" + std::to_string(vat) + "\t\t\t" + std::to_string(przed);
    }
    // An ELZAB card record (kind 3).
    static std::string karta3(int paragon, const char* numer, int procent = 0) {
        return "$3\t" + std::to_string(paragon) + "\t77\t" + std::to_string(procent) + "\t" + numer;
    }
    void dopisz_linie(const std::string& plik, const std::vector<std::string>& linie) {
        std::ofstream f(dir_ / "S_1" / "ODCZYTY" / plik, std::ios::binary | std::ios::app);
        for (auto& l : linie) f << l << "\r\n";
    }
    WynikOdczytu importuj() {
        core::ZMIENNE(1);
        return ODCZYT2_PLIKOW("1");
    }

    store::Chain chain_;
    std::unique_ptr<sys::FrozenClock> clock_;
};

}  // namespace torva::sales::testing
