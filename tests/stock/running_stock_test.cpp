// The running stock: STAN over sequences of stock-operation rows, around
// the stocktaking date, in the byte order of the kinds, with a row that
// another process holds locked.
#include "stock/running_stock.h"

#include "tests/stock/shop_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace torva::stock::testing {
namespace {

// One stock-operation row given as text; wpisz writes KOD, DATA, RO, ILOSC and STAN from it, and
// sprawdz later compares stan_po with the STAN read back.
struct WierszRunningStock {
    const char* kod;
    const char* data;
    const char* ro;
    const char* ilosc;
    const char* stan_przed;  // STAN as the row holds it before the walk
    const char* stan_po;     // STAN expected after it
};

class RunningStock : public ShopTest {
protected:
    // ob_ and xx_ point at tables held by the work areas that otworz opened, so they are usable
    // only while those areas stay open.
    void SetUp() override {
        ShopTest::SetUp();
        ob_ = &otworz(store::Home::Shop, "OB{n}");
        xx_ = &otworz(store::Home::Shop, "XX{n}");
    }
    // Writes the stocktaking date into the first header record under a record lock taken with
    // CHRON_REK and released with ODBLOK; set_raw stores the eight blanks as given for the cases
    // without a date.
    void data_spisu(const char* d) {
        xx_->go_top();
        core::obszary().select("XX1");
        ASSERT_TRUE(core::CHRON_REK(1));
        xx_->set_raw(xx_->field_or_throw("DATAR"), d);
        core::ODBLOK("XX1");
    }
    // `przed` goes before each code, so that the cases of one table keep apart.
    std::vector<std::uint32_t> wpisz(const std::vector<WierszRunningStock>& w, const std::string& przed = "") {
        // Record numbers come back in the order of w, which sprawdz relies on to pair each row
        // with its record.
        std::vector<std::uint32_t> rek;
        for (const auto& x : w)
            rek.push_back(dopisz(*ob_, {{"KOD", przed + x.kod}, {"DATA", x.data}, {"RO", x.ro}, {"ILOSC", x.ilosc},
                                        {"STAN", x.stan_przed}, {"TRESC", "DOST1"}}));
        return rek;
    }
    // w and rek must have the same length and order; each mismatch names the row index, date and
    // kind.
    void sprawdz(const std::vector<WierszRunningStock>& w, const std::vector<std::uint32_t>& rek) {
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_EQ(liczba(*ob_, rek[i], "STAN"), *core::Decimal::parse(w[i].stan_po))
                << "row " << i << ": " << w[i].data << " " << w[i].ro;
    }
    xbase::Table* ob_ = nullptr;
    xbase::Table* xx_ = nullptr;
};

struct PrzypadekRunningStock {
    const char* nazwa;
    const char* datar;       // stocktaking date, "        " for none
    std::vector<WierszRunningStock> wiersze;
    std::size_t zmieniony;   // the row the walk starts from
};

// Each case writes its rows, puts the record pointer on row zmieniony in natural order and runs
// the walk; afterwards the pointer, the order and the active header must be as before, and every
// row's STAN must equal stan_po.
TEST_F(RunningStock, SequencesOfRows) {
    // In the fourth case the row of 11 January gets 13, the count 14 of 10 January less its 1, not
    // the 15 of that date's last sale; in the sixth, sorted by byte the kinds run P, R, S, c, p,
    // r, s, and the expected STAN values along that order are 5, 4, 14, 14, 16, 13, 14; in the
    // last, the codes become 77 and 770, so the 770 row keeps 0 while the x row of 77 takes 6.
    const PrzypadekRunningStock przypadki[] = {
        {"a sale after the stocktaking of an item not counted starts from zero", "20240110",
         {{"7", "20240105", "p", "10", "10", "10"},
          {"7", "20240115", "r", "3", "0", "-3"},
          {"7", "20240116", "r", "1", "0", "-4"}},
         1},
        {"a change before the stocktaking date walks up to that date, counts left alone", "20240110",
         {{"7", "20240105", "p", "10", "0", "10"},
          {"7", "20240110", "r", "2", "99", "8"},
          {"7", "20240110", "s", "7", "99", "99"},
          {"7", "20240112", "r", "1", "99", "99"}},
         0},
        {"a count on the stocktaking date starts the new period; that date's sales stay in the old one", "20240110",
         {{"7", "20240105", "p", "10", "10", "10"},
          {"7", "20240110", "r", "2", "8", "8"},
          {"7", "20240110", "s", "7", "0", "7"},
          {"7", "20240112", "r", "1", "0", "6"}},
         2},
        {"a row after the stocktaking date takes the counts of that date, not its sales", "20240110",
         {{"7", "20240110", "p", "20", "20", "20"},
          {"7", "20240110", "r", "3", "17", "17"},
          {"7", "20240110", "s", "14", "14", "14"},
          {"7", "20240110", "r", "2", "15", "15"},
          {"7", "20240111", "r", "1", "0", "13"}},
         4},
        {"a sale on the stocktaking date walks the old period only", "20240110",
         {{"7", "20240110", "p", "20", "0", "20"},
          {"7", "20240110", "r", "3", "0", "17"},
          {"7", "20240110", "r", "2", "0", "15"},
          {"7", "20240110", "s", "14", "14", "14"},
          {"7", "20240111", "r", "1", "13", "13"}},
         1},
        {"the kinds of one date in byte order, written in another order", "        ",
         {{"7", "20240105", "s", "1", "0", "14"},
          {"7", "20240105", "P", "5", "0", "5"},
          {"7", "20240105", "r", "3", "0", "13"},
          {"7", "20240105", "c", "4", "0", "14"},
          {"7", "20240105", "R", "1", "0", "4"},
          {"7", "20240105", "p", "2", "0", "16"},
          {"7", "20240105", "S", "10", "0", "14"}},
         1},
        {"rows of other items and earlier rows are not touched", "        ",
         {{"7", "20240101", "p", "4", "1", "1"},
          {"7", "20240102", "p", "5", "0", "6"},
          {"70", "20240102", "p", "9", "0", "0"},
          {"7", "20240103", "x", "8", "0", "6"}},
         1},
    };
    // n prefixes each case's codes, so rows of earlier cases, which stay in the same table, never
    // share an item with the current case.
    int n = 0;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        data_spisu(p.datar);
        auto rek = wpisz(p.wiersze, std::to_string(++n));
        // Natural record order, so that the test can check that the walk leaves the order as it
        // found it.
        ob_->set_order(0);
        ob_->go(rek[p.zmieniony]);
        EXPECT_TRUE(ZMIENIAJ_STANY());
        EXPECT_EQ(ob_->recno(), rek[p.zmieniony]);
        EXPECT_EQ(ob_->order(), 0);
        // After the walk rs().XMAGA names the header area XX1.
        EXPECT_EQ(core::rs().XMAGA, "XX1");
        sprawdz(p.wiersze, rek);
    }
}

// A row that another process holds locked keeps its STAN; the walk writes
// the others, answers false and names the row in STANY.LOG.
TEST_F(RunningStock, ARowLockedByAnotherProcessIsReported) {
    data_spisu("        ");
    // The locked row keeps its 0 while the last row still gets 5 = 10 - 3 - 2, so the locked row's
    // quantity is counted even though its STAN is not written.
    const std::vector<WierszRunningStock> w = {{"7", "20240105", "p", "10", "0", "10"},
                                   {"7", "20240106", "r", "3", "0", "0"},
                                   {"7", "20240107", "r", "2", "0", "5"}};
    auto rek = wpisz(w);
    // do_dziecka carries the parent's release signal to the child; od_dziecka carries the child's
    // answer back, 'T' for the lock taken or 'N'.
    int do_dziecka[2], od_dziecka[2];
    ASSERT_EQ(::pipe(do_dziecka), 0);
    ASSERT_EQ(::pipe(od_dziecka), 0);
    pid_t pid = ::fork();
    // The child opens the table on its own, so the record lock belongs to a separate process;
    // _exit ends it without running atexit handlers or static destructors.
    if (pid == 0) {
        int kod = 1;
        try {
            auto t = xbase::Table::open(ob_->path(), {.open_index = true}).table;
            // Exit code 0 only when the lock on the second row was taken; an exception leaves 1.
            if (t && t->lock_record(rek[1]) == xbase::LockStatus::Ok) kod = 0;
            char c = kod ? 'N' : 'T';
            (void)!::write(od_dziecka[1], &c, 1);
            (void)!::read(do_dziecka[0], &c, 1);  // the lock is held until the parent is done
        } catch (...) {
        }
        ::_exit(kod);
    }
    // Blocks until the child holds the lock; if the answer is 'N', the test stops here.
    char c = 0;
    ASSERT_EQ(::read(od_dziecka[0], &c, 1), 1);
    ASSERT_EQ(c, 'T');
    ob_->go(rek[0]);
    // The child is still waiting on its pipe, so the lock is held for the whole walk.
    bool wynik = ZMIENIAJ_STANY();
    (void)!::write(do_dziecka[1], "k", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(wynik);
    sprawdz(w, rek);
    // The log lies in the shop directory S_1; these rows were written without a prefix, so the
    // entry names code 7.
    std::ifstream f(dir_ / "S_1" / "STANY.LOG");
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_NE(s.str().find("OB1.DBF rekord " + std::to_string(rek[1]) + " kod 7"), std::string::npos) << s.str();
}

// The walk lets the table go with every row written: another station (an
// open of its own) reads the new STAN from the file and can lock the whole
// table.
TEST_F(RunningStock, TheWalkLetsTheTableGoWithItsRowsWritten) {
    data_spisu("        ");
    // Expected chain 10, 7, 5: each sale subtracts its quantity from the STAN of the row before
    // it.
    const std::vector<WierszRunningStock> w = {{"7", "20240105", "p", "10", "0", "10"},
                                   {"7", "20240106", "r", "3", "0", "7"},
                                   {"7", "20240107", "r", "2", "0", "5"}};
    auto rek = wpisz(w);
    ob_->go(rek[0]);
    EXPECT_TRUE(ZMIENIAJ_STANY());
    EXPECT_FALSE(ob_->file_locked());
    // An independent open of the same file, so matching values show that every STAN is in the file
    // itself.
    auto inna = xbase::Table::open(ob_->path(), {.open_index = true}).table;
    for (std::size_t i = 0; i < w.size(); ++i)
        EXPECT_EQ(liczba(*inna, rek[i], "STAN"), *core::Decimal::parse(w[i].stan_po)) << i;
    // The other open can take a whole-file lock, so the walk left no lock on the table.
    EXPECT_EQ(inna->lock_file(), xbase::LockStatus::Ok);
}

// Lower folders reach the routine through the hook that the program installs.
TEST_F(RunningStock, TheHookCallsTheInstalledRoutine) {
    // An empty routine means none is installed, and zmien_stany must then throw std::logic_error.
    core::ustaw_zmiane_stanow({});
    EXPECT_THROW(core::zmien_stany(), std::logic_error);
    // The installed routine passes the options unchanged to ZMIENIAJ_STANY.
    core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return ZMIENIAJ_STANY(o); });
    data_spisu("        ");
    auto rek = wpisz({{"7", "20240105", "p", "10", "0", "10"}, {"7", "20240106", "r", "4", "0", "6"}});
    ob_->go(rek[0]);
    // obrot and maga name the areas of the operations table and of the header.
    core::OpcjeStanow o;
    o.obrot = "OB1";
    o.maga = "XX1";
    EXPECT_TRUE(core::zmien_stany(o));
    // 6.000, built as Decimal(6000, 3), is the receipt of 10 less the sale of 4.
    EXPECT_EQ(liczba(*ob_, rek[1], "STAN"), core::Decimal(6000, 3));
    // Clears the hook so that later tests again start with no routine installed.
    core::ustaw_zmiane_stanow({});
}

}  // namespace
}  // namespace torva::stock::testing
