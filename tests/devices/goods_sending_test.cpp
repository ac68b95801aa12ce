/*
 * Tests the building and checking of a register goods record, the price change ZM_CEN, the sending
 * run WERYFIKACJA, the repricing quantity, and the sending of extra barcodes. The record tests
 * feed rekord_towaru and zgodny_odczyt a KontekstRekordu with rate lists and units, and check
 * single tab-separated fields by their ELEMENT number. The fixture tests set up KONFIG, cards and
 * simulated register files. Scenario files make the tools fail. The tests then read back the
 * device flags on cards, the SIM_KASY files, tool call counts, and the documents written:
 * PRZECENY, OB1, DOWODY, NUMERY and LOG.
 */
#include "catalogue/table_use.h"
#include "devices/goods_record.h"
#include "devices/extra_barcodes.h"
#include "devices/goods_sending.h"
#include "core/codepages.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "tests/devices/goods_fixture.h"

namespace torva::devices::testing {
namespace {

using namespace torva::text::literals;

// One record case: the card, whether the 2019 order applies, which field of the record to check by
// its ELEMENT number, the text expected there, and whether the record agrees when read back.
struct PrzypadekRekordu {
    const char* nazwa;
    KartaKasy karta;
    bool po_2019;
    int pole;
    const char* oczekiwane;
    bool zgodny = true;  // the record read back agrees with the card
};

TEST(RekordTowaru, FieldsOfTheGoodsRecord) {
    KontekstRekordu kx;
    // Field 3 is taken from this list; the cases show "5", fourth here, giving 4, and a rate
    // absent from it giving 1.
    kx.stawki = {"23", "8", "0", "5", "4", "ZW"};
    kx.jednostki = {"SZT", "KG", "L"};
    // Padded to 16 entries; "KG " on the card gives unit index 2, and a unit not among them gives
    // 1.
    kx.jednostki.resize(16);
    // The group in field 4 follows a rate's place in this table, as the cases show: "8" is second
    // here, giving group 2 by pieces or 10 by weight.
    kx.tab_vatu.stawki = {"23", "8", "5", "4"};
    // kk defaults to "123", the card's own code, so field 8 is "0" unless a real barcode is
    // passed.
    auto karta = [](const char* vat, const char* jak, const char* g15 = "", const char* kk = "123") {
        KartaKasy k;
        k.kod = "  123";
        k.skrot_2 = "MLEKO 2";
        k.vat = vat;
        k.jak = jak;
        k.grupa_15 = g15;
        k.jednostka = "KG ";
        k.kod_kasa = kk;
        // 12.50, written into field 9 as 1250 grosze.
        k.cena_d = core::Decimal(1250, 2);
        return k;
    };
    const PrzypadekRekordu przypadki[] = {
        {"weight in slot 2 -> group 10", karta("8", "W"), false, 4, "10"},
        {"pieces in slot 2 -> group 2", karta("8", "S"), false, 4, "2"},
        {"rate 0 -> group 3", karta("0", "S"), false, 4, "3"},
        {"third slot -> group 6", karta("5", "S"), false, 4, "6"},
        {"fourth slot -> group 4", karta("4", "S"), false, 4, "4"},
        {"exempt weighed -> 13", karta("ZW", "W"), false, 4, "13"},
        {"GRUPA_15 wins over the rate", karta("8", "W", "*"), false, 4, "15"},
        {"barcode above MAX_PLU", karta("23", "S", "", "5900000000011"), false, 8, "5900000000011"},
        {"barcode equal to the code", karta("23", "S", "", "123"), false, 8, "0"},
        {"ZW before the 2019 order", karta("ZW", "S"), false, 3, "7"},
        {"ZW after the 2019 order", karta("ZW", "S"), true, 3, "5"},
        {"a listed rate", karta("5", "S"), false, 3, "4"},
        {"a rate missing from the list: the first slot's", karta("7", "S"), false, 3, "1", false},
        {"precision by pieces", karta("23", "s"), false, 5, "0"},
        {"precision by weight", karta("23", "W"), false, 5, "3"},
        {"unit index", karta("23", "S"), false, 6, "2"},
        {"price in grosze", karta("23", "S"), false, 9, "1250"},
        {"name: dotted code, blank, register name, blank", karta("23", "S"), false, 2, "123.. MLEKO 2      "},
        {"not packaging", karta("23", "S"), false, 10, "0             "},
    };
    // Besides its own field, each case checks field 1 (code 123 zero-padded to 00123), field 7
    // (always "0" here) and the read-back agreement.
    for (const auto& p : przypadki) {
        kx.po_zmianie_2019 = p.po_2019;
        std::string r = rekord_towaru(p.karta, kx);
        EXPECT_EQ(ELEMENT(r, p.pole), p.oczekiwane) << p.nazwa << ": " << r;
        EXPECT_EQ(ELEMENT(r, 1), "00123") << p.nazwa;
        EXPECT_EQ(ELEMENT(r, 7), "0") << p.nazwa;
        // What the record says, read back, agrees with the card.
        EXPECT_EQ(zgodny_odczyt(r, p.karta, kx, false), p.zgodny) << p.nazwa;
    }
    KartaKasy o = karta("23", "S");
    o.rodzajt = "O";
    // A card of kind "O" sets field 10 to 1.
    EXPECT_EQ(ELEMENT(rekord_towaru(o, kx), 10), "1");
    KartaKasy u = karta("23", "S");
    u.jednostka = "XYZ";
    EXPECT_EQ(ELEMENT(rekord_towaru(u, kx), 6), "1") << "a unit outside the first 16";
    KartaKasy n = karta("23", "S");
    n.skrot_2 = "ŁÓDŹ"_mz;
    // The name field is 19 characters wide: "123.. " (6) plus a 4-letter name plus 9 blanks,
    // matching the 13 + 6 of the MLEKO case.
    EXPECT_EQ(ELEMENT(rekord_towaru(n, kx), 2), core::POL("123.. ŁÓDŹ"_mz, 2, 3) + "         ") << "852 on the wire";
}

TEST(RekordTowaru, AReadBackThatDiffersInOneFieldIsRefused) {
    KontekstRekordu kx;
    kx.stawki = {"23", "8", "0", "5", "4", "ZW"};
    kx.jednostki = {"SZT", "KG"};
    kx.jednostki.resize(16);
    kx.tab_vatu.stawki = {"23", "8", "5", "4"};
    KartaKasy k;
    k.kod = "   77";
    k.skrot_2 = "CHLEB";
    k.vat = "8";
    k.jak = "S";
    k.jednostka = "SZT";
    k.kod_kasa = "5900000000011";
    k.cena_d = core::Decimal(399, 2);
    // Every altered record below starts from this one.
    const std::string dobry = rekord_towaru(k, kx);
    // Rebuilds the record from its ten fields with field n replaced, joined by tabs behind "$".
    auto zmien = [&](int n, const std::string& v) {
        std::vector<std::string> f;
        for (int i = 1; i <= 10; ++i) f.push_back(ELEMENT(dobry, i));
        f[static_cast<std::size_t>(n - 1)] = v;
        std::string l = "$";
        for (std::size_t i = 0; i < f.size(); ++i) l += (i ? "\t" : "") + f[i];
        return l;
    };
    struct P {
        const char* nazwa;
        int pole;
        const char* wartosc;
        bool rejestr, sprawdzarka;  // agrees for a register / for a checker
    } przypadki[] = {
        {"another barcode", 8, "5900000000028", false, false},
        {"another name", 2, "00077 BULKA        ", false, false},
        {"another price", 9, "400", false, false},
        {"another unit", 6, "2", false, false},
        {"another rate", 3, "1", false, true},
        {"by weight", 5, "3", false, true},
        {"packaging", 10, "1", false, true},
        {"group 15 for a card without it", 4, "15", false, true},
    };
    // Rate, weight, packaging and group-15 differences are accepted only with the checker flag;
    // barcode, name, price and unit differences fail either way.
    for (const auto& p : przypadki) {
        EXPECT_EQ(zgodny_odczyt(zmien(p.pole, p.wartosc), k, kx, false), p.rejestr) << p.nazwa;
        EXPECT_EQ(zgodny_odczyt(zmien(p.pole, p.wartosc), k, kx, true), p.sprawdzarka) << p.nazwa;
    }
    // rekord_towaru writes "0" for a barcode equal to the code, yet reading back "77" for card
    // code 77 still agrees.
    k.kod_kasa = "77";
    EXPECT_TRUE(zgodny_odczyt(zmien(8, "77"), k, kx, false)) << "the internal code read back as itself";
}

// Fixture for ZM_CEN, which works on the goods card current in the open table.
class ZmianaCeny : public SklepTest {
protected:
    // The card of `kod` current in the shop's goods cards, opened as the
    // repricing has them.
    bool otworz_karte(int kod) {
        // The goods table is opened in work area 0 under the KARTOTEKA alias with its index; false
        // if the open or szukaj_kodu fails.
        core::obszary().select(0);
        core::OpcjeOtwarcia op;
        op.alias = core::rs().KARTOTEKA;
        op.indeks = true;
        if (!core::OTWORZ_DBF("S_1/MA1", true, 5, op)) return false;
        return catalogue::szukaj_kodu(*core::obszary().table(), core::rs().KODY, kod);
    }
    // A device that holds the card's record as a previous sending left it.
    void w_urzadzeniu(int slot, const std::string& rekord) {
        // Overwrites the device file with exactly one record ending in CRLF.
        pisz(dir_ / "S_1" / "SIM_KASY" / ("KASA" + std::to_string(slot) + ".TOW"), rekord + "\r\n");
    }
};

TEST_F(ZmianaCeny, TheNewPriceReachesTheFlaggedDevicesAndIsRecordedInTheDaysDocument) {
    konfig({1, 2, 8});
    // Card 12 is flagged only for slots 1 and 8, so register 2 must get nothing.
    karta({{"KOD", "12"}, {"VAT", "23"}, {"CENA_D", "12.50"}, {"CENA_KASA", "10.00"}, {"K_1", "3"}, {"K_8", "3"}});
    karta({{"KOD", "13"}, {"VAT", "8"}, {"CENA_D", "4.00"}, {"CENA_KASA", "5.00"}, {"K_1", "3"}});
    w_urzadzeniu(1, "$00012\tx\t1\t1\t0\t1\t0\t0\t1000\t0");
    // Replaces the slot 1 file written just above, so that it also holds code 13 for the second
    // price change.
    pisz(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW",
         "$00012\tx\t1\t1\t0\t1\t0\t0\t1000\t0\r\n$00013\ty\t2\t2\t0\t1\t0\t0\t500\t0\r\n");
    w_urzadzeniu(8, "$00012\tx\t1\t1\t0\t1\t0\t0\t1000\t0");

    ASSERT_TRUE(otworz_karte(12));
    // Decimal(5000, 3) and Decimal(4000, 3) are 5.000 and 4.000, which appear as ILOSC_S and
    // ILOSC_N in PRZECENY; 0 means success.
    EXPECT_EQ(ZM_CEN(nullptr, true, core::Decimal(5000, 3), core::Decimal(4000, 3)), 0);
    EXPECT_EQ(ELEMENT(w_kasie(1)[12], 9), "1250");
    EXPECT_EQ(ELEMENT(w_kasie(8)[12], 9), "1250");
    EXPECT_TRUE(w_kasie(2).empty()) << "register 2 was not flagged";
    core::obszary().close_all();
    Pola k = karta_kodu(12, {"K_1", "K_2", "K_8", "CENA_KASA"});
    EXPECT_EQ(k["K_1"], "");
    EXPECT_EQ(k["K_8"], "");
    // Once the devices are done, CENA_KASA takes the new price of the day.
    EXPECT_EQ(k["CENA_KASA"], "12.50");

    // A second price on the same day joins the day's document.
    ASSERT_TRUE(otworz_karte(13));
    // Decimal(2, 0) is a quantity of 2, which gives the 2 x -1.00 line of the day's document.
    EXPECT_EQ(ZM_CEN(nullptr, true, core::Decimal(2, 0), core::Decimal(2, 0)), 0);
    core::obszary().close_all();
    EXPECT_EQ(ELEMENT(w_kasie(1)[13], 9), "400");

    const std::string dzis = sys::today().text();
    auto przeceny = rekordy("S_1/PRZECENY.DBF", {"KOD", "DATA", "ILOSC_S", "ILOSC_N", "CENA_S", "CENA_N", "STER"});
    ASSERT_EQ(przeceny.size(), 2u);
    // CENA_S is the old CENA_KASA (10.00) and CENA_N the new CENA_D (12.50).
    EXPECT_EQ(przeceny[0], (Pola{{"KOD", "12"}, {"DATA", dzis}, {"ILOSC_S", "5.000"}, {"ILOSC_N", "4.000"},
                                 {"CENA_S", "10.00"}, {"CENA_N", "12.50"}, {"STER", "*"}}));
    auto obrot = rekordy("S_1/OB1.DBF", {"KOD", "TRESC", "DOWOD", "ILOSC", "CENA_D", "CENA_Z", "RO", "VAT"});
    ASSERT_EQ(obrot.size(), 2u);
    // The turnover row carries the new quantity, the new price in CENA_D and the old one in
    // CENA_Z, under RO "c".
    EXPECT_EQ(obrot[0], (Pola{{"KOD", "12"}, {"TRESC", "ZM_CE"}, {"DOWOD", "1"}, {"ILOSC", "4.000"},
                              {"CENA_D", "12.50"}, {"CENA_Z", "10.00"}, {"RO", "c"}, {"VAT", "23"}}));
    auto dowody = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "RO", "DATA", "NUMER", "TOWARY_D", "VAT_D"});
    ASSERT_EQ(dowody.size(), 1u) << "one document a day";
    // 4 x 2.50 at 23 % and 2 x -1.00 at 8 %: 10.00 - 2.00; VAT 1.87 - 0.15.
    EXPECT_EQ(dowody[0], (Pola{{"KONTRAHENT", "ZM_CE"}, {"RO", "c"}, {"DATA", dzis}, {"NUMER", "1"},
                               {"TOWARY_D", "8.00"}, {"VAT_D", "1.72"}}));
    // The repricing counter matches the day's document number, 1.
    EXPECT_EQ(rekordy("S_1/NUMERY.DBF", {"PRZECENY"})[0]["PRZECENY"], "1");
    // Each price change leaves a LOG row with "*" on each device slot it reached.
    auto log = rekordy("S_1/GRAFIKA/LOG.DBF", {"KOD", "K_1", "K_8", "CENA_D"});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (Pola{{"KOD", "12"}, {"K_1", "*"}, {"K_8", "*"}, {"CENA_D", "12.50"}}));
}

TEST_F(ZmianaCeny, WithTheReadBackAPriceTheDeviceDidNotKeepIsSentThreeTimesAndTheFlagStays) {
    konfig({1});
    karta({{"KOD", "12"}, {"CENA_D", "12.50"}, {"CENA_KASA", "10.00"}, {"K_1", "3"}});
    w_urzadzeniu(1, "$00012\tx\t1\t1\t0\t1\t0\t0\t1000\t0");
    // An empty SPRAWDZ file in the root turns the read-back on.
    pisz(dir_ / "SPRAWDZ", "");
    // ZCTOWAR reports every price unsaved, so each read-back disagrees.
    scenariusz("ZCTOWAR * niezapisany\n");
    ASSERT_TRUE(otworz_karte(12));
    // 2 is returned when a device did not keep the price.
    EXPECT_EQ(ZM_CEN(nullptr, true, core::Decimal(1, 0), core::Decimal(1, 0)), 2);
    core::obszary().close_all();
    EXPECT_EQ(wywolania("ZCTOWAR"), 3);
    // Each of the three sends is followed by a read-back through OTOWAR.
    EXPECT_EQ(wywolania("OTOWAR"), 3);
    EXPECT_NE(pokazane().find("NA KASIE 1 CENA NIE ZAMIENIONA"), std::string::npos);
    Pola k = karta_kodu(12, {"K_1", "CENA_KASA"});
    EXPECT_EQ(k["K_1"], "3") << "the flag stays for the next run";
    // On failure the card keeps its old CENA_KASA and no PRZECENY row is written.
    EXPECT_EQ(k["CENA_KASA"], "10.00");
    EXPECT_TRUE(rekordy("S_1/PRZECENY.DBF", {"KOD"}).empty());

    // The device takes it the next time: the read-back agrees.
    std::filesystem::remove(dir_ / "SIM_NARZEDZIA.TXT");
    ASSERT_TRUE(otworz_karte(12));
    EXPECT_EQ(ZM_CEN(nullptr, true, core::Decimal(1, 0), core::Decimal(1, 0)), 0);
    core::obszary().close_all();
    EXPECT_EQ(karta_kodu(12, {"K_1"})["K_1"], "");
    EXPECT_EQ(ELEMENT(w_kasie(1)[12], 9), "1250");
}

TEST_F(ZmianaCeny, AToolErrorStopsTheChangeAndACodeTheDeviceLacksIsNamed) {
    konfig({1});
    karta({{"KOD", "12"}, {"CENA_D", "12.50"}, {"K_1", "3"}});
    ASSERT_TRUE(otworz_karte(12));
    // The device never had the card: the price change answers 202.
    EXPECT_EQ(ZM_CEN(nullptr, false, {}, {}), 2);
    core::obszary().close_all();
    EXPECT_NE(pokazane().find("NUMER Z NIEZDEFINIOWANYM TOWAREM"), std::string::npos);
    // The flag stays, so the next run tries again.
    EXPECT_EQ(karta_kodu(12, {"K_1"})["K_1"], "3");
}

}  // namespace
}  // namespace torva::devices::testing

namespace torva::devices::testing {
namespace {

// Fixture for WERYFIKACJA; kody_w_kasie returns a register's barcode file as raw text.
class Weryfikacja : public SklepTest {
protected:
    void kody_z_flagami() { KODY_ELZAB(3); }
    std::string kody_w_kasie(int slot) {
        return czytaj(dir_ / "S_1" / "SIM_KASY" / ("KASA" + std::to_string(slot) + ".BAR"));
    }
};

TEST_F(Weryfikacja, NewGoodsSkipARegisterFlaggedForAWholeReloadAndTheFirstRunOnlyAddsTheBarcodeFlags) {
    konfig({1, 2});
    // Per the test name, K_1 "1" asks for a whole reload of register 1, while K_2 "2" sends just
    // this card to register 2.
    karta({{"KOD", "12"}, {"KOD_KASA", "5900000000011"}, {"CENA_D", "3.50"}, {"CENA_KASA", "0"}, {"K_1", "1"},
           {"K_2", "2"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "5900000000028"}, {"W_KASIE", "d"}});
    WERYFIKACJA("2");
    EXPECT_NE(pokazane().find("Wysłano do urządzeń sklepu towarów: 1"), std::string::npos) << "the closing line";
    EXPECT_TRUE(w_kasie(1).empty()) << "register 1 waits for the whole reload";
    ASSERT_EQ(w_kasie(2).count(12), 1u);
    // Field 8 carries the card's KOD_KASA because it differs from the code.
    EXPECT_EQ(ELEMENT(w_kasie(2)[12], 8), "5900000000011");
    Pola k = karta_kodu(12, {"K_1", "K_2", "CENA_KASA"});
    EXPECT_EQ(k["K_1"], "1");
    EXPECT_EQ(k["K_2"], "");
    // CENA_KASA takes CENA_D even though it was "0" before.
    EXPECT_EQ(k["CENA_KASA"], "3.50");
    // KODY had no device flags: they are added and nothing is sent this time.
    auto t = xbase::Table::open(dir_ / "S_1" / "KODY.DBF", {true, true});
    EXPECT_GE(t.table->field_index("K_10"), 0);
    EXPECT_EQ(t.table->record_count(), 1u);
    t.table->close();
    EXPECT_EQ(wywolania("ZDBARKOD"), 0);

    // The next run sends the additional barcode to the register that lacks it.
    WERYFIKACJA("2");
    // Barcode lines use the bare code, "$12", not the five-digit form of the goods file.
    EXPECT_NE(kody_w_kasie(2).find("$12\t5900000000028"), std::string::npos);
    EXPECT_NE(kody_w_kasie(1).find("$12\t5900000000028"), std::string::npos)
        << "barcodes go to every register without the flag";
    auto kody = rekordy("S_1/KODY.DBF", {"K_1", "K_2"});
    // After sending, a register's flag column in KODY is set to "*".
    EXPECT_EQ(kody[0]["K_2"], "*");
}

TEST_F(Weryfikacja, AWholeReloadDeletesFirstAndARemovedBarcodeLeavesTheRegisters) {
    konfig({1});
    kody_z_flagami();
    karta({{"KOD", "12"}, {"CENA_D", "3.50"}, {"K_1", "1"}});
    // The register holds an old record for 12 and the barcode that KODY marks for removal.
    pisz(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW", "$00012\tstary\t1\t1\t0\t1\t0\t0\t100\t0\r\n");
    pisz(dir_ / "S_1" / "SIM_KASY" / "KASA1.BAR", "$12\t5900000000035\r\n");
    // W_KASIE "k" with KOD_USUN set marks the barcode as waiting to leave the registers, and K_1
    // "*" marks register 1 as holding it.
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_USUN", "5900000000035"}, {"W_KASIE", "k"}, {"K_1", "*"}});
    WERYFIKACJA("1");
    // One deletion before the reload, with DRUKRAP run once for its report.
    EXPECT_EQ(wywolania("KTOWAR"), 1) << "the card flagged 1 is deleted first";
    EXPECT_EQ(wywolania("DRUKRAP"), 1);
    EXPECT_EQ(ELEMENT(w_kasie(1)[12], 9), "350");
    EXPECT_EQ(kody_w_kasie(1).find("5900000000035"), std::string::npos);
    auto kody = rekordy("S_1/KODY.DBF", {"W_KASIE", "K_1"});
    // The removed barcode's row goes back to "*", and the register flag clears.
    EXPECT_EQ(kody[0]["W_KASIE"], "*");
    EXPECT_EQ(kody[0]["K_1"], "");
}

TEST_F(Weryfikacja, AWholeReloadWaitsForTheFiscalReportAndForThePrinter) {
    konfig({1, 2});
    karta({{"KOD", "12"}, {"CENA_D", "3.50"}, {"K_1", "1"}});
    // Register 2 reports an open receipt, which blocks the whole reload for register 1 as well.
    scenariusz("ONRPARAG 2 otwarty\n");
    WERYFIKACJA("1");
    EXPECT_NE(pokazane().find("PO RAPORCIE FISKALNYM"), std::string::npos);
    EXPECT_EQ(wywolania("KSPROP"), 0);
    EXPECT_EQ(wywolania("KTOWAR"), 0) << "nothing is deleted while a receipt is open";
    EXPECT_EQ(karta_kodu(12, {"K_1"})["K_1"], "1");

    // The counters of both registers cleared, the printer waited for while
    // it prints the deletion report.
    scenariusz("OSTATUS 1 zajeta\n");
    WERYFIKACJA("1");
    // KSPROP runs once per register.
    EXPECT_EQ(wywolania("KSPROP"), 2);
    EXPECT_EQ(wywolania("KTOWAR"), 1);
    EXPECT_EQ(wywolania("OSTATUS"), 3) << "register 1 asked twice, register 2 once";
    EXPECT_EQ(ELEMENT(w_kasie(1)[12], 9), "350");
    EXPECT_EQ(karta_kodu(12, {"K_1"})["K_1"], "");
}

TEST_F(Weryfikacja, WithTheReadBackAMismatchIsSentThreeTimesAndTheFlagKept) {
    konfig({1});
    kody_z_flagami();
    karta({{"KOD", "12"}, {"CENA_D", "3.50"}, {"K_1", "2"}});
    pisz(dir_ / "SPRAWDZ", "");
    // Every ZTOWAR send is reported unsaved, so the read-back never agrees.
    scenariusz("ZTOWAR * niezapisany\n");
    WERYFIKACJA("2");
    EXPECT_EQ(wywolania("ZTOWAR"), 3);
    EXPECT_NE(pokazane().find("NIE ZOSTAŁ ZAMIENIONY"), std::string::npos);
    // The card keeps its flag 2 for the next run.
    EXPECT_EQ(karta_kodu(12, {"K_1"})["K_1"], "2");
    std::filesystem::remove(dir_ / "SIM_NARZEDZIA.TXT");
    WERYFIKACJA("2");
    EXPECT_EQ(karta_kodu(12, {"K_1"})["K_1"], "") << "read back alike: the flag clears";
}

TEST_F(Weryfikacja, NewPricesOfTheDayAreListedAndSentWithTheQuantityAsked) {
    konfig({1});
    kody_z_flagami();
    // ILOSCK2 is the stock that the repricing prompt offers, 7.000.
    karta({{"KOD", "12"}, {"CENA_D", "4.00"}, {"CENA_KASA", "3.00"}, {"ILOSCK2", "7.000"}, {"K_1", "3"}});
    pisz(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW", "$00012\tx\t1\t1\t0\t1\t0\t0\t300\t0\r\n");
    bool lista = false;
    // The callback runs after the keys and captures whether the price list was on screen.
    session_->script().then([&] { lista = session_->dump().find("DO ZMIANY CEN") != std::string::npos; }).parse(
        "{F2}{Enter}");
    WERYFIKACJA("3");
    EXPECT_TRUE(lista);
    EXPECT_EQ(ELEMENT(w_kasie(1)[12], 9), "400");
    auto p = rekordy("S_1/PRZECENY.DBF", {"KOD", "ILOSC_S", "ILOSC_N", "CENA_S", "CENA_N"});
    ASSERT_EQ(p.size(), 1u);
    // With no delivery, both quantities equal the stock of 7.000.
    EXPECT_EQ(p[0], (Pola{{"KOD", "12"}, {"ILOSC_S", "7.000"}, {"ILOSC_N", "7.000"}, {"CENA_S", "3.00"},
                          {"CENA_N", "4.00"}}));
    EXPECT_EQ(karta_kodu(12, {"K_1"})["K_1"], "");

    // Esc in the list sends nothing.
    karta({{"KOD", "13"}, {"CENA_D", "2.00"}, {"K_1", "3"}});
    // Esc closes the price list, so card 13 stays flagged 3.
    session_->script().parse("{Esc}");
    WERYFIKACJA("3");
    EXPECT_EQ(karta_kodu(13, {"K_1"})["K_1"], "3");
}

}  // namespace
}  // namespace torva::devices::testing

namespace torva::devices::testing {
namespace {

// Fixture for the quantity offered when repricing a card.
class DoPrzeceny : public SklepTest {};

// The quantity offered for repricing is the stock less what came with the
// latest delivery day at the new price.
TEST_F(DoPrzeceny, TheLatestDeliveryAtTheNewPriceIsLeftOut) {
    // One case: the deliveries booked in OB1 for a card with stock 10.000 and new price 4.00, and
    // the ILOSC_N expected.
    struct Przypadek {
        const char* nazwa;
        std::vector<Pola> dostawy;
        const char* ilosc_n;  // the quantity the prompt offers
    } przypadki[] = {
        {"no delivery", {}, "10.000"},
        {"the latest day at the new price, two rows",
         {{{"DATA", "20231201"}, {"CENA_D", "3.00"}, {"ILOSC", "5"}},
          {{"DATA", "20240101"}, {"CENA_D", "4.00"}, {"ILOSC", "4"}},
          {{"DATA", "20240101"}, {"CENA_D", "4.00"}, {"ILOSC", "2"}}},
         "4.000"},
        {"the latest day at another price",
         {{{"DATA", "20231201"}, {"CENA_D", "4.00"}, {"ILOSC", "5"}},
          {{"DATA", "20240101"}, {"CENA_D", "3.50"}, {"ILOSC", "4"}}},
         "10.000"},
        {"a return is no delivery",
         {{{"DATA", "20240101"}, {"CENA_D", "4.00"}, {"ILOSC", "3"}},
          {{"DATA", "20240102"}, {"CENA_D", "4.00"}, {"ILOSC", "-1"}}},
         "7.000"},
    };
    konfig({1});
    KODY_ELZAB(3);
    // Each case gets a fresh code (101 to 104), so the last PRZECENY row belongs to that case.
    int kod = 100;
    for (const auto& p : przypadki) {
        ++kod;
        const std::string k = core::pad_left(std::to_string(kod), 5);
        karta({{"KOD", k}, {"CENA_D", "4.00"}, {"CENA_KASA", "3.00"}, {"ILOSCK2", "10.000"}, {"K_1", "3"}});
        for (Pola d : p.dostawy) {
            d["KOD"] = k;
            d["RO"] = "p";
            dopisz("S_1/OB1.DBF", d);
        }
        // The register file is replaced to hold only this case's code, zero-padded to five digits,
        // at the old price of 3.00.
        pisz(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW",
             "$" + core::pad_left(std::to_string(kod), 5, '0') + "\tx\t1\t1\t0\t1\t0\t0\t300\t0\r\n");
        session_->script().parse("{F2}{Enter}");
        WERYFIKACJA("3");
        auto przeceny = rekordy("S_1/PRZECENY.DBF", {"KOD", "ILOSC_N"});
        ASSERT_FALSE(przeceny.empty()) << p.nazwa;
        EXPECT_EQ(przeceny.back()["KOD"], std::to_string(kod)) << p.nazwa;
        EXPECT_EQ(przeceny.back()["ILOSC_N"], p.ilosc_n) << p.nazwa;
    }
}

class DodatkoweBarkody : public SklepTest {};

TEST_F(DodatkoweBarkody, TheChosenRegisterGetsEveryFitBarcodeAnew) {
    konfig({1, 2});
    KODY_ELZAB(3);
    // A stale record on register 2 that the sending must replace, not keep.
    pisz(dir_ / "S_1" / "SIM_KASY" / "KASA2.BAR", "$99\t123456789\r\n");
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   12"}, {"KOD_K", "5900000000011"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   13"}, {"KOD_K", "12-34"}, {"W_KASIE", "d"}});
    // Among these rows only code 12 is expected to reach the register; the dashed barcode, code
    // 40000, W_KASIE "k" and the blank barcode are all left out.
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "40000"}, {"KOD_K", "5900000000028"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   14"}, {"KOD_K", "5900000000035"}, {"W_KASIE", "k"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "   15"}, {"KOD_K", " "}, {"W_KASIE", "d"}});
    // T confirms, Down moves to the second register and Enter chooses it.
    session_->script().parse("{wait 1}T{Down}{Enter}");
    DODATKOWE_BARKODY();
    EXPECT_EQ(czytaj(dir_ / "S_1" / "SIM_KASY" / "KASA2.BAR"), "$12\t5900000000011\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "SIM_KASY" / "KASA1.BAR")) << "only the chosen register";

    // Not confirmed: nothing goes.
    session_->script().parse("{wait 1}N");
    DODATKOWE_BARKODY();
    // The count covers both calls; only the confirmed first run reached KDBARMAX.
    EXPECT_EQ(wywolania("KDBARMAX"), 1);
}

}  // namespace
}  // namespace torva::devices::testing
