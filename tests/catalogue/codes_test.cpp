// Internal codes: the code-field check of the new-card form, the repricing
// target check, the free-code proposals, the product-level code, the device
// flags, the additional barcodes of a common card and the occupancy report.
#include "catalogue/codes.h"

#include "console/keys.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/holder.h"

#include <sys/wait.h>

namespace torva::catalogue::testing {
namespace {

class Kody : public CatalogueTest {
protected:
    void karta_wspolna(const std::string& kod, const std::string& kasa, const std::string& nazwa) {
        dopisz("MA.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}});
    }
    void karta_sklepu(const std::string& kod, const std::string& nazwa, const std::string& kasa = "") {
        dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}});
    }
};

TEST_F(Kody, TheCodeFieldsOfTheNewCardForm) {
    karta_wspolna("12", "", "MLEKO");
    karta_wspolna("4000", "", "CHLEB");
    struct Przypadek {
        const char* nazwa;
        const char* kasa;
        const char* kod;
        bool kody_p;
        bool wynik;
        const char* komunikat;  // shown on the way, "" for none
        bool czeka = false;     // the message waits for a key
    } przypadki[] = {
        {"both codes", "5901234123457", "15", false, false, "NALEŻY ZAREJESTROWAĆ TYLKO JEDEN KOD"},
        {"barcode only", "5901234123457", "", false, true, ""},
        {"3500 (B-500) is kept for repricings", "", "3500", false, false, "w zakresie kodów tylko dla przecen"},
        {"3500 with KODY_P.QL", "", "3500", true, true, ""},
        {"3600 without KODY_P.QL", "", "3600", false, false, "w zakresie kodów tylko dla przecen"},
        {"3600 with KODY_P.QL", "", "3600", true, true, ""},
        {"3499 below the repricing range", "", "3499", false, true, ""},
        {"B itself, taken", "", "4000", false, false, "zajęty", true},
        {"4500 above B", "", "4500", false, false, "wynosi 4000"},
        {"5005, a service code", "", "5005", false, true, ""},
        {"5011 above the services", "", "5011", false, false, "wynosi 4000"},
        {"a code taken", "", "12", false, false, "MLEKO", true},
        {"the same number written otherwise", "", "012", false, false, "zajęty", true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::filesystem::remove(dir_ / "KODY_P.QL");
        if (p.kody_p) plik("KODY_P.QL");
        zapomnij();
        if (p.czeka) klawisze().parse("{Enter}");
        std::string kasa = core::pad_right(p.kasa, 13), kod = core::pad_right(p.kod, 5);
        EXPECT_EQ(KOD_ZAKLADOWY(kasa, kod), p.wynik);
        if (*p.komunikat) {
            EXPECT_TRUE(pokazano(p.komunikat));
        }
    }
}

TEST_F(Kody, MovingBackUpTheFormPassesTheCheck) {
    session_->console().set_last_key(console::key::Up);
    std::string kasa(13, ' '), kod = "4500 ";
    EXPECT_TRUE(KOD_ZAKLADOWY(kasa, kod));
}

TEST_F(Kody, NoCodeAtAllAsksForAWeighingCode) {
    std::string kasa(13, ' '), kod = "0    ";
    // "N" (and any key but T) ends the dialogue with the message.
    klawisze().parse("xN");
    EXPECT_FALSE(KOD_ZAKLADOWY(kasa, kod));
    EXPECT_EQ(kod, "     ");
    EXPECT_TRUE(pokazano("musi być zarejestrowany"));
    // No weighing goods yet: one number field; 9984 is refused, 9983 taken.
    // (a pause after each entry: keys that follow at once come from a scanner)
    klawisze().parse("T9984{wait 100}{Home}9983{wait 100}");
    EXPECT_TRUE(KOD_ZAKLADOWY(kasa, kod));
    EXPECT_EQ(core::ALLTRIM(kasa), "299983");
    // A zero number fails.
    kasa.assign(13, ' ');
    klawisze().parse("t0{Enter}{wait 100}");
    EXPECT_FALSE(KOD_ZAKLADOWY(kasa, kod));
}

TEST_F(Kody, TheWeighingListOffersTheNextNumberAndTheFirstFreeOne) {
    karta_wspolna("1", "290001", "SER");
    karta_wspolna("2", "290003", "SZYNKA");
    karta_wspolna("3", "2900031", "NIE WAGOWY");
    std::string kasa(13, ' '), kod(5, ' ');
    // F5 proposes 4 (after the last listed, 3); a used number is refused and
    // the list goes on; F2 types the first free number, 2.
    klawisze().parse("T{F5}3{Enter}{wait 100}{Enter}").then([&] {
        EXPECT_TRUE(pokazano("Ten kod jest wykorzystany"));
        EXPECT_TRUE(pokazano("   1│SER"));
        EXPECT_TRUE(pokazano("   3│SZYNKA"));
        EXPECT_FALSE(pokazano("NIE WAGOWY"));
    });
    klawisze().parse("{F5}{F2}{Enter}{wait 100}");
    EXPECT_TRUE(KOD_ZAKLADOWY(kasa, kod));
    EXPECT_EQ(core::ALLTRIM(kasa), "290002");
    // Leaving the list without a number fails.
    kasa.assign(13, ' ');
    klawisze().parse("T{F10}");
    EXPECT_FALSE(KOD_ZAKLADOWY(kasa, kod));
    EXPECT_EQ(WOLNY_WAGA(), 2);
}

TEST_F(Kody, TheTargetCodeOfAPartialRepricing) {
    karta_sklepu("3000", "JOGURT");
    struct {
        const char* kod;
        bool wynik;
        const char* komunikat;
    } przypadki[] = {
        {"", false, "Wpisz Nr kodu zakładowego"}, {"1999", false, "2000 - 4000"}, {"2000", true, ""},
        {"4000", true, ""},                       {"4001", false, "2000 - 4000"}, {"3000", false, "JOGURT"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.kod);
        zapomnij();
        EXPECT_EQ(POPRAWNY_ZAKLADOWY(p.kod), p.wynik);
        if (*p.komunikat) {
            EXPECT_TRUE(pokazano(p.komunikat));
        }
    }
}

TEST_F(Kody, TheNextFreeCodes) {
    core::rs().XZAKRES = 5;
    for (int i = 1; i <= 5; ++i) karta_wspolna(std::to_string(i), "", "T" + std::to_string(i));
    // 1..B full: B+1, typed into the field with four back-spaces.
    EXPECT_EQ(NASTEPNY_WOLNY("0"), 6);
    session_->console().clear_keys();
    dopisz("MA.DBF", {{"KOD", "4"}, {"NAZWA", "X"}});
    // B = 0: the typed number as it is.
    core::rs().XZAKRES = 0;
    EXPECT_EQ(NASTEPNY_WOLNY("3"), 3);
    session_->console().clear_keys();

    core::rs().XZAKRES = 4000;
    karta_sklepu("3000", "A");
    karta_sklepu("3001", "B");
    EXPECT_EQ(PRZECENA_WOLNY("0"), 3002);   // raised to B-1000, then past the taken ones
    session_->console().clear_keys();
    EXPECT_EQ(PRZECENA_WOLNY("3500"), 3500);
    session_->console().clear_keys();
}

TEST_F(Kody, TheAutomaticCodeSkipsTheServiceCodes) {
    EXPECT_EQ(nastepny_kod_automatyczny(0, 4000), 4001);
    EXPECT_EQ(nastepny_kod_automatyczny(4001, 4000), 4002);
    EXPECT_EQ(nastepny_kod_automatyczny(4999, 4000), 5011);
    EXPECT_EQ(nastepny_kod_automatyczny(5011, 4000), 5012);
    EXPECT_EQ(klucz_kodu(12), "   12");
    EXPECT_EQ(wartosc_kodu(" 012 "), 12);
    EXPECT_EQ(wartosc_kodu("abc"), 0);
    EXPECT_EQ(czytaj_granice(), 4000);
}

TEST_F(Kody, TheProductLevelCodeIsUniqueInTheShop) {
    xbase::Table::create(dir_ / "S_1/KARTY.DBF", {{"KOD", 'C', 5, 0}, {"KOD_TORVA", 'C', 5, 0}}).table->close();
    dopisz("S_1/KARTY.DBF", {{"KOD", "1"}, {"KOD_TORVA", "77"}});
    dopisz("S_1/KARTY.DBF", {{"KOD", "2"}, {"KOD_TORVA", "88"}});
    core::OTWORZ_DBF("S_1/KARTY", true, 5);
    xbase::Table* t = core::obszary().table();
    t->go(2);
    EXPECT_TRUE(KOD_UNIKALNY(""));
    EXPECT_TRUE(KOD_UNIKALNY("88"));           // its own value
    EXPECT_FALSE(KOD_UNIKALNY("88", true));    // unconditional: found (on itself)
    EXPECT_FALSE(KOD_UNIKALNY("77"));
    EXPECT_TRUE(pokazano("DLA TOWARU O KODZIE 1"));
    EXPECT_TRUE(KOD_UNIKALNY("99"));
    EXPECT_EQ(t->recno(), 2u);
}

TEST_F(Kody, TheDeviceFlagsAsTheCatalogueSetsThem) {
    struct {
        ZmianaKarty zmiana;
        const char* przed;  // K_1..K_10 then I_1..I_5
        const char* po;
    } przypadki[] = {
        {ZmianaKarty::VatGrupy, " 2 3 1 2 3 1 2 ", "121111 2 3 1 2 "},
        {ZmianaKarty::NowaWInnym, "               ", "22222          "},
        {ZmianaKarty::NowaCena, " 1 2 3         ", "313233333333333"},
        {ZmianaKarty::NowyTowar, "1 1            ", "222222222222222"},
        {ZmianaKarty::KorektaWspolna, "2 3            ", "1111111111     "},
        {ZmianaKarty::KorektaSklepu, "2 3       2 3  ", "211111111121111"},
        {ZmianaKarty::Rabaty, "2 3            ", "2131111111     "},
    };
    dopisz("S_1/MA1.DBF", {{"KOD", "1"}});
    auto t = xbase::Table::open(dir_ / "S_1/MA1.DBF", {false, false});
    t.table->go(1);
    for (const auto& p : przypadki) {
        std::string przed = core::pad_right(p.przed, 15);
        for (int i = 0; i < 15; ++i)
            t.table->set_text(t.table->field_or_throw(i < 10 ? "K_" + std::to_string(i + 1) : "I_" + std::to_string(i - 9)),
                              przed.substr(static_cast<std::size_t>(i), 1));
        ustaw_flagi(*t.table, p.zmiana);
        std::string po;
        for (int i = 0; i < 15; ++i)
            po += t.table->text(t.table->field_or_throw(i < 10 ? "K_" + std::to_string(i + 1) : "I_" + std::to_string(i - 9)));
        EXPECT_EQ(po, core::pad_right(p.po, 15)) << static_cast<int>(p.zmiana);
    }
}

TEST_F(Kody, AFailedWriteIsNotedOnce) {
    EXPECT_TRUE(BLAD_ZAPISU("1", "4001"));
    EXPECT_TRUE(BLAD_ZAPISU("1", "4001"));
    EXPECT_TRUE(BLAD_ZAPISU("2", "4001"));
    auto r = rekordy("BLEDY.DBF", {"VEDUV", "KOD"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["VEDUV"], "1");
    EXPECT_EQ(r[1]["VEDUV"], "2");
}

}  // namespace
}  // namespace torva::catalogue::testing

namespace torva::catalogue::testing {
namespace {

class DodatkoweKody : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        dopisz("MA.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "KAWA"}});
        dopisz("KODY.DBF", {{"KOD_Z", "4001"}, {"KOD_K", "5900000000015"}});
        // Shop 1 knows the card under its own code; shop 2 does not know it.
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "4100"}, {"KOD_K", "5900000000015"}});
    }
    void na_karcie() {
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF("MA", true, 5, [] {
            core::OpcjeOtwarcia o;
            o.indeks = true;
            return o;
        }()));
        core::obszary().table()->set_order("KOD");
        ASSERT_TRUE(core::obszary().table()->seek(klucz_kodu(4001)));
    }
};

TEST_F(DodatkoweKody, AnAddedBarcodeGoesToTheCommonBaseAndToTheShopsThatKnowTheCard) {
    na_karcie();
    klawisze().parse("5901234123457{Enter}{F10}");
    DOD_KODY();
    auto wspolne = rekordy("KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"});
    ASSERT_EQ(wspolne.size(), 2u);
    EXPECT_EQ(wspolne[1], (Pola{{"KOD_Z", "4001"}, {"KOD_K", "5901234123457"}, {"W_KASIE", "d"}}));
    auto sklep1 = rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"});
    ASSERT_EQ(sklep1.size(), 2u);
    EXPECT_EQ(sklep1[1], (Pola{{"KOD_Z", "4100"}, {"KOD_K", "5901234123457"}, {"W_KASIE", "d"}}));
    EXPECT_TRUE(rekordy("S_2/KODY.DBF", {"KOD_K"}).empty());

    // Listed with its mark; the same barcode again is refused; "*" keeps a
    // barcode out of the registers.
    zapomnij();
    // (the refusal shows until it times out)
    klawisze().parse("5901234123457{Enter}{wait 20000}5901234123464*{F10}");
    DOD_KODY();
    EXPECT_TRUE(pokazano("5901234123457│"));
    EXPECT_TRUE(pokazano("Taki kod jest już zarejestrowany"));
    wspolne = rekordy("KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"});
    ASSERT_EQ(wspolne.size(), 3u);
    EXPECT_EQ(wspolne[2]["W_KASIE"], "*");

    // F7 on the "d" line: the barcode goes to KOD_USUN with mark "k", here
    // and in every shop; the card's own barcode (blank mark) stays.
    klawisze().parse("{F7}{Down}{F7}{F10}");
    DOD_KODY();
    wspolne = rekordy("KODY.DBF", {"KOD_K", "W_KASIE", "KOD_USUN"});
    EXPECT_EQ(wspolne[0], (Pola{{"KOD_K", "5900000000015"}, {"W_KASIE", ""}, {"KOD_USUN", ""}}));
    EXPECT_EQ(wspolne[1], (Pola{{"KOD_K", ""}, {"W_KASIE", "k"}, {"KOD_USUN", "5901234123457"}}));
    sklep1 = rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE", "KOD_USUN"});
    EXPECT_EQ(sklep1[1], (Pola{{"KOD_Z", "4100"}, {"KOD_K", ""}, {"W_KASIE", "k"}, {"KOD_USUN", "5901234123457"}}));
}

TEST_F(DodatkoweKody, ACardWithAnInternalCodeHasNone) {
    dopisz("MA.DBF", {{"KOD", "12"}, {"NAZWA", "BULKA"}});
    core::obszary().select(0);
    ASSERT_TRUE(core::OTWORZ_DBF("MA", true, 5));
    core::obszary().table()->go(2);
    DOD_KODY();
    EXPECT_TRUE(pokazano("Towar z kodem zakładowym"));
    EXPECT_EQ(rekordy("KODY.DBF", {"KOD_K"}).size(), 1u);
}

// Two stations add the same barcode to the card at the same moment: the
// look-up and the append happen under the table's lock, so one row results.
TEST_F(DodatkoweKody, TwoStationsAddingOneBarcodeGiveOneRow) {
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> dzieci;
    for (int i = 0; i < 2; ++i) {
        pid_t p = ::fork();
        if (p == 0) {
            ::close(start[1]);
            char c;
            (void)!::read(start[0], &c, 1);  // both start when the parent closes the pipe
            core::nowe_obszary();
            na_karcie();
            // The station refused shows its message until it times out; a
            // station that found the table locked past its wait gives up
            // (the second pause and F10 then end its list).
            klawisze().parse("5901234123457{Enter}{wait 20000}{F10}{wait 20000}{F10}");
            DOD_KODY();
            core::nowe_obszary();
            ::_exit(0);
        }
        dzieci.push_back(p);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t p : dzieci) {
        int st = 0;
        ::waitpid(p, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    int ile = 0;
    for (const auto& r : rekordy("KODY.DBF", {"KOD_K"})) ile += r.at("KOD_K") == "5901234123457";
    EXPECT_EQ(ile, 1);
    ile = 0;
    for (const auto& r : rekordy("S_1/KODY.DBF", {"KOD_K"})) ile += r.at("KOD_K") == "5901234123457";
    EXPECT_EQ(ile, 1);
}

}  // namespace
}  // namespace torva::catalogue::testing
