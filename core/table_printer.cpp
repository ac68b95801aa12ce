/*
 * Prints a table given as text rows, either as a boxed text printout through the printer routines
 * or, when XDOS_WIN is 2, as a file of drawing records (text, RAMKA.INF, LINIA.INF, EJECT) written
 * to the station's .TXT file and handed to DRUK_WIN. Rows mark column boundaries with the bar
 * character, and "√" marks highlighted text: a leading "√...√" prefix on a row, or a mark right
 * after a cell's text. DRUKUJ_TAB adds the numbering column, measures the width and picks the
 * path. Column widths come from the bar positions of the first one or two rows. The drawn path
 * cuts rows into cells, pages them, and draws each page with Z_WZORCA on a frame laid out by
 * WSPOLRZEDNE.
 */
#include "core/table_printer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "console/keys.h"
#include "core/error_handler.h"
#include "core/print_choice.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "sys/files.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/table_error.h"
#include "xbase/work_area.h"

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

// Rows are compared byte by byte with these, so only the first byte of each encoded literal is
// used.
const char kBar = "│"_mz[0];
const char kMark = "√"_mz[0];
constexpr std::string_view kCrLf = "\r\n";

// Cuts or fills with spaces to exactly `width`: pad("ab", 4) gives "ab  " and pad("abcdef", 4)
// gives "abcd"; a negative width gives "".
std::string pad(std::string s, int width) {
    if (width < 0) width = 0;
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

// The text is cut to the width and then shifted right by half the slack, rounded down: "ab" in 5
// gives " ab  ".
std::string centred(std::string_view t, int width) {
    std::string s(t.substr(0, static_cast<std::size_t>(std::max(width, 0))));
    int left = (width - static_cast<int>(s.size())) / 2;
    return pad(std::string(static_cast<std::size_t>(left), ' ') + s, width);
}

// Right-aligns; text already as wide as `width` or wider comes back uncut.
std::string padl(std::string s, int width) {
    if (static_cast<int>(s.size()) >= width) return s;
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string trim(std::string s) {
    s = rtrim(std::move(s));
    std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

// The mark prefix of a row ("√...√" at its start), or "".
std::string_view prefiks(std::string_view row) {
    // A row without a leading mark has no prefix; otherwise the prefix runs up to and including
    // the last mark found in the row, e.g. "√1√ab│c" gives "√1√".
    if (row.empty() || row[0] != kMark) return {};
    return row.substr(0, row.rfind(kMark) + 1);
}

int liczba_kresek(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), kBar)); }

// Column-line positions of a clean row.
std::vector<bool> linie_kolumn(std::string_view clean, int width) {
    // One flag per printed position; positions past the end of the row stay false, so rows shorter
    // than the table width end without column lines.
    std::vector<bool> v(static_cast<std::size_t>(std::max(width, 0)), false);
    for (int i = 0; i < width && i < static_cast<int>(clean.size()); ++i) v[i] = clean[i] == kBar;
    return v;
}

// A rule between two rows' column structures (either may be empty).
std::string regula(std::string_view l, const std::vector<bool>& gora, const std::vector<bool>& dol,
                   std::string_view r) {
    // Each position gives a cross when lines meet from above and below, an up tee for a line only
    // above, a down tee for a line only below, and a plain rule otherwise. The rule is as long as
    // the longer vector, with `l` and `r` as its ends.
    std::string s(l);
    std::size_t n = std::max(gora.size(), dol.size());
    for (std::size_t i = 0; i < n; ++i) {
        bool g = i < gora.size() && gora[i], d = i < dol.size() && dol[i];
        s += g && d ? "┼"_mz : g ? "┴"_mz : d ? "┬"_mz : "─"_mz;
    }
    return s + std::string(r);
}

std::string dzis() {
    sys::Date d = sys::today();
    char buf[16];
    // A format starting with "dd" gives day.month.year, any other gives year.month.day, both
    // zero-padded.
    if (rs().FORMAT_DATY.rfind("dd", 0) == 0)
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
    else
        std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", d.year, d.month, d.day);
    return buf;
}

// Letters of a data text for the printer (no escapes: data may hold "=").
std::string dla_drukarki(std::string_view t, int typ) {
    // A type from 1 to 5 is taken as the target code page for converting letters from Mazovia; any
    // other type leaves the text as it is.
    if (typ < 1 || typ > 5) return std::string(t);
    return text::convert_letters(t, text::CodePage::Mazovia, static_cast<text::CodePage>(typ));
}

std::string dla_windows(std::string_view t) { return dla_drukarki(t, 5); }

// A one-element entry "F" stands for FIRMA, "Z" for ZAKLAD, and any other single character for
// SZYLD1; a longer single text is printed as given. An entry of several lines is inserted line by
// line.
std::vector<std::string> linie_naglowka(const TabelaDoDruku& t) {
    const RunState& s = rs();
    std::vector<std::string> out;
    for (const auto& e : t.naglowek) {
        if (e.size() == 1) {
            const std::string& x = e[0];
            if (x == "F") out.push_back(s.FIRMA);
            else if (x == "Z") out.push_back(s.ZAKLAD);
            else if (x.size() == 1) out.push_back(s.SZYLD1);
            else out.push_back(x);
        } else {
            out.insert(out.end(), e.begin(), e.end());
        }
    }
    return out;
}

// printf width and decimals, e.g. fmt(12.5, 7, 2) gives "  12.50".
std::string fmt(double v, int width, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

// Rounds to the nearest multiple of `unit`, e.g. round_to(3.14159, 0.01) gives 3.14.
double round_to(double v, double unit) { return std::round(v / unit) * unit; }

void tekst(std::string& out, std::string_view t, double top, double left, std::string_view size,
           std::optional<bool> fill = std::nullopt, bool do_prawej = false) {
    // A text record holds the text with its colons replaced, top, left (written with three
    // decimals when `do_prawej` is set), "0" and the size. The fill flag is written only when it
    // is given.
    std::vector<std::string> pola{DWK(t), fmt(top, 7, 2), do_prawej ? fmt(left, 8, 3) : fmt(left, 7, 2), "0",
                                  std::string(size)};
    if (fill) pola.push_back(*fill ? "1" : "0");
    out += linia_rysunku(pola);
}

void ramka(std::string& out, double top, double left, double h, double w, int thick, bool fill) {
    // A RAMKA.INF record holds top, left, height, width, thickness and a fill flag of 1 or 0.
    out += linia_rysunku({"RAMKA.INF", fmt(top, 7, 2), fmt(left, 7, 2), fmt(h, 7, 2), fmt(w, 7, 2),
                          std::to_string(thick), fill ? "1" : "0"});
}

void linia(std::string& out, double top, double left, double bottom, double right, int thick) {
    // The thickness is clamped to 0..6 before it is written.
    out += linia_rysunku({"LINIA.INF", fmt(top, 7, 2), fmt(left, 7, 2), fmt(bottom, 7, 2), fmt(right, 7, 2),
                          std::to_string(std::clamp(thick, 0, 6))});
}

void postep(int i, int n) {
    // Fills 12 cells in proportion, e.g. 5 of 20 gives 12*5/20 = 3 cells; with n of 0 the bar is
    // full. It is drawn at row 12, column 34, over the CZEKAJ box.
    int filled = n > 0 ? 12 * i / n : 12;
    std::string bar;
    for (int k = 0; k < 12; ++k) bar += k < filled ? "█"_mz : "░"_mz;
    console::console().screen().put(12, 34, bar, console::parse_colour("W+/B"));
}

}  // namespace

// --- pieces ----------------------------------------------------------------

std::string DWK(std::string_view t) {
    // The colon separates the fields of a drawing record, so each colon in a text becomes byte 160
    // and the record keeps its field count.
    std::string s(t);
    for (char& c : s)
        if (c == ':') c = static_cast<char>(160);
    return s;
}

// Each field is followed by ':' and the record ends in CRLF, e.g. {"A", "B"} gives "A:B:\r\n".
std::string linia_rysunku(const std::vector<std::string>& pola) {
    std::string out;
    for (const auto& p : pola) out += p + ":";
    return out + std::string(kCrLf);
}

// The prefix is removed, and so is every mark left in the rest of the row.
std::string bez_znacznikow(std::string_view row) {
    row.remove_prefix(prefiks(row).size());
    std::string s;
    for (char c : row)
        if (c != kMark) s += c;
    return s;
}

// Measures the row with more bars among the first two, or the longer one when both have the same
// count. Each width is the run between bars, the last running to the end: "ab│cde│f" gives {2, 3,
// 1}. No rows gives no widths.
std::vector<int> szerokosci_kolumn(const std::vector<std::string>& wiersze) {
    if (wiersze.empty()) return {};
    std::string a = bez_znacznikow(wiersze[0]);
    if (wiersze.size() > 1) {
        std::string b = bez_znacznikow(wiersze[1]);
        int ka = liczba_kresek(a), kb = liczba_kresek(b);
        if (kb > ka || (kb == ka && b.size() > a.size())) a = b;
    }
    std::vector<int> w;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = a.find(kBar, start);
        if (at == std::string::npos) {
            w.push_back(static_cast<int>(a.size() - start));
            return w;
        }
        w.push_back(static_cast<int>(at - start));
        start = at + 1;
    }
}

int szerokosc_tabeli(const TabelaDoDruku& t) {
    int first = t.wiersze.empty() ? 0 : static_cast<int>(bez_znacznikow(t.wiersze[0]).size());
    // A negative width is taken off the first row's clean length (50 with -4 gives 46), and a
    // positive one is used as given. Without either, the longer of the first two rows is used.
    if (t.szerokosc && *t.szerokosc < 0) return first + *t.szerokosc;
    if (t.szerokosc) return *t.szerokosc;
    int second = t.wiersze.size() > 1 ? static_cast<int>(bez_znacznikow(t.wiersze[1]).size()) : 0;
    return std::max(first, second);
}

bool dodaj_numeracje(TabelaDoDruku& t) {
    // No numbering when it is switched off, or when the first column's title, with dots and spaces
    // dropped and letters uppercased, already reads LP, as "L.p" itself does.
    if (t.bez_numerow) return false;
    if (!t.tytuly_kolumn.empty()) {
        std::string f;
        for (const auto& l : t.tytuly_kolumn[0]) f += l;
        std::string k;
        for (char c : f)
            if (c != '.' && c != ' ') k += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (k == "LP") return false;
    }
    // Three digits, or four from 1000 rows on. The width is measured before the rows grow.
    int digits = t.wiersze.size() >= 1000 ? 4 : 3;
    int width = szerokosc_tabeli(t);
    for (std::size_t i = 0; i < t.wiersze.size(); ++i) {
        std::string& r = t.wiersze[i];
        std::size_t p = prefiks(r).size();
        // Goes after any mark prefix, so row 7 becomes "  7│" followed by its cells.
        r.insert(p, padl(std::to_string(i + 1), digits) + std::string(1, kBar));
    }
    // Each sums row gets an empty first cell, so its cells stay under their columns.
    for (auto& s : t.sumy) s.insert(s.begin(), std::string());
    t.tytuly_kolumn.insert(t.tytuly_kolumn.begin(), TytulKolumny{"L.p"});
    // The table widens by the number's digits plus its bar, e.g. 80 with 3 digits gives 84.
    t.szerokosc = width + digits + 1;
    return true;
}

// Picks the narrowest font whose line holds the table: up to 94 characters ELITE (96 columns), up
// to 130 WASKO (130), wider B_WASKO (160). The column count is later used to centre the table with
// a margin.
Pismo pismo_dla(int szerokosc) {
    if (szerokosc <= 94) return {"ELITE", 96};
    if (szerokosc <= 130) return {"WASKO", 130};
    return {"B_WASKO", 160};
}

double WYMIAR_C(int rozmiar) {
    // Character width per point size, used to measure every text and column on the drawn page. A
    // size not listed gets a message when a console exists, and 0.
    switch (rozmiar) {
        case 5: return 1.063;
        case 6: return 1.268;
        case 7: return 1.48;
        case 8: return 1.694;
        case 9: return 1.904;
        case 10: return 2.114;
        case 12: return 2.538;
        case 14: return 2.964;
        case 16: return 3.393;
        case 20: return 4.24;
        case 24: return 4.716;
        default:
            if (console::has_console()) KOMUNIK({std::string("Niewłaściwy wymiar"_mz), "czcionki"}, "W+/R");
            return 0;
    }
}

double wysokosc_tekstu(int rozmiar) {
    // Text height per point size; sizes from 10 up, and any size not listed, use the height of 10.
    switch (rozmiar) {
        case 5: return 1.7;
        case 6: return 1.9;
        case 7: return 2.0;
        case 8: return 2.1;
        case 9: return 2.22;
        case 10: return 2.4;
        default: return 2.4;
    }
}

UkladStrony uklad_dla(int szerokosc) {
    // Takes the largest size from 9 down to 5 whose line fits under 190 in portrait, then tries
    // the same sizes under 250 in landscape, and falls back to landscape at 5. For 100 characters,
    // size 9 gives 190.4, which does not fit, and size 8 gives 169.4, so the page is portrait at
    // 8.
    for (int s = 9; s >= 5; --s)
        if (WYMIAR_C(s) * szerokosc < 190) return {false, s};
    for (int s = 9; s >= 5; --s)
        if (WYMIAR_C(s) * szerokosc < 250) return {true, s};
    return {true, 5};
}

double USTAL_POCZATEK(double gora_pasa, double wysokosc_pasa, double h, double przesuniecie, int i, int n) {
    // The band is split into n equal slots and text i is centred in slot i, then raised by (3.44 -
    // h). Top 20, band 6, n 2, h 2.1, i 1: slot 3, then 20 + 3 + 0.45 - 1.34 = 22.11. An n below 1
    // counts as 1.
    if (n < 1) n = 1;
    double slot = wysokosc_pasa / n;
    return gora_pasa + i * slot + przesuniecie + (slot - h) / 2 - (3.44 - h);
}

std::optional<OpcjeKolumny> KOLUMNA_UWAGI() {
    // Asks for the line thickness (1-6), whether to add an extra column, and for that column its
    // width (above 0) and title. A wrong answer asks again, and Esc on any field ends the
    // dialogue. The screen is saved first and restored on every path.
    auto& con = console::console();
    auto& s = con.screen();
    SavedArea ekran = SAVE_EK(0, 0, 24, 79);
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    RAMKA(0, 0, 7, 30, o);
    auto a = console::parse_colour("W+/B");
    s.put(1, 1, "          WYDRUK", a);
    s.put(2, 1, " GRUBOŚĆ LINII ODDZIELAJ."_mz, a);
    s.put(3, 1, " DODATKOWA KOLUMNA [T/N]"_mz, a);
    OpcjeKolumny w;
    std::optional<std::string> got;
    for (;;) {
        PODPO("Potwierdź lub zmień grubość linii oddzielających [1-6]"_mz);
        got = wpisz_pole(2, 27, 1, "1");
        if (!got) break;
        if (got->size() == 1 && (*got)[0] >= '1' && (*got)[0] <= '6') {
            w.grubosc = (*got)[0] - '0';
            break;
        }
    }
    while (got) {
        PODPO("Zdecyduj czy drukować dodatkową kolumnę (np UWAGI)"_mz);
        got = wpisz_pole(3, 27, 1, "T");
        if (!got) break;
        std::string v = *got;
        if (v == "t" || v == "T" || v == "n" || v == "N") {
            w.dodatkowa = v == "T" || v == "t";
            break;
        }
    }
    if (got && w.dodatkowa) {
        s.put(4, 1, " SZEROKOŚĆ KOLUMNY"_mz, a);
        s.put(5, 1, " TYTUŁ KOLUMNY "_mz, a);
        while (got) {
            PODPO("Podaj szerokość tej kolumny (ilość znaków)"_mz);
            got = wpisz_pole(4, 25, 3, "12");
            if (!got) break;
            int n = std::atoi(got->c_str());
            if (n > 0) {
                w.szerokosc = n;
                break;
            }
        }
        if (got) {
            PODPO("Potwierdź  lub zmień nazwę dodatkowej kolumny"_mz);
            got = wpisz_pole(5, 16, 13, "UWAGI");
            if (got) {
                std::string t = trim(*got);
                w.tytul = t.empty() ? "UWAGI" : t;
                // A blank title becomes UWAGI, and the title is cut to the column width.
                if (static_cast<int>(w.tytul.size()) > w.szerokosc) w.tytul.resize(static_cast<std::size_t>(w.szerokosc));
            }
        }
    }
    REST_EK(ekran);
    if (!got) {
        // After Esc the caller sees Esc as the last key and gets nothing back.
        con.set_last_key(key::Esc);
        return std::nullopt;
    }
    return w;
}

// --- the drawn page --------------------------------------------------------

Wspolrzedne WSPOLRZEDNE(Rysunek& r, int wierszy_tu, std::string& out) {
    // Writes the page frame, header, column titles, groups, sums and row rules into `out`, and
    // returns the positions Z_WZORCA places the cells by. A frame given in `r.ramka` replaces the
    // default margins and bands.
    Wspolrzedne w;
    // A portrait page is 210 wide and 294 tall; landscape swaps the two.
    double page_w = r.poziomo ? 294 : 210, page_h = r.poziomo ? 210 : 294;
    w.cw = WYMIAR_C(r.rozmiar);
    w.wys_tekstu = wysokosc_tekstu(r.rozmiar);
    double margin_top = 20, margin_bottom = 17;
    w.pas_naglowka = 6;
    w.pas_zamykajacy = r.wiersz_zamykajacy ? 6 : 0;
    bool shaded = false;
    if (r.ramka) {
        margin_top = r.ramka->gora;
        margin_bottom = r.ramka->dol.value_or(15);
        w.pas_naglowka = r.ramka->pas_naglowka;
        if (r.ramka->pas_zamykajacy) w.pas_zamykajacy = *r.ramka->pas_zamykajacy;
        shaded = r.ramka->wypelnienie;
    }
    int n = static_cast<int>(r.szerokosci.size());
    double chars = n;
    // Each column counts its width plus the gap, and one more position for its line: widths {10,
    // 20} with gap 0.2 give 2 + 10.2 + 20.2 = 32.4 characters, which are multiplied by the
    // character width.
    for (int x : r.szerokosci) chars += x + r.odstep;
    w.szer = round_to(w.cw * chars, 0.001);
    // The table is centred on the page, with a fixed offset that depends on the orientation.
    w.lewa = (page_w - w.szer) / 2 + (r.poziomo ? -3.5 : 1.4);
    w.prawa = w.lewa + w.szer;
    // The height left after the margins and the two bands is shared by the rows of a full page.
    // The frame bottom then follows this page's own row count, so a short last page gets a shorter
    // frame.
    w.wys_wiersza = round_to((page_h - w.pas_zamykajacy - margin_bottom - margin_top - w.pas_naglowka) /
                                 std::max(r.wierszy_na_stronie, 1),
                             0.01);
    w.gora = margin_top;
    w.dol = w.gora + w.pas_naglowka + wierszy_tu * w.wys_wiersza + w.pas_zamykajacy;
    double x = w.lewa;
    for (int k = 0; k < n; ++k) {
        w.lewe_kolumn.push_back(x);
        // The column widths add up to szer, so the last column ends on the right edge.
        w.szer_kolumn.push_back(w.cw * (r.szerokosci[k] + r.odstep + 1));
        x += w.szer_kolumn.back();
    }
    const double h = w.wys_tekstu;
    const std::string size = std::to_string(r.rozmiar);

    // Page header.
    const auto& e = r.naglowek;
    int ne = static_cast<int>(e.size());
    // Header entries are numbered from 1, and a missing one reads as empty. Entries 1 and 2 go on
    // the top line, left and right; 3 is the centred title; 4 and 5 go below it; 6 and 7 go just
    // above the frame.
    auto entry = [&](int i) -> std::string { return i <= ne ? e[static_cast<std::size_t>(i - 1)] : std::string(); };
    auto right = [&](const std::string& t, double top) {
        if (!t.empty()) tekst(out, t, top, w.prawa, size, std::nullopt, true);
    };
    auto left = [&](const std::string& t, double top) {
        if (!t.empty()) tekst(out, t, top, w.lewa, size);
    };
    // The top line is raised more when there are more header entries, counting at most 4.
    double top12 = w.gora - 4 - (std::min(ne, 4) + 0.9) * h;
    left(entry(1), top12);
    // An empty second entry prints the page counter.
    if (ne >= 2) right(entry(2).empty() ? "STRONA " + std::to_string(r.licznik_stron) : entry(2), top12);
    if (!entry(3).empty()) {
        int ts = std::max(10, r.rozmiar);
        // The title is printed in bold at size 10 at least, and below size 10 its width is
        // estimated at 2.1 per character.
        double tw = r.rozmiar < 10 ? 2.1 : WYMIAR_C(ts);
        double tl = w.lewa + (w.szer - static_cast<double>(entry(3).size()) * tw) / 2;
        tekst(out, entry(3), w.gora - 4 - 2.2 * h, tl, std::to_string(ts) + "B");
    }
    left(entry(4), w.gora - 4 - 3.7 * h);
    right(entry(5), w.gora - 4 - 3.7 * h);
    left(entry(6), w.gora - 2 - h);
    right(entry(7), w.gora - 2 - h);

    // Frame, footer, bands and column lines.
    int t = r.grubosc_ramki;
    linia(out, w.gora, w.lewa, w.gora, w.prawa, t);
    linia(out, w.gora, w.prawa, w.dol, w.prawa, t);
    linia(out, w.dol, w.lewa, w.dol, w.prawa, t);
    linia(out, w.gora, w.lewa, w.dol, w.lewa, t);
    tekst(out, "SYSTEM \"" + rs().SYSTEM_ + "\" - Vestran", w.dol - 1.6, w.lewa, "5");
    double body_top = w.gora + w.pas_naglowka, body_bottom = w.dol - w.pas_zamykajacy;
    // A shaded header band is drawn as a filled box instead of a rule under the band.
    if (shaded) ramka(out, w.gora, w.lewa, w.pas_naglowka, w.szer, t, true);
    else linia(out, body_top, w.lewa, body_top, w.prawa, t);
    if (w.pas_zamykajacy > 0) linia(out, body_bottom, w.lewa, body_bottom, w.prawa, t);
    // Inner column lines only, from column 1 on; the outer lines are the frame's own.
    for (int k = 1; k < n; ++k) linia(out, body_top, w.lewe_kolumn[k], body_bottom, w.lewe_kolumn[k], t);
    for (int k = 0; k < n && k < static_cast<int>(r.tytuly_kolumn.size()); ++k) {
        const auto& lines = r.tytuly_kolumn[k];
        int nl = static_cast<int>(lines.size());
        for (int i = 0; i < nl; ++i) {
            std::string tt = trim(lines[i]);
            if (tt.empty()) continue;
            double l = w.lewe_kolumn[k] + (w.szer_kolumn[k] - static_cast<double>(tt.size()) * w.cw) / 2;
            tekst(out, tt, USTAL_POCZATEK(w.gora, w.pas_naglowka, h, 0, i, nl), l, size,
                  shaded ? std::optional<bool>(true) : std::nullopt);
        }
    }
    // A column index outside the table stands for the right edge.
    auto edge = [&](int k) { return k >= 0 && k < n ? w.lewe_kolumn[k] : w.prawa; };
    for (const auto& g : r.grupy) {
        // Group spans are fractions of the header band. A group without text is a line: drawn with
        // the frame's thickness when it is vertical (same column at both ends), thin otherwise. A
        // group with text centres its lines across columns od..do.
        double y1 = w.gora + g.od_czesc * w.pas_naglowka, y2 = w.gora + g.do_czesc * w.pas_naglowka;
        if (g.linie.empty()) {
            bool vertical = g.od_kolumny == g.do_kolumny;
            linia(out, y1, edge(g.od_kolumny), y2, edge(g.do_kolumny), vertical ? t : 0);
            continue;
        }
        double l = edge(g.od_kolumny), rr = edge(g.do_kolumny + 1);
        int nl = static_cast<int>(g.linie.size());
        for (int i = 0; i < nl; ++i) {
            std::string tt = trim(g.linie[i]);
            if (tt.empty()) continue;
            double x = l + (rr - l - static_cast<double>(tt.size()) * w.cw) / 2;
            tekst(out, tt, USTAL_POCZATEK(y1, y2 - y1, h, 0, i, nl), x, size,
                  shaded ? std::optional<bool>(true) : std::nullopt);
        }
    }
    double half = w.cw * (r.odstep + 1) / 2;
    // Sums are drawn only when there is a closing band. Each sum starts half a gap inside its
    // column, and blank sums are skipped.
    for (int k = 0; k < n && k < static_cast<int>(r.sumy.size()) && w.pas_zamykajacy > 0; ++k) {
        std::string tt = rtrim(r.sumy[k]);
        if (!trim(tt).empty())
            tekst(out, tt, USTAL_POCZATEK(body_bottom, w.pas_zamykajacy, h), w.lewe_kolumn[k] + half, size);
    }
    if (r.linie_wierszy)
        for (int i = 1; i < wierszy_tu; ++i) {
            double y = body_top + i * w.wys_wiersza;
            linia(out, y, w.lewa, y, w.prawa, 0);
        }
    return w;
}

void Z_WZORCA(Rysunek& r, const std::vector<WierszRysunku>& wiersze, std::string& out) {
    // The page counter rises before the frame is drawn, so the header shows this page's number.
    ++r.licznik_stron;
    Wspolrzedne w = WSPOLRZEDNE(r, static_cast<int>(wiersze.size()), out);
    int n = static_cast<int>(r.szerokosci.size());
    const double h = w.wys_tekstu;
    const std::string size = std::to_string(r.rozmiar);
    double half = w.cw * (r.odstep + 1) / 2;
    for (std::size_t i = 0; i < wiersze.size(); ++i) {
        const WierszRysunku& row = wiersze[i];
        double band = w.gora + w.pas_naglowka + static_cast<double>(i) * w.wys_wiersza;
        if (row.specjalny) {
            ramka(out, band, w.lewa, w.wys_wiersza, w.szer, r.grubosc_ramki, row.wypelnienie);
            // A style made only of digits is used as the size; any other is appended to the point
            // size, e.g. "B" at size 9 gives "9B".
            bool digits = !row.styl.empty() &&
                          std::all_of(row.styl.begin(), row.styl.end(), [](unsigned char c) { return std::isdigit(c); });
            std::string lsize = digits ? row.styl : size + row.styl;
            if (n > 0 && !trim(row.etykieta).empty())
                tekst(out, rtrim(row.etykieta), USTAL_POCZATEK(band, w.wys_wiersza, h), w.lewe_kolumn[0] + half, lsize);
            int m = static_cast<int>(row.komorki.size());
            for (int j = 0; j < m; ++j) {
                // Cells line up with the last m columns: 5 columns and 3 cells give columns 2, 3
                // and 4. Each gets its own line from the frame's left, while the label keeps
                // column 0.
                int col = n - m + j;
                if (col < 1) continue;  // the label's column stays the label's
                linia(out, band, w.lewe_kolumn[col], band + w.wys_wiersza, w.lewe_kolumn[col], r.grubosc_ramki);
                const auto& lines = row.komorki[j];
                int nl = static_cast<int>(lines.size());
                for (int li = 0; li < nl; ++li) {
                    std::string tt = rtrim(lines[li]);
                    if (trim(tt).empty()) continue;
                    tekst(out, tt, USTAL_POCZATEK(band, w.wys_wiersza, h, 0, li, nl), w.lewe_kolumn[col] + half, size);
                }
            }
            continue;
        }
        for (int k = 0; k < n && k < static_cast<int>(row.komorki.size()); ++k) {
            const auto& lines = row.komorki[k];
            int nl = static_cast<int>(lines.size());
            bool boxed = false;
            for (int li = 0; li < nl; ++li) {
                std::string tt = lines[li];
                // A cell line ending in the mark is highlighted. The first such line boxes the
                // whole cell, filled, once per cell, and the text is written with the fill flag.
                bool highlight = !tt.empty() && tt.back() == kMark;
                if (highlight) tt.pop_back();
                tt = rtrim(tt);
                if (highlight && !boxed) {
                    ramka(out, band, w.lewe_kolumn[k], w.wys_wiersza, w.szer_kolumn[k], 0, true);
                    boxed = true;
                }
                if (trim(tt).empty()) continue;
                tekst(out, tt, USTAL_POCZATEK(band, w.wys_wiersza, h, 0, li, nl), w.lewe_kolumn[k] + half, size,
                      highlight ? std::optional<bool>(true) : std::nullopt);
            }
        }
    }
}

// --- the table printer -----------------------------------------------------

namespace {

void drukuj_tekstem(const TabelaDoDruku& t, int width) {
    auto& con = console::console();
    // Nothing is printed when DRUKARKA refuses. Esc as the last key right after it closes the
    // print with KDRUK.
    if (!DRUKARKA()) return;
    int last = con.last_key();
    if (last == key::Esc) {
        KDRUK();
        return;
    }
    const RunState& s = rs();
    int typ = s.DRUKARKA_TYP;
    SavedArea box;
    {
        RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        box = RAMKA(10, 32, 13, 47, o);
        con.screen().put(11, 36, "CZEKAJ", console::parse_colour("W+/B"));
    }
    Pismo p = pismo_dla(width);
    druk_kod(EMUL(p.styl));
    // The margin centres the boxed table, whose two edge bars add 2: width 80 in ELITE (96) gives
    // (96 - 82) / 2 = 7.
    druk_margines(std::max(0, (p.kolumny - (width + 2)) / 2));
    std::vector<int> widths = szerokosci_kolumn(t.wiersze);
    std::vector<std::string> head = linie_naglowka(t);
    std::string data = dzis();
    std::string tytuly;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        std::string title;
        if (k < t.tytuly_kolumn.size())
            for (const auto& l : t.tytuly_kolumn[k]) title += (title.empty() ? "" : " ") + trim(l);
        if (k) tytuly += ' ';
        tytuly += centred(title, widths[k]);
    }
    int strona = 0;
    std::vector<bool> poprzednie;
    // The page header: first header line in B_WASKO, the page number on the right at least 5 past
    // it, second line, date on the right, centred title, top edge, titles row, and a rule whose
    // tees meet the first row's column lines.
    auto glowa = [&](const std::vector<bool>& pierwszy) {
        ++strona;
        std::string nr = "STRONA " + std::to_string(strona);
        std::string h1 = head.empty() ? std::string() : dla_drukarki(head[0], typ);
        druk_at(0, 0, "");
        druk_kod(EMUL("B_WASKO"));
        druk_tekst(h1);
        druk_kod(EMUL(p.styl));
        druk_at(0, std::max(PCOL() + 5, width + 2 - static_cast<int>(nr.size())), nr);
        if (head.size() > 1) druk_at(1, 0, dla_drukarki(head[1], typ));
        druk_at(2, std::max(0, width + 2 - static_cast<int>(data.size())), data);
        std::string tt = dla_drukarki(t.tytul, typ);
        druk_at(3, std::max(0, (width + 2 - static_cast<int>(tt.size())) / 2), tt);
        std::string edge("┌"_mz);
        for (int i = 0; i < width; ++i) edge += "─"_mz;
        druk_at(4, 0, edge + std::string("┐"_mz));
        druk_at(5, 0, std::string("│"_mz) + pad(dla_drukarki(tytuly, typ), width) + std::string("│"_mz));
        druk_at(6, 0, regula("├"_mz, {}, pierwszy, "┤"_mz));
    };
    int n = static_cast<int>(t.wiersze.size());
    for (int i = 0; i < n; ++i) {
        std::string clean = pad(bez_znacznikow(t.wiersze[i]), width);
        std::vector<bool> lines = linie_kolumn(clean, width);
        // A header comes before the first row, and again whenever the print row is back under 5.
        if (PROW() < 5 || strona == 0) {
            glowa(lines);
        } else if (lines != poprzednie) {
            druk_at(PROW() + 1, 0, regula("├"_mz, poprzednie, lines, "┤"_mz));
        }
        druk_at(PROW() + 1, 0, std::string("│"_mz) + dla_drukarki(clean, typ) + std::string("│"_mz));
        poprzednie = lines;
        postep(i + 1, n);
        // A break request closes the print and restores the screen at once, leaving the table open
        // at the bottom.
        if (PRZERWAC()) {
            KDRUK();
            REST_EK(box);
            return;
        }
        // From print row 60 on, the box is closed and the page ejected, unless this was the last
        // row.
        if (PROW() >= 60 && i + 1 < n) {
            druk_at(PROW() + 1, 0, regula("└"_mz, poprzednie, {}, "┘"_mz));
            druk_eject();
        }
    }
    // An empty table still gets one page header.
    if (strona == 0) glowa({});
    if (!t.sumy.empty()) {
        druk_at(PROW() + 1, 0, regula("├"_mz, poprzednie, {}, "┤"_mz));
        for (const auto& row : t.sumy) {
            std::string line;
            for (std::size_t k = 0; k < widths.size(); ++k) {
                if (k) line += ' ';
                line += pad(k < row.size() ? row[k] : std::string(), widths[k]);
            }
            druk_at(PROW() + 1, 0,
                    std::string("│"_mz) + dla_drukarki(pad(line, width), typ) + std::string("│"_mz));
        }
        // All-false lines give a bottom rule without tees under the sums.
        druk_at(PROW() + 1, 0, regula("└"_mz, std::vector<bool>(static_cast<std::size_t>(width)), {}, "┘"_mz));
    } else {
        druk_at(PROW() + 1, 0, regula("└"_mz, poprzednie, {}, "┘"_mz));
    }
    REST_EK(box);
    KDRUK();
}

// Cuts a clean row (prefix and cell marks kept apart) into cells.
WierszRysunku na_komorki(std::string_view raw, const std::vector<int>& widths) {
    // Marks are kept as positions in the clean text. A mark counts for cell k when it falls in
    // (start, end]: widths {3, 4} and "ab√│cd" give clean "ab│cd" with a mark at 2, so cell 0
    // (0..3] is marked. The prefix goes back onto the first cell, and `start` skips the bar.
    std::string_view pre = prefiks(raw);
    raw.remove_prefix(pre.size());
    std::string clean;
    std::vector<std::size_t> marks;  // clean positions right after a marked cell
    for (char c : raw) {
        if (c == kMark) marks.push_back(clean.size());
        else clean += c;
    }
    WierszRysunku w;
    std::size_t start = 0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        std::size_t len = static_cast<std::size_t>(widths[k]);
        std::string cell = start < clean.size() ? clean.substr(start, len) : std::string();
        std::size_t end = start + len;
        cell = dla_windows(rtrim(cell));
        // a mark right after the cell's text (before the next column line)
        if (std::any_of(marks.begin(), marks.end(), [&](std::size_t p) { return p > start && p <= end; }))
            cell += kMark;
        if (k == 0 && !pre.empty()) cell = std::string(pre) + cell;
        w.komorki.push_back({cell});
        start = end + 1;
    }
    return w;
}

void drukuj_rysunkiem(const TabelaDoDruku& t, int width) {
    // Esc in the dialogue prints nothing. The extra column gets an empty cell in every row.
    auto opcje = KOLUMNA_UWAGI();
    if (!opcje) return;
    const RunState& s = rs();
    std::vector<int> widths = szerokosci_kolumn(t.wiersze);
    std::vector<WierszRysunku> rows;
    for (const auto& r : t.wiersze) {
        rows.push_back(na_komorki(r, widths));
        if (opcje->dodatkowa) rows.back().komorki.push_back({""});
    }
    for (const auto& sum : t.sumy) {
        WierszRysunku w;
        w.specjalny = true;
        std::size_t first = 0;
        // Sums become special rows labelled by their first cell. With the numbering column added,
        // that cell is empty, so the label is taken from the second.
        if (!t.bez_numerow && !t.tytuly_kolumn.empty() && t.tytuly_kolumn[0] == TytulKolumny{"L.p"} && !sum.empty() &&
            sum[0].empty())
            first = 1;  // the numbering column's empty cell
        w.etykieta = first < sum.size() ? dla_windows(sum[first]) : std::string();
        for (std::size_t k = first + 1; k < sum.size(); ++k) w.komorki.push_back({dla_windows(sum[k])});
        if (opcje->dodatkowa) w.komorki.push_back({""});
        rows.push_back(std::move(w));
    }
    Rysunek r;
    r.wierszy_na_stronie = std::max(t.wierszy_na_stronie, 1);
    r.szerokosci = widths;
    for (const auto& title : t.tytuly_kolumn) {
        TytulKolumny c;
        for (const auto& l : title) c.push_back(dla_windows(l));
        r.tytuly_kolumn.push_back(c);
    }
    if (opcje->dodatkowa) {
        r.szerokosci.push_back(opcje->szerokosc);
        // Titles are padded to the table's column count, so the extra title lands on the extra
        // column.
        r.tytuly_kolumn.resize(widths.size());
        r.tytuly_kolumn.push_back({dla_windows(opcje->tytul)});
    }
    // The layout is chosen from the table width without the extra column.
    UkladStrony u = uklad_dla(width);
    r.poziomo = u.poziomo;
    r.rozmiar = u.rozmiar;
    r.odstep = 0.2;
    // The chosen thickness of 1-6 becomes 0-5.
    r.grubosc_ramki = opcje->grubosc - 1;
    r.linie_wierszy = true;
    std::vector<std::string> head = linie_naglowka(t);
    // The empty second entry makes the page number print on the top right. The date is entry 4
    // (left) without a second header line and entry 5 (right) with one, and empty when bez_daty is
    // set.
    r.naglowek = {dla_windows(head.empty() ? s.FIRMA : head[0]), "", dla_windows(t.tytul)};
    if (head.size() > 1) r.naglowek.push_back(dla_windows(head[1]));
    r.naglowek.push_back(t.bez_daty ? std::string() : "Wykonano " + dzis());

    // The first record holds the orientation, 1 for landscape and 0 for portrait.
    std::string out = std::string(u.poziomo ? "1" : "0") + ":" + std::string(kCrLf);
    std::size_t per = static_cast<std::size_t>(r.wierszy_na_stronie);
    // Pages of `per` rows, EJECT between them. at == 0 makes an empty table still draw one frame.
    for (std::size_t at = 0; at < rows.size() || at == 0; at += per) {
        std::vector<WierszRysunku> page(rows.begin() + static_cast<std::ptrdiff_t>(std::min(at, rows.size())),
                                        rows.begin() + static_cast<std::ptrdiff_t>(std::min(at + per, rows.size())));
        if (at > 0) out += "EJECT:" + std::string(kCrLf);
        Z_WZORCA(r, page, out);
        if (rows.empty()) break;
    }
    // The drawing goes to the station's .TXT file. When it cannot be written, the error is shown
    // and nothing is sent to print.
    std::string plik = s.STACJA + ".TXT";
    try {
        sys::write_whole(plik, out);
    } catch (const sys::SysError& e) {
        KOMUNIK({std::string("Brak możliwości stworzenia"_mz), "pliku " + plik, opis_bledu_systemu(e.error_number())});
        return;
    }
    DRUK_WIN(t.opcja_programu.value_or(true), 10);
}

}  // namespace

// Taken by value, so the numbering is not added to the caller's table. Tab is set as the last key
// afterwards.
void DRUKUJ_TAB(TabelaDoDruku t) {
    dodaj_numeracje(t);
    int width = szerokosc_tabeli(t);
    if (rs().XDOS_WIN == 2) drukuj_rysunkiem(t, width);
    else drukuj_tekstem(t, width);
    SETLASTKEY(key::Tab);
}

// Builds the rows from every record of the selected area in its current order, through `wiersz`,
// which reads the current record. The record current before the call is restored both after
// printing and when an exception passes through; no table in the area throws a Usage error.
void DRUKUJ_TAB(TabelaDoDruku t, const std::function<std::string()>& wiersz) {
    xbase::Table* tab = obszary().table();
    if (!tab) throw xbase::TableError(xbase::TableError::Kind::Usage, "", "no table in the selected work area to print");
    std::uint32_t at = tab->recno();
    try {
        t.wiersze.clear();
        for (tab->go_top(); !tab->eof(); tab->skip()) t.wiersze.push_back(wiersz());
        DRUKUJ_TAB(std::move(t));
    } catch (...) {
        tab->go(at);
        throw;
    }
    tab->go(at);
}

}  // namespace torva::core
