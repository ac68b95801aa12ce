/*
 * Joins a collected sheet to the shop's stocktaking tables. ODCZYTAJ_TERMINAL first checks that
 * the open crew table has a record of the stocktaking date, shows a waiting box, and hands over to
 * the wholesale or the shop join, restoring the screen afterwards. INWE_DO_BAZ opens the four shop
 * tables under the stocktaking aliases, picks the VAT table of the date, reads the sheet and
 * rewrites each line's quantity. It then writes the pages through stock::dolacz_strony and, when
 * the first page number is known, prints each written document. Every refusal goes through
 * bez_dolaczenia and returns false.
 */
#include "programs/rux/shop_join.h"

#include "console/console.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "core/table_access.h"
#include "programs/rux/rux.h"
#include "programs/rux/printing.h"
#include "programs/rux/sheet.h"
#include "programs/rux/wholesale.h"
#include "purchasing/document_notes.h"
#include "core/vat_table.h"
#include "stock/collector_join.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <optional>

namespace torva::rux {

using namespace torva::text::literals;

namespace {

// A plain scan of the crew table: false when the alias is not open or when no record's DATA equals
// the date.
bool sa_zespoly(std::string_view komisje, const std::string& data) {
    xbase::Table* k = core::obszary().table(komisje);
    if (!k) return false;
    for (k->go_top(); !k->eof(); k->skip())
        if (k->text(k->field_or_throw("DATA")) == data) return true;
    return false;
}

}  // namespace

void ODCZYTAJ_TERMINAL(std::string_view komisje) {
    auto& r = core::rs();
    if (!sa_zespoly(komisje, r.DT)) {
        bez_dolaczenia(std::string("INWENTARYZACJA Z DATĄ "_mz) + data_pokaz(r.DT) + std::string(" NIE BYŁA PRZYGOTOWANA"_mz));
        return;
    }
    auto& s = console::console().screen();
    auto a = console::parse_colour("W+/R");
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    // RAMKA returns the area it covered, so REST_EK below restores it whichever join ran.
    core::SavedArea pod = core::RAMKA(10, 14, 13, 65, o);
    s.fill({11, 15, 12, 64}, ' ', a);
    s.put(11, 17, "TRWA DOŁĄCZANIE ODCZYTANYCH DANYCH DO BAZ"_mz, a);
    s.put(12, 27, "CZEKAJ CIERPLIWIE !", a);
    console::console().refresh();
    if (hurt()) INWEH_DO_BAZ();
    else INWE_DO_BAZ();
    core::REST_EK(pod);
}

bool INWE_DO_BAZ() {
    auto& r = core::rs();
    auto& wa = core::obszary();
    const std::string data = r.DT;
    stock::TabeleSpisu t;
    t.tag_kart = r.KODY;
    t.tag_ss = r.SS;
    t.maga = "IMAGA";
    // 1. The tables, each without the long wait: another station's hold ends the join.
    for (const auto& [plik, alias] : {std::pair{r.MAGA, t.maga}, std::pair{r.KARTOTEKA, t.karty},
                                      std::pair{std::string("DOWODY"), t.dowody}, std::pair{r.OBROT, t.obroty}}) {
        wa.select(0);
        core::OpcjeOtwarcia o = core::otwarcie_w_tle();
        o.alias = alias;
        // The first table that fails to open stops the join before the sheet is read, so nothing
        // is written; tables opened before it stay open until the run closes all areas.
        if (!core::OTWORZ_DBF(r.SCIEZKA + plik, true, 5, o)) {
            bez_dolaczenia("tabela " + plik + std::string(" sklepu nie otwiera się"_mz));
            return false;
        }
    }
    // The VAT table of the stocktaking date; cards that carry the 2010
    // rates switch it.
    r.ZMIANA_VAT = wa.table(t.karty)->field_index("VAT_2010") >= 0;
    r.TAB_VATU = core::U_TAB_VATU(data);

    std::optional<Arkusz> a = czytaj_arkusz(r.SCIEZKA + "KOLEKTOR.RUX");
    if (!a) {
        bez_dolaczenia("numer arkusza nie został podany albo pliku nie można czytać"_mz);
        return false;
    }
    // 5. A barcode scanned into the quantity counts as one piece.
    for (auto& l : a->linie) {
        const core::Decimal q = ilosc_z_linii(l);
        // Short lines are padded to 65 characters so that columns 54-65 (offset 53, length 12)
        // exist. The quantity is written back right-aligned with three decimals, so a scanned
        // barcode reads 1.000.
        if (l.size() < 65) l.resize(65, ' ');
        l.replace(53, 12, core::pad_left(q.str(12, 3), 12));
    }
    // 2-4, 6. The pages and the archive of the file as one unit of work;
    // another system's page is marked on the way (its documents held whole).
    std::vector<std::uint32_t> dokumenty;
    const bool obcy = !wlasny_system();
    // Called for each written page. For other systems it sets STER_1 of the page's document to
    // "*", and skips the mark when that field is absent; for the system's own run it does nothing.
    auto oznacz = [&](const stock::ZapisanaStrona& w) {
        if (!obcy) return;
        xbase::Table& d = *wa.table(t.dowody);
        d.go(w.dokument);
        if (const int f = d.field_index("STER_1"); f >= 0) {
            d.set_text(f, "*");
            d.commit();
        }
    };
    if (!stock::dolacz_strony(stock::strony_kolektora(a->linie, a->numer), data, t,
                              sys::resolve_path(r.SCIEZKA + "KOLEKTOR.RUX"), oznacz, dokumenty)) {
        bez_dolaczenia("zapis stron nie powiódł się (tabele zajęte), nic nie dołączono"_mz);
        return false;
    }
    // Only a known first page number leads to printing: each document collected by dolacz_strony
    // is positioned, the screen is saved to EKRAN77, and the document is printed with kind 'K'.
    if (a->znany) {
        purchasing::AliasyDowodu al;
        al.karty = t.karty;
        al.komisje = "IKOMISJE";
        al.dowody = t.dowody;
        al.obroty = t.obroty;
        for (auto rek : dokumenty) {
            wa.table(t.dowody)->go(rek);
            zapisz_ekran77();
            purchasing::JEDEN_DOWOD('K', data, false, al);
        }
    }
    return true;
}

}  // namespace torva::rux
