/*
 * Purges records by rewriting the table. keep_records copies the accepted records into a new
 * scratch table of the same structure, renames the scratch over the original while the original is
 * still open, then closes the original and reopens the path exclusively. Each purge function looks
 * its fields up first with field_or_throw, builds a keep predicate and replaces the caller's
 * pointer with the reopened table. Some check the first record cheaply and return false without
 * any rewrite.
 */
#include "store/table_purge.h"

#include <string_view>

#include "sys/files.h"
#include "xbase/copy.h"
#include "xbase/table_error.h"

namespace torva::store {
namespace {

// Only spaces are stripped, from both ends, so an all-space field becomes empty.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// A field is blank when its raw text is empty or spaces only.
bool blank(const xbase::Table& t, int field) { return trimmed(t.raw(field)).empty(); }

std::unique_ptr<xbase::Table> reopen_exclusive(const std::filesystem::path& path) {
    // After the rename the old table is already closed, so a failed open is thrown as an Io
    // TableError rather than returned as null.
    auto opened = xbase::Table::open(path, {false, false});
    if (opened.status != sys::OpenStatus::Ok)
        throw xbase::TableError(xbase::TableError::Kind::Io, path.string(),
                                "taken by another station while it was being replaced");
    return std::move(opened.table);
}

}  // namespace

std::unique_ptr<xbase::Table> keep_records(std::unique_ptr<xbase::Table> table, const KeepRecord& keep,
                                           const std::filesystem::path& scratch) {
    // The path is resolved while the table is still open, so the rename and the reopen use the
    // same file.
    const std::filesystem::path path = sys::resolve_path(table->path());
    // With deleted records shown, the copy sees every record, and only the predicate decides which
    // deleted ones stay.
    table->commit();
    table->set_hide_deleted(false);
    {
        // The braces end the scratch table's life after its flush and close, before the rename.
        auto made = xbase::Table::create(scratch, table->structure());
        if (made.status != sys::OpenStatus::Ok)
            throw xbase::TableError(xbase::TableError::Kind::Io, scratch.string(), "cannot be created");
        xbase::append_from(*made.table, *table, keep);
        made.table->flush();
        made.table->close();
    }
    // The copy takes the original's mode and group before it replaces the original.
    sys::copy_mode_and_group(path, scratch);
    // The new file takes the old one's place while the old one is still
    // held, so no station can open the old file and write into it meanwhile.
    sys::rename_replace(scratch, path);
    table->close();
    return reopen_exclusive(path);
}

bool trim_history(std::unique_ptr<xbase::Table>& history, const std::filesystem::path& scratch) {
    const std::uint32_t count = history->record_count();
    if (count <= kHistoryKept) return false;
    // Example: with 100 050 records, first is 50, so records 50 to 100 050 stay, which is 100 001
    // records.
    const std::uint32_t first = count - kHistoryKept;
    // A first of 1 would keep every record, so no rewrite happens. A count of 100 001 gives
    // exactly this case.
    if (first <= 1) return false;
    history = keep_records(std::move(history), [first](const xbase::Table& t) { return t.recno() >= first; },
                           scratch);
    return true;
}

bool purge_out_of_stock(std::unique_ptr<xbase::Table>& table, sys::Date cutoff,
                        const std::filesystem::path& scratch) {
    const int data = table->field_or_throw("DATA");
    const std::string limit = cutoff.text();
    table->set_hide_deleted(false);
    table->go_top();
    // Only the first record is checked. When the table is empty, or its first DATA text is not
    // below the limit, nothing is rewritten.
    if (table->eof() || std::string(table->raw(data)) >= limit) return false;
    // The predicate keeps only DATA strictly greater than the limit, so records dated on the
    // cutoff go too.
    table = keep_records(std::move(table), [&](const xbase::Table& t) { return std::string(t.raw(data)) > limit; },
                         scratch);
    return true;
}

void purge_turnover(std::unique_ptr<xbase::Table>& turnover, sys::Date purge_date,
                    const std::filesystem::path& scratch) {
    const int data = turnover->field_or_throw("DATA");
    const int ro = turnover->field_or_throw("RO");
    const std::string limit = purge_date.text();
    turnover = keep_records(
        std::move(turnover),
        [&](const xbase::Table& t) {
            // Dates are compared as text. Later records stay, earlier ones all go, and on the
            // purge date itself only RO "s" or "S" stays.
            std::string d(t.raw(data));
            if (d > limit) return true;
            std::string_view kind = t.raw(ro);
            return d == limit && (kind == "s" || kind == "S");
        },
        scratch);
}

void purge_code_errors(std::unique_ptr<xbase::Table>& table, const std::filesystem::path& scratch) {
    const int ster = table->field_or_throw("STER");
    // Deleted records with a blank STER are kept and stay deleted.
    table = keep_records(std::move(table), [&](const xbase::Table& t) { return blank(t, ster); }, scratch);
}

void purge_extra_barcodes(std::unique_ptr<xbase::Table>& table, const std::filesystem::path& scratch) {
    const int kod_z = table->field_or_throw("KOD_Z");
    const int kod_k = table->field_or_throw("KOD_K");
    const int w_kasie = table->field_or_throw("W_KASIE");
    table = keep_records(
        std::move(table),
        [&](const xbase::Table& t) {
            // Deleted records are dropped whatever their codes.
            if (t.deleted()) return false;
            // Example: a blank KOD_K with W_KASIE "d" drops the record even when KOD_Z is filled.
            if (blank(t, kod_k) && (blank(t, kod_z) || t.raw(w_kasie) == "d")) return false;
            return true;
        },
        scratch);
}

void purge_goods_cards(std::unique_ptr<xbase::Table>& table, const std::filesystem::path& scratch) {
    const int kod = table->field_or_throw("KOD");
    // A record stays only when it is not deleted and its KOD is not blank.
    table = keep_records(std::move(table), [&](const xbase::Table& t) { return !t.deleted() && !blank(t, kod); },
                         scratch);
}

bool purge_freed_codes(std::unique_ptr<xbase::Table>& table, const std::filesystem::path& scratch) {
    table->set_hide_deleted(false);
    // Only record 1 decides. If it is missing or not deleted, later deleted records are left as
    // they are.
    table->go(1);
    if (table->eof() || !table->deleted()) return false;
    table = keep_records(std::move(table), [](const xbase::Table& t) { return !t.deleted(); }, scratch);
    return true;
}

}  // namespace torva::store
