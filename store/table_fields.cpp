/*
 * Thin helpers over xbase::Table. fields_of copies a table's field descriptors into the schema's
 * Field list, and has_field searches such a list by name. The two openers fill TableOptions for an
 * exclusive open and turn any status other than Ok into null. rebuild_index wraps the caller's
 * tag-building callback between the table's begin and finish rebuild calls.
 */
#include "store/table_fields.h"

namespace torva::store {

std::vector<Field> fields_of(const xbase::Table& t) {
    std::vector<Field> out;
    for (const xbase::FieldInfo& f : t.fields())
        out.push_back({f.name, f.type, static_cast<int>(f.length), static_cast<int>(f.decimals)});
    return out;
}

bool has_field(const std::vector<Field>& fields, std::string_view name) {
    // Linear scan with exact name comparison, so an empty list gives false.
    for (const Field& f : fields)
        if (f.name == name) return true;
    return false;
}

std::unique_ptr<xbase::Table> open_exclusive(const std::filesystem::path& dbf, bool repeated_names) {
    xbase::TableOptions options;
    options.shared = false;
    options.repeated_field_names = repeated_names;
    auto opened = xbase::Table::open(dbf, options);
    return opened.status == sys::OpenStatus::Ok ? std::move(opened.table) : nullptr;
}

std::unique_ptr<xbase::Table> open_for_indexing(const std::filesystem::path& dbf, bool repeated_names) {
    xbase::TableOptions options;
    options.shared = false;
    options.open_index = false;
    options.write_without_index = true;
    options.repeated_field_names = repeated_names;
    auto opened = xbase::Table::open(dbf, options);
    return opened.status == sys::OpenStatus::Ok ? std::move(opened.table) : nullptr;
}

void rebuild_index(xbase::Table& table, const std::function<void()>& build) {
    table.begin_index_rebuild();
    build();
    table.finish_index_rebuild();
    // Once the new index is in place, the table is left on order 0.
    table.set_order(0);
}

}  // namespace torva::store
