// The list screen of the statistics with an accented column: the rows are
// texts in list order (shop order as a rule), the arrows move the accented
// column and sort by it, the cursor moves over the rows, "<row>/<count>"
// and a running "Do poz." line follow the cursor.
//
//   UkladListy u;
//   u.gora = 10; u.lewa = 8; u.wierszy = 8; u.szerokosc = 64;
//   u.kolumny = {{0, 20}, {21, 10, Porzadek::Malejaco, true}, ...};
//   u.klawisze = {console::key::Enter, console::key::F5};
//   ListaAkcentowana lista(u, wiersze);
//   for (;;) {
//       int k = lista.przegladaj();          // Esc, F10, a key of u.klawisze,
//       if (k == key::Esc || k == key::F10)  // or 0 when u.czekaj ran out
//           break;
//       pokaz(sklepy[lista.biezacy()]);      // the cursor row's list index
//   }
//
// Each column says how it sorts, since the screens differ: list order, or
// ascending or descending by its text or by the number it shows, with ties
// in list order or in reverse list order. A sort always starts again from
// the list order, so a column that keeps the list order brings it back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

enum class Porzadek { Lista, Rosnaco, Malejaco };

struct KolumnaListy {
    int od = 0;                          // its first character in the row text (from 0)
    int szerokosc = 0;                   // its width in the text
    Porzadek porzadek = Porzadek::Lista;
    bool wartosc = false;                // compares the number shown ("1 000.00"), else the text
    bool remis_odwrotnie = false;        // ties in reverse list order
};

// The list indexes of `wiersze` in the order of column `k` (list order when
// it keeps the list order).
std::vector<std::size_t> sortuj_wiersze(const std::vector<std::string>& wiersze, const KolumnaListy& k);

struct UkladListy {
    int gora = 10, lewa = 8, wierszy = 8;  // the first screen row and column, rows shown
    int szerokosc = 60;                    // width of a row on the screen
    std::vector<KolumnaListy> kolumny;     // column 1 first
    int kolumna = 1;                       // the accented column at the start
    std::string kolor = "B/W*", kolor_kursora = "B/W";
    // A row's own colour off the cursor (by its list index); "" the usual one.
    std::function<std::string(std::size_t)> kolor_wiersza;
    std::string kolor_kolumny = "N/BG*", kolor_komorki = "N/BG";
    // " <row>/<count> " here (row < 0: not shown).
    int pozycja_wiersz = -1, pozycja_kolumna = 0;
    std::string kolor_pozycji = "GR+/BG";
    // The running line: built from the list indexes of the rows from the
    // first to the cursor, shown at do_poz_wiersz (< 0: not shown).
    std::function<std::string(const std::vector<std::size_t>&)> do_poz;
    int do_poz_wiersz = -1, do_poz_kolumna = 0;
    std::string kolor_do_poz = "GR+/BG";
    // Tones (Hz) past the top and bottom row, before the first and past the
    // last column; their length in clock ticks.
    int ton_gora = 3100, ton_dol = 1400, ton_lewo = 1400, ton_prawo = 3100, ton_dlugosc = 3;
    std::vector<int> klawisze;             // keys handed back to the caller
    std::optional<double> czekaj;          // seconds a key is awaited; none: without limit
    // Told the cursor row's list index after every move and redraw.
    std::function<void(std::size_t)> przy_ruchu;
};

class ListaAkcentowana {
public:
    ListaAkcentowana(UkladListy uklad, std::vector<std::string> wiersze);

    // Browses until Esc, F10 or a key of `klawisze` (the key is returned), or
    // until a key wait of `czekaj` runs out (0).
    int przegladaj();

    // New texts in list order: sorted by the accented column again, the
    // cursor kept on its place in the order.
    void wiersze(std::vector<std::string> w);
    const std::vector<std::string>& wiersze() const { return wiersze_; }

    // The accented column (from 1); setting it sorts and puts the cursor on
    // the first row.
    int kolumna() const { return kolumna_; }
    void kolumna(int k);

    // The list index of the cursor row (0 when the list is empty), and the
    // cursor's place in the shown order (from 0).
    std::size_t biezacy() const;
    std::size_t kursor() const { return kursor_; }
    const std::vector<std::size_t>& kolejnosc() const { return kolejnosc_; }
    // Puts the cursor on the row of list index `i` (nothing when it is not there).
    void na_wiersz(std::size_t i);

    void rysuj();

private:
    void sortuj();
    void ton(int hz) const;

    UkladListy u_;
    std::vector<std::string> wiersze_;
    std::vector<std::size_t> kolejnosc_;
    int kolumna_ = 1;
    std::size_t kursor_ = 0, pierwszy_ = 0;
};

}  // namespace torva::statistics
