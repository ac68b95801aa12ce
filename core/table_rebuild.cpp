/*
 * Rebuilds an xbase table into a new field structure while keeping its records, deleted marks and
 * index tags. The old file is renamed to ".DB" while still held, a new file with the original name
 * is created, the records are copied across through mapa_pol and kopiuj_pola, the saved tags are
 * built again on the new file, and the ".DB" is erased last. A ".DB" found beside a table means an
 * earlier rebuild stopped midway, so the entry points first finish that one through
 * odzyskaj_przebudowe and report the result as recovered. The test hook is called at fixed points
 * of this order.
 */
#include "core/table_rebuild.h"

#include "core/field_copy.h"
#include "core/file_lines.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"
#include "xbase/table_error.h"

namespace torva::core {

using namespace torva::text::literals;

namespace detail {
// Test hook: called at each step of a rebuild (1 renamed, 2 created,
// 3 half the records appended, 4 all on disk, the ".DB" not yet erased).
void (*krok_przebudowy)(int krok) = nullptr;
}  // namespace detail

namespace {

using xbase::Table;
using xbase::TableError;

// Only the bytes a to z are raised, so a Mazovia letter keeps its byte; "nazwa" gives "NAZWA".
// Used to match the new field names against the old table's.
std::string mz_upper_ascii(std::string_view s) {
    std::string o(s);
    for (char& c : o)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return o;
}

// Does nothing unless a test has set the hook.
void step(int k) {
    if (detail::krok_przebudowy) detail::krok_przebudowy(k);
}

// The compound index has the table's name with ".CDX", so "KLIENCI.DB" and "KLIENCI.DBF" both
// point to the same "KLIENCI.CDX".
std::filesystem::path index_beside(const std::filesystem::path& p) {
    return sys::resolve_path(std::filesystem::path(p).replace_extension(".CDX"));
}

// The table may come back null; the caller tells a missing file from a busy one by `status`.
std::unique_ptr<Table> open_exclusive(const std::filesystem::path& p, sys::OpenStatus* status,
                                      bool repeated_names = false) {
    xbase::TableOptions o;
    o.shared = false;
    o.repeated_field_names = repeated_names;
    auto r = Table::open(p, o);
    *status = r.status;
    return std::move(r.table);
}

// The tags of the table's compound index, read with the table opened
// exclusive; none when there is no index or it cannot be read.
struct TagSpec {
    std::string name, key;
    xbase::TagOptions options;
};

// Same collection as in open_with_tags, for a table the caller already holds open; temporary
// orders are not kept.
void tags_of(const Table& t, std::vector<TagSpec>* tags) {
    for (const auto& order : t.orders()) {
        if (order.temporary) continue;
        xbase::TagOptions o;
        o.condition = order.condition;
        o.unique = order.unique;
        o.descending = order.descending;
        tags->push_back({order.name, order.key, o});
    }
}

// With no ".CDX" beside `p`, or when opening with the index throws, the table is opened without it
// and `tags` stays empty, so the new table simply gets no tags. Tags collected before the throw
// are cleared so none is half-listed.
std::unique_ptr<Table> open_with_tags(const std::filesystem::path& p, sys::OpenStatus* status,
                                      std::vector<TagSpec>* tags, bool repeated_names) {
    if (sys::file_exists(index_beside(p))) {
        try {
            xbase::TableOptions o;
            o.shared = false;
            o.open_index = true;
            o.repeated_field_names = repeated_names;
            // A null table here is returned as is, with its status, without the fallback below.
            auto r = Table::open(p, o);
            *status = r.status;
            if (r.table)
                for (const auto& order : r.table->orders()) {
                    if (order.temporary) continue;
                    xbase::TagOptions t;
                    t.condition = order.condition;
                    t.unique = order.unique;
                    t.descending = order.descending;
                    tags->push_back({order.name, order.key, t});
                }
            return std::move(r.table);
        } catch (const std::exception&) {
            tags->clear();  // an index that cannot be read is built again by the indexing
        }
    }
    return open_exclusive(p, status, repeated_names);
}

// The new table gets the old tags built from its records; a tag whose key
// or condition no longer compiles (its field went) is left out.
void rebuild_tags(Table& fresh, const std::vector<TagSpec>& tags) {
    // The old index kept the original name through the rename, so it sits where the new one must
    // go and is erased first. This is why the old table is closed before this call: an index still
    // held would make the erase fail and throw.
    auto cdx = index_beside(fresh.path());
    if (sys::file_exists(cdx) && FERASE_(cdx) != 0)
        throw TableError(TableError::Kind::Io, cdx.string(), "the old index is held by another program");
    for (const auto& t : tags) {
        try {
            // A failing tag is skipped silently, so the rebuild still succeeds with fewer tags.
            fresh.create_tag(t.name, t.key, t.options);
        } catch (const std::exception&) {
        }
    }
    // Creating tags may leave the last one selected; order 0 puts the table back in record order
    // before going to the top.
    if (fresh.order() != 0) fresh.set_order(0);
    fresh.go_top();
}

// Appends every record of `old` (deleted ones staying deleted) to `fresh`,
// then puts the new table on disk.
std::uint64_t carry_over(Table& fresh, Table& old, const OpcjePrzebudowy& o) {
    const Postep& postep = o.postep;
    // Fields are paired by name between the two tables; fields present in only one are not copied.
    MapaPol map = mapa_pol(fresh, old);
    // Deleted records and a filter would otherwise hide records from the walk, and they must all
    // be carried.
    old.set_hide_deleted(false);
    old.set_filter({});
    std::uint64_t total = old.record_count(), done = 0, carried = 0;
    for (old.go_top(); !old.eof(); old.skip()) {
        // A skipped record counts toward progress but not toward the returned total, so the result
        // can be smaller than the old record count.
        if (o.pomin && o.pomin(old)) {
            ++done;
            if (postep) postep(done, total);
            continue;
        }
        if (fresh.append_blank() != xbase::LockStatus::Ok)
            throw TableError(TableError::Kind::Io, fresh.path().string(), "append refused in exclusive use");
        kopiuj_pola(fresh, old, map);
        // The mark is set after the copy so the new record keeps the old one's deleted state.
        if (old.deleted()) fresh.delete_record();
        if (o.przeksztalc) o.przeksztalc(fresh, old);
        ++done;
        ++carried;
        // With 10 records the commit comes after the fifth; with 0 or 1 record total/2 is 0, which
        // `done` never equals, so no commit or step 3 happens. The check sits after a carried
        // record only.
        if (done == total / 2) {
            fresh.commit();
            step(3);
        }
        if (postep) postep(done, total);
    }
    fresh.flush();
    return carried;
}

// Runs before anything is renamed, so a value that would not fit throws NiePasuje while the table
// is still untouched.
void check_fits(const std::vector<xbase::FieldSpec>& struktura, Table& old, const std::filesystem::path& dbf) {
    // The new structure as the file would hold it, to compare widths.
    std::vector<xbase::FieldInfo> target;
    for (const auto& f : struktura) target.push_back({mz_upper_ascii(f.name), f.type, f.length, f.decimals, 0});
    (void)dbf;
    MapaPol map;
    for (std::size_t i = 0; i < target.size(); ++i) {
        int j = old.field_index(target[i].name);
        if (j < 0) continue;
        char st = old.fields()[static_cast<std::size_t>(j)].type;
        // A field whose type changes is left out of the check and is compared only when both sides
        // have the same type.
        if (st != target[i].type) continue;
        map.push_back({static_cast<int>(i), j});
    }
    std::string field;
    std::uint32_t rec = 0;
    // `rec` and `field` are filled by the check and give the record number and field name in the
    // message.
    if (!wartosci_mieszcza_sie(target, old, map, &field, &rec))
        throw NiePasuje(dbf.string() + ": rekord " + std::to_string(rec) + ": " +
                        std::string("wartość pola "_mz) + field + std::string(" nie mieści się w nowej strukturze"_mz));
}

}  // namespace

namespace {

// The rebuilt table's index file gets the old table's mode and group too.
void prawa_indeksu(const std::filesystem::path& db, const std::filesystem::path& dbf) {
    // Called before the ".DB" is erased, since the ".DB" is the source of the mode and group.
    std::filesystem::path cdx = dbf;
    cdx.replace_extension(".CDX");
    cdx = sys::resolve_path(cdx);
    if (sys::file_exists(cdx)) sys::copy_mode_and_group(db, cdx);
}

}  // namespace

namespace {
Przebudowa przebuduj_otwarta(const std::filesystem::path& dbf, const std::filesystem::path& db,
                             std::unique_ptr<xbase::Table> old, const std::vector<TagSpec>& tags,
                             const std::vector<xbase::FieldSpec>& struktura, const OpcjePrzebudowy& opcje);
}  // namespace

// "KLIENCI.DBF" gives "KLIENCI.DB", in the same directory.
std::filesystem::path plik_db(const std::filesystem::path& dbf) {
    std::filesystem::path p = dbf;
    p.replace_extension(".DB");
    return p;
}

std::optional<Przebudowa::Stan> odzyskaj_przebudowe(const std::filesystem::path& dbf_in,
                                                    const std::optional<std::vector<xbase::FieldSpec>>& struktura,
                                                    const OpcjePrzebudowy& opcje) {
    auto dbf = sys::resolve_path(dbf_in);
    auto db = sys::resolve_path(plik_db(dbf));
    std::error_code ec;
    // No ".DB" means no rebuild was left unfinished.
    if (!std::filesystem::exists(db, ec)) return std::nullopt;
    sys::OpenStatus st;
    std::vector<TagSpec> tags;
    auto old = open_with_tags(db, &st, &tags, opcje.powtorzone_nazwy);
    if (st == sys::OpenStatus::Busy) return Przebudowa::Stan::Zajeta;
    // A ".DB" that cannot be opened for a reason other than being busy is left in place and
    // nothing is recovered.
    if (!old) return std::nullopt;
    if (std::filesystem::exists(dbf, ec) && sys::is_held(dbf)) return Przebudowa::Stan::Zajeta;
    // Without a requested structure the old one is kept, which only re-creates the table from the
    // taken-in copy.
    std::vector<xbase::FieldSpec> fields = struktura ? *struktura : old->structure();
    if (struktura) check_fits(fields, *old, dbf);
    auto created = Table::create(dbf, fields);
    if (created.status != sys::OpenStatus::Ok) return Przebudowa::Stan::Zajeta;
    sys::copy_mode_and_group(db, dbf);
    carry_over(*created.table, *old, opcje);
    old->close();
    rebuild_tags(*created.table, tags);
    prawa_indeksu(db, dbf);
    created.table->flush();
    if (opcje.gotowe) opcje.gotowe();
    created.table->close();
    // The ".DB" goes only after the new table and its index are on disk, so a stop before this
    // line leaves the records recoverable.
    if (FERASE_(db) != 0) throw TableError(TableError::Kind::Io, db.string(), "the taken-in copy cannot be erased");
    return Przebudowa::Stan::Ok;
}

Przebudowa przebuduj_tabele(const std::filesystem::path& dbf, const std::vector<xbase::FieldSpec>& struktura,
                            const Postep& postep) {
    OpcjePrzebudowy o;
    o.postep = postep;
    return przebuduj_tabele(dbf, struktura, o);
}

Przebudowa przebuduj_tabele(const std::filesystem::path& dbf_in, const std::vector<xbase::FieldSpec>& struktura,
                            const OpcjePrzebudowy& opcje) {
    Przebudowa out;
    auto dbf = sys::resolve_path(dbf_in);
    auto db = sys::resolve_path(plik_db(dbf));
    std::error_code ec;
    // An unfinished rebuild is finished first; the structure asked for now is passed to it, and
    // the table is then opened as the result.
    if (std::filesystem::exists(db, ec)) {
        auto r = odzyskaj_przebudowe(dbf, struktura, opcje);
        if (r && *r == Przebudowa::Stan::Zajeta) {
            out.stan = Przebudowa::Stan::Zajeta;
            return out;
        }
        sys::OpenStatus st;
        out.tabela = open_exclusive(dbf, &st);
        if (!out.tabela) {
            out.stan = Przebudowa::Stan::Zajeta;
            return out;
        }
        out.rekordy = out.tabela->record_count();
        out.odzyskano = true;
        return out;
    }

    sys::OpenStatus st;
    std::vector<TagSpec> tags;
    auto old = open_with_tags(dbf, &st, &tags, opcje.powtorzone_nazwy);
    if (!old) {
        // Only a missing file throws; any other failure to open is reported as busy.
        if (st == sys::OpenStatus::NotFound)
            throw TableError(TableError::Kind::NotFound, dbf.string(), "no table to rebuild");
        out.stan = Przebudowa::Stan::Zajeta;
        return out;
    }
    return przebuduj_otwarta(dbf, db, std::move(old), tags, struktura, opcje);
}

Przebudowa przebuduj_tabele(std::unique_ptr<xbase::Table> trzymana, const std::vector<xbase::FieldSpec>& struktura,
                            const OpcjePrzebudowy& opcje) {
    auto dbf = sys::resolve_path(trzymana->path());
    auto db = sys::resolve_path(plik_db(dbf));
    std::error_code ec;
    // The held table is closed so recovery can open the ".DB" and recreate the file exclusively.
    if (std::filesystem::exists(db, ec)) {
        trzymana->close();
        return przebuduj_tabele(dbf, struktura, opcje);
    }
    std::vector<TagSpec> tags;
    // The held table is not reopened, so the tags are taken from the orders it already has.
    tags_of(*trzymana, &tags);
    return przebuduj_otwarta(dbf, db, std::move(trzymana), tags, struktura, opcje);
}

namespace {

Przebudowa przebuduj_otwarta(const std::filesystem::path& dbf, const std::filesystem::path& db,
                             std::unique_ptr<xbase::Table> old, const std::vector<TagSpec>& tags,
                             const std::vector<xbase::FieldSpec>& struktura, const OpcjePrzebudowy& opcje) {
    Przebudowa out;
    check_fits(struktura, *old, dbf);
    // The table stays held while its name moves to ".DB" (a rename takes the
    // open file with it), so nobody slips in between.
    sys::rename_replace(dbf, db);
    step(1);
    auto created = Table::create(dbf, struktura);
    if (created.status != sys::OpenStatus::Ok)
        throw TableError(TableError::Kind::Io, dbf.string(), "cannot create the new table; the records are in " +
                                                                 db.string());
    sys::copy_mode_and_group(db, dbf);
    step(2);
    out.rekordy = carry_over(*created.table, *old, opcje);
    // Closed before rebuild_tags so the original ".CDX" it held can be erased.
    old->close();
    rebuild_tags(*created.table, tags);
    prawa_indeksu(db, dbf);
    created.table->flush();
    // The caller's hook runs with the new table complete and the ".DB" still on disk.
    if (opcje.gotowe) opcje.gotowe();
    step(4);
    // An erase failure throws after the new table is finished; the leftover ".DB" would make the
    // next call run recovery again.
    if (FERASE_(db) != 0) throw TableError(TableError::Kind::Io, db.string(), "the old copy cannot be erased");
    out.tabela = std::move(created.table);
    return out;
}

}  // namespace

}  // namespace torva::core
