/*
 * Finds the current shop's cards that today's sales have sold out and browses them as a list.
 * towary_do_zera opens the card register and HISTORIA under their own aliases, walks every card,
 * and looks up the day's receipt lines of each card it keeps. It then closes both aliases and
 * reselects the area that was selected before. DO_ZERA formats the result into fixed-width rows
 * for a framed list.
 */
#include "statistics/sold_out.h"

#include "console/colour.h"
#include "console/console.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "statistics/accent_list.h"
#include "statistics/report_kit.h"
#include "statistics/shop_records.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

namespace torva::statistics {

using namespace text::literals;
using core::Decimal;

namespace {

// A table of the current shop opened shared under its own alias.
xbase::Table* otworz_dz(const std::string& plik, const std::string& alias, const char* porzadek) {
    auto& wa = core::obszary();
    // A table already open under the alias is closed first, which frees the alias for the open
    // below.
    if (int a = wa.area_of(alias)) wa.close(a);
    xbase::Table* t = otworz_raport(plik, {.alias = alias, .indeks = porzadek != nullptr});
    if (!t) return nullptr;
    // A table whose order cannot be set is closed again and reported as not opened.
    if (porzadek && !t->set_order(porzadek)) {
        wa.close(wa.area_of(alias));
        return nullptr;
    }
    return t;
}

void zamknij_dz(const char* alias) {
    auto& wa = core::obszary();
    if (int a = wa.area_of(alias)) wa.close(a);
}

}  // namespace

std::vector<TowarDoZera> towary_do_zera(const std::string& dzis) {
    std::vector<TowarDoZera> out;
    auto& wa = core::obszary();
    const int bylo = wa.selected();
    const auto& r = core::rs();
    xbase::Table* ma = otworz_dz(r.SCIEZKA + r.KARTOTEKA, "DZ_KART", nullptr);
    xbase::Table* h = ma ? otworz_dz(r.SCIEZKA + "HISTORIA", "DZ_HIST", "H_10") : nullptr;
    if (ma && h) {
        const int fk = ma->field_or_throw("KOD"), fb = ma->field_or_throw("KOD_KASA"), fn = ma->field_or_throw("NAZWA"),
                  fs = ma->field_or_throw("ILOSCK2"), fd = ma->field_or_throw("DZISIAJ");
        const int hg = h->field_or_throw("GODZINA");
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            const Decimal dzisiaj = Decimal::from_field(*ma, fd);
            // A card is kept only when it sold today and its stock less today's sale is zero.
            // DZISIAJ 3 with ILOSCK2 3 gives 0 and is kept; ILOSCK2 5 gives 2 and is passed over.
            if (dzisiaj.is_zero() || !(Decimal::from_field(*ma, fs) - dzisiaj).is_zero()) continue;
            TowarDoZera t{core::ALLTRIM(ma->raw(fk)), std::string(ma->raw(fb)), std::string(ma->raw(fn)), dzisiaj, {}};
            // A blank barcode is not looked up, because an empty code would walk every line of the
            // day. Each line found overwrites godzina, so the latest time stays.
            if (!core::ALLTRIM(t.kod_kasa).empty())
                linie_towaru(*h, dzis, t.kod_kasa, [&](const xbase::Table& x) { t.godzina = std::string(x.raw(hg)); });
            t.kod_kasa = core::ALLTRIM(t.kod_kasa);
            out.push_back(std::move(t));
        }
    }
    // Both closes run even when an open failed; an alias that is not open is left alone.
    zamknij_dz("DZ_HIST");
    zamknij_dz("DZ_KART");
    wa.select(bylo);
    return out;
}

void DO_ZERA() {
    const std::vector<TowarDoZera> t = towary_do_zera(sys::today().text());
    if (t.empty()) {
        core::KOMUNIK({std::string("Brak takich towarów"_mz)});
        return;
    }
    std::vector<std::string> w;
    for (const auto& x : t)
        w.push_back(core::pad_left(x.kod, 5) + kK + core::pad_right(x.nazwa, 30).substr(0, 30) + kK +
                    devices::obraz_z(x.dzisiaj, "99999.999") + kK +
                    (x.godzina.size() == 4 ? x.godzina.substr(0, 2) + ":" + x.godzina.substr(2, 2) : std::string(5, ' ')));
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(3, 11, 21, 66, ro);
    auto& e = console::console().screen();
    e.put(4, 12, std::string(" KOD              NAZWA              SPRZEDAŻ GODZ."_mz), console::parse_colour("W+/B"));
    core::PODPO(std::string("F10 - Powrót"_mz));
    UkladListy u;
    u.gora = 6;
    u.lewa = 12;
    u.wierszy = 13;
    u.szerokosc = 52;
    u.kolor = "W+/B";
    u.kolor_kursora = "N/W";
    u.pozycja_wiersz = 20;
    u.pozycja_kolumna = 48;
    // The rows were built in t's order, so row i belongs to t[i].
    u.przy_ruchu = [&](std::size_t i) {
        e.put(20, 13, core::pad_right(std::string("Kod kreskowy: ") + t[i].kod_kasa, 33), console::parse_colour("GR+/B"));
    };
    ListaAkcentowana l(u, w);
    l.przegladaj();
}

}  // namespace torva::statistics
