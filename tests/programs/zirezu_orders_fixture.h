// Three shops with goods cards, turnover and one supplier's offers, for the
// ordering, the files for suppliers and the delivery analyses.
#pragma once

#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <map>

namespace torva::zirezu::testing {

// Builds a working directory holding three shops and one supplier, for tests of ordering, supplier
// files and delivery analyses. SetUp registers the three shops in the runtime settings, creates
// each shop's tables under S_1 to S_3 from the schema, and adds the root supplier table plus the
// offer tables KTO and OD_KOGO, which are built by hand. Tests then add rows through dopisz or its
// wrappers karta, kod_dodatkowy, ruch and oferta. Each of these writes its record and closes the
// table before the program under test opens it. plik reads a result file back byte for byte.
class ZirezuZakupy : public ZirezuTest {
protected:
    using Pola = std::map<std::string, std::string>;

    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("ABCDEFGHIJKLMNOP");
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "RADOM", false},
                           {2, "DWA", true, "SKL02", false, "RADOM", false},
                           {3, "TRZY", true, "SKL03", false, "RADOM", false}};
        core::zbuduj_tab_s();
        // Called for list positions 0 to 2, one per shop, before TAB_S is copied into
        // CZYNNE_ZIREZU.
        for (std::size_t i = 0; i < 3; ++i) core::oznacz_lacznosc(i);
        r.CZYNNE_ZIREZU = r.TAB_S;
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}, {3, false, false}};
        for (int n = 1; n <= 3; ++n) {
            const auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            const std::string skrot = "SKL0" + std::to_string(n);
            // The {n} in a name is filled with the shop number, so shop 2 gets MA2 and OB2; karta
            // and ruch build the same names.
            for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "KODY", "DOWODY", "KODY_DOS"})
                store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {n, false, false}, skrot);
        }
        store::create_table(dir_, *store::find_table(store::Home::Root, "DOSTAWCA"), chain);
        // NUMER here equals KTO's first NUMER, which ties supplier HURT to offer code OF001 and
        // SKROT_2 HUR02.
        dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT "}, {"NAZWA", "HURTOWNIA"}, {"SKROT_2", "HUR02"}, {"NUMER", "1234567890"}});
        // The offers system's tables, with the offers' marks.
        auto kto = xbase::Table::create(dir_ / "KTO.DBF", {{"NUMER", 'C', 13, 0}, {"DOSTAWCA", 'C', 5, 0},
                                                          {"NAZWA", 'C', 20, 0}, {"SKROT_2", 'C', 5, 0}});
        kto.table->create_tag("KTO", "NUMER");
        kto.table->create_tag("DOSTAWCA", "DOSTAWCA");
        kto.table->close();
        dopisz("KTO.DBF", {{"NUMER", "1234567890"}, {"DOSTAWCA", "OF001"}, {"NAZWA", "HURTOWNIA"}, {"SKROT_2", "HUR02"}});
        // A second offer supplier, OF002, lets tests put a competing offer next to OF001.
        dopisz("KTO.DBF", {{"NUMER", "999"}, {"DOSTAWCA", "OF002"}, {"NAZWA", "INNY HURT"}, {"SKROT_2", "INN02"}});
        auto of = xbase::Table::create(dir_ / "OD_KOGO.DBF", {{"KOD", 'C', 13, 0}, {"NAZWA", 'C', 30, 0}, {"DOSTAWCA", 'C', 5, 0},
                                                             {"CENA", 'N', 8, 2}, {"STER_1", 'C', 1, 0}});
        of.table->create_tag("KOD", "KOD + DOSTAWCA");
        of.table->create_tag("DOSTAWCA", "DOSTAWCA + NAZWA");
        // STR(CENA,8,2) pads prices on the left, so for non-negative prices the text order matches
        // the numeric order: one code's offers sort cheapest first.
        of.table->create_tag("CENA", "KOD + STR(CENA,8,2)");
        of.table->close();
    }

    std::uint32_t dopisz(const std::string& plik, const Pola& pola) {
        auto t = xbase::Table::open(dir_ / plik, {true, false, true});
        EXPECT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        // Returns 0 after a non-fatal failure, so the test goes on and reports the file name.
        if (t.status != sys::OpenStatus::Ok) return 0;
        t.table->append_blank();
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            const auto& info = t.table->fields()[static_cast<std::size_t>(f)];
            // std::stod throws on text that is not numeric, so N values must be numbers such as
            // "40" or "2.00".
            if (info.type == 'N') t.table->set_number(f, std::stod(v));
            else if (info.type == 'D') t.table->set_raw(f, v);
            else t.table->set_text(f, v);
        }
        // The record number is read before close, while the appended record is still current.
        const std::uint32_t rek = t.table->recno();
        t.table->close();
        return rek;
    }
    static std::string sklep(int n, const char* t) { return "S_" + std::to_string(n) + "/" + t; }

    // A goods card of shop n.
    void karta(int n, const char* kod, const char* kreskowy, const char* nazwa, const char* stan, const char* dzisiaj = "0",
               const char* maximum = "0", const char* dostawca = "HURT ") {
        // The default supplier "HURT " is padded to five characters, matching the SKROT written in
        // DOSTAWCA.
        dopisz(sklep(n, ("MA" + std::to_string(n) + ".DBF").c_str()),
               {{"KOD", core::pad_left(kod, 5)}, {"KOD_KASA", kreskowy}, {"NAZWA", nazwa}, {"ILOSCK2", stan},
                {"DZISIAJ", dzisiaj}, {"MAXIMUM", maximum}, {"DOSTAWCA", dostawca}});
    }
    // A further barcode of a card of shop n.
    void kod_dodatkowy(int n, const char* kod, const char* kreskowy) {
        dopisz(sklep(n, "KODY.DBF"), {{"KOD_Z", core::pad_left(kod, 5)}, {"KOD_K", kreskowy}});
    }
    // A turnover row of shop n.
    void ruch(int n, const char* kod, const char* data, const char* tresc, const char* ilosc, const char* stan,
              const char* ro = "r") {
        dopisz(sklep(n, ("OB" + std::to_string(n) + ".DBF").c_str()),
               {{"KOD", core::pad_left(kod, 5)}, {"DATA", data}, {"TRESC", tresc}, {"ILOSC", ilosc}, {"STAN", stan}, {"RO", ro}});
    }
    // The default OF001 is the offer code that KTO links to supplier HURT.
    void oferta(const char* kod, const char* nazwa, const char* ster, const char* dostawca = "OF001", const char* cena = "1") {
        dopisz("OD_KOGO.DBF", {{"KOD", kod}, {"NAZWA", nazwa}, {"DOSTAWCA", dostawca}, {"CENA", cena}, {"STER_1", ster}});
    }
    std::string plik(const std::string& nazwa) const {
        std::ifstream f(dir_ / nazwa, std::ios::binary);
        // A missing file gives an empty string rather than an error.
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    sys::FrozenClock zegar_{{{2026, 12, 14}, 12, 0, 0, 0}};
};

}  // namespace torva::zirezu::testing
