// The pages of the VAT registers (sales and purchase): the columns of the
// left half (document data) and of the right half (amounts), the rows cut
// into pages, the paper questions and the two ways of printing them:
//
// - character printing: every page of rows as two sheets, the left half
//   then the right half, each with its page head, rows parted by rules and,
//   on the last page, the closing totals;
// - Windows printing: one wide page per page of rows, every column side by
//   side, as a drawing-command file for the outside print program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torva::invoicing {

// A column: two heading lines, its width, and whether its texts stand to the
// right (amounts).
struct KolumnaRejestru {
    std::string gora, dol;
    int szerokosc = 0;
    bool do_prawej = false;
    // Its width on a wide page when it differs (name and address stacked, amounts narrower).
    int na_rysunku = 0;
};

// One document row: the cells of the left half and of the right half (the
// running number is the first cell of each). A cell of the left half may
// hold two texts joined by '\n' (name and address): character printing
// writes them side by side, the drawing stacks them.
struct WierszRejestru {
    std::vector<std::string> lewe, prawe;
};

struct Rejestr {
    std::string podatnik;                    // "PODATNIK : " + firm + shop
    std::string tytul;                       // "REJESTR SPRZEDAŻY  (" + period + ")"
    std::vector<KolumnaRejestru> lewe, prawe;
    std::vector<WierszRejestru> wiersze;
    // The closing row: the label on the left half, then the left cells from
    // `od_lewej` on (the gross total), and the right half's cells (after the
    // running number); then extra closing lines of the right half.
    std::string zamkniecie;
    int od_lewej = 0;
    std::vector<std::string> suma_lewa, suma_prawa;
    std::vector<std::string> dopiski;
};

// The text of a row of cells between column lines ("|a|b|"), each cell cut
// or padded to its column.
std::string linia_komorek(const std::vector<KolumnaRejestru>& k, const std::vector<std::string>& komorki);
// A rule across the columns: `rog` at the column lines, `znak` between.
std::string regula(const std::vector<KolumnaRejestru>& k, char rog = '+', char znak = '-');

// The sheets of character printing: page after page the left half, then the
// right half, `na_stronie` rows a page. Each sheet is its lines.
std::vector<std::vector<std::string>> arkusze_znakowe(const Rejestr& r, int na_stronie);
// The drawing-command file of Windows printing (landscape): one wide page per
// `na_stronie` rows, the closing rows on the last.
std::string rysunek_rejestru(const Rejestr& r, int na_stronie);

// The paper kind of character printing: 1 single sheets, 2 continuous paper;
// nothing after F10 or Esc.
std::optional<int> PAPIER1();
// The title page offered on single sheets: its title (20 characters), or
// nothing when none is printed.
std::optional<std::string> CZY_TYTUL(const std::string& rodzaj_rejestru);
// "ZAŁÓŻ NOWĄ KARTKĘ PAPIERU": true on ENTER once the printer takes output,
// false on F10.
bool KARTKA();

// Prints the register through the station's print route: the paper kind and
// the title page for character printing, then the sheets; or the drawing for
// Windows printing. `rodzaj_rejestru` names it on the title page ("REJESTR
// SPRZEDAŻY", "REJESTR ZAKUPU"), `okres` is "OD ... - ...".
void drukuj_rejestr(const Rejestr& r, const std::string& rodzaj_rejestru, const std::string& od,
                    const std::string& do_);

}  // namespace torva::invoicing
