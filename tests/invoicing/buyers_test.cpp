// The buyer table's numbering and searches over a small table of buyers
// whose numbers are written as stations wrote them.
#include "invoicing/buyers.h"

#include "xbase/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace torva::invoicing {
namespace {

// Each test gets a new, empty buyer table in its own temporary directory.
class Buyers : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "torva_buyers_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // The helper writes fields by index: 0 KOD, 1 NAZWA, 3 BANK, 4 INNE, 5 NUMER. ADRES, at
        // index 2, stays blank.
        t_ = xbase::Table::create(dir_ / "ODBIORCA.DBF", {{"KOD", 'N', 5, 0},
                                                           {"NAZWA", 'C', 64, 0},
                                                           {"ADRES", 'C', 64, 0},
                                                           {"BANK", 'C', 64, 0},
                                                           {"INNE", 'C', 64, 0},
                                                           {"NUMER", 'C', 14, 0}})
                 .table;
        ASSERT_TRUE(t_);
    }
    void TearDown() override {
        // The table is released before its directory is removed.
        t_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The number is written as text, so a test can store it right-aligned, left-aligned or blank.
    void odbiorca(const char* kod, const char* nazwa, const char* bank, const char* inne, const char* numer) {
        t_->append_blank();
        t_->set_text(0, kod);
        t_->set_text(1, nazwa);
        t_->set_text(3, bank);
        t_->set_text(4, inne);
        t_->set_text(5, numer);
    }
    std::filesystem::path dir_;
    std::unique_ptr<xbase::Table> t_;
};

TEST_F(Buyers, NextFreeNumber) {
    odbiorca("    1", "A", "", "", "");
    odbiorca("2", "B", "", "", "");       // left-aligned as an old station wrote it
    odbiorca("     ", "C", "", "", "");   // empty: not counted
    odbiorca("    5", "D", "", "", "");
    // The result is the largest number plus one (5 + 1), not the count plus one. The left-aligned
    // '2' still reads as 2.
    EXPECT_EQ(nastepny_numer_odbiorcy(*t_), 6);
}

TEST_F(Buyers, SearchesByFragmentAndTaxNumber) {
    odbiorca("    1", "ALFA", "TEL. 22 111 KOWALSKI", "", "526-025-02-74");
    odbiorca("    2", "BETA", "", "ODBIERA KOWALSKI", "5260250274");
    odbiorca("    3", "kowalski jan", "", "", "526 025 02 74");
    // Case and surrounding spaces of the fragment are ignored, and matches come back as record
    // numbers in table order.
    EXPECT_EQ(odbiorcy_po_fragmencie(*t_, " kowalski "), (std::vector<std::uint32_t>{1, 3}))
        << "the first extra line is searched, the second is not";
    // With a full match, dashes and spaces in the stored number are ignored, so all three
    // spellings match.
    EXPECT_EQ(odbiorcy_po_nip(*t_, "5260250274", true), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(odbiorcy_po_nip(*t_, "02502", false), (std::vector<std::uint32_t>{1, 2, 3}));
    // A fragment matches only in the partial search. An empty query finds nothing rather than
    // every buyer.
    EXPECT_TRUE(odbiorcy_po_nip(*t_, "02502", true).empty());
    EXPECT_TRUE(odbiorcy_po_nip(*t_, "", false).empty());
}

}  // namespace
}  // namespace torva::invoicing
