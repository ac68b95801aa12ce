/*
 * Upgrades a table's structure by rebuilding it through core::przebuduj_tabele, and takes in
 * rebuilds that were stopped. upgrade_table reads the file's current field list and compares it
 * with upgraded_structure, and rebuilds only when the two differ. A pending ".DB" beside the table
 * (core::plik_db) switches it to the Indexing-stage structure without that comparison. For tables
 * whose upgrades repair repeated names, the target list passes through the scratch structure table
 * CLIP.DBF, which is removed after the rebuild. recover_rebuilds walks the tables of one home and
 * calls core::odzyskaj_przebudowe for each one that has a pending ".DB".
 */
#include "store/upgrades.h"

#include <set>

#include "core/table_rebuild.h"
#include "store/creator.h"
#include "store/table_fields.h"
#include "sys/files.h"
#include "xbase/copy.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

namespace torva::store {
namespace {

// Copies name, type, length and decimals in order; to_fields below does the reverse.
std::vector<xbase::FieldSpec> to_specs(const std::vector<Field>& fields) {
    std::vector<xbase::FieldSpec> out;
    for (const Field& f : fields)
        out.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length), static_cast<std::uint32_t>(f.decimals)});
    return out;
}

std::vector<Field> to_fields(const std::vector<xbase::FieldSpec>& specs) {
    std::vector<Field> out;
    for (const xbase::FieldSpec& f : specs)
        out.push_back({f.name, f.type, static_cast<int>(f.length), static_cast<int>(f.decimals)});
    return out;
}

// A table's field list passed through the structure-extended table `clip`:
// the list is written there, the later rows of each name that the table's
// upgrades keep once are deleted and packed out, and what is left is read
// back and upgraded as any structure.
std::vector<Field> structure_through_clip(const std::filesystem::path& clip, const std::vector<Field>& current,
                                          const TableSpec& table, Stage stage, const Chain& chain,
                                          const Shop& shop) {
    // Collects the names of the RemoveRepeats changes that apply at this stage and for this shop,
    // expanded with the shop number the same way the table's field names are.
    std::set<std::string> once;
    for (const FieldChange& c : table.changes)
        if (c.kind == ChangeKind::RemoveRepeats && c.stage == stage && applies(c.shops, shop))
            once.insert(expand(c.field.name, shop.number));
    xbase::copy_structure_extended(to_specs(current), clip);
    auto t = open_exclusive(clip);
    // Unlike a held data table, which upgrade_table reports as Busy, a held structure table is an
    // error.
    if (!t) throw xbase::TableError(xbase::TableError::Kind::Io, clip.string(), "the structure table is in use");
    const int name = t->field_or_throw("FIELD_NAME");
    std::set<std::string> seen;
    for (t->go_top(); !t->eof(); t->skip()) {
        std::string n = t->text(name);
        while (!n.empty() && n.back() == ' ') n.pop_back();
        // The first row of a name always stays, because its insert succeeds. Later rows are
        // deleted only for names in `once`: with rows A, B, A and A in `once`, the third row goes.
        // Repeats of other names stay, and repeats_a_name refuses them later.
        if (!seen.insert(n).second && once.count(n)) t->delete_record();
    }
    // Pack removes the deleted rows before the list is read back.
    t->pack();
    std::vector<Field> left = to_fields(xbase::read_structure_extended(*t));
    t->close();
    // The remaining list still goes through the stage's other upgrades.
    return upgraded_structure(left, table, stage, chain, shop);
}

// The shop header's structure version after it was made anew.
void set_header_version(const std::filesystem::path& dbf) {
    auto opened = xbase::Table::open(dbf, {false, false});
    if (opened.status != sys::OpenStatus::Ok) return;  // taken meanwhile: it keeps the version it had
    opened.table->go(1);
    // The version is written only when the table has a first record.
    if (!opened.table->eof()) opened.table->set_scaled(opened.table->field_or_throw("WERSJA"), 6);
    opened.table->close();
}

}  // namespace

std::optional<std::vector<Field>> table_structure(const std::filesystem::path& dbf, bool repeated_names) {
    // `repeated_names` lets a file whose list names a field twice be opened. NotFound throws; any
    // other status that is not Ok gives nullopt, which upgrade_table reports as Busy.
    auto opened = xbase::DbfFile::open(dbf, true, true, repeated_names);
    if (opened.status == sys::OpenStatus::NotFound)
        throw xbase::TableError(xbase::TableError::Kind::NotFound, dbf.string(), "no such table");
    if (opened.status != sys::OpenStatus::Ok) return std::nullopt;
    std::vector<Field> out;
    for (const xbase::FieldInfo& f : opened.file->header().fields)
        out.push_back({f.name, f.type, static_cast<int>(f.length), static_cast<int>(f.decimals)});
    return out;
}

Upgrade upgrade_table(const std::filesystem::path& home, const TableSpec& table, Stage stage,
                      const Chain& chain, const Shop& shop, const core::OpcjePrzebudowy& conversion) {
    const std::filesystem::path dbf = table_file(home, table, shop.number);
    // This is checked first because a stopped rebuild can leave the ".DB" without the table file,
    // and that table must not count as Missing.
    const bool pending_db = sys::file_exists(core::plik_db(dbf));
    if (!pending_db && !sys::file_exists(dbf)) return {UpgradeOutcome::Missing, 0};
    core::OpcjePrzebudowy options;
    options.powtorzone_nazwy = repairs_repeated_fields(table);
    options.przeksztalc = conversion.przeksztalc;
    options.postep = conversion.postep;

    std::vector<Field> target;
    std::filesystem::path clip;
    if (pending_db) {
        // With a pending ".DB" the target is always the Indexing-stage structure, whatever `stage`
        // is, which matches recover_rebuilds, and there is no UpToDate check.
        target = structure(table, Stage::Indexing, chain, shop);
    } else {
        auto current = table_structure(dbf, options.powtorzone_nazwy);
        if (!current) return {UpgradeOutcome::Busy, 0};
        target = upgraded_structure(*current, table, stage, chain, shop);
        // An unchanged structure returns before any file is touched.
        if (target == *current) return {UpgradeOutcome::UpToDate, 0};
        if (options.powtorzone_nazwy) {
            // The clip lives in the home and is resolved the same way as the table.
            clip = home / "CLIP.DBF";
            target = structure_through_clip(sys::resolve_path(clip), *current, table, stage, chain, shop);
        }
    }
    // A name the upgrades do not repair stays refused, before anything moves.
    if (repeats_a_name(target))
        throw xbase::TableError(xbase::TableError::Kind::Corrupt, dbf.string(), "a field is named twice");
    core::Przebudowa done = core::przebuduj_tabele(sys::resolve_path(dbf), to_specs(target), options);
    // The clip is removed whatever the rebuild's outcome.
    if (!clip.empty()) {
        std::error_code ignored;  // a structure table left over is scratch, made anew next time
        sys::remove_file(sys::resolve_path(clip), ignored);
    }
    // Only a rebuild that was not refused as Zajeta closes the table and reports the records
    // carried over.
    if (done.stan == core::Przebudowa::Stan::Zajeta) return {UpgradeOutcome::Busy, 0};
    done.tabela->close();
    return {UpgradeOutcome::Rebuilt, done.rekordy};
}

std::vector<Recovered> recover_rebuilds(const std::filesystem::path& home, Home which, const Chain& chain,
                                        const Shop& shop) {
    std::vector<Recovered> out;
    for (const TableSpec& t : all_tables()) {
        // Skips tables of the other home and tables that have no field list.
        if (t.home != which || t.fields.empty()) continue;
        const std::filesystem::path dbf = table_file(home, t, shop.number);
        if (!sys::file_exists(core::plik_db(dbf))) continue;
        core::OpcjePrzebudowy options;
        options.powtorzone_nazwy = repairs_repeated_fields(t);
        auto stan = core::odzyskaj_przebudowe(sys::resolve_path(dbf),
                                             to_specs(structure(t, Stage::Indexing, chain, shop)), options);
        // nullopt means nothing was taken in, so the table is not listed.
        if (!stan) continue;
        const bool busy = *stan == core::Przebudowa::Stan::Zajeta;
        // Only an XX{n} table that was actually recovered gets its version written.
        if (!busy && t.file == "XX{n}") set_header_version(sys::resolve_path(dbf));
        out.push_back({dbf.filename().string(), busy});
    }
    return out;
}

}  // namespace torva::store
