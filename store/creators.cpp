/*
 * Runs the two creators. For the root, it recovers stopped rebuilds and makes the missing common
 * tables in a fixed order, filling a newly made OBROTY_R from each shop's GODZINY. It also
 * requires MA and PUNKTY to open shared before upgrading them. For a shop directory, it recovers
 * rebuilds and makes the card tables, then the shop's tables and a few common ones. It also
 * completes the root's unit list and sets aside an old FAKTURY that lacks KWOTA_3. The results
 * list the files made and the upgrades left for later, and say whether the program must end or the
 * shop be reindexed.
 */
#include "store/creators.h"

#include <map>

#include "store/creator.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/share.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

namespace torva::store {
namespace {

using xbase::Table;

// An unknown name is a programming error, so logic_error is thrown rather than a table error.
const TableSpec& root_table(std::string_view name) {
    const TableSpec* t = find_table(Home::Root, name);
    if (!t) throw std::logic_error("no common table " + std::string(name));
    return *t;
}

const TableSpec& shop_table(std::string_view name) {
    const TableSpec* t = find_table(Home::Shop, name);
    if (!t) throw std::logic_error("no shop table " + std::string(name));
    return *t;
}

// Opens shared, trying for 5 seconds.
std::unique_ptr<Table> open_shared(const std::filesystem::path& dbf) {
    // Retries every 100 ms until the deadline, about fifty tries. A missing file gives up at once.
    const std::uint64_t until = sys::ticks_ms() + 5000;
    for (;;) {
        auto opened = Table::open(dbf, {true, false});
        if (opened.status == sys::OpenStatus::Ok) return std::move(opened.table);
        if (opened.status == sys::OpenStatus::NotFound || sys::ticks_ms() >= until) return nullptr;
        sys::sleep_ms(100);
    }
}

// Only blanks are trimmed.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return std::string(s);
}

// ASCII letters only; other bytes are left as they are.
std::string fold(std::string s, bool upper) {
    for (char& c : s) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// OBROTY_R made now: filled from every shop directory's GODZINY, one row
// per date that sorts at or above "19", each shop's day total in its column.
std::vector<std::string> fill_chain_totals(const std::filesystem::path& root, const Chain& chain) {
    std::vector<std::string> skipped;
    // Filled through its index, so that the tags made at creation hold every row.
    auto totals = Table::open(table_file(root, root_table("OBROTY_R")), {.shared = false, .open_index = true});
    // The table that cannot be opened is reported as skipped, and the caller adds it to the
    // waiting upgrades.
    if (totals.status != sys::OpenStatus::Ok) return {"OBROTY_R.DBF"};
    Table& t = *totals.table;
    const int data = t.field_or_throw("DATA"), razem = t.field_or_throw("RAZEM");
    std::map<std::string, std::uint32_t> rows;
    for (const std::string& dir : chain.shop_directories) {
        // The column is named after the shop directory. A shop without such a column, or without
        // GODZINY, is passed over silently.
        const int column = t.field_index(dir);
        const std::filesystem::path godziny = root / dir / "GODZINY.DBF";
        if (column < 0 || !sys::file_exists(godziny)) continue;
        auto hours = Table::open(godziny, {true, true});
        if (hours.status != sys::OpenStatus::Ok) {
            skipped.push_back(dir + "/GODZINY.DBF");
            continue;
        }
        Table& h = *hours.table;
        const int h_data = h.field_or_throw("DATA"), h_total = h.field_or_throw("GODZINA_24");
        // Rows are read by record number, deleted ones included.
        h.set_hide_deleted(false);
        for (std::uint32_t n = 1; n <= h.record_count(); ++n) {
            h.go(n);
            const std::string day(h.raw(h_data));
            // A text comparison: "20240101" and "19991231" pass, while a blank or "18..." date is
            // skipped.
            if (day < "19") continue;
            // `rows` maps each date to its OBROTY_R record, so every shop's total for one date
            // lands on the same row, appended the first time the date is seen.
            auto [at, fresh] = rows.try_emplace(day, 0);
            if (fresh) {
                t.append_blank();
                t.set_text(data, day);
                at->second = t.recno();
            } else {
                t.go(at->second);
            }
            const std::int64_t value = h.scaled(h_total);
            t.set_scaled(column, value);
            // RAZEM accumulates across shops: 120.00 from S_1 and 80.00 from S_2 on one date give
            // 200.00.
            t.set_scaled(razem, t.scaled(razem) + value);
        }
    }
    t.close();
    return skipped;
}

}  // namespace

bool complete_units(const std::filesystem::path& root) {
    auto t = open_shared(table_file(root, root_table("JEDNOSTK")));
    if (!t) return false;
    const int f = t->field_or_throw("JEDNOSTKA");
    std::vector<std::string> units;
    for (t->go_top(); !t->eof(); t->skip()) units.push_back(trimmed(t->raw(f)));
    auto has = [&](const std::string& unit, bool upper) {
        for (const std::string& u : units)
            if (fold(u, upper) == unit) return true;
        return false;
    };
    // A KPL already present means the list was completed before, so nothing is added.
    if (has("KPL", true)) return true;
    struct Unit {
        const char* name;
        bool upper;
    } wanted[] = {{"SZT", true}, {"KG", true}, {"L", true}, {"OP.", true}, {"KPL", true}, {"m2", false}, {"m3", false}};
    for (const Unit& u : wanted) {
        if (has(u.name, u.upper)) continue;
        // A unit that cannot be appended throws; units appended before it stay.
        if (t->append_blank() != xbase::LockStatus::Ok)
            throw xbase::TableError(xbase::TableError::Kind::Io, t->path().string(), "no unit could be added");
        t->set_text(f, u.name);
    }
    t->close();
    return true;
}

CommonCreation create_common_tables(const std::filesystem::path& root, const Chain& chain) {
    CommonCreation out;
    // Recovery runs before any table is checked for or made.
    recover_rebuilds(root, Home::Root, chain);
    auto make = [&](std::string_view name) {
        const TableSpec& t = root_table(name);
        if (create_table(root, t, chain)) {
            out.created.push_back(dbf_path(t));
            return true;
        }
        return false;
    };
    auto upgrade = [&](std::string_view name) {
        const TableSpec& t = root_table(name);
        // Only a Busy outcome is recorded; other outcomes pass silently.
        if (upgrade_table(root, t, Stage::Start, chain).outcome == UpgradeOutcome::Busy)
            out.upgrades_waiting.push_back(dbf_path(t));
    };
    // The open only tests access: the table is closed again at once. On failure must_end and
    // busy_table are set and the caller returns early.
    auto must_open = [&](std::string_view name) {
        if (open_shared(table_file(root, root_table(name)))) return true;
        out.must_end = true;
        out.busy_table = dbf_path(root_table(name));
        return false;
    };

    // OBROTY_R is filled only when made in this run; an existing one is never refilled.
    if (make("OBROTY_R")) {
        for (const std::string& skipped : fill_chain_totals(root, chain)) out.upgrades_waiting.push_back(skipped);
    }
    for (const char* name : {"ZAMOW", "ZAPLATY", "LOG_DOST", "OFERTY", "OD_KOGO", "MA_2", "PRODUKT", "PARAMETR",
                             "TOWARY", "DANE_F", "KOSZTY", "MA"})
        make(name);
    // If MA cannot be opened, nothing after it is made or upgraded.
    if (!must_open("MA")) return out;
    upgrade("MA");

    const TableSpec& punkty = root_table("PUNKTY");
    if (!table_exists(root, punkty)) {
        // A leftover index of a missing PUNKTY is erased, when free, before the table is made, so
        // the new table does not meet it.
        sys::erase_if_free(root / cdx_path(punkty));
        // False when another station made PUNKTY in the meantime, so the recount is due only where
        // it was made.
        out.points_created = make("PUNKTY");
    }
    if (!must_open("PUNKTY")) return out;
    upgrade("PUNKTY");

    for (const char* name : {"KODY", "JEDNOSTK", "STOISKA", "ZAKRES", "BLEDY", "KONF_MOD"}) make(name);
    upgrade("KONF_MOD");
    for (const char* name : {"DOSTAWCA", "GRUPY", "DOSTAWY", "ODBIORCA"}) make(name);
    return out;
}

std::vector<std::string> SPRAWDZ_RABATY(const std::filesystem::path& shop_dir, const Chain& chain,
                                        const Shop& shop) {
    std::vector<std::string> made;
    // Only the descriptions marked as card tables are made, each in the shop directory.
    for (const TableSpec& t : all_tables())
        if (t.created_by == Creator::CardTables && create_table(shop_dir, t, chain, shop))
            made.push_back(dbf_path(t, shop.number));
    return made;
}

ShopCreation create_shop_tables(const std::filesystem::path& root, const std::filesystem::path& shop_dir,
                                const Chain& chain, const Shop& shop, std::string_view short_code) {
    ShopCreation out;
    // Recoveries blocked by another program are not listed.
    for (const Recovered& r : recover_rebuilds(shop_dir, Home::Shop, chain, shop))
        if (!r.busy) out.recovered.push_back(r.table);
    if (!out.recovered.empty()) out.reindex = true;  // a table made anew has no index yet

    auto make = [&](std::string_view name, bool marks_reindex = false) {
        const TableSpec& t = shop_table(name);
        if (!create_table(shop_dir, t, chain, shop, short_code)) return false;
        out.created.push_back(dbf_path(t, shop.number));
        if (marks_reindex) out.reindex = true;
        return true;
    };
    auto make_common = [&](std::string_view name) {
        const TableSpec& t = root_table(name);
        if (create_table(root, t, chain)) out.created.push_back(dbf_path(t));
    };

    for (std::string& f : SPRAWDZ_RABATY(shop_dir, chain, shop)) out.created.push_back(std::move(f));
    for (const char* name : {"KASA", "PREZENTY", "LISTA_P", "DOBY", "GODZINY", "DOBY_VAT", "ZAPASY", "KODY_DOS",
                             "WAGI_ZW", "KODY_ZW", "SALDO"})
        make(name);
    make_common("JEDNOSTK");
    // The result is not checked; a table that cannot be opened is completed at a later start.
    complete_units(root);
    for (const char* name : {"GRAFIKA/LOG", "P_CZESC", "BRAKI_T", "BANKI", "FIRMA"}) make(name);

    const TableSpec& faktury = shop_table("FAKTURY");
    // False here means FAKTURY already existed. It is opened exclusively with its index, and if
    // the open fails it is left alone.
    if (!make("FAKTURY", true)) {
        // An invoice table from before KWOTA_3: put aside whole; the next
        // start makes it anew and takes the records back.
        const std::filesystem::path dbf = sys::resolve_path(table_file(shop_dir, faktury));
        auto held = Table::open(dbf, {false, true});
        if (held.status == sys::OpenStatus::Ok && held.table->field_index("KWOTA_3") < 0) {
            std::filesystem::path db = dbf;
            db.replace_extension(".DB");
            // An existing FAKTURY.DB blocks the rename, and that throws.
            if (!sys::rename_no_replace(dbf, db))
                throw xbase::TableError(xbase::TableError::Kind::Io, db.string(), "is in the way of the upgrade");
            // Returns at once: the remaining shop tables wait for the next start.
            out.must_end = true;
            return out;
        }
    }
    for (const char* name : {"ODBIORCA", "NUMERY", "SPRZEDAZ", "NUMERY_P", "OPERATOR", "PRZECENY"}) {
        const std::string_view n = name;
        // Of these, ODBIORCA, SPRZEDAZ, NUMERY_P and PRZECENY call for the shop indexing when
        // made.
        make(n, n == "ODBIORCA" || n == "SPRZEDAZ" || n == "NUMERY_P" || n == "PRZECENY");
    }
    make("MA{n}", true);
    make("OB{n}", true);
    make("HISTORIA");
    make("KODY");
    make("XX{n}");
    make("DOWODY");
    make("PRODUKT");
    make_common("GRUPY");
    make_common("KOSZTY");
    make("ZMIANY_C");
    return out;
}

}  // namespace torva::store
