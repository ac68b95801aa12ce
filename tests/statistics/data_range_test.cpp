// The range question: groups or suppliers, the one highlighted (Enter) or
// all by name (F2), F10 giving nothing; a computerised shop's own groups.
#include "statistics/data_range.h"

#include "tests/stock/shop_fixture.h"

namespace torva::statistics::testing {
namespace {

// Each case below runs the range question against three groups and one supplier, written in the
// root by SetUp.
class Zakres : public stock::testing::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        auto& g = otworz(store::Home::Root, "GRUPY");
        // The group numbers stay right-aligned in three places ("  7", "  3", " 12"), and the
        // cases compare keys in exactly that form.
        dopisz(g, {{"NUMER", "  7"}, {"PELNA_NAZ", "PIECZYWO"}});
        dopisz(g, {{"NUMER", "  3"}, {"PELNA_NAZ", "NABIAL"}});
        dopisz(g, {{"NUMER", " 12"}, {"PELNA_NAZ", "WARZYWA"}});
        auto& d = otworz(store::Home::Root, "DOSTAWCA");
        // The supplier's key keeps its trailing space, and the suppliers case expects "HURT " with
        // that space.
        dopisz(d, {{"SKROT", "HURT "}, {"NAZWA", "HURTOWNIA"}});
        core::nowe_obszary();
    }
};

// By name the groups run NABIAL ("  3"), PIECZYWO ("  7"), WARZYWA (" 12"). So F2 returns all
// three in that order. One Down from the top highlights PIECZYWO ("  7"). The letter W lands on
// WARZYWA (" 12"). Enter opens groups (uklad 1) and Down then Enter opens suppliers (uklad 2). A
// run that gives nothing leaves uklad 0.
TEST_F(Zakres, GroupsOrSuppliersOneOrAll) {
    struct {
        const char* nazwa;
        const char* klawisze;
        bool jest;
        int uklad;
        bool wszystkie;
        std::vector<std::string> klucze;
    } przypadki[] = {
        {"all groups by name", "{Enter}{wait 1}{F2}", true, 1, true, {"  3", "  7", " 12"}},
        {"the highlighted group", "{Enter}{wait 1}{Down}{Enter}", true, 1, false, {"  7"}},
        {"a letter jumps to the name", "{Enter}{wait 1}W{Enter}", true, 1, false, {" 12"}},
        {"suppliers, the pseudo-counterparts among them", "{Down}{Enter}{wait 1}H{Enter}", true, 2, false, {"HURT "}},
        {"F10 in the list", "{Enter}{wait 1}{F10}", false, 0, false, {}},
        {"Esc in the menu", "{Esc}", false, 0, false, {}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // The key script is emptied before each case, so keys a failed case left unread cannot
        // feed the next one.
        klawisze() = console::KeyScript{};
        klawisze().parse(p.klawisze);
        auto z = ZAKRES_DANYCH();
        ASSERT_EQ(z.has_value(), p.jest);
        // When nothing is chosen, there is no range left to check.
        if (!z) continue;
        EXPECT_EQ(z->uklad, p.uklad);
        EXPECT_EQ(z->wszystkie, p.wszystkie);
        std::vector<std::string> k;
        for (const auto& x : z->pozycje) k.push_back(x.klucz);
        EXPECT_EQ(k, p.klucze);
        // After every case, no Z_GRUPY table stays open in the work areas.
        EXPECT_EQ(core::obszary().table("Z_GRUPY"), nullptr);
    }
}

// A computerised shop lists its own groups.
TEST_F(Zakres, AComputerisedShopsOwnGroups) {
    // The shop is marked computerised, so its groups are read from S_1/; both paths are asserted
    // just below.
    auto& r = core::rs();
    r.LISTA_SKLEPOW[0].skomputeryzowany = true;
    core::zbuduj_tab_s();
    core::ZMIENNE(1);
    EXPECT_EQ(core::GR_ROZNICE(), "S_1/");
    EXPECT_EQ(core::ROZNICE(), "S_1/");
    std::filesystem::create_directories(dir_ / "S_1");
    // The shop copy starts as an exact copy of the root's groups, so only the renamed record tells
    // the two apart.
    std::filesystem::copy_file(dir_ / "GRUPY.DBF", dir_ / "S_1/GRUPY.DBF");
    {
        // The table is opened unshared for the write, and it is closed inside the block before the
        // report opens it.
        xbase::TableOptions wylacznie;
        wylacznie.shared = false;
        auto t = xbase::Table::open(dir_ / "S_1/GRUPY.DBF", wylacznie).table;
        // Record 1 is the first one SetUp wrote, PIECZYWO "  7". Renaming it SKLEPOWA gives the
        // shop copy the only name starting with S.
        t->go(1);
        t->set_text(t->field_or_throw("PELNA_NAZ"), "SKLEPOWA");
        t->close();
    }
    // The letter S can only land on a name from S_1/GRUPY.DBF, because no root group starts with
    // S. So key "  7" proves the shop's own list was read.
    klawisze().parse("{Enter}{wait 1}S{Enter}");
    auto z = ZAKRES_DANYCH();
    ASSERT_TRUE(z);
    ASSERT_EQ(z->pozycje.size(), 1u);
    EXPECT_EQ(z->pozycje[0].klucz, "  7");
    // Once the shop is no longer computerised but marked inny, the groups path goes back to the
    // root while ROZNICE stays S_1/.
    r.LISTA_SKLEPOW[0].skomputeryzowany = false;
    r.LISTA_SKLEPOW[0].inny = true;
    core::zbuduj_tab_s();
    EXPECT_EQ(core::GR_ROZNICE(), "");
    EXPECT_EQ(core::ROZNICE(), "S_1/");
}

}  // namespace
}  // namespace torva::statistics::testing
