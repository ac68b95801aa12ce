/*
 * Keeps a list of text rows and shows it in a screen window with one accented column. The rows
 * never move. kolejnosc_ holds their list indexes in the order of the accented column, and
 * sortuj_wiersze rebuilds it whenever the rows or the column change. The cursor and the first
 * shown row (kursor_, pierwszy_) are places in that order, not list indexes, and biezacy maps the
 * cursor back to a list index. przegladaj loops: rysuj draws, then a key moves the cursor or
 * switches the column, until a key is handed back.
 */
#include "statistics/accent_list.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/decimal.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"

#include <algorithm>
#include <numeric>

namespace torva::statistics {

namespace {

// Cuts `dl` characters from `w` at `od` and pads them to exactly `dl` with core::pad_right, so
// every row yields a slice of one width: for w = "abc", od = 1 and dl = 4 it gives "bc" padded to
// 4. A start before 0 or past the text gives `dl` blanks, and a width of 0 or less gives an empty
// text.
std::string kawalek(const std::string& w, int od, int dl) {
    if (od < 0 || dl <= 0 || static_cast<std::size_t>(od) >= w.size()) return std::string(static_cast<std::size_t>(std::max(dl, 0)), ' ');
    return core::pad_right(w.substr(static_cast<std::size_t>(od), static_cast<std::size_t>(dl)), static_cast<std::size_t>(dl));
}

// The number a column shows: its blanks (thousands groups, a zero picture)
// left out; what is no number counts 0.
core::Decimal liczba_kolumny(const std::string& w, const KolumnaListy& k) {
    std::string t;
    for (char c : kawalek(w, k.od, k.szerokosc))
        if (c != ' ') t += c;
    if (t.empty()) return {};
    auto d = core::Decimal::parse(t);
    return d ? *d : core::Decimal();
}

}  // namespace

std::vector<std::size_t> sortuj_wiersze(const std::vector<std::string>& wiersze, const KolumnaListy& k) {
    std::vector<std::size_t> p(wiersze.size());
    std::iota(p.begin(), p.end(), std::size_t{0});
    if (k.porzadek == Porzadek::Lista) return p;
    // Reversing before a stable sort makes equal keys come out in reverse list order: with rows 0,
    // 1 and 2 all equal, the result is 2, 1, 0.
    if (k.remis_odwrotnie) std::reverse(p.begin(), p.end());
    const bool malejaco = k.porzadek == Porzadek::Malejaco;
    if (k.wartosc) {
        std::vector<core::Decimal> v;
        v.reserve(wiersze.size());
        // The keys are worked out once per row and indexed by list index, so the comparator only
        // looks them up.
        for (const auto& w : wiersze) v.push_back(liczba_kolumny(w, k));
        // Descending swaps the operands instead of negating the test, so equal values still
        // compare as not less and keep their starting order.
        std::stable_sort(p.begin(), p.end(), [&](std::size_t a, std::size_t b) { return malejaco ? v[b] < v[a] : v[a] < v[b]; });
    } else {
        std::vector<std::string> v;
        v.reserve(wiersze.size());
        for (const auto& w : wiersze) v.push_back(kawalek(w, k.od, k.szerokosc));
        std::stable_sort(p.begin(), p.end(), [&](std::size_t a, std::size_t b) { return malejaco ? v[b] < v[a] : v[a] < v[b]; });
    }
    return p;
}

ListaAkcentowana::ListaAkcentowana(UkladListy uklad, std::vector<std::string> wiersze)
    : u_(std::move(uklad)), wiersze_(std::move(wiersze)) {
    // The column is clamped to 1 up to the number of columns (1 when there are none) before the
    // first sort, because sortuj indexes kolumny with kolumna_ - 1.
    kolumna_ = std::clamp(u_.kolumna, 1, std::max<int>(1, static_cast<int>(u_.kolumny.size())));
    sortuj();
}

void ListaAkcentowana::sortuj() {
    if (u_.kolumny.empty()) {
        kolejnosc_.resize(wiersze_.size());
        std::iota(kolejnosc_.begin(), kolejnosc_.end(), std::size_t{0});
        return;
    }
    kolejnosc_ = sortuj_wiersze(wiersze_, u_.kolumny[static_cast<std::size_t>(kolumna_ - 1)]);
}

void ListaAkcentowana::wiersze(std::vector<std::string> w) {
    wiersze_ = std::move(w);
    sortuj();
    // A shorter list pulls the cursor onto its new last place, or to 0 when the list is empty. The
    // first shown row is kept no later than the cursor, and rysuj finishes the scrolling.
    if (kursor_ >= wiersze_.size()) kursor_ = wiersze_.empty() ? 0 : wiersze_.size() - 1;
    if (pierwszy_ > kursor_) pierwszy_ = kursor_;
}

void ListaAkcentowana::kolumna(int k) {
    kolumna_ = std::clamp(k, 1, std::max<int>(1, static_cast<int>(u_.kolumny.size())));
    sortuj();
    // The whole order changed, so the cursor and the window go back to the top.
    kursor_ = pierwszy_ = 0;
}

void ListaAkcentowana::na_wiersz(std::size_t i) {
    // Only the cursor moves here; rysuj scrolls the window to it on the next draw.
    const auto it = std::find(kolejnosc_.begin(), kolejnosc_.end(), i);
    if (it != kolejnosc_.end()) kursor_ = static_cast<std::size_t>(it - kolejnosc_.begin());
}

std::size_t ListaAkcentowana::biezacy() const { return kolejnosc_.empty() ? 0 : kolejnosc_[kursor_]; }

void ListaAkcentowana::ton(int hz) const { core::SOUND(hz, u_.ton_dlugosc); }

void ListaAkcentowana::rysuj() {
    auto& ekran = console::console().screen();
    const std::size_t widac = static_cast<std::size_t>(std::max(u_.wierszy, 1));
    // Scrolls only as far as needed to show the cursor: with 8 rows shown, pierwszy_ 0 and kursor_
    // 10, pierwszy_ becomes 3 and rows 3 to 10 are shown.
    if (kursor_ < pierwszy_) pierwszy_ = kursor_;
    if (kursor_ >= pierwszy_ + widac) pierwszy_ = kursor_ + 1 - widac;
    const KolumnaListy* k = u_.kolumny.empty() ? nullptr : &u_.kolumny[static_cast<std::size_t>(kolumna_ - 1)];
    const auto zwykly = console::parse_colour(u_.kolor), kursor = console::parse_colour(u_.kolor_kursora);
    const auto kolumna = console::parse_colour(u_.kolor_kolumny), komorka = console::parse_colour(u_.kolor_komorki);
    const std::size_t szer = static_cast<std::size_t>(std::max(u_.szerokosc, 1));
    for (std::size_t r = 0; r < widac; ++r) {
        const int wiersz = u_.gora + static_cast<int>(r);
        const std::size_t i = pierwszy_ + r;
        // Window lines past the end of the list are blanked, so a longer earlier list leaves
        // nothing behind.
        if (i >= kolejnosc_.size()) {
            ekran.put(wiersz, u_.lewa, std::string(szer, ' '), zwykly);
            continue;
        }
        std::string t = core::pad_right(wiersze_[kolejnosc_[i]], szer).substr(0, szer);
        const bool biez = i == kursor_;
        std::string wlasny = !biez && u_.kolor_wiersza ? u_.kolor_wiersza(kolejnosc_[i]) : std::string();
        ekran.put(wiersz, u_.lewa, t, biez ? kursor : wlasny.empty() ? zwykly : console::parse_colour(wlasny));
        // The accented cell is drawn over the row in its own colour, cut so that it ends at the
        // window's width.
        if (k && k->szerokosc > 0 && static_cast<std::size_t>(k->od) < szer)
            ekran.put(wiersz, u_.lewa + k->od, kawalek(t, k->od, std::min<int>(k->szerokosc, static_cast<int>(szer) - k->od)),
                      biez ? komorka : kolumna);
    }
    if (u_.pozycja_wiersz >= 0)
        ekran.put(u_.pozycja_wiersz, u_.pozycja_kolumna,
                  " " + std::to_string(kolejnosc_.empty() ? 0 : kursor_ + 1) + "/" + std::to_string(kolejnosc_.size()) + " ",
                  console::parse_colour(u_.kolor_pozycji));
    if (u_.do_poz && u_.do_poz_wiersz >= 0) {
        std::vector<std::size_t> do_kursora;
        // Passes the list indexes of the rows from the top of the order through the cursor, or an
        // empty vector when the list is empty.
        if (!kolejnosc_.empty()) do_kursora.assign(kolejnosc_.begin(), kolejnosc_.begin() + static_cast<long>(kursor_ + 1));
        ekran.put(u_.do_poz_wiersz, u_.do_poz_kolumna, u_.do_poz(do_kursora), console::parse_colour(u_.kolor_do_poz));
    }
    if (u_.przy_ruchu) u_.przy_ruchu(biezacy());
    console::console().refresh();
}

int ListaAkcentowana::przegladaj() {
    namespace key = console::key;
    const std::size_t widac = static_cast<std::size_t>(std::max(u_.wierszy, 1));
    const int kolumn = std::max<int>(1, static_cast<int>(u_.kolumny.size()));
    for (;;) {
        rysuj();
        // With no czekaj the wait is given as 0.0, and a returned 0 just redraws and waits again.
        // With czekaj set, a returned 0 ends the browsing with 0.
        const int k = core::INKEY_TRAP(u_.czekaj ? *u_.czekaj : 0.0);
        if (k == 0) {
            if (u_.czekaj) return 0;
            continue;
        }
        if (k == key::Esc || k == key::F10) return k;
        // Keys in klawisze are tested before the moves, so listing a movement key takes that key
        // away from the list.
        if (std::find(u_.klawisze.begin(), u_.klawisze.end(), k) != u_.klawisze.end()) return k;
        const std::size_t n = kolejnosc_.size();
        switch (k) {
            case key::Up:
                if (kursor_ == 0) ton(u_.ton_gora);
                else --kursor_;
                break;
            case key::Down:
                if (n == 0 || kursor_ + 1 >= n) ton(u_.ton_dol);
                else ++kursor_;
                break;
            case key::PgUp:
                if (kursor_ == 0) ton(u_.ton_gora);
                // A page up never goes above the first row: with 8 rows shown, cursor 12 goes to 4
                // and cursor 5 goes to 0.
                kursor_ = kursor_ > widac ? kursor_ - widac : 0;
                break;
            case key::PgDn:
                if (n == 0 || kursor_ + 1 >= n) ton(u_.ton_dol);
                else kursor_ = std::min(n - 1, kursor_ + widac);
                break;
            case key::Home:
            case key::CtrlPgUp:
                kursor_ = 0;
                break;
            case key::End:
            case key::CtrlPgDn:
                kursor_ = n == 0 ? 0 : n - 1;
                break;
            case key::Right:
                if (kolumna_ >= kolumn) ton(u_.ton_prawo);
                else kolumna(kolumna_ + 1);
                break;
            case key::Left:
                if (kolumna_ <= 1) ton(u_.ton_lewo);
                else kolumna(kolumna_ - 1);
                break;
            default:
                break;
        }
    }
}

}  // namespace torva::statistics
