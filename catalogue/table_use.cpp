/*
 * Implements the borrow-or-open rule of UzycieTabeli and the search for a card by code. The
 * constructor records the selected area. It then either keeps the table already open under the
 * alias, with its order and record, or opens the file shared in a free area. The destructor undoes
 * whichever of the two happened and reselects the recorded area.
 */
#include "catalogue/table_use.h"

#include "catalogue/codes.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"

namespace torva::catalogue {

UzycieTabeli::UzycieTabeli(std::string alias, std::string plik, bool cicho, double sekundy)
    : alias_(core::mz_upper(alias)) {
    auto& o = core::obszary();
    poprzedni_obszar_ = o.selected();
    if (xbase::Table* t = o.table(alias_)) {
        t_ = t;
        order_ = t->order();
        recno_ = t->recno();
        return;
    }
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias_;
    std::string cdx = plik + ".CDX";
    // The index is opened only when its .CDX exists and holds at least 1000 bytes; a smaller or
    // absent file opens the table without it.
    if (auto info = sys::file_info(sys::resolve_path(cdx)); info && info->size >= 1000) op.indeks = true;
    if (cicho) op = [&] {
        auto q = core::otwarcie_w_tle();
        q.alias = alias_;
        q.indeks = op.indeks;
        return q;
    }();
    if (core::OTWORZ_DBF(plik, true, sekundy, op)) {
        t_ = o.table();
        wlasna_ = true;
    }
    o.select(poprzedni_obszar_);
}

UzycieTabeli::~UzycieTabeli() {
    if (!t_) return;
    auto& o = core::obszary();
    if (wlasna_) {
        int area = o.area_of(alias_);
        if (area) o.close_logged(area);
    } else {
        t_->commit();
        t_->set_order(order_);
        t_->go(recno_);
    }
    o.select(poprzedni_obszar_);
}

void UzycieTabeli::wybierz() const { core::obszary().select(alias_); }

bool szukaj_kodu(xbase::Table& t, std::string_view tag, int kod) {
    if (!tag.empty() && t.set_order(tag)) return t.seek(klucz_kodu(kod), false, true);
    int f = t.field_index("KOD");
    t.set_order(0);
    // Without the tag every record is read in natural order. A card whose KOD is blank never
    // matches, even when wartosc_kodu gives the sought number.
    for (t.go_top(); !t.eof(); t.skip())
        if (f >= 0 && wartosc_kodu(t.raw(f)) == kod && !core::ALLTRIM(t.raw(f)).empty()) return true;
    return false;
}

}  // namespace torva::catalogue
