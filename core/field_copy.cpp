/*
 * Pairs the target table's fields with the source's by name, then copies the current record's
 * values through those pairs or checks beforehand that every source record would fit. mapa_pol
 * builds the pairs once; kopiuj_pola and wartosci_mieszcza_sie both take them and go through
 * rescale when numeric widths or decimals differ.
 */
#include "core/field_copy.h"

#include "core/text_helpers.h"

#include <cstdlib>

namespace torva::core {
namespace {

// Moves a scaled integer from `from` decimals to `to`. Going down it rounds half away from zero:
// 12345 (123.45) to 1 decimal gives q 1234, r 5, and 5*2 >= 10 makes 1235; -12345 gives -1235.
std::int64_t rescale(std::int64_t v, int from, int to) {
    while (from < to) {
        v *= 10;
        ++from;
    }
    if (from > to) {
        std::int64_t div = 1;
        for (int i = to; i < from; ++i) div *= 10;
        std::int64_t q = v / div, r = v % div;
        if (std::llabs(r) * 2 >= div) q += v < 0 ? -1 : 1;
        v = q;
    }
    return v;
}

bool numeric(char t) { return t == 'N' || t == 'F'; }

// Width of the number text of a scaled value with the decimals.
std::uint32_t width_of(std::int64_t scaled, std::uint32_t decimals) {
    // Leading zeros make room for the "0." before the decimals. With -5 and 2 decimals, "5"
    // becomes "005", so 3 digits plus the point plus the sign give 5 ("-0.05").
    std::string digits = std::to_string(scaled < 0 ? -scaled : scaled);
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
    std::uint32_t w = static_cast<std::uint32_t>(digits.size()) + (decimals > 0 ? 1 : 0);
    return w + (scaled < 0 ? 1 : 0);
}

}  // namespace

MapaPol mapa_pol(const xbase::Table& cel, const xbase::Table& zrodlo, const std::vector<std::string>& bez) {
    MapaPol m;
    const auto& tf = cel.fields();
    for (std::size_t i = 0; i < tf.size(); ++i) {
        bool skip = false;
        // Only the names in `bez` are trimmed and upper-cased; the target's field name is compared
        // as it is stored.
        for (const auto& b : bez) skip = skip || mz_upper(ALLTRIM(b)) == tf[i].name;
        if (skip) continue;
        int j = zrodlo.field_index(tf[i].name);
        if (j < 0) continue;
        char st = zrodlo.fields()[static_cast<std::size_t>(j)].type;
        // N and F count as one type here, so such pairs are kept even when the letters differ.
        if (st != tf[i].type && !(numeric(st) && numeric(tf[i].type))) continue;
        m.push_back({static_cast<int>(i), j});
    }
    return m;
}

void kopiuj_pola(xbase::Table& cel, const xbase::Table& zrodlo, const MapaPol& mapa) {
    for (const auto& p : mapa) {
        const auto& t = cel.fields()[static_cast<std::size_t>(p.cel)];
        const auto& s = zrodlo.fields()[static_cast<std::size_t>(p.zrodlo)];
        // Numeric fields of equal length and decimals, and every non-numeric pair, take the raw
        // text unchanged.
        if (numeric(t.type) && (t.length != s.length || t.decimals != s.decimals)) {
            cel.set_scaled(p.cel, rescale(zrodlo.scaled(p.zrodlo), static_cast<int>(s.decimals),
                                          static_cast<int>(t.decimals)));
        } else {
            cel.set_text(p.cel, zrodlo.raw(p.zrodlo));
        }
    }
}

bool wartosci_mieszcza_sie(const std::vector<xbase::FieldInfo>& cel, xbase::Table& zrodlo, const MapaPol& mapa,
                           std::string* pole, std::uint32_t* rekord) {
    MapaPol narrowed;
    for (const auto& p : mapa) {
        const auto& t = cel[static_cast<std::size_t>(p.cel)];
        const auto& s = zrodlo.fields()[static_cast<std::size_t>(p.zrodlo)];
        // Only pairs whose target is narrower or has other decimals can overflow; with none of
        // them the scan is skipped.
        if (numeric(t.type) && (t.length < s.length || t.decimals != s.decimals)) narrowed.push_back(p);
    }
    if (narrowed.empty()) return true;
    bool hide = zrodlo.hide_deleted();
    // Deleted records are shown for the scan so they are checked too. The caller's setting comes
    // back afterwards.
    zrodlo.set_hide_deleted(false);
    bool ok = true;
    for (zrodlo.go_top(); ok && !zrodlo.eof(); zrodlo.skip()) {
        for (const auto& p : narrowed) {
            const auto& t = cel[static_cast<std::size_t>(p.cel)];
            const auto& s = zrodlo.fields()[static_cast<std::size_t>(p.zrodlo)];
            std::int64_t v = rescale(zrodlo.scaled(p.zrodlo), static_cast<int>(s.decimals), static_cast<int>(t.decimals));
            if (width_of(v, t.decimals) > t.length) {
                if (pole) *pole = t.name;
                if (rekord) *rekord = zrodlo.recno();
                ok = false;
                break;
            }
        }
    }
    zrodlo.set_hide_deleted(hide);
    zrodlo.go_top();
    return ok;
}

}  // namespace torva::core
