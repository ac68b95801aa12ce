/*
 * Runs a desk calculator in a box that can be moved. KALKULAT loops: DISP_CALC draws the state,
 * GETKEY reads a normalised key, and the key goes to MOV_CALC for moves, GETNUM for typing or
 * CALCULATE for an operator. Stan keeps the running result, the operator waiting for its second
 * number and the text being typed. An error text replaces the display until the next key. The box
 * position is read from xy.mem at the start and written back at the end, and the whole screen is
 * restored on exit.
 */
#include "core/calculator.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/decimal.h"
#include "core/hot_keys_kept.h"
#include "core/screen_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <fstream>
#include <optional>
#include <stdexcept>

namespace torva::core {

namespace key = console::key;

namespace {


// The box size is used both to draw the box and to clamp its position, so a 9×28 box always fits
// the 25×80 screen.
constexpr int kWysokosc = 9, kSzerokosc = 28;  // the box, frame included
constexpr int kWierszy = 25, kKolumn = 80;
// 24 characters hold sixteen whole digits in groups of three plus the point and two decimals.
constexpr int kPolePokazu = 24;                // "9 999 999 999 999 999.99"
constexpr int kCyfrCalych = 16, kCyfrUlamka = 2;
const char* const kPlikPolozenia = "xy.mem";

struct Polozenie {
    int wiersz = 4, kolumna = 48;
};

struct Stan {
    Decimal wynik;          // the value shown when nothing is being typed
    char dzialanie = 0;     // + - * / waiting for its second number
    std::string wpis;       // the number being typed ("-12.5")
    bool wpisuje = false;
    std::string blad;       // shown instead of the value until the next key
};

Polozenie wczytaj_polozenie() {
    Polozenie p;
    std::ifstream f(kPlikPolozenia);
    int w = 0, k = 0;
    // A missing or unreadable file, or one holding a position that would push the box off screen
    // (row above 16, column above 52), keeps the default 4, 48.
    if (f >> w >> k && w >= 0 && w <= kWierszy - kWysokosc && k >= 0 && k <= kKolumn - kSzerokosc) p = {w, k};
    return p;
}

void zapisz_polozenie(const Polozenie& p) {
    sys::write_whole(kPlikPolozenia, std::to_string(p.wiersz) + ' ' + std::to_string(p.kolumna) + '\n');
}

// The digits of the whole part in groups of three.
std::string grupuj(std::string cale) {
    std::string o;
    const int n = static_cast<int>(cale.size());
    for (int i = 0; i < n; ++i) {
        // A space goes before each digit whose remaining count is a multiple of three, so
        // "1234567" becomes "1 234 567".
        if (i > 0 && (n - i) % 3 == 0) o += ' ';
        o += cale[static_cast<std::size_t>(i)];
    }
    return o;
}

// A number as the display shows it: groups of three, the decimals as typed
// (a result always with two).
std::string pokaz(std::string tekst) {
    std::string znak;
    // The sign is removed before grouping so that it is not counted as a digit.
    if (!tekst.empty() && tekst[0] == '-') znak = "-", tekst.erase(0, 1);
    const auto kropka = tekst.find('.');
    std::string cale = tekst.substr(0, kropka), reszta = kropka == std::string::npos ? "" : tekst.substr(kropka);
    // A number typed as ".5" is shown as "0.5".
    if (cale.empty()) cale = "0";
    return znak + grupuj(cale) + reszta;
}

Decimal wartosc_wpisu(const std::string& wpis) {
    std::string t = wpis;
    // A trailing point is ignored. A lone "-", an empty text or text that does not parse all give
    // zero.
    if (!t.empty() && t.back() == '.') t.pop_back();
    if (t == "-" || t.empty()) return Decimal();
    return Decimal::parse(t).value_or(Decimal());
}

// One step of the arithmetic, two decimals rounded half away from zero. A
// zero divisor and a result beyond the display are errors, never a number.
std::optional<Decimal> CALCULATE(Decimal a, char dzialanie, Decimal b, std::string& blad) {
    try {
        Decimal w;
        switch (dzialanie) {
            case '+': w = a + b; break;
            case '-': w = a - b; break;
            case '*': w = a * b; break;
            case '/':
                if (b.is_zero()) {
                    blad = "DZIELENIE PRZEZ ZERO";
                    return std::nullopt;
                }
                w = Decimal::divide(a, b, kCyfrUlamka, Zaokraglenie::PolowaOdZera);
                break;
            // With no operator waiting (after a clear or "="), the result is simply the new
            // number.
            default: w = b; break;
        }
        w = w.rounded(kCyfrUlamka, Zaokraglenie::PolowaOdZera);
        // The width-limited text gets a "*" when the number does not fit the field. That, or the
        // bound tested next, sends the result down the same overflow path as an overflow raised by
        // the arithmetic itself.
        const std::string cale = w.abs().str(kPolePokazu, kCyfrUlamka);
        if (cale.find('*') != std::string::npos || w.abs().in(0, Zaokraglenie::WDol) >= 10000000000000000LL)
            throw std::overflow_error("calculator");
        return w;
    } catch (const std::overflow_error&) {
        blad = "PRZEKROCZONY ZAKRES";
        return std::nullopt;
    }
}

// A digit, the point or a Backspace applied to the number being typed;
// digits past sixteen whole places or two decimals are refused.
void GETNUM(Stan& s, int k) {
    // The first typed key after a result starts a new number instead of extending the old text.
    if (!s.wpisuje) s.wpis.clear(), s.wpisuje = true;
    const bool ujemny = !s.wpis.empty() && s.wpis[0] == '-';
    const std::string bez = ujemny ? s.wpis.substr(1) : s.wpis;
    const auto kropka = bez.find('.');
    if (k == key::Backspace) {
        if (!s.wpis.empty()) s.wpis.pop_back();
        // Deleting the last digit of a negative number would leave a bare "-", so it is cleared.
        if (s.wpis == "-") s.wpis.clear();
        return;
    }
    if (k == '.') {
        // A point typed on an empty entry gives "0.". A second point is ignored.
        if (kropka == std::string::npos) s.wpis += bez.empty() ? "0." : ".";
        return;
    }
    if (kropka == std::string::npos) {
        // A leading zero is replaced: "0" then "5" gives "5", and "-0" then "5" gives "-5".
        if (bez == "0") s.wpis.pop_back();
        else if (static_cast<int>(bez.size()) >= kCyfrCalych) return;
    } else if (static_cast<int>(bez.size() - kropka - 1) >= kCyfrUlamka) {
        return;
    }
    s.wpis += static_cast<char>(k);
}

void DISP_CALC(const Stan& s, const Polozenie& p) {
    auto& con = console::console();
    // An error has priority, then the typed text ("0" while nothing is typed yet), then the result
    // rounded to two places.
    std::string t = !s.blad.empty()            ? s.blad
                    : s.wpisuje                ? pokaz(s.wpis.empty() ? "0" : s.wpis)
                                               : pokaz(s.wynik.rounded(kCyfrUlamka).text());
    // Only a result gets ".00" added. A typed number shows its decimals as typed.
    if (!s.wpisuje && s.blad.empty() && t.find('.') == std::string::npos) t += ".00";
    // Right-aligned in the 24-character field.
    if (static_cast<int>(t.size()) < kPolePokazu) t.insert(0, static_cast<std::size_t>(kPolePokazu) - t.size(), ' ');
    con.screen().put(p.wiersz + 1, p.kolumna + 2, t, console::parse_colour("N/W"));
    con.refresh();
}

void rysuj(const Polozenie& p) {
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = false;
    o.header_rule = 2;
    RAMKA(p.wiersz, p.kolumna, p.wiersz + kWysokosc - 1, p.kolumna + kSzerokosc - 1, o);
    auto& s = console::console().screen();
    const auto a = console::parse_colour("W+/B");
    s.put(p.wiersz, p.kolumna + 4, " K A L K U L A T O R ", console::parse_colour("GR+/B"));
    const char* const klawisze[] = {" ESC  V=+/-  BSp     C  ", "  7     8     9      /  ", "  4     5     6      *  ",
                                    "  1     2     3      -  ", "  0     .     =      +  "};
    for (int i = 0; i < 5; ++i) s.put(p.wiersz + 3 + i, p.kolumna + 2, klawisze[i], a);
    s.put(p.wiersz + kWysokosc - 1, p.kolumna + 2, "End Home ^" + XCHR(27) + " ^" + XCHR(26) + " " + XCHR(27) + XCHR(26) + XCHR(24) + XCHR(25), a);
}

// Moves the box for a moving key; false for any other key.
bool MOV_CALC(int k, Polozenie& p) {
    // The position changes only when the key is a moving key.
    Polozenie n = p;
    switch (k) {
        case key::End: n.wiersz = kWierszy - kWysokosc; break;
        case key::Home: n.wiersz = 0; break;
        case key::CtrlRight: n.kolumna = kKolumn - kSzerokosc; break;
        case key::CtrlLeft: n.kolumna = 0; break;
        case key::Up: n.wiersz = std::max(0, p.wiersz - 1); break;
        case key::Down: n.wiersz = std::min(kWierszy - kWysokosc, p.wiersz + 1); break;
        case key::Left: n.kolumna = std::max(0, p.kolumna - 1); break;
        case key::Right: n.kolumna = std::min(kKolumn - kSzerokosc, p.kolumna + 1); break;
        default: return false;
    }
    p = n;
    return true;
}

// The next key, "," taken as "." and Enter as "=", letters upper case.
int GETKEY() {
    int k = INKEY_TRAP(0);
    if (k == ',') return '.';
    if (k == key::Enter) return '=';
    // Only "v" and "c" are upper-cased, because they are the only letter commands.
    if (k == 'v' || k == 'c') return k - 'a' + 'A';
    return k;
}

}  // namespace

void KALKULAT() {
    auto& con = console::console();
    // Alt+Ins and Ctrl+F8 are put into skroty for as long as the calculator runs.
    SkrotyBez skroty(con, {key::AltIns, key::CtrlF8});
    // Checked before anything is drawn. It decides whether leaving with F5 types the result into
    // the field.
    const bool z_pola = console::editing_numeric_field();
    SavedArea ekran = SAVE_EK(0, 0, kWierszy - 1, kKolumn - 1);
    Polozenie p = wczytaj_polozenie();
    Stan s;
    rysuj(p);
    int k = 0;
    for (;;) {
        DISP_CALC(s, p);
        k = GETKEY();
        if (k == key::Esc || k == key::F5) break;
        if (MOV_CALC(k, p)) {
            // The whole saved screen comes back first, so the box at its old place disappears
            // before it is drawn at the new one.
            REST_EK(ekran);
            rysuj(p);
            continue;
        }
        // The key that follows an error clears the error. If that key is Backspace, V or an
        // operator, it does nothing else.
        const bool byl_blad = !s.blad.empty();
        s.blad.clear();
        if ((k >= '0' && k <= '9') || k == '.' || k == key::Backspace) {
            if (byl_blad && k == key::Backspace) continue;
            GETNUM(s, k);
        } else if (k == 'C' || k == key::F10) {
            s = Stan{};
        } else if (k == 'V') {
            if (byl_blad) continue;
            if (s.wpisuje) {
                s.wpis = !s.wpis.empty() && s.wpis[0] == '-' ? s.wpis.substr(1) : "-" + s.wpis;
            } else {
                s.wynik = -s.wynik;
            }
        } else if (k == '+' || k == '-' || k == '*' || k == '/' || k == '=') {
            if (byl_blad) continue;
            // An operator pressed right after another one only replaces the waiting operator. "="
            // always computes, using the result when nothing is typed. For example 5 * = computes
            // 5·5 = 25.
            if (s.wpisuje || k == '=') {
                const Decimal liczba = s.wpisuje ? wartosc_wpisu(s.wpis) : s.wynik;
                auto w = CALCULATE(s.wynik, s.dzialanie, liczba, s.blad);
                s.wpisuje = false;
                s.wpis.clear();
                // A failed step clears the result and the waiting operator, but the error text
                // stays on the display.
                if (!w) {
                    s.wynik = Decimal();
                    s.dzialanie = 0;
                    continue;
                }
                s.wynik = *w;
            }
            s.dzialanie = k == '=' ? 0 : static_cast<char>(k);
        }
    }
    zapisz_polozenie(p);
    REST_EK(ekran);
    con.refresh();
    // The value is typed into the field only when the calculator was opened from a numeric field,
    // F5 ended it, no error is showing and the value is above zero. It is rounded to two places
    // and pushed as keystrokes.
    if (k == key::F5 && z_pola && s.blad.empty()) {
        const Decimal w = s.wpisuje ? wartosc_wpisu(s.wpis) : s.wynik;
        if (w.sign() > 0)
            for (char c : w.rounded(kCyfrUlamka).text()) con.push_key(static_cast<unsigned char>(c));
    }
}

}  // namespace torva::core
