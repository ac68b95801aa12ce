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
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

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

Decimal liczba(const xbase::Table& t, int f, int skala) {
    return f < 0 ? Decimal(0, skala) : Decimal::from_field(t, f);
}

// The text of the rotation: days of stock with one decimal, "Brak sp"
// without sales.
std::string tekst_rotacji(Decimal zapas, Decimal sprzedaz, int dni) {
    if (sprzedaz.is_zero()) return "Brak sp";
    if (zapas.is_zero()) return Decimal(0, 1).str(7, 1);
    return Decimal::divide(zapas * Decimal::whole(dni), sprzedaz, 1).str(7, 1);
}


}  // namespace

std::optional<KartaRotacji> rotacja_karty(xbase::Table& ob, std::string_view kod, const std::string& od,
                                          const std::string& do_, const std::string& datar, Decimal iloscp2,
                                          Decimal cena_id) {
    const int f_kod = ob.field_or_throw("KOD"), f_data = ob.field_or_throw("DATA"), f_ro = ob.field_or_throw("RO"),
              f_il = ob.field_or_throw("ILOSC"), f_cd = ob.field_or_throw("CENA_D"), f_st = ob.field_or_throw("STAN"),
              f_tr = ob.field_or_throw("TRESC"), f_roz = ob.field_index("ROZNICA");
    const std::string k(kod);
    struct Ostatni {
        std::string data;
        char ro = ' ';
        Decimal stan{0, 3}, cena{0, 2};
    };
    auto czytaj = [&] {
        Ostatni o;
        o.data = ob.text(f_data);
        const std::string_view ro = ob.raw(f_ro);
        o.ro = ro.empty() ? ' ' : ro[0];
        o.stan = Decimal::from_field(ob, f_st);
        o.cena = Decimal::from_field(ob, f_cd);
        return o;
    };
    std::optional<Ostatni> ostatni;
    // The last row before the period: the starting stock when the period has none.
    ob.seek(k + od, true);
    const std::uint32_t pierwszy = ob.eof() ? 0 : ob.recno();
    if (pierwszy) ob.skip(-1);
    else ob.go_bottom();
    if (!ob.bof() && !ob.eof() && ob.raw(f_kod) == k && ob.text(f_data) < od) ostatni = czytaj();

    Decimal sprzedaz(0, 3), wartosc(0, 2), sprzedaz_dnia(0, 3), wartosc_dnia(0, 2);
    std::string dzien, restart;
    if (pierwszy) {
        for (ob.go(pierwszy); !ob.eof() && ob.raw(f_kod) == k; ob.skip()) {
            Ostatni w = czytaj();
            if (w.data > do_) break;
            if (w.data != dzien) {
                dzien = w.data;
                sprzedaz_dnia = Decimal(0, 3);
                wartosc_dnia = Decimal(0, 2);
            }
            const Decimal ilosc = Decimal::from_field(ob, f_il);
            if (ALLTRIM(ob.raw(f_tr)) == "VEDUV") {
                const Decimal v = (ilosc * w.cena).rounded(2) + liczba(ob, f_roz, 2);
                sprzedaz += ilosc;
                wartosc += v;
                sprzedaz_dnia += ilosc;
                wartosc_dnia += v;
            }
            // A delivery onto an empty stock: the sales count from its day on.
            if (restart.empty() && przychod(w.ro) && !ilosc.is_zero() && w.stan == ilosc) {
                restart = w.data;
                sprzedaz = sprzedaz_dnia;
                wartosc = wartosc_dnia;
            }
            ostatni = std::move(w);
        }
    }
    KartaRotacji k_rot;
    k_rot.kod = k;
    if (ostatni) {
        k_rot.zapas = ostatni->stan;
        k_rot.cena = ostatni->cena;
    }
    // A period reaching the last stocktaking: a card whose stock row lies
    // before it (or that has none) stands at its counted quantity.
    if (!datar.empty() && do_ >= datar &&
        (!ostatni || ostatni->data < datar || (ostatni->data == datar && !spis(ostatni->ro)))) {
        k_rot.zapas = iloscp2;
        if (iloscp2.sign() > 0) k_rot.cena = cena_id;
    }
    k_rot.sprzedaz = sprzedaz;
    k_rot.wartosc = wartosc;
    const auto p = sys::Date::parse(od), e = sys::Date::parse(do_);
    const auto r = restart.empty() ? p : sys::Date::parse(restart);
    k_rot.dni = r && e ? static_cast<int>(e->day_number() - r->day_number() + 1) : 0;
    if (!(sprzedaz.sign() > 0 || (sprzedaz.is_zero() && !k_rot.zapas.is_zero()))) return std::nullopt;
    k_rot.wartosc_zapasu = (k_rot.zapas * k_rot.cena).rounded(2);
    k_rot.rotacja = tekst_rotacji(k_rot.zapas, k_rot.sprzedaz, k_rot.dni);
    return k_rot;
}

std::optional<WynikRotacji> OBLICZ_ROTACJE(const OpcjeRotacji& o) {
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    xbase::Table* xx = tab.otworz(r.SCIEZKA + r.MAGA, r.MAGA, false);
    if (!ma || !ob || !xx) return std::nullopt;
    Polozenie p_ma(*ma), p_ob(*ob);
    std::string datar;
    if (xx->recno() == 0 || xx->eof()) xx->go_top();
    if (!xx->eof()) datar = ALLTRIM(xx->raw(xx->field_or_throw("DATAR")));
    if (!ob->set_order(r.OBROT)) return std::nullopt;
    if (!ma->set_order(o.uklad == 2 ? r.DOSTAWCAMI : r.WG_GRUP)) return std::nullopt;
    const int m_kod = ma->field_or_throw("KOD"), m_naz = ma->field_or_throw("NAZWA"),
              m_num = ma->field_or_throw("NUMER"), m_dos = ma->field_or_throw("DOSTAWCA"),
              m_p2 = ma->field_or_throw("ILOSCP2"), m_cid = ma->field_or_throw("CENA_ID");
    const std::string od = o.od.text(), do_ = o.do_.text();
    WynikRotacji w;
    w.dni = static_cast<int>(o.do_.day_number() - o.od.day_number() + 1);
    const Decimal dni = Decimal::whole(w.dni);

    std::optional<core::SavedArea> okno;
    auto& s = console::console().screen();
    const console::Attr a = console::parse_colour(o.kolor ? "GR+/GR" : "W+/B");
    if (o.pokaz) {
        core::RamkaOptions ro;
        ro.colour = o.kolor ? "GR+/GR" : "W+/B";
        ro.shadow = true;
        okno = core::RAMKA(9, 20, 13, 59, ro);
        s.put(10, 21, pad_right("       CZEKAJ", 38), a);
    }
    int pozycja = 0;
    for (const auto& z : o.zakres) {
        if (o.pokaz) {
            s.put(12, 21, pad_right(" " + ALLTRIM(z.nazwa), 38), a);
            console::console().refresh();
        }
        GrupaRotacji g;
        g.klucz = z.klucz;
        g.nazwa = z.nazwa;
        ma->set_scope(xbase::Value::of_text(z.klucz), xbase::Value::of_text(z.klucz));
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            const std::string kod(ma->raw(m_kod));
            if (kod_uslugi(kod)) continue;
            auto k = rotacja_karty(*ob, kod, od, do_, datar, Decimal::from_field(*ma, m_p2),
                                   Decimal::from_field(*ma, m_cid));
            if (!k) continue;
            k->nazwa = ma->text(m_naz);
            k->grupa = ma->text(m_num);
            k->dostawca = ma->text(m_dos);
            g.sprzedaz += k->wartosc;
            g.zapas += k->wartosc_zapasu;
            g.karty.push_back(std::move(*k));
        }
        ma->clear_scope();
        if (g.karty.empty()) continue;
        g.numer = o.uklad == 2 ? std::to_string(++pozycja) : ALLTRIM(z.klucz);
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
    if (wybor == 0) return;
    core::TabelaDoDruku d;
    d.tytul = S("ROTACJA TOWARÓW ( "_mz) + data_pokaz(o.od) + " - " + data_pokaz(o.do_) + " )";
    d.naglowek = {{"F"}, {"Z"}};
    d.bez_numerow = true;
    d.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {S("SPRZEDAŻ"_mz)}, {"ZAPAS"}, {S("WARTOŚĆ"_mz)}, {"ROTACJA"}};
    for (const auto& g : w.grupy) {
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
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    std::vector<std::string> wiersze;
    for (const auto& k : g.karty) wiersze.push_back(LADUJ_ROTACJA(k));
    core::SROD(1, " " + ALLTRIM(g.nazwa) + " ( " + data_pokaz(od) + " - " + data_pokaz(do_) + " ) ");
    // P_ROTACJA: the list keys; F10 returns.
    lista(2, 0, 22, 79, S("  KOD NAZWA TOWARU                    SPRZEDAŻ      ZAPAS    WARTOŚĆ ROTACJA"_mz), wiersze,
          S("F10 - Powrót"_mz));
    core::REST_EK(zapis);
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
            start = std::max(1, wb.pozycja);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        ROTACJA_ASO(w->grupy[static_cast<std::size_t>(wb.pozycja - 1)], o.od, o.do_);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::stock
