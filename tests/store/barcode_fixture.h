// A shop's barcode table KODY as an old upgrade could leave it: KOD_USUN
// named twice, the repeat appended after W_KASIE, each holding its own
// values. The engine refuses such a file on an ordinary open; the indexing
// repairs it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/schema.h"
#include "xbase/table.h"

namespace torva::store {

struct BarcodeRow {
    std::string kod_z, kod_k, kod_usun, w_kasie;
    std::string later_kod_usun;  // the repeated field's value (only with the repeat)
};

inline std::string padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// Writes KODY at `dbf`: with `repeat` the field list ends KOD_USUN twice.
inline void make_barcodes(const std::filesystem::path& dbf, const std::vector<BarcodeRow>& rows, bool repeat) {
    std::vector<xbase::FieldSpec> fields = {
        {"KOD_Z", 'C', 5, 0}, {"KOD_K", 'C', 13, 0}, {"KOD_USUN", 'C', 13, 0}, {"W_KASIE", 'C', 1, 0}};
    if (repeat) fields.push_back({"KOD_USUX", 'C', 13, 0});
    {
        auto made = xbase::Table::create(dbf, fields);
        ASSERT_EQ(made.status, sys::OpenStatus::Ok);
        for (const BarcodeRow& r : rows) {
            made.table->append_blank();
            made.table->set_text(0, r.kod_z);
            made.table->set_text(1, r.kod_k);
            made.table->set_text(2, r.kod_usun);
            made.table->set_text(3, r.w_kasie);
            if (repeat) made.table->set_text(4, r.later_kod_usun);
        }
        made.table->close();
    }
    if (!repeat) return;
    std::string bytes;
    {
        std::ifstream in(dbf, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes.replace(32 + 4 * 32, 8, "KOD_USUN");  // the fifth field descriptor
    std::ofstream(dbf, std::ios::binary | std::ios::trunc) << bytes;
}

// The table at `dbf` has the description's structure of the shop's KODY
// and exactly `rows`, each with the first KOD_USUN's value.
inline void expect_barcodes(const std::filesystem::path& dbf, const std::vector<BarcodeRow>& rows) {
    auto opened = xbase::Table::open(dbf, {false, true});
    ASSERT_EQ(opened.status, sys::OpenStatus::Ok);
    xbase::Table& t = *opened.table;
    std::vector<Field> have;
    for (const xbase::FieldInfo& f : t.fields())
        have.push_back({f.name, f.type, static_cast<int>(f.length), static_cast<int>(f.decimals)});
    EXPECT_EQ(have, structure(*find_table(Home::Shop, "KODY"), Stage::Indexing, {}));
    t.set_hide_deleted(false);
    ASSERT_EQ(t.record_count(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        t.go(static_cast<std::uint32_t>(i + 1));
        SCOPED_TRACE(rows[i].kod_k);
        EXPECT_FALSE(t.deleted());
        EXPECT_EQ(t.text(t.field_or_throw("KOD_Z")), padded(rows[i].kod_z, 5));
        EXPECT_EQ(t.text(t.field_or_throw("KOD_K")), padded(rows[i].kod_k, 13));
        EXPECT_EQ(t.text(t.field_or_throw("KOD_USUN")), padded(rows[i].kod_usun, 13));
        EXPECT_EQ(t.text(t.field_or_throw("W_KASIE")), padded(rows[i].w_kasie, 1));
    }
}

}  // namespace torva::store
