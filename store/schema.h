// The declarative description of every table of the shared tree: the common
// tables of the root and the tables of a shop directory, with their fields,
// tags, seed rows and the field changes that the start-up and the indexing
// apply to older tables. The creators, the upgrades, the indexing and the
// tests all read it; nothing here touches a file.
//
// Names that carry the shop number hold "{n}" ("MA{n}", tag "KO{n}",
// column "MARZA{n}"); `expand` puts the number in (as text, no blanks).
//
// Structure at creation: a table is created with `fields` as listed, which
// is its full current structure unless the table's comment says that the
// creator leaves fields out; a field that the indexing "adds where missing"
// is in `fields` too and the change only upgrades tables made by older
// versions. The changes are applied in the order listed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torva::store {

// Where a table lives: the root of the tree or a shop directory `S_<n>`.
enum class Home : std::uint8_t { Root, Shop };

// When a structure change or a tag applies. Ordered: a later stage
// includes the earlier ones.
enum class Stage : std::uint8_t {
    Create,    // the creator makes a missing table
    Start,     // every start (the common creator's upgrades of MA, PUNKTY, KONF_MOD, ...)
    Indexing,  // the indexing of the root or of a shop
};

// Which shops a table, tag or change concerns (shop tables only).
enum class ShopFilter : std::uint8_t {
    Any,
    Computerised,         // shops with a computer of their own
    WithoutComputer,      // every shop that is not computerised
    OtherType,            // "other" shops
    ComputerisedOrOther,
};

// Who makes the table when it is missing.
enum class Creator : std::uint8_t {
    CommonCreator,   // DBF_Y
    ShopCreator,     // DBF_Y_S
    CardTables,      // SPRAWDZ_RABATY, called first by DBF_Y_S
    GoodsList,       // SPRAWDZ_TOWARY, called by the shop indexing
    CommonIndexing,  // INDE, "create when missing"
    ShopIndexing,    // INDE_S, "create when missing"
    Elsewhere,       // made by its owning routine, or never: only indexed or upgraded here
};

struct FieldSpec {
    std::string_view name;  // up to 10 characters, upper case; may hold "{n}"
    char type;              // 'C', 'N' or 'D'
    std::uint16_t length;
    std::uint8_t decimals = 0;
};

enum class ChangeKind : std::uint8_t {
    Add,          // append the field when the table lacks it
    InsertAfter,  // insert the field after `after` when the table lacks it
    Remove,       // drop the field when present (only the name counts)
    Resize,       // give the present field this type, length and decimals
    RemoveRepeats,  // a field list naming the field more than once keeps the
                    // first entry and drops the later ones (and their values)
};

struct FieldChange {
    Stage stage;
    ChangeKind kind;
    FieldSpec field;
    std::string_view after = {};
    ShopFilter shops = ShopFilter::Any;
};

enum class TagPhase : std::uint8_t {
    Always,        // made at creation and rebuilt by the indexing
    CreationOnly,  // made at creation; the indexing builds something else
    IndexingOnly,  // built by the indexing only
};

struct TagSpec {
    std::string_view name;       // "" = the single unnamed order, named after the table
    std::string_view key;        // key expression as text
    std::string_view condition = {};  // FOR condition, "" when none
    bool unique = false;
    bool descending = false;
    TagPhase phase = TagPhase::Always;
    ShopFilter shops = ShopFilter::Any;
};

// One seed value: field name and its value as text ("4000" for a number).
// In the shop header "{n}" stands for the shop number and "{short}" for the
// shop's short code.
struct SeedValue {
    std::string_view field;
    std::string_view value;
};
using SeedRow = std::span<const SeedValue>;  // an empty row = one blank record

// Columns repeated per shop (MARZA<n>/CENA_D<n> of MA, ...), appended after
// the table's own fields in shop-list order.
enum class ColumnSet : std::uint8_t {
    None,
    EveryShop,        // every shop of the shop list
    ShopsWithoutComputer,
    ShopDirectories,  // one column per shop directory of the root, named like it
};

struct ShopColumns {
    ColumnSet set = ColumnSet::None;
    std::span<const FieldSpec> fields = {};  // names hold "{n}" (ShopDirectories: "{dir}")
    bool at_creation = true;                 // present in a new table
    Stage added_at = Stage::Create;          // when missing ones are added to an existing table
};

struct TableSpec {
    std::string_view file;    // base file name, "{n}" = shop number
    Home home;
    std::string_view subdir;  // "" or a sub-directory of the home ("GRAFIKA", "TOWARY")
    Creator created_by;
    ShopFilter shops;         // which shops hold the table (Any for root tables)
    std::span<const FieldSpec> fields;  // structure at creation, in order
    std::span<const FieldChange> changes = {};
    ShopColumns shop_columns = {};
    std::span<const TagSpec> tags = {};
    std::span<const SeedRow> seeds = {};
    // A table the system never creates: the fields it reads (fields is empty).
    std::span<const std::string_view> read_fields = {};
    // Holds a secret that must stay readable (a password the register tools
    // take): created readable and writable by the owner and the group only.
    bool group_only = false;
};

// Every table, common tables first, then the shop tables.
std::span<const TableSpec> all_tables();

// The table at `path` of a home: its base name, with the sub-directory
// ("KODY", "GRAFIKA/LOG", "MA{n}"). Null when unknown.
const TableSpec* find_table(Home home, std::string_view path);

// The largest shop number whose names all fit: "CENA_D" + n stays within
// the 10 characters of a field name.
inline constexpr int kMaxShopNumber = 9999;

// ---- resolving the description for one chain and one shop ----

struct Shop {
    int number = 0;
    bool computerised = false;
    bool other = false;
};

struct Chain {
    std::vector<Shop> shops;                    // the shop list, in its order
    std::vector<std::string> shop_directories;  // "S_1", ... as found in the root
};

struct Field {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    bool operator==(const Field&) const = default;
};

struct Tag {
    std::string name;
    std::string key;
    std::string condition;
    bool unique = false;
    bool descending = false;
    bool operator==(const Tag&) const = default;
};

bool applies(ShopFilter filter, const Shop& shop);

// "{n}" replaced by the shop number.
std::string expand(std::string_view pattern, int shop_number);

// The table's path relative to its home, with ".DBF" or ".CDX": "MA12.DBF",
// "GRAFIKA/LOG.CDX".
std::string dbf_path(const TableSpec& table, int shop_number = 0);
std::string cdx_path(const TableSpec& table, int shop_number = 0);

// The structure a table has after `stage` when it was created by this
// version: the creation structure, the changes up to that stage, and the
// per-shop columns of the chain. `shop` is the shop of a shop table.
std::vector<Field> structure(const TableSpec& table, Stage stage, const Chain& chain,
                             const Shop& shop = {});

// The structure that the upgrades of `stage` (Start or Indexing) give a
// table that has `current`: the changes of that stage applied in order, then
// the missing per-shop columns when that stage adds them. Equal to
// `current` when there is nothing to do.
std::vector<Field> upgraded_structure(const std::vector<Field>& current, const TableSpec& table,
                                      Stage stage, const Chain& chain, const Shop& shop = {});

// True when the table's upgrades repair a field list that names a field
// more than once: such a table is opened for that repair only
// (xbase::TableOptions::repeated_field_names).
bool repairs_repeated_fields(const TableSpec& table);

// True when `fields` names a field more than once.
bool repeats_a_name(const std::vector<Field>& fields);

// The tags made at creation (Stage::Create) or built by the indexing
// (Stage::Indexing) for a shop of that kind, with names resolved.
std::vector<Tag> tags(const TableSpec& table, Stage stage, const Shop& shop = {});

}  // namespace torva::store
