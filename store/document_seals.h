// The check of the document seals DD of a shop's DOWODY before the indexing
// drops that column: a document whose seal does not match its fields was
// changed behind the system's back. Such documents are kept and reported,
// never deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace torva::store
