// The table printer: the rows a screen shows (columns separated by "│"),
// with column titles, totals and a title, printed as a text table on a
// character printer or, for Windows printing, as a drawing-command file that
// the outside print program renders.
//
// Row marks: a row beginning with "√" carries style marks up to its last
// "√"; a "√" right after a cell highlights that cell.
//
// The drawing-command file (`<STACJA>.TXT`): CR LF lines, every field ended
// by ":", a ":" inside a text replaced by the character 160. The first line
// is the orientation (0 portrait, 1 landscape); then per page
//   text:top:left:0:size[B]:[fill]:      a text (fill "1": on a shaded cell)
//   RAMKA.INF:top:left:height:width:thickness:fill:
//   LINIA.INF:top:left:bottom:right:thickness:
// and "EJECT:" between pages. Millimetres, two decimals in 7 characters; a
// right-aligned text gives its right end with three decimals in 8.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// A column title, one text per line.
using TytulKolumny = std::vector<std::string>;

struct TabelaDoDruku {
    std::vector<std::string> wiersze;
    // Row width in characters: empty takes the longer of the first two rows
    // (marks removed); a negative number is added to the first row's length.
    std::optional<int> szerokosc;
    std::string tytul;
    std::vector<TytulKolumny> tytuly_kolumn;
    std::vector<std::vector<std::string>> sumy;  // totals rows: label, then cells
    // Header lines: "F" the firm's name, "Z" the shop's name line, another
    // one-character text the sign line, a longer text itself; an entry of
    // several texts gives its lines.
    std::vector<std::vector<std::string>> naglowek;
    int wierszy_na_stronie = 75;
    bool bez_daty = false;
    bool bez_numerow = false;
    std::optional<bool> opcja_programu;  // the print program's menu (default: shown)
};

// Prints the table through the station's print route. The last key reads
// as Tab afterwards.
void DRUKUJ_TAB(TabelaDoDruku t);
// The same over the selected work area: `wiersz` gives the current record's
// row, for every record in the area's order, filter and scope (the rows of
// `t` are replaced). The record pointer is put back afterwards.
void DRUKUJ_TAB(TabelaDoDruku t, const std::function<std::string()>& wiersz);

// --- pieces, usable alone --------------------------------------------------

// A text made safe for a drawing-command field (or any ":"-separated line):
// every ":" becomes the byte 160, the length stays. Convert the letters for
// the printer first: 160 is a letter of Mazovia.
std::string DWK(std::string_view t);
// One drawing-command line: every field ended by ":", then CR LF. The fields
// are written as given (texts already through DWK).
std::string linia_rysunku(const std::vector<std::string>& pola);

// A row without its mark prefix and cell marks.
std::string bez_znacznikow(std::string_view row);
// Adds the numbering column "L.p" unless the first title is "LP" (dots and
// case ignored) or `bez_numerow`; true when it was added.
bool dodaj_numeracje(TabelaDoDruku& t);
// The column widths: the parts between "│" of the first two rows' richer one.
std::vector<int> szerokosci_kolumn(const std::vector<std::string>& wiersze);
// The row width a table prints with.
int szerokosc_tabeli(const TabelaDoDruku& t);

// Pitch by width: "ELITE" up to 94 characters (96 columns), "WASKO" up to
// 130 (130), beyond "B_WASKO" (160).
struct Pismo {
    std::string styl;
    int kolumny = 0;
};
Pismo pismo_dla(int szerokosc);

// Character width in millimetres of a font size (0, and a message, for a
// size without one) and the text height of a table font.
double WYMIAR_C(int rozmiar);
double wysokosc_tekstu(int rozmiar);

// The Windows print options; nothing when left with Escape or F10.
struct OpcjeKolumny {
    bool dodatkowa = true;
    int szerokosc = 12;
    std::string tytul = "UWAGI";
    int grubosc = 1;
};
std::optional<OpcjeKolumny> KOLUMNA_UWAGI();

// Font size and orientation for a row width: portrait with the largest size
// 9..5 below 190 mm, else landscape with the largest below 250 mm (5 at least).
struct UkladStrony {
    bool poziomo = false;
    int rozmiar = 9;
};
UkladStrony uklad_dla(int szerokosc);

// A text's top inside a band: the i-th (0-based) of n stacked texts gets
// the i-th of n equal slots of the band.
double USTAL_POCZATEK(double gora_pasa, double wysokosc_pasa, double wysokosc_tekstu, double przesuniecie = 0,
                      int i = 0, int n = 1);

// One row of a drawn table: plain cells, or a special (totals) row whose
// label is written in its style and whose cells fill the last columns.
struct WierszRysunku {
    std::vector<std::vector<std::string>> komorki;  // each cell: one or more stacked lines
    bool specjalny = false;
    std::string etykieta;
    std::string styl = "B";  // letters appended to the table size, or a size
    bool wypelnienie = true;
};

struct Rysunek {
    int wierszy_na_stronie = 75;
    std::vector<int> szerokosci;
    bool wiersz_zamykajacy = false;
    bool poziomo = false;
    int rozmiar = 9;
    double odstep = 0.2;        // column gap in characters
    int grubosc_ramki = 0;
    bool linie_wierszy = true;
    std::vector<TytulKolumny> tytuly_kolumn;
    // {firm line, page counter or a text, title, ...}: see WSPOLRZEDNE.
    std::vector<std::string> naglowek;
    int licznik_stron = 0;      // incremented for each page written
    std::vector<std::string> sumy;  // texts of the closing band, per column
    // Titles over a span of columns in the heading band: the lines are
    // centred over columns od_kolumny..do_kolumny (0-based, inclusive) and,
    // downwards, between the fractions od_czesc and do_czesc of the band.
    // An entry without lines is a line instead, between the points
    // (od_czesc, left edge of od_kolumny) and (do_czesc, left edge of
    // do_kolumny), a column number past the last being the right edge: thin
    // unless vertical.
    struct Grupa {
        double od_czesc = 0;
        int od_kolumny = 0;
        double do_czesc = 1;
        int do_kolumny = 0;
        std::vector<std::string> linie;
    };
    std::vector<Grupa> grupy;
    // The page frame when given: margins, bands and a shaded heading band.
    struct Ramka {
        double gora = 20;
        std::optional<double> dol;             // 15 when not given
        double pas_naglowka = 6;
        std::optional<double> pas_zamykajacy;  // by `wiersz_zamykajacy` when not given
        bool wypelnienie = false;
    };
    std::optional<Ramka> ramka;
};

// Writes one page into `out` (drawing-command lines): its frame, header,
// column titles and the rows.
void Z_WZORCA(Rysunek& r, const std::vector<WierszRysunku>& wiersze, std::string& out);

// The frame of a page: computes the table's place and writes its lines.
struct Wspolrzedne {
    double cw = 0, lewa = 0, prawa = 0, szer = 0, gora = 0, dol = 0;
    double pas_naglowka = 6, pas_zamykajacy = 0, wys_wiersza = 0, wys_tekstu = 0;
    std::vector<double> lewe_kolumn;  // left edge of each column
    std::vector<double> szer_kolumn;
};
Wspolrzedne WSPOLRZEDNE(Rysunek& r, int wierszy_tu, std::string& out);

}  // namespace torva::core
