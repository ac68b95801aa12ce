/*
 * Resolves the declarative table descriptions into concrete names, field lists and tags for one
 * chain and one shop. Names are resolved by textual replacement of "{n}" with the shop number, or
 * "{dir}" with a shop directory name. The structure of a table is built from its creation fields,
 * then per-shop columns, then each stage's changes in stage order. Changes are applied by kind and
 * skipped when they have nothing to do, so replaying them on a table that already has them changes
 * nothing.
 */
#include "store/schema.h"

#include <algorithm>
#include <stdexcept>

#include "store/tables.h"

namespace torva::store {

std::span<const TableSpec> all_tables() {
    // Built once on the first call and kept in a function-local static, so the returned span
    // points into storage that lives for the rest of the program; the order is common tables, then
    // the goods, sales and invoice shop tables.
    static const std::vector<TableSpec> all = [] {
        std::vector<TableSpec> v;
        for (auto part : {detail::common_tables(), detail::shop_goods_tables(),
                          detail::shop_sales_tables(), detail::shop_invoice_tables()})
            v.insert(v.end(), part.begin(), part.end());
        return v;
    }();
    return all;
}

namespace {

// The path keeps its "{n}" unexpanded, so find_table matches on the pattern: subdir "GRAFIKA" and
// file "LOG" give "GRAFIKA/LOG", and "MA{n}" stays "MA{n}".
std::string table_path(const TableSpec& t) {
    std::string p;
    if (!t.subdir.empty()) {
        p += t.subdir;
        p += '/';
    }
    p += t.file;
    return p;
}

// Scans left to right and skips a match whole, so replaced text is never scanned again: "MA{n}"
// with "{n}" → "12" gives "MA12". Near the end, substr yields a shorter piece that compares
// unequal, and the character is copied as is.
std::string replace_all(std::string_view pattern, std::string_view what, std::string_view with) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.substr(i, what.size()) == what) {
            out += with;
            i += what.size();
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

Field to_field(const FieldSpec& f, int shop_number) {
    return {expand(f.name, shop_number), f.type, f.length, f.decimals};
}

auto find_field(std::vector<Field>& fields, std::string_view name) {
    return std::find_if(fields.begin(), fields.end(),
                        [&](const Field& f) { return f.name == name; });
}

// Add and InsertAfter act only when the field is missing, and Remove, Resize and RemoveRepeats
// only when it is present. InsertAfter appends at the end when `after` is not found. RemoveRepeats
// keeps the first occurrence found by find_field and drops every later entry with that name.
void apply(std::vector<Field>& fields, const FieldChange& c, int shop_number) {
    Field f = to_field(c.field, shop_number);
    auto at = find_field(fields, f.name);
    switch (c.kind) {
        case ChangeKind::Add:
            if (at == fields.end()) fields.push_back(f);
            break;
        case ChangeKind::InsertAfter:
            if (at == fields.end()) {
                auto after = find_field(fields, c.after);
                fields.insert(after == fields.end() ? fields.end() : after + 1, f);
            }
            break;
        case ChangeKind::Remove:
            if (at != fields.end()) fields.erase(at);
            break;
        case ChangeKind::Resize:
            if (at != fields.end()) *at = f;
            break;
        case ChangeKind::RemoveRepeats:
            if (at != fields.end())
                fields.erase(std::remove_if(at + 1, fields.end(), [&](const Field& g) { return g.name == f.name; }),
                             fields.end());
            break;
    }
}

// Gives one name per shop in shop-list order (ShopsWithoutComputer skips computerised shops) or
// one per shop directory; None yields an empty list.
std::vector<std::string> column_names(const ShopColumns& sc, const FieldSpec& f, const Chain& chain) {
    std::vector<std::string> names;
    switch (sc.set) {
        case ColumnSet::None:
            break;
        case ColumnSet::EveryShop:
            for (const Shop& s : chain.shops) names.push_back(expand(f.name, s.number));
            break;
        case ColumnSet::ShopsWithoutComputer:
            for (const Shop& s : chain.shops)
                if (!s.computerised) names.push_back(expand(f.name, s.number));
            break;
        case ColumnSet::ShopDirectories:
            for (const std::string& d : chain.shop_directories)
                names.push_back(replace_all(f.name, "{dir}", d));
            break;
    }
    return names;
}

}  // namespace

const TableSpec* find_table(Home home, std::string_view path) {
    for (const TableSpec& t : all_tables())
        if (t.home == home && table_path(t) == path) return &t;
    return nullptr;
}

// The final return is reached only for a value outside the listed enumerators.
bool applies(ShopFilter filter, const Shop& shop) {
    switch (filter) {
        case ShopFilter::Any: return true;
        case ShopFilter::Computerised: return shop.computerised;
        case ShopFilter::WithoutComputer: return !shop.computerised;
        case ShopFilter::OtherType: return shop.other;
        case ShopFilter::ComputerisedOrOther: return shop.computerised || shop.other;
    }
    return false;
}

std::string expand(std::string_view pattern, int shop_number) {
    return replace_all(pattern, "{n}", std::to_string(shop_number));
}

std::string dbf_path(const TableSpec& table, int shop_number) {
    return expand(table_path(table), shop_number) + ".DBF";
}

std::string cdx_path(const TableSpec& table, int shop_number) {
    return expand(table_path(table), shop_number) + ".CDX";
}

namespace {

// Expects sc.fields to be non-empty when the set is not None, since names.front() is read. Columns
// are interleaved shop by shop: fields MARZA{n} and CENA_D{n} with shops 1 and 2 give MARZA1,
// CENA_D1, MARZA2, CENA_D2. Names already present are skipped, so only the missing ones are
// appended at the end.
void add_missing_columns(std::vector<Field>& fields, const ShopColumns& sc, const Chain& chain) {
    if (sc.set == ColumnSet::None) return;
    std::vector<std::vector<std::string>> names;
    for (const FieldSpec& f : sc.fields) names.push_back(column_names(sc, f, chain));
    for (std::size_t i = 0; i < names.front().size(); ++i)
        for (std::size_t k = 0; k < sc.fields.size(); ++k) {
            const FieldSpec& f = sc.fields[k];
            Field col{names[k][i], f.type, f.length, f.decimals};
            if (find_field(fields, col.name) == fields.end()) fields.push_back(col);
        }
}

}  // namespace

// Works on a copy; changes of another stage, or whose filter excludes the shop, are ignored.
std::vector<Field> upgraded_structure(const std::vector<Field>& current, const TableSpec& table,
                                      Stage stage, const Chain& chain, const Shop& shop) {
    std::vector<Field> fields = current;
    for (const FieldChange& c : table.changes)
        if (c.stage == stage && applies(c.shops, shop)) apply(fields, c, shop.number);
    if (table.shop_columns.added_at == stage) add_missing_columns(fields, table.shop_columns, chain);
    return fields;
}

std::vector<Field> structure(const TableSpec& table, Stage stage, const Chain& chain,
                             const Shop& shop) {
    std::vector<Field> fields;
    for (const FieldSpec& f : table.fields) fields.push_back(to_field(f, shop.number));
    // The per-shop columns stand right after the table's own fields of the
    // creator; later additions go after them.
    if (table.shop_columns.at_creation) add_missing_columns(fields, table.shop_columns, chain);
    // Stage::Create yields the creation list alone; Start adds the start-up upgrades; Indexing
    // adds both stages, in that order, because later changes may depend on earlier ones.
    for (Stage later : {Stage::Start, Stage::Indexing})
        if (later <= stage) fields = upgraded_structure(fields, table, later, chain, shop);
    return fields;
}

bool repairs_repeated_fields(const TableSpec& table) {
    return std::any_of(table.changes.begin(), table.changes.end(),
                       [](const FieldChange& c) { return c.kind == ChangeKind::RemoveRepeats; });
}

// Compares each field with every earlier one, which is quadratic but enough for a field list.
bool repeats_a_name(const std::vector<Field>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (fields[i].name == fields[j].name) return true;
    return false;
}

std::vector<Tag> tags(const TableSpec& table, Stage stage, const Shop& shop) {
    // Stage::Start has no tags of its own, so it is rejected rather than answered with an empty
    // list.
    if (stage == Stage::Start) throw std::invalid_argument("tags: Stage::Create or Stage::Indexing");
    std::vector<Tag> out;
    for (const TagSpec& t : table.tags) {
        if (!applies(t.shops, shop)) continue;
        if (stage == Stage::Create && t.phase == TagPhase::IndexingOnly) continue;
        if (stage == Stage::Indexing && t.phase == TagPhase::CreationOnly) continue;
        // An unnamed tag takes the table's base file name before expansion: file "MA{n}" for shop
        // 12 gives a tag named "MA12".
        std::string name = t.name.empty() ? std::string(table.file) : std::string(t.name);
        out.push_back({expand(name, shop.number), std::string(t.key), std::string(t.condition),
                       t.unique, t.descending});
    }
    return out;
}

}  // namespace torva::store
