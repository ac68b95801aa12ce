/*
 * Reviews the returned receipt positions of a period across the shops of the communication list,
 * or prints one shop's returns. The summary runs dla_sklepow over the shops. For each shop it
 * opens the goods cards, the code table, DOWODY and, when its file exists, ZWROTY, and fills one
 * SklepZwrotow. After the run it shows each shop's value, share and position count in a list that
 * can be sorted, and Enter there opens that shop's positions in date order, with an F2 printout.
 * The one-shop printout switches to the chosen shop, calls the sales printout routine and switches
 * back.
 */
#include "statistics/returns_review.h"

#include "statistics/accent_list.h"
#include "statistics/choosers.h"
#include "statistics/period.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"
#include "statistics/shop_records.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "purchasing/chain_screens.h"
#include "sales/goods_lookup.h"
#include "sales/receipt_returns.h"
#include "stock/analysis_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;
using devices::obraz_z;

namespace {

// The goods cards and the code table of the current shop, for the names.
bool otworz_towary() {
    const auto& r = core::rs();
    if (!otworz_wspolnie(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA)) return false;
    // The code table is taken from the shop's folder when its KODY.DBF is there, otherwise under
    // the bare name "KODY". The cards are opened first, and false comes back as soon as either
    // table fails.
    return otworz_wspolnie(sys::file_exists(sys::resolve_path(r.SCIEZKA + "KODY.DBF")) ? r.SCIEZKA + "KODY" : "KODY", "KODY");
}

// One returned line with a nonzero quantity. data is the raw date field and is used only for
// sorting; wiersz is the finished list row; wartosc is quantity times price at two decimals.
struct Pozycja {
    std::string data, wiersz;
    Decimal wartosc{0, 2};
};

// wartosc comes from the shop's ZWROT documents, not from its positions. pozycji counts every
// return line of the period, zero-quantity ones included, while pozycje holds only the nonzero
// ones, so a shop can count positions yet have none to show.
struct SklepZwrotow {
    std::string nazwa;
    Decimal wartosc{0, 2};
    long pozycji = 0;
    std::vector<Pozycja> pozycje;
};

// A quantity of 9.3 with its zero decimals blanked.
std::string ilosc(const Decimal& v) {
    std::string s = v.str(9, 3);
    // Four characters are replaced by four spaces so the width stays 9 and the columns line up,
    // e.g. "    5.000" becomes "    5    ".
    if (s.ends_with(".000")) s.replace(s.size() - 4, 4, "    ");
    return s;
}

void wydruk_ze_sklepu() {
    // Both no choice (0) and the all-shops choice end at once, because this printout covers a
    // single shop.
    const int n = core::WYBIERZ_SKLEP(false, false, 1);
    if (n == 0 || n == core::kWszystkieSklepy) return;
    const auto& r = core::rs();
    // The shop that was current is switched back to after CLOSE_DATA, but only when its number was
    // positive. CLOSE_DATA runs whenever the switch succeeded, even when a table failed to open.
    const int byl = r.NRMAG;
    if (core::ZMIENNE(r.TAB_S[static_cast<std::size_t>(n - 1)].numer)) {
        if (otworz_wspolnie(r.SCIEZKA + "HISTORIA", "HISTORIA") && otworz_wspolnie(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA)) {
            core::obszary().table(r.KARTOTEKA)->set_order(r.KODY_KASA);
            sales::WYDRUK_REKLAMACJI();
        }
        core::CLOSE_DATA();
    }
    if (byl > 0) core::ZMIENNE(byl);
}

// A shop's positions sorted by date; F2 prints them.
void pozycje_sklepu(const SklepZwrotow& s, const std::string& okres_t) {
    std::vector<Pozycja> p = s.pozycje;
    // Sorts a copy by the raw date text; the stable sort keeps lines of the same date in the order
    // they were read, and the shop's own order is left for the next Enter.
    std::stable_sort(p.begin(), p.end(), [](const Pozycja& a, const Pozycja& b) { return a.data < b.data; });
    std::vector<std::string> w;
    for (const auto& x : p) w.push_back(x.wiersz);
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    int start = 1;
    for (;;) {
        int klawisz = 0;
        const int n = purchasing::lista_w_ramce(
            3, 0, 21, 79, S("  DATA  │     KOD     │NAZWA TOWARU              │  CENA  │  ILOŚĆ  │WARTOŚĆ"_mz), w,
            S(":F2:Wydruk   :F10:Powrót"_mz), start, {key::F2}, &klawisz);
        if (n == 0) break;
        // The list reopens on the row it was left at; Enter only redraws the list, and F2 prints
        // all rows, not just the current one.
        start = n;
        if (klawisz != key::F2) continue;
        core::TabelaDoDruku d;
        d.szerokosc = 75;
        d.tytul = "ZWROTY / REKLAMACJE";
        d.naglowek = {{"F"}, {" " + s.nazwa + " " + okres_t}};
        d.tytuly_kolumn = {{"DATA"}, {"KOD"}, {"TOWAR"}, {"CENA"}, {S("ILOŚĆ"_mz)}, {S("WARTOŚĆ"_mz)}};
        d.wiersze = w;
        core::DRUKUJ_TAB(d);
    }
    core::REST_EK(pod);
}

void zestawienie_ogolne() {
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, S(" Zestawienie zwrotów / reklamacji "_mz));
    ZasadyOkresu z;
    z.tekst = " Okres od            do            ";
    std::string od, do_;
    if (!okres(z, od, do_)) {
        core::REST_EK(caly);
        return;
    }
    std::vector<SklepZwrotow> sklepy;
    const PetlaSklepow p = petla_sklepow(ListaSklepow::Lacznosc, GdyNieOtwarta::Zakoncz);
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        const auto& r = core::rs();
        // A shop whose sales never made its returns table has no returns.
        const bool zwroty = sys::file_exists(sys::resolve_path(r.SCIEZKA + "ZWROTY.DBF"));
        // Returning false for the shop when the goods, DOWODY or an existing ZWROTY table does not
        // open.
        if (!otworz_towary() || (zwroty && !otworz_wspolnie(r.SCIEZKA + "ZWROTY", "ZWROTY")) ||
            !otworz_wspolnie(r.SCIEZKA + "DOWODY", "DOWODY"))
            return false;
        SklepZwrotow sk;
        sk.nazwa = s.nazwa;
        xbase::Table* d = core::obszary().table("DOWODY");
        const int f_t = d->field_or_throw("TOWARY_D");
        // The shop's value is the negated sum of TOWARY_D over its "ZWROT" documents of the
        // period.
        dowody_kontrahenta(*d, "ZWROT", od, do_, [&](const xbase::Table& x) { sk.wartosc -= Decimal::from_field(x, f_t); });
        xbase::Table* zw = zwroty ? core::obszary().table("ZWROTY") : nullptr;
        // A shop without a ZWROTY table is still listed, with its document value and no positions.
        if (!zw) {
            core::CLOSE_DATA();
            sklepy.push_back(std::move(sk));
            return true;
        }
        const int z_d = zw->field_or_throw("DATA_ZW"), z_kod = zw->field_or_throw("KOD"),
                  z_c = zw->field_or_throw("CENA"), z_il = zw->field_or_throw("ILOSC_ZW");
        xbase::Table* ma = core::obszary().table(r.KARTOTEKA);
        zwroty_dni(*zw, od, do_, [&](const xbase::Table& x) {
            const std::string data(x.raw(z_d));
            // Counted before the zero-quantity check, so a zero line raises the count but produces
            // no row.
            ++sk.pozycji;
            const Decimal il = Decimal::from_field(x, z_il);
            if (il.is_zero()) return;
            const Decimal cena = Decimal::from_field(x, z_c);
            const std::string kod(x.raw(z_kod));
            // A line whose code finds a card shows the card's code and name; otherwise it shows
            // its own code and an empty name.
            const bool jest = sales::SZUKAJ_W_MA(kod);
            const std::string kod_karty = jest ? core::pole(*ma, "KOD") : kod;
            const std::string nazwa = jest ? core::pole(*ma, "NAZWA") : "";
            Pozycja po;
            po.data = data;
            po.wartosc = (il * cena).rounded(2);
            // The date without its first two characters, then code cut or padded to 13, name to
            // 26, price 8.2, quantity with blanked zero decimals, and value 8.2.
            po.wiersz = stock::data_pokaz(data).substr(2) + kK + core::pad_right(core::ALLTRIM(kod_karty), 13).substr(0, 13) +
                        kK + core::pad_right(core::ALLTRIM(nazwa), 26).substr(0, 26) + kK + cena.str(8, 2) + kK + ilosc(il) +
                        kK + po.wartosc.str(8, 2);
            sk.pozycje.push_back(std::move(po));
        });
        core::CLOSE_DATA();
        sklepy.push_back(std::move(sk));
        return true;
    });
    // A run that ended early shows nothing; only the screen is restored.
    if (wynik.zakonczona) {
        core::REST_EK(caly);
        return;
    }
    Decimal razem{0, 2};
    long pozycji = 0;
    for (const auto& s : sklepy) {
        razem += s.wartosc;
        pozycji += s.pozycji;
    }
    std::vector<std::string> w;
    // Share is value times 100 over the total at two decimals, e.g. 250 of 1000 gives 25.00; the
    // total row always shows 100.00.
    for (const auto& s : sklepy)
        w.push_back(" " + core::pad_right(s.nazwa, 19).substr(0, 19) + kK + obraz_z(s.wartosc, "9999 999.99") + kK +
                    obraz_z(Decimal::divide(s.wartosc * kSto, razem, 2), "999.99") + kK +
                    obraz_z(Decimal::whole(s.pozycji), "99999"));
    const std::string okres_t = S(" OKRES ") + stock::data_pokaz(od) + " - " + stock::data_pokaz(do_) + " ";
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, okres_t);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(3, 14, 21, 64, ro);
    ekr.put(4, 15, S(" VEDUV              │    WARTOŚĆ│UDZIAŁ│?POZ."_mz), tlo);
    ekr.put(20, 15, core::pad_right(" RAZEM", 20) + kK + obraz_z(razem, "9999 999.99") + kK + "100.00" + kK +
                        obraz_z(Decimal::whole(pozycji), "99999"),
            console::parse_colour("GR+/BG"));
    core::PODPO(S("ENTER:Pozycje sklepu   :←→:Kolumna   :F10:Koniec"_mz));
    // Four columns: the list order, then value, share and positions
    // descending with the shops without positions last in list order.
    const KolumnaListy kolumny[] = {
        {0, 20}, {21, 11, Porzadek::Malejaco, true}, {33, 6, Porzadek::Malejaco, true}, {40, 5, Porzadek::Malejaco, true}};
    // kolumna counts from 1 into kolumny and starts on the list order; the offsets 0, 21, 33 and
    // 40 match the fields of each row.
    int kolumna = 1;
    std::size_t na = 0;
    for (;;) {
        // Rows are sorted again on every pass; kolejnosc holds indices that serve both w and
        // sklepy.
        std::vector<std::size_t> kolejnosc = sortuj_wiersze(w, kolumny[kolumna - 1]);
        // After the sort, shops without positions move to the end while the sorted order within
        // each group is kept. Column 1 stays in pure list order.
        if (kolumna > 1)
            std::stable_partition(kolejnosc.begin(), kolejnosc.end(), [&](std::size_t i) { return sklepy[i].pozycji > 0; });
        std::vector<std::string> widoczne;
        for (std::size_t i : kolejnosc) widoczne.push_back(w[i]);
        UkladListy u;
        u.gora = 5;
        u.lewa = 15;
        u.wierszy = 14;
        u.szerokosc = 46;
        u.kolor = "W+/B";
        u.kolumny = {kolumny[kolumna - 1]};
        u.kolumny[0].porzadek = Porzadek::Lista;
        u.klawisze = {key::Enter, key::Left, key::Right};
        ListaAkcentowana lista(u, widoczne);
        lista.na_wiersz(na);
        const int k = lista.przegladaj();
        na = lista.biezacy();
        if (k == key::Esc || k == key::F10) break;
        // Past either end a tone sounds and the column stays, and the cursor still goes back to
        // the top row.
        if (k == key::Left || k == key::Right) {
            const int nowa = kolumna + (k == key::Right ? 1 : -1);
            if (nowa < 1 || nowa > 4)
                core::SOUND(k == key::Right ? 3100 : 1400, 3);
            else
                kolumna = nowa;
            na = 0;
            continue;
        }
        if (sklepy.empty()) continue;
        // The current row of the shown list is mapped back to its shop through kolejnosc.
        const SklepZwrotow& s = sklepy[kolejnosc[lista.biezacy()]];
        // A shop with no nonzero-quantity line (or no ZWROTY table) only gets a tone.
        if (s.pozycje.empty()) {
            core::SOUND(1400, 3);
            continue;
        }
        pozycje_sklepu(s, okres_t);
    }
    core::REST_EK(caly);
}

}  // namespace

void PRZEG_ZWROTOW() {
    // Nothing to review when no shop is on the communication list.
    if (sklepy_listy(ListaSklepow::Lacznosc).empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    const int n = WYBOR_MENU(S("     CO WYKONAĆ"_mz), {S(" ZESTAWIENIE OGÓLNE "_mz), S(" WYDRUK ZE SKLEPU "_mz)}, 20);
    if (n == 1) zestawienie_ogolne();
    if (n == 2) wydruk_ze_sklepu();
}

}  // namespace torva::statistics
