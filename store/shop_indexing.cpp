/*
 * Indexes one shop directory in a fixed order. First an interrupted rebuild is finished, then
 * every present shop table listed in kSteps is opened exclusively; only after that are old logs,
 * readout copies and all CDX/TMP files erased. Each step then creates, upgrades, purges, fills,
 * journals and re-tags one table, taking it out of the held map. Afterwards GODZINY's day values
 * are filled from other tables when the operator asks or when the upgrade added their fields. A
 * busy table stops the run and is named in busy_table.
 */
#include "store/shop_indexing.h"

#include <fstream>
#include <map>
#include <memory>

#include "store/creator.h"
#include "store/derived_values.h"
#include "store/readout_trim.h"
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

// The tables of a shop's indexing, in their order; `create` marks those made
// when missing (the others are passed over when missing).
struct Step {
    const char* table;
    bool create = false;
    Home home = Home::Shop;
};

// The list order is the processing order. DOSTAWCA appears twice: the root table, made when
// missing, and the shop's own one. Entries whose spec does not apply to this shop are skipped.
constexpr Step kSteps[] = {
    {"TOWARY", true},   {"SWIETA_I"},       {"DZIALY"},        {"RAP_FISK", true},      {"ZAMIANY", true},
    {"GRUPY"},          {"PREZENTY", true}, {"LISTA_P", true}, {"KODY_DOS", true},      {"RABAT_NR"},
    {"RABATY"},         {"KARTY_NR"},       {"KARTY"},         {"ZWROTY", true},        {"BRAKI_T"},
    {"KASA"},           {"P_CZESC"},        {"STAN"},          {"ODBIORCA"},            {"KASY", true},
    {"GODZINY"},        {"DOBY"},           {"DOBY_VAT"},      {"HISTORIA"},            {"ZMIANY_C"},
    {"FAKTURY"},        {"KOMISJE"},        {"GRAFIKA/LOG"},   {"TOWARY/MA", true},     {"TOWARY/KODY_D", true},
    {"SPRZEDAZ"},       {"NUMERY_P", true}, {"NUMERY", true},  {"ZAPASY"},              {"PRODUKT"},
    {"DOWODY"},         {"PARAGONY", true}, {"KODY"},          {"MA{n}"},               {"PRZECENY"},
    {"OB{n}"},          {"DOSTAWCA", true, Home::Root},        {"DOSTAWCA"},            {"KODY_ZW"},
    {"KASOWY", true},   {"FIRMA"},
};

// Visits every record by number, including deleted ones, and returns the smallest raw DATA text.
// It returns empty when the table has no records. The comparison is textual on the stored date.
std::string min_date(Table& t) {
    const int data = t.field_or_throw("DATA");
    std::string oldest;
    bool any = false;
    t.set_hide_deleted(false);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        t.go(n);
        std::string d(t.raw(data));
        if (!any || d < oldest) oldest = d;
        any = true;
    }
    return any ? oldest : std::string();
}

// The purge date: POPRZEDNI of the shop header, empty when it cannot be read.
std::optional<sys::Date> purge_date(const std::filesystem::path& shop_dir, int shop_number) {
    const std::filesystem::path xx = shop_dir / ("XX" + std::to_string(shop_number) + ".DBF");
    // Returns nullopt when the header cannot be opened, has no first record, or lacks POPRZEDNI;
    // the OB{n} purge and marker steps then do nothing.
    auto opened = Table::open(xx, {true, true});
    if (opened.status != sys::OpenStatus::Ok) return std::nullopt;
    opened.table->go(1);
    const int f = opened.table->field_index("POPRZEDNI");
    if (opened.table->eof() || f < 0) return std::nullopt;
    return sys::Date::parse(opened.table->raw(f));
}

}  // namespace

ShopIndexing index_shop(const std::filesystem::path& root, const std::filesystem::path& shop_dir, const Chain& chain,
                        const Shop& shop, IndexJournal& journal, const ShopIndexingOptions& options) {
    ShopIndexing out;
    const std::filesystem::path scratch = shop_dir / ((options.station.empty() ? "STACJA" : options.station) + ".DBF");
    auto home_of = [&](const Step& s) { return s.home == Home::Root ? root : shop_dir; };
    auto spec_of = [&](const Step& s) -> const TableSpec* {
        const TableSpec* t = find_table(s.home, s.table);
        // A root step keeps its spec whatever the shop's kind; a shop step needs the table's
        // filter to apply to this shop.
        return t && (s.home == Home::Root || applies(t->shops, shop)) ? t : nullptr;
    };

    // A rebuild stopped in an earlier run is finished first: its table is
    // whole again before anything here asks whether it is there or what
    // structure it has.
    for (const Recovered& r : recover_rebuilds(shop_dir, Home::Shop, chain, shop)) {
        // Only a rebuild still busy matters. Stopping here returns before anything is held or
        // erased, so indexes_kept stays true.
        if (!r.busy) continue;
        out.busy_table = r.table;
        return out;
    }

    // Every table of the shop that is there is held before anything goes.
    std::map<std::string, std::unique_ptr<Table>> held;
    for (const Step& s : kSteps) {
        const TableSpec* spec = spec_of(s);
        if (!spec || s.home == Home::Root) continue;
        const std::filesystem::path dbf = table_file(shop_dir, *spec, shop.number);
        // Missing files are left for the step loop, which may create them; a path already held is
        // not opened twice.
        if (!sys::file_exists(dbf) || held.count(dbf_path(*spec, shop.number))) continue;
        auto t = open_for_indexing(dbf, repairs_repeated_fields(*spec));
        if (!t) {
            out.busy_table = dbf_path(*spec, shop.number);
            // Returned before indexes_kept is cleared, so the result reports the old indexes as
            // still in place.
            return out;  // the held ones close; nothing was erased
        }
        held[dbf_path(*spec, shop.number)] = std::move(t);
    }
    const std::optional<sys::Date> purge = purge_date(shop_dir, shop.number);

    // Housekeeping.
    out.indexes_kept = false;
    auto left = [&](const std::vector<std::string>& names) {
        out.files_left.insert(out.files_left.end(), names.begin(), names.end());
    };
    left(erase_old_register_logs(shop_dir, options.today));
    if (options.in_history)
        for (const sys::DirEntry& e : sys::list_files(shop_dir / "ODCZYTY", "Z_KASY.?")) {
            const std::filesystem::path file = shop_dir / "ODCZYTY" / e.name;
            auto read = [&](std::string_view line) { return options.in_history(file, line); };
            if (trim_readout_file(file, options.today.plus_days(-30), read) == TrimOutcome::Busy)
                out.files_left.push_back(e.name);
        }
    left(erase_old_readout_copies(shop_dir, options.today));
    left(erase_files(shop_dir, {"*.CDX", "*.TMP"}));

    bool hours_got_purchase = false, hours_got_cards = false;
    for (const Step& s : kSteps) {
        const TableSpec* spec = spec_of(s);
        if (!spec) continue;
        const std::filesystem::path home = home_of(s);
        const std::string file = dbf_path(*spec, s.home == Home::Root ? 0 : shop.number);
        const std::filesystem::path dbf = table_file(home, *spec, shop.number);
        // A missing table that is not created gets no progress call and no tables_done entry.
        if (!sys::file_exists(dbf)) {
            if (!s.create) continue;
            create_table(home, *spec, chain, shop);
        }
        if (options.on_table) options.on_table(file);

        std::unique_ptr<Table> t;
        // Root tables are never held and are opened here. A held shop table is moved out of the
        // map so that only this step owns it. A table created just now was not held and is opened
        // fresh.
        if (auto h = held.find(file); h != held.end() && s.home == Home::Shop) {
            t = std::move(h->second);
            held.erase(h);
        } else {
            t = open_for_indexing(dbf, repairs_repeated_fields(*spec));
        }
        auto stop = [&] {
            out.busy_table = file;
            return out;
        };
        if (!t) return stop();

        const std::string name(s.table);
        // Before the structure changes: what the old structure still carries.
        if (name == "DOWODY") {
            // Written down before the rebuild drops the seals; when the file
            // cannot take them, the seals stay for the next run.
            auto found = check_document_seals(*t);
            // On failure the run stops before the rebuild, so the seals survive for the next run.
            if (!note_changed_documents(shop_dir, shop.number, options.today, found)) {
                out.busy_table = kChangedDocumentsFile;
                return out;
            }
            out.changed_documents.insert(out.changed_documents.end(), found.begin(), found.end());
        }
        // WYWAL.TXT is the marker written after the tag build when old turnover remains; the purge
        // runs only with a purge date, and the marker is then removed.
        if (name == "OB{n}" && sys::file_exists(shop_dir / "WYWAL.TXT") && purge) {
            purge_turnover(t, *purge, scratch);
            sys::remove_file(sys::resolve_path(shop_dir / "WYWAL.TXT"));
        }
        const std::vector<Field> before = fields_of(*t);
        // The table is closed before upgrade_table and reopened after it. It is reopened without
        // the repeated-names option, because the upgrade has already applied RemoveRepeats.
        if (upgraded_structure(before, *spec, Stage::Indexing, chain, shop) != before) {
            t->close();
            t.reset();
            const core::OpcjePrzebudowy conversion =
                name == "MA{n}" ? register_name_fill(options.name_fill) : core::OpcjePrzebudowy{};
            if (upgrade_table(home, *spec, Stage::Indexing, chain, shop, conversion).outcome == UpgradeOutcome::Busy)
                return stop();
            t = open_for_indexing(dbf);
            if (!t) return stop();
        }
        const std::vector<Field> after = fields_of(*t);
        // True only for fields this run's upgrade brought in, so the fills below run once per new
        // field rather than on every indexing.
        auto added = [&](std::string_view f) { return !has_field(before, f) && has_field(after, f); };

        // Purges and the values of new fields.
        if (name == "BRAKI_T") purge_out_of_stock(t, options.today.plus_days(-14), scratch);
        if (name == "HISTORIA") trim_history(t, scratch);
        if (name == "KODY") purge_extra_barcodes(t, scratch);
        if (name == "MA{n}") purge_goods_cards(t, scratch);
        if (name == "KODY_ZW") purge_freed_codes(t, scratch);
        if (name == "NUMERY") fill_if_empty(*t, *spec);
        if (name == "ODBIORCA" && added("POSZUKAJ")) fill_buyer_search_text(*t);
        if (name == "OB{n}" && !shop.computerised) {
            // Renumbering happens only for shops without a computer whose LP field does not have
            // length 4.
            for (const Field& f : before)
                if (f.name == "LP" && f.length != 4) renumber_stocktaking_lines(*t);
        }
        if (name == "GODZINY") {
            fill_day_totals(*t);
            // Each flag needs both of its fields to be new; they drive the recomputation after the
            // loop.
            hours_got_purchase = added("ZAKUP") && added("VAT");
            hours_got_cards = added("KARTY") && added("ILE_KART");
        }

        // The journal names the table where its file is: the common DOSTAWCA
        // in the root, GRAFIKA\LOG and TOWARY\MA in their sub-directories.
        std::string where = s.home == Home::Root ? std::string() : journal.dir();
        if (!spec->subdir.empty()) where += std::string(spec->subdir) + "/";
        journal.table(where, expand(spec->file, shop.number), t->record_count());
        const std::vector<Tag> wanted = tags(*spec, Stage::Indexing, shop);
        if (!wanted.empty()) {
            // A table with no tags for this shop gets no rebuild; an injected builder gets a
            // progress interval computed from the spec and record count.
            rebuild_index(*t, [&] {
                if (options.build_tags)
                    options.build_tags(*t, wanted, progress_interval(*spec, t->record_count()));
                else
                    build_tags(*t, wanted);
            });
        }

        // Checked after the rebuild: when the oldest DATA precedes the purge date, the marker is
        // written, so the next run purges the table.
        if (name == "OB{n}" && purge) {
            const std::string oldest = min_date(*t);
            if (!oldest.empty() && oldest < purge->text()) sys::write_whole(shop_dir / "WYWAL.TXT", "AAAAAA");
        }
        t->close();
        out.tables_done.push_back(file);
    }

    // The purchase values and the card sales of every day.
    auto open_shop = [&](const char* name) {
        const TableSpec* spec = find_table(Home::Shop, name);
        return open_exclusive(table_file(shop_dir, *spec, shop.number));
    };
    if (options.purchase_recount || hours_got_purchase) {
        auto g = open_shop("GODZINY"), d = open_shop("DOBY"), ob = open_shop("OB{n}");
        if (g && d && ob)
            fill_purchase_values(*g, *d, *ob);
        else
            out.files_left.push_back("GODZINY.DBF");  // taken meanwhile: the values wait for a later run
    }
    if (hours_got_cards) {
        auto g = open_shop("GODZINY"), k = open_shop("KARTY_NR");
        if (g && k)
            fill_card_sales(*g, *k);
        else
            out.files_left.push_back("GODZINY.DBF");
    }
    // On success busy_table is empty but indexes_kept is false, since the old index files were
    // erased and rebuilt.
    return out;
}

}  // namespace torva::store
