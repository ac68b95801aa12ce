#include "store/document_seals.h"

#include "core/seals.h"

namespace torva::store {

std::vector<SealMismatch> check_document_seals(xbase::Table& t) {
    std::vector<SealMismatch> out;
    const int dd = t.field_index("DD");
    if (dd < 0) return out;
    const int data = t.field_or_throw("DATA"), kontrahent = t.field_or_throw("KONTRAHENT"),
              numer = t.field_or_throw("NUMER"), ro = t.field_or_throw("RO"),
              towary_d = t.field_or_throw("TOWARY_D");
    t.set_hide_deleted(false);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        t.go(n);
        const std::string_view seal = t.raw(dd);
        if (seal.find_first_not_of(' ') == std::string_view::npos) continue;
        if (seal != core::KODUJ_DOWODY(t.raw(data), t.raw(kontrahent), t.raw(numer), t.raw(ro), t.raw(towary_d)))
            out.push_back({n, t.text(data), t.text(kontrahent), t.text(numer), t.text(ro)});
    }
    return out;
}

}  // namespace torva::store
