/*
 * Tests that the shop's KONFIG table is created readable and writable by owner and group only
 * (mode 0660), and keeps that mode after uzupelnij_konfig adds this station's TEST1 column. The
 * new column is filled from TEL. When another process has the table open, uzupelnij_konfig reports
 * Zajeta and changes nothing.
 */
#include "devices/shop_config.h"
#include "store/creator.h"
#include "store/schema.h"
#include "tests/devices/devices_fixture.h"
#include "xbase/table.h"

namespace torva::devices {
namespace {

using testing::DevicesTest;

TEST_F(DevicesTest, KonfigIsGroupOnlyAndStaysSoWhenCompleted) {
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "KONFIG");
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(store::create_table(dir_ / "S_1", *spec, {}, {1}));
    EXPECT_EQ(tryb(dir_ / "S_1/KONFIG.DBF"), 0660u);
    {
        auto t = xbase::Table::open(dir_ / "S_1/KONFIG.DBF");
        ASSERT_EQ(t.status, sys::OpenStatus::Ok);
        t.table->append_blank();
        t.table->set_text(t.table->field_index("TEL"), "0486111222");
        t.table->close();
    }
    bool lundirex = false;
    // uzupelnij_konfig returns Gotowe once the column is added, and leaves the lundirex flag false
    // for this table.
    EXPECT_EQ(uzupelnij_konfig("S_1/", lundirex), Uzupelnienie::Gotowe);
    EXPECT_FALSE(lundirex);
    auto t = xbase::Table::open(dir_ / "S_1/KONFIG.DBF");
    ASSERT_EQ(t.status, sys::OpenStatus::Ok);
    int f = t.table->field_index("TEST1");
    ASSERT_GE(f, 0);  // this station's column, started from TEL
    t.table->go_top();
    // The ten-digit TEL value is copied into a wider character field, so two trailing spaces pad
    // it.
    EXPECT_EQ(t.table->text(f), "0486111222  ");
    t.table->close();
    EXPECT_EQ(tryb(dir_ / "S_1/KONFIG.DBF"), 0660u);
}

TEST_F(DevicesTest, KonfigHeldElsewhereIsLeftForLater) {
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "KONFIG");
    ASSERT_TRUE(store::create_table(dir_ / "S_1", *spec, {}, {1}));
    // A shared open from this same process is enough to make the table count as held elsewhere.
    auto inny = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {.shared = true});
    ASSERT_EQ(inny.status, sys::OpenStatus::Ok);
    bool lundirex = false;
    EXPECT_EQ(uzupelnij_konfig("S_1/", lundirex, true), Uzupelnienie::Zajeta);
    EXPECT_NE(pokazane().find("Uzupełnienie przy następnym wejściu"), std::string::npos);
    // The other handle's view shows that no column was added while it held the table.
    EXPECT_EQ(inny.table->field_index("TEST1"), -1);
}

}  // namespace
}  // namespace torva::devices
