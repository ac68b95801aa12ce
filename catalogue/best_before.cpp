#include "catalogue/best_before.h"

#include "catalogue/codes.h"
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

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
std::string kreska() { return T("│"_mz); }

Decimal liczba(const xbase::Table& t, std::string_view n) {
    const int f = t.field_index(n);
    return f < 0 ? Decimal() : Decimal::from_field(t, f);
}

bool otworz(const std::string& plik, const std::string& alias) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = sys::file_exists(sys::resolve_path(plik + ".CDX"));
    return core::OTWORZ_DBF(plik, true, 5, op);
}

std::string linia(const Nadwyzka& n) {
    return core::pad_left(core::ALLTRIM(n.kod), 5) + kreska() + core::pad_right(n.nazwa, 30) + kreska() +
           core::pad_left(std::to_string(n.termin), 3) + kreska() + n.dziennie.str(9, 3) + kreska() + n.stan.str(9, 3) +
           kreska() + n.nadwyzka.str(9, 3);
}

// NADWYZKI: the list in the order of one of its six columns.
void NADWYZKI(std::vector<Nadwyzka>& lista) {
    static const int kKolumny[] = {1, 7, 38, 42, 52, 62};
    const std::vector<std::string> naglowki = {" KOD ", "            NAZWA             ", "TER", T(" ŚR.SPRZ"_mz), "  ZAPAS  ",
                                               T(" NADWYŻKA"_mz)};
    auto sortuj = [&](int kol) {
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
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = std::min(start, static_cast<int>(l.size()));
        lo.handler_fn = [&](int tryb, int, int) {
            if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
            const int k = console::console().last_key();
            if (k == key::Left || k == key::Right || k == key::Enter) {
                klawisz = k;
                return static_cast<int>(console::chooser::Select);
            }
            if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
            return static_cast<int>(console::chooser::GoOn);
        };
        const int el = console::list_chooser({7, 1, 16, 75}, l, lo);
        if (el == 0 || klawisz == 0) break;
        start = el;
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
    ob.set_order(r.OBROT);
    const auto datar = sys::Date::parse(datar_t);
    const int f_kod = ma.field_or_throw("KOD"), f_nazwa = ma.field_or_throw("NAZWA"), f_termin = ma.field_index("TERMIN");
    const int o_kod = ob.field_or_throw("KOD"), o_data = ob.field_or_throw("DATA"), o_ro = ob.field_or_throw("RO"),
              o_tresc = ob.field_or_throw("TRESC"), o_il = ob.field_or_throw("ILOSC");
    if (f_termin < 0) return out;
    const std::string dzis_t = dzis.text();
    ma.set_order(0);
    for (ma.go_top(); !ma.eof(); ma.skip()) {
        if (ma.deleted()) continue;
        const std::int64_t termin = ma.scaled(f_termin);
        if (termin <= 0) continue;
        const Decimal stan = liczba(ma, "ILOSCK2") - liczba(ma, "DZISIAJ");
        if (stan.sign() <= 0) continue;
        sys::Date od = dzis.plus_days(-std::max<std::int64_t>(termin, 14));
        if (datar && *datar >= od) od = datar->plus_days(1);
        const std::string kod = ma.text(f_kod);
        // the card's first turnover row since 2000
        ob.seek(kod + "20000101", true);
        if (!ob.eof() && ob.raw(o_kod) == kod)
            if (const auto d = sys::Date::parse(ob.text(o_data)); d && *d > od) od = *d;
        const std::int64_t dni = dzis.day_number() - od.day_number();
        if (dni <= 0) continue;
        Decimal sprzedaz;
        const std::string od_t = od.text();
        for (ob.seek(kod + od_t, true); !ob.eof() && ob.raw(o_kod) == kod; ob.skip()) {
            const std::string d = ob.text(o_data);
            if (d >= dzis_t) break;
            if (ob.raw(o_ro) == "r" && core::ALLTRIM(ob.raw(o_tresc)) == "VEDUV") sprzedaz += Decimal::from_field(ob, o_il);
        }
        const Decimal dziennie = Decimal::divide(sprzedaz, Decimal::whole(dni), 3);
        const Decimal zejdzie = dziennie * Decimal::whole(termin);
        if (zejdzie >= stan) continue;
        Nadwyzka n;
        n.kod = kod;
        n.nazwa = ma.text(f_nazwa);
        n.termin = static_cast<int>(termin);
        n.dziennie = dziennie;
        n.stan = stan;
        n.nadwyzka = (stan - zejdzie).rounded(3);
        n.rekord = ma.recno();
        out.push_back(std::move(n));
    }
    return out;
}

void POLICZ_NADWYZKI() {
    auto& r = core::rs();
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all(); }
    } zamknij;
    if (!otworz(r.SCIEZKA + r.MAGA, r.MAGA) || !otworz(r.SCIEZKA + r.OBROT, r.OBROT) ||
        !otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA))
        return;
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
        core::KOMUNIK({T("BRAK TOWARÓW MOGĄCYCH SIĘ"_mz), "PRZETERMINOWAĆ"});
        return;
    }
    NADWYZKI(lista);
}

}  // namespace torva::catalogue
