/*
 * Creates missing tables from their description. Each is built under a scratch name that includes
 * this process's id, using the structure at creation, and filled with its seed rows with "{n}" and
 * "{short}" expanded. It is then given the mode and group of a table set aside beside it, or
 * group-only access, and renamed into place only if nothing took the name meanwhile. Finally it
 * gets its creation tags. Seed numbers are parsed into integers scaled by the field's decimals.
 * Also resolves table paths and lists the shop directories.
 */
#include "store/creator.h"

#include <unistd.h>

#include <stdexcept>

#include "store/tag_build.h"
#include "sys/files.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

namespace torva::store {
namespace {

// An empty subdir means the table lives in the home directory itself.
std::filesystem::path home_subdir(const std::filesystem::path& home, const TableSpec& table) {
    return table.subdir.empty() ? home : home / std::string(table.subdir);
}

// A seed number ("4000", "-1.5") as the field's value times 10^decimals.
std::int64_t scaled_value(std::string_view text, int decimals, const std::string& where) {
    std::int64_t whole = 0;
    int frac_digits = -1;
    bool negative = false, digits = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '-' && i == 0) {
            negative = true;
        } else if (c == '.' && frac_digits < 0) {
            frac_digits = 0;
        } else if (c >= '0' && c <= '9' && frac_digits < decimals) {
            whole = whole * 10 + (c - '0');
            digits = true;
            if (frac_digits >= 0) ++frac_digits;
        } else {
            throw std::invalid_argument(where + ": seed value \"" + std::string(text) + "\" is not a number");
        }
    }
    // Input such as "", "-" or "." has no digit.
    if (!digits) throw std::invalid_argument(where + ": empty seed number");
    // Missing fraction places are made up with zeros: "4000" with 2 decimals becomes 400000.
    for (int k = frac_digits < 0 ? 0 : frac_digits; k < decimals; ++k) whole *= 10;
    return negative ? -whole : whole;
}

std::string seed_text(std::string_view value, int shop_number, std::string_view short_code) {
    std::string v = expand(value, shop_number);
    const std::string key = "{short}";
    // Each "{short}" is replaced after the shop number has been expanded.
    for (std::size_t p; (p = v.find(key)) != std::string::npos;) v.replace(p, key.size(), short_code);
    return v;
}

}  // namespace

void write_seed_rows(xbase::Table& t, const TableSpec& spec, int shop_number, std::string_view short_code) {
    for (const SeedRow& row : spec.seeds) {
        // Each seed row becomes one appended record, and fields it does not name stay blank.
        t.append_blank();
        for (const SeedValue& sv : row) {
            int f = t.field_or_throw(sv.field);
            std::string v = seed_text(sv.value, shop_number, short_code);
            const xbase::FieldInfo& info = t.fields()[static_cast<std::size_t>(f)];
            // Numeric fields take the scaled integer; every other type takes the text as it
            // stands.
            if (info.type == 'N')
                t.set_scaled(f, scaled_value(v, static_cast<int>(info.decimals), t.path().string()));
            else
                t.set_text(f, v);
        }
    }
    // One commit after all rows are written.
    t.commit();
}

std::filesystem::path table_file(const std::filesystem::path& home, const TableSpec& table,
                                 int shop_number) {
    return home / dbf_path(table, shop_number);
}

bool table_exists(const std::filesystem::path& home, const TableSpec& table, int shop_number) {
    return sys::file_exists(table_file(home, table, shop_number));
}

std::vector<std::string> shop_directories(const std::filesystem::path& root) {
    std::vector<std::string> dirs;
    for (const sys::DirEntry& e : sys::list_files(root, "S_*", sys::Entries::Directories)) {
        std::string name = e.name;
        // Only ASCII letters are folded to upper case.
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        dirs.push_back(name);
    }
    return dirs;
}

bool create_table(const std::filesystem::path& home, const TableSpec& table, const Chain& chain,
                  const Shop& shop, std::string_view short_code) {
    // A description without fields stands for a table this code never makes.
    if (table.fields.empty())
        throw std::invalid_argument(std::string(table.file) + ": a table this system never creates");
    const std::filesystem::path target = table_file(home, table, shop.number);
    // An existing table is left untouched, whoever made it.
    if (sys::file_exists(target)) return false;
    const std::filesystem::path dir = home_subdir(home, table);
    sys::make_directories(dir);

    std::vector<xbase::FieldSpec> fields;
    for (const Field& f : structure(table, Stage::Create, chain, shop))
        fields.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length),
                          static_cast<std::uint32_t>(f.decimals)});

    // Built whole under a name of this process, then put in place unless
    // another station was quicker.
    const std::filesystem::path scratch =
        dir / ("~" + expand(table.file, shop.number) + "." + std::to_string(::getpid()) + ".TMP");
    try {
        auto made = xbase::Table::create(scratch, fields);
        if (made.status != sys::OpenStatus::Ok)
            throw xbase::TableError(xbase::TableError::Kind::Io, scratch.string(), "cannot be created");
        // The seeds go in before the rename, so the target never appears half filled.
        write_seed_rows(*made.table, table, shop.number, short_code);
        made.table->flush();
        made.table->close();
        // A table made again in place of one being rebuilt (its ".DB" beside
        // it) keeps that one's mode and group.
        std::filesystem::path old = target;
        // A table being rebuilt lies beside the target under ".DB", in whatever letter case the
        // resolver finds.
        old.replace_extension(".DB");
        old = sys::resolve_path(old);
        if (sys::file_exists(old)) sys::copy_mode_and_group(old, scratch);
        else if (table.group_only) sys::set_group_only(scratch);
        // The rename fails when the target already exists: the other creator's table stays, and
        // the scratch file is removed.
        if (!sys::rename_no_replace(scratch, target)) {
            sys::remove_file(scratch);
            return false;
        }
        // The tags made at creation, on the table under its own name.
        const std::vector<Tag> wanted = tags(table, Stage::Create, shop);
        if (!wanted.empty()) {
            // Opened exclusively without its index. If that open fails, the table stays without
            // its creation tags and true is still returned.
            auto opened = xbase::Table::open(target, {false, false});
            if (opened.status == sys::OpenStatus::Ok) {
                build_tags(*opened.table, wanted);
                opened.table->close();
            }
        }
    } catch (...) {
        std::error_code ignored;
        sys::remove_file(scratch, ignored);
        throw;
    }
    return true;
}

}  // namespace torva::store
