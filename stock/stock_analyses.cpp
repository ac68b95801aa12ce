/*
 * Computes the current shop's stock value on a chosen date, grouped as the chosen range sets out,
 * and shows it as a browsable list. stany_na_dzien opens the card, turnover and header tables. It
 * takes the period start from the header's DATAR and POPRZEDNI, scans every turnover row once to
 * keep each card's latest qualifying row, and then builds groups with their values and percent
 * shares. STANY_ZAPASOW asks for the date and range and runs that computation with the ODCZYT_KAS
 * list reading switched off. It then loops over a sortable group list that opens S_TOWAROW for a
 * group or prints on F2. The ODCZYT_KAS.lista flag is saved around each phase and restored
 * afterwards.
 */
#include "stock/stock_analyses.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "stock/turnover_pass.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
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
// Column separator placed between the fields of every list and printed row.
const std::string kKreska = S("│"_mz);

using core::pole;

// The background reading waits while a list is computed.
struct WstrzymanyOdczyt {
    // Member initialisers run before the constructor body, so byl captures the flag before it is
    // cleared, and the destructor puts that value back even when the computation throws.
    bool byl = core::rs().ODCZYT_KAS.lista;
    WstrzymanyOdczyt() { core::rs().ODCZYT_KAS.lista = false; }
    ~WstrzymanyOdczyt() { core::rs().ODCZYT_KAS.lista = byl; }
};

}  // namespace

std::optional<StanyZapasow> stany_na_dzien(const sys::Date& data, const catalogue::ZakresDanych& zakres) {
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    xbase::Table* xx = tab.otworz(r.SCIEZKA + r.MAGA, r.MAGA, false);
    if (!ma || !ob || !xx) return std::nullopt;
    // A header not positioned on a record is moved to its first one; an empty header leaves eof
    // set, so both dates below stay empty.
    if (xx->recno() == 0 || xx->eof()) xx->go_top();
    const std::string datar = xx->eof() ? std::string() : ALLTRIM(pole(*xx, "DATAR"));
    const std::string poprzedni = xx->eof() ? std::string() : ALLTRIM(pole(*xx, "POPRZEDNI"));
    const std::string d = data.text();
    StanyZapasow w;
    // The texts are compared: a date later than DATAR counts from DATAR, while a date on or before
    // it counts from POPRZEDNI.
    w.od = d > datar ? datar : poprzedni;
    const auto karty = karty_zakresu(*ma, zakres.uklad, zakres.pozycje);
    // Each card's last row on or before the date that has a quantity or a price.
    std::unordered_map<std::string, std::optional<WierszRuchu>> ostatnie;
    // Every card in range gets a key with an empty optional first, so the scan can drop rows of
    // other cards with a single find.
    for (const auto& g : karty)
        for (const auto& k : g) ostatnie[k.kod];
    {
        const PolaObrotu p = pola_obrotu(*ob);
        Polozenie pol(*ob);
        ob->set_order(0);
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            auto it = ostatnie.find(std::string(ob->raw(p.kod)));
            // Rows of cards outside the range and rows whose raw date text is later than the asked
            // date are skipped.
            if (it == ostatnie.end() || ob->raw(p.data) > d) continue;
            if (Decimal::from_field(*ob, p.il).is_zero() && Decimal::from_field(*ob, p.cd).is_zero()) continue;
            WierszRuchu wr = wiersz_ruchu(*ob, p);
            // The comparison is strict, so among rows with equal m the one read first stays.
            if (!it->second || it->second->m < wr.m) it->second = std::move(wr);
        }
    }
    for (std::size_t i = 0; i < zakres.pozycje.size(); ++i) {
        GrupaStanu g;
        g.klucz = zakres.pozycje[i].klucz;
        g.nazwa = zakres.pozycje[i].nazwa;
        // karty[i] holds the cards of zakres.pozycje[i], so groups keep the range's order here.
        for (const auto& kz : karty[i]) {
            KartaStanu k;
            k.kod = kz.kod;
            k.nazwa = kz.nazwa;
            const auto& o = ostatnie[kz.kod];
            // The row counts when it belongs to the period the date lies in.
            if (o && (o->data > w.od || (o->data == w.od && (o->ro == 's' || o->ro == 'S')))) {
                k.stan = o->stan;
                k.cena = o->cena;
                // Example: stock 1.234 at price 2.00 gives 2.468, which is stored as 2.47.
                k.wartosc = (k.stan * k.cena).rounded(2);
            }
            g.wartosc += k.wartosc;
            g.karty.push_back(std::move(k));
        }
        w.razem += g.wartosc;
        w.grupy.push_back(std::move(g));
    }
    // Shares need the finished total, hence a second pass: a group worth 250.00 of a 1000.00 total
    // gets 25.00.
    for (auto& g : w.grupy) g.udzial = Decimal::divide(g.wartosc * Decimal::whole(100), w.razem, 2);
    return w;
}

namespace {

std::string wiersz_karty(const KartaStanu& k) {
    // Widths 5, 30, 11, 9 and 12 line up with the header text shown by S_TOWAROW; a longer name is
    // cut at 30 characters.
    return pad_left(ALLTRIM(k.kod), 5) + kKreska + pad_right(k.nazwa, 30).substr(0, 30) + kKreska + k.stan.str(11, 3) +
           kKreska + k.cena.str(9, 2) + kKreska + k.wartosc.str(12, 2);
}

std::string wiersz_grupy(const GrupaStanu& g) {
    return pad_right(g.nazwa, 24).substr(0, 24) + kKreska + g.wartosc.str(14, 2) + kKreska + g.udzial.str(7, 2);
}

// The sort orders of a list by its highlighted column: the text columns
// ascending, the numbers descending.
template <class T, class F>
void sortuj(std::vector<T>& t, int kolumna, F&& klucz) {
    // A stable sort keeps rows with equal keys in the order of the previous sort, so switching
    // columns keeps earlier ties in order.
    std::stable_sort(t.begin(), t.end(), [&](const T& a, const T& b) { return klucz(a, b, kolumna); });
}

void drukuj(const StanyZapasow& w, const sys::Date& data) {
    core::TabelaDoDruku d;
    d.tytul = S("STAN ZAPASÓW NA DZIEŃ: "_mz) + data_pokaz(data);
    d.naglowek = {{"F"}, {"Z"}};
    // Group rows only, 60 to a page, with a total row whose share is always printed as 100.00.
    d.wierszy_na_stronie = 60;
    d.tytuly_kolumn = {{"GRUPA"}, {S("WARTOŚĆ"_mz)}, {"%"}};
    for (const auto& g : w.grupy) d.wiersze.push_back(wiersz_grupy(g));
    d.sumy = {{"RAZEM:", w.razem.str(14, 2), "100.00"}};
    core::DRUKUJ_TAB(d);
}

// S_TOWAROW: the cards of one group; the arrows choose the sort column.
void S_TOWAROW(GrupaStanu g) {
    // g is a copy, so sorting its cards never reorders the caller's group.
    if (g.karty.empty()) {
        core::KOMUNIK({S("Nie ma towarów"_mz)});
        return;
    }
    // Column 1 sorts by name through the default case; start is the 1-based highlighted row.
    int kolumna = 1, start = 1;
    for (;;) {
        sortuj(g.karty, kolumna, [](const KartaStanu& a, const KartaStanu& b, int k) {
            switch (k) {
                // Shorter trimmed codes come first, then text order, so code 9 sorts before code
                // 10.
                case 0: return ALLTRIM(a.kod).size() != ALLTRIM(b.kod).size() ? ALLTRIM(a.kod).size() < ALLTRIM(b.kod).size()
                                                                             : ALLTRIM(a.kod) < ALLTRIM(b.kod);
                case 2: return a.stan > b.stan;
                case 3: return a.cena > b.cena;
                case 4: return a.wartosc > b.wartosc;
                default: return a.nazwa < b.nazwa;
            }
        });
        std::vector<std::string> w;
        for (const auto& k : g.karty) w.push_back(wiersz_karty(k));
        const WyborListy wb = lista(2, 3, 21, 76, S("  KOD NAZWA TOWARU                          STAN     CENA     WARTOŚĆ"_mz), w,
                                    S("←→:Zmiana kolumny :F10:Powrót"_mz), {key::Left, key::Right}, start);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // The column cycles through 0 to 4: Right adds 1, and Left adds 4, which is one step
            // back modulo 5, so Left from 0 gives 4.
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : 4)) % 5;
            start = 1;
            continue;
        }
        // Enter only keeps the highlight and redraws; any other key or a zero position leaves the
        // list.
        if (wb.pozycja == 0 || wb.klawisz != key::Enter) return;
        start = wb.pozycja;
    }
}

}  // namespace

void STANY_ZAPASOW() {
    // The whole screen is saved here and restored on every exit path below.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, S(" STANY ILOŚCIOWE TOWARÓW "_mz));
    sys::Date data = sys::today();
    {
        core::SavedArea pod = core::PODPO(S("Wpisz datę dla obliczenia stanów, F10 - Powrót do MENU"_mz), true, true);
        auto d = core::STOD(data.text());
        // A date text that STOD cannot read leaves cd default-constructed.
        core::Date cd = d ? *d : core::Date{};
        const bool ok = core::USTAL_DATE(cd, S(" STAN NA DZIEŃ "_mz), false);
        core::REST_EK(pod);
        if (!ok) {
            core::REST_EK(zapis);
            return;
        }
        // If the chosen date does not parse back, today's date stays in use.
        if (auto p = sys::Date::parse(core::DTOS(cd))) data = *p;
    }
    const auto zakres = zakres_danych();
    if (!zakres) {
        core::REST_EK(zapis);
        return;
    }
    std::optional<StanyZapasow> w;
    {
        // The scope ends the pause as soon as the computation returns.
        WstrzymanyOdczyt wstrzymany;
        w = stany_na_dzien(data, *zakres);
    }
    if (!w) {
        core::REST_EK(zapis);
        return;
    }
    const bool byla_lista = core::rs().ODCZYT_KAS.lista;
    core::rs().ODCZYT_KAS.lista = true;
    auto& s = console::console().screen();
    // Column 0 sorts by name and column 1 by value; Left and Right both toggle between them.
    int kolumna = 0, start = 1;
    for (;;) {
        sortuj(w->grupy, kolumna, [](const GrupaStanu& a, const GrupaStanu& b, int k) {
            return k == 0 ? a.nazwa < b.nazwa : a.wartosc > b.wartosc;
        });
        std::vector<std::string> wiersze;
        for (const auto& g : w->grupy) wiersze.push_back(wiersz_grupy(g));
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, S(" STAN NA DZIEŃ "_mz) + data_pokaz(data) + " ");
        s.put(21, 19, pad_right("RAZEM:", 24) + kKreska + w->razem.str(14, 2) + kKreska + " 100.00",
              console::parse_colour("GR+/N"));
        // Layout 2 of the range lists suppliers, and every other layout lists goods groups.
        const WyborListy wb =
            lista(2, 18, 19, 68, zakres->uklad == 2 ? S(" DOSTAWCA                    WARTOŚĆ      %"_mz)
                                                    : S(" GRUPA TOWARÓW               WARTOŚĆ      %"_mz),
                  wiersze, S("ENTER:Lista towarów :←→:Zmiana kolumny :F2:Wydruk :F10:Koniec"_mz),
                  {key::F2, key::Left, key::Right}, start);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            kolumna = 1 - kolumna;
            continue;
        }
        if (wb.klawisz == key::F2) {
            drukuj(*w, data);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        // pozycja is 1-based and the rows were built from grupy in their current order, so pozycja
        // - 1 indexes the matching group.
        S_TOWAROW(w->grupy[static_cast<std::size_t>(wb.pozycja - 1)]);
    }
    core::rs().ODCZYT_KAS.lista = byla_lista;
    core::REST_EK(zapis);
}

}  // namespace torva::stock
