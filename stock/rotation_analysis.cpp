/*
 * Computes stock rotation, the days that the stock would last at the period's sales rate, for each
 * card, each group of cards and overall, using the turnover table. OBLICZ_ROTACJE opens the card,
 * turnover and shop tables and gathers the cards of each selected group. It then runs zbierz once
 * over the turnover for all of those cards, turns each card's state into a line with wynik_karty,
 * and sums sales value and stock value per group and overall. The result feeds a group list, a
 * per-group card list and a printout. rotacja_karty does the same for a single card, and
 * rotacja_grupy_sklepu wraps one group for purchasing, with a callback that shows its cards.
 */
#include "stock/rotation_analysis.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/turnover_pass.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <memory>
#include <unordered_map>

namespace torva::stock {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);

bool spis(char ro) { return ro == 's' || ro == 'S'; }
bool przychod(char ro) { return ro == 'p' || ro == 'P'; }

// A negative field index means the table lacks the field, and the result is then zero at the
// requested scale.
Decimal liczba(const xbase::Table& t, int f, int skala) {
    return f < 0 ? Decimal(0, skala) : Decimal::from_field(t, f);
}

// The text of the rotation: days of stock with one decimal, "Brak sp"
// without sales.
std::string tekst_rotacji(Decimal zapas, Decimal sprzedaz, int dni) {
    // With no sales the text is "Brak sp" even when there is stock, and with zero stock it is 0.0.
    // Otherwise it is stock times days over sales: a stock of 20 with 10 sold over 30 days gives
    // 60.0.
    if (sprzedaz.is_zero()) return "Brak sp";
    if (zapas.is_zero()) return Decimal(0, 1).str(7, 1);
    return Decimal::divide(zapas * Decimal::whole(dni), sprzedaz, 1).str(7, 1);
}


}  // namespace

namespace {

// Per card: the last row before the period, the last row in it, the first
// delivery onto an empty stock in it, and the sales counted.
struct StanKarty {
    std::optional<WierszRuchu> przed, ostatni;
    std::optional<MiejsceRuchu> restart_m;
    std::string restart;  // its date
    Decimal sprzedaz{0, 3}, wartosc{0, 2};
};

// Two passes over the turnover in record order: the last rows and the
// restarting delivery of each card wanted, then its sales from the restart's
// day (or the period's start) on.
void zbierz(xbase::Table& ob, const std::string& od, const std::string& do_,
            std::unordered_map<std::string, StanKarty>& karty) {
    const PolaObrotu p = pola_obrotu(ob);
    Polozenie polozenie(ob);
    ob.set_order(0);
    for (ob.go_top(); !ob.eof(); ob.skip()) {
        // Only cards placed in the map beforehand are followed. Dates are compared as yyyymmdd
        // text, which orders them by day.
        auto it = karty.find(std::string(ob.raw(p.kod)));
        if (it == karty.end()) continue;
        const std::string_view data = ob.raw(p.data);
        if (data > do_) continue;
        WierszRuchu w = wiersz_ruchu(ob, p);
        StanKarty& s = it->second;
        if (data < od) {
            // Of the rows before the period, only the one furthest by position m is kept, which
            // gives the stock that stood when the period began.
            if (!s.przed || s.przed->m < w.m) s.przed = std::move(w);
            continue;
        }
        const Decimal ilosc = Decimal::from_field(ob, p.il);
        // A delivery counts as a restart when its quantity is non-zero and equals the running
        // stock after it, so the stock was zero just before. For example, stock 0 followed by a
        // delivery of 12 leaves stan at 12. The earliest such delivery by m wins.
        if (przychod(w.ro) && !ilosc.is_zero() && w.stan == ilosc && (!s.restart_m || w.m < *s.restart_m)) {
            s.restart_m = w.m;
            s.restart = w.data;
        }
        if (!s.ostatni || s.ostatni->m < w.m) s.ostatni = std::move(w);
    }
    for (ob.go_top(); !ob.eof(); ob.skip()) {
        const std::string_view data = ob.raw(p.data);
        // The second pass counts only rows inside the period whose kind, trimmed, is "VEDUV".
        if (data < od || data > do_ || ALLTRIM(ob.raw(p.tr)) != "VEDUV") continue;
        auto it = karty.find(std::string(ob.raw(p.kod)));
        if (it == karty.end()) continue;
        StanKarty& s = it->second;
        // Sales dated before the restart's day are skipped, while sales on that same day still
        // count, so the sales and the day count both start on that day.
        if (!s.restart.empty() && data < s.restart) continue;
        const Decimal ilosc = Decimal::from_field(ob, p.il);
        s.sprzedaz += ilosc;
        // Each sale's value is its quantity times its price, rounded to 2 places, plus the roz
        // field when the table has it.
        s.wartosc += (ilosc * Decimal::from_field(ob, p.cd)).rounded(2) + liczba(ob, p.roz, 2);
    }
}

std::optional<KartaRotacji> wynik_karty(const StanKarty& s, std::string_view kod, const std::string& od,
                                        const std::string& do_, const std::string& datar, Decimal iloscp2,
                                        Decimal cena_id) {
    KartaRotacji k;
    k.kod = std::string(kod);
    // Stock and price come from the last row in the period, or else from the last row before it. A
    // card with no rows keeps zero for both.
    const std::optional<WierszRuchu>& ostatni = s.ostatni ? s.ostatni : s.przed;
    if (ostatni) {
        k.zapas = ostatni->stan;
        k.cena = ostatni->cena;
    }
    // A period reaching the last stocktaking: a card whose stock row lies
    // before it (or that has none) stands at its counted quantity.
    if (!datar.empty() && do_ >= datar &&
        (!ostatni || ostatni->data < datar || (ostatni->data == datar && !spis(ostatni->ro)))) {
        // A price is taken from cena_id only for a positive counted quantity; otherwise the last
        // row's price stays.
        k.zapas = iloscp2;
        if (iloscp2.sign() > 0) k.cena = cena_id;
    }
    k.sprzedaz = s.sprzedaz;
    k.wartosc = s.wartosc;
    const auto p = sys::Date::parse(od), e = sys::Date::parse(do_);
    const auto r = s.restart.empty() ? p : sys::Date::parse(s.restart);
    // Days run inclusively from the restart (or the period's start) to its end, so the 10th to the
    // 31st gives 22. The count is 0 if either date fails to parse.
    k.dni = r && e ? static_cast<int>(e->day_number() - r->day_number() + 1) : 0;
    // A card is kept only with positive sales, or with no sales and a non-zero stock. Negative
    // sales, or no sales and no stock, give nothing.
    if (!(k.sprzedaz.sign() > 0 || (k.sprzedaz.is_zero() && !k.zapas.is_zero()))) return std::nullopt;
    k.wartosc_zapasu = (k.zapas * k.cena).rounded(2);
    k.rotacja = tekst_rotacji(k.zapas, k.sprzedaz, k.dni);
    return k;
}

}  // namespace

std::optional<KartaRotacji> rotacja_karty(xbase::Table& ob, std::string_view kod, const std::string& od,
                                          const std::string& do_, const std::string& datar, Decimal iloscp2,
                                          Decimal cena_id) {
    std::unordered_map<std::string, StanKarty> karty;
    // Inserting the code makes it the only card in the map, so begin() is its state.
    karty[std::string(kod)];
    zbierz(ob, od, do_, karty);
    return wynik_karty(karty.begin()->second, kod, od, do_, datar, iloscp2, cena_id);
}

std::optional<WynikRotacji> OBLICZ_ROTACJE(const OpcjeRotacji& o) {
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    xbase::Table* xx = tab.otworz(r.SCIEZKA + r.MAGA, r.MAGA, false);
    if (!ma || !ob || !xx) return std::nullopt;
    std::string datar;
    // The shop table's first record supplies the stocktaking date. Without a record datar stays
    // empty, and wynik_karty then ignores the counted quantities.
    if (xx->recno() == 0 || xx->eof()) xx->go_top();
    if (!xx->eof()) datar = ALLTRIM(xx->raw(xx->field_or_throw("DATAR")));
    const std::string od = o.od.text(), do_ = o.do_.text();
    WynikRotacji w;
    // The period length is inclusive: the 1st to the 31st gives 31.
    w.dni = static_cast<int>(o.do_.day_number() - o.od.day_number() + 1);
    const Decimal dni = Decimal::whole(w.dni);

    std::optional<core::SavedArea> okno;
    if (o.pokaz) {
        core::RamkaOptions ro;
        ro.colour = o.kolor ? "GR+/GR" : "W+/B";
        ro.shadow = true;
        okno = core::RAMKA(9, 20, 12, 59, ro);
        console::console().screen().put(10, 21, pad_right("       CZEKAJ", 38),
                                        console::parse_colour(o.kolor ? "GR+/GR" : "W+/B"));
        console::console().refresh();
    }
    // The cards of the groups (suppliers) in range, each group's by name.
    const std::vector<std::vector<KartaZakresu>> karty = karty_zakresu(*ma, o.uklad, o.zakres);
    std::unordered_map<std::string, StanKarty> stany;
    for (const auto& g : karty)
        for (const auto& k : g) stany[k.kod];
    zbierz(*ob, od, do_, stany);
    int pozycja = 0;
    // karty[i] holds the cards of o.zakres[i], so both are indexed together.
    for (std::size_t i = 0; i < o.zakres.size(); ++i) {
        GrupaRotacji g;
        g.klucz = o.zakres[i].klucz;
        g.nazwa = o.zakres[i].nazwa;
        for (const auto& kz : karty[i]) {
            auto k = wynik_karty(stany[kz.kod], kz.kod, od, do_, datar, kz.iloscp2, kz.cena_id);
            if (!k) continue;
            k->nazwa = kz.nazwa;
            k->grupa = kz.grupa;
            k->dostawca = kz.dostawca;
            // Group totals add the cards' sales value and stock value, not their quantities.
            g.sprzedaz += k->wartosc;
            g.zapas += k->wartosc_zapasu;
            g.karty.push_back(std::move(*k));
        }
        // Groups without a kept card are left out, so list positions count only the groups shown.
        if (g.karty.empty()) continue;
        // In layout 2 the groups are numbered 1, 2, 3 in the order they are kept; otherwise the
        // trimmed group key is used as the number.
        g.numer = o.uklad == 2 ? std::to_string(++pozycja) : ALLTRIM(g.klucz);
        // Group and overall rotation use the full period length for days, not the per-card restart
        // days.
        g.rotacja = Decimal::divide(g.zapas * dni, g.sprzedaz, 1);
        w.sprzedaz += g.sprzedaz;
        w.zapas += g.zapas;
        w.grupy.push_back(std::move(g));
    }
    w.rotacja = Decimal::divide(w.zapas * dni, w.sprzedaz, 1);
    if (okno) core::REST_EK(*okno);
    return w;
}

namespace {

// LADUJ_ROTACJA: one card's line.
std::string LADUJ_ROTACJA(const KartaRotacji& k) {
    return pad_left(ALLTRIM(k.kod), 5) + kKreska + pad_right(k.nazwa, 30).substr(0, 30) + kKreska +
           k.sprzedaz.str(10, 3) + kKreska + k.zapas.str(10, 3) + kKreska + k.wartosc.str(10, 2) + kKreska +
           pad_left(k.rotacja, 7);
}

std::string wiersz_grupy(const GrupaRotacji& g) {
    return pad_left(g.numer, 3) + kKreska + pad_right(ALLTRIM(g.nazwa), 24).substr(0, 24) + kKreska +
           g.sprzedaz.str(12, 2) + kKreska + g.zapas.str(12, 2) + kKreska + g.rotacja.str(10, 1);
}

// The printout: the groups with their cards (all, or only those with a stock).
void drukuj(const WynikRotacji& w, const OpcjeRotacji& o) {
    const int wybor = male_menu(8, 24, S("    ZDECYDUJ CO DRUKOWAĆ"_mz),
                                {o.uklad == 2 ? S(" KOMPLETNE ZESTAWIENIE      "_mz)
                                              : S(" DRUKOWAĆ KOMPLET GRUP STAT."_mz),
                                 S(" DRUKOWAĆ TYLKO Z ZAPASAMI  "_mz)});
    // 0 means the menu was left; 1 prints every card, and 2 prints only cards with a non-zero
    // stock.
    if (wybor == 0) return;
    core::TabelaDoDruku d;
    d.tytul = S("ROTACJA TOWARÓW ( "_mz) + data_pokaz(o.od) + " - " + data_pokaz(o.do_) + " )";
    d.naglowek = {{"F"}, {"Z"}};
    d.bez_numerow = true;
    d.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {S("SPRZEDAŻ"_mz)}, {"ZAPAS"}, {S("WARTOŚĆ"_mz)}, {"ROTACJA"}};
    for (const auto& g : w.grupy) {
        // The group's line leaves the third column empty and puts the group's stock value before
        // its sales value.
        d.wiersze.push_back(pad_left(g.numer, 5) + kKreska + pad_right(ALLTRIM(g.nazwa), 30).substr(0, 30) + kKreska +
                            pad_left("", 10) + kKreska + g.zapas.str(10, 2) + kKreska + g.sprzedaz.str(10, 2) +
                            kKreska + g.rotacja.str(7, 1));
        for (const auto& k : g.karty)
            if (wybor == 1 || !k.zapas.is_zero()) d.wiersze.push_back(LADUJ_ROTACJA(k));
    }
    d.sumy = {{"RAZEM", "", "", w.zapas.str(10, 2), w.sprzedaz.str(10, 2), w.rotacja.str(7, 1)}};
    core::DRUKUJ_TAB(d);
}

}  // namespace

void ROTACJA_ASO(const GrupaRotacji& g, const sys::Date& od, const sys::Date& do_) {
    // The whole screen is saved so that the card list can be drawn over the group list and then
    // removed.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    std::vector<std::string> wiersze;
    for (const auto& k : g.karty) wiersze.push_back(LADUJ_ROTACJA(k));
    console::console().screen().fill({1, 0, 1, 79}, ' ', console::parse_colour("W/N"));
    core::SROD(1, " " + ALLTRIM(g.nazwa) + " ( " + data_pokaz(od) + " - " + data_pokaz(do_) + " ) ");
    // P_ROTACJA: the list keys; F10 returns.
    lista(2, 0, 22, 79, S("  KOD NAZWA TOWARU                    SPRZEDAŻ      ZAPAS    WARTOŚĆ ROTACJA"_mz), wiersze,
          S("F10 - Powrót"_mz));
    core::REST_EK(zapis);
}

std::optional<purchasing::RotacjaGrupySklepu> rotacja_grupy_sklepu(const sys::Date& od, const sys::Date& do_,
                                                                   const std::string& numer, const std::string& nazwa) {
    OpcjeRotacji o;
    o.od = od;
    o.do_ = do_;
    o.uklad = 1;
    o.zakres = {{numer, nazwa}};
    o.pokaz = true;
    o.kolor = true;
    auto w = OBLICZ_ROTACJE(o);
    if (!w) return std::nullopt;
    purchasing::RotacjaGrupySklepu r;
    // With no group kept, the result has zero totals and no card callback.
    if (w->grupy.empty()) return r;
    auto g = std::make_shared<GrupaRotacji>(std::move(w->grupy.front()));
    r.sprzedaz = g->sprzedaz;
    r.zapas = g->zapas;
    r.rotacja = g->rotacja;
    r.karty = g->karty.size();
    // The callback holds the group through a shared pointer and holds the dates by value, so it
    // still works after this function returns.
    r.towary = [g, od, do_] { ROTACJA_ASO(*g, od, do_); };
    return r;
}

void ROTACJA_TOWAROW() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, S(" ROTACJA TOWARÓW "_mz));
    OpcjeRotacji o;
    if (!okres(3, o.od, o.do_)) {
        core::REST_EK(zapis);
        return;
    }
    const auto zakres = zakres_danych();
    if (!zakres) {
        core::REST_EK(zapis);
        return;
    }
    o.uklad = zakres->uklad;
    o.zakres = zakres->pozycje;
    o.pokaz = true;
    const auto w = OBLICZ_ROTACJE(o);
    if (!w) {
        core::REST_EK(zapis);
        return;
    }
    if (w->grupy.empty()) {
        core::KOMUNIK({"Brak danych"});
        core::REST_EK(zapis);
        return;
    }
    // ROTACJA_DNI: the groups' list with the totals below it.
    std::vector<std::string> wiersze;
    for (const auto& g : w->grupy) wiersze.push_back(wiersz_grupy(g));
    auto& s = console::console().screen();
    // start carries the highlighted position from one pass of the list to the next.
    int start = 1;
    for (;;) {
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, " " + data_pokaz(o.od) + " - " + data_pokaz(o.do_) + " ");
        s.put(21, 6, pad_right("RAZEM", 28) + kKreska + w->sprzedaz.str(12, 2) + kKreska + w->zapas.str(12, 2) + kKreska +
                         w->rotacja.str(10, 1),
              console::parse_colour("GR+/N"));
        const WyborListy wb =
            lista(2, 5, 19, 74,
                  o.uklad == 2 ? S(" Lp         Dostawca            Sprzedaż        Zapas       Rotacja"_mz)
                               : S(" Nr    Nazwy grupy towarów      Sprzedaż        Zapas       Rotacja"_mz),
                  wiersze, S("ENTER:Lista towarów :F2:Wydruk zest. :F10:Koniec"_mz), {key::F2}, start);
        if (wb.klawisz == key::F2) {
            drukuj(*w, o);
            // After printing, the list reopens on the same group, at position 1 at the least.
            start = std::max(1, wb.pozycja);
            continue;
        }
        // Position 0 means the list was left, which ends the screen.
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        // List positions are 1-based, so position 1 shows the first group's cards.
        ROTACJA_ASO(w->grupy[static_cast<std::size_t>(wb.pozycja - 1)], o.od, o.do_);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::stock
