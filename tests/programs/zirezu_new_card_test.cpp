// A new card from the common-base browser (receipts item 6, F5): the card
// with its code, its KODY row and the shops' prices in the common base.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuNowaKartoteka : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GC");
        core::rs().OPERATOR = 3;
        sklepy({{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", true}});
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, true}};
        tabele_wspolne(chain, {"MA", "KODY", "GRUPY", "ZAKRES", "JEDNOSTK", "BLEDY"});
        dopisz("GRUPY.DBF", {{"NUMER", "  1"}, {"NAZWA", "SPOZ"}, {"GRUPA", "01"}, {"VAT", "22"}, {"JAK", "S"},
                             {"MARZA", "25.00"}});
    }
    void dopisz(const std::string& plik, const Pola& pola) {
        fs::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, fs::exists(cdx)});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            const auto& fi = t.table->fields()[static_cast<std::size_t>(f)];
            t.table->set_text(f, fi.type == 'N' ? core::pad_left(v, fi.length) : v);
        }
        t.table->close();
    }
    std::vector<Pola> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<Pola> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true});
        if (t.status != sys::OpenStatus::Ok) return out;
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            if (t.table->deleted()) continue;
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    void karta(const char* kod, const char* kasa) {
        dopisz("MA.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", "STARY"}, {"VAT", "22"}, {"NUMER", "  1"}});
        dopisz("KODY.DBF", {{"KOD_Z", kod}, {"KOD_K", kasa}});
    }
    // F5 in the all-cards list and the form: name, rate, purchase price,
    // barcode and internal code typed, every other answer kept.
    void nowa(const std::string& kasa, const std::string& kod, const std::string& przed_kodem = "") {
        klawisze().parse("{Enter}{wait 1}{F5}{wait 1}{Enter}");  // the range, F5, goods
        klawisze().parse("{wait 1}JOGURT{Enter}{wait 1}{Enter}{wait 1}22{Enter}");
        klawisze().parse("{wait 1}{Enter}");                 // PKWiU (the unit SZT, the only group)
        klawisze().parse("{wait 1}2{Enter}{wait 1}{Enter}{wait 1}{Enter}");  // price, margin, retail
        klawisze().parse("{wait 1}{F10}");                   // the shops' prices kept
        klawisze().parse("{wait 1}" + przed_kodem + kasa + "{Enter}{wait 1}{Enter}");
        // With a barcode the code is given at saving: its field is passed.
        if (kasa.empty() || !kod.empty()) klawisze().parse("{wait 1}" + kod + "{Enter}");
        klawisze().parse("{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Enter}");  // sold by, grammage, days
        klawisze().parse("{wait 1}{F10}");
        try {
            wykonaj(podmenu(1), 6);
        } catch (const console::ScriptEnded&) {
            ADD_FAILURE() << "waits for a key:\n" << ekran();
        }
    }
};

// The code of the new card and its KODY row, by what the form was given.
TEST_F(ZirezuNowaKartoteka, CodeAndBarcodePair) {
    struct C {
        const char* nazwa;
        std::vector<std::pair<const char*, const char*>> karty;
        const char* kasa;
        const char* kod;
        Pola karta;
        Pola para;
    };
    const std::vector<C> przypadki = {
        {"a barcode card takes the highest code plus one",
         {{"4100", "5900000000015"}},
         "5901234567893",
         "",
         {{"KOD", "4101"}, {"KOD_KASA", "5901234567893"}},
         {{"KOD_Z", "4101"}, {"KOD_K", "5901234567893"}}},
        {"after 4999 comes 5011, never a service code",
         {{"4999", "5900000000015"}},
         "5901234567893",
         "",
         {{"KOD", "5011"}},
         {{"KOD_Z", "5011"}, {"KOD_K", "5901234567893"}}},
        {"a card without a barcode carries its internal code, its pair an empty barcode",
         {{"4100", "5900000000015"}},
         "",
         "120",
         {{"KOD", "120"}, {"KOD_KASA", "120"}},
         {{"KOD_Z", "120"}, {"KOD_K", ""}}},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        TearDown();
        SetUp();
        for (auto& [k, kk] : c.karty) karta(k, kk);
        nowa(c.kasa, c.kod);
        auto karty = rekordy("MA.DBF", {"KOD", "KOD_KASA", "NAZWA", "VAT", "CENA_Z", "CENA_D", "CENA_D1", "MARZA1",
                                        "CENA_D2", "RODZAJT", "JAK", "NUMER", "GRUPA", "OPERA", "STACJA_R", "SKROT"});
        ASSERT_EQ(karty.size(), c.karty.size() + 1) << ekran();
        const Pola& n = karty.back();
        for (const auto& [f, v] : c.karta) EXPECT_EQ(n.at(f), v) << f;
        // 2.00 at a 25 % margin of the gross price and 22 % VAT: 2.00 / (1 - 0.25 - 22/122) = 3.51,
        // whose margin is 24.99; shop 2 (another shop) keeps its column empty.
        const Pola wspolne = {{"NAZWA", "JOGURT"}, {"VAT", "22"},    {"CENA_Z", "2.00"}, {"CENA_D", "3.51"},
                              {"CENA_D1", "3.51"}, {"MARZA1", "24.99"}, {"CENA_D2", ""}, {"RODZAJT", "T"},
                              {"JAK", "S"},        {"NUMER", "1"},     {"GRUPA", "01"},   {"OPERA", "#"},
                              {"STACJA_R", "TEST1"}, {"SKROT", "JOGURT"}};
        for (const auto& [f, v] : wspolne) EXPECT_EQ(n.at(f), v) << f;
        auto pary = rekordy("KODY.DBF", {"KOD_Z", "KOD_K"});
        ASSERT_EQ(pary.size(), c.karty.size() + 1);
        EXPECT_EQ(pary.back(), c.para);
    }
}

// A barcode of five characters is refused in its field ("Popraw kod
// kreskowy"); the card is written with the barcode typed after it.
// The choice of goods or packaging hints what ENTER does on each item.
TEST_F(ZirezuNowaKartoteka, TheKindChoiceHintsEachItem) {
    karta("4100", "5900000000015");
    std::string towar, opakowanie;
    klawisze()
        .then([] {})
        .parse("{Enter}{wait 1}{F5}{wait 1}")
        .then([&] { towar = ekran(); })
        .parse("{Down}")
        .then([&] { opakowanie = ekran(); })
        .parse("{Esc}{wait 1}{Esc}{wait 1}{Esc}");
    try {
        wykonaj(podmenu(1), 6);
    } catch (const console::ScriptEnded&) {  // the keys after the choice do not matter here
    }
    EXPECT_NE(towar.find("Jeśli zakładasz kartotekę dla towaru naciśnij ENTER"), std::string::npos) << towar << opakowanie;
    EXPECT_NE(opakowanie.find("Jeśli zakładasz kartotekę dla opakowania naciśnij ENTER"), std::string::npos)
        << opakowanie;
}

TEST_F(ZirezuNowaKartoteka, AFiveCharacterBarcodeIsRefused) {
    karta("4100", "5900000000015");
    klawisze().then([] {});
    nowa("5901234567893", "", "12345{Enter}{wait 1}{Esc}{wait 1}{Home}");
    EXPECT_EQ(rekordy("MA.DBF", {"KOD_KASA"}).back().at("KOD_KASA"), "5901234567893");
}

// The form shows what it will store and nothing over its own rows: the
// group's list whole while it is open, the group's way of sale and margin
// once it is chosen, the unit once, a shop's price being typed with no digit
// of the listed one beside it and the hint of the shops' prices whole; with
// a barcode the code is not asked; the card holds what the form showed.
// A group number typed at the group list goes into a box of its own; an
// unknown number is said and the cursor stays; a known one is chosen.
TEST_F(ZirezuNowaKartoteka, AGroupNumberIsTypedInItsBoxAndAnUnknownOneIsSaid) {
    karta("4100", "5900000000015");
    dopisz("GRUPY.DBF", {{"NUMER", "  2"}, {"NAZWA", "NABIAL"}, {"PELNA_NAZ", "NABIAL LUZEM"}, {"GRUPA", "02"},
                         {"VAT", "22"}, {"JAK", "S"}, {"MARZA", "30.00"}});
    std::string pudelko, komunikat, wybrana;
    klawisze().parse("{Enter}{wait 1}{F5}{wait 1}{Enter}");  // the range, F5, goods
    klawisze().parse("{wait 1}JOGURT{Enter}{wait 1}{Enter}{wait 1}22{Enter}{wait 1}");
    klawisze().parse("7").then([&] { pudelko = session_->row(8); });
    klawisze().parse("{Enter}{wait 100}").then([&] { komunikat = ekran(); });  // the message's tone first
    klawisze().parse("{Enter}{wait 1}2{Enter}{wait 1}{Enter}{wait 1}").then([&] { wybrana = session_->text(7, 34, 16); });
    klawisze().parse("{Esc}{wait 1}{Esc}{wait 1}{Esc}{wait 1}{F10}{wait 1}{Esc}{F10}");
    try {
        wykonaj(podmenu(1), 6);
    } catch (const console::ScriptEnded&) {
    }
    EXPECT_NE(pudelko.find("NR GRUPY : 7"), std::string::npos) << pudelko;
    EXPECT_NE(komunikat.find("Brak grupy nr 7"), std::string::npos) << komunikat;
    EXPECT_EQ(wybrana, "2   NABIAL LUZEM");
}

TEST_F(ZirezuNowaKartoteka, TheFormShowsWhatItStores) {
    for (const bool cena_sklepu : {true, false}) {
        SCOPED_TRACE(cena_sklepu ? "a shop's price typed, then the form left" : "the card written");
        TearDown();
        SetUp();
        karta("4100", "5900000000015");
        dopisz("GRUPY.DBF", {{"NUMER", "  2"}, {"NAZWA", "NABIAL"}, {"PELNA_NAZ", "NABIAL LUZEM"}, {"GRUPA", "02"},
                             {"VAT", "22"}, {"JAK", " "}, {"MARZA", "30.00"}});
        auto wiersz_grupy = [&](const char* numer) {
            for (int r = 5; r <= 10; ++r)
                if (session_->text(r, 41, 4) == numer) return r;
            return -1;
        };
        klawisze().parse("{Enter}{wait 1}{F5}{wait 1}{Enter}");  // the range, F5, goods
        klawisze().parse("{wait 1}JOGURT{Enter}{wait 1}{Enter}{wait 1}22{Enter}{wait 1}");
        klawisze().then([&] {
            EXPECT_GE(wiersz_grupy("  1│"), 0) << "the first group's row under the name shown\n" << ekran();
            EXPECT_GE(wiersz_grupy("  2│"), 0) << ekran();
        });
        klawisze().parse("{Down}{Enter}{wait 1}");
        klawisze().then([&] {
            EXPECT_EQ(session_->text(15, 34, 6), "CZĘŚCI") << "a group without a way of sale sells by parts\n" << ekran();
            EXPECT_EQ(session_->text(10, 30, 7), "  30.00") << "the group's margin";
            EXPECT_EQ(session_->text(7, 34, 16), "2   NABIAL LUZEM");
            const std::string jm = session_->row(5);
            EXPECT_EQ(jm.find("SZT"), jm.rfind("SZT")) << "the unit once: " << jm;
        });
        klawisze().parse("{Enter}{wait 1}2{Enter}{wait 1}{Enter}{wait 1}{Enter}{wait 1}");  // PKWiU, price, margin, retail
        klawisze().then([&] {
            EXPECT_NE(session_->row(24).find(
                          "Potwierdź lub popraw cenę detaliczną na poszczególnych sklepach, F10-Akceptacja"),
                      std::string::npos)
                << ekran();
        });
        if (cena_sklepu) {
            klawisze().parse("{Enter}{wait 1}3.49{wait 1}");
            klawisze().then([&] {
                const std::string r = session_->row(4);
                const auto p = r.find("3.49");
                ASSERT_NE(p, std::string::npos) << ekran();
                EXPECT_EQ(r[p + 4], ' ') << "no digit of the listed price beside the field: " << r;
            });
            klawisze().parse("{Esc}{wait 1}{Esc}{wait 1}{Esc}{wait 1}{F10}");
        } else {
            klawisze().parse("{F10}{wait 1}5901234567893{Enter}{wait 1}{Enter}{wait 1}");  // barcode, pack barcode
            klawisze().parse("{Enter}{wait 1}{Enter}{wait 1}{Enter}{wait 1}{F10}");  // sold by as shown, grammage, days
        }
        try {
            wykonaj(podmenu(1), 6);
        } catch (const console::ScriptEnded&) {
            ADD_FAILURE() << "waits for a key:\n" << ekran();
        }
        auto karty = rekordy("MA.DBF", {"KOD", "KOD_KASA", "JAK", "NUMER", "CENA_D", "CENA_D1"});
        if (cena_sklepu) {
            EXPECT_EQ(karty.size(), 1u) << "the form left: no card";
            continue;
        }
        EXPECT_TRUE(klawisze().empty()) << ekran();
        ASSERT_EQ(karty.size(), 2u) << ekran();
        // 2.00 at 30 % of the gross price and 22 % VAT: 2.00 / (1 - 0.30 - 22/122) = 3.85.
        EXPECT_EQ(karty[1], (Pola{{"KOD", "4101"}, {"KOD_KASA", "5901234567893"}, {"JAK", "W"}, {"NUMER", "2"},
                                  {"CENA_D", "3.85"}, {"CENA_D1", "3.85"}}));
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
