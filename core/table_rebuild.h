// The one way a table is rebuilt with another structure: the table file is
// renamed to "<name>.DB", the table is created anew, the old records are
// appended, and the ".DB" is erased only once the new table holds them all
// on disk.
//
// A ".DB" found beside a table is the only full copy left by a rebuild that
// was stopped: it is never overwritten and never renamed back; the table is
// created again with the structure asked for and the ".DB"'s records are
// appended to it, then the ".DB" goes.
#pragma once

#include "xbase/table.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace torva::core {

using Postep = std::function<void(std::uint64_t gotowe, std::uint64_t wszystkie)>;

struct Przebudowa {
    enum class Stan {
        Ok,
        Zajeta,  // another program holds the table (or its ".DB"): nothing was touched
    };
    Stan stan = Stan::Ok;
    std::unique_ptr<xbase::Table> tabela;  // the new table, open exclusive (Ok only)
    std::uint64_t rekordy = 0;             // records carried over
    bool odzyskano = false;                // a ".DB" of a stopped rebuild was taken in
};

// A value of the old records would not fit the new structure; nothing was
// touched. what() names the table, the field and the record.
class NiePasuje : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a rebuild does besides carrying the records over.
struct OpcjePrzebudowy {
    Postep postep;
    // Called for each new record after its fields were copied from the old
    // one (a conversion of values); the new record is current.
    std::function<void(xbase::Table& nowy, const xbase::Table& stary)> przeksztalc;
    // Called once the new table is whole on disk, just before the ".DB" is
    // erased (a caller notes the table as done here).
    std::function<void()> gotowe;
    // The old table (or its ".DB") may name a field twice: it is opened for
    // its repair and each field of the new structure takes the first field
    // of its name.
    bool powtorzone_nazwy = false;
    // A record of the old table for which this answers true is not carried
    // over (a purge); it stays in the ".DB" until the new table is whole.
    std::function<bool(const xbase::Table& stary)> pomin;
};

// The ".DB" path beside a table file.
std::filesystem::path plik_db(const std::filesystem::path& dbf);

// Rebuilds the table file `dbf` (with its ".DBF") with `struktura`: fields
// are carried over by name, records marked deleted stay deleted. When a ".DB"
// of a stopped rebuild lies beside it, that one's records are taken instead
// of the table's (the table file there is an unfinished copy).
// I/O failures throw (xbase::TableError, sys::SysError) with the ".DB" kept.
Przebudowa przebuduj_tabele(const std::filesystem::path& dbf, const std::vector<xbase::FieldSpec>& struktura,
                            const Postep& postep = {});
// The same with a conversion of the records (also when a ".DB" is taken in).
Przebudowa przebuduj_tabele(const std::filesystem::path& dbf, const std::vector<xbase::FieldSpec>& struktura,
                            const OpcjePrzebudowy& opcje);
// The same for a table the caller already holds open exclusive (with its
// index, whose tags the new table gets), so that nobody can take it between
// the caller's check and the rebuild. The held table is taken over and
// closed. A ".DB" beside it is taken in first, as above.
Przebudowa przebuduj_tabele(std::unique_ptr<xbase::Table> trzymana, const std::vector<xbase::FieldSpec>& struktura,
                            const OpcjePrzebudowy& opcje);

// Takes in a ".DB" left beside `dbf`, if there is one: the table is created
// with `struktura` (or, when not given, the ".DB"'s own) and the ".DB"'s
// records appended. Returns nothing when there was no ".DB"; else the outcome
// (the table is closed again).
std::optional<Przebudowa::Stan> odzyskaj_przebudowe(
    const std::filesystem::path& dbf, const std::optional<std::vector<xbase::FieldSpec>>& struktura = std::nullopt,
    const OpcjePrzebudowy& opcje = {});

}  // namespace torva::core
