/*
 * Opens the current shop's price-change buffer BUFOR and asks whether a goods card still has a
 * price change waiting in it. OTWORZ_BUFOR must have run first, because BLOKOWAC_ZMIANE_CEN looks
 * up the open BUFOR alias along with the open KARTOTEKA and OBROT tables.
 */
#include "stock/price_buffer.h"

#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "stock/table_place.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/expr_value.h"

namespace torva::stock {

using namespace text::literals;

bool OTWORZ_BUFOR() {
    auto& r = core::rs();
    // An already-open BUFOR is reused, and nothing is created or reopened.
    if (core::obszary().table("BUFOR")) return true;
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "BUFOR");
    store::Shop sklep{r.NRMAG};
    store::create_table(sys::resolve_path(r.SCIEZKA), *spec, {}, sklep);
    const int przed = core::obszary().selected();
    // The open happens in work area 0, and the caller's selected area comes back afterwards
    // whatever the result.
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = "BUFOR";
    o.indeks = true;
    bool ok = core::OTWORZ_DBF(r.SCIEZKA + "BUFOR", true, r.CZAS_OCZEKIWANIA, o);
    core::obszary().select(przed);
    return ok;
}

bool BLOKOWAC_ZMIANE_CEN(bool ostrzez, bool likwidacja) {
    auto& r = core::rs();
    auto& wa = core::obszary();
    xbase::Table* bufor = wa.table("BUFOR");
    xbase::Table* karta = wa.table(r.KARTOTEKA);
    // No buffer, no goods table, or a goods table at end of file gives false: nothing blocks.
    if (!bufor || !karta || karta->eof()) return false;
    std::uint32_t wiersz = 0;
    if (xbase::Table* ob = wa.table(r.OBROT); ob && !ob->eof()) wiersz = ob->recno();
    // The current OBROT row number right-aligned in 7 characters, e.g. 42 becomes "     42". With
    // OBROT closed or at end of file it is 0, which matches no real row.
    const std::string wlasny = core::pad_left(std::to_string(wiersz), 7);
    // The buffer's KOD key is the card's raw code after one leading space. Scoping both ends to it
    // limits the scan to that card's entries.
    const std::string klucz = " " + std::string(karta->raw(karta->field_or_throw("KOD")));

    bool blokuje = false;
    {
        Polozenie p(*bufor);
        if (!bufor->set_order("KOD")) return false;
        const int fREK = bufor->field_or_throw("REKORD_OB"), fIL = bufor->field_or_throw("ILOSC");
        bufor->set_scope(xbase::Value::of_text(klucz), xbase::Value::of_text(klucz));
        for (bufor->go_top(); !bufor->eof(); bufor->skip()) {
            if (bufor->raw(fREK) == wlasny) continue;
            // Entries from the current OBROT row, or with a zero quantity, do not block. The first
            // other non-zero entry decides the answer.
            if (!core::Decimal::from_field(*bufor, fIL).is_zero()) {
                blokuje = true;
                break;
            }
        }
    }
    if (blokuje && ostrzez)
        core::KOMUNIK({"TOWAR: " + core::ALLTRIM(karta->raw(karta->field_or_throw("NAZWA"))),
                       "OCZEKUJE OBECNIE NA WYKONANIE", std::string("PRZECENY WYNIKAJĄCEJ Z PRZYJĘCIA"_mz), "",
                       likwidacja ? "LIKWIDACJA Z KASY JEST" : "ZMIANA CENY W KASIE JEST",
                       std::string("TERAZ NIEMOŻLIWA !"_mz)},
                      "GR+/R");
    return blokuje;
}

bool WYKONAC_PRZECENE() { return true; }

}  // namespace torva::stock
