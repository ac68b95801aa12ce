/*
 * Computes the values that new or rebuilt fields need and seeds tables that must not stay empty.
 * The GODZINY fillers work the same way: they first gather per-date totals from a source table
 * into a map keyed by the raw DATA text, then walk every GODZINY record with each_record and write
 * the matching totals. each_record shows deleted records and commits once at the end, so every
 * filler's writes land together. register_name_fill does not touch a table itself; it returns a
 * per-record conversion for the rebuild to run.
 */
#include "store/derived_values.h"

#include <cstdio>
#include <map>
#include <string>

#include "core/text_helpers.h"
#include "store/creator.h"

namespace torva::store {

core::OpcjePrzebudowy register_name_fill(const core::Postep& postep) {
    core::OpcjePrzebudowy o;
    o.postep = postep;
    // The rebuild calls this once per record, with the new layout's record and the old one's.
    o.przeksztalc = [](xbase::Table& nowy, const xbase::Table& stary) {
        const int cel = nowy.field_index("SKROT_2"), zrodlo = stary.field_index("SKROT");
        // It writes nothing when the new layout lacks SKROT_2, when the old one lacks SKROT, or
        // when the old table already had SKROT_2.
        if (cel < 0 || zrodlo < 0 || stary.field_index("SKROT_2") >= 0) return;
        nowy.set_text(cel, core::DOSTOSUJ_NAZWE(stary.raw(zrodlo)));
    };
    return o;
}

namespace {

// True for an empty view as well as for one of spaces only.
bool blank(std::string_view raw) { return raw.find_first_not_of(' ') == std::string_view::npos; }

// Throws through field_or_throw when the field is missing, so a table without the expected columns
// stops the filler before anything is written.
int field(xbase::Table& t, const std::string& name) { return t.field_or_throw(name); }

// Walks every record of a table, deleted ones included, in natural order.
template <typename Fn>
void each_record(xbase::Table& t, Fn fn) {
    t.set_hide_deleted(false);
    // The count is read once, so records that fn appends are not visited.
    const std::uint32_t count = t.record_count();
    for (std::uint32_t n = 1; n <= count; ++n) {
        t.go(n);
        fn();
    }
    t.commit();
}

// a x b with a in thousandths and b in grosze, rounded half away from zero to grosze.
std::int64_t times_rounded(std::int64_t thousandths, std::int64_t grosze) {
    const std::int64_t p = thousandths * grosze;
    // Adding 500 before the division rounds half away from zero; the sign is handled separately
    // because integer division truncates toward zero. For example, 1250 × 3 = 3750 gives 4, and
    // 1500 × 333 = 499500 gives 500, while −499500 gives −500.
    return p >= 0 ? (p + 500) / 1000 : -((-p + 500) / 1000);
}

}  // namespace

bool fill_day_totals(xbase::Table& g) {
    const int total = field(g, "GODZINA_24"), clients = field(g, "KLIENCI_24");
    g.set_hide_deleted(false);
    g.go(1);
    // Only the first record is tested. An empty table, or a first record whose GODZINA_24 is
    // already set to a non-zero value, counts as already filled and returns false.
    if (g.eof() || !(blank(g.raw(total)) || g.scaled(total) == 0)) return false;
    // The 24 pairs of field indices are resolved once, before the walk, rather than once per
    // record.
    int hour[24], count[24];
    for (int h = 0; h < 24; ++h) {
        hour[h] = field(g, "GODZINA_" + std::to_string(h));
        count[h] = field(g, "KLIENCI_" + std::to_string(h));
    }
    each_record(g, [&] {
        std::int64_t value = 0, customers = 0;
        for (int h = 0; h < 24; ++h) {
            value += g.scaled(hour[h]);
            customers += g.scaled(count[h]);
        }
        g.set_scaled(total, value);
        g.set_scaled(clients, customers);
    });
    return true;
}

void fill_purchase_values(xbase::Table& g, xbase::Table& doby, xbase::Table& turnover) {
    std::map<std::string, std::int64_t> vat;
    {
        const int data = field(doby, "DATA");
        const int v[4] = {field(doby, "VAT_22"), field(doby, "VAT_17"), field(doby, "VAT_7"), field(doby, "VAT_3")};
        doby.set_hide_deleted(true);
        for (doby.go_top(); !doby.eof(); doby.skip()) {
            auto [at, fresh] = vat.try_emplace(std::string(doby.raw(data)), 0);
            // try_emplace keeps the first record met for each date; any later record with the same
            // DATA adds nothing.
            if (!fresh) continue;  // the first record of a date, as a seek finds it
            for (int f : v) at->second += doby.scaled(f);
        }
    }
    std::map<std::string, std::int64_t> purchase;
    {
        const int tresc = field(turnover, "TRESC"), data = field(turnover, "DATA"), ilosc = field(turnover, "ILOSC"),
                  cena_z = field(turnover, "CENA_Z"), cena_d = field(turnover, "CENA_D");
        turnover.set_hide_deleted(true);
        for (turnover.go_top(); !turnover.eof(); turnover.skip()) {
            if (turnover.raw(tresc) != "VEDUV") continue;
            const std::int64_t z = turnover.scaled(cena_z);
            // A line whose CENA_Z equals its CENA_D adds nothing to the day's purchase.
            if (z == turnover.scaled(cena_d)) continue;
            purchase[std::string(turnover.raw(data))] += times_rounded(turnover.scaled(ilosc), z);
        }
    }
    const int data = field(g, "DATA"), g_vat = field(g, "VAT"), zakup = field(g, "ZAKUP");
    each_record(g, [&] {
        const std::string day(g.raw(data));
        auto v = vat.find(day);
        // VAT is written on every record, and is 0 for days that have no DOBY record.
        g.set_scaled(g_vat, v == vat.end() ? 0 : v->second);
        auto p = purchase.find(day);
        // ZAKUP is written only for a non-zero sum below the bound; any other day keeps its stored
        // ZAKUP.
        if (p != purchase.end() && p->second != 0 && p->second < 99999900) g.set_scaled(zakup, p->second);
    });
}

void fill_card_sales(xbase::Table& g, xbase::Table& karty_nr) {
    struct Day {
        std::int64_t value = 0, count = 0;
    };
    std::map<std::string, Day> days;
    const int data = field(karty_nr, "DATA"), wartosc = field(karty_nr, "WARTOSC");
    karty_nr.set_hide_deleted(true);
    for (karty_nr.go_top(); !karty_nr.eof(); karty_nr.skip()) {
        // operator[] creates a zeroed Day the first time a date appears, so the count starts at 1.
        Day& d = days[std::string(karty_nr.raw(data))];
        d.value += karty_nr.scaled(wartosc);
        ++d.count;
    }
    const int g_data = field(g, "DATA"), karty = field(g, "KARTY"), ile = field(g, "ILE_KART");
    each_record(g, [&] {
        auto d = days.find(std::string(g.raw(g_data)));
        // A day with no card records keeps its KARTY and ILE_KART untouched.
        if (d == days.end()) return;
        g.set_scaled(karty, d->second.value);
        g.set_scaled(ile, d->second.count);
    });
}

void renumber_stocktaking_lines(xbase::Table& t) {
    const int ro = field(t, "RO"), lp = field(t, "LP");
    each_record(t, [&] {
        if (t.raw(ro) != "s") return;
        const std::string_view v = t.raw(lp);
        const unsigned char c = static_cast<unsigned char>(v[0]);
        // Only an LP whose first byte has a code from 1 to 25 and whose remaining characters are
        // blank is converted. For example, a byte of code 7 followed by spaces becomes "0007".
        if (c < 1 || c > 25 || !blank(v.substr(1))) return;
        char digits[5];
        // Four digits and a terminator fill the 5-byte buffer exactly; a code of at most 25 never
        // needs more digits.
        std::snprintf(digits, sizeof digits, "%04d", c);
        t.set_text(lp, digits);
    });
}

void fill_buyer_search_text(xbase::Table& t) {
    const int nazwa = field(t, "NAZWA"), adres = field(t, "ADRES"), poszukaj = field(t, "POSZUKAJ");
    each_record(t, [&] {
        std::string text(t.raw(nazwa));
        // The raw texts are joined, so the address begins after NAZWA's full padded width.
        text += t.raw(adres);
        t.set_text(poszukaj, core::mz_upper(text));
    });
}

void set_points_for_minimum(xbase::Table& t) {
    t.set_hide_deleted(false);
    t.go(1);
    // An empty table is left alone, without a commit.
    if (t.eof()) return;
    t.set_scaled(field(t, "ILOSC_MIN"), t.scaled(field(t, "WARTOSC")));
    t.commit();
}

bool fill_if_empty(xbase::Table& t, const TableSpec& spec) {
    // Any record at all, deleted ones included as far as record_count counts them, makes this
    // return false without appending.
    if (t.record_count() > 0) return false;
    if (spec.seeds.empty()) {
        t.append_blank();
        t.commit();
    } else {
        write_seed_rows(t, spec);
    }
    return true;
}

}  // namespace torva::store
