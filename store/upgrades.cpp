#include "store/upgrades.h"

#include "core/table_rebuild.h"
#include "store/creator.h"
#include "sys/files.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

namespace torva::store {
namespace {

std::vector<xbase::FieldSpec> to_specs(const std::vector<Field>& fields) {
    std::vector<xbase::FieldSpec> out;
    for (const Field& f : fields)
        out.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length), static_cast<std::uint32_t>(f.decimals)});
    return out;
}

// The shop header's structure version after it was made anew.
void set_header_version(const std::filesystem::path& dbf) {
    auto opened = xbase::Table::open(dbf, {false, false});
    if (opened.status != sys::OpenStatus::Ok) return;  // taken meanwhile: it keeps the version it had
    opened.table->go(1);
    if (!opened.table->eof()) opened.table->set_scaled(opened.table->field_or_throw("WERSJA"), 6);
    opened.table->close();
}

}  // namespace

std::optional<std::vector<Field>> table_structure(const std::filesystem::path& dbf) {
    auto opened = xbase::DbfFile::open(dbf, true, true);
    if (opened.status == sys::OpenStatus::NotFound)
        throw xbase::TableError(xbase::TableError::Kind::NotFound, dbf.string(), "no such table");
    if (opened.status != sys::OpenStatus::Ok) return std::nullopt;
    std::vector<Field> out;
    for (const xbase::FieldInfo& f : opened.file->header().fields)
        out.push_back({f.name, f.type, static_cast<int>(f.length), static_cast<int>(f.decimals)});
    return out;
}

Upgrade upgrade_table(const std::filesystem::path& home, const TableSpec& table, Stage stage,
                      const Chain& chain, const Shop& shop) {
    const std::filesystem::path dbf = table_file(home, table, shop.number);
    const bool pending_db = sys::file_exists(core::plik_db(dbf));
    if (!pending_db && !sys::file_exists(dbf)) return {UpgradeOutcome::Missing, 0};

    std::vector<Field> target;
    if (pending_db) {
        target = structure(table, Stage::Indexing, chain, shop);
    } else {
        auto current = table_structure(dbf);
        if (!current) return {UpgradeOutcome::Busy, 0};
        target = upgraded_structure(*current, table, stage, chain, shop);
        if (target == *current) return {UpgradeOutcome::UpToDate, 0};
    }
    core::Przebudowa done = core::przebuduj_tabele(sys::resolve_path(dbf), to_specs(target));
    if (done.stan == core::Przebudowa::Stan::Zajeta) return {UpgradeOutcome::Busy, 0};
    done.tabela->close();
    return {UpgradeOutcome::Rebuilt, done.rekordy};
}

std::vector<Recovered> recover_rebuilds(const std::filesystem::path& home, Home which, const Chain& chain,
                                        const Shop& shop) {
    std::vector<Recovered> out;
    for (const TableSpec& t : all_tables()) {
        if (t.home != which || t.fields.empty()) continue;
        const std::filesystem::path dbf = table_file(home, t, shop.number);
        if (!sys::file_exists(core::plik_db(dbf))) continue;
        auto stan = core::odzyskaj_przebudowe(sys::resolve_path(dbf),
                                             to_specs(structure(t, Stage::Indexing, chain, shop)));
        if (!stan) continue;
        const bool busy = *stan == core::Przebudowa::Stan::Zajeta;
        if (!busy && t.file == "XX{n}") set_header_version(sys::resolve_path(dbf));
        out.push_back({dbf.filename().string(), busy});
    }
    return out;
}

}  // namespace torva::store
