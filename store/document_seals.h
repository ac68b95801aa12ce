// The check of the document seals DD of a shop's DOWODY before the indexing
// drops that column: a document whose seal does not match its fields was
// changed behind the system's back. Such documents are kept and reported,
// never deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sys/clock.h"

#include "xbase/table.h"

namespace torva::store {

struct SealMismatch {
    std::uint32_t record;
    std::string data, kontrahent, numer, ro;  // as stored
};

// The documents whose DD is not their seal. A blank DD is a document
// written before the table's first indexing and is not reported. An empty
// list when the table has no DD column.
std::vector<SealMismatch> check_document_seals(xbase::Table& documents);

// The file of a shop's directory that keeps every document found changed,
// one line each; each indexing appends to it, so the evidence outlives the
// seal column that the indexing then drops.
inline constexpr const char* kChangedDocumentsFile = "DOWODY_Z.TXT";

// One line of that file: "<today> sklep <n> dokument <NUMER> z dnia <DATA>
// kontrahent <KONTRAHENT> RO <RO> rekord <record>", the dates as
// "yyyy.mm.dd".
std::string changed_document_line(const sys::Date& today, int shop_number, const SealMismatch& document);

// Appends the documents to the shop's file; false when it cannot be written
// (then nothing may drop the seals).
bool note_changed_documents(const std::filesystem::path& shop_dir, int shop_number, const sys::Date& today,
                            const std::vector<SealMismatch>& documents);

}  // namespace torva::store
