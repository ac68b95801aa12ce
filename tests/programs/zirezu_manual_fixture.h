// The receipts menu's items 2 and 3 (goods documents typed by hand) on a
// tree of two shops: the common tables, each shop's cards, codes, turnover
// and documents, supplier HURT, and the stock hooks of the program.
#pragma once

#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/print_job.h"
#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/text_helpers.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"

#include <fstream>
#include <map>

namespace torva::zirezu::testing {

// Two shops reached over the link, JEDEN (SKL01) and DWA (SKL02): the
// common tables of the receipts, each shop's cards, codes, turnover,
// documents and price changes, group 1 and supplier HURT (HURT1), operator 7
// with the scratch area T_7, the program's actions and stock hooks; every
// screen shown is kept for widziano().
class ZirezuDwaSklepy : public ZirezuTest {
protected:
    using Decimal = core::Decimal;

    // The tree and the session, once the fixture's station (and clock) stand.
    void dwa_sklepy() {
        core::nowe_obszary();
        auto& r = core::rs();
        r.OPERATOR = 7;
        r.TYMCZASOWY = "T_7";
        sklepy({{1, "JEDEN", true, "SKL01", false, "", false}, {2, "DWA", true, "SKL02", false, "", false}});
        for (std::size_t i = 0; i < 2; ++i) core::oznacz_lacznosc(i);
        zarejestruj_akcje_programu();
        chain_.shops = {{1, false, false}, {2, false, false}};
        tabele_wspolne(chain_, {"MA", "KODY", "DOSTAWY", "KOSZTY", "DOSTAWCA", "ZAKRES", "GRUPY", "TOWARY", "BLEDY",
                                "JEDNOSTK", "MA_2", "LOG_DOST", "OD_KOGO", "P_USTAW", "P_KODY"});
        for (const store::Shop& sklep : chain_.shops)
            tabele_sklepu(chain_, sklep, {"XX{n}", "MA{n}", "OB{n}", "DOWODY", "KODY", "KODY_ZW", "PRZECENY", "P_CZESC"});
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT"}, {"SKROT_2", "HURT1"}, {"NAZWA", "HURTOWNIA"}, {"MARZA", "20"}});
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        core::ustaw_zmiane_zakupu([] { stock::ZMIEN_ZAKUP(); });
        session_->backend().on_present([this](const console::Screen&) { widziane_ += ekran(); });
    }
    void TearDown() override {
        core::nowe_obszary();
        core::ustaw_zmiane_stanow({});
        core::ustaw_zmiane_zakupu({});
        ZirezuTest::TearDown();
    }

    std::uint32_t dopisz(const std::string& plik, const Pola& pola) {
        std::filesystem::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, std::filesystem::exists(cdx)});
        EXPECT_TRUE(t.table) << plik;
        if (!t.table) return 0;
        t.table->append_blank();
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            if (t.table->fields()[static_cast<std::size_t>(f)].type == 'N') Decimal::parse(v)->to_field(*t.table, f);
            else t.table->set_text(f, v);
        }
        const std::uint32_t n = t.table->recno();
        t.table->close();
        return n;
    }
    std::vector<Pola> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<Pola> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true, false});
        if (!t.table) return out;
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            if (t.table->deleted()) continue;
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    bool widziano(std::string_view t) const { return widziane_.find(t) != std::string::npos; }

    store::Chain chain_;
    std::string widziane_;
};

// The session's clock stands at 2026-12-13.
class ZirezuDokumentyReczne : public ZirezuDwaSklepy {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        core::reset_druku();
        stanowisko("AB");
        core::rs().FIRMA = "FIRMA TESTOWA";
        dwa_sklepy();
    }
    void TearDown() override {
        core::reset_druku();
        ZirezuDwaSklepy::TearDown();
    }
    // A common card, its barcode, and shop 1's card of it with its stock and opening turnover row.
    void karta(const std::string& kod_bazy, const std::string& kod, const std::string& kasa, const std::string& nazwa,
               const std::string& stan, bool wiersz_otwarcia = true) {
        dopisz("MA.DBF", {{"KOD", kod_bazy}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}, {"VAT", "23"}, {"CENA_Z", "2.00"},
                          {"CENA_D", "5.00"}, {"CENA_D1", "5.00"}, {"RODZAJT", "T"}, {"JEDNOSTKA", "SZT"},
                          {"NUMER", "1"}});
        dopisz("KODY.DBF", {{"KOD_Z", kod_bazy}, {"KOD_K", kasa}});
        dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}, {"VAT", "23"}, {"CENA_Z", "2.00"},
                               {"CENA_D", "5.00"}, {"ILOSCK2", stan}, {"RODZAJT", "T"}});
        dopisz("S_1/KODY.DBF", {{"KOD_Z", kod}, {"KOD_K", kasa}});
        if (wiersz_otwarcia) wiersz(kod, "20261201", "p", "HURT", "  1", stan, stan);
    }
    void wiersz(const char* kod, const char* data, const char* ro, const char* tresc, const char* dowod,
                const std::string& ilosc, const std::string& stan) {
        dopisz("S_1/OB1.DBF", {{"KOD", kod}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"DOWOD", dowod},
                               {"ILOSC", ilosc}, {"CENA_Z", "2.00"}, {"CENA_D", "5.00"}, {"VAT", "23"},
                               {"STAN", stan}, {"LP", "   1"}});
    }
    void wiersz(const std::string& kod, const char* data, const char* ro, const char* tresc, const char* dowod,
                const std::string& ilosc, const std::string& stan) {
        wiersz(kod.c_str(), data, ro, tresc, dowod, ilosc, stan);
    }
    void naglowek(const char* kontrahent, const char* data, const char* ro, const char* dowod, const char* numer,
                  const char* czy_v) {
        dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", kontrahent}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod},
                                  {"NUMER", numer}, {"CZY_V", czy_v}, {"TOWARY_Z", "10.00"}, {"TOWARY_D", "15.00"}});
    }
    // Each turnover row's STAN of shop n against the stock summed from the item's first row.
    void stany_zgodne(int n = 1) {
        const std::string nr = std::to_string(n);
        auto ob = xbase::Table::open(dir_ / ("S_" + nr) / ("OB" + nr + ".DBF"), {true, true, true}).table;
        ASSERT_TRUE(ob);
        ASSERT_TRUE(ob->set_order("OB" + nr));
        std::map<std::string, Decimal> suma;
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            const std::string kod = ob->text(ob->field_or_throw("KOD"));
            const std::string ro = ob->text(ob->field_or_throw("RO"));
            const Decimal il = Decimal::from_field(*ob, ob->field_or_throw("ILOSC"));
            suma[kod] += ro == "p" ? il : -il;
            EXPECT_EQ(Decimal::from_field(*ob, ob->field_or_throw("STAN")), suma[kod])
                << kod << " " << ob->text(ob->field_or_throw("DATA"));
        }
    }
    // Notes go to a character printer's port file.
    void drukarka() {
        auto& r = core::rs();
        r.DRUKARKA_PORT = "LPT.OUT";
        r._TRYB = 1;
        r.DRUKARKA_TYP = 2;
        std::ofstream("LPT.OUT");
    }
    std::string wydruk() const {
        std::ifstream f(dir_ / "LPT.OUT", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }
};

}  // namespace torva::zirezu::testing
