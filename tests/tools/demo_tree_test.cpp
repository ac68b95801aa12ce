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
#include "purchasing/purchase_register.h"
#include "sys/process.h"
#include "tests/xbase/index_check.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace torva::tools {
namespace {

namespace fs = std::filesystem;

class DemoTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "torva_demo_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = fs::path(tmpl) / "demo";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_.parent_path(), ec);
    }
    std::unique_ptr<xbase::Table> otworz(const fs::path& p) {
        auto o = xbase::Table::open(dir_ / p, {.shared = true, .read_only = true});
        EXPECT_TRUE(o.table) << p;
        return std::move(o.table);
    }
    fs::path dir_;
};

TEST_F(DemoTree, HoldsThreeShopsWithGoodsPricesBarcodesAndSales) {
    zrob_demo(dir_, {.towary = 120, .dni = 3});
    auto dane = core::czytaj_instalacje(dir_ / "INSTALACJA.TXT");
    ASSERT_EQ(dane.sklepy.size(), 3u);
    EXPECT_FALSE(dane.firma.empty());

    std::set<std::string> dostawcy, grupy;
    for (auto t = otworz("DOSTAWCA.DBF"); !t->eof(); t->skip()) dostawcy.insert(t->text(t->field_index("SKROT")));
    for (auto t = otworz("GRUPY.DBF"); !t->eof(); t->skip()) grupy.insert(t->text(t->field_index("GRUPA")));

    for (const auto& s : dane.sklepy) {
        SCOPED_TRACE(s.numer);
        std::string n = std::to_string(s.numer);
        auto naglowek = otworz("S_" + n + "/XX" + n + ".DBF");
        EXPECT_EQ(naglowek->number(naglowek->field_index("MAGAZYN")), s.numer) << "the header belongs to the shop";
        auto ma = otworz("S_" + n + "/MA" + n + ".DBF");
        EXPECT_EQ(ma->record_count(), 120u);
        std::set<std::string> kody;
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            std::string kod = ma->text(ma->field_index("KOD_KASA"));
            EXPECT_TRUE(core::ean_ok(kod)) << kod;
            kody.insert(core::ALLTRIM(ma->text(ma->field_index("KOD"))));
            EXPECT_GT(ma->scaled(ma->field_index("CENA_D")), ma->scaled(ma->field_index("CENA_Z")));
            EXPECT_TRUE(dostawcy.count(ma->text(ma->field_index("DOSTAWCA"))));
            EXPECT_TRUE(grupy.count(ma->text(ma->field_index("GRUPA"))));
        }
        auto h = otworz("S_" + n + "/HISTORIA.DBF");
        EXPECT_GT(h->record_count(), 50u);
        std::set<std::string> dni;
        for (h->go_top(); !h->eof(); h->skip()) {
            dni.insert(h->text(h->field_index("DATA")));
            EXPECT_TRUE(kody.count(core::ALLTRIM(h->text(h->field_index("KOD"))))) << "sold goods have cards";
            EXPECT_EQ(h->scaled(h->field_index("WARTOSC")),
                      h->scaled(h->field_index("CENA")) * h->scaled(h->field_index("ILOSC")) / 1000);
        }
        EXPECT_EQ(dni.size(), 3u);
    }
    auto op = otworz("OPERATOR.DBF");
    EXPECT_EQ(op->text(op->field_index("NAZWISKO")).substr(0, 13), kDemoOperator);
    EXPECT_EQ(op->fields()[op->field_index("HASLO")].length, core::kSzerokoscHasla);
    EXPECT_EQ(op->text(op->field_index("HASLO")).find(kDemoHaslo), std::string::npos) << "kept as a hash";

    // His own password (not the master code) lets him in, with every right.
    fs::path stary = fs::current_path();
    fs::current_path(dir_);
    core::rs().KOD_GLOWNY.clear();
    EXPECT_TRUE(core::haslo_przyjete(1, kDemoHaslo));
    EXPECT_FALSE(core::haslo_przyjete(1, "ZEP72"));
    EXPECT_EQ(core::CO_MOZE(1), core::WSZYSTKIE_PRAWA);
    fs::current_path(stary);
}

TEST_F(DemoTree, TheProgramLeavesATreeThatIsTheGroupsWhateverTheUmask) {
    mode_t before = ::umask(022);  // a login that would keep the group out
    sys::ProcessOptions o;
    o.capture_output = true;
    auto r = sys::run_program({std::string(TORVA_BINARY_DIR) + "/tools/torva_demo", dir_.string()}, o);
    ::umask(before);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* p : {"", "S_1", "INSTALACJA.TXT", "OPERATOR.DBF", "MA.DBF", "S_1/DOBY.DBF"}) {
        struct stat st;
        ASSERT_EQ(::stat((dir_ / p).c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 0060, 0060u) << p << ": the group reads and writes";
        EXPECT_EQ(st.st_mode & 0007, 0u) << p << ": others nothing";
    }
}

// Every index of the tree holds what its table's records give: nothing was
// written with an index left closed.
TEST_F(DemoTree, EveryIndexEqualsAFreshReindex) {
    zrob_demo(dir_, {.towary = 60, .dni = 2});
    core::zarejestruj_funkcje_kluczy();
    int indexes = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
        if (e.path().extension() != ".CDX") continue;
        const fs::path dbf = fs::path(e.path()).replace_extension(".DBF");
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
        EXPECT_TRUE(konto.empty() ? nipy.count(nip) > 0 : konta.count(konto) > 0) << konto << " " << nip;
    }
    // A station that names the directory has an active link for the demo operator.
    fs::path stary = fs::current_path();
    fs::current_path(dir_);
    core::rs().DO_FAKTUR = "FAKTURY";
    core::rs().NAZWISKO_OPERATORA = kDemoOperator;
    EXPECT_TRUE(purchasing::SPRAWDZ_FAKTURY().lacze.aktywne());
    fs::current_path(stary);
}

TEST_F(DemoTree, RefusesARootThatHoldsATree) {
    zrob_demo(dir_, {.towary = 5, .dni = 1});
    EXPECT_THROW(zrob_demo(dir_, {.towary = 5, .dni = 1}), std::runtime_error);
}

}  // namespace
}  // namespace torva::tools
