// Whether a receipt is already on a simplified invoice (faktura_paragonow):
// the FAKTURY headers of several days and registers, looked up through the
// F_DATA tag and, in a table without its tags, by a walk; both must tell the
// same header, the first in the file's order, and leave the table where it
// stood.
#include "invoicing/invoice_save.h"

#include "console/headless.h"
#include "core/key_functions.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torva::invoicing {
namespace {

namespace fs = std::filesystem;

struct Naglowek {
    const char* rodzaj;
    const char* numer;
    const char* data;
    const char* kasa;
    bool usuniety = false;
};

// The headers as a shop holds them: VAT invoices and the individual sales
// among the simplified ones, numbers left-aligned and right-aligned.
const Naglowek kNaglowki[] = {
    {"V", "S1/5", "20261126", " "},                // 1 a VAT invoice of the day
    {"P", "0102/0007", "20261125", "1"},           // 2 the same number a day earlier
    {"P", "0102/0007", "20261126", "2"},           // 3 register 2
    {"P", "0105/0007", "20261126", "1", true},     // 4 deleted
    {"P", "0101/0007", "20261126", "1"},           // 5
    {"P", "0102/0009", "20261126", "1"},           // 6
    {"P", " 0102/0008", "20261126", "1"},          // 7 the same receipt again, right-aligned: sorts before 6
    {"U", "", "20261126", " "},                    // 8 the day's individual sales
    {"P", "0103/0007", "20261127", "1"},           // 9 the next day
    {"P", "0104", "20261126", "1"},                // 10 no report number
};

// A receipt entry as the selection of receipts makes it.
std::string paragon(const std::string& fiskalny, const std::string& data, const std::string& kasa) {
    return ":" + fiskalny + " (17):" + data + ":" + kasa + ":          :        ";
}

class ParagonNaFakturzeUproszczonej : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "torva_upr_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        core::RunState::reset();
        core::reset_screen_kit();
        core::zarejestruj_funkcje_kluczy();
        session_ = std::make_unique<console::HeadlessSession>();
        const store::TableSpec& spec = *store::find_table(store::Home::Shop, "FAKTURY");
        store::Chain chain;
        chain.shops = {{1}};
        ASSERT_TRUE(store::create_table(dir_, spec, chain, chain.shops[0], "B"));
        store::upgrade_table(dir_, spec, store::Stage::Indexing, chain, chain.shops[0]);
        plik_ = store::table_file(dir_, spec, 1);
        {
            auto t = xbase::Table::open(plik_, {.shared = false}).table;
            ASSERT_TRUE(t);
            for (const Naglowek& n : kNaglowki) {
                ASSERT_EQ(t->append_blank(), xbase::LockStatus::Ok);
                t->set_text(t->field_or_throw("CZY_V"), n.rodzaj);
                t->set_text(t->field_or_throw("NUMER"), n.numer);
                t->set_text(t->field_or_throw("DATA"), n.data);
                t->set_text(t->field_or_throw("KASA"), n.kasa);
                if (n.usuniety) t->delete_record();
            }
            if (GetParam()) store::build_tags(*t, store::tags(spec, store::Stage::Indexing, chain.shops[0]));
            t->close();
        }
        core::nowe_obszary();
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF(plik_.parent_path().string() + "/FAKTURY", true, 1));
        ASSERT_EQ(core::obszary().table("FAKTURY")->has_production_index(), GetParam());
    }
    void TearDown() override {
        core::nowe_obszary();
        session_.reset();
        core::RunState::reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_, plik_;
    std::unique_ptr<console::HeadlessSession> session_;
};

TEST_P(ParagonNaFakturzeUproszczonej, TheFirstHeaderOfTheReceiptsDateRegisterAndNumberIsTold) {
    struct Przypadek {
        const char* nazwa;
        std::vector<std::string> paragony;
        char rodzaj;
        const char* numer;  // of the invoice being saved
        const char* wynik;  // "": none
    };
    const Przypadek przypadki[] = {
        {"the receipt's header, the first of two in the file", {paragon("0102", "20261126", "1")}, 'V', "S1/6",
         "F-RA UPR. 0102/0009"},
        {"a short fiscal number is padded", {paragon("102", "20261126", "1")}, 'V', "S1/6", "F-RA UPR. 0102/0009"},
        {"register 2's", {paragon("0102", "20261126", "2")}, 'V', "S1/6", "F-RA UPR. 0102/0007"},
        {"the day before's", {paragon("0102", "20261125", "1")}, 'V', "S1/6", "F-RA UPR. 0102/0007"},
        {"no header of register 3", {paragon("0102", "20261126", "3")}, 'V', "S1/6", ""},
        {"the number on another day only", {paragon("0103", "20261126", "1")}, 'V', "S1/6", ""},
        {"a deleted header", {paragon("0105", "20261126", "1")}, 'V', "S1/6", ""},
        {"a header without a report number", {paragon("0104", "20261126", "1")}, 'V', "S1/6", ""},
        {"a day without simplified invoices", {paragon("0102", "20261124", "1")}, 'V', "S1/6", ""},
        {"the invoice itself is not counted", {paragon("0102", "20261126", "1")}, 'P', "0102/0009",
         "F-RA UPR. 0102/0008"},
        {"a VAT invoice of the same number is another invoice", {paragon("0102", "20261126", "1")}, 'V', "0102/0009",
         "F-RA UPR. 0102/0009"},
        {"the second receipt's, on the next day",
         {paragon("0107", "20261126", "1"), paragon("0103", "20261127", "1")}, 'V', "S1/6", "F-RA UPR. 0103/0007"},
        {"of two receipts the header first in the file",
         {paragon("0103", "20261127", "1"), paragon("0101", "20261126", "1")}, 'V', "S1/6", "F-RA UPR. 0101/0007"},
    };
    xbase::Table& t = *core::obszary().table("FAKTURY");
    if (GetParam()) {
        ASSERT_TRUE(t.set_order("F_NUMER"));
    }
    const int porzadek = t.order();
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        t.go(3);
        const std::optional<std::string> w = faktura_paragonow({}, p.paragony, p.rodzaj, p.numer);
        EXPECT_EQ(w.value_or(""), p.wynik);
        EXPECT_EQ(t.recno(), 3u);
        EXPECT_EQ(t.order(), porzadek);
    }
}

// Another station's simplified invoice, saved after this one opened the
// table, counts.
TEST_P(ParagonNaFakturzeUproszczonej, AnotherStationsNewHeaderCounts) {
    const std::vector<std::string> paragony{paragon("0106", "20261126", "1")};
    EXPECT_FALSE(faktura_paragonow({}, paragony, 'V', "S1/6"));
    {
        auto inna = xbase::Table::open(plik_, {.shared = true}).table;
        ASSERT_TRUE(inna);
        ASSERT_EQ(inna->append_blank(), xbase::LockStatus::Ok);
        inna->set_text(inna->field_or_throw("CZY_V"), "P");
        inna->set_text(inna->field_or_throw("NUMER"), "0106/0007");
        inna->set_text(inna->field_or_throw("DATA"), "20261126");
        inna->set_text(inna->field_or_throw("KASA"), "1");
        inna->close();
    }
    EXPECT_EQ(faktura_paragonow({}, paragony, 'V', "S1/6").value_or(""), "F-RA UPR. 0106/0007");
}

INSTANTIATE_TEST_SUITE_P(Tag, ParagonNaFakturzeUproszczonej, ::testing::Bool(),
                         [](const auto& i) { return i.param ? std::string("ByF_DATA") : std::string("ByAWalk"); });

}  // namespace
}  // namespace torva::invoicing
