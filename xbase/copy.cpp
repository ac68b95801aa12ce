/*
 * Copies records and table structures between xbase tables. append_from pairs the target's fields
 * with source fields of the same name and type, then walks the source from top to end, appending
 * one blank target record per accepted source record and filling it. copy_to first creates a new
 * table from all or some of the source's fields and then runs append_from into it.
 * copy_structure_extended and read_structure_extended write and read a table with one record per
 * field description, so a structure can round-trip through a file.
 */
#include "xbase/copy.h"

#include "xbase/table_error.h"

namespace torva::xbase {

namespace {

// Indexes into target and source fields for one field copied between them.
struct FieldPair {
    int to;
    int from;
    bool same_layout;  // identical type, length and decimals: bytes copy as they are
};

// Target fields with no same-named source field, or whose type differs, are left out and stay
// blank in appended records; pairs follow target field order.
std::vector<FieldPair> match_fields(const Table& target, const Table& source) {
    std::vector<FieldPair> pairs;
    const auto& tf = target.fields();
    for (std::size_t i = 0; i < tf.size(); ++i) {
        int j = source.field_index(tf[i].name);
        if (j < 0) continue;
        const FieldInfo& sf = source.fields()[j];
        if (sf.type != tf[i].type) continue;
        pairs.push_back({int(i), j, sf.length == tf[i].length && sf.decimals == tf[i].decimals});
    }
    return pairs;
}

void copy_record(Table& target, const Table& source, const std::vector<FieldPair>& pairs) {
    for (const FieldPair& p : pairs) {
        const FieldInfo& f = target.fields()[p.to];
        // Character, date and logical bytes copy as they are; other types with a differing length
        // or decimals go through source.number into set_number.
        if (p.same_layout || f.type == 'C' || f.type == 'D' || f.type == 'L')
            target.set_raw(p.to, source.raw(p.from));
        else
            target.set_number(p.to, source.number(p.from));
    }
    // The source's deletion mark is carried over to the new record.
    if (source.deleted()) target.delete_record();
}

}  // namespace

std::uint64_t append_from(Table& target, Table& source, const RecordCondition& condition) {
    std::vector<FieldPair> pairs = match_fields(target, source);
    std::uint64_t n = 0;
    for (source.go_top(); !source.eof(); source.skip()) {
        if (condition && !condition(source)) continue;
        // Any status other than Ok stops the copy with an Io error; records appended before it
        // stay in the target.
        if (target.append_blank() != LockStatus::Ok)
            throw TableError(TableError::Kind::Io, target.path().string(), "append: the new record is locked");
        copy_record(target, source, pairs);
        ++n;
    }
    // Releases the target's locks once, after the whole loop.
    target.unlock_all();
    return n;
}

std::uint64_t copy_to(Table& source, const std::filesystem::path& path, const std::vector<std::string>& names,
                      const RecordCondition& condition) {
    std::vector<FieldSpec> fields;
    // An empty name list copies every source field.
    if (names.empty()) {
        fields = source.structure();
    } else {
        for (const std::string& name : names) {
            const FieldInfo& f = source.fields()[source.field_or_throw(name)];
            fields.push_back({f.name, f.type, f.length, f.decimals});
        }
    }
    auto created = Table::create(path, fields);
    if (created.status != sys::OpenStatus::Ok)
        throw TableError(TableError::Kind::Io, path.string(), "cannot create: the file is in use");
    std::uint64_t n = append_from(*created.table, source, condition);
    created.table->close();
    return n;
}

void copy_structure_extended(const std::vector<FieldSpec>& fields, const std::filesystem::path& path) {
    auto created = Table::create(path, {{"FIELD_NAME", 'C', 10, 0},
                                        {"FIELD_TYPE", 'C', 1, 0},
                                        {"FIELD_LEN", 'N', 3, 0},
                                        {"FIELD_DEC", 'N', 3, 0}});
    if (created.status != sys::OpenStatus::Ok)
        throw TableError(TableError::Kind::Io, path.string(), "cannot create: the file is in use");
    Table& t = *created.table;
    for (const FieldSpec& f : fields) {
        t.append_blank();
        t.set_text(0, f.name);
        t.set_text(1, std::string(1, f.type));
        // A character length can exceed three digits, so it is split: length 300 stores 44 in
        // FIELD_LEN and 1 in FIELD_DEC.
        if (f.type == 'C' || f.type == 'c') {
            t.set_number(2, f.length & 0xFF);
            t.set_number(3, f.length >> 8);
        } else {
            t.set_number(2, f.length);
            t.set_number(3, f.decimals);
        }
    }
    t.close();
}

std::vector<FieldSpec> read_structure_extended(Table& table) {
    int name = table.field_or_throw("FIELD_NAME");
    int type = table.field_or_throw("FIELD_TYPE");
    int len = table.field_or_throw("FIELD_LEN");
    int dec = table.field_or_throw("FIELD_DEC");
    std::vector<FieldSpec> out;
    for (table.go_top(); !table.eof(); table.skip()) {
        FieldSpec f;
        std::string n = table.text(name);
        while (!n.empty() && n.back() == ' ') n.pop_back();
        f.name = n;
        f.type = table.raw(type)[0];
        auto l = std::uint32_t(table.scaled(len));
        auto d = std::uint32_t(table.scaled(dec));
        // Rejoins a split character length: 44 + 256 * 1 gives 300.
        if (f.type == 'C' || f.type == 'c') {
            f.length = l + 256 * d;
        } else {
            f.length = l;
            f.decimals = d;
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace torva::xbase
