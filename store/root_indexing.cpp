/*
 * Indexes the root's common tables. index_root first finishes rebuilds left from an earlier run,
 * then holds every root table exclusively through hold_root_tables, deletes every .CDX file in the
 * root and walks kSteps in order. For each table it brings the structure up to date, applies
 * one-off fills, records the table in the journal and rebuilds its tags. The first table that
 * cannot be had stops the run and is named in busy_table.
 */
#include "store/root_indexing.h"

#include <map>
#include <memory>

#include "store/creator.h"
#include "store/derived_values.h"
#include "store/shop_files.h"
#include "store/table_fields.h"
#include "store/table_purge.h"
#include "store/tag_build.h"
#include "store/upgrades.h"
#include "sys/files.h"
#include "sys/share.h"

namespace torva::store {
namespace {

using xbase::Table;

struct Step {
    const char* table;
    // True when a missing table is created; the other steps are skipped when their file is absent.
    bool create = false;
};

// The common tables of the indexing, in their order. OFERTY and the tables
// of other owners not listed keep no index: their own code makes it again.
constexpr Step kSteps[] = {
    {"MA"},       {"PRODUKT"}, {"TOWARY"}, {"MA_2"},        {"KODY"},    {"SWIETA"},  {"BLEDY"},
    {"DOSTAWCA"}, {"OBROTY_R"}, {"ODBIORCA"}, {"ZAMOW", true}, {"GRUPY"},   {"OD_KOGO"}, {"KTO"},
    {"LOG_DOST"}, {"DOSTAWY"}, {"ETATY", true}, {"PUNKTY"},  {"P_KODY"},  {"KONF_PKT"},
};

std::string upper(std::string s) {
    // Only ASCII letters are changed, so file names compare without regard to case.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

HeldTables hold_root_tables(const std::filesystem::path& root) {
    HeldTables held;
    for (const sys::DirEntry& e : sys::list_files(root, "*.DBF")) {
        if (upper(e.name) == "I_K.DBF") continue;  // the indexing's own journal
        // Opened exclusively and without its index, so no one else can open the table while it is
        // held.
        auto t = Table::open(root / e.name, {.shared = false, .open_index = false, .write_without_index = true});
        if (t.status == sys::OpenStatus::Ok) {
            held.tables.push_back(std::move(t.table));
        } else if (t.status == sys::OpenStatus::Busy) {
            held.tables.clear();
            held.busy = upper(e.name);
            return held;
        }
    }
    return held;
}

RootIndexing index_root(const std::filesystem::path& root, const Chain& chain, IndexJournal& journal,
                        const RootIndexingOptions& options) {
    RootIndexing out;
    // A rebuild stopped in an earlier run is finished before anything else.
    for (const Recovered& r : recover_rebuilds(root, Home::Root, chain)) {
        if (!r.busy) continue;
        out.busy_table = r.table;
        return out;
    }
    HeldTables held = hold_root_tables(root);
    if (!held.busy.empty()) {
        out.busy_table = held.busy;
        return out;
    }
    std::map<std::string, std::unique_ptr<Table>> by_name;
    // Held tables are keyed by upper-case file name, so a step takes its already-open table. A
    // table created below is not in the map and is opened afresh.
    for (auto& t : held.tables) by_name[upper(t->path().filename().string())] = std::move(t);

    out.indexes_kept = false;
    // Once every .CDX file is gone, each listed table that has tags gets a fresh index below;
    // indexes_kept is false from here on.
    erase_files(root, {"*.CDX"});
    // The scratch table for the BLEDY purge is named after the station, or STACJA.DBF when there
    // is no station.
    const std::filesystem::path scratch = root / ((options.station.empty() ? "STACJA" : options.station) + ".DBF");

    for (const Step& s : kSteps) {
        const TableSpec* spec = find_table(Home::Root, s.table);
        const std::string file = dbf_path(*spec);
        const std::filesystem::path dbf = table_file(root, *spec);
        if (!sys::file_exists(dbf)) {
            if (!s.create) continue;
            create_table(root, *spec, chain);
        }
        if (options.on_table) options.on_table(file);
        std::unique_ptr<Table> t;
        if (auto h = by_name.find(file); h != by_name.end()) {
            t = std::move(h->second);
            by_name.erase(h);
        } else {
            t = open_for_indexing(dbf);
        }
        if (!t) {
            out.busy_table = file;
            return out;
        }
        const std::string name(s.table);
        const std::vector<Field> before = fields_of(*t);
        if (!spec->fields.empty() && upgraded_structure(before, *spec, Stage::Indexing, chain) != before) {
            // The table is closed before the upgrade rewrites it and opened again afterwards. Only
            // MA gets the name-fill conversion, which shows the CZEKAJ box.
            t->close();
            t.reset();
            const core::OpcjePrzebudowy conversion =
                name == "MA" ? register_name_fill(options.name_fill) : core::OpcjePrzebudowy{};
            if (upgrade_table(root, *spec, Stage::Indexing, chain, {}, conversion).outcome == UpgradeOutcome::Busy) {
                out.busy_table = file;
                return out;
            }
            t = open_for_indexing(dbf);
            if (!t) {
                out.busy_table = file;
                return out;
            }
        }
        const std::vector<Field> after = fields_of(*t);
        // A field counts as added only on the pass that adds it, so the fills below run once per
        // upgrade.
        auto added = [&](std::string_view f) { return !has_field(before, f) && has_field(after, f); };

        if (name == "BLEDY") purge_code_errors(t, scratch);
        if (name == "DOSTAWCA") fill_if_empty(*t, *spec);
        if (name == "ODBIORCA" && added("POSZUKAJ")) fill_buyer_search_text(*t);
        if (name == "KONF_PKT" && added("ILOSC_MIN")) set_points_for_minimum(*t);

        // The journal gets the table's record count before its tags are built.
        journal.table(expand(spec->file, 0), t->record_count());
        const std::vector<Tag> wanted = tags(*spec, Stage::Indexing);
        if (!wanted.empty()) {
            rebuild_index(*t, [&] {
                if (options.build_tags)
                    options.build_tags(*t, wanted, progress_interval(*spec, t->record_count()));
                else
                    build_tags(*t, wanted);
            });
        }
        t->close();
        out.tables_done.push_back(file);
    }
    return out;
}

}  // namespace torva::store
