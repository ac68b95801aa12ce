/*
 * Finds goods with stock and a shelf life whose recent daily sales will not clear the stock within
 * that shelf life, and lists the surplus. POLICZ_NADWYZKI opens the three tables shared, reads
 * DATAR, calls LADUJ_LINIE under a wait box and passes a non-empty result to NADWYZKI. NADWYZKI
 * shows a list that can be sorted by any of its columns, and ENTER opens the turnover card of the
 * chosen good. LADUJ_LINIE makes one pass over the cards and one over the turnover, restoring the
 * orders it changes. Zamknij closes all areas on every return.
 */
#include "catalogue/best_before.h"

#include "catalogue/codes.h"
#include "catalogue/sorted_lists.h"
#include "catalogue/table_use.h"
#include "catalogue/turnover_card.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
std::string kreska() { return T("│"_mz); }

bool otworz(const std::string& plik, const std::string& alias) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    // The index is opened only when a .CDX file exists beside the table.
    op.indeks = sys::file_exists(sys::resolve_path(plik + ".CDX"));
    return core::OTWORZ_DBF(plik, true, 5, op);
}

// Widths 5, 30, 3, 9, 9 and 9, separated by one-cell rules.
std::string linia(const Nadwyzka& n) {
    return core::pad_left(core::ALLTRIM(n.kod), 5) + kreska() + core::pad_right(n.nazwa, 30) + kreska() +
           core::pad_left(std::to_string(n.termin), 3) + kreska() + n.dziennie.str(9, 3) + kreska() + n.stan.str(9, 3) +
           kreska() + n.nadwyzka.str(9, 3);
}

// NADWYZKI: the list in the order of one of its six columns.
void NADWYZKI(std::vector<Nadwyzka>& lista) {
    // Heading columns follow linia's widths: 1, 1+5+1=7, 7+30+1=38, 38+3+1=42, 42+9+1=52,
    // 52+9+1=62.
    static const int kKolumny[] = {1, 7, 38, 42, 52, 62};
    const std::vector<std::string> naglowki = {" KOD ", "            NAZWA             ", "TER", T(" ŚR.SPRZ"_mz), "  ZAPAS  ",
                                               T(" NADWYŻKA"_mz)};
    auto sortuj = [&](int kol) {
        // A stable sort, so ties keep the previous order; stock and surplus go descending, codes
        // by numeric value.
        std::stable_sort(lista.begin(), lista.end(), [kol](const Nadwyzka& a, const Nadwyzka& b) {
            switch (kol) {
            case 0: return wartosc_kodu(a.kod) < wartosc_kodu(b.kod);
            case 1: return a.nazwa < b.nazwa;
            case 2: return a.termin < b.termin;
            case 3: return a.dziennie < b.dziennie;
            case 4: return a.stan > b.stan;
            default: return a.nadwyzka > b.nadwyzka;
            }
        });
    };
    sortuj(5);
    int kolumna = 1;  // the name column shown as the sort column at the start
    int start = 1;
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, T(" TOWARY Z MOŻLIWOŚCIĄ PRZETERMINOWANIA "_mz));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(4, 0, 17, 76, ro);
    core::SavedArea pod = core::PODPO(T("ENTER:Kartoteka :→←:Kolejność :F10:Koniec"_mz), true, true);
    for (;;) {
        for (std::size_t i = 0; i < naglowki.size(); ++i)
            ekran().put(5, kKolumny[i], naglowki[i],
                        console::parse_colour(static_cast<int>(i) == kolumna ? "N/W" : "GR+/B"));
        std::vector<std::string> l;
        for (const auto& n : lista) l.push_back(linia(n));
        const auto [el, klawisz] = lista_z_klawiszami({7, 1, 16, 75}, l, start, {key::Left, key::Right});
        // Element 0 or key 0 ends the list; el is 1-based into lista.
        if (el == 0 || klawisz == 0) break;
        start = el;
        // Puts the card table on the stored record and opens its turnover card, restoring the
        // screen after.
        if (klawisz == key::Enter) {
            auto& r = core::rs();
            xbase::Table& ma = *core::obszary().table(r.KARTOTEKA);
            ma.go(lista[static_cast<std::size_t>(el - 1)].rekord);
            core::SavedArea z = core::SAVE_EK(0, 0, 24, 79);
            OBROTOWKA();
            core::REST_EK(z);
            continue;
        }
        const int nowa = kolumna + (klawisz == key::Right ? 1 : -1);
        // Moving past the first or last column only beeps; a new sort restarts at the first line.
        if (nowa < 0 || nowa > 5) {
            core::TON();
            continue;
        }
        kolumna = nowa;
        sortuj(kolumna);
        start = 1;
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

}  // namespace

std::vector<Nadwyzka> LADUJ_LINIE(std::string_view datar_t, sys::Date dzis) {
    auto& r = core::rs();
    auto& o = core::obszary();
    std::vector<Nadwyzka> out;
    xbase::Table& ma = *o.table(r.KARTOTEKA);
    xbase::Table& ob = *o.table(r.OBROT);
    const auto datar = sys::Date::parse(datar_t);
    // TERMIN, ILOSCK2 and DZISIAJ may be absent: no TERMIN gives an empty list, and a missing
    // stock field counts as zero.
    const int f_kod = ma.field_or_throw("KOD"), f_nazwa = ma.field_or_throw("NAZWA"), f_termin = ma.field_index("TERMIN"),
              f_il = ma.field_index("ILOSCK2"), f_dz = ma.field_index("DZISIAJ");
    const int o_kod = ob.field_or_throw("KOD"), o_data = ob.field_or_throw("DATA"), o_ro = ob.field_or_throw("RO"),
              o_tresc = ob.field_or_throw("TRESC"), o_il = ob.field_or_throw("ILOSC");
    if (f_termin < 0) return out;
    const std::string dzis_t = dzis.text();

    // The cards with stock and a shelf life, each with the start of its
    // window before its first turnover row is known.
    struct Karta {
        Nadwyzka n;
        std::string od;         // the window's start from the shelf life and the settlement
        std::string pierwszy;   // the first turnover row since 2000, "" none
        std::vector<std::pair<std::string, Decimal>> sprzedaz;  // register sales from `od` to before today
    };
    std::vector<Karta> karty;
    std::unordered_map<std::string, std::vector<std::size_t>> wg_kodu;
    // The order and record are saved so the caller's card position survives the file-order walk.
    const int porzadek = ma.order();
    const std::uint32_t rekord = ma.recno();
    ma.set_order(0);
    for (ma.go_top(); !ma.eof(); ma.skip()) {
        if (ma.deleted()) continue;
        const std::int64_t termin = ma.scaled(f_termin);
        if (termin <= 0) continue;
        // Stock = ILOSCK2 − DZISIAJ; only positive stock goes on.
        const Decimal stan = (f_il < 0 ? Decimal() : Decimal::from_field(ma, f_il)) -
                             (f_dz < 0 ? Decimal() : Decimal::from_field(ma, f_dz));
        if (stan.sign() <= 0) continue;
        // The window opens termin days back, at least 14, or the day after DATAR when that is
        // later; termin 10 gives today − 14, and a DATAR of today − 3 then gives today − 2.
        sys::Date od = dzis.plus_days(-std::max<std::int64_t>(termin, 14));
        if (datar && *datar >= od) od = datar->plus_days(1);
        Karta k;
        k.n.kod = ma.text(f_kod);
        k.n.nazwa = ma.text(f_nazwa);
        k.n.termin = static_cast<int>(termin);
        k.n.stan = stan;
        k.n.rekord = ma.recno();
        k.od = od.text();
        // Keyed by the raw code, so several cards with one code all collect its rows.
        wg_kodu[std::string(ma.raw(f_kod))].push_back(karty.size());
        karty.push_back(std::move(k));
    }
    ma.set_order(porzadek);
    if (rekord) ma.go(rekord);
    if (karty.empty()) return out;

    // One pass over the turnover in file order.
    const int porzadek_ob = ob.order();
    ob.set_order(0);
    for (ob.go_top(); !ob.eof(); ob.skip()) {
        const auto it = wg_kodu.find(std::string(ob.raw(o_kod)));
        if (it == wg_kodu.end()) continue;
        const std::string d(ob.raw(o_data));
        // Dates are YYYYMMDD text compared as strings; older rows count neither as sales nor as
        // first rows.
        if (d < "20000101") continue;
        // Any row of the code may set the first date; only rows counted as sales before today and
        // inside the window are collected.
        const bool sprzedaz = d < dzis_t && ob.raw(o_ro) == "r" && core::ALLTRIM(ob.raw(o_tresc)) == "VEDUV";
        for (const std::size_t i : it->second) {
            Karta& k = karty[i];
            if (k.pierwszy.empty() || d < k.pierwszy) k.pierwszy = d;
            if (sprzedaz && d >= k.od) k.sprzedaz.emplace_back(d, Decimal::from_field(ob, o_il));
        }
    }
    ob.set_order(porzadek_ob);

    for (Karta& k : karty) {
        sys::Date od = *sys::Date::parse(k.od);
        // The window opens at the later of its start and the first turnover row, so a newly traded
        // good is averaged over its own days only.
        if (const auto d = sys::Date::parse(k.pierwszy); d && *d > od) od = *d;
        const std::int64_t dni = dzis.day_number() - od.day_number();
        // A window of zero days, as when the first row is today, is skipped.
        if (dni <= 0) continue;
        const std::string od_t = od.text();
        Decimal sprzedaz;
        for (const auto& [d, il] : k.sprzedaz)
            if (d >= od_t) sprzedaz += il;
        // E.g. 28 sold over 14 days gives 2 a day; termin 10 clears 20, so stock 50 leaves a
        // surplus of 30.
        const Decimal dziennie = Decimal::divide(sprzedaz, Decimal::whole(dni), 3);
        const Decimal zejdzie = dziennie * Decimal::whole(k.n.termin);
        if (zejdzie >= k.n.stan) continue;
        k.n.dziennie = dziennie;
        k.n.nadwyzka = (k.n.stan - zejdzie).rounded(3);
        out.push_back(std::move(k.n));
    }
    return out;
}

void POLICZ_NADWYZKI() {
    auto& r = core::rs();
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    if (!otworz(r.SCIEZKA + r.MAGA, r.MAGA) || !otworz(r.SCIEZKA + r.OBROT, r.OBROT) ||
        !otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA))
        return;
    // DATAR comes from the current record of the MAGA table.
    const std::string datar = core::ALLTRIM(pole(*core::obszary().table(r.MAGA), "DATAR"));
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    std::vector<Nadwyzka> lista;
    {
        core::SavedArea z = core::RAMKA(10, 30, 12, 49, ro);
        ekran().put(11, 31, "   CZEKAJ", console::parse_colour("W+/R"));
        console::console().refresh();
        lista = LADUJ_LINIE(datar, sys::today());
        core::REST_EK(z);
    }
    if (lista.empty()) {
        core::KOMUNIK({T("BRAK TOWARÓW MOGĄCYCH SIĘ"_mz), T("PRZETERMINOWAĆ"_mz)});
        return;
    }
    NADWYZKI(lista);
}

}  // namespace torva::catalogue
