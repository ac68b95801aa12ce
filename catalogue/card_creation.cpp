#include "catalogue/card_creation.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "core/text_helpers.h"

namespace torva::catalogue {

using core::rs;

int najwyzszy_kod(const std::string& alias, const std::string& tag, bool do_max_plu) {
    xbase::Table* t = core::obszary().table(alias);
    if (!t) return 0;
    const int f = t->field_or_throw("KOD");
    const int max_plu = rs().MAX_PLU;
    auto liczy = [&](int n) { return n > 0 && !jest_usluga(n) && (!do_max_plu || n <= max_plu); };
    const int order = t->order();
    const std::uint32_t rec = t->recno();
    int wynik = 0;
    if (!tag.empty() && t->set_order(tag)) {
        for (t->go_bottom(); !t->bof() && !t->eof(); t->skip(-1)) {
            int n = wartosc_kodu(t->raw(f));
            if (liczy(n)) {
                wynik = n;
                break;
            }
        }
    } else {
        t->set_order(0);
        for (t->go_top(); !t->eof(); t->skip()) {
            int n = wartosc_kodu(t->raw(f));
            if (liczy(n)) wynik = std::max(wynik, n);
        }
    }
    t->set_order(order);
    if (rec) t->go(rec);
    return wynik;
}

std::string NASTEPNY_KOD() {
    auto& r = rs();
    std::string zwolniony = ZWOLNIONY_KOD();
    if (!core::ALLTRIM(zwolniony).empty()) return zwolniony;
    UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
    if (!karty.ok()) return "     ";
    int najwyzszy = najwyzszy_kod(karty.alias(), r.KODY, r.INNY_SKLEP);
    int n = nastepny_kod_automatyczny(najwyzszy, r.XZAKRES);
    return core::pad_right(std::to_string(n), 5);
}

}  // namespace torva::catalogue
