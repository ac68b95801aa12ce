// The position editor with documents the supplier screen does not bring:
// issues (to a shop of the chain, taken in there; to an outside recipient,
// whose delivery file is offered), press documents, and the follow-ups that
// run only after a registration that wrote the document.
#include "tests/purchasing/registration_fixture.h"

#include "purchasing/document_screen.h"
#include "purchasing/position_editor.h"

namespace torva::purchasing::testing {
namespace {

class PositionEditorTest : public RegistrationTest {
protected:
    void SetUp() override {
        RegistrationTest::SetUp();
        utworz("JEDNOSTK");
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT"}, {"SKROT_2", "HURT1"}, {"NAZWA", "HURTOWNIA"}});
        // the shops as suppliers of each other
        dopisz("DOSTAWCA.DBF", {{"SKROT", "SK1"}, {"SKROT_2", "SKL01"}, {"NAZWA", "SKLEP JEDEN"}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "SK2"}, {"SKROT_2", "SKL02"}, {"NAZWA", "SKLEP DWA"}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "OBCY"}, {"SKROT_2", "OBCY1"}, {"NAZWA", "ODBIORCA"}});
        karta_bazy("4100", "5901234567890", "MLEKO", "23", "2.00", "3.50");
        karta_sklepu("4001", "5901234567890", "MLEKO", "23", "2.00", "3.50", "20");
        core::OpcjeOtwarcia o;
        o.alias = "POZ";
        ASSERT_TRUE(core::OTWORZ_DBF("DOWODY/TEST", true, 5, o));
    }

    // An issue of shop 1 to `kontrahent` (short code, exchange code).
    DokumentEdytora wydanie(const std::string& kontrahent, const std::string& wymiana, const std::string& cena_d) {
        const auto rek = pozycje({{"5901234567890", "MLEKO", "23", "4", "2.00", cena_d}});
        for (std::uint32_t r : rek) {
            xbase::Table* t = core::obszary().table("POZ");
            t->go(r);
            t->lock_record();
            t->set_text(t->field_or_throw("RO"), "-");
            t->set_text(t->field_or_throw("CZY_V"), "D");
            t->unlock_all();
        }
        DokumentEdytora d;
        d.dok = dokument(rek);
        d.dok.przychod = false;
        d.dok.rodzaj = "D";
        d.dok.dostawca = kontrahent;
        d.dok.wymiana = wymiana;
        d.dok.z_faktury = false;
        d.odbiorca = "SKL01";
        return d;
    }
    bool edytuj(DokumentEdytora& d, const std::string& klawisze, OpcjeEdytora o = {}) {
        if (!OTWORZ_SKLEP_DOWODU(d.dok.wymiana, false)) return false;
        session_->script().parse(klawisze);
        return EDYTOR_POZYCJI(d, o);
    }
};

// An issue to another shop of the chain, once written in the sending shop,
// is taken in by the receiving shop as a receipt from the sending one; an
// issue the registration refuses (no retail price) is not.
TEST_F(PositionEditorTest, AnIssueToAnotherShopIsTakenInThereOnlyWhenWritten) {
    struct Przypadek {
        const char* nazwa;
        const char* cena_d;
        const char* klawisze;
        bool zapisany;
    };
    const Przypadek przypadki[] = {
        // the sending shop's values box; the question; the receiving shop's box and full number
        {"written", "3.50", "{F2}{Enter}{Enter}{F10}{wait 100}T{Enter}{Enter}{Enter}{F10}", true},
        {"refused for a missing retail price", "0", "{F2}{wait 100}{Esc}", false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        widziane_.clear();
        DokumentEdytora d = wydanie("SK2", "SKL02", p.cena_d);
        EXPECT_EQ(edytuj(d, p.klawisze), p.zapisany);
        EXPECT_TRUE(session_->script().empty());
        EXPECT_EQ(pokazano("WYKONAĆ PRZYJĘCIE NA SKLEPIE NR 2"), p.zapisany);
        const auto wydane = rekordy("S_1/OB1.DBF", {"RO", "ILOSC", "TRESC"});
        const auto przyjete = rekordy("S_2/OB2.DBF", {"RO", "ILOSC", "TRESC"});
        if (p.zapisany) {
            ASSERT_EQ(wydane.size(), 1u);
            EXPECT_EQ(wydane[0], (Pola{{"RO", "r"}, {"ILOSC", "4.000"}, {"TRESC", "SK2"}}));
            ASSERT_EQ(przyjete.size(), 1u);
            EXPECT_EQ(przyjete[0], (Pola{{"RO", "p"}, {"ILOSC", "4.000"}, {"TRESC", "SK1"}}));
            EXPECT_EQ(rekordy("S_2/MA2.DBF", {"ILOSCK2"})[0].at("ILOSCK2"), "4.000");
        } else {
            EXPECT_TRUE(wydane.empty());
            EXPECT_TRUE(przyjete.empty());
        }
        // the editor leaves the sending shop current
        EXPECT_EQ(core::rs().KARTOTEKA, "MA1");
    }
}

// An issue to an outside recipient offers its delivery file; a receipt
// reaches the purchase register; neither follow-up runs after a refused
// registration.
TEST_F(PositionEditorTest, FollowUpsRunOnlyAfterAWrittenDocument) {
    {
        DokumentEdytora d = wydanie("OBCY", "OBCY1", "3.50");
        EXPECT_TRUE(edytuj(d, "{F2}{Enter}{Enter}{F10}{wait 100}N"));
        EXPECT_TRUE(pokazano("Kopiować na nośnik dla"));
    }
    for (const char* cena : {"3.60", "0"}) {
        SCOPED_TRACE(cena);
        TearDown();
        SetUp();
        widziane_.clear();
        DokumentEdytora d;
        d.dok = dokument(pozycje({{"5901234567890", "MLEKO", "23", "10", "2.10", cena}}));
        d.dok.rodzaj = "D";  // a delivery note: no payment term
        d.odbiorca = "SKL01";
        int wpisy = 0;
        OpcjeEdytora o;
        o.rejestr_zakupow = [&](const DokumentEdytora&, const Rejestracja& w) {
            ++wpisy;
            EXPECT_TRUE(w.zapisany);
        };
        const bool zapis = std::string(cena) != "0";
        EXPECT_EQ(edytuj(d, zapis ? "{F2}{Enter}{Enter}{Enter}{F10}" : "{F2}{wait 100}{Esc}", o), zapis);
        EXPECT_EQ(wpisy, zapis ? 1 : 0);
        EXPECT_EQ(pokazano("Rejestracja nie zostanie wykonana"), !zapis);
    }
}

// Press mode: every item a delivery and a return; F3, F4, F7 and F9 do
// nothing and a digit starts no price edit; F10 leaves a supplier
// document unregistered.
TEST_F(PositionEditorTest, PressModeTakesNoneOfTheReceiptKeys) {
    auto rek = pozycje({{"5901234567890", "GAZETA", "8", "10", "2.00", "0"}, {"5901234567890", "GAZETA", "8", "-3", "2.00", "0"}});
    DokumentEdytora d;
    d.dok = dokument(rek);
    d.dok.prasa = true;
    d.dok.wymiana = "PRASA";
    d.odbiorca = "SKL01";
    bool wiersz = false;
    session_->script().parse("").then([&] {
        std::string e;
        for (int w = 0; w < 25; ++w) e += session_->row(w) + "\n";
        wiersz = e.find("GAZETA") != std::string::npos && e.find("   10") != std::string::npos &&
                 e.find("   -3") != std::string::npos;
    });
    EXPECT_FALSE(edytuj(d, "{F3}{F4}{F7}{F9}5{F10}"));
    EXPECT_TRUE(session_->script().empty());
    EXPECT_TRUE(wiersz);
    const auto w = rekordy("DOWODY/TEST.DBF", {"CENA_D", "ILOSC", "KOD"});
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], (Pola{{"CENA_D", "0.00"}, {"ILOSC", "10.000"}, {"KOD", "5901234567890"}}));
    EXPECT_EQ(w[1], (Pola{{"CENA_D", "0.00"}, {"ILOSC", "-3.000"}, {"KOD", "5901234567890"}}));
}

// F3: each position with a code and no retail price takes the shop's price
// of its card (a barcode through KODY, an internal code directly), or the
// price the supplier's margin gives when the shop has none; a priced
// position and one without a code keep theirs.
TEST_F(PositionEditorTest, AutomaticRetailPrices) {
    karta_bazy("105", "105", "CUKIER", "23", "2.00", "0");
    DokumentEdytora d;
    d.dok = dokument(pozycje({{"5901234567890", "MLEKO", "23", "1", "2.00", "0"},
                              {"5901234567890", "MLEKO", "23", "1", "2.00", "9.99"},
                              {"", "BEZ KODU", "23", "1", "2.00", "0"},
                              {"105", "CUKIER", "23", "1", "2.00", "0"}}));
    d.odbiorca = "SKL01";
    d.marza = core::Decimal(2000, 2);  // 20 % of the gross retail price
    EXPECT_FALSE(edytuj(d, "{F3}{F10}"));
    const auto w = rekordy("DOWODY/TEST.DBF", {"CENA_D"});
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].at("CENA_D"), "3.50");
    EXPECT_EQ(w[1].at("CENA_D"), "9.99");
    EXPECT_EQ(w[2].at("CENA_D"), "0.00");
    // 2.00 x 100 / (100 - 18.70 - 20)
    EXPECT_EQ(w[3].at("CENA_D"), "3.26");
}

}  // namespace
}  // namespace torva::purchasing::testing
