// The screen kit: frames, message boxes, the hint line, titles, saved screen
// areas, key waits that serve the hot keys, tones and the insert switch.
// Every routine draws on the current console (console::console()).
//
// Texts are Mazovia bytes; colours are colour strings ("W+/R").
// A saved area is a string: top, left, bottom and right as the first four
// bytes, then each cell's character and attribute, row by row.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "sys/files.h"

namespace torva::core {

using SavedArea = std::string;

// The data of the array browser that NOWA_WSP redraws.
struct AchoiceDane {
    int top = 0, left = 0, bottom = 0, width = 0;
    std::vector<std::string> rows;
    std::string colour = "B/W";
    bool counter = false;
    bool keys = false;
};

// The kit's own state for a run (the station's name and the wait setting
// come from the run state).
struct ScreenKitState {
    // Hint-line colours: key, text, spare.
    std::array<std::string, 3> KOLOR_PODPO{"GR+/N", "B/W*", ""};
    // Arrow glyphs replaced by plain characters (XCHR).
    bool BRAK_STRZALEK = false;
    AchoiceDane ACHOICE_DANE;
    // The unattended programs restore saved areas whole (no status field).
    bool unattended = false;
    // The directory of the station's insert-mode file (<STACJA>.ATR).
    std::filesystem::path work_dir = ".";
    // Row 24 kept by MSG_OKNA(1).
    std::optional<SavedArea> msg_okna_row;
};

ScreenKitState& screen_kit();
void reset_screen_kit();  // a fresh state (tests, start of a program)

// --- frames -----------------------------------------------------------------

// Rows of a header or footer rule: 0 none, n rows from the edge.
inline constexpr int kRuleDefault = 2;  // what "true" means

struct RamkaHeads {
    std::vector<std::string> titles;
    std::string colour;  // empty: the box colour
};

struct RamkaOptions {
    std::string colour;            // empty: the current colour
    bool shadow = false;
    std::string frame;             // empty: the default frame
    int header_rule = 0;           // rows below the top
    int footer_rule = 0;           // rows above the bottom
    std::string columns;           // column template: each "│" a column line
    RamkaHeads heads;
    std::vector<int>* rule_rows = nullptr;  // rows of the rules appended here
};

struct RamkaSpan {
    int left = 0, right = 0;
    std::string blank_template;
};

std::string RAMKA();  // the default frame "┌─┐│┘─└│" with a blank fill
SavedArea RAMKA(int top, int left, int bottom, int right, const RamkaOptions& options = {});
// The span of a template text (marks removed) from `column`, or centred.
RamkaSpan RAMKA(std::string_view text, std::optional<int> column = std::nullopt);

bool FT_SHADOW(int top, int left, int bottom, int right);
std::string FNA_CZYSTO(std::string_view column_template);
std::string BEZ_TYLDY(std::string_view text, char mark = '~');
// Shifts the spans so that together they are centred on 80 columns.
bool CENTRALNIE(std::vector<std::array<int, 2>>& spans);

// --- messages and titles ---------------------------------------------------

// The lines of a box, each at most `width` long: a longer line is broken at
// its last blank that fits (or cut where it has none), so nothing of a long
// text is lost at the box's edge.
std::vector<std::string> message_lines(const std::vector<std::string>& given, std::size_t width);

// Message box of centred lines (a line longer than the box is broken at a
// blank, up to 19 lines); closes on a key or after 18 s. Under the lines
// "Naciśnij dowolny klawisz", unless they ask for particular keys (a
// "[T/N]" question, ENTER to go on and F10 to give up).
// Returns the key (0 when it closed by itself).
int KOMUNIK(const std::vector<std::string>& lines, std::string_view colour = "W+/R");

// Writes a file of the tree (sys/files.h); a failure (a full disk, a link
// under the name) is shown in a box with the cause ("Brak miejsca na dysku")
// and the file's name, and gives false.
bool zapisz_plik(const std::filesystem::path& plik, std::string_view tresc,
                 sys::WriteMode tryb = sys::WriteMode::Replace);
// Finishes a stream of sys/files.h, with the same box on a failure.
bool zapisz_plik(sys::FileWriter& plik);
// The box of a write that failed elsewhere, the failure journaled in
// VESTRAN.ERR as a warning.
void blad_zapisu(const sys::SysError& e);
// Runs a step that writes files or folders of the tree. A link that another
// station put in place of one of them is refused, never followed (a
// SysError ELOOP naming it; ENOTDIR where a link to a file, or a file,
// stands in place of a folder): the box of blad_zapisu names it (and the run's
// error journal keeps it), and false comes back, the step left
// undone. Any other error goes on its way.
bool bez_dowiazan(const std::function<void()>& krok);

// Hint line on row 24 ("key:label:key:label"). With save the old row comes
// back as a saved area, else "".
SavedArea PODPO(std::string_view hints, bool spacing = true, bool save = false);

void TYT(int row, std::string_view text, bool shadow = false);

// Centred title. The forms without colours: Plain "N/W"; Shadowed "B/W*"
// with a "BG/N" shadow; Dark "B/N".
enum class SrodStyle { Plain, Shadowed, Dark };
void SROD(int row, std::string_view text, const std::vector<std::string>& colours);
void SROD(int row, std::string_view text, SrodStyle style = SrodStyle::Plain);

bool POL_CIEN(int top, int left, int bottom, int right, std::string_view colour = "N+/W");
SavedArea NA_KRESCE(std::string_view title);
void WZOR(std::string_view colour = "");

// --- saved areas ------------------------------------------------------------

SavedArea SAVE_EK(int top, int left, int bottom, int right);
void REST_EK(const SavedArea& area);
// The area saved while the object lives, put back (REST_EK) when it goes,
// whichever way the screen that drew over it ends.
class ZachowanyObszar {
public:
    ZachowanyObszar(int top, int left, int bottom, int right) : zapis_(SAVE_EK(top, left, bottom, right)) {}
    ~ZachowanyObszar() { REST_EK(zapis_); }
    ZachowanyObszar(const ZachowanyObszar&) = delete;
    ZachowanyObszar& operator=(const ZachowanyObszar&) = delete;

private:
    SavedArea zapis_;
};
std::string CZYSC_EKRAN(int top, int left, int bottom, int right);
// The status field (row 23, columns 0-17) that REST_EK and CZYSC_EKRAN leave
// as it is: a screen drawn over it must put it back itself. Empty in the
// unattended programs, which restore areas whole.
console::Region pole_stanu();

// --- keys -------------------------------------------------------------------

// Without seconds: a waiting key or 0 at once. 0 seconds: without limit.
int INKEY_TRAP(std::optional<double> seconds = std::nullopt);
int INKEYTRAP(double seconds);
void SETLASTKEY(int key);
console::HotKeys C_SETKEY(const std::vector<int>& keep = {});
void MSG_OKNA(int mode);
int WAIT(bool with_cancel = false, std::string_view colour = "W/N");
bool PELNE(std::string_view value, std::string_view line1 = "", std::string_view line2 = "");
bool PELNE(double value, std::string_view line1 = "", std::string_view line2 = "");
bool BARCODE(std::string_view x = "");

// --- tones and glyphs -------------------------------------------------------

bool TON(int pattern = 0);
void SOUND(int frequency, int duration);
std::string XCHR(int code);
void WSTAWIAJ();

// The platform the program was built for, as the title screen and the
// window title name it: "Wersja dla Linuksa (64-bitowa)" (the bits of this
// build).
std::string WERSJA_PLATFORMY();

// The console window's title: "System " + SYSTEM_ + " - " +
// WERSJA_PLATFORMY() + " z dnia " + the build date; nothing while SYSTEM_ or
// XEXE is not set. Set at start-up and again after an outside program ran in
// the console.
void TYTUL_OKNA();

}  // namespace torva::core
