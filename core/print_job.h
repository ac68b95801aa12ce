// The print job: where a printout's lines go (the station's printer port, the
// shop's background file, the disk file, the printout archive, or the
// hand-over file of the outside print program), how a report writes at
// printer rows and columns, and the hand-over itself.
//
//     if (!DRUKARKA()) return;            // F10: cancelled
//     druk_at(0, 0, "Raport");
//     druk_kod(EMUL("GRUBO"));
//     ...
//     if (PRZERWAC()) { KDRUK(); return; }
//     KDRUK();
//
// Files of a station are named after STACJA in the working directory:
// `<STACJA>.TXT` (the Windows print file) and `<STACJA>.QQQ` (after the
// hand-over, held by the print program while it prints).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// --- the print device ------------------------------------------------------

enum class CelDruku { Brak, Port, Tlo, Dysk, Archiwum, Windows };

// Where the current job writes (Brak when no job is open).
CelDruku cel_druku();
// The file the current job writes into (empty for a device port).
std::filesystem::path plik_druku();

// Positions the printer at row and column: a row above the current one
// ejects the page first; lines end with CR LF. Then writes the text.
void druk_at(int row, int col, std::string_view text);
// Writes at the current position.
void druk_tekst(std::string_view text);
// Writes control codes: they take no place on paper, the column stays.
void druk_kod(std::string_view codes);
// Form feed; row and column back to 0.
void druk_eject();
int PROW();
int PCOL();
void SETPRC(int row, int col);
// The left margin added to every printed column.
void druk_margines(int margin);

// --- jobs ------------------------------------------------------------------

// Starts a print job. With a description the printout goes to the next file
// of the printout archive. False when the job is cancelled (last key F10).
bool DRUKARKA(std::optional<std::string> opis = std::nullopt);

// Ends the job; for Windows printing hands the file over through DRUK_WIN.
void KDRUK(std::optional<bool> menu = std::nullopt, int tryb = 0, std::optional<int> wiersze = std::nullopt);

enum class Przekazanie {
    Przekazano,       // the print program was started on <STACJA>.QQQ
    Pozostawiono,     // no print program set: the file waits where it is (a message said where)
    Zrezygnowano,     // Esc while the previous job was printing, or F10 in the menu
    BrakDanych,       // "Brak danych do wydruku"
    BrakProgramu,     // the chosen program is missing
};

// Hands `<STACJA>.TXT` to the outside print program.
Przekazanie DRUK_WIN(bool menu = true, int tryb = 0, std::optional<int> wiersze = std::nullopt);

// The argument vector of the print program: the program, the hand-over
// file, the printer's code page, the choice (0 print, 1 preview, 2 PDF,
// 3 spreadsheet), the mode and the lines per page when given; mode 10 (a
// drawing-command file) passes "10" and the choice only.
std::vector<std::string> polecenie_druku(const std::filesystem::path& program, std::string_view plik_qqq,
                                         int drukarka_typ, int wybor, int tryb, std::optional<int> wiersze);

// True when the operator stops the printout (F10 waiting, then F10 in the
// pause screen). Unless `zostaw_bazy`, all tables are closed then.
bool PRZERWAC(bool zostaw_bazy = false);
bool C_DRUK(bool zostaw_bazy = false);  // the pause screen; true = stop
void D_1();                             // waits for a ready printer (F10 gives up)

// Prints a text file as it stands.
void KOPIUJ_DO_DRUKARKI(const std::filesystem::path& plik);
bool SPOOLACTIV();
void SPOOLADD(const std::filesystem::path& plik);

// The next printout-archive file: "WYDRUKI/W<7 digits>.PRN", made empty,
// with the description in "O<same digits>.PRN".
std::string ZAPISZ_WYDRUK(std::string_view opis);

// Ctrl+P: prints rows 0-23 of the screen. WIERSZ: a screen row as text.
void EKRAN_DR();
std::string WIERSZ(int row);

// Runs the chart program on `<STACJA>.GRA`.
void P_WYKRES();

// Whether output goes to the printer; with an argument switches it.
bool CSETDEVI(std::optional<bool> do_drukarki = std::nullopt);
int CSETMARG();
int CSETDATE();  // 2 for year-first date formats, 5 for day-first ones

// True when the station's printer port takes output now.
bool drukarka_gotowa();

// --- outside programs --------------------------------------------------------

// Starts a program from its argument vector in the working directory;
// waits for it when asked. Returns its exit code when waited for, 0 when
// started, -1 when it could not be started.
using Uruchamianie = std::function<int(const std::vector<std::string>& argv, bool czekaj)>;
// Replaces how programs are started (tests); an empty function restores the
// default.
void ustaw_uruchamianie(Uruchamianie u);
int uruchom(const std::vector<std::string>& argv, bool czekaj);

// Forgets any open job and the printer's position (tests, program start).
void reset_druku();

}  // namespace torva::core
