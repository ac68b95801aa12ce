// The price checker's base replacement: the 9600-baud line, the wait for the
// reset on a frozen clock, the speed repair, the card check and the whole
// base with its additional barcodes.
#include "devices/price_checker.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "tests/devices/shop_devices_fixture.h"

namespace torva::devices {
namespace {

using namespace torva::text::literals;
using testing::Pola;
using testing::ShopDevicesTest;

// Fixture for a shop whose only flagged device is checker 8 (K_8 set to "1"). KONFIG.TXT lists two
// checkers, $8 at 19200 baud and $9 already at 9600, and the VAT table holds four rates.
class Sprawdzarka : public ShopDevicesTest {
protected:
    void SetUp() override {
        ShopDevicesTest::SetUp();
        // Tool programs the tests run; wywolania() and ile() read back how often each was called.
        narzedzia({"KSPRAWDZ.EXE", "ONRKASY.EXE", "ZBAJTY.EXE", "ZNRKASY.EXE", "ZBPTOWAR.EXE", "ZDBARKOD.EXE"});
        konfig({{"K_8", "1"}});
        // The two speeds are the pair the speed repair tells apart: $8 needs rewriting and $9 does
        // not, so NAPRAW_PREDKOSC(9) must make no call.
        pisz(dir_ / "S_1/KONFIG.TXT", "$8\tCOM1:19200:MUX0:1\t5\tSPRAWDZARKA 1\t\r\n$9\tCOM2:9600:MUX1:2\t5\tSPRAWDZARKA 2\t\r\n");
        // With only 23, 8, 5 and 0 in the table, a card with VAT "17" is reported as a faulty
        // rate.
        core::rs().TAB_VATU.stawki = {"23", "8", "5", "0"};
    }
    // Reads the call count written after "NAME " in the call log, 0 if the tool never ran; for a
    // log holding "ONRKASY 21" it returns 21, with atoi stopping at the line end.
    int ile(const std::string& narzedzie) {
        std::string w = wywolania();
        std::size_t p = w.find(narzedzie + " ");
        return p == std::string::npos ? 0 : std::atoi(w.c_str() + p + narzedzie.size() + 1);
    }
    bool bylo(std::string_view t) { return pokazane().find(t) != std::string::npos; }
    // True while either temporary copy, KONFIG_P.TXT or SERWK_P.TXT, is left in the shop folder;
    // the tests expect neither after a success or a failure.
    bool tymczasowe() {
        return std::filesystem::exists(dir_ / "S_1/KONFIG_P.TXT") || std::filesystem::exists(dir_ / "S_1/SERWK_P.TXT");
    }
    // The shop's additional barcodes with their device flags, two cards
    // flagged for checker 1, and a barcode of the first to send.
    void dwie_karty() {
        // KODY.DBF rows tie a 5-character card code (KOD_Z) to a 13-character barcode (KOD_K),
        // with a W_KASIE mark.
        std::vector<xbase::FieldSpec> pola{{"KOD_Z", 'C', 5, 0}, {"KOD_K", 'C', 13, 0}, {"W_KASIE", 'C', 1, 0},
                                           {"KOD_USUN", 'C', 13, 0}};
        // Ten one-character device flags K_1 to K_10, so column K_8 exists for checker 8.
        for (int i = 1; i <= 10; ++i) pola.push_back({"K_" + std::to_string(i), 'C', 1, 0});
        xbase::Table::create(dir_ / "S_1/KODY.DBF", pola).table->close();
        // Card 12 has a barcode and flag "3", card 13 has none and flag "1"; the flags test
        // expects "31" from them before anything is sent.
        karta({{"KOD", "   12"}, {"KOD_KASA", "5901234123457"}, {"SKROT_2", "MLEKO"}, {"VAT", "23"}, {"JAK", "S"},
               {"CENA_D", "3.50"}, {"K_8", "3"}});
        karta({{"KOD", "   13"}, {"SKROT_2", "CHLEB"}, {"VAT", "5"}, {"JAK", "S"}, {"CENA_D", "2.00"}, {"K_8", "1"}});
        // The barcode row's own K_8 is left blank here; after a full send it is expected to become
        // "*".
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "5900000000028"}, {"W_KASIE", "d"}});
    }
};

// The speed is the second colon part of the second tab field. linia_9600 rewrites only that part,
// so the modem field's "19200" survives, and a port field with no speed gives "" and an unchanged
// line.
TEST(LiniaSprawdzarki, OnlyTheSpeedOfThePortFieldChanges) {
    struct {
        const char* linia;
        const char* predkosc;
        const char* po;
    } przypadki[] = {
        {"$8\tCOM1:19200:MUX0:1\t5\tSPRAWDZARKA 1\t", "19200", "$8\tCOM1:9600:MUX0:1\t5\tSPRAWDZARKA 1\t"},
        {"$9\tCOM2:9600:MUX1:2\t5\tSPRAWDZARKA 2\t", "9600", "$9\tCOM2:9600:MUX1:2\t5\tSPRAWDZARKA 2\t"},
        // A modem password "19200" stays as it is.
        {"$8\tCOM1:19200:MUX2:3\t10\tKASA 8\tT1234:19200:60:20:4", "19200",
         "$8\tCOM1:9600:MUX2:3\t10\tKASA 8\tT1234:19200:60:20:4"},
        {"$8\tCOM1\t5\tX\t", "", "$8\tCOM1\t5\tX\t"},
    };
    // Each line is checked by both functions, with the line itself as the failure message.
    for (const auto& p : przypadki) {
        EXPECT_EQ(predkosc_linii(p.linia), p.predkosc) << p.linia;
        EXPECT_EQ(linia_9600(p.linia), p.po) << p.linia;
    }
}

// ONRKASY's answer with the checker's device number in its fourth line; a
// number past the int range once went on, cut, as the device to set.
TEST(NumerSprawdzarki, TakenFromTheFourthLineOnlyWhenItIsADeviceNumber) {
    // The first three lines of the answer stay the same; each case adds its own fourth.
    const std::vector<std::string> poczatek{"#11\tCOM2:19200:MUX0:1\t\t\t10:00:00\tTOWARMAX\t1.00", "#0\tOK",
                                            "#identyfikator domyslny"};
    // Accepted: 1 up to 2147483647, with surrounding spaces trimmed and text after a tab ignored.
    // Refused: 2147483648 and longer numbers that overflow int, zero, negatives, trailing letters,
    // a bare "#" and an empty line.
    const struct {
        const char* czwarta;
        std::optional<std::string> numer;
    } przypadki[] = {
        {"#8", "8"},
        {"# 12 \tdalej", "12"},
        {"#2147483647", "2147483647"},
        {"#2147483648", std::nullopt},
        {"#99999999999999999", std::nullopt},
        {"#0", std::nullopt},
        {"#-3", std::nullopt},
        {"#12a", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.czwarta);
        // A fresh copy for each case, so every answer has exactly four lines.
        std::vector<std::string> wy = poczatek;
        wy.push_back(p.czwarta);
        EXPECT_EQ(numer_sprawdzarki(wy), p.numer);
    }
    // An answer that ends after three lines gives no number at all.
    EXPECT_EQ(numer_sprawdzarki(poczatek), std::nullopt) << "three lines";
}

TEST_F(Sprawdzarka, AResetAnsweredAfterFortySecondsIsTakenOneSilentPastTheLimitFails) {
    // The first twenty ONRKASY calls end with code 21, so the 21st answer is taken; on the frozen
    // clock the expected wait is exactly 40,000 ms.
    scenariusz("ONRKASY 1-20 kod=21\n");
    std::uint64_t od = sys::ticks_ms();
    EXPECT_TRUE(CZEKAJ_NA_RESET(8));
    EXPECT_EQ(sys::ticks_ms() - od, 40'000u);
    EXPECT_EQ(ile("ONRKASY"), 21);
    EXPECT_EQ(ile("KSPRAWDZ"), 1);
    // KONFIG.TXT gives $8 at 19200, yet the day log must show the 9600 line that was actually
    // used.
    EXPECT_NE(czytaj(dziennik_dnia("S_1/")).find("COM1:9600:MUX0:1"), std::string::npos)
        << "the checker is asked at 9600 baud";
    EXPECT_FALSE(tymczasowe());

    // Clears the simulated call records so the second scenario counts ONRKASY from zero.
    std::filesystem::remove_all(dir_ / "S_1/SIM_KASY");
    scenariusz("ONRKASY * kod=21\n");
    od = sys::ticks_ms();
    EXPECT_FALSE(CZEKAJ_NA_RESET(8));
    EXPECT_GE(sys::ticks_ms() - od, kCzasResetu);
    // Every call fails here: one call at the start and one after each kKrokResetu step until
    // kCzasResetu is reached.
    EXPECT_EQ(ile("ONRKASY"), static_cast<int>(kCzasResetu / kKrokResetu) + 1);
    const std::string ekran = pokazane();
    EXPECT_NE(ekran.find("Wystąpił błąd resetowania sprawdzarki:"), std::string::npos);
    EXPECT_NE(ekran.find("BŁĄD NR 21"), std::string::npos);
    EXPECT_FALSE(tymczasowe());

    // Device 7 has no line in KONFIG.TXT, so the wait fails at once with a message.
    EXPECT_FALSE(CZEKAJ_NA_RESET(7));
    EXPECT_TRUE(bylo("Brak urządzenia w pliku konfikuracji"));
}

TEST_F(Sprawdzarka, TheSpeedIsRepairedOnlyAt19200) {
    // $9 is already at 9600: success with no tool call.
    EXPECT_TRUE(NAPRAW_PREDKOSC(9));
    EXPECT_EQ(wywolania(), "");
    EXPECT_TRUE(NAPRAW_PREDKOSC(8));
    EXPECT_EQ(urzadzenie(8, "ZBAJTY"), "$6\t1\r\n");
    // WEJSCIE.TXT holds the three-line header for device 8 followed by the speed command.
    EXPECT_EQ(czytaj(dir_ / "S_1/WEJSCIE.TXT"), "#8\r\n#\r\n#\r\n$6\t1\r\n");
    EXPECT_FALSE(tymczasowe());
    // Every ZBAJTY call fails with code 24, so the repair reports failure and shows the error.
    scenariusz("ZBAJTY * kod=24\n");
    EXPECT_FALSE(NAPRAW_PREDKOSC(8));
    EXPECT_TRUE(bylo("Wystąpił błąd ustawiania prędkości"));
}

TEST_F(Sprawdzarka, TheWholeBaseReplacedFromTheCards) {
    dwie_karty();
    // Two more barcodes: "59-1" for card 12, which is not a valid barcode, and one for card 13
    // with mark "*"; neither reaches PWEJSCIE.TXT.
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "59-1"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   13"}, {"KOD_K", "5900000000035"}, {"W_KASIE", "*"}});
    // "T" confirms the replacement when it asks.
    session_->script().parse("T");
    NAPRAW2_TOWARY();
    EXPECT_TRUE(bylo("ZOSTAŁA ZAKOŃCZONA."));
    EXPECT_EQ(urzadzenie(8, "ZNRKASY"), "$8\r\n");
    std::string baza = urzadzenie(8, "TOW");
    EXPECT_NE(baza.find("$00012\t12... MLEKO        \t"), std::string::npos) << baza;
    // The price 3.50 goes out in hundredths as 350; card 13's 2.00 goes out as 200.
    EXPECT_NE(baza.find("\t5901234123457\t350\t"), std::string::npos) << baza;
    EXPECT_NE(baza.find("\t0000000000000\t200\t"), std::string::npos) << "no barcode: zeros";
    EXPECT_EQ(czytaj(dir_ / "S_1/PWEJSCIE.TXT"), "#8\r\n#\r\n#\r\n$12\t5900000000028\r\n")
        << "only the barcodes to send that pass the register check";
    // After a full send every card's K_8 is blank and CENA_KASA is set.
    auto t = xbase::Table::open(dir_ / "S_1/MA1.DBF", {.shared = true, .read_only = true});
    for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
        EXPECT_EQ(t.table->text(t.table->field_or_throw("K_8")), " ");
        EXPECT_NE(t.table->scaled(t.table->field_or_throw("CENA_KASA")), 0);
    }
    t.table->go(2);
    // Card 13, which had no barcode, gets its own code as KOD_KASA.
    EXPECT_EQ(core::ALLTRIM(t.table->text(t.table->field_or_throw("KOD_KASA"))), "13");
    auto k = xbase::Table::open(dir_ / "S_1/KODY.DBF", {.shared = true, .read_only = true});
    k.table->go(1);
    EXPECT_EQ(k.table->text(k.table->field_or_throw("K_8")), "*");
}

// The cards' flags for the checker are cleared, and the barcodes marked as
// sent, only after the checker took them: a base the checker refused, or a
// tool killed on the way, leaves them pending for the next run.
TEST_F(Sprawdzarka, FlagsClearOnlyAfterTheCheckerTookTheBase) {
    dwie_karty();
    // Builds the cards' K_8 flags in record order, then "|", then the first barcode row's K_8; it
    // starts as "31| ".
    auto flagi = [&] {
        std::string f;
        auto t = xbase::Table::open(dir_ / "S_1/MA1.DBF", {.shared = true, .read_only = true});
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) f += t.table->text(t.table->field_or_throw("K_8"));
        auto k = xbase::Table::open(dir_ / "S_1/KODY.DBF", {.shared = true, .read_only = true});
        k.table->go(1);
        return f + "|" + k.table->text(k.table->field_or_throw("K_8"));
    };
    struct {
        const char* nazwa;
        const char* scenariusz;
        const char* flagi;  // the cards' K_8, then the barcode row's
    } przypadki[] = {
        {"base refused", "ZBPTOWAR * kod=24\n", "31| "},
        {"base tool killed", "ZBPTOWAR * zabity\n", "31| "},
        {"barcodes refused", "ZDBARKOD * kod=24\n", "  | "},
        {"all taken", "", "  |*"},
    };
    // The cases share one folder and run in order. "barcodes refused" starts from the untouched
    // "31| " left by the two refusals before it, and "all taken" starts from its blank cards.
    for (const auto& p : przypadki) {
        scenariusz(p.scenariusz);
        session_->script().parse("T");
        NAPRAW2_TOWARY();
        EXPECT_EQ(flagi(), p.flagi) << p.nazwa;
    }
}

TEST_F(Sprawdzarka, FaultyCardsAreListedAndNothingIsSent) {
    struct {
        const char* nazwa;
        Pola karta;
        const char* blad;
    } przypadki[] = {
        {"a rate the table lacks", {{"KOD", "1"}, {"VAT", "17"}, {"SKROT_2", "A"}}, "BŁĘDNA STAWKA VAT"},
        {"a barcode with a wrong check digit", {{"KOD", "2"}, {"VAT", "23"}, {"KOD_KASA", "5901234123458"}, {"SKROT_2", "B"}},
         "BŁĘDNY KOD KRESKOWY"},
        {"a name not in register form", {{"KOD", "3"}, {"VAT", "ZW"}, {"SKROT_2", "mleko 2%"}}, "BŁĘDNA NAZWA DLA KASY"},
    };
    for (const auto& p : przypadki) {
        // Each case starts from an empty MA1 holding only its one faulty card.
        std::filesystem::remove(dir_ / "S_1/MA1.DBF");
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "MA{n}"), chain_, {1, false, false});
        karta(p.karta);
        bool lista = false;
        // "T" starts the check. The callback records whether the error list shows this case's
        // message before F10 leaves it.
        session_->script().parse("T").then([&] { lista = session_->dump().find(p.blad) != std::string::npos; })
            .parse("{F10}");
        pokazane();
        NAPRAW2_TOWARY();
        EXPECT_TRUE(lista) << p.nazwa;
        EXPECT_TRUE(bylo("I PONÓW OPERACJĘ")) << p.nazwa;
        // No tool runs while any card is faulty.
        EXPECT_EQ(wywolania(), "") << p.nazwa;
    }
    // No checker on the shop; "N" leaves at once.
    konfig({{"K_8", " "}});
    session_->script().parse("T");
    NAPRAW2_TOWARY();
    EXPECT_TRUE(bylo("Brak zdefiniowanych sprawdzarek"));
    // Answering "N" ends before any analysis is shown.
    session_->script().parse("N");
    NAPRAW2_TOWARY();
    EXPECT_FALSE(bylo("ANALIZA"));
}

}  // namespace
}  // namespace torva::devices
