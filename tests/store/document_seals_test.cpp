// The document seals: changed documents are found and kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "core/seals.h"
#include "store/creator.h"
#include "store/document_seals.h"

namespace torva::store {
namespace {

TEST(StoreDocumentSeals, ChangedDocumentsAreReportedAndKept) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("store_seals_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(create_table(dir, *find_table(Home::Shop, "DOWODY"), {}, {1}));
    auto opened = xbase::Table::open(dir / "DOWODY.DBF", {false, false});
    ASSERT_EQ(opened.status, sys::OpenStatus::Ok);
    xbase::Table& t = *opened.table;
    // Field numbers are looked up once by name. The loop below uses them both to write the fields
    // and to read the raw bytes the seal is computed from.
    const int data = t.field_or_throw("DATA"), kontr = t.field_or_throw("KONTRAHENT"),
              numer = t.field_or_throw("NUMER"), ro = t.field_or_throw("RO"), towary = t.field_or_throw("TOWARY_D"),
              dd = t.field_or_throw("DD");
    struct Doc {
        const char* numer;
        std::int64_t towary_d;  // grosze
        enum { Sealed, Tampered, Unsealed } seal;
    } docs[] = {{"FV/1", 12345, Doc::Sealed}, {"FV/2", 500, Doc::Tampered}, {"FV/3", 99, Doc::Unsealed},
                {"FV/4", 0, Doc::Sealed}};
    for (const Doc& d : docs) {
        t.append_blank();
        t.set_text(data, "20261201");
        t.set_text(kontr, "HURT1");
        t.set_text(numer, d.numer);
        t.set_text(ro, "P");
        t.set_scaled(towary, d.towary_d);
        if (d.seal != Doc::Unsealed)
            t.set_text(dd, core::KODUJ_DOWODY(t.raw(data), t.raw(kontr), t.raw(numer), t.raw(ro), t.raw(towary)));
        if (d.seal == Doc::Tampered) t.set_scaled(towary, d.towary_d + 100000);  // changed after sealing
    }
    t.commit();

    // The report gives the record number and the padded NUMER, hence the four-character prefix.
    // The altered record must stay in the table, undeleted.
    auto found = check_document_seals(t);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].record, 2u);
    EXPECT_EQ(found[0].numer.substr(0, 4), "FV/2");
    EXPECT_EQ(t.record_count(), 4u);
    t.go(2);
    EXPECT_FALSE(t.deleted());
    t.close();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torva::store
