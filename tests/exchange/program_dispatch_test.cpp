// The list of what the computerised shops received (D_SKLEPU.DBF), made at
// the end of the common indexing, and the shop program's version check.
#include "tests/exchange/exchange_fixture.h"

#include "core/archives.h"
#include "exchange/program_dispatch.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "programs/zirezu/table_setup.h"
#include "store/indexing_screens.h"

namespace torva::exchange::testing {
namespace {

TEST(ShopVersion, TheRuleAsATable) {
    struct Przypadek {
        const char* data;
        int miesiac;
        const char* wersja;
        std::optional<bool> wynik;
    };
    const Przypadek przypadki[] = {
        {"20240315", 5, "2024", true},
        {"20230315", 5, "2024", false},
        {"20231215", 5, "2024", true},   // a December build counts as the next year's
        {"20231115", 5, "2024", true},   // so does November's
        {"20231015", 5, "2024", false},
        {"20241215", 5, "2024", false},  // it is 2025's
        {"20230315", 11, "2024", std::nullopt},  // no check from November to January
        {"20230315", 12, "2024", std::nullopt},
        {"20230315", 1, "2024", std::nullopt},
        {"20230315", 2, "2024", false},
        {"", 5, "2024", std::nullopt},   // no date
        {"        ", 5, "2024", std::nullopt},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.data) + " month " + std::to_string(p.miesiac));
        EXPECT_EQ(wersje_zgodne(p.data, p.miesiac, p.wersja), p.wynik);
    }
}

class DispatchList : public ExchangeTest {};

// The common indexing ends by making the list: created when missing, a
// row for each computerised shop without one; an older list without STER1
// is rebuilt keeping its rows.
TEST_F(DispatchList, TheCommonIndexingMakesAndCompletesTheList) {
    auto& r = core::rs();
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", true, "", false},
                       {2, "DWA", true, "SKL02", false, "", false},
                       {3, "TRZY", true, "SKL03", true, "", false}};
    auto indeksuj = [&] {
        store::IndexingPlace miejsce = zirezu::miejsce_indeksowania(dir_);
        EXPECT_TRUE(store::INDE(miejsce, true));
        core::obszary().close_all();
    };
    indeksuj();
    EXPECT_EQ(rekordy("D_SKLEPU.DBF", {"VEDUV", "STER1"}),
              (std::vector<Pola>{{{"VEDUV", "SKL01"}, {"STER1", ""}}, {{"VEDUV", "SKL03"}, {"STER1", ""}}}));
    // An older list: VEDUV and STER only, one shop there with its mark.
    fs::remove(dir_ / "D_SKLEPU.DBF");
    {
        auto t = xbase::Table::create(dir_ / "D_SKLEPU.DBF", {{"VEDUV", 'C', 5, 0}, {"STER", 'C', 1, 0}}).table;
        t->append_blank();
        t->set_text(0, "SKL03");
        t->set_text(1, "*");
        t->close();
    }
    r.LISTA_SKLEPOW.push_back({4, "CZTERY", true, "SKL04", true, "", false});
    indeksuj();
    EXPECT_EQ(rekordy("D_SKLEPU.DBF", {"VEDUV", "STER", "STER1", "STER2"}),
              (std::vector<Pola>{{{"VEDUV", "SKL03"}, {"STER", "*"}, {"STER1", ""}, {"STER2", ""}},
                                 {{"VEDUV", "SKL01"}, {"STER", ""}, {"STER1", ""}, {"STER2", ""}},
                                 {{"VEDUV", "SKL04"}, {"STER", ""}, {"STER1", ""}, {"STER2", ""}}}));
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// Main item 17: every shop's hourly sales onto the carrier G, whole or from
// a date on.
class TorvaInfo : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        auto& r = core::rs();
        r.MOZLIWOSCI = "M";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", true, "", false}, {2, "DWA", true, "SKL02", false, "", false}};
        core::zbuduj_tab_s();
        r.DYSKI['G'] = (dir_ / "NOSNIK").string();
        fs::create_directories(dir_ / "NOSNIK");
        fs::create_directories(dir_ / "S_2");
        zirezu::zarejestruj_akcje_programu();
        for (const char* d : {"20261210", "20261211", "20261212"}) {
            dopisz("S_1/GODZINY.DBF", {{"DATA", d}, {"ZAKUP", "10.00"}});
            dopisz("S_1/KASY.DBF", {{"DATA", d}, {"KASA", "1"}});
        }
    }
    // The package of shop 1 on the carrier, unpacked: the dates of each table.
    std::map<std::string, std::vector<std::string>> paczka() {
        const fs::path cel = dir_ / "ODBIOR";
        fs::remove_all(cel);
        fs::create_directories(cel);
        EXPECT_EQ(core::R_DCMPFILE((dir_ / "NOSNIK" / "S_1" / "GODZINY.QL").string(), {}, cel.string()), 0);
        std::map<std::string, std::vector<std::string>> w;
        for (const char* t : {"GODZINY", "KASY"})
            for (const auto& r : rekordy("ODBIOR/" + std::string(t) + ".DBF", {"DATA"})) w[t].push_back(r.at("DATA"));
        return w;
    }
};

TEST_F(TorvaInfo, EveryShopsHourlySalesGoWholeOrFromADate) {
    session_->script().parse("{Down}{Enter}{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 17);
    EXPECT_TRUE(session_->script().empty());
    const std::vector<std::string> wszystkie{"20261210", "20261211", "20261212"};
    EXPECT_EQ(paczka(), (std::map<std::string, std::vector<std::string>>{{"GODZINY", wszystkie}, {"KASY", wszystkie}}));
    EXPECT_FALSE(fs::exists(dir_ / "NOSNIK" / "S_2")) << "a shop without hourly sales";
    // From 2026-12-11 (the session's day less two).
    session_->script().parse("{Enter}--{Enter}{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 17);
    EXPECT_TRUE(session_->script().empty());
    const std::vector<std::string> od{"20261211", "20261212"};
    EXPECT_EQ(paczka(), (std::map<std::string, std::vector<std::string>>{{"GODZINY", od}, {"KASY", od}}));
}

}  // namespace
}  // namespace torva::exchange::testing
