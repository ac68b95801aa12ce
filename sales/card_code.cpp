/*
 * Turns the chain's card pattern into the position and length of the card code and cuts that code
 * out of card numbers. KOD_KARTY reads WZOR from CFGKART.DBF's first record, opened shared and
 * read-only and closed again, and passes it to kod_z_wzoru.
 */
#include "sales/card_code.h"

#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::sales {

std::string KodKarty::z_numeru(std::string_view numer) const {
    // A start past the number's end gives an empty code; resize then pads or cuts it to dl, so
    // "12345" with od 8 and dl 5 gives five blanks.
    std::string k = od < numer.size() ? std::string(numer.substr(od, dl)) : std::string();
    k.resize(dl, ' ');
    return k;
}

KodKarty kod_z_wzoru(std::string_view wzor) {
    KodKarty k;
    const std::size_t n = wzor.find('N');
    if (n == std::string_view::npos) return k;
    k.od = n;
    // Every "N" in the pattern is counted from the first one on, wherever they stand.
    k.dl = static_cast<std::size_t>(std::count(wzor.begin(), wzor.end(), 'N'));
    return k;
}

std::optional<KodKarty> KOD_KARTY() {
    if (!sys::file_exists(sys::resolve_path("CFGKART.DBF"))) return std::nullopt;
    auto o = xbase::Table::open(sys::resolve_path("CFGKART.DBF"), {.shared = true, .read_only = true});
    if (!o.table) return std::nullopt;
    xbase::Table& t = *o.table;
    t.go_top();
    const int f = t.field_index("WZOR");
    const std::string wzor = t.eof() || f < 0 ? std::string() : t.text(f);
    t.close();
    return kod_z_wzoru(wzor);
}

}  // namespace torva::sales
