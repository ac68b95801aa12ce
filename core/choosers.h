// Choosers and browsers of the screen kit: the browser over an array of
// column rows or over a table (XCHOICE), the virtual list (XXCHOICE), the
// sortable column browser (ACHOICE_TAB), the big-array browser (A_MACIERZ),
// the helpers and handlers of the list chooser (NOWA_WSP, PUSTA) and the
// moving picture (BIEGANIE).
//
// Columns of a row are separated by "│". Positions are 1-based; 0 means the
// operator left.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/rows.h"
#include "console/screen.h"
#include "core/screen_kit.h"

namespace torva::core {

// What XCHOICE's user function sees before each key; it may change any of it.
struct XchoiceState {
    std::int64_t position = 1;                 // index, or record number of a table
    std::vector<std::string>* rows = nullptr;  // the array (none for a table)
    int row_offset = 0;                        // the current row's place in the window
    bool finish = false;                       // set: the browser returns the position
    console::Region frame;
    int direction = 0;                         // last move: 1 down, -1 up
    int sort_column = 0;                       // index into the sort list
};
// Returns a key for the browser to act on, or nothing to let it wait for one.
using XchoiceFunction = std::function<std::optional<int>(XchoiceState&)>;

// A sort spec: a number sorts a column by value (descending when positive),
// a text sorts as text ("-" first: ascending), "D" as a day-first date,
// "n:m" by two columns; for a table the text names the index order.
using SortSpec = std::variant<int, std::string>;

struct XchoiceHeads {
    std::vector<std::string> first_row, second_row;
    int frozen = 0;         // columns that stay when the others scroll
    std::string colour;     // empty: the browser colour
};

struct XchoiceOptions {
    std::string user_function;  // registered as XchoiceFunction
    std::string colour = "B/W";
    bool enter_selects = false;
    bool counter = false;       // "<position>/<count>" on the row below the window
    std::vector<SortSpec> sort_list;
    std::optional<XchoiceHeads> heads;
    bool no_scroll_marks = false;
    std::int64_t start = 1;
    std::string highlight = "RB/W*";
    int start_row = 0;
    // For a table: selects the index order a sort spec names.
    std::function<void(const std::string&)> set_order;
};

std::int64_t XCHOICE(int top, int left, int bottom, int right, std::vector<std::string>& rows,
                     const XchoiceOptions& options = {});
std::int64_t XCHOICE(int top, int left, int bottom, int right, console::RowSource& table,
                     const XchoiceOptions& options = {});

// The virtual list: the user function (registered as
// void(int item, int window_row, bool current)) draws each visible row.
int XXCHOICE(int count, const std::string& user_function, int rows = 10, bool enter_returns = false, int start = 1,
             int offset = 0);

// Returns the row's number in the given array, or 0.
int ACHOICE_TAB(int top, int left, int bottom, int right, const std::vector<std::string>& rows, int width = 0,
                bool own = false, const std::string& sort_spec = "");

struct NowaWspColours {
    std::string normal = "B/W", current = "W+/B", span = "GR+/B";
};
// Redraws the rows of ACHOICE_DANE (or of `data`) around `item` at window row
// `row`, highlights it (and columns span[0]..span[1] of it) and shows the
// counter; answers the last key: F10 0, Home/End go to the first/last item, else 2.
int NOWA_WSP(int mode, int item, int row, std::optional<std::array<int, 2>> span = std::nullopt,
             const NowaWspColours& colours = {}, const AchoiceDane* data = nullptr);

// Browser for large arrays: Ctrl+Right / Ctrl+Left jump 100 items, Ctrl+Down /
// Ctrl+Up 1000, Ctrl+F7 to a typed position. The user function, when named,
// is a list-chooser handler.
int A_MACIERZ(int top, int left, int bottom, int right, const std::vector<std::string>& items, bool counter = false,
              const std::string& user_function = "", int start = 1, int offset = 0, const std::string& colours = "");

// The plain list handler.
int PUSTA(int mode, int item, int row);
// The plain chooser handler: Enter selects, Esc and F10 leave, every other
// key is left to the chooser. Handlers that show something as the highlight
// moves do that and answer with it.
int wybor_albo_wyjscie(int mode, int item, int row);

// One snake of `length` "■" on the cells of `edge` (row, column), its head
// at index `headpos` in colour `head`, the body behind it in `body`.
void RYSUJ_WEZA(const std::vector<std::pair<int, int>>& edge, int headpos, int length, console::Attr body,
                console::Attr head);
// Snakes of "■" running round the rectangle until a key; returns the key.
int BIEGANIE(int top, int left, int bottom, int right, int snakes, int length, const std::string& colour,
             const std::string& colour2 = "", int x = 0);

// Registers the kit's own handlers by name ("PUSTA", "NOWA_WSP").
// A small titled menu centred across the screen, its frame's top on row
// `gora`: the chosen item, 0 on leave. `podpowiedzi`, when given, holds each
// item's hint, shown on the hint line while the item is highlighted. The
// screen is put back.
int maly_wybor(const std::string& tytul, const std::vector<std::string>& pozycje, int start = 1, int gora = 9,
               const std::vector<std::string>& podpowiedzi = {});

void register_screen_kit_routines();

}  // namespace torva::core
