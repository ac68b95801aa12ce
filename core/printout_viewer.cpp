/*
 * Shows a text printout in a scrolling window, jumps to a page, and reprints a range of pages. The
 * file is read whole and split by linie_tekstu. USTAL_MAX takes the page count from the last page
 * marker and works out how far right scrolling may go. linia_strony finds the line where a page
 * starts; the F2 jump and WYDRUK_NA_EKRAN both use it, and WYDRUK_NA_EKRAN copies a page range
 * into a file that SPOOLADD queues. The whole screen is saved on entry and restored when the
 * viewer closes.
 */
#include "core/printout_viewer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "console/keys.h"
#include "core/print_choice.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"

namespace torva::core {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;

namespace {

// The text area: 15 rows of 68 columns, starting at row 5, column 6, inside the frame drawn at 4,4
// to 20,75.
constexpr int kTop = 5, kLeft = 6, kRows = 15, kCols = 68;

// Skips spaces and then reads digits, so " 12a" gives 12; when no digit follows, the result is 0.
int liczba_po(std::string_view s, std::size_t at) {
    while (at < s.size() && s[at] == ' ') ++at;
    int n = 0;
    bool any = false;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) {
        n = n * 10 + (s[at] - '0');
        ++at;
        any = true;
    }
    return any ? n : 0;
}

std::string read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    // A file that cannot be opened yields an empty string; binary mode keeps the CRs, which
    // linie_tekstu strips.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// Splits on LF and drops one CR before it; a final newline adds no empty line. "a\r\nb\n" gives
// {"a","b"}, "a\n\nb" gives {"a","","b"}, and empty text gives {}.
std::vector<std::string> linie_tekstu(std::string_view t) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < t.size()) {
        std::size_t nl = t.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? t.size() : nl;
        std::size_t e = end;
        if (e > start && t[e - 1] == '\r') --e;
        out.emplace_back(t.substr(start, e - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

MiaryWydruku USTAL_MAX(std::string_view tekst) {
    MiaryWydruku m;
    constexpr std::string_view kZnak = "     STRONA ";
    // The last marker wins; without one, strony keeps its default value.
    std::size_t at = tekst.rfind(kZnak);
    if (at != std::string_view::npos) m.strony = liczba_po(tekst, at + kZnak.size());
    std::size_t widest = 0;
    for (const auto& l : linie_tekstu(tekst)) widest = std::max(widest, l.size());
    // The scroll limit is the widest line minus 55: a widest line of 132 allows 77 columns, and 55
    // or fewer allows none.
    m.max_kolumna = std::max(0, static_cast<int>(widest) - 55);
    return m;
}

std::optional<std::size_t> linia_strony(const std::vector<std::string>& linie, int strona, std::size_t od) {
    std::string znak = "STRONA " + std::to_string(strona);
    for (std::size_t i = od; i < linie.size(); ++i) {
        std::size_t at = 0;
        while ((at = linie[i].find(znak, at)) != std::string::npos) {
            std::size_t after = at + znak.size();
            // A match followed by a digit is skipped, so page 1 does not match "STRONA 12"; the
            // search goes on along the same line.
            if (after >= linie[i].size() || !std::isdigit(static_cast<unsigned char>(linie[i][after]))) return i;
            at = after;
        }
    }
    return std::nullopt;
}

bool WYDRUK_NA_EKRAN(const std::vector<std::string>& linie, int od, int do_strony, const fs::path& cel) {
    sys::FileWriter o(cel, sys::WriteMode::Replace);
    if (linie.empty()) {
        o.finish();
        return true;
    }
    // The first line is always copied as the header.
    o << linie[0] << "\r\n";
    // When page `od` is not found, start is past the end and only the header is written.
    std::size_t start = linia_strony(linie, od).value_or(linie.size());
    if (start == 0) start = 1;  // the first line is already there
    // The search for the next page starts at `start`, so a marker before the range cannot end it.
    auto stop = linia_strony(linie, do_strony + 1, start);
    std::size_t end = stop.value_or(linie.size());
    for (std::size_t i = start; i < end; ++i) o << linie[i] << "\r\n";
    o.finish();
    // True when no page after the range was found, meaning the copy ran to the end of the text.
    return !stop;
}

void TEKST_NA_EKRAN(std::optional<std::string> plik) {
    auto& con = console::console();
    auto& s = con.screen();
    SavedArea ekran = SAVE_EK(0, 0, 24, 79);
    auto box = console::parse_colour("W+/B");
    std::string nazwa;
    if (plik) {
        nazwa = *plik;
    } else {
        RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        RAMKA(9, 10, 13, 69, o);
        s.put(10, 12, "PODAJ NAZWĘ PLIKU DO WYŚWIETLENIA:"_mz, box);
        PODPO("Wpisz nazwę pliku do wyświetlenia, F10 - Rezygnacja i powrót"_mz);
        // The field offers DYSK.TXT when that file exists; trailing spaces are cut, and F10 or an
        // empty name returns.
        auto got = wpisz_pole(11, 12, 40, sys::file_exists("DYSK.TXT") ? "DYSK.TXT" : "");
        REST_EK(ekran);
        if (!got) return;
        nazwa = *got;
        while (!nazwa.empty() && nazwa.back() == ' ') nazwa.pop_back();
        if (nazwa.empty()) return;
    }
    if (!sys::file_exists(nazwa)) {
        KOMUNIK({"Brak pliku " + nazwa});
        return;
    }
    // Opening is tested separately, so an unreadable file gets its own message.
    std::ifstream test(sys::resolve_path(nazwa), std::ios::binary);
    if (!test) {
        KOMUNIK({std::string("Brak możliwości otwarcia"_mz), "pliku " + nazwa});
        return;
    }
    test.close();
    std::string tekst = read_all(sys::resolve_path(nazwa));
    std::vector<std::string> linie = linie_tekstu(tekst);
    MiaryWydruku m = USTAL_MAX(tekst);
    // At least one page is shown and offered, even when there is no marker.
    int strony = std::max(m.strony, 1);

    RamkaOptions o;
    o.colour = "W+/B";
    RAMKA(1, 25, 3, 54, o);
    s.put(2, 27, std::string("ILOŚĆ STRON DO WYDRUKU: "_mz) + std::to_string(strony), box);
    o.shadow = true;
    RAMKA(4, 4, 20, 75, o);
    std::string upper = nazwa;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string tytul = " << " + upper + " >> ";
    // The title is centred across the frame's 72 columns.
    s.put(4, 4 + (72 - static_cast<int>(tytul.size())) / 2, tytul, box);
    std::string strzalki = "\x18\x19\x1a\x1b";
    PODPO(strzalki + std::string(":Przesuwaj :HOME:Początek :END:Na koniec :F2:Strona nr :F5:Wydruk   :F10:Powrót"_mz));

    std::size_t gora = 0;
    int kolumna = 0;
    // PgDn: the last lines, from 4200 bytes before the end.
    auto koniec = [&] {
        std::size_t bytes = 0, i = linie.size();
        while (i > 0 && bytes + linie[i - 1].size() + 2 <= 4200) bytes += linie[--i].size() + 2;
        // The result is capped at the last line, so one very long line still shows; empty text
        // gives 0.
        return std::min(i, linie.empty() ? 0 : linie.size() - 1);
    };
    for (;;) {
        for (int r = 0; r < kRows; ++r) {
            std::string l;
            if (gora + r < linie.size()) {
                const std::string& src = linie[gora + r];
                if (static_cast<std::size_t>(kolumna) < src.size()) l = src.substr(static_cast<std::size_t>(kolumna), kCols);
            }
            for (char& c : l)
                if (static_cast<unsigned char>(c) < 32) c = ' ';
            l.resize(kCols, ' ');
            s.put(kTop + r, kLeft, l, box);
        }
        int k = con.wait_key(-1);
        // The old position is kept so that a movement key that moved nothing sounds a beep.
        std::size_t stara_gora = gora;
        int stara_kolumna = kolumna;
        bool ruch = true;
        if (k == key::Down) {
            if (gora + 1 < linie.size()) ++gora;
        } else if (k == key::Up) {
            if (gora > 0) --gora;
        } else if (k == key::Right) {
            // Right moves 10 columns at a time and stops at the scroll limit.
            kolumna = std::min(kolumna + 10, m.max_kolumna);
        } else if (k == key::Left) {
            kolumna = std::max(kolumna - 10, 0);
        } else if (k == key::Home) {
            kolumna = 0;
        } else if (k == key::End) {
            kolumna = m.max_kolumna;
        } else if (k == key::PgDn) {
            gora = koniec();
        } else if (k == key::PgUp) {
            gora = 0;
        } else if (k == key::F2) {
            ruch = false;
            SavedArea a = SAVE_EK(22, 0, 24, 79);
            PODPO("Wpisz numer poszukiwanej strony, F10 - Rezygnacja z poszukiwań"_mz);
            s.put(22, 20, "Podaj numer strony: ", box);
            auto got = wpisz_pole(22, 40, 4, "1");
            REST_EK(a);
            if (got) {
                int nr = std::atoi(got->c_str());
                auto at = nr >= 1 && nr <= strony ? linia_strony(linie, nr) : std::nullopt;
                // Page 1 without a marker goes to the first line. Numbers above the counted pages
                // are refused even if a marker for them exists.
                if (nr >= 1 && nr <= strony && nr == 1 && !at) at = 0;
                if (at) gora = *at;
                else KOMUNIK({"WYDRUK NIE ZAWIERA STRONY " + std::to_string(nr)});
            }
        } else if (k == key::F5) {
            ruch = false;
            SavedArea a = SAVE_EK(0, 0, 24, 79);
            bool gotowa = drukarka_gotowa();
            if (!gotowa) {
                RamkaOptions w;
                w.colour = "W+/R";
                w.shadow = true;
                RAMKA(10, 30, 12, 49, w);
                s.put(11, 32, "Włącz drukarkę!"_mz, console::parse_colour("W+/R"));
                // Polls the printer in 210 ms key waits; Esc or F10 gives up, and then nothing is
                // printed.
                while (!(gotowa = drukarka_gotowa())) {
                    int kk = con.wait_key(210);
                    if (kk == key::Esc || kk == key::F10) break;
                }
                REST_EK(a);
            }
            if (gotowa) {
                RamkaOptions w;
                w.colour = "W+/B";
                w.shadow = true;
                RAMKA(9, 25, 12, 54, w);
                s.put(10, 26, " Wydruk od strony", box);
                s.put(11, 26, "        do strony", box);
                PODPO("Drukować od strony"_mz);
                auto od = wpisz_pole(10, 45, 4, "1");
                std::optional<std::string> doo;
                if (od) {
                    PODPO("Wydruk zakończyć na stronie"_mz);
                    doo = wpisz_pole(11, 45, 4, std::to_string(strony));
                }
                REST_EK(a);
                if (od && doo) {
                    int p1 = std::max(1, std::atoi(od->c_str()));
                    // The start page is at least 1 and the end page is never before it, so 3 to 2
                    // prints page 3 only; non-numbers read as 0.
                    int p2 = std::max(p1, std::atoi(doo->c_str()));
                    // The range goes to <STACJA>.001, which is then queued for printing; the
                    // return value of WYDRUK_NA_EKRAN is not used.
                    fs::path cel = rs().STACJA + ".001";
                    WYDRUK_NA_EKRAN(linie, p1, p2, cel);
                    SPOOLADD(cel);
                }
            }
        } else if (k == key::Esc || k == key::F10) {
            break;
        } else {
            ruch = false;
        }
        // For example, Up on the first line, or Left at column 0, only beeps.
        if (ruch && gora == stara_gora && kolumna == stara_kolumna) SOUND(272, 1);
    }
    REST_EK(ekran);
}

}  // namespace torva::core
