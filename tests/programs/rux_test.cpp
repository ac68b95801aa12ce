// RUX: the instruction screen, the run's refusals said on screen and in the
// error journal, one RUX waiting for another, and the join of a sheet into
// a wholesale warehouse's tables with its control strip.
#include "tests/programs/zirezu_fixture.h"
#include "tests/programs/rux_fixture.h"

#include "core/text_helpers.h"
#include "programs/rux/rux.h"
#include "programs/rux/wholesale.h"
#include "store/creator.h"
#include "store/upgrades.h"
#include "store/schema.h"
#include "sim/collector_sheet.h"
#include "console/keys.h"
#include "sys/share.h"

#include <sys/stat.h>
#include <chrono>
#include <set>
#include <sstream>
#include <thread>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using namespace torva::text::literals;

// Reads the whole file in binary, so CR LF pairs and Mazovia bytes come back unchanged. A file
// that cannot be opened yields an empty string.
std::string czytaj_rux(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Creates missing parent directories and truncates the file, so each call replaces whatever the
// file held before.
void zapisz(const fs::path& p, const std::string& t) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << t;
}

// Every file under the directory with its contents.
std::map<std::string, std::string> pliki(const fs::path& dir) {
    // Keys are paths relative to dir. Two snapshots compare equal only when no file was added,
    // removed or changed.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = czytaj_rux(e.path());
    return out;
}

class Rux : public ZirezuTest {
public:
    // opcje() hands out one options object that tests change (sekundy_blokady, ms_komunikatu).
    // Each test therefore starts from the defaults with the message time set to zero.
    void SetUp() override {
        ZirezuTest::SetUp();
        rux::opcje() = {};
        // The refusal tests raise ms_komunikatu to 5000 and queue an Enter whose callback captures
        // the screen.
        rux::opcje().ms_komunikatu = 0;
        ::setenv("TORVA_DRUKARKA", (dir_ / "drukarka.prn").string().c_str(), 1);
    }
    const fs::path& katalog() const { return dir_; }
    void TearDown() override {
        ::unsetenv("TORVA_DRUKARKA");
        core::nowe_obszary();
        ZirezuTest::TearDown();
    }
    std::string wiersze() const { return ekran(); }
    // INFO\DANE.QL of the chain.
    // INFO\DANE.QL of the chain, and the station's printer (a file here).
    void dane() {
        // Two CRLF lines. The second is the name the wholesale printout shows as HURTOWNIA
        // CENTRALNA (MAGAZYN NR 1).
        zapisz(dir_ / "INFO" / "DANE.QL", "FIRMA HANDLOWA\r\nHURTOWNIA CENTRALNA\r\n");
        // An empty printer file, so a test can tell from its contents whether anything was
        // printed.
        zapisz(dir_ / "drukarka.prn", "");
    }
    // The wholesale tables of warehouse 1 with goods 00007 and 00012.
    void hurtownia() { tests::hurtownia(dir_); }
    // Builds one sheet line for terminal 1 and crew 2, dated 13.12.2026, on page arkusz (3 by
    // default). ilosc is in thousandths, so 12500 becomes 12.500.
    static std::string linia(const char* kod, long ilosc, int arkusz = 3) {
        sim::SheetLine l;
        l.goods_code = kod;
        l.quantity_thousandths = ilosc;
        l.terminal = '1';
        l.crew = '2';
        l.day = 13;
        l.month = 12;
        l.year = 2026;
        l.sheet = arkusz;
        return sim::sheet_line(l);
    }
    static std::vector<std::string> hurt_args() {
        // Position 4 chooses the print path: setting it to 10 hands the strip over in _TEST1.QQQ.
        // Dropping positions 6 and 7 leaves the run without a shop number. The date matches the
        // KOMISJE record of the fixture.
        return {"2", "2", "SYSTEM_HURT", "1", "1", "20261213", "1", "TORVA"};
    }
    struct Wiersz {
        std::string kod;
        int dowod;
        std::string ilosc, lp, czy_v, zbyt, ro, tresc;
    };
    std::vector<Wiersz> wiersze_sp() {
        std::vector<Wiersz> out;
        auto sp = xbase::Table::open(dir_ / "SP1.DBF");
        auto& t = *sp.table;
        // Columns are read by position: 0 KOD_Z, 2 DOWOD, 3 ILOSC, 4 TRESC, 5 RO, 7 ZBYT, 10 LP_,
        // 11 CZY_V. LP_ and CZY_V are reported as the decimal value of their single byte, so "1"
        // means byte 1, not the digit.
        for (t.go_top(); !t.eof(); t.skip())
            out.push_back({t.text(0), static_cast<int>(t.scaled(2)), core::ALLTRIM(t.text(3)),
                           std::to_string(static_cast<unsigned char>(t.text(10)[0])),
                           std::to_string(static_cast<unsigned char>(t.text(11)[0])), core::ALLTRIM(t.text(7)),
                           t.text(5), core::ALLTRIM(t.text(4))});
        return out;
    }
};

TEST_F(Rux, InstructionScreenOfEachCollectorFamilyChangesNoFile) {
    struct Przypadek {
        const char* nazwa;
        bool pt630;
        std::vector<const char*> widac, nie_widac;
    };
    // Whether PT630.QL exists selects the instruction text. Each family's screen must not show the
    // other family's key phrase.
    const Przypadek przypadki[] = {
        {"PT630 terminals", true,
         {"ODCZYT DANYCH Z INWENTARYZATORÓW", "Utwórz zakończoną stronę klawiszem F4.",
          "Wybierz w menu kolektora punkt PODGLĄD/DANE.", "F10 - Rezygnacja z odczytów danych i powrót do MENU"},
         {"TRANSMISJA"}},
        {"dock collectors", false,
         {"ODCZYT DANYCH Z INWENTARYZATORÓW", "Wskaż wybraną stronę i naciśnij klawisz F2.",
          "Wybierz na terminalu punkt \"TRANSMISJA\" i naciśnij ENTER.",
          "F10 - Rezygnacja z odczytów danych i powrót do MENU"},
         {"PODGLĄD/DANE"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // The marker is removed first so the dock case does not inherit it from the PT630 case.
        fs::remove(dir_ / "PT630.QL");
        if (p.pt630) zapisz(dir_ / "PT630.QL", "");
        dane();
        zapisz(dir_ / "KOLEKTOR.RUX", linia("00007", 1000));
        // The snapshot is taken after the sheet is written. The equality at the end therefore
        // proves the instruction screen left the sheet and every other file untouched.
        const auto przed = pliki(dir_);
        // With only two arguments the run paints the instructions and joins nothing.
        rux::MAIN({"222", "2"});
        for (const char* t : p.widac) EXPECT_TRUE(widac(t)) << t << "\n" << ekran();
        for (const char* t : p.nie_widac) EXPECT_FALSE(widac(t)) << t;
        // The date comes from the sheet line (day 13, month 12, 2026) and is shown with dots.
        EXPECT_TRUE(widac("2026.12.13"));
        EXPECT_EQ(session_->backend().title(), "INWENTARYZACJA");
        EXPECT_EQ(pliki(dir_), przed);
    }
}

TEST_F(Rux, WithoutTheSecondArgumentNothingIsPainted) {
    // The collector programs always pass both: "222" alone is no call of theirs.
    const std::string przed = ekran();
    rux::MAIN({"222"});
    EXPECT_EQ(ekran(), przed);
    EXPECT_FALSE(widac("ODCZYT DANYCH"));
}

TEST_F(Rux, WholesaleSheetIsJoinedSealedArchivedAndPrinted) {
    dane();
    hurtownia();
    // Page 3 of terminal 1: a scanned barcode in a quantity counts as 1.
    zapisz(dir_ / "KOLEKTOR.RUX", sim::sheet_file({linia("7", 12500), linia("00012", 123456000), linia("00099", 0)}));
    // An existing T1213004.IN makes the run archive the sheet under the next number, T1213005.IN.
    zapisz(dir_ / "T1213004.IN", "");
    rux::MAIN(hurt_args());

    const auto w = wiersze_sp();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].kod, "00007");
    // 10003 is terminal 1 times 10000 plus page 3, which NUMER_Z_KOLEKTORA shows as 1/3.
    EXPECT_EQ(w[0].dowod, 10003);
    EXPECT_EQ(w[0].ilosc, "12.500");
    // LP_ holds the line's position as a raw byte: 1 for the first line, 2 for the second.
    EXPECT_EQ(w[0].lp, "1");
    EXPECT_EQ(w[0].czy_v, "2");
    // The sale price is taken from C_ZBYT 250 of the goods card.
    EXPECT_EQ(w[0].zbyt, "2.50");
    EXPECT_EQ(w[0].ro, "s");
    EXPECT_EQ(w[0].tresc, "SPIS");
    EXPECT_EQ(w[1].ilosc, "1.000");
    EXPECT_EQ(w[1].lp, "2");
    EXPECT_EQ(w[2].kod, "00099");
    // Goods without a card are joined at price zero.
    EXPECT_EQ(w[2].zbyt, "0.00");

    auto ff = xbase::Table::open(dir_ / "ff1.DBF");
    auto& d = *ff.table;
    ASSERT_EQ(d.record_count(), 1u);
    d.go_top();
    EXPECT_EQ(d.text(d.field_or_throw("DATA_")), "20261213");
    EXPECT_EQ(d.scaled(d.field_or_throw("NUMER_")), 10003);
    EXPECT_EQ(core::ALLTRIM(d.text(d.field_or_throw("TRESC_"))), "SPIS");
    EXPECT_EQ(d.text(d.field_or_throw("WERYFIK")), "*");
    // HH must equal the seal computed from the record's own date, number, text, RO and amount. The
    // seal test below shows it changes when date, number or amount change.
    EXPECT_EQ(d.text(d.field_or_throw("HH")),
              rux::pieczec_dokumentu("20261213", 10003, "SPIS", "s", d.text(d.field_or_throw("KWOTA_"))));

    // After a successful join the sheet is gone, and PELDAR.QL, if it is left behind, is no longer
    // held.
    EXPECT_FALSE(fs::exists(dir_ / "KOLEKTOR.RUX"));
    EXPECT_TRUE(fs::exists(dir_ / "T1213005.IN"));
    EXPECT_FALSE(fs::exists(dir_ / "INFO" / "PELDAR.QL") && sys::is_held(dir_ / "INFO" / "PELDAR.QL"));

    const std::string druk = czytaj_rux(dir_ / "drukarka.prn");
    // Page 3 of terminal 1 is printed as STRONA 1/3.
    EXPECT_NE(druk.find("STRONA 1/3"), std::string::npos) << druk;
    EXPECT_NE(druk.find("HURTOWNIA CENTRALNA (MAGAZYN NR 1)"), std::string::npos);
    EXPECT_NE(druk.find("PASEK KONTROLNY - 2026.12.13"), std::string::npos);
    EXPECT_NE(druk.find("5900000000071"), std::string::npos);
    // 13.500 = 12.500 + 1.000 + 0.000, the sum of the three lines.
    EXPECT_NE(druk.find("SUMA KONTROLNA       13.500"), std::string::npos) << druk;
    // Surnames are printed in pairs: NOWAK, then 30 dots and 7 spaces, then the second surname.
    EXPECT_NE(druk.find("NOWAK" + std::string(30, '.') + "       WISNIEWSKA"), std::string::npos) << druk;
    EXPECT_NE(druk.find("ZIELI"), std::string::npos);
    // The line of goods 00099 (quantity 0) shows its position only.
    EXPECT_EQ(druk.find("00099"), std::string::npos);
    // The screen is kept while the printout runs ("EKRAN77.": no extension).
    EXPECT_EQ(czytaj_rux(dir_ / "EKRAN77").size(), 4000u);
    EXPECT_TRUE(widac("ODCZYT DANYCH Z INWENTARYZATORÓW"));
}

TEST_F(Rux, WholesaleControlStripForWindowsPrintingIsHandedOverAsDrawingCommands) {
    dane();
    hurtownia();
    zapisz(dir_ / "KOLEKTOR.RUX", sim::sheet_file({linia("00007", 12500)}));
    std::vector<std::string> a = hurt_args();
    // Setting position 4 to 10 sends the control strip to _TEST1.QQQ as drawing commands.
    a[4] = "10";
    rux::MAIN(a);
    ASSERT_EQ(wiersze_sp().size(), 1u);
    // No print program on this station: the hand-over file stays. Odd
    // surnames are padded to an even length before their dots.
    const std::string qqq = czytaj_rux(dir_ / "_TEST1.QQQ");
    // The hand-over file opens with the line "0:" and CRLF.
    EXPECT_EQ(qqq.substr(0, 4), "0:\r\n");
    // NOWAK (5 letters) is padded to 6 and the nine-letter surname to 10. The dots then fill each
    // to 38: 6 + 32 and 10 + 28. The suffixes of the two surnames differ only in their first
    // number, 243 and 253.
    for (const std::string& t : {std::string("STRONA 1/3"), std::string("PASEK KONTROLNY - 2026.12.13"),
                                std::string("SUMY KONTROLNE"), std::string("MAKA PSZENNA"),
                                "NOWAK " + std::string(32, '.') + ":243:22::8::",
                                "ZIELI\xd1SKI " + std::string(28, '.') + ":253:22::8::"})
        EXPECT_NE(qqq.find(t), std::string::npos) << t << "\n" << qqq;
    EXPECT_NE(qqq.find(":243:126::8::"), std::string::npos);
    // Nothing reaches the printer file on this path.
    EXPECT_FALSE(fs::exists(dir_ / "drukarka.prn") && !czytaj_rux(dir_ / "drukarka.prn").empty());
}

TEST_F(Rux, WholesalePageCollectedAgainOverwritesItsRowsAndKeepsItsDocument) {
    dane();
    hurtownia();
    zapisz(dir_ / "KOLEKTOR.RUX", sim::sheet_file({linia("00007", 1000), linia("00012", 2000)}));
    rux::MAIN(hurt_args());
    // The same page 3 of terminal 1 is collected again, now with one line.
    zapisz(dir_ / "KOLEKTOR.RUX", sim::sheet_file({linia("00012", 5000)}));
    rux::MAIN(hurt_args());
    const auto w = wiersze_sp();
    // The new line takes position 1, so 00007 1.000 becomes 00012 5.000. Position 2 from the first
    // run keeps its 2.000, and the page keeps its single document.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].kod, "00012");
    EXPECT_EQ(w[0].ilosc, "5.000");
    EXPECT_EQ(w[1].ilosc, "2.000");
    EXPECT_EQ(xbase::Table::open(dir_ / "ff1.DBF").table->record_count(), 1u);
    // The second run's archive carries number 002.
    EXPECT_TRUE(fs::exists(dir_ / "T1213002.IN"));
}

TEST_F(Rux, DocumentNumbersOfCollectorsAsShown) {
    struct Przypadek {
        int numer, szerokosc;
        const char* wynik;
    } const przypadki[] = {
        {10003, 0, "1/3"}, {20125, 0, "2/125"}, {10000, 0, "10000"}, {57, 0, "57"}, {10003, 6, "   1/3"},
    };
    for (const auto& p : przypadki)
        EXPECT_EQ(rux::NUMER_Z_KOLEKTORA(p.numer, p.szerokosc), p.wynik) << p.numer;
}

TEST_F(Rux, SealOfAWholesaleDocumentFollowsEachOfItsParts) {
    const std::string s = rux::pieczec_dokumentu("20261213", 10003, "SPIS", "s", "0.00");
    EXPECT_EQ(s.size(), 3u);
    // Leading or trailing spaces in the text and the amount leave the seal unchanged.
    EXPECT_EQ(s, rux::pieczec_dokumentu("20261213", 10003, "SPIS  ", "s", "  0.00"));
    EXPECT_NE(s, rux::pieczec_dokumentu("20261214", 10003, "SPIS", "s", "0.00"));
    EXPECT_NE(s, rux::pieczec_dokumentu("20261213", 10004, "SPIS", "s", "0.00"));
    EXPECT_NE(s, rux::pieczec_dokumentu("20261213", 10003, "SPIS", "s", "1.00"));
}

TEST_F(Rux, SecondRuxWaitsForTheFirstThenJoins) {
    dane();
    hurtownia();
    zapisz(dir_ / "KOLEKTOR.RUX", sim::sheet_file({linia("00007", 1000)}));
    fs::create_directories(dir_ / "INFO");
    // The test itself takes the exclusive lock, and a thread releases it after 700 ms. The run
    // must wait for the lock and then join, rather than refuse.
    sys::OpenResult pierwszy =
        sys::open_file(dir_ / "INFO" / "PELDAR.QL", sys::Access::ReadWrite, sys::Share::Exclusive, true);
    ASSERT_EQ(pierwszy.status, sys::OpenStatus::Ok);
    std::thread koniec_pierwszego([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        pierwszy.file.close();
    });
    rux::MAIN(hurt_args());
    koniec_pierwszego.join();
    EXPECT_EQ(wiersze_sp().size(), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "KOLEKTOR.RUX"));
    const std::string qlx = czytaj_rux(dir_ / "INFO" / "PELDAR.QL");
    // After the run PELDAR.QL holds 17 bytes with a dash at offset 8.
    EXPECT_EQ(qlx.size(), 17u) << qlx;
    EXPECT_EQ(qlx.substr(8, 1), "-");
}

TEST_F(Rux, ASheetLeftUnjoinedIsExplainedOnScreenAndInTheErrorJournal) {
    struct Przypadek {
        const char* nazwa;
        std::function<void(Rux&)> przygotuj;
        std::vector<std::string> argumenty;
        const char* powod;
    };
    // The handle is kept outside the cases so the first case's lock lives through its run. reset()
    // releases it right after the run, before the next case clears the directory.
    std::optional<sys::OpenResult> trzymany;
    const Przypadek przypadki[] = {
        {"another RUX keeps the lock", [&](Rux& t) {
             t.dane();
             fs::create_directories(t.katalog() / "INFO");
             trzymany = sys::open_file(t.katalog() / "INFO" / "PELDAR.QL", sys::Access::ReadWrite, sys::Share::Exclusive, true);
         }, hurt_args(), "PELDAR.QL"},
        {"no INFO\\DANE.QL", [](Rux&) {}, hurt_args(), "DANE.QL"},
        {"INFO\\DANE.QL a FIFO, which nobody writes", [](Rux& t) {
             fs::create_directories(t.katalog() / "INFO");
             // A FIFO with no writer, so this case finishes only if the run does not wait forever
             // on it.
             ASSERT_EQ(::mkfifo((t.katalog() / "INFO" / "DANE.QL").c_str(), 0666), 0);
         }, hurt_args(), "DANE.QL"},
        {"no shop number", [](Rux& t) { t.dane(); }, {"2", "2", "SYSTEM_HURT", "1", "1", "20261213"}, "numeru sklepu"},
        {"no crews of the date", [](Rux& t) { t.dane(); t.hurtownia(); },
         {"2", "2", "SYSTEM_HURT", "1", "1", "20261214", "1", "TORVA"}, "NIE BYŁA PRZYGOTOWANA"},
    };
    // One second of lock waiting keeps the held-lock case short. The longer message time lets the
    // queued keystroke's callback capture the refusal on screen.
    rux::opcje().sekundy_blokady = 1;
    rux::opcje().ms_komunikatu = 5000;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Every case starts from an empty directory.
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        p.przygotuj(*this);
        const std::string sheet = sim::sheet_file({linia("00007", 1000)});
        zapisz(dir_ / "KOLEKTOR.RUX", sheet);
        std::string pokazany;
        klawisze().then([&] { pokazany = ekran(); }).key(console::key::Enter);
        rux::MAIN(p.argumenty);
        trzymany.reset();
        // A refused sheet stays byte for byte.
        EXPECT_EQ(czytaj_rux(dir_ / "KOLEKTOR.RUX"), sheet);
        const std::string bledy = czytaj_rux(dir_ / "VESTRAN.ERR");
        // The journal is in Mazovia, so the reason is converted before the search. The second
        // search stops before the Ł so it needs no conversion.
        EXPECT_NE(bledy.find(text::utf8_to_mazovia(p.powod)), std::string::npos) << bledy;
        EXPECT_NE(bledy.find("ARKUSZ Z KOLEKTORA NIE ZOSTA"), std::string::npos);
        EXPECT_NE(pokazany.find("ARKUSZ Z KOLEKTORA NIE ZOSTAŁ DOŁĄCZONY"), std::string::npos) << pokazany;
    }
}


// A shop's sheet: the crews of the date, goods cards 1-3, and the sheet
// collected by terminal 1.
class RuxSklep : public Rux {
public:
    void SetUp() override {
        Rux::SetUp();
        // One shop, number 1, whose tables live in S_1.
        chain_.shops = {{1, false, false}};
        fs::create_directories(dir_ / "S_1");
        for (const char* t : {"MA{n}", "OB{n}", "XX{n}", "DOWODY", "KOMISJE"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain_, chain_.shops[0]);
        // The documents as the indexing leaves them (with STER_1).
        store::upgrade_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "DOWODY"), store::Stage::Indexing, chain_,
                             chain_.shops[0]);
        {
            // Goods cards 1 to 3, with codes padded with spaces to 5 characters and CENA_Z of 100
            // hundredths.
            auto ma = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {false, false, true});
            auto& t = *ma.table;
            for (int i = 1; i <= 3; ++i) {
                t.append_blank();
                t.set_text(t.field_or_throw("KOD"), core::pad_left(std::to_string(i), 5));
                t.set_text(t.field_or_throw("NAZWA"), "TOWAR " + std::to_string(i));
                t.set_text(t.field_or_throw("RODZAJT"), "T");
                t.set_text(t.field_or_throw("VAT"), "23");
                t.set_scaled(t.field_or_throw("CENA_Z"), 100);
            }
            t.close();
        }
        {
            auto xx = xbase::Table::open(dir_ / "S_1" / "XX1.DBF", {false, false, true});
            auto& t = *xx.table;
            t.go_top();
            // The first record of XX1 is reused if it exists; otherwise one is added.
            if (t.eof()) t.append_blank();
            t.set_text(t.field_or_throw("DATAR"), "20261213");
            t.close();
        }
        {
            auto k = xbase::Table::open(dir_ / "S_1" / "KOMISJE.DBF", {false, false, true});
            auto& t = *k.table;
            t.append_blank();
            t.set_text(t.field_or_throw("DATA"), "20261213");
            // Crew 3 as a byte, matching crew '3' of linia_sklepu.
            t.set_text(t.field_or_throw("STER"), std::string(1, '\3'));
            t.set_text(t.field_or_throw("NAZWISKO_1"), "KOWALSKA");
            t.set_text(t.field_or_throw("NAZWISKO_2"), "MAZUR");
            t.close();
        }
        dane();
    }
    // Lines are dated 12.12.2026, a day before the run date. rok_najpierw rewrites the 10
    // characters at offset 80 as 2026/12/12.
    static std::string linia_sklepu(int kod, long ilosc, bool rok_najpierw) {
        sim::SheetLine l;
        l.goods_code = core::pad_left(std::to_string(kod), 5, '0');
        l.name = "TOWAR";
        l.price_grosze = 250;
        l.quantity_thousandths = ilosc;
        l.terminal = '1';
        l.crew = '3';
        l.day = 12;
        l.month = 12;
        l.year = 2026;
        l.sheet = 3;
        std::string t = sim::sheet_line(l);
        if (rok_najpierw) t.replace(80, 10, "2026/12/12");
        return t;
    }
    static std::vector<std::string> args(const char* system = "TORVA") {
        // The shop directory is passed with a trailing backslash, and the last argument names the
        // system that runs RUX.
        return {"2", "2", "S_1\\", "1", "02", "20261213", "1", system};
    }
    std::string pole_dowodu(const char* nazwa) {
        auto d = xbase::Table::open(dir_ / "S_1" / "DOWODY.DBF");
        d.table->go_top();
        // Only the first document is read, and "(none)" stands for an empty table.
        return d.table->eof() ? std::string("(none)") : core::ALLTRIM(d.table->text(d.table->field_or_throw(nazwa)));
    }
    // "KOD ILOSC STAN" of the sheet rows.
    std::vector<std::string> wiersze_spisu() {
        std::vector<std::string> w;
        auto o = xbase::Table::open(dir_ / "S_1" / "OB1.DBF");
        auto& t = *o.table;
        // Only records with RO "s" are sheet rows.
        for (t.go_top(); !t.eof(); t.skip())
            if (t.text(t.field_or_throw("RO")) == "s")
                w.push_back(core::ALLTRIM(t.text(t.field_or_throw("KOD"))) + " " +
                            core::ALLTRIM(t.text(t.field_or_throw("ILOSC"))) + " " +
                            core::ALLTRIM(t.text(t.field_or_throw("STAN"))));
        return w;
    }
    store::Chain chain_;
};

TEST_F(RuxSklep, ShopSheetIsJoinedArchivedAndPrinted) {
    struct Przypadek {
        const char* nazwa;
        bool rok_najpierw;
        const char* system;
        const char* ster_1;
    } const przypadki[] = {
        {"day first, this system", false, "TORVA", ""},
        {"year first with slashes, this system", true, "TORVA", ""},
        {"another system's run", false, "VEDUV", "*"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Each case empties documents and sheet rows and removes the archives, so numbering starts
        // again at 001.
        for (const char* f : {"DOWODY.DBF", "OB1.DBF"}) {
            auto t = xbase::Table::open(dir_ / "S_1" / f, {false, false, true});
            t.table->zap();
            t.table->close();
        }
        for (const auto& e : fs::directory_iterator(dir_ / "S_1"))
            if (e.path().extension() == ".IN") fs::remove(e.path());
        zapisz(dir_ / "drukarka.prn", "");
        // A barcode scanned into the quantity of item 2 counts as one piece.
        zapisz(dir_ / "S_1" / "KOLEKTOR.RUX",
               sim::sheet_file({linia_sklepu(1, 4000, p.rok_najpierw), linia_sklepu(2, 123456000, p.rok_najpierw)}));
        rux::MAIN(args(p.system));
        core::nowe_obszary();
        // 4000 thousandths joins as 4.000, and the 123456000 barcode as 1.000. STAN equals ILOSC
        // for each row.
        EXPECT_EQ(wiersze_spisu(), (std::vector<std::string>{"1 4.000 4.000", "2 1.000 1.000"}));
        EXPECT_EQ(pole_dowodu("NUMER"), "001\\000003");
        // DATA_R takes the sheet's date, 12 December, not the run date, in both date layouts.
        EXPECT_EQ(pole_dowodu("DATA_R"), "20261212");
        // Only a run naming another system (VEDUV) marks STER_1 with *.
        EXPECT_EQ(pole_dowodu("STER_1"), p.ster_1);
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "KOLEKTOR.RUX"));
        EXPECT_TRUE(fs::exists(dir_ / "S_1" / "T1213001.IN"));
        const std::string druk = czytaj_rux(dir_ / "drukarka.prn");
        EXPECT_NE(druk.find("PASEK KONTROLNY"), std::string::npos) << druk;
        EXPECT_NE(druk.find("KOWALSKA"), std::string::npos);
        // The background print file went to the printer.
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "KORVEL.PRN"));
        EXPECT_TRUE(widac("ODCZYT DANYCH Z INWENTARYZATORÓW"));
    }
}

TEST_F(RuxSklep, OldCollectorsSinglePageAsksItsNumberAndEscLeavesTheFile) {
    std::string bez_numeru = linia_sklepu(1, 2000, false);
    // Blanking the three characters at offset 100 removes the page number.
    bez_numeru.replace(100, 3, "   ");
    const std::string plik = sim::sheet_file({bez_numeru});
    zapisz(dir_ / "S_1" / "KOLEKTOR.RUX", plik);
    // Esc answers the question about the page number.
    klawisze().key(console::key::Esc);
    rux::MAIN(args());
    core::nowe_obszary();
    EXPECT_EQ(czytaj_rux(dir_ / "S_1" / "KOLEKTOR.RUX"), plik);
    EXPECT_TRUE(wiersze_spisu().empty());
    EXPECT_NE(czytaj_rux(dir_ / "VESTRAN.ERR").find("numer arkusza nie zosta"), std::string::npos);

    // The second run types 7, which becomes document 001\000007.
    klawisze().type("7").key(console::key::Enter);
    rux::MAIN(args());
    core::nowe_obszary();
    EXPECT_EQ(pole_dowodu("NUMER"), "001\\000007");
    EXPECT_EQ(wiersze_spisu(), (std::vector<std::string>{"1 2.000 2.000"}));
}

// A join that breaks off on the way (here the turnover's index is damaged)
// ends RUX in order: the sheet stays for the next run, the reason is on
// screen and in the error journal, and the lock is released.
TEST_F(RuxSklep, AJoinThatBreaksOffLeavesTheSheetAndSaysWhy) {
    const std::string plik = sim::sheet_file({linia_sklepu(1, 4000, false)});
    zapisz(dir_ / "S_1" / "KOLEKTOR.RUX", plik);
    {
        std::string c = czytaj_rux(dir_ / "S_1" / "OB1.CDX");
        // Everything past the first 512 bytes of OB1.CDX is overwritten with 0x7f.
        for (std::size_t i = 512; i < c.size(); ++i) c[i] = '\x7f';
        zapisz(dir_ / "S_1" / "OB1.CDX", c);
    }
    rux::opcje().ms_komunikatu = 5000;
    std::string pokazany;
    klawisze().then([&] { pokazany = ekran(); }).key(console::key::Enter);
    // The failed join must not escape MAIN as an exception.
    EXPECT_NO_THROW(rux::MAIN(args()));
    core::nowe_obszary();
    EXPECT_EQ(czytaj_rux(dir_ / "S_1" / "KOLEKTOR.RUX"), plik);
    EXPECT_NE(pokazany.find("ARKUSZ Z KOLEKTORA NIE ZOSTAŁ DOŁĄCZONY"), std::string::npos) << pokazany;
    const std::string bledy = czytaj_rux(dir_ / "VESTRAN.ERR");
    EXPECT_NE(bledy.find(text::utf8_to_mazovia("ARKUSZ Z KOLEKTORA NIE ZOSTAŁ DOŁĄCZONY: błąd dołączania")), std::string::npos)
        << bledy;
    // The lock is released even though the join broke off.
    EXPECT_FALSE(sys::is_held(dir_ / "INFO" / "PELDAR.QL"));
}

}  // namespace
}  // namespace torva::zirezu::testing
