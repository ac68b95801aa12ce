// The import of a delivery file into the supplier document tables, with
// the offer check.
#include "purchasing/delivery_import.h"

#include "purchasing/delivery_file.h"
#include "sys/fault.h"
#include "tests/purchasing/delivery_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace torva::purchasing::testing {
namespace {

using core::Decimal;

Decimal d(const char* t) { return *Decimal::parse(t); }

TEST(OfertaDostawcy, MarksAndLogCodes) {
    Oferty o;
    o.dodaj("5901234123457", {"OF001", d("3.50")});
    o.dodaj("5901234123457", {"INNY ", d("3.20")});
    o.dodaj("5900000000015", {"OF001", d("2.00"), true});
    o.dodaj("4006381333931", {"INNY ", d("5.00")});
    o.dodaj("8711000000007", {"INNY ", d("4.00")});
    struct Przypadek {
        const char* nazwa;
        const char* kod_pliku;
        const char* kod;
        const char* cena;
        const char* zgodne;
        const char* c_oferta;
        int log;
    };
    const Przypadek przypadki[] = {
        {"at the offer price", "5901234123457", "5901234123457", "3.50", "", "3.50", 0},
        {"below the offer price", "5901234123457", "5901234123457", "3.10", "", "3.50", 0},
        {"above the offer price (another supplier's cheaper offer does not count)", "5901234123457",
         "5901234123457", "3.51", "1", "3.50", 4},
        {"compared at two decimals", "5901234123457", "5901234123457", "3.504", "", "3.50", 0},
        {"emergency offer at its price", "5900000000015", "5900000000015", "2.00", "3", "2.00", 0},
        {"emergency offer below the purchase price", "5900000000015", "5900000000015", "2.50", "4", "2.00", 4},
        {"not in any offer", "5000112637922", "5000112637922", "1.00", "2", "0", 3},
        {"another supplier offers it cheaper", "4006381333931", "4006381333931", "5.01", "2", "0", 3},
        {"another supplier's offer at the price", "4006381333931", "4006381333931", "5.00", "", "0", 0},
        {"another supplier's offer above the price", "8711000000007", "8711000000007", "3.99", "", "0", 0},
        {"no barcode", "", "", "1.00", "", "0", 1},
        {"a barcode the check refuses", "5901234123458", "", "1.00", "", "0", 2},
        {"six characters, accepted by the check, still wrong here", "123456", "123456", "1.00", "", "0", 2},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        WynikOferty w = sprawdz_oferte(o, "OF001", p.kod_pliku, p.kod, d(p.cena));
        EXPECT_EQ(w.zgodne, p.zgodne);
        EXPECT_EQ(w.c_oferta, d(p.c_oferta));
        EXPECT_EQ(w.log, p.log);
    }
}

class Import : public DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        dostawca("DOST1", "ABCDE", "HURTOWNIA ABC", "526-025-02-74");
        dostawca("DOST2", "", "PRODUCENT NIP", "774-000-14-54");
    }
    // A line of the file; the fields not given are those of a plain goods line.
    static std::string linia(const std::string& nadawca, const std::string& numer, const std::string& odbiorca,
                             const std::string& kod = "5901234123457", const std::string& cena = "3.50",
                             const std::string& strona = "2", const std::string& nazwa = "MLEKO") {
        return nadawca + ":20241231:" + kod + "::" + nazwa + ":T:" + cena + ":4.99:szt:2:23:" + numer + ":+:V:" +
               odbiorca + ":" + strona + ":\r\n";
    }
    bool importuj(const std::string& tresc, const char* klawisze_ = "T") {
        plik(dir_ / "we" / "DOWODY.TXT", tresc);
        klawisze().parse(klawisze_);
        bool w = wczytaj_plik_dowodow(dir_ / "we" / "DOWODY.TXT");
        EXPECT_TRUE(klawisze().empty());
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "DOWODY"))
            EXPECT_NE(e.path().extension(), ".DOW") << e.path();  // the work copy is gone
        return w;
    }
    std::filesystem::path tabela() const { return dir_ / "DOWODY" / "ABCDECBU.DBF"; }
};

TEST_F(Import, LinesComeInWithTheReaderColumn) {
    EXPECT_TRUE(importuj("naglowek bez dwukropka\r\n" + linia("ABCDE", "FV/1/", "skl01") +
                         linia("ABCDE", "FV/1/", "SKL01", "", "1.20", "2", "CHLEB")));
    EXPECT_EQ(rekordy(tabela(), {"DATA", "DOWOD", "DOSTAWCA", "VEDUV", "KOD", "NAZWA", "CENA_Z", "CENA_D", "ILOSC",
                                 "RO", "VAT", "CZY_V", "ZGODNE", "PELNY_NR"}),
              (std::vector<std::string>{
                  "20241231|FV/1|ABCDE|SKL01|5901234123457|MLEKO|3.50|4.99|2.000|+|23|V||FV/1/",
                  "20241231|FV/1|ABCDE|SKL01||CHLEB|1.20|4.99|2.000|+|23|V||FV/1/"}));
    // No offer: nothing logged.
    EXPECT_TRUE(rekordy(dir_ / "LOG_DOST.DBF", {"STER"}).empty());
    // The list of tables: supplier, date, margin, then the table's name and the supplier's record.
    EXPECT_EQ(lista_tabel_dowodow(),
              std::vector<std::string>{"HURTOWNIA ABC       \xB3" "2024.12.31\xB3     0.00ABCDECBU     5"});
}

TEST_F(Import, SenderByShortCodeOrByTaxNumber) {
    // Six characters are a tax number, looked up by its digits; it gives the supplier's exchange code.
    EXPECT_FALSE(importuj(linia("ABCDEF", "1", "SKL01")));
    EXPECT_TRUE(widziano("Brak dostawcy o NIPie - ABCDEF"));
    EXPECT_FALSE(importuj(linia("XYZ", "1", "SKL01")));
    EXPECT_TRUE(widziano("Brak dostawcy o skrócie - XYZ"));
    EXPECT_TRUE(importuj(linia("5260250274", "1", "SKL01")));
    EXPECT_EQ(rekordy(tabela(), {"DOSTAWCA", "DOWOD"}), std::vector<std::string>{"ABCDE|1"});
}

TEST_F(Import, ASupplierCodeThatCannotNameATableIsRefusedByName) {
    dostawca("DOST3", "AB/DE", "HURTOWNIA UKOSNIK", "111-111-11-11");
    EXPECT_FALSE(importuj(linia("AB/DE", "1", "SKL01"), ""));
    EXPECT_TRUE(widziano("( skrót dostawcy AB/DE )"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "DOWODY" / "AB"));
}

TEST_F(Import, CodePageOfTheFirstLine) {
    struct Przypadek {
        const char* strona;
        bool przyjety;
    };
    for (const Przypadek& p : {Przypadek{"", true}, {"1", true}, {"4", true}, {"5", false}, {"X", false}}) {
        SCOPED_TRACE(p.strona);
        std::filesystem::remove(tabela());
        widziane_.clear();
        EXPECT_EQ(importuj(linia("ABCDE", "1", "SKL01", "", "1", p.strona), p.przyjety ? "T" : ""), p.przyjety);
        EXPECT_EQ(widziano("( typ polskich znaków )"), !p.przyjety);
    }
    EXPECT_FALSE(importuj("bez dwukropka\r\n", ""));
    EXPECT_TRUE(widziano("Dane nie są poprawne"));
}

TEST_F(Import, OnlyTheAnswerTTakesTheFileIn) {
    for (const char* k : {"N", "{Esc}", "{F10}", "x{Esc}"}) {
        widziane_.clear();
        SCOPED_TRACE(k);
        EXPECT_FALSE(importuj(linia("ABCDE", "1", "SKL01"), k));
        EXPECT_FALSE(std::filesystem::exists(tabela()));
    }
}

// Each document is tested on its own: the first and third are there, so the
// second alone comes in; the same file again brings nothing.
TEST_F(Import, OnlyTheDocumentsNotThereComeIn) {
    ASSERT_TRUE(importuj(linia("ABCDE", "A1", "SKL01") + linia("ABCDE", "A3", "SKL01")));
    const std::string plik3 = linia("ABCDE", "A1", "SKL01") + linia("ABCDE", "A1", "SKL01", "", "1.00") +
                              linia("ABCDE", "A2", "SKL01") + linia("ABCDE", "A2", "SKL01", "", "2.00") +
                              linia("ABCDE", "A3", "SKL01");
    widziane_.clear();
    EXPECT_TRUE(importuj(plik3));
    EXPECT_TRUE(widziano("Pominięto dowodów już wczytanych: 2"));
    EXPECT_EQ(rekordy(tabela(), {"DOWOD", "CENA_Z"}),
              (std::vector<std::string>{"A1|3.50", "A3|3.50", "A2|3.50", "A2|2.00"}));
    widziane_.clear();
    EXPECT_TRUE(importuj(plik3));
    EXPECT_TRUE(widziano("Dane z dyskietki już są")) << widziane_.substr(widziane_.size() > 4000 ? widziane_.size() - 4000 : 0);
    EXPECT_EQ(rekordy(tabela(), {"DOWOD"}).size(), 4u);
}

// A recipient outside the chain, a computerised shop and the lines after an
// empty line are left out, and the operator is told how many and why.
TEST_F(Import, LinesLeftOutAreCounted) {
    EXPECT_TRUE(importuj(linia("ABCDE", "1", "SKL01") + linia("ABCDE", "1", "OBCY1") + linia("ABCDE", "1", "KOMP1") +
                         linia("ABCDE", "2", "OBCY1") + "\r\n" + linia("ABCDE", "3", "SKL01") +
                         linia("ABCDE", "4", "SKL01")));
    EXPECT_EQ(rekordy(tabela(), {"DOWOD"}), std::vector<std::string>{"1"});
    EXPECT_TRUE(widziano("Pominięto pozycji: 5"));
    EXPECT_TRUE(widziano("odbiorca spoza sieci: 2"));
    EXPECT_TRUE(widziano("sklep skomputeryzowany: 1"));
    EXPECT_TRUE(widziano("po pustym wierszu: 2"));
}

// The table held by another station when the second document is to come
// in: the lock dialogue, given up, leaves that document and those after it
// out, and names it; the next import brings them in.
TEST_F(Import, ADocumentWhoseTableIsHeldIsLeftOutWhole) {
    const std::string tresc = linia("ABCDE", "B1", "SKL01") + linia("ABCDE", "B2", "SKL01") +
                              linia("ABCDE", "B2", "SKL01", "", "2.00") + linia("ABCDE", "B3", "SKL01");
    ASSERT_TRUE(importuj(linia("ABCDE", "B1", "SKL01")));
    auto inna = xbase::Table::open(tabela(), {true, false, false}).table;
    inna->go(1);
    ASSERT_EQ(inna->lock_record(), xbase::LockStatus::Ok);
    widziane_.clear();
    EXPECT_FALSE(importuj(tresc, "T{wait 1}N"));
    EXPECT_TRUE(widziano("BRAK MOŻLIWOŚCI ZAPISU"));
    EXPECT_TRUE(widziano("Dowód nr B2 nie został wczytany"));
    EXPECT_EQ(rekordy(tabela(), {"DOWOD"}, true), std::vector<std::string>{"B1"});
    inna.reset();
    widziane_.clear();
    EXPECT_TRUE(importuj(tresc));
    EXPECT_TRUE(widziano("Pominięto dowodów już wczytanych: 1"));
    EXPECT_EQ(rekordy(tabela(), {"DOWOD", "CENA_Z"}),
              (std::vector<std::string>{"B1|3.50", "B2|3.50", "B2|2.00", "B3|3.50"}));
}

// An import killed after each line of a file of two documents (one line,
// then three), and after the last before its journal goes: the file's
// documents are one unit, so what the next step shows holds nothing of the
// file (the list of tables, or the import itself, undoes it first), and the
// file imported again gives the rows and the offers' log of an
// uninterrupted import.
TEST_F(Import, AnImportKilledAfterAnyLineLeavesNothingOfTheFile) {
    od_kogo_ze_ster_1();
    kto("5260250274", "OF001");
    oferta("5901234123457", "OF001", "3.00");
    const std::string tresc = linia("ABCDE", "K0", "SKL01") + linia("ABCDE", "K1", "SKL01") +
                              linia("ABCDE", "K1", "SKL01", "", "1.00") + linia("ABCDE", "K1", "SKL01", "", "2.00");
    ASSERT_TRUE(importuj(tresc));
    const auto caly = rekordy(tabela(), {"DOWOD", "KOD", "CENA_Z", "ZGODNE"}, true);
    const auto caly_log = rekordy(dir_ / "LOG_DOST.DBF", {"DOWOD", "STER"}, true);
    ASSERT_EQ(caly.size(), 4u);
    ASSERT_EQ(caly_log.size(), 4u);

    struct Przypadek {
        const char* punkt;
        int ktory;  // the kill at this call of the point
        bool lista;  // the next step: the list of tables (else the import)
    } przypadki[] = {
        {"WCZYTAJ_DOWODY:pozycja", 1, true},       // K0 whole
        {"WCZYTAJ_DOWODY:pozycja", 2, false},      // K0 whole, K1's first line
        {"WCZYTAJ_DOWODY:pozycja", 3, true},       // K1's second line
        {"WCZYTAJ_DOWODY:pozycja", 4, false},      // K1's last line
        {"jednostka:przed_usunieciem", 1, true},   // both whole, the journal still there
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.punkt) + " " + std::to_string(p.ktory));
        std::filesystem::remove(tabela());
        std::filesystem::remove(dir_ / "LOG_DOST.DBF");
        std::filesystem::remove(dir_ / "LOG_DOST.CDX");
        store::Chain chain;
        chain.shops = {{1}};
        store::create_table(dir_, *store::find_table(store::Home::Root, "LOG_DOST"), chain, chain.shops[0]);
        pid_t dziecko = ::fork();
        ASSERT_GE(dziecko, 0);
        if (dziecko == 0) {
            static const Przypadek* zabij;
            static int razy;
            zabij = &p;
            razy = 0;
            sys::set_fault_hook([](std::string_view punkt, const std::filesystem::path&) {
                if (punkt == zabij->punkt && ++razy == zabij->ktory) ::_exit(0);
            });
            plik(dir_ / "we" / "DOWODY.TXT", tresc);
            klawisze().parse("T");
            wczytaj_plik_dowodow(dir_ / "we" / "DOWODY.TXT");
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(dziecko, &status, 0), dziecko);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (p.lista) {
            EXPECT_EQ(lista_tabel_dowodow().size(), 1u);
            EXPECT_EQ(rekordy(tabela(), {"DOWOD"}, true), std::vector<std::string>{});
            EXPECT_EQ(rekordy(dir_ / "LOG_DOST.DBF", {"DOWOD"}, true), std::vector<std::string>{});
        }
        widziane_.clear();
        EXPECT_TRUE(importuj(tresc));
        EXPECT_FALSE(widziano("Pominięto"));
        EXPECT_EQ(rekordy(tabela(), {"DOWOD", "KOD", "CENA_Z", "ZGODNE"}, true), caly);
        EXPECT_EQ(rekordy(dir_ / "LOG_DOST.DBF", {"DOWOD", "STER"}, true), caly_log);
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "DOWODY"))
            EXPECT_NE(e.path().extension(), ".JRN") << e.path();
    }
}

// The supplier's offer found through KTO: the marks go into the table and
// the lines into LOG_DOST under the supplier's own code.
TEST_F(Import, OfferMarksAndTheLog) {
    od_kogo_ze_ster_1();
    kto("5260250274", "OF001");
    oferta("5901234123457", "OF001", "3.00");
    oferta("5900000000015", "OF001", "2.00", "Z");
    EXPECT_TRUE(importuj(linia("ABCDE", "C1", "SKL01") + linia("ABCDE", "C1", "SKL01", "5900000000015", "2.00") +
                         linia("ABCDE", "C1", "SKL01", "5000112637922", "1.00") +
                         linia("ABCDE", "C1", "SKL01", "", "1.00") + linia("ABCDE", "C1", "SKL01", "123456", "1.00")));
    EXPECT_EQ(rekordy(tabela(), {"KOD", "ZGODNE", "C_OFERTA"}),
              (std::vector<std::string>{"5901234123457|1|3.00", "5900000000015|3|2.00", "5000112637922|2|",
                                        "||", "123456||"}));
    EXPECT_EQ(rekordy(dir_ / "LOG_DOST.DBF", {"DATA", "DOWOD", "DOSTAWCA", "KOD", "NAZWA", "CENA", "VEDUV", "STER",
                                               "C_OFERTA"}),
              (std::vector<std::string>{"20241231|C1|DOST1|5901234123457|MLEKO|3.50|SKL01|4|3.00",
                                        "20241231|C1|DOST1|5000112637922|MLEKO|1.00|SKL01|3|",
                                        "20241231|C1|DOST1||MLEKO|1.00|SKL01|1|",
                                        "20241231|C1|DOST1|123456|MLEKO|1.00|SKL01|2|"}));
}

TEST_F(Import, NoOfferNoMarks) {
    struct Przypadek {
        const char* nazwa;
        bool kto_plik;
        const char* kto_nip;
    };
    for (const Przypadek& p : {Przypadek{"no KTO.DBF", false, ""}, {"the supplier not in KTO", true, "1111111111"},
                               {"KTO's code without offers", true, "5260250274"}}) {
        SCOPED_TRACE(p.nazwa);
        std::filesystem::remove(tabela());
        std::filesystem::remove(dir_ / "KTO.DBF");
        if (p.kto_plik) kto(p.kto_nip, "BEZOF");
        oferta("5000112637922", "OF001", "0.50");
        EXPECT_TRUE(importuj(linia("ABCDE", "D1", "SKL01", "5000112637922", "1.00") + linia("ABCDE", "D1", "SKL01", "")));
        EXPECT_EQ(rekordy(tabela(), {"ZGODNE", "C_OFERTA"}), (std::vector<std::string>{"|", "|"}));
        EXPECT_TRUE(rekordy(dir_ / "LOG_DOST.DBF", {"STER"}).empty());
    }
}

// An older table of the supplier lacks fields: it is rebuilt with them
// before the lines go in, and its records stay.
TEST_F(Import, AnOlderTableIsBroughtUpToTheLayout) {
    std::filesystem::create_directories(dir_ / "DOWODY");
    {
        auto t = xbase::Table::create(tabela(), {{"DATA", 'C', 8, 0}, {"DOWOD", 'C', 10, 0}, {"DOSTAWCA", 'C', 5, 0},
                                                 {"VEDUV", 'C', 5, 0}, {"KOD", 'C', 13, 0}, {"NAZWA", 'C', 20, 0},
                                                 {"CENA_Z", 'N', 9, 2}, {"ILOSC", 'N', 9, 3}})
                     .table;
        t->append_blank();
        t->set_text(0, "20241231");
        t->set_text(1, "STARY");
        t->set_text(3, "SKL01");
        t->close();
    }
    EXPECT_TRUE(importuj(linia("ABCDE", "E1", "SKL01", "", "1.00", "2", "NAZWA DLUZSZA NIZ DWADZIESCIA ZN")));
    EXPECT_EQ(rekordy(tabela(), {"DOWOD", "NAZWA", "PELNY_NR"}),
              (std::vector<std::string>{"STARY||", "E1|NAZWA DLUZSZA NIZ DWADZIESCIA|E1"}));
}

TEST_F(Import, ABusyOlderTableIsLeftAsItIs) {
    std::filesystem::create_directories(dir_ / "DOWODY");
    xbase::Table::create(tabela(), {{"DATA", 'C', 8, 0}, {"DOWOD", 'C', 10, 0}, {"VEDUV", 'C', 5, 0}}).table->close();
    auto inna = xbase::Table::open(tabela(), {true, false, false}).table;
    EXPECT_FALSE(importuj(linia("ABCDE", "E1", "SKL01")));
    EXPECT_TRUE(widziano("używany przez inne stanowisko"));
    inna.reset();
    auto t = xbase::Table::open(tabela(), {true, false, false}).table;
    EXPECT_EQ(t->field_count(), 3);
}

}  // namespace
}  // namespace torva::purchasing::testing
