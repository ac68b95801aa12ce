/*
 * Two reports and a promotion picker that read the current shop's tables through TabeleRaportu,
 * with deleted records hidden. uslugi totals each service card's quantity and value from a
 * period's turnover, and STATYS_USLUGI lists them with a printout and each service's detail rows.
 * paragony_powyzej sums each receipt of a day from HISTORIA and keeps those above a limit.
 * PROMOCJE takes the day through ZMIENIAJ_DATE and the limit through a form, then lists those
 * receipts with sorting, a ticket printout and the receipt view. Both computing functions return
 * nullopt when a table does not open, and an empty list when nothing qualifies.
 */
#include "statistics/services_promotions.h"

#include "statistics/report_kit.h"
#include "statistics/shop_records.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "sales/receipt_lists.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

// Null when the cards or the turnover table does not open; otherwise the services with a nonzero
// net quantity in the period, in ascending numeric code order, each with its dated rows.
std::optional<std::vector<Usluga>> uslugi(const sys::Date& od, const sys::Date& do_) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    if (!ma || !ob) return std::nullopt;
    // Keyed by the trimmed code as a number, so codes that differ only in spacing meet. Because
    // emplace is used, the first card of a duplicated code wins.
    std::map<int, Usluga> karty;  // by code
    {
        const int f_kod = ma->field_or_throw("KOD"), f_n = ma->field_or_throw("NAZWA");
        stock::Polozenie p(*ma);
        // The cards are walked in record order, and only cards whose code passes kod_uslugi are
        // taken.
        ma->set_order(0);
        for (ma->go_top(); !ma->eof(); ma->skip())
            if (!ma->deleted() && stock::kod_uslugi(ma->raw(f_kod)))
                karty.emplace(std::stoi(ALLTRIM(ma->raw(f_kod))), Usluga{ma->text(f_kod), ma->text(f_n), {0, 3}, {0, 2}, {}});
    }
    {
        const int f_kod = ob->field_or_throw("KOD"), f_d = ob->field_or_throw("DATA"), f_il = ob->field_or_throw("ILOSC"),
                  f_cd = ob->field_or_throw("CENA_D");
        stock::Polozenie p(*ob);
        obrot_okresu(*ob, od.text(), do_.text(), [&](const xbase::Table& x) {
            if (!stock::kod_uslugi(x.raw(f_kod))) return;
            // Turnover lines of a service code with no card are skipped.
            auto it = karty.find(std::stoi(ALLTRIM(x.raw(f_kod))));
            if (it == karty.end()) return;
            const Decimal il = Decimal::from_field(x, f_il), c = Decimal::from_field(x, f_cd);
            // Each line's value is rounded to two decimals before it is added, e.g. 1.5 × 2.40
            // adds 3.60, so the total is a sum of rounded line values.
            const Decimal w = (il * c).rounded(2);
            it->second.ilosc += il;
            it->second.wartosc += w;
            // Only lines with a nonzero quantity become detail rows.
            if (!il.is_zero()) it->second.wiersze.push_back({std::string(x.raw(f_d)), il, c, w});
        });
    }
    std::vector<Usluga> w;
    for (auto& [k, u] : karty) {
        // A service whose quantities net to zero is dropped, e.g. +2 and −2, even when its values
        // do not cancel.
        if (u.ilosc.is_zero()) continue;
        std::stable_sort(u.wiersze.begin(), u.wiersze.end(),
                         [](const WierszUslugi& a, const WierszUslugi& b) { return a.data < b.data; });
        w.push_back(std::move(u));
    }
    return w;
}

// Null when HISTORIA does not open; otherwise the receipts of the day whose summed line values
// exceed the limit, in register and receipt order.
std::optional<std::vector<ParagonPromocji>> paragony_powyzej(const sys::Date& dzien, const Decimal& limit) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* h = tab.otworz(r.SCIEZKA + "HISTORIA", "HISTORIA");
    if (!h) return std::nullopt;
    const int f_k = h->field_or_throw("KASA"), f_p = h->field_or_throw("PARAGON"), f_w = h->field_or_throw("WARTOSC"),
              f_s = h->field_or_throw("STER");
    const std::string d = dzien.text();
    struct Linia {
        std::string kasa, paragon;
        std::uint32_t rekord;
        Decimal wartosc;
    };
    std::vector<Linia> linie;
    {
        stock::Polozenie p(*h);
        linie_dnia(*h, d, [&](const xbase::Table& x) {
            // Lines with a nonblank STER still belong to their receipt but add nothing to its
            // amount.
            linie.push_back({std::string(x.raw(f_k)), std::string(x.raw(f_p)), x.recno(),
                             ALLTRIM(x.raw(f_s)).empty() ? Decimal::from_field(x, f_w) : Decimal(0, 2)});
        });
    }
    // register and receipt order, the lines of a receipt in their order
    std::stable_sort(linie.begin(), linie.end(), [](const Linia& a, const Linia& b) {
        // The trimmed receipt number is padded to 4 so shorter numbers come first, e.g. "   9"
        // before "  10".
        return a.kasa != b.kasa ? a.kasa < b.kasa : pad_left(ALLTRIM(a.paragon), 4) < pad_left(ALLTRIM(b.paragon), 4);
    });
    std::vector<ParagonPromocji> w;
    for (std::size_t i = 0; i < linie.size();) {
        // rekord is the record of the group's first line, which the stable sort keeps as the first
        // one read.
        ParagonPromocji p{linie[i].kasa, linie[i].paragon, {0, 2}, linie[i].rekord};
        std::size_t j = i;
        // Lines are grouped while register and raw receipt text stay equal on consecutive lines.
        for (; j < linie.size() && linie[j].kasa == p.kasa && linie[j].paragon == p.paragon; ++j) p.kwota += linie[j].wartosc;
        // The limit itself is excluded: a receipt of exactly the limit is left out.
        if (p.kwota > limit) w.push_back(std::move(p));
        i = j;
    }
    if (linie.empty()) return std::vector<ParagonPromocji>{};
    return w;
}

namespace {

// SZCZ_US: a service's rows; d, i and w sort by date, quantity and value.
void SZCZ_US(Usluga u) {
    // u is a copy, so sorting its rows here leaves the caller's list untouched.
    int start = 1;
    for (;;) {
        std::vector<std::string> w;
        for (const auto& x : u.wiersze)
            w.push_back(stock::data_pokaz(x.data) + kK + x.ilosc.str(10, 3) + kK + x.cena.str(9, 2) + kK +
                        x.wartosc.str(11, 2));
        const auto wb = stock::lista(6, 18, 20, 62, S("   DATA        ILOŚĆ      CENA     WARTOŚĆ"_mz), w,
                                     S("D:Wg daty  I:Wg ilości  W:Wg wartości  F10:Powrót"_mz),
                                     {'d', 'D', 'i', 'I', 'w', 'W'}, start);
        // An upper-case letter is folded to lower case by adding 32, so D and d act alike.
        const int k = wb.klawisz >= 'A' && wb.klawisz <= 'Z' ? wb.klawisz + 32 : wb.klawisz;
        if (k == 'd' || k == 'i' || k == 'w') {
            std::stable_sort(u.wiersze.begin(), u.wiersze.end(), [&](const WierszUslugi& a, const WierszUslugi& b) {
                // Date sorts ascending; quantity and value sort descending. The cursor then
                // returns to the first row.
                return k == 'd' ? a.data < b.data : k == 'i' ? a.ilosc > b.ilosc : a.wartosc > b.wartosc;
            });
            start = 1;
            continue;
        }
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
    }
}

}  // namespace

void STATYS_USLUGI() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, S(" WYKONANE USŁUGI "_mz));
    sys::Date od, do_;
    if (!stock::okres(3, od, do_)) {
        core::REST_EK(zapis);
        return;
    }
    // Null means a table did not open, and the screen is restored without a message.
    const auto u = uslugi(od, do_);
    if (!u) {
        core::REST_EK(zapis);
        return;
    }
    if (u->empty()) {
        core::KOMUNIK({S("Brak danych w tym okresie")});
        core::REST_EK(zapis);
        return;
    }
    Decimal razem{0, 2};
    std::vector<std::string> w;
    for (const auto& x : *u) {
        razem += x.wartosc;
        // Each row is the name cut or padded to 30, quantity 10.3 and value 12.2.
        w.push_back(pad_right(x.nazwa, 30).substr(0, 30) + kK + x.ilosc.str(10, 3) + kK + x.wartosc.str(12, 2));
    }
    const std::string okres = stock::data_pokaz(od) + " - " + stock::data_pokaz(do_);
    auto& s = console::console().screen();
    int start = 1;
    for (;;) {
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        s.put(20, 12, pad_right(S("Razem wartość"_mz), 41) + kK + razem.str(12, 2), console::parse_colour("GR+/N"));
        // F_USLUGI
        const auto wb = stock::lista(
            3, 11, 18, 68, S("        Nazwa usługi              Ilość      Wartość"_mz), w,
            S("ENTER:Szczegóły tej pozycji :F5:Wydruk zestawienia    :F10:Koniec i powrót do MENU"_mz), {key::F5}, start);
        // F5 prints the same rows with the shop number and the period, and the list then reopens
        // on the same row.
        if (wb.klawisz == key::F5) {
            core::TabelaDoDruku d;
            d.naglowek = {{S("VEDUV Nr ") + std::to_string(core::rs().NRMAG)}};
            d.tytul = S("USŁUGI W OKRESIE "_mz) + okres;
            d.tytuly_kolumn = {{S("Nazwa usługi"_mz)}, {S("Ilość"_mz)}, {S("Wartość"_mz)}};
            d.wiersze = w;
            d.sumy = {{"RAZEM", "", razem.str(12, 2)}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        // The rows were built in the order of *u, so the row number minus one picks the service.
        SZCZ_US((*u)[static_cast<std::size_t>(wb.pozycja - 1)]);
    }
    core::REST_EK(zapis);
}

namespace {

// The lottery tickets, six to a row of boxes.
void losy(const std::vector<ParagonPromocji>& p, const sys::Date& dzien) {
    // Each receipt becomes a box of three lines, date, receipt and register, with six boxes to a
    // row. The dashed rule under each row is one longer than a line so it reaches the closing
    // rule, e.g. eight receipts make a row of six boxes and a row of two.
    core::TabelaDoDruku d;
    d.naglowek = {{"Z"}};
    d.tytul = S("LOSY ") + stock::data_pokaz(dzien);
    // Sixty lines to a page, with no line numbers, since the rows are tickets.
    d.wierszy_na_stronie = 60;
    d.bez_numerow = true;
    for (std::size_t i = 0; i < p.size(); i += 6) {
        std::string l1, l2, l3;
        for (std::size_t j = i; j < std::min(p.size(), i + 6); ++j) {
            l1 += kK + pad_right(stock::data_pokaz(dzien), 11);
            l2 += kK + pad_right("PARAG. " + ALLTRIM(p[j].paragon), 11);
            l3 += kK + pad_right("KASA " + ALLTRIM(p[j].kasa), 11);
        }
        d.wiersze.push_back(l1 + kK);
        d.wiersze.push_back(l2 + kK);
        d.wiersze.push_back(l3 + kK);
        d.wiersze.push_back(std::string(l1.size() + 1, '-'));
    }
    core::DRUKUJ_TAB(d);
}

}  // namespace

namespace {

// ZMIENIAJ_DATE: the day at (wiersz, kolumna) with its weekday beside it
// (red for a free day): digits overwrite it, "+" and "-" move it by a day
// (not past today); Enter takes it, Esc or F10 leave.
bool ZMIENIAJ_DATE(int wiersz, int kolumna, sys::Date& dzien) {
    auto& con = console::console();
    auto& s = con.screen();
    // A day that does not parse starts from a default core::Date.
    core::Date d = core::STOD(dzien.text()).value_or(core::Date{});
    std::string tekst = core::data_tekst(d);
    const auto rysuj = [&] {
        s.put(wiersz, kolumna, tekst, console::parse_colour("N/W"));
        const auto t = core::data_z_tekstu(tekst);
        std::string nazwa;
        bool wolny = false;
        if (t) {
            // The weekday's c_encoding, 0 for Sunday through 6, indexes DNI_T.
            const unsigned w = std::chrono::weekday{std::chrono::sys_days{*t}}.c_encoding();
            nazwa = core::DNI_T()[w];
            wolny = core::dzien_wolny(*t);
        }
        s.put(wiersz, kolumna + 11, pad_right(nazwa, 12), console::parse_colour(wolny ? "W+/R" : "W+/B"));
    };
    int pos = 0;
    console::EntryCursor kursor;
    for (;;) {
        rysuj();
        s.set_cursor(wiersz, kolumna + pos);
        kursor.show();
        const int k = core::INKEY_TRAP(0);
        if (k == '+' || k == '-') {
            const auto t = core::data_z_tekstu(tekst);
            const auto dzis = core::STOD(sys::today().text());
            // A step that krok_daty refuses (past today) or a text that does not parse gives a
            // 1000 Hz tone.
            const auto nowa = t && dzis ? core::krok_daty(static_cast<char>(k), *t, *dzis, std::nullopt, false) : std::nullopt;
            if (nowa) tekst = core::data_tekst(*nowa);
            else core::SOUND(1000, 1);
        } else if (k >= '0' && k <= '9') {
            // A digit overwrites the character at the cursor, and the cursor moves on past the
            // dots. Past the tenth character it wraps to the first, since the code treats the text
            // as ten characters.
            tekst[static_cast<std::size_t>(pos)] = static_cast<char>(k);
            do ++pos;
            while (pos < 10 && tekst[static_cast<std::size_t>(pos)] == '.');
            if (pos >= 10) pos = 0;
        } else if (k == key::Left || k == key::Right) {
            const int krok = k == key::Left ? -1 : 1;
            // The arrows move the cursor modulo 10, skipping dots, so Left from the first
            // character lands on the last.
            do pos = (pos + krok + 10) % 10;
            while (tekst[static_cast<std::size_t>(pos)] == '.');
        } else if (k == key::Enter) {
            const auto t = core::data_z_tekstu(tekst);
            // Enter is taken only when the text parses as a date; otherwise a tone sounds and
            // editing goes on.
            const auto nowy = t ? sys::Date::parse(core::DTOS(*t)) : std::nullopt;
            if (!nowy) {
                core::SOUND(1000, 1);
                continue;
            }
            dzien = *nowy;
            return true;
        } else if (k == key::Esc || k == key::F10) {
            return false;
        }
    }
}

}  // namespace

void PROMOCJE() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, S(" (48) TYPOWANIE PARAGONÓW DO PROMOCJI "_mz));
    auto& s = console::console().screen();
    sys::Date dzien = sys::today();
    // The limit comes from a two-decimal form field and is used as Decimal(limit, 2).
    std::int64_t limit = 0;
    {
        // The day ("+" and "-" move it) and the lower limit (not included).
        s.put(4, 20, S(" Z DNIA "), console::parse_colour("W+/B"));
        s.put(5, 20, S("POWYŻEJ KWOTY "_mz), console::parse_colour("W+/B"));
        core::SavedArea pod = core::PODPO(S(" +:Zwiększa datę o 1 dzień :-:Zmniejsza datę o 1 dzień :F10:Rezygnacja i powrót"_mz),
                                          true, true);
        // The day is asked first, then the limit, and both must be taken; an empty day also
        // leaves.
        const bool dzien_wziety = ZMIENIAJ_DATE(4, 28, dzien);
        core::REST_EK(pod);
        std::vector<console::Field> f{console::Field::numeric(5, 34, limit, 2, "99999.99")};
        if (!dzien_wziety || !console::read_form(f).saved || dzien.empty()) {
            core::REST_EK(zapis);
            return;
        }
    }
    auto p = paragony_powyzej(dzien, Decimal(limit, 2));
    if (!p) {
        core::REST_EK(zapis);
        return;
    }
    // No receipt above the limit gives a message naming the day.
    if (p->empty()) {
        core::KOMUNIK({S("Brak danych o paragonach"), S("z dnia ") + stock::data_pokaz(dzien)});
        core::REST_EK(zapis);
        return;
    }
    int start = 1;
    for (;;) {
        std::vector<std::string> w;
        // The ordinal numbers are rebuilt on every pass, so after a sort they run 1 to n in the
        // new order.
        for (std::size_t i = 0; i < p->size(); ++i)
            w.push_back(pad_left(std::to_string(i + 1), 4) + kK + pad_left(ALLTRIM((*p)[i].kasa), 4) + kK +
                        pad_left(ALLTRIM((*p)[i].paragon), 7) + kK + (*p)[i].kwota.str(10, 2));
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, " " + stock::data_pokaz(dzien) + " ");
        // PROMO
        const auto wb = stock::lista(2, 22, 20, 56, S(" L.p  KASA PARAGON   KWOTA"), w,
                                     S("ENTER:Paragon :F2:Wydruk losów :F5:Układ wg kas :F7:Wg wartości par.:F10:Powrót"_mz),
                                     {key::F2, key::F5, key::F7}, start);
        if (wb.klawisz == key::F5 || wb.klawisz == key::F7) {
            // F5 restores the same register and receipt order paragony_powyzej produced; F7 sorts
            // by amount descending.
            std::stable_sort(p->begin(), p->end(), [&](const ParagonPromocji& a, const ParagonPromocji& b) {
                if (wb.klawisz == key::F7) return a.kwota > b.kwota;
                return a.kasa != b.kasa ? a.kasa < b.kasa : pad_left(ALLTRIM(a.paragon), 4) < pad_left(ALLTRIM(b.paragon), 4);
            });
            start = 1;
            continue;
        }
        if (wb.klawisz == key::F2) {
            // The tickets print in the order currently shown.
            losy(*p, dzien);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        TabeleRaportu tab;
        // HISTORIA is opened again for each Enter and placed on the receipt's first line before
        // ELEMENTY_PARAGONU runs. When it does not open, the list just reappears.
        xbase::Table* h = tab.otworz(core::rs().SCIEZKA + "HISTORIA", "HISTORIA");
        if (!h) continue;
        h->go((*p)[static_cast<std::size_t>(wb.pozycja - 1)].rekord);
        sales::ELEMENTY_PARAGONU();
    }
    core::REST_EK(zapis);
}

}  // namespace torva::statistics
