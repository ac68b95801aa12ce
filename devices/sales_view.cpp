/*
 * Shows, for one date, each shop's sales, customers, average basket and the percentage against the
 * same day a year earlier, read from every shop's GODZINY table. SPRZED_STATYS opens one GODZINY
 * per shop of TAB_S under the alias DBF_<n> and runs tabela_sklepow, which on each pass rebuilds
 * the rows with LADUJ_SPRZEDAZ, sorts them with SORTUJ_DBF and lets list_chooser's handler record
 * a move for the loop to act on. Enter opens JEDEN_DZIEN, the hour breakdown of one shop built by
 * LADUJ_DZIEN and sorted by SORTUJ_GODZINY. Rows are plain text, so sorting and summing cut fixed
 * slices out of them, and the shared Widok carries the date and sort columns between both views.
 */
#include "devices/sales_view.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/codepages.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <array>

namespace torva::devices {

using namespace torva::text::literals;
using core::Decimal;
namespace key = console::key;

// Fits a value into a picture such as "999 999 999.99": each 9 of the whole part takes one digit,
// other characters are separators, and the digits after '.' set the decimal places. Zero gives all
// blanks, and a whole part that is too long gives all '*'. Example: 1234.5 in "99 999.99" gives 2
// places and 5 digits, so units 123450, whole "1234" padded to " 1234", fraction "50", and the
// result is " 1 234.50".
std::string obraz_z(Decimal wartosc, std::string_view obraz) {
    if (wartosc.is_zero()) return std::string(obraz.size(), ' ');
    std::size_t kropka = obraz.find('.');
    int miejsca = kropka == std::string_view::npos ? 0 : static_cast<int>(obraz.size() - kropka - 1);
    std::string_view calosc = obraz.substr(0, kropka == std::string_view::npos ? obraz.size() : kropka);
    int cyfry = static_cast<int>(std::count(calosc.begin(), calosc.end(), '9'));
    // The value in whole units of its last shown decimal place, so that the whole and fraction
    // parts below come from integer division by 10^miejsca.
    std::int64_t jednostki = wartosc.in(miejsca);
    bool minus = jednostki < 0;
    if (minus) jednostki = -jednostki;
    std::int64_t skala = 1;
    for (int i = 0; i < miejsca; ++i) skala *= 10;
    std::string cale = std::to_string(jednostki / skala);
    std::string ulamek = miejsca > 0 ? std::to_string(jednostki % skala) : "";
    // Pads the fraction with zeros on the left: 5 units with 2 places gives "05", not "5".
    ulamek.insert(0, static_cast<std::size_t>(miejsca) - ulamek.size(), '0');
    if (minus) cale.insert(0, "-");
    // The minus sign takes one of the 9 positions, so -12345 does not fit "99 999" and turns into
    // stars.
    if (static_cast<int>(cale.size()) > cyfry) return std::string(obraz.size(), '*');
    cale.insert(0, static_cast<std::size_t>(cyfry) - cale.size(), ' ');
    // The digits into the 9s; a blank of the picture stays blank while only
    // leading blanks are on its left.
    std::string out;
    std::size_t c = 0;
    bool znaczace = false;
    for (char z : calosc) {
        if (z == '9') {
            char d = cale[c++];
            if (d != ' ') znaczace = true;
            out += d;
        } else {
            out += znaczace ? z : ' ';
        }
    }
    if (miejsca > 0) out += "." + ulamek;
    return out;
}

namespace {

const Decimal kSto = Decimal::whole(100);
// The column separator of every row, built with the _mz literal; the slices cut out by
// sumuj_wiersz, SORTUJ_DBF and SORTUJ_GODZINY count it as part of the row.
const std::string kK(std::string("│"_mz));

// A field the table lacks reads as zero, so a missing hour column adds nothing instead of failing.
Decimal liczba(const xbase::Table& t, std::string_view pole) {
    int f = t.field_index(pole);
    return f < 0 ? Decimal() : Decimal::from_field(t, f);
}

// Builds field names such as "GODZINA_0" to "GODZINA_24"; index 24 holds the whole day.
std::string godzina_pola(const char* rodzaj, int h) { return std::string(rodzaj) + std::to_string(h); }

// The same day 12 months earlier (29 February gives the 28th).
sys::Date rok_wczesniej(sys::Date d) {
    sys::Date w{d.year - 1, d.month, d.day};
    while (!w.valid() && w.day > 28) --w.day;
    return w;
}

std::string nazwa_dnia(sys::Date d) { return core::DNI_T()[static_cast<std::size_t>(d.weekday())]; }

// The screen columns of the shop table's sort columns, and of the hour
// table's (box columns).
constexpr std::array<std::array<int, 2>, 6> kKolumnySklepow{{{6, 23}, {25, 38}, {40, 49}, {51, 58}, {60, 67}, {69, 73}}};
// Each pair is the first and last screen column of a sort column, both inclusive.
constexpr std::array<std::array<int, 2>, 5> kKolumnyGodzin{{{1, 7}, {9, 18}, {20, 25}, {27, 32}, {34, 39}}};

// A start outside the string gives dl blanks, and a short tail is padded, so every slice has
// exactly dl characters.
std::string wycinek(const std::string& s, int od, int dl) {
    if (od < 0 || static_cast<std::size_t>(od) >= s.size()) return std::string(static_cast<std::size_t>(dl), ' ');
    return core::pad_right(s.substr(static_cast<std::size_t>(od), static_cast<std::size_t>(dl)), static_cast<std::size_t>(dl));
}

// The last 7 characters of a shop row, which hold 1000 less the shop's number; for shop 3 this is
// "    997".
std::string klucz_wiersza(const std::string& w) { return w.size() >= 7 ? w.substr(w.size() - 7) : w; }

// One shop's view while the view runs.
struct SklepWidoku {
    // The alias below is "DBF_" followed by this same number.
    int numer = 0;          // position in TAB_S, from 1
    std::string nazwa;
    std::string alias;
};

// The state shared by tabela_sklepow and JEDEN_DZIEN; a date changed in the hour table is still
// there when the shop table reloads.
struct Widok {
    std::vector<SklepWidoku> sklepy;
    sys::Date data;
    int kolumna = 1;        // sort column of the shop table
    int kolumna_godzin = 1; // sort column of the hour table
    Decimal suma_dnia;      // the day total of the open hour table
};

// Null when no table is open under the alias; every caller checks for that.
xbase::Table* tabela(const std::string& alias) { return core::obszary().table(alias); }

// LADUJ_SPRZEDAZ: the shop rows of the date and the totals line.
std::vector<std::string> LADUJ_SPRZEDAZ(Widok& w) {
    auto& s = console::console().screen();
    console::Attr zwykly = console::parse_colour("W+/B");
    std::string dzien = nazwa_dnia(w.data);
    s.fill({1, 2, 2, 19}, ' ', zwykly);
    std::string data = w.data.text();
    s.put(1, 2, data.substr(0, 4) + "." + data.substr(4, 2) + "." + data.substr(6, 2), zwykly);
    s.put(2, 2, core::pad_right(dzien, 14), console::parse_colour(w.data.weekday() == 6 ? "RB/W*" : "W+/B"));
    const sys::Date porownanie = rok_wczesniej(w.data);
    Decimal sprzedaz, klienci, wczesniej;
    std::vector<std::string> wiersze;
    for (std::size_t i = 0; i < w.sklepy.size(); ++i) {
        const SklepWidoku& sk = w.sklepy[i];
        xbase::Table* t = tabela(sk.alias);
        Decimal s_dnia, k_dnia, s_wczesniej;
        if (t && t->seek(w.data.text()) ) {
            s_dnia = liczba(*t, "GODZINA_24");
            k_dnia = liczba(*t, "KLIENCI_24");
        }
        if (t && t->seek(porownanie.text())) s_wczesniej = liczba(*t, "GODZINA_24");
        sprzedaz += s_dnia;
        klienci += k_dnia;
        wczesniej += s_wczesniej;
        // The trailing key is 1000 less the shop's number, so a descending sort on it lists shops
        // in TAB_S order: shop 1 gives 999 and comes before shop 2, which gives 998.
        std::string wiersz = " " + core::pad_right(sk.nazwa, 18) + kK + obraz_z(s_dnia, "999 999 999.99") +
                             kK + obraz_z(k_dnia, "99 999 999") + kK +
                             obraz_z(Decimal::divide(s_dnia, k_dnia, 2), "99999.99") + kK +
                             obraz_z(Decimal::divide(s_dnia * kSto, s_wczesniej, 2), "99999.99") + kK +
                             "     " + core::pad_left(std::to_string(1000 - sk.numer), 7);
        wiersze.push_back(std::move(wiersz));
    }
    console::Attr suma = console::parse_colour("GR+/BG");
    std::string razem = obraz_z(sprzedaz, "999 999 999.99") + kK + obraz_z(klienci, "99 999 999") + kK +
                        obraz_z(Decimal::divide(sprzedaz, klienci, 2), "99999.99") + kK +
                        obraz_z(Decimal::divide(sprzedaz * kSto, wczesniej, 2), "99999.99");
    s.put(20, 25, razem, suma);
    return wiersze;
}

}  // namespace

// Column 1 or lower sorts by the trailing key alone. Any other column sorts descending by its
// slice of the row, with the key appended as a tie-break, so equal figures keep shop order. Both
// sorts are stable.
void SORTUJ_DBF(std::vector<std::string>& wiersze, int kolumna) {
    if (kolumna <= 1) {
        std::stable_sort(wiersze.begin(), wiersze.end(),
                         [](const std::string& a, const std::string& b) { return klucz_wiersza(a) > klucz_wiersza(b); });
        return;
    }
    auto [od, do_] = kKolumnySklepow[static_cast<std::size_t>(kolumna - 1)];
    // The column's place in the row is its screen range less 5 (from 1).
    auto tekst = [od, do_](const std::string& w) { return wycinek(w, od - 6, do_ - od + 1) + klucz_wiersza(w); };
    std::stable_sort(wiersze.begin(), wiersze.end(),
                     [&](const std::string& a, const std::string& b) { return tekst(a) > tekst(b); });
}

void SORTUJ_GODZINY(std::vector<std::string>& wiersze, int kolumna) {
    // The column is clamped to 1..5, so an out-of-range value cannot index past the table.
    auto [od, do_] = kKolumnyGodzin[static_cast<std::size_t>(std::clamp(kolumna, 1, 5) - 1)];
    auto tekst = [od, do_](const std::string& w) { return wycinek(w, od - 1, do_ - od + 1); };
    // Column 1 (the hour text) sorts ascending, so " 9 - 10" comes before "10 - 11" because the
    // hours are padded; every other column sorts descending.
    if (kolumna <= 1)
        std::stable_sort(wiersze.begin(), wiersze.end(),
                         [&](const std::string& a, const std::string& b) { return tekst(a) < tekst(b); });
    else
        std::stable_sort(wiersze.begin(), wiersze.end(),
                         [&](const std::string& a, const std::string& b) { return tekst(a) > tekst(b); });
}

// Builds one row per hour from field GODZINA_<h-1>. Hours before the first sale are skipped, and
// the loop stops once the running total equals GODZINA_24, so trailing empty hours are left out
// but a zero hour between sales still gets a row. Example: 100 in hour 8 and 50 in hour 9, with a
// total of 150, gives the rows " 8 -  9" and " 9 - 10", and then the loop breaks at the next hour.
std::vector<std::string> LADUJ_DZIEN(const xbase::Table& t, Decimal& suma) {
    suma = liczba(t, "GODZINA_24");
    std::vector<std::string> wiersze;
    Decimal biezaca;
    for (int h = 1; h <= 24; ++h) {
        Decimal s = liczba(t, godzina_pola("GODZINA_", h - 1));
        Decimal k = liczba(t, godzina_pola("KLIENCI_", h - 1));
        if (s.is_zero() && biezaca.is_zero()) continue;
        // The check comes before s is added, so the hour that completes the total still gets its
        // row.
        if (biezaca.rounded(2) == suma.rounded(2)) break;
        std::string od = std::to_string(h - 1), do_ = std::to_string(h);
        wiersze.push_back(core::pad_left(od, 2) + " - " + core::pad_left(do_, 2) + kK + obraz_z(s, "9999999.99") +
                          kK + obraz_z(k, "999999") + kK + obraz_z(Decimal::divide(s, k, 2), "999.99") +
                          kK + obraz_z(Decimal::divide(s * kSto, suma, 2), "999.99"));
        biezaca += s;
    }
    // A placeholder row for a day without sales; JEDEN_DZIEN recognises it by its "BRAK" prefix.
    if (wiersze.empty()) wiersze.push_back(std::string("BRAK D.│          │      │      │      "_mz));
    return wiersze;
}

namespace {

// The figures of an hour row: sales, customers.
void sumuj_wiersz(const std::string& w, Decimal& s, Decimal& k) {
    auto pole = [&](int od, int dl) {
        auto v = Decimal::parse(wycinek(w, od, dl));
        return v ? *v : Decimal();
    };
    s += pole(8, 10);
    k += pole(19, 6);
}

// The hour table of one shop (Enter in the shop table); the shop's GODZINY
// record of the shown date is current.
void JEDEN_DZIEN(Widok& w, const SklepWidoku& sk) {
    // Loops over the shop's current record: it rebuilds and sorts the rows, draws the title and
    // totals, then runs the chooser. '+' and '-' step one record along the table's order, Left and
    // Right change the sort column, and Esc or F10 return to the shop table.
    auto& con = console::console();
    auto& s = con.screen();
    xbase::Table* t = tabela(sk.alias);
    if (!t) return;
    // Saves the whole screen, which is restored at the end when the view is left.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(0, 0, 19, 40, ro);
    console::Attr zwykly = console::parse_colour("W+/B");
    s.put(1, 1, std::string(" GODZ.   SPRZEDAŻ  KLIENT KOSZYK %SP.DN"_mz), zwykly);
    core::PODPO(std::string(" -+:Zmiana daty do tyłu/przodu      : F10:Rezygnacja i powrót do tabeli sklepów        "_mz));
    int pozycja = 1;
    while (true) {
        std::string data = core::ALLTRIM(t->text(t->field_index("DATA")));
        auto d = sys::Date::parse(data);
        std::vector<std::string> wiersze = LADUJ_DZIEN(*t, w.suma_dnia);
        if (wiersze.size() > 1) SORTUJ_GODZINY(wiersze, w.kolumna_godzin);
        // The title with the weekday's plural name.
        s.fill({0, 1, 0, 39}, ' ', zwykly);
        std::string dzien = d ? core::DNI_T(std::nullopt, true)[static_cast<std::size_t>(d->weekday())].substr(0, 3) : "";
        std::string tytul = " " + core::ALLTRIM(sk.nazwa) + " - " + data + "  ";
        int dl = static_cast<int>(tytul.size() + dzien.size() + 2);
        // Centres the title and weekday in the 41-column frame, never left of column 1.
        int lewa = std::max(1, (41 - dl) / 2);
        s.put(0, lewa, tytul, zwykly);
        std::string kolor = "GR+/N";
        // A Sunday or holiday is shown in one colour and a Saturday in another.
        if (d && (d->weekday() == 0 || core::SWIETO(data))) kolor = "W+/R";
        else if (d && d->weekday() == 6) kolor = "GR+/RB";
        s.put(0, lewa + static_cast<int>(tytul.size()), dzien, console::parse_colour(kolor));
        s.put(0, lewa + static_cast<int>(tytul.size() + dzien.size()), "  ", zwykly);
        // The totals line.
        Decimal sp, kl;
        // The customer total is summed from the rows, while the sales total is the day's
        // GODZINA_24 field.
        for (const auto& r : wiersze) sumuj_wiersz(r, sp, kl);
        console::Attr suma = console::parse_colour("GR+/BG");
        s.fill({17, 1, 18, 39}, ' ', zwykly);
        s.put(17, 1, std::string("RAZEM  │"_mz) + obraz_z(w.suma_dnia, "9999999.99") + kK + obraz_z(kl, "999999") + kK +
                         obraz_z(Decimal::divide(w.suma_dnia, kl, 2), "999.99") + kK + "100.00",
              suma);
        enum class Ruch { Nic, Dalej, Wstecz, Kolumna, Wyjscie } ruch = Ruch::Nic;
        console::ListChooserOptions lo;
        // Keeps the remembered position within the rows, which can be fewer after a date change.
        lo.start = std::min<int>(pozycja, static_cast<int>(wiersze.size()));
        lo.handler_fn = [&](int tryb, int item, int) {
            pozycja = item;
            // The sort column highlighted; the running sums on row 18.
            auto [od, do_] = kKolumnyGodzin[static_cast<std::size_t>(w.kolumna_godzin - 1)];
            s.put(1, od, wycinek(std::string(" GODZ.   SPRZEDAŻ  KLIENT KOSZYK %SP.DN "_mz), od - 1, do_ - od + 1),
                  console::parse_colour("N/W"));
            s.fill({18, 1, 18, 39}, ' ', zwykly);
            // The running sums up to the highlighted row are shown only under the hour sort,
            // because only then are the rows above it the earlier hours. For item 3 they add the
            // first three rows, and the label takes the end hour of row 3 from its slice at 5..6.
            if (w.kolumna_godzin == 1 && !wiersze[0].starts_with("BRAK")) {
                Decimal cs, ck;
                for (int i = 0; i < item; ++i) sumuj_wiersz(wiersze[static_cast<std::size_t>(i)], cs, ck);
                std::string koniec = core::ALLTRIM(wycinek(wiersze[static_cast<std::size_t>(item - 1)], 5, 2));
                s.put(18, 1, core::pad_right("do " + koniec + "g.", 7) + kK + obraz_z(cs, "9999999.99") + kK +
                                 obraz_z(ck, "999999") + kK + obraz_z(Decimal::divide(cs, ck, 2), "999.99") +
                                 kK + obraz_z(Decimal::divide(cs * kSto, w.suma_dnia, 2), "999.99"),
                      console::parse_colour("GR+/RB"));
            }
            // Only Exception calls carry a key left to this handler; every other mode just keeps
            // the list going.
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            int k = con.last_key();
            if (k == key::Esc || k == key::F10) ruch = Ruch::Wyjscie;
            else if (k == key::Right) {
                if (w.kolumna_godzin >= 5) core::SOUND(1400, 1);
                else { ++w.kolumna_godzin; ruch = Ruch::Kolumna; }
            } else if (k == key::Left) {
                if (w.kolumna_godzin <= 1) core::SOUND(3100, 1);
                else { --w.kolumna_godzin; ruch = Ruch::Kolumna; }
            } else if (k == '+') ruch = Ruch::Dalej;
            else if (k == '-') ruch = Ruch::Wstecz;
            // Any recorded move makes the chooser leave, so that the loop can rebuild the rows.
            return int(ruch == Ruch::Nic ? console::chooser::GoOn : console::chooser::Leave);
        };
        s.fill({3, 1, 15, 39}, ' ', zwykly);
        console::list_chooser({3, 1, 15, 39}, wiersze, lo);
        // A chooser that ends without a recorded move also closes the hour table.
        if (ruch == Ruch::Wyjscie || ruch == Ruch::Nic) break;
        if (ruch == Ruch::Dalej || ruch == Ruch::Wstecz) {
            // Kept so that a step past the first or last record can return to the shown day.
            std::uint32_t przed = t->recno();
            t->skip(ruch == Ruch::Dalej ? 1 : -1);
            bool krawedz = ruch == Ruch::Dalej ? t->eof() : t->bof();
            if (krawedz) {
                core::SOUND(ruch == Ruch::Dalej ? 1400 : 3100, 1);
                t->go(przed);
            } else if (auto nd = sys::Date::parse(core::ALLTRIM(t->text(t->field_index("DATA"))))) {
                w.data = *nd;
            }
        }
    }
    core::REST_EK(zapis);
}

// MMMMM with its loop: the shop table until Esc or F10.
void tabela_sklepow(Widok& w) {
    auto& con = console::console();
    auto& s = con.screen();
    console::Attr zwykly = console::parse_colour("W+/B");
    int pozycja = 1;
    while (true) {
        const sys::Date dzis = sys::today();
        std::vector<std::string> wiersze = LADUJ_SPRZEDAZ(w);
        SORTUJ_DBF(wiersze, w.kolumna);
        std::vector<std::string> widoczne;
        // Cuts each row to the list box's 68 columns (6 to 73), which leaves the trailing shop key
        // off the screen.
        for (const auto& r : wiersze) widoczne.push_back(r.substr(0, std::min<std::size_t>(r.size(), 68)));
        enum class Ruch { Nic, Kolumna, Dzien, Godziny, Wyjscie } ruch = Ruch::Nic;
        console::ListChooserOptions lo;
        lo.start = std::min<int>(pozycja, std::max<int>(1, static_cast<int>(wiersze.size())));
        lo.handler_fn = [&](int tryb, int item, int) {
            pozycja = item;
            s.put(20, 6, core::pad_right(" " + std::to_string(item) + "/" + std::to_string(wiersze.size()) + " ", 12),
                  zwykly);
            auto [od, do_] = kKolumnySklepow[static_cast<std::size_t>(w.kolumna - 1)];
            s.put(7, od, wycinek(std::string("       VEDUV          SPRZEDAŻ      KLIENT    KOSZYK  DYN.SPRZ GODZ. "_mz), od - 6,
                                 do_ - od + 1),
                  console::parse_colour("N/W"));
            if (tryb == console::chooser::HitTop) core::SOUND(3100, 1);
            if (tryb == console::chooser::HitBottom) core::SOUND(1400, 1);
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            int k = con.last_key();
            // The sixth column can be chosen only while the shown date is today.
            const int najwyzej = w.data == dzis ? 6 : 5;
            if (k == key::Esc || k == key::F10) ruch = Ruch::Wyjscie;
            else if (k == key::Enter) ruch = Ruch::Godziny;
            else if (k == key::Right) {
                if (w.kolumna >= najwyzej) core::SOUND(1400, 1);
                else { ++w.kolumna; ruch = Ruch::Kolumna; }
            } else if (k == key::Left) {
                if (w.kolumna <= 1) core::SOUND(3100, 1);
                else { --w.kolumna; ruch = Ruch::Kolumna; }
            } else if (k == '-') {
                w.data = w.data.plus_days(-1);
                ruch = Ruch::Dzien;
            } else if (k == '+') {
                // The date cannot move past today.
                if (w.data >= dzis) core::SOUND(300, 1);
                else { w.data = w.data.plus_days(1); ruch = Ruch::Dzien; }
            }
            return int(ruch == Ruch::Nic ? console::chooser::GoOn : console::chooser::Leave);
        };
        s.fill({7, 6, 7, 73}, ' ', zwykly);
        s.put(7, 6, std::string("       VEDUV          SPRZEDAŻ      KLIENT    KOSZYK  DYN.SPRZ GODZ."_mz), zwykly);
        s.fill({9, 6, 18, 73}, ' ', zwykly);
        console::list_chooser({9, 6, 18, 73}, widoczne, lo);
        switch (ruch) {
        case Ruch::Nic:
        case Ruch::Wyjscie: return;
        // After a sort change the list starts again at its first row.
        case Ruch::Kolumna: pozycja = 1; break;
        case Ruch::Dzien:
            // Leaving today drops a sort on the sixth column, which is allowed only for today.
            if (w.data != dzis && w.kolumna == 6) w.kolumna = 5;
            break;
        case Ruch::Godziny: {
            // Gets the shop back from the hidden key: "    997" gives shop 3. The hour table opens
            // only when that shop's table holds a record for the date.
            std::string klucz = core::ALLTRIM(klucz_wiersza(wiersze[static_cast<std::size_t>(pozycja - 1)]));
            int numer = 1000 - std::stoi(klucz);
            for (const auto& sk : w.sklepy)
                if (sk.numer == numer) {
                    xbase::Table* t = tabela(sk.alias);
                    if (t && t->seek(w.data.text())) JEDEN_DZIEN(w, sk);
                    break;
                }
            break;
        }
        }
    }
}

}  // namespace

// Only mode "2" runs the view; any other mode shows a message and returns.
void SPRZED_STATYS(std::string_view tryb) {
    if (tryb != "2") {
        core::KOMUNIK({core::POL("FUNKCJA NIEDOST=EPNA"), "W TEJ WERSJI PROGRAMU !!!"}, "GR+/R");
        return;
    }
    core::RunState& r = core::rs();
    auto& wa = core::obszary();
    Widok w;
    w.data = sys::today();
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        const core::SklepTab& sk = r.TAB_S[i];
        // Switches to the shop first, so that SCIEZKA below leads to that shop's GODZINY.
        core::ZMIENNE(sk.numer);
        SklepWidoku sw{static_cast<int>(i) + 1, sk.nazwa, "DBF_" + std::to_string(i + 1)};
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = sw.alias;
        // When any shop's table fails to open, every table opened so far is closed and the view is
        // not shown.
        if (!core::OTWORZ_DBF(r.SCIEZKA + "GODZINY", true, 5, o)) {
            wa.close_all();
            return;
        }
        // Makes the first order active when none is; the date seeks and the record steps in
        // JEDEN_DZIEN go by the active order.
        if (wa.table()->order() == 0 && !wa.table()->orders().empty()) wa.table()->set_order(1);
        w.sklepy.push_back(std::move(sw));
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(6, 5, 21, 74, ro);
    core::RAMKA(0, 1, 3, 20, ro);
    core::PODPO(std::string("-+:Zmiana dnia do tyłu/przodu :Enter:Zestawienie godzinowe :F10:Rezygnacja i powrót "_mz));
    tabela_sklepow(w);
    // Closes every shop table the view opened before the screen is restored.
    wa.close_all();
    core::REST_EK(zapis);
}

}  // namespace torva::devices
