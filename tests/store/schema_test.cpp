// Consistency of the table description: every structure a table can have
// (at creation, after the start-up's upgrades, after the indexing; for every
// kind of shop and the largest shop number) is a valid DBF structure, and
// every tag, seed row and structure change only names what the table has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/key_functions.h"
#include "store/schema.h"
#include "xbase/expr.h"

namespace torva::store {
namespace {

// Shops of every kind, the last with the largest number a name can carry.
const std::vector<Shop> kShopKinds = {
    {1, false, false},             // a shop without a computer of its own
    {27, true, false},             // a computerised shop
    {305, false, true},            // an other shop
    {kMaxShopNumber, true, true},  // both flags, longest names
};

// One shop per kind, and one "S_<number>" directory per shop in the same order. Every per-shop and
// per-directory column therefore appears, including those named with the largest shop number.
Chain big_chain() {
    Chain c;
    c.shops = kShopKinds;
    for (const Shop& s : kShopKinds) c.shop_directories.push_back("S_" + std::to_string(s.number));
    return c;
}

std::string where(const TableSpec& t, const Shop& shop, Stage stage) {
    // The label is picked by the Stage's integer value, in the order creation, start, indexing.
    static const char* kStage[] = {"creation", "start", "indexing"};
    return dbf_path(t, shop.number) + " (" + kStage[static_cast<int>(stage)] + ", shop " +
           std::to_string(shop.number) + ")";
}

// Nonempty, at most max characters, an uppercase letter first, then only uppercase letters, digits
// or '_'. "S_12" passes, while "12S" and "ma" fail. The unsigned char casts keep the <cctype>
// calls defined for bytes above 127.
bool valid_name(std::string_view name, std::size_t max) {
    if (name.empty() || name.size() > max) return false;
    if (!std::isupper(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
              c == '_'))
            return false;
    return true;
}

// Root tables exist whatever the shop; a shop table exists only where its filter accepts the shop.
bool exists_for(const TableSpec& t, const Shop& shop) {
    return t.home == Home::Root || applies(t.shops, shop);
}

// The table's fields for the expression compiler, and a blank record.
class FieldsOf : public xbase::FieldResolver, public xbase::RecordAccess {
public:
    explicit FieldsOf(std::vector<Field> fields) : fields_(std::move(fields)) {}
    // A name with an alias never resolves. The lookup is case-insensitive only on the query side:
    // it uppercases the asked name and compares it to the stored name as is.
    std::optional<xbase::FieldRef> resolve(std::string_view alias, std::string_view name) const override {
        if (!alias.empty()) return std::nullopt;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const Field& f = fields_[i];
            if (f.name.size() != name.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < name.size(); ++k)
                same = same && std::toupper(static_cast<unsigned char>(name[k])) == f.name[k];
            if (!same) continue;
            // N maps to Numeric and D to Date; every other type, C included, compiles as Char.
            auto type = f.type == 'N'   ? xbase::ValueType::Numeric
                        : f.type == 'D' ? xbase::ValueType::Date
                                        : xbase::ValueType::Char;
            // The reference carries the field's position in fields_, plus the length that
            // raw_field later reads.
            return xbase::FieldRef{0, static_cast<int>(i), type, f.length, f.decimals};
        }
        return std::nullopt;
    }
    // Every field reads as spaces of its full length, so each key is evaluated on a blank record.
    // blank_ is reused, so a returned view holds only until the next call.
    std::string_view raw_field(const xbase::FieldRef& field) const override {
        blank_.assign(static_cast<std::size_t>(field.length), ' ');
        return blank_;
    }
    // A single record, numbered 1 and never deleted.
    std::uint32_t recno(int) const override { return 1; }
    bool deleted(int) const override { return false; }

private:
    std::vector<Field> fields_;
    // Mutable because raw_field is const but must fill the buffer it returns.
    mutable std::string blank_;
};

// Paths are built with the largest shop number, so names carrying the number are checked at their
// longest.
TEST(StoreSchema, FilesAreUniqueAndNamedIn83) {
    std::set<std::pair<int, std::string>> seen;
    for (const TableSpec& t : all_tables()) {
        std::string path = dbf_path(t, kMaxShopNumber);
        // The key pairs home with path, so the same relative path may appear once under the root
        // and once in a shop.
        EXPECT_TRUE(seen.insert({static_cast<int>(t.home), path}).second) << path << " twice";
        std::string base = expand(t.file, kMaxShopNumber);
        EXPECT_TRUE(valid_name(base, 8)) << path;
        if (!t.subdir.empty()) {
            EXPECT_TRUE(valid_name(t.subdir, 8)) << path;
        }
        // At shop 5, the index path must equal the table path except for their last four
        // characters.
        EXPECT_EQ(cdx_path(t, 5).substr(0, cdx_path(t, 5).size() - 4),
                  dbf_path(t, 5).substr(0, dbf_path(t, 5).size() - 4));
    }
}

TEST(StoreSchema, CreatorsMatchTheHome) {
    for (const TableSpec& t : all_tables()) {
        // Root creators need a root home and shop creators a shop home; tables made Elsewhere may
        // have either.
        switch (t.created_by) {
            case Creator::CommonCreator:
            case Creator::CommonIndexing:
                EXPECT_EQ(t.home, Home::Root) << t.file;
                break;
            case Creator::ShopCreator:
            case Creator::CardTables:
            case Creator::GoodsList:
            case Creator::ShopIndexing:
                EXPECT_EQ(t.home, Home::Shop) << t.file;
                break;
            case Creator::Elsewhere:
                break;
        }
        // A root table cannot be limited to some kinds of shop.
        if (t.home == Home::Root) {
            EXPECT_EQ(t.shops, ShopFilter::Any) << t.file;
        }
        // A table without a structure is one the system never creates.
        if (t.fields.empty()) {
            // A table the system never creates must still name the fields it reads, since the tag
            // test compiles its keys against them.
            EXPECT_EQ(t.created_by, Creator::Elsewhere) << t.file;
            EXPECT_FALSE(t.read_fields.empty()) << t.file;
            EXPECT_TRUE(t.seeds.empty() && t.changes.empty()) << t.file;
        } else {
            EXPECT_TRUE(t.read_fields.empty()) << t.file;
        }
    }
}

// Every structure a table can have is checked: each table with fields, each shop kind it exists
// for, and all three stages.
TEST(StoreSchema, EveryStructureIsAValidTable) {
    const Chain chain = big_chain();
    for (const TableSpec& t : all_tables()) {
        if (t.fields.empty()) continue;
        for (const Shop& shop : kShopKinds) {
            if (!exists_for(t, shop)) continue;
            for (Stage stage : {Stage::Create, Stage::Start, Stage::Indexing}) {
                const std::string at = where(t, shop, stage);
                std::set<std::string> names;
                // Starts at 1 to count the deletion-flag byte that opens each DBF record ahead of
                // the fields.
                long record = 1;
                auto fields = structure(t, stage, chain, shop);
                for (const Field& f : fields) {
                    EXPECT_TRUE(valid_name(f.name, 10)) << at << ": field '" << f.name << "'";
                    EXPECT_TRUE(names.insert(f.name).second) << at << ": " << f.name << " twice";
                    switch (f.type) {
                        case 'C':
                            // C fields: length 1 to 65535, no decimals.
                            EXPECT_TRUE(f.length >= 1 && f.length <= 65535) << at << ": " << f.name;
                            EXPECT_EQ(f.decimals, 0) << at << ": " << f.name << " is C with decimals";
                            break;
                        case 'N':
                            // N fields: length 1 to 20.
                            EXPECT_TRUE(f.length >= 1 && f.length <= 20) << at << ": " << f.name;
                            if (f.decimals > 0) {  // the point and at least one digit before it
                                // For example, N 7,2 passes (4 ≤ 7), while N 3,2 fails (4 > 3).
                                EXPECT_LE(f.decimals + 2, f.length) << at << ": " << f.name;
                            }
                            break;
                        case 'D':
                            EXPECT_EQ(f.length, 8) << at << ": " << f.name;
                            EXPECT_EQ(f.decimals, 0) << at << ": " << f.name;
                            break;
                        // Only C, N and D are allowed; any other type fails with the table, stage
                        // and field named.
                        default:
                            ADD_FAILURE() << at << ": " << f.name << " has type " << f.type;
                    }
                    record += f.length;
                }
                EXPECT_LT(record, 65535) << at;
                // The header counts 32 bytes, plus 32 per field descriptor, plus 2, and must fit
                // the header-length field's 16 bits.
                EXPECT_LE(32 + 32 * static_cast<long>(fields.size()) + 2, 65535) << at;
            }
        }
    }
}

// The table is built at creation and after indexing for each shop kind, and each change that
// applies to the shop is checked against one or both results.
TEST(StoreSchema, ChangesAgreeWithTheCreatedStructure) {
    const Chain chain = big_chain();
    for (const TableSpec& t : all_tables()) {
        for (const Shop& shop : kShopKinds) {
            if (!exists_for(t, shop)) continue;
            auto created = structure(t, Stage::Create, chain, shop);
            auto final = structure(t, Stage::Indexing, chain, shop);
            for (const FieldChange& c : t.changes) {
                const std::string at = where(t, shop, c.stage) + " change of " + std::string(c.field.name);
                // Checked before the shop filter, so no change anywhere may be attached to the
                // creation stage.
                EXPECT_NE(c.stage, Stage::Create) << at;
                if (!applies(c.shops, shop)) continue;
                // Returns the first field of that name, or null when there is none.
                auto in = [](const std::vector<Field>& v, std::string_view name) -> const Field* {
                    for (const Field& f : v)
                        if (f.name == name) return &f;
                    return nullptr;
                };
                const Field* now = in(created, c.field.name);
                const Field* after = in(final, c.field.name);
                switch (c.kind) {
                    case ChangeKind::Add:
                    case ChangeKind::InsertAfter:
                        // Added where missing: a field the creator already
                        // makes must be the same field, or the upgrade of an
                        // older table would give another structure.
                        ASSERT_NE(after, nullptr) << at;
                        EXPECT_EQ(after->type, c.field.type) << at;
                        EXPECT_EQ(after->length, c.field.length) << at;
                        EXPECT_EQ(after->decimals, c.field.decimals) << at;
                        if (c.kind == ChangeKind::InsertAfter) {
                            // The field an insertion follows must still exist once every change is
                            // applied.
                            EXPECT_NE(in(final, c.after), nullptr) << at << ": no " << c.after;
                        }
                        break;
                    case ChangeKind::Remove:
                        // A removed field must be gone from the final structure.
                        EXPECT_EQ(after, nullptr) << at;
                        break;
                    case ChangeKind::RemoveRepeats:
                        ASSERT_NE(after, nullptr) << at;
                        // After removal of repeats, exactly one field of that name is left.
                        EXPECT_EQ(std::count_if(final.begin(), final.end(),
                                                [&](const Field& f) { return f.name == c.field.name; }),
                                  1)
                            << at;
                        break;
                    case ChangeKind::Resize:
                        // EXPECT lets the check go on when a resized field is not made at
                        // creation, but the final length must match the change.
                        EXPECT_NE(now, nullptr) << at << ": nothing to resize";
                        ASSERT_NE(after, nullptr) << at;
                        EXPECT_EQ(after->length, c.field.length) << at;
                        break;
                }
            }
        }
    }
}

// Tags are checked at creation and at indexing only; the start stage is not compiled.
TEST(StoreSchema, EveryTagCompilesAgainstItsTable) {
    // The key functions are registered first, so keys that call them compile.
    core::zarejestruj_funkcje_kluczy();
    const Chain chain = big_chain();
    for (const TableSpec& t : all_tables()) {
        for (const Shop& shop : kShopKinds) {
            if (!exists_for(t, shop)) continue;
            for (Stage stage : {Stage::Create, Stage::Indexing}) {
                const std::string at = where(t, shop, stage);
                std::vector<Field> fields;
                if (t.fields.empty()) {  // a table never made here: the fields it reads, as text
                    // The read fields become C fields of length 10, enough for keys on tables the
                    // system never builds.
                    for (std::string_view name : t.read_fields) fields.push_back({std::string(name), 'C', 10});
                } else {
                    fields = structure(t, stage, chain, shop);
                }
                FieldsOf table(fields);
                std::set<std::string> names;
                // Each tag's name must be valid and unique within the table at that stage, with
                // key and condition together at most 510 characters.
                for (const Tag& tag : tags(t, stage, shop)) {
                    const std::string what = at + ": tag " + tag.name;
                    EXPECT_TRUE(valid_name(tag.name, 10)) << what;
                    EXPECT_TRUE(names.insert(tag.name).second) << what << " twice";
                    EXPECT_LE(tag.key.size() + tag.condition.size(), 510u) << what;
                    try {
                        auto key = xbase::Expression::compile(tag.key, table);
                        // A Logical key ASSERTs, which ends the whole test rather than only this
                        // tag.
                        ASSERT_NE(key.result_type(), xbase::ValueType::Logical) << what;
                        if (key.result_type() == xbase::ValueType::Char) {
                            std::string blank_key;
                            // The key is evaluated on the blank record, so a Char key's length
                            // depends only on field widths and the functions applied.
                            key.evaluate_text(table, blank_key);
                            EXPECT_GE(blank_key.size(), 1u) << what;
                            EXPECT_LE(blank_key.size(), 240u) << what;  // longest key of a 512-byte page
                        }
                        if (!tag.condition.empty()) {
                            auto cond = xbase::Expression::compile(tag.condition, table);
                            // A condition must be Logical.
                            EXPECT_EQ(cond.result_type(), xbase::ValueType::Logical) << what;
                        }
                    } catch (const xbase::ExprError& e) {
                        ADD_FAILURE() << what << ": " << e.what();
                    }
                }
            }
        }
    }
}

// Accepts an optional '-', at least one integer digit, and an optional point followed by no more
// than f.decimals digits. For example, "12.5" in N 5,2 has width 2 + 1 + 2 = 5 and fits, while
// "123.5" needs 6 and does not.
bool fits_number(std::string_view v, const Field& f) {
    std::size_t i = 0;
    if (i < v.size() && v[i] == '-') ++i;
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++int_digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++frac_digits;
    }
    // An empty or stray character, a value with no integer digit, or too many decimals is rejected
    // here, so v[0] below is read only on a nonempty value.
    if (i != v.size() || int_digits == 0 || frac_digits > static_cast<std::size_t>(f.decimals))
        return false;
    // Width counts the point and every decimal the field keeps, not just the digits written.
    std::size_t width = (v[0] == '-') + int_digits + (f.decimals ? 1 + f.decimals : 0);
    return width <= static_cast<std::size_t>(f.length);
}

// Seed values are checked against the creation structure, since seed rows are written when the
// table is made.
TEST(StoreSchema, SeedRowsFitTheirFields) {
    const Chain chain = big_chain();
    for (const TableSpec& t : all_tables()) {
        if (t.seeds.empty()) continue;
        for (const Shop& shop : kShopKinds) {
            if (!exists_for(t, shop)) continue;
            const std::string at = where(t, shop, Stage::Create);
            auto fields = structure(t, Stage::Create, chain, shop);
            // Within a row each field is named once and must exist in the table.
            for (const SeedRow& row : t.seeds) {
                std::set<std::string_view> named;
                for (const SeedValue& sv : row) {
                    EXPECT_TRUE(named.insert(sv.field).second) << at << ": " << sv.field << " twice";
                    const Field* f = nullptr;
                    for (const Field& x : fields)
                        if (x.name == sv.field) f = &x;
                    ASSERT_NE(f, nullptr) << at << ": seed field " << sv.field;
                    std::string value = expand(sv.value, shop.number);
                    for (std::size_t p; (p = value.find("{short}")) != std::string::npos;)
                        value.replace(p, 7, "ABCDE");  // a short code is 5 characters
                    // C values must fit the length, N values must pass fits_number, and any other
                    // value must be 8 characters or empty.
                    if (f->type == 'C')
                        EXPECT_LE(value.size(), static_cast<std::size_t>(f->length)) << at << ": " << value;
                    else if (f->type == 'N')
                        EXPECT_TRUE(fits_number(value, *f)) << at << ": " << sv.field << " = " << value;
                    else
                        EXPECT_TRUE(value.size() == 8 || value.empty()) << at << ": " << value;
                }
            }
        }
    }
}

// ---- the resolving of one table for one chain ----

std::vector<std::string> names_of(const std::vector<Field>& fields) {
    std::vector<std::string> v;
    for (const Field& f : fields) v.push_back(f.name);
    return v;
}

// The last n names, or all of them when there are fewer. For example, n = 2 on {A, B, C} gives {B,
// C}.
std::vector<std::string> tail(std::vector<std::string> v, std::size_t n) {
    return {v.end() - static_cast<long>(std::min(n, v.size())), v.end()};
}

TEST(StoreSchema, StructuresFollowTheChain) {
    Chain chain;
    chain.shops = {{12, false, false}, {3, true, false}};
    // S_7 is a directory with no shop in the list, so columns per directory and columns per shop
    // differ: OBROTY_R gets S_7, MA does not.
    chain.shop_directories = {"S_12", "S_3", "S_7"};
    // An empty chain, which leaves OBROTY_R with just DATA and RAZEM.
    Chain bare;  // a root without shops or shop directories

    struct Case {
        const char* name;
        Home home;
        const char* table;
        Stage stage;
        const Chain& chain;
        Shop shop;
        std::size_t last_n;  // compare the last n fields (0: all)
        std::vector<std::string> expected;
    } cases[] = {
        {"MA's shop columns in shop-list order", Home::Root, "MA", Stage::Create, chain, {}, 5,
         {"VAT_2010", "MARZA12", "CENA_D12", "MARZA3", "CENA_D3"}},
        {"OBROTY_R without shop directories", Home::Root, "OBROTY_R", Stage::Create, bare, {}, 0,
         {"DATA", "RAZEM"}},
        {"OBROTY_R with one column per directory", Home::Root, "OBROTY_R", Stage::Indexing, chain, {}, 0,
         {"DATA", "RAZEM", "S_12", "S_3", "S_7"}},
        {"GRUPY gets S/P pairs only from the indexing", Home::Root, "GRUPY", Stage::Start, chain, {}, 1,
         {"STER1"}},
        {"GRUPY after the indexing", Home::Root, "GRUPY", Stage::Indexing, chain, {}, 5,
         {"STER1", "S12", "P12", "S3", "P3"}},
        {"P_KODY: shops without a computer only", Home::Root, "P_KODY", Stage::Create, chain, {}, 2,
         {"STER", "CENA_D12"}},
        {"DOWODY carries its seal at creation", Home::Shop, "DOWODY", Stage::Create, chain, {12}, 2,
         {"ROZNICA_U", "DD"}},
        {"DOWODY loses it at the indexing", Home::Shop, "DOWODY", Stage::Indexing, chain, {12}, 6,
         {"ROZNICA_U", "STER", "STER_1", "DATA_FAK", "PELNY_NR", "DOD_JPK"}},
        {"shop DOSTAWCA of an other shop gets nothing new", Home::Shop, "DOSTAWCA", Stage::Indexing, chain,
         {5, false, true}, 2, {"SKROT_2", "MARZA"}},
    };
    for (const Case& c : cases) {
        const TableSpec* t = find_table(c.home, c.table);
        ASSERT_NE(t, nullptr) << c.name;
        auto got = names_of(structure(*t, c.stage, c.chain, c.shop));
        // A zero last_n compares the whole structure.
        if (c.last_n) got = tail(got, c.last_n);
        EXPECT_EQ(got, c.expected) << c.name;
    }

    // MA is created without SKROT_2; the indexing puts it after SKROT.
    const TableSpec* ma = find_table(Home::Root, "MA");
    // For this chain, indexing adds exactly one field to MA, SKROT_2, and puts it directly after
    // SKROT.
    auto created = names_of(structure(*ma, Stage::Create, chain));
    auto indexed = names_of(structure(*ma, Stage::Indexing, chain));
    EXPECT_EQ(std::count(created.begin(), created.end(), "SKROT_2"), 0);
    auto skrot = std::find(indexed.begin(), indexed.end(), "SKROT");
    ASSERT_NE(skrot, indexed.end());
    EXPECT_EQ(*(skrot + 1), "SKROT_2");
    EXPECT_EQ(indexed.size(), created.size() + 1);
}

// Each case checks the tag names in order and the key of the first tag.
TEST(StoreSchema, TagsFollowTheShopAndThePhase) {
    struct Case {
        const char* name;
        Home home;
        const char* table;
        Stage stage;
        Shop shop;
        std::vector<std::string> names;
        std::string first_key;
    } cases[] = {
        {"goods cards carry the shop number", Home::Shop, "MA{n}", Stage::Indexing, {12},
         {"MA12", "KO12", "KK12", "GG12", "ZA12", "MM12", "SK12", "WG12", "CE12", "KOD_PROD"},
         "NAZWA + STR(CENA_D,9,2)"},
        {"turnover of a shop without a computer", Home::Shop, "OB{n}", Stage::Indexing, {4},
         {"OB4", "DATA", "SS4", "SPRZEDAZ", "DOSTAWY"}, "KOD + DATA + RO + TRESC + STR(CENA_D,8,2)"},
        {"turnover of a computerised shop", Home::Shop, "OB{n}", Stage::Indexing, {4, true},
         {"OB4", "DATA", "SS4", "SPRZEDAZ", "DOSTAWY"}, "KOD + DATA"},
        {"an unnamed order takes the table's name", Home::Shop, "GRAFIKA/LOG", Stage::Create, {1},
         {"LOG"}, "KOD"},
        {"the indexing replaces it", Home::Shop, "GRAFIKA/LOG", Stage::Indexing, {1}, {"LOG"}, "DATA"},
        {"GRUPY at creation", Home::Root, "GRUPY", Stage::Create, {}, {"GRUPY"}, "JUSTRIGHT(NUMER)"},
        {"GRUPY indexed", Home::Root, "GRUPY", Stage::Indexing, {}, {"NUMER", "NAZWA"}, "JUSTRIGHT(NUMER)"},
        {"FAKTURY is created without tags", Home::Shop, "FAKTURY", Stage::Create, {1}, {}, ""},
        {"OFERTY keeps the tags of its creation", Home::Root, "OFERTY", Stage::Indexing, {}, {}, ""},
    };
    for (const Case& c : cases) {
        const TableSpec* t = find_table(c.home, c.table);
        ASSERT_NE(t, nullptr) << c.name;
        auto got = tags(*t, c.stage, c.shop);
        std::vector<std::string> names;
        for (const Tag& tag : got) names.push_back(tag.name);
        EXPECT_EQ(names, c.names) << c.name;
        // The first key is checked only when tags exist; the cases with no tags leave it empty.
        if (!got.empty()) {
            EXPECT_EQ(got.front().key, c.first_key) << c.name;
        }
    }
}

}  // namespace
}  // namespace torva::store

namespace torva::store {
namespace {

// Only names matter to the check that follows, so every field is C of length 1.
std::vector<Field> fields_of(std::initializer_list<const char*> names) {
    std::vector<Field> v;
    for (const char* n : names) v.push_back({n, 'C', 1, 0});
    return v;
}

// upgraded_structure starts from an older table's fields, always for shop 12 of a two-shop chain.
// It keeps existing fields where they are unless a change resizes or removes them.
TEST(StoreSchema, UpgradesOfOlderTables) {
    Chain chain;
    chain.shops = {{12}, {3}};
    chain.shop_directories = {"S_12", "S_3"};
    struct Case {
        const char* name;
        Home home;
        const char* table;
        Stage stage;
        std::vector<Field> current;
        std::vector<Field> expected;
    } cases[] = {
        {"common goods base: switches, then the new shop's pair", Home::Root, "MA", Stage::Start,
         {{"KOD", 'C', 5}, {"MARZA12", 'N', 7, 2}, {"CENA_D12", 'N', 9, 2}},
         {{"KOD", 'C', 5}, {"MARZA12", 'N', 7, 2}, {"CENA_D12", 'N', 9, 2}, {"OPERA", 'C', 1},
          {"STACJA_R", 'C', 8}, {"MARZA3", 'N', 7, 2}, {"CENA_D3", 'N', 9, 2}}},
        {"common goods base: SKROT_2 goes after SKROT", Home::Root, "MA", Stage::Indexing,
         {{"KOD", 'C', 5}, {"SKROT", 'C', 18}, {"STER", 'C', 1}},
         {{"KOD", 'C', 5}, {"SKROT", 'C', 18}, {"SKROT_2", 'C', 12}, {"STER", 'C', 1}, {"PKWIU", 'C', 18},
          {"TERMIN", 'N', 3}, {"KOD_PROD", 'C', 4}, {"GRAM", 'C', 7}}},
        {"turnover: LP widened in place, new fields at the end", Home::Shop, "OB{n}", Stage::Indexing,
         {{"KOD", 'C', 5}, {"LP", 'C', 2}, {"ROZNICA", 'N', 7, 2}},
         {{"KOD", 'C', 5}, {"LP", 'C', 4}, {"ROZNICA", 'N', 7, 2}, {"STAN", 'N', 12, 3}, {"STER", 'C', 1},
          {"KOD_K", 'C', 13}}},
        {"shop producers narrowed", Home::Shop, "PRODUKT", Stage::Indexing,
         {{"KOD", 'C', 7}, {"NAZWA", 'C', 20}, {"SKROT", 'C', 5}},
         {{"KOD", 'C', 4}, {"NAZWA", 'C', 20}, {"SKROT", 'C', 5}}},
        {"chain totals: a column for the new directory", Home::Root, "OBROTY_R", Stage::Indexing,
         {{"DATA", 'C', 8}, {"RAZEM", 'N', 10, 2}, {"S_12", 'N', 9, 2}},
         {{"DATA", 'C', 8}, {"RAZEM", 'N', 10, 2}, {"S_12", 'N', 9, 2}, {"S_3", 'N', 9, 2}}},
        {"chain totals: nothing at the start", Home::Root, "OBROTY_R", Stage::Start,
         {{"DATA", 'C', 8}, {"RAZEM", 'N', 10, 2}},
         {{"DATA", 'C', 8}, {"RAZEM", 'N', 10, 2}}},
    };
    for (const Case& c : cases) {
        const TableSpec* t = find_table(c.home, c.table);
        ASSERT_NE(t, nullptr) << c.name;
        // In the first case, the Start stage adds OPERA and STACJA_R after shop 12's pair, then
        // appends shop 3's MARZA3 and CENA_D3.
        EXPECT_EQ(upgraded_structure(c.current, *t, c.stage, chain, {12}), c.expected) << c.name;
    }

    // The goods cards of a shop lose TYDZIEN and get SKROT_2 after SKROT.
    auto cards = upgraded_structure(fields_of({"KOD", "SKROT", "TYDZIEN", "STER"}),
                                    *find_table(Home::Shop, "MA{n}"), Stage::Indexing, chain, {12});
    std::vector<std::string> names;
    for (const Field& f : cards) names.push_back(f.name);
    // Only the first four names are compared, so fields appended at the end do not matter here.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"KOD", "SKROT", "SKROT_2", "STER"}));
    EXPECT_EQ(std::count(names.begin(), names.end(), "TYDZIEN"), 0);
}

// An upgrade of a table already in its final form, at the start or at the indexing, must leave it
// exactly as it is, including for shop 5 of another kind that is not in the chain.
TEST(StoreSchema, AnUpToDateTableNeedsNoUpgrade) {
    Chain chain;
    chain.shops = {{12}, {3, true}};
    chain.shop_directories = {"S_12", "S_3"};
    for (const TableSpec& t : all_tables())
        for (const Shop& shop : {Shop{12}, Shop{3, true}, Shop{5, false, true}}) {
            auto full = structure(t, Stage::Indexing, chain, shop);
            for (Stage stage : {Stage::Start, Stage::Indexing})
                EXPECT_EQ(upgraded_structure(full, t, stage, chain, shop), full) << dbf_path(t, shop.number);
        }
}

}  // namespace
}  // namespace torva::store
