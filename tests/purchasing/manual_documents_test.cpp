// Manual goods documents: a registered document moved to another date keeps
// the running stock of its goods equal to a full recount.
#include "purchasing/manual_documents.h"

#include "core/text_helpers.h"
#include "stock/running_stock.h"

#include <map>
#include "tests/stock/shop_fixture.h"

namespace torva::purchasing::testing {
namespace {

using core::Decimal;

// Fixture with one shop's turnover (OB), documents (DOWODY), and the XX table opened; the rows are
// written directly, then a document is moved.
class ManualDocumentsTest : public stock::testing::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        // Routes stock changes to stock::ZMIENIAJ_STANY for these tests; TearDown sets an empty
        // handler so later tests do not inherit it.
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        otworz(store::Home::Shop, "XX{n}");
        obrot_ = &otworz(store::Home::Shop, "OB{n}");
        dowody_ = &otworz(store::Home::Shop, "DOWODY");
    }
    void TearDown() override {
        core::ustaw_zmiane_stanow({});
        ShopTest::TearDown();
    }
    // Appends one turnover row with fixed prices and LP. The STAN given must already equal the
    // running sum, so the state is consistent before the move.
    void wiersz(const char* kod, const char* data, const char* ro, const char* tresc, const char* dowod,
                const char* ilosc, const char* stan) {
        dopisz(*obrot_, {{"KOD", kod}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"DOWOD", dowod},
                         {"ILOSC", ilosc}, {"CENA_Z", "1.00"}, {"CENA_D", "2.00"}, {"STAN", stan}, {"LP", "   1"}});
    }
    // Each row's STAN against the stock summed from the item's first row, in the turnover's order.
    void stany_zgodne() {
        std::map<std::string, Decimal> suma;
        // The check sums in OB1 order, so the result depends on that index ordering rows by item
        // and date.
        obrot_->set_order("OB1");
        for (obrot_->go_top(); !obrot_->eof(); obrot_->skip()) {
            const std::string kod = obrot_->text(obrot_->field_or_throw("KOD"));
            const std::string ro = obrot_->text(obrot_->field_or_throw("RO"));
            const Decimal il = Decimal::from_field(*obrot_, obrot_->field_or_throw("ILOSC"));
            // Receipts ("p") add to the sum, and every other RO subtracts from it.
            suma[kod] += ro == "p" ? il : -il;
            EXPECT_EQ(Decimal::from_field(*obrot_, obrot_->field_or_throw("STAN")), suma[kod])
                << kod << " " << obrot_->text(obrot_->field_or_throw("DATA"));
        }
    }
    // Both tables come from otworz; the loop takes them again after closing everything.
    xbase::Table *obrot_ = nullptr, *dowody_ = nullptr;
};

TEST_F(ManualDocumentsTest, AMovedDocumentKeepsTheRunningStockEqualToARecount) {
    struct Przypadek {
        const char* nazwa;
        const char* nowa;
    } przypadki[] = {{"moved back before a sale", "20240311"}, {"moved on past a sale", "20240316"}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Each case starts from a fresh shop directory, so rows from the previous case do not
        // reach its sums.
        core::obszary().close_all();
        std::filesystem::remove_all(dir_ / "S_1");
        obrot_ = &otworz(store::Home::Shop, "OB{n}");
        dowody_ = &otworz(store::Home::Shop, "DOWODY");
        otworz(store::Home::Shop, "XX{n}");
        // Running stock for 00101 is 10, 7, 12 and 10, and for 00102 it is 4 and 3. Moved to
        // 20240311, 00101 reads 10, 15, 12, 10; moved to 20240316, it reads 10, 7, 5, 10, and
        // 00102 dips to −1 before returning to 3.
        wiersz("00101", "20240310", "p", "HURT1", "  1", "10", "10");
        wiersz("00101", "20240312", "r", "VEDUV", "   ", "3", "7");
        wiersz("00101", "20240314", "p", "HURT1", "  1", "5", "12");
        wiersz("00102", "20240314", "p", "HURT1", "  1", "4", "4");
        wiersz("00101", "20240315", "r", "VEDUV", "   ", "2", "10");
        wiersz("00102", "20240315", "r", "VEDUV", "   ", "1", "3");
        // The counterpart's document of the new date already takes sequence number 1.
        dopisz(*dowody_, {{"KONTRAHENT", "HURT1"}, {"DATA", p.nowa}, {"RO", "p"}, {"DOWOD", "  1"}, {"NUMER", "FV/1"}});
        // The document to move is record 2 of DOWODY, the record checked after the move.
        dopisz(*dowody_, {{"KONTRAHENT", "HURT1"}, {"DATA", "20240314"}, {"RO", "p"}, {"DOWOD", "  1"}, {"NUMER", "FV/9"},
                          {"CZY_V", "D"}});
        // Arguments: counterpart, old date, direction, old number, new date, new NUMER, and the
        // new CZY_V.
        ASSERT_TRUE(PRZENIES_DOKUMENT("HURT1", "20240314", 'p', "  1", p.nowa, "FV/9A", "V"));
        stany_zgodne();
        int przeniesione = 0;
        for (obrot_->go_top(); !obrot_->eof(); obrot_->skip())
            if (obrot_->text(obrot_->field_or_throw("TRESC")) == "HURT1" &&
                obrot_->text(obrot_->field_or_throw("DATA")) == p.nowa) {
                // Number 1 is already taken on the new date, so the moved rows receive "  2".
                EXPECT_EQ(obrot_->text(obrot_->field_or_throw("DOWOD")), "  2");
                ++przeniesione;
            }
        // One row per item of the document, 00101 and 00102.
        EXPECT_EQ(przeniesione, 2);
        dowody_->go(2);
        EXPECT_EQ(dowody_->text(dowody_->field_or_throw("DATA")), p.nowa);
        EXPECT_EQ(dowody_->text(dowody_->field_or_throw("DOWOD")), "  2");
        EXPECT_EQ(core::ALLTRIM(dowody_->text(dowody_->field_or_throw("NUMER"))), "FV/9A");
        EXPECT_EQ(dowody_->text(dowody_->field_or_throw("CZY_V")), "V");
    }
}

TEST_F(ManualDocumentsTest, ADocumentThatIsNotThereIsNotMoved) {
    wiersz("00101", "20240314", "p", "HURT1", "  1", "5", "5");
    // No DOWODY record matches, so the move fails and the turnover row keeps its date.
    EXPECT_FALSE(PRZENIES_DOKUMENT("HURT1", "20240314", 'p', "  1", "20240311", "FV/9", "D"));
    obrot_->go(1);
    EXPECT_EQ(obrot_->text(obrot_->field_or_throw("DATA")), "20240314");
}

}  // namespace
}  // namespace torva::purchasing::testing
