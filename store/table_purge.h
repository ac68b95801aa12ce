// The purges of the indexing: records dropped from a table, the table's
// other records kept in their order. The kept records are copied to a
// scratch table which takes the table's name only when it is whole and on
// disk, so a stop at any moment leaves either the old table or the new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "sys/clock.h"
#include "xbase/table.h"

namespace torva::store {

using KeepRecord = std::function<bool(const xbase::Table&)>;

// Replaces the table (opened exclusive) by its records that `keep` accepts
// (deleted ones included, and staying deleted, when accepted); `scratch` is
// the copy's path beside it. Returns the new table, opened exclusive; the
// old one is closed.
std::unique_ptr<xbase::Table> keep_records(std::unique_ptr<xbase::Table> table, const KeepRecord& keep,
                                           const std::filesystem::path& scratch);

// The receipt history keeps its last records: from number (count - 100 000)
// on, so a table of 100 000 records or fewer, and one of 100 001, stays whole.
inline constexpr std::uint32_t kHistoryKept = 100'000;
// True when records were dropped.
bool trim_history(std::unique_ptr<xbase::Table>& history, const std::filesystem::path& scratch);

// BRAKI_T: when its first record is dated before `cutoff` (today minus 14
// days), only the records dated after it stay.
bool purge_out_of_stock(std::unique_ptr<xbase::Table>& table, sys::Date cutoff,
                        const std::filesystem::path& scratch);

// OB<n> under WYWAL.TXT: the records dated after the purge date stay, and
// the stocktaking counts ("s", "S") of the purge date itself.
void purge_turnover(std::unique_ptr<xbase::Table>& turnover, sys::Date purge_date,
                    const std::filesystem::path& scratch);

// The common BLEDY: only the records with an empty STER stay.
void purge_code_errors(std::unique_ptr<xbase::Table>& table, const std::filesystem::path& scratch);

// The shop's KODY: the records with a blank KOD_Z and a blank KOD_K, or
// with a blank KOD_K and W_KASIE "d", are dropped.
void purge_extra_barcodes(std::unique_ptr<xbase::Table>& table, const std::filesystem::path& scratch);

// MA<n>: the records marked deleted, and the cards with a blank KOD, are dropped.
void purge_goods_cards(std::unique_ptr<xbase::Table>& table, const std::filesystem::path& scratch);

// KODY_ZW: when its first record is marked deleted, the deleted ones are dropped.
bool purge_freed_codes(std::unique_ptr<xbase::Table>& table, const std::filesystem::path& scratch);

}  // namespace torva::store
