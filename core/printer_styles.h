// Printer styles: the control codes that a symbolic style ("ELITE", "GRUBO")
// stands for on the station's printer, and the printed table frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// How the station prints: the printer language (1 Epson, 2 IBM, 3 Epson II,
// 4 HP PCL), Windows printing through the outside print program, and the
// printer's Polish letters (1 none, 2 Mazovia, 3 Latin 2).
struct RodzajDrukarki {
    int tryb = 3;
    bool windows = false;
    int drukarka_typ = 2;
};

// The station's printer kind from the run state; language 3 when the run
// has no printer language (the unattended programs).
RodzajDrukarki rodzaj_drukarki();

// The control text of a style for a printer kind; "" for an unknown style.
// The style name is compared in upper case.
std::string EMUL(std::string_view style, const RodzajDrukarki& rodzaj);
// The same for the station's printer.
std::string EMUL(std::string_view style);

// The printed table frame for columns {title, width}: 8 lines, each
// "<left><columns><right>" -- 1 top edge, 2 the titles centred in their
// columns (letters in the printer's code page; a blank where two columns
// meet, the column lines start under them), 3 rule "├┬┤", 4 rule "├┼┤",
// 5 bottom "└┴┘", 6 rule "├┴┤", 7 bottom "└─┘", 8 empty row "│ │".
struct KolumnaDruku {
    std::string tytul;
    int szerokosc = 0;
};
std::vector<std::string> RAMKA_DRUK(const std::vector<KolumnaDruku>& kolumny,
                                    std::optional<int> drukarka_typ = std::nullopt);

}  // namespace torva::core
