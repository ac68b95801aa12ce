// The demo tree: what ZIREZU needs to start, and goods, prices, barcodes,
// groups, suppliers and sales that hold together.
#include "tools/demo_tree.h"

#include "core/barcodes.h"
#include "core/installation.h"
#include "core/operators.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/text_helpers.h"
#include "core/key_functions.h"
#include "sys/clock.h"
#include "purchasing/purchase_register.h"
#include "sys/process.h"
#include "tests/xbase/index_check.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace torva::tools {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory from mkdtemp. dir_ is a "demo" path below it that the fixture
// does not create, so the code under test makes the tree's root itself. TearDown removes the whole
// mkdtemp directory.
class DemoTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so it needs the string's own writable buffer.
        std::string tmpl = (fs::temp_directory_path() / "torva_demo_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = fs::path(tmpl) / "demo";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir_.parent_path(), ec);
    }
    // Tables are opened shared and read-only, so the checks never change the tree; a table that
    // fails to open records its path as a test failure.
    std::unique_ptr<xbase::Table> otworz(const fs::path& p) {
        auto o = xbase::Table::open(dir_ / p, {.shared = true, .read_only = true});
        EXPECT_TRUE(o.table) << p;
        return std::move(o.table);
    }
    fs::path dir_;
};

TEST_F(DemoTree, HoldsThreeShopsWithGoodsPricesBarcodesStockAndReadouts) {
    zrob_demo(dir_, {.towary = 120, .dni = 3});
    auto dane = core::czytaj_instalacje(dir_ / "INSTALACJA.TXT");
    ASSERT_EQ(dane.sklepy.size(), 3u);
    EXPECT_FALSE(dane.firma.empty());

    // Reads a field's raw, untrimmed text by field name; callers trim where padding would matter.
    auto tekst = [](xbase::Table& t, const char* pole) { return t.text(t.field_or_throw(pole)); };
    // Suppliers: every one but one has an exchange code.
    std::set<std::string> dostawcy;
    int bez_kodu = 0;
    for (auto t = otworz("DOSTAWCA.DBF"); !t->eof(); t->skip()) {
        if (core::ALLTRIM(tekst(*t, "NUMER")).empty()) continue;  // the seeded counterparts (VEDUV, KOSZT, ...)
        dostawcy.insert(tekst(*t, "SKROT"));
        // The bool adds 1 for each supplier whose SKROT_2 is blank after trimming.
        bez_kodu += core::ALLTRIM(tekst(*t, "SKROT_2")).empty();
    }
    EXPECT_EQ(dostawcy.size(), 5u);
    EXPECT_EQ(bez_kodu, 1);
    // Groups: numbered, with a way of sale and the register group it gives.
    std::map<std::string, std::string> jak_grupy;
    for (auto t = otworz("GRUPY.DBF"); !t->eof(); t->skip()) {
        EXPECT_FALSE(core::ALLTRIM(tekst(*t, "NUMER")).empty());
        EXPECT_FALSE(core::ALLTRIM(tekst(*t, "GRUPA")).empty());
        jak_grupy[core::ALLTRIM(tekst(*t, "NUMER"))] = tekst(*t, "JAK");
    }
    // The map orders NUMER as strings, so "10" sorts before "2". The first and last groups in that
    // order must between them give both ways of sale, S and W.
    EXPECT_EQ(std::set<std::string>({jak_grupy.begin()->second, jak_grupy.rbegin()->second}),
              std::set<std::string>({"S", "W"}));

    for (const auto& s : dane.sklepy) {
        SCOPED_TRACE(s.numer);
        std::string n = std::to_string(s.numer);
        auto naglowek = otworz("S_" + n + "/XX" + n + ".DBF");
        EXPECT_EQ(naglowek->number(naglowek->field_index("MAGAZYN")), s.numer) << "the header belongs to the shop";
        const std::string datar = tekst(*naglowek, "DATAR");
        // With .dni = 3 the opening date is four days before today.
        EXPECT_EQ(datar, sys::today().plus_days(-4).text()) << "the opening count the day before the first sales";
        auto ma = otworz("S_" + n + "/MA" + n + ".DBF");
        EXPECT_EQ(ma->record_count(), 120u);
        std::set<int> numery;
        std::set<char> formy;  // 'L' left-aligned, '0' zero-padded, 'R' right-aligned
        std::int64_t wartosc = 0;
        int wewnetrzne = 0;
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            const std::string kod = tekst(*ma, "KOD"), kasa = core::ALLTRIM(tekst(*ma, "KOD_KASA"));
            // std::stoi throws on a code that is not numeric, which fails the test.
            const int numer = std::stoi(core::ALLTRIM(kod));
            // Examples: " 4123" counts as 'R', "04123" as '0', and "4123 " as 'L'.
            formy.insert(kod[0] == ' ' ? 'R' : kod[0] == '0' ? '0' : 'L');
            EXPECT_TRUE(numery.insert(numer).second) << "one card a code: " << kod;
            // Goods sold as "W" must have codes up to 4000, and their register code is the bare
            // number. All other goods need codes above 4000, outside 5000..5010, with a valid EAN.
            if (tekst(*ma, "JAK") == "W") {
                ++wewnetrzne;
                EXPECT_LE(numer, 4000) << "goods without a barcode take internal codes";
                EXPECT_EQ(kasa, std::to_string(numer));
            } else {
                EXPECT_GT(numer, 4000) << "barcoded goods take codes above the boundary";
                EXPECT_FALSE(numer >= 5000 && numer <= 5010) << "service codes are never given out";
                EXPECT_TRUE(core::ean_ok(kasa)) << kasa;
            }
            // A card's JAK must agree with its group's JAK, found through the card's NUMER.
            EXPECT_EQ(jak_grupy[core::ALLTRIM(tekst(*ma, "NUMER"))], tekst(*ma, "JAK"));
            EXPECT_GT(ma->scaled(ma->field_index("CENA_D")), ma->scaled(ma->field_index("CENA_Z")));
            EXPECT_TRUE(dostawcy.count(tekst(*ma, "DOSTAWCA")));
            const std::int64_t stan = ma->scaled(ma->field_index("ILOSCK2"));
            EXPECT_GT(stan, 0) << "opening stock";
            // Each card's product is divided by 1000 before it is added, so truncation happens per
            // card. The total must still equal the header's WARTOSCK exactly.
            wartosc += stan * ma->scaled(ma->field_index("CENA_D")) / 1000;
        }
        EXPECT_EQ(formy.size(), 3u) << "codes in all three forms";
        EXPECT_GT(wewnetrzne, 0);
        EXPECT_EQ(naglowek->scaled(naglowek->field_index("WARTOSCK")), wartosc) << "the header's opening value";
        // The opening count: one row per card, its quantity the card's.
        auto ob = otworz("S_" + n + "/OB" + n + ".DBF");
        EXPECT_EQ(ob->record_count(), 120u);
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            EXPECT_EQ(tekst(*ob, "RO"), "s");
            EXPECT_EQ(tekst(*ob, "DATA"), datar);
        }
        // Readouts of three days from two registers, waiting for the import,
        // and the registers' daily fiscal reports of those days.
        std::set<std::string> dni;
        for (int kasa : {1, 2}) {
            std::ifstream f(dir_ / ("S_" + n) / "ODCZYTY" / ("Z_KASY." + std::to_string(kasa)));
            int linie = 0;
            for (std::string l; std::getline(f, l);)
                if (l.rfind("$0\t", 0) == 0) {
                    ++linie;
                    dni.insert(core::CZESC(l, 8, "\t"));
                    EXPECT_TRUE(numery.count(std::stoi(core::CZESC(l, 5, "\t")))) << "sold goods have cards: " << l;
                }
            EXPECT_GT(linie, 50) << kasa;
        }
        EXPECT_EQ(dni.size(), 3u);
        auto rf = otworz("S_" + n + "/RAP_FISK.DBF");
        // Six rows: two registers times three days.
        EXPECT_EQ(rf->record_count(), 6u);
    }
    auto op = otworz("OPERATOR.DBF");
    // NAZWISKO is padded, so only its first 13 characters are compared.
    EXPECT_EQ(op->text(op->field_index("NAZWISKO")).substr(0, 13), kDemoOperator);
    EXPECT_EQ(op->fields()[op->field_index("HASLO")].length, core::kSzerokoscHasla);
    // The plain password must not appear anywhere in HASLO.
    EXPECT_EQ(op->text(op->field_index("HASLO")).find(kDemoHaslo), std::string::npos) << "kept as a hash";

    // His own password (not the master code) lets him in, with every right.
    fs::path stary = fs::current_path();
    // The password and rights checks read the tree from the current directory. KOD_GLOWNY is
    // cleared so that only the operator's own password can pass, and "ZEP72" must be refused.
    fs::current_path(dir_);
    core::rs().KOD_GLOWNY.clear();
    EXPECT_TRUE(core::haslo_przyjete(1, kDemoHaslo));
    EXPECT_FALSE(core::haslo_przyjete(1, "ZEP72"));
    EXPECT_EQ(core::CO_MOZE(1), core::WSZYSTKIE_PRAWA);
    fs::current_path(stary);
}

TEST_F(DemoTree, TheProgramLeavesATreeThatIsTheGroupsWhateverTheUmask) {
    // Under umask 022 group write would be cleared, so group rw afterwards shows the program sets
    // those bits itself. The old mask is restored before any assertion can return.
    mode_t before = ::umask(022);  // a login that would keep the group out
    sys::ProcessOptions o;
    o.capture_output = true;
    // The built program runs as a child process, which inherits the umask set above.
    auto r = sys::run_program({std::string(TORVA_BINARY_DIR) + "/tools/torva_demo", dir_.string()}, o);
    ::umask(before);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* p : {"", "S_1", "INSTALACJA.TXT", "OPERATOR.DBF", "MA.DBF", "S_1/DOBY.DBF"}) {
        struct stat st;
        ASSERT_EQ(::stat((dir_ / p).c_str(), &st), 0) << p;
        // 0060 is group read and write and 0007 is every bit for others. The empty path checks the
        // root directory itself.
        EXPECT_EQ(st.st_mode & 0060, 0060u) << p << ": the group reads and writes";
        EXPECT_EQ(st.st_mode & 0007, 0u) << p << ": others nothing";
    }
}

// Every index of the tree holds what its table's records give: nothing was
// written with an index left closed.
TEST_F(DemoTree, EveryIndexEqualsAFreshReindex) {
    zrob_demo(dir_, {.towary = 60, .dni = 2});
    // Key functions are registered before the indexes are rebuilt for comparison.
    core::zarejestruj_funkcje_kluczy();
    int indexes = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
        if (e.path().extension() != ".CDX") continue;
        const fs::path dbf = fs::path(e.path()).replace_extension(".DBF");
        // An index with no table of the same name is skipped and not counted.
        if (!fs::exists(dbf)) continue;
        ++indexes;
        EXPECT_EQ(xbase::testing::index_against_reindex(dbf), "") << dbf;
    }
    EXPECT_GT(indexes, 40);
}

TEST_F(DemoTree, TheSiblingInvoicingSystemKnowsTheOperatorAndEverySupplier) {
    zrob_demo(dir_, {.towary = 5, .dni = 1});
    std::set<std::string> konta, nipy;
    for (auto t = otworz("FAKTURY/DOSTAWCA.DBF"); !t->eof(); t->skip()) {
        konta.insert(core::ALLTRIM(t->text(t->field_index("KONTO"))));
        nipy.insert(core::ALLTRIM(t->text(t->field_index("NUMER"))));
    }
    for (auto t = otworz("DOSTAWCA.DBF"); !t->eof(); t->skip()) {
        const std::string konto = core::ALLTRIM(t->text(t->field_index("KONTO")));
        const std::string nip = core::ALLTRIM(t->text(t->field_index("NUMER")));
        if (konto.empty() && nip.empty()) continue;  // the seeded counterparts (VEDUV, KOSZT, ...)
        // A supplier with an account must appear in the invoicing table by KONTO; one without an
        // account must appear by its NUMER.
        EXPECT_TRUE(konto.empty() ? nipy.count(nip) > 0 : konta.count(konto) > 0) << konto << " " << nip;
    }
    // A station that names the directory has an active link for the demo operator.
    fs::path stary = fs::current_path();
    fs::current_path(dir_);
    // The station settings point the invoicing link at the tree's FAKTURY directory and name the
    // demo operator.
    core::rs().DO_FAKTUR = "FAKTURY";
    core::rs().NAZWISKO_OPERATORA = kDemoOperator;
    EXPECT_TRUE(purchasing::SPRAWDZ_FAKTURY().lacze.aktywne());
    fs::current_path(stary);
}

TEST_F(DemoTree, RefusesARootThatHoldsATree) {
    zrob_demo(dir_, {.towary = 5, .dni = 1});
    // A second run on a root that already holds a tree must throw.
    EXPECT_THROW(zrob_demo(dir_, {.towary = 5, .dni = 1}), std::runtime_error);
}

}  // namespace
}  // namespace torva::tools
