// The Posnet layer against the simulated registers: in process, and over the
// loopback network through the network client and the stand-in's server.
#include "devices/posnet.h"
#include "devices/posnet_network.h"
#include "devices/tool_files.h"
#include "sim/posnet_sim.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include "devices_fixture.h"

#include <functional>

namespace torva::devices {
namespace {

using namespace torva::text::literals;
using testing::DevicesTest;
using Z = PosnetZadanie;

// A receipt of one goods line.
sim::PosnetKasa::Paragon paragon(long plu, long ilosc) {
    // Quantities are in thousandths, so 1000 is one unit.
    sim::PosnetKasa::Paragon p;
    p.towary.push_back({plu, ilosc});
    return p;
}

class PosnetTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        sim_ = std::make_shared<sim::PosnetSymulator>();
        kasa_ = &sim_->dodaj_kase("192.168.1.10", "6666", "2");
        ustaw_biblioteke_posnet(sim_);
    }
    void TearDown() override {
        // The connection is ended while the simulator is still installed, and only then is the
        // library removed.
        ZAKONCZ_POSNET();
        ustaw_biblioteke_posnet(nullptr);
        DevicesTest::TearDown();
    }
    KasaPosnet kasa(std::string slot = "2") const { return {slot, "P", "192.168.001.010", "6666"}; }
    // This is the readout file of register slot 2, which the buffer reads append to.
    std::string plik() const { return czytaj(dir_ / "S_1" / "ODCZYTY" / "Z_KASYP.2"); }

    std::shared_ptr<sim::PosnetSymulator> sim_;
    sim::PosnetKasa* kasa_ = nullptr;
};

// A connection sets a non-zero handle and opens one link, and ending it closes the link and zeroes
// the handle. Debug is off until a POS_LOG.QL file exists.
TEST_F(PosnetTest, ConnectsToTheAddressWithoutLeadingZerosAndChecksTheNumber) {
    ASSERT_TRUE(INICJUJ_POSNET(kasa()));
    EXPECT_NE(core::rs().HLOCALDEVICE, 0u);
    EXPECT_EQ(sim_->otwarte(), 1);
    EXPECT_FALSE(sim_->debug);
    EXPECT_EQ(sim_->plik_debug, "Posnet_log.txt");
    ZAKONCZ_POSNET();
    EXPECT_EQ(sim_->otwarte(), 0);
    EXPECT_EQ(core::rs().HLOCALDEVICE, 0u);

    pisz(dir_ / "POS_LOG.QL", "");
    ASSERT_TRUE(INICJUJ_POSNET(kasa()));
    EXPECT_TRUE(sim_->debug);
}

// Both failures close whatever was opened. The number-check status is shown as an unknown error.
TEST_F(PosnetTest, ConnectionFailuresAreShownAndLeaveNothingOpen) {
    KasaPosnet nieznana{"2", "P", "192.168.001.011", "6666"};
    EXPECT_FALSE(INICJUJ_POSNET(nieznana));
    EXPECT_NE(pokazane().find("Błąd otwarcia portu sieciowego !"), std::string::npos);
    EXPECT_EQ(sim_->otwarte(), 0);

    kasa_->bledy[Z::NumerKasy] = 4391701;
    EXPECT_FALSE(INICJUJ_POSNET(kasa()));
    EXPECT_NE(pokazane().find("4391701 -  NIEZNANY BŁĄD"), std::string::npos);
    EXPECT_EQ(sim_->otwarte(), 0);
    // Only the number check is skipped when asked.
    kasa_->numer = "4";
    // With the second argument true, a register numbered 4 is accepted in slot 2.
    EXPECT_TRUE(INICJUJ_POSNET(kasa(), true));
}

// A mismatch returns -1 before any sale record is read, so no readout file is created.
TEST_F(PosnetTest, ARegisterWithAnotherNumberIsRefusedBeforeAnyDataMoves) {
    kasa_->numer = "3";
    kasa_->sprzedaj({});
    EXPECT_EQ(CZYTAJ_BUFOR_POSNET(kasa()), -1);
    std::string ekran = pokazane();
    EXPECT_NE(ekran.find("Kasa o innym numerze !"), std::string::npos);
    EXPECT_NE(ekran.find("Numer kasy w systemie : 2"), std::string::npos);
    EXPECT_NE(ekran.find("Numer odczytany Z kasy: 3"), std::string::npos);
    EXPECT_EQ(kasa_->wywolania[Z::RekordSprzedazy], 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "ODCZYTY" / "Z_KASYP.2"));
    EXPECT_EQ(sim_->otwarte(), 0);
    // Messages stay off the screen for the unattended program.
    core::rs().SYSTEM_ = "VESTRAN";
    EXPECT_EQ(CZYTAJ_BUFOR_POSNET(kasa()), -1);
    EXPECT_EQ(pokazane().find("Kasa o innym numerze !"), std::string::npos);
}

// Every line starts with "$" and the status (0 on success), followed by tab-separated fields. Some
// deletes have no trailing tab. Deleting a missing PLU, barcode or packaging still gives 0. After
// a context start, reading record 0 walks the records in order until an end status.
TEST_F(PosnetTest, EveryWrapperGivesItsResultLine) {
    ASSERT_TRUE(INICJUJ_POSNET(kasa()));
    PosnetUchwyt h = core::rs().HLOCALDEVICE;
    struct Przypadek {
        const char* co;
        std::function<std::string()> wywolaj;
        std::string linia;
    };
    const std::vector<Przypadek> przypadki = {
        {"number", [&] { return POSNET_NUMER_KASY(h); }, "$0\t2"},
        {"status", [&] { return POSNET_STATUS(h); }, "$0\t1\tPOSNET THERMAL HD\tABC12345678\t0"},
        {"unit", [&] { return POSNET_JEDNOSTKI(h, 1, "szt"); }, "$0\t"},
        {"unit out of range", [&] { return POSNET_JEDNOSTKI(h, 11, "kg"); }, "$4391701\t"},
        {"group", [&] { return POSNET_GRUPY(h, 3, "GRUPA 3"); }, "$0\t"},
        {"PLU write", [&] { return POSNET_ZAPIS_PLU(h, 12, "MLEKO", "5900001", "349", 1, 3, 0, 0, 0); }, "$0\t"},
        {"PLU write 2", [&] { return POSNET_ZAPIS_PLU(h, 30, "SER", "", "2590", 2, 11, 1, 3, 1); }, "$0\t"},
        {"PLU read", [&] { return POSNET_ODCZYT_PLU(h, 12); }, "$0\t12\tMLEKO\t5900001\t349\t1\t0\t0\t0\t3\t0"},
        {"PLU price", [&] { return POSNET_CENA_PLU(h, 12, "399"); }, "$0\t"},
        {"PLU read after", [&] { return POSNET_ODCZYT_PLU(h, 12); }, "$0\t12\tMLEKO\t5900001\t399\t1\t0\t0\t0\t3\t0"},
        {"price of a missing PLU", [&] { return POSNET_CENA_PLU(h, 99, "1"); }, "$4391815\t"},
        {"missing PLU read", [&] { return POSNET_ODCZYT_PLU(h, 99); }, "$4391815\t"},
        {"missing PLU delete", [&] { return POSNET_KASUJ_PLU(h, 99); }, "$0"},
        {"context", [&] { return POSNET_INICJUJ_KONTEKSTOWE_PLU(h); }, "$0\t"},
        {"context 1", [&] { return POSNET_ODCZYT_PLU(h, 0); }, "$0\t12\tMLEKO\t5900001\t399\t1\t0\t0\t0\t3\t0"},
        {"context 2", [&] { return POSNET_ODCZYT_PLU(h, 0); }, "$0\t30\tSER\t\t2590\t2\t1\t3\t1\t11\t0"},
        {"context end", [&] { return POSNET_ODCZYT_PLU(h, 0); }, "$4391887\t"},
        {"barcodes", [&] { return POSNET_ZAPIS_BARCODE(h, 12, "111\n\n222"); }, "$0"},
        {"barcodes of a missing PLU", [&] { return POSNET_ZAPIS_BARCODE(h, 77, "5"); }, "$4391815"},
        {"barcode read", [&] { return POSNET_ODCZYT_BARCODE(h, 12); }, "$0\t2\t111\n\n222"},
        {"barcode delete", [&] { return POSNET_KASUJ_BARCODE(h, "111"); }, "$0"},
        {"missing barcode delete", [&] { return POSNET_KASUJ_BARCODE(h, "111"); }, "$0"},
        {"barcode read after", [&] { return POSNET_ODCZYT_BARCODE(h, 12); }, "$0\t1\t222"},
        {"free packaging", [&] { return POSNET_WOLNY_OPAK(h); }, "$0\t1"},
        {"packaging write", [&] { return POSNET_ZAPIS_OPAK(h, 1, "BUTELKA", "77", "50"); }, "$0\t"},
        {"packaging write 3", [&] { return POSNET_ZAPIS_OPAK(h, 3, "SKRZYNKA", "78", "900"); }, "$0\t"},
        {"free packaging after", [&] { return POSNET_WOLNY_OPAK(h); }, "$0\t2"},
        {"packaging number", [&] { return POSNET_NUMER_OPAK(h, "78"); }, "$0\t3"},
        {"packaging number none", [&] { return POSNET_NUMER_OPAK(h, "79"); }, "$0\t0"},
        {"packaging read", [&] { return POSNET_ODCZYT_OPAK(h, "77"); }, "$0\t0\tBUTELKA\t77\t50"},
        {"packaging read missing", [&] { return POSNET_ODCZYT_OPAK(h, "79"); }, "$4391815\t"},
        {"packaging by record", [&] { return POSNET_ODCZYT_OPAK_PO_REKORDZIE(h, 3); }, "$0\t0\tSKRZYNKA\t78\t900"},
        {"packaging context", [&] { return POSNET_INICJUJ_KONTEKSTOWE_OPAK(h); }, "$0\t"},
        {"packaging context 1", [&] { return POSNET_ODCZYT_OPAK_PO_REKORDZIE(h, 0); }, "$0\t0\tBUTELKA\t77\t50"},
        {"packaging context 2", [&] { return POSNET_ODCZYT_OPAK_PO_REKORDZIE(h, 0); }, "$0\t0\tSKRZYNKA\t78\t900"},
        {"packaging context end", [&] { return POSNET_ODCZYT_OPAK_PO_REKORDZIE(h, 0); }, "$4391887\t"},
        {"packaging delete", [&] { return POSNET_KASUJ_OPAK(h, "77"); }, "$0"},
        {"missing packaging delete", [&] { return POSNET_KASUJ_OPAK(h, "77"); }, "$0"},
        {"sale field", [&] { return POSNET_CENA_W_BUFORZE(h); }, "$0\t"},
        {"counters", [&] { return POSNET_KASUJ_LICZNIKI(h); }, "$0\t"},
        {"empty buffer", [&] { return POSNET_BUFOR_TYP_REKORDU(h, 0); }, "$4391713\t"},
        {"all packaging", [&] { return POSNET_KASUJ_WSZYSTKIE_OPAK(h); }, "$0\t"},
        {"all PLU", [&] { return POSNET_KASUJ_WSZYSTKIE_PLU(h); }, "$0\t"},
        {"PLU read after clearing", [&] { return POSNET_ODCZYT_PLU(h, 30); }, "$4391815\t"},
    };
    for (const auto& p : przypadki) EXPECT_EQ(p.wywolaj(), p.linia) << p.co;

    // Units and groups are stored by their number, and clearing all packaging leaves none.
    EXPECT_EQ(kasa_->jednostki[1], "szt");
    EXPECT_EQ(kasa_->grupy[3], "GRUPA 3");
    EXPECT_TRUE(kasa_->nazwa_jako_cena);
    EXPECT_TRUE(kasa_->opakowania.empty());
    // A failing request gives its status, a failing delete too.
    kasa_->bledy[Z::ZapisPlu] = 4391702;
    EXPECT_EQ(POSNET_ZAPIS_PLU(h, 5, "X", "", "1", 1, 1, 0, 0, 0), "$4391702\t");
    kasa_->bledy[Z::KasujPlu] = 4391702;
    EXPECT_EQ(POSNET_KASUJ_PLU(h, 5), "$4391702");
}

// The buffer holds two goods lines, packaging sold and returned, a card discount, the receipt end,
// a record of type 40 and a daily report. The file's earlier line stays and seven new lines
// follow; the type-40 record adds none.
TEST_F(PosnetTest, SalesBufferIsAppendedInTheReadoutLayout) {
    kasa_->plu[12] = {"MLEKO", "5900001", "349", 1, 3, 0, 0, 0};
    kasa_->plu[30] = {"SER", "", "2590", 2, 11, 4, 3, 0};
    kasa_->opakowania[2] = {"BUTELKA", "77", "50"};
    sim::PosnetKasa::Paragon p;
    p.towary = {{12, 2000}, {30, 250}};
    p.opakowania = {{2, 3000}, {2, -1000}};
    p.rabat = 40;
    p.karta = "9900000001234";
    p.data_czas = "2026-12-13 10:05";
    EXPECT_EQ(kasa_->sprzedaj(p), 1);
    kasa_->bufor.push_back({40, {"skipped"}});
    kasa_->raport_dobowy("2026-12-13");

    pisz(dir_ / "S_1" / "ODCZYTY" / "Z_KASYP.2", "$0\t16\tearlier\r\n");
    EXPECT_EQ(CZYTAJ_BUFOR_POSNET(kasa()), 0);
    std::string tresc = plik();
    std::vector<std::string> linie;
    for (std::size_t i = 0, k; (k = tresc.find("\r\n", i)) != std::string::npos; i = k + 2)
        linie.push_back(tresc.substr(i, k - i));
    ASSERT_EQ(linie.size(), 8u);
    EXPECT_EQ(linie[0], "$0\t16\tearlier");
    std::string dzis = sys::today().text();
    // Each appended line ends with today's date and an 8-character field, and holds no line feed.
    for (std::size_t i = 1; i < linie.size(); ++i) {
        const std::string& l = linie[i];
        int n = static_cast<int>(std::count(l.begin(), l.end(), '\t'));
        EXPECT_EQ(ELEMENT(l, n), dzis) << l;
        EXPECT_EQ(ELEMENT(l, n + 1).size(), 8u) << l;
        EXPECT_EQ(l.find('\n'), std::string::npos);
    }
    // Goods: PLU, VAT index, unit price, quantity, value paid: the
    // receipt's 0.40 taken off 6.98 and 6.48 in proportion (0.21), the
    // remainder (0.19) off the last line.
    EXPECT_EQ(ELEMENT(linie[1], 2), "10");
    EXPECT_EQ(ELEMENT(linie[1], 3), "12");
    EXPECT_EQ(ELEMENT(linie[1], 6), "349");
    EXPECT_EQ(ELEMENT(linie[1], 7), "2000");
    EXPECT_EQ(ELEMENT(linie[1], 8), "677");
    EXPECT_EQ(ELEMENT(linie[2], 4), "4");
    EXPECT_EQ(ELEMENT(linie[2], 8), "629");
    // Packaging sold and returned: code, quantity, value.
    EXPECT_EQ(ELEMENT(linie[3], 2), "0");
    EXPECT_EQ(ELEMENT(linie[3], 4), "77");
    EXPECT_EQ(ELEMENT(linie[3], 5), "3000");
    EXPECT_EQ(ELEMENT(linie[3], 6), "150");
    EXPECT_EQ(ELEMENT(linie[4], 2), "1");
    EXPECT_EQ(ELEMENT(linie[4], 6), "50");
    // Discount with the card.
    EXPECT_EQ(ELEMENT(linie[5], 2), "21");
    EXPECT_EQ(ELEMENT(linie[5], 6), "-40");
    EXPECT_EQ(ELEMENT(linie[5], 7), "9900000001234");
    // End of receipt: fiscal number, date and time, receipt number.
    EXPECT_EQ(ELEMENT(linie[6], 2), "17");
    EXPECT_EQ(ELEMENT(linie[6], 4), "2026-12-13 10:05");
    EXPECT_EQ(ELEMENT(linie[6], 5), "1406");
    EXPECT_EQ(ELEMENT(linie[6], 10), "1");
    // The daily report's amounts, line feeds turned into TABs.
    EXPECT_EQ(ELEMENT(linie[7], 2), "16");
    EXPECT_EQ(ELEMENT(linie[7], 3), "2026-12-13");
    EXPECT_EQ(ELEMENT(linie[7], 4), "1");
    EXPECT_EQ(ELEMENT(linie[7], 5), "1");
    // The fiscal totals by rate are of the values paid.
    EXPECT_EQ(ELEMENT(linie[7], 7), "677");
    EXPECT_EQ(ELEMENT(linie[7], 11), "629");
    // The read closes the connection it opened.
    EXPECT_EQ(sim_->otwarte(), 0);

    // Every read appends.
    EXPECT_EQ(CZYTAJ_BUFOR_POSNET(kasa()), 0);
    // The simulator's buffer is read again in full: the file holds the earlier line once and the
    // seven new lines twice.
    EXPECT_EQ(plik().size(), tresc.size() * 2 - std::string("$0\t16\tearlier\r\n").size());
}

// With an empty buffer, an existing file is left as it was and a missing one is created empty.
TEST_F(PosnetTest, AnEmptyBufferLeavesTheFileAsItWas) {
    for (bool jest : {false, true}) {
        auto p = dir_ / "S_1" / "ODCZYTY" / "Z_KASYP.2";
        std::filesystem::remove(p);
        if (jest) pisz(p, "$0\t17\tx\r\n");
        EXPECT_EQ(CZYTAJ_BUFOR_POSNET(kasa()), 0);
        EXPECT_EQ(plik(), jest ? "$0\t17\tx\r\n" : "");
        EXPECT_TRUE(std::filesystem::exists(p));
    }
}

// A failing sale-record read returns its status, shows it and logs the procedure in KOM_BL.TXT.
TEST_F(PosnetTest, BufferReadFailures) {
    kasa_->plu[12] = {"MLEKO", "", "349"};
    kasa_->sprzedaj(paragon(12, 1000));
    kasa_->bledy[Z::RekordSprzedazy] = 4391702;
    EXPECT_EQ(CZYTAJ_BUFOR_POSNET(kasa()), 4391702);
    EXPECT_NE(pokazane().find("4391702 -  NIEZNANY BŁĄD"), std::string::npos);
    EXPECT_NE(czytaj(dir_ / "S_1" / "BLEDY" / "KOM_BL.TXT").find(" -->PROCEDURA CZYTAJ_BUFOR_POSNET LINIA     0"),
              std::string::npos);
    EXPECT_EQ(sim_->otwarte(), 0);

    // Without the ODCZYTY directory, the read returns -2, and the connection is still closed.
    std::filesystem::remove_all(dir_ / "S_1" / "ODCZYTY");
    EXPECT_EQ(CZYTAJ_BUFOR_POSNET(kasa()), -2);
    EXPECT_EQ(sim_->otwarte(), 0);
}

// Each language line gives a status, a name and a text. The text is upper-cased, wrapped for the
// screen and logged whole in Mazovia, with the procedure name and a right-aligned line number.
TEST_F(PosnetTest, ErrorTextsFromTheLanguageFile) {
    // Windows-1250: "Nie znaleziono rekordu ¿¹danego towaru w pamiêci kasy".
    pisz(dir_ / "POSNET_PL.LNG", "4391713 ERR_END Koniec\r\n4391815 ERR_NOT_FOUND Nie znaleziono rekordu "
                                 "\xbf\xb9" "danego towaru w pami\xea" "ci kasy\r\n");
    BLEDY_POSNET(4391815, 0, "TEST", 12);
    std::string ekran = pokazane();
    EXPECT_NE(ekran.find("BŁĄD NR 4391815"), std::string::npos);
    // Wrapped into lines shorter than 38 characters.
    EXPECT_NE(ekran.find("NIE ZNALEZIONO REKORDU ŻĄDANEGO "), std::string::npos);
    EXPECT_NE(ekran.find("TOWARU W PAMIĘCI KASY"), std::string::npos);
    std::string log = czytaj(dir_ / "S_1" / "BLEDY" / "KOM_BL.TXT");
    EXPECT_NE(log.find(std::string("NIE ZNALEZIONO REKORDU ŻĄDANEGO TOWARU W PAMIĘCI KASY"_mz) +
                       " -->PROCEDURA TEST LINIA    12\r\n"),
              std::string::npos);
    // A status not to be shown is only logged; so is every status while the
    // unattended program runs.
    BLEDY_POSNET(4391713, 4391713);
    core::rs().SYSTEM_ = "VESTRAN";
    BLEDY_POSNET(4391815);
    EXPECT_EQ(pokazane().find("BŁĄD NR"), std::string::npos);
    log = czytaj(dir_ / "S_1" / "BLEDY" / "KOM_BL.TXT");
    EXPECT_NE(log.find("KONIEC -->PROCEDURA BRAK NAZWY"), std::string::npos);
}

// The code is trimmed before the search. An unknown code gets the first free record, 3. When every
// record up to kPosnetOpakowan is taken, the result is 0 and an error is shown.
TEST_F(PosnetTest, PackagingRecordOfACode) {
    ASSERT_TRUE(INICJUJ_POSNET(kasa()));
    kasa_->opakowania[1] = {"BUTELKA", "77", "50"};
    kasa_->opakowania[2] = {"SKRZYNKA", "78", "900"};
    EXPECT_EQ(PODAJ_NUMER_REKORDU_OPAK(" 78 "), 2);
    EXPECT_EQ(PODAJ_NUMER_REKORDU_OPAK("79"), 3);
    for (long r = 3; r <= sim::kPosnetOpakowan; ++r) kasa_->opakowania[r] = {"X", std::to_string(r + 100), "1"};
    EXPECT_EQ(PODAJ_NUMER_REKORDU_OPAK("79"), 0);
    EXPECT_NE(pokazane().find("4391701 -  NIEZNANY BŁĄD"), std::string::npos);
}

// Each call opens its own connection and closes it before returning. KSPROP clears the sold
// counters. The device name comes back padded to 25 characters.
TEST_F(PosnetTest, ShortCallsConnectDoTheirCallAndDisconnect) {
    kasa_->numer = "4";
    auto n = SPRAWDZ_NR_KASY_POSNET(kasa());
    EXPECT_EQ(n.status, 0);
    EXPECT_EQ(n.numer, 4);

    kasa_->plu[12] = {"MLEKO", "", "349"};
    kasa_->sprzedaj(paragon(12, 1500));
    EXPECT_EQ(kasa_->plu[12].sprzedano, 1500);
    EXPECT_EQ(KSPROP_POSNET(kasa()), 0);
    EXPECT_EQ(kasa_->plu[12].sprzedano, 0);

    kasa_->stan_paragonu = 1;
    auto u = URZADZENIE_POSNET(kasa());
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.nazwa, "POSNET THERMAL HD        ");
    EXPECT_EQ(u.tryb, 1);
    EXPECT_EQ(u.opis, "ABC12345678");
    EXPECT_EQ(u.paragon, 1);

    kasa_->bledy[Z::Status] = 4391702;
    EXPECT_EQ(URZADZENIE_POSNET(kasa()).status, 4391702);
    EXPECT_EQ(sim_->otwarte(), 0);

    // An unreachable register gives -1 from each short call.
    KasaPosnet nieznana{"2", "P", "10.0.0.1", "1"};
    EXPECT_EQ(SPRAWDZ_NR_KASY_POSNET(nieznana).status, -1);
    EXPECT_EQ(KSPROP_POSNET(nieznana), -1);
    EXPECT_EQ(URZADZENIE_POSNET(nieznana).status, -1);
    EXPECT_NE(pokazane().find("BŁĄD INICJALIZACJI POŁĄCZENIA"), std::string::npos);
}

// Over the network: the client and the loopback stand-in.
TEST_F(PosnetTest, TheNetworkClientTalksToTheLoopbackStandIn) {
    // A separate register numbered "1" is served over loopback. The layer is switched to the
    // network client, and the address keeps its zero-padded octets.
    sim::PosnetKasa zdalna("1");
    zdalna.plu[7] = {"CHLEB", "590", "450"};
    zdalna.sprzedaj(paragon(7, 1000));
    zdalna.raport_dobowy("2026-12-13");
    sim::PosnetSerwer serwer(zdalna);
    ustaw_biblioteke_posnet(std::make_shared<PosnetSiec>());
    KasaPosnet k{"1", "P", "127.000.000.001", std::to_string(serwer.port())};

    ASSERT_TRUE(INICJUJ_POSNET(k));
    PosnetUchwyt h = core::rs().HLOCALDEVICE;
    // A barcode list with an empty line and a tab comes back unchanged.
    EXPECT_EQ(POSNET_ZAPIS_BARCODE(h, 7, "11\n\n22\t3"), "$0");
    EXPECT_EQ(POSNET_ODCZYT_BARCODE(h, 7), "$0\t2\t11\n\n22\t3");
    EXPECT_EQ(POSNET_KASUJ_PLU(h, 8), "$0");
    // The record's text carries the further barcodes, one a line.
    EXPECT_EQ(POSNET_ODCZYT_PLU(h, 7), "$0\t7\tCHLEB\t590\t450\t0\t0\t0\t0\t0\t11\n22\t3");
    ZAKONCZ_POSNET();

    // The readout makes its own connection after the earlier one ended. Its three lines are the
    // goods line, the receipt end and the daily report.
    EXPECT_EQ(CZYTAJ_BUFOR_POSNET(k, "S_1/"), 0);
    auto tresc = czytaj(dir_ / "S_1" / "ODCZYTY" / "Z_KASYP.1");
    EXPECT_EQ(std::count(tresc.begin(), tresc.end(), '\n'), 3);
    EXPECT_NE(tresc.find("$0\t16\t2026-12-13\t1\t1\t0\t450\t0\t0\t0\t0\t"), std::string::npos);

    // A port nobody listens on.
    KasaPosnet zamknieta{"1", "P", "127.0.0.1", "1"};
    // A closed port fails with the same message as an unknown address.
    EXPECT_FALSE(INICJUJ_POSNET(zamknieta));
    EXPECT_NE(pokazane().find("Błąd otwarcia portu sieciowego !"), std::string::npos);

}

}  // namespace
}  // namespace torva::devices
