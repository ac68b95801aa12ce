/*
 * Turns number-like texts into the right-aligned key the tags hold, so that look-ups, comparisons
 * and new codes agree whatever form a stored text has. klucz_numeru is the base: formy_numeru
 * lists the stored texts that key alike, and the comparisons key both sides at one fixed width.
 */
#include "core/goods_codes.h"

#include "core/text_helpers.h"
#include "xbase/table.h"

#include <algorithm>
#include <string>

namespace torva::core {

namespace {

// Wide enough for every number field of the tree, so that two texts of
// different widths compare as numbers.
constexpr int kSzerokoscPorownania = 20;

}  // namespace

std::string klucz_numeru(std::string_view tekst, int szer) { return JUSTRIGHT(ALLTRIM(tekst), szer); }

std::vector<std::string> formy_numeru(std::string_view tekst, int szer) {
    std::vector<std::string> out;
    const std::string klucz = klucz_numeru(tekst, szer);
    const std::string t = ALLTRIM(klucz);
    const std::size_t w = static_cast<std::size_t>(std::max(szer, 0));
    // There are no forms when the trimmed text is wider than the field or is made only of
    // asterisks.
    if (t.size() > w || (!t.empty() && t.find_first_not_of('*') == std::string::npos)) return out;
    const bool liczba = !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    const std::size_t wolne = w - t.size();
    // Zeros are tried only before an all-digit text. For "7" at width 3 (two free places) the
    // loops make "7  ", " 7 ", "  7", then "07 ", " 07", then "007".
    for (std::size_t zera = 0; zera <= (liczba ? wolne : 0); ++zera)
        for (std::size_t przed = 0; przed + zera <= wolne; ++przed) {
            std::string f = std::string(przed, ' ') + std::string(zera, '0') + t;
            f.resize(w, ' ');
            if (klucz_numeru(f, szer) == klucz) out.push_back(std::move(f));
            // An empty text has a single form, all blanks.
            if (t.empty()) break;
        }
    // Different loop steps can build the same form, so duplicates are dropped after sorting.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int porownaj_numery(std::string_view a, std::string_view b) {
    const std::string ka = klucz_numeru(a, kSzerokoscPorownania), kb = klucz_numeru(b, kSzerokoscPorownania);
    return ka.compare(kb) < 0 ? -1 : (ka == kb ? 0 : 1);
}

bool ten_sam_numer(std::string_view a, std::string_view b) { return porownaj_numery(a, b) == 0; }

std::string kod_karty(const xbase::Table& karta) { return karta.text(karta.field_or_throw("KOD")); }

std::string tekst_nowego_kodu(int numer, int szer) {
    return pad_right(std::to_string(numer), static_cast<std::size_t>(std::max(szer, 0)));
}

}  // namespace torva::core
