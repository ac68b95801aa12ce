/*
 * Choosers and browsers for rows of text whose columns are separated by "│". browse lies behind
 * both forms of XCHOICE. It works over an array or any row source and offers column titles,
 * horizontal scrolling past frozen columns, switching of the sort column, jumps by letter, a box
 * to go to a position, and an optional user routine found by name that can move the cursor, supply
 * keys or finish. XXCHOICE pages through a count with a drawing routine, ACHOICE_TAB sorts by the
 * column under the cursor, and A_MACIERZ adds jump keys to list_chooser. NOWA_WSP, PUSTA and
 * wybor_albo_wyjscie are chooser handlers. BIEGANIE runs markers around a frame until a key is
 * pressed.
 */
#include "core/choosers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/routines.h"
#include "core/screen_kit.h"
#include "sys/mazovia.h"

namespace torva::core {

using namespace torva::text::literals;
using console::Attr;
using console::parse_colour;
using console::Region;
namespace key = console::key;

namespace {

// The single byte that "│" becomes in the program's code page. It separates columns in every row
// handled here.
const unsigned char kBar = static_cast<unsigned char>("│"_mz[0]);

std::vector<std::string> split_columns(const std::string& row) {
    // Starts with one column, so a row without any bar is a single column, and "a│b│" gives three
    // columns, the last one empty.
    std::vector<std::string> cols(1);
    for (char c : row) {
        if (static_cast<unsigned char>(c) == kBar) cols.emplace_back();
        else cols.back() += c;
    }
    return cols;
}

std::string trim(std::string_view s) {
    auto a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    auto b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

// The value of a column written as a number ("1 234,50", "-12.5"); 0 when blank.
double number_of(std::string_view text) {
    std::string t;
    for (char c : text) {
        if (c == ' ') continue;
        // Spaces are dropped and a comma becomes the decimal point. strtod stops at the first
        // character it cannot use, so "1 234,50" gives 1234.5 and a text with no leading number
        // gives 0.
        t += c == ',' ? '.' : c;
    }
    return t.empty() ? 0.0 : std::strtod(t.c_str(), nullptr);
}

// "dd.mm.yyyy" (any separators) as "yyyymmdd" so it sorts.
std::string day_first_date_key(std::string_view text) {
    std::string d;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) d += c;
    // Text that does not contain exactly eight digits comes back as its digits in their original
    // order. "12.34.5678" becomes "56783412".
    if (d.size() != 8) return d;
    return d.substr(4, 4) + d.substr(2, 2) + d.substr(0, 2);
}

std::string column_of(const std::string& row, int column) {
    auto cols = split_columns(row);
    // A column number outside the row gives an empty text.
    return column >= 1 && column <= static_cast<int>(cols.size()) ? cols[column - 1] : std::string();
}

// Only ASCII letters are upper-cased. Code-page letters above 127 are compared as they are.
unsigned char upper(unsigned char c) { return c < 128 ? static_cast<unsigned char>(std::toupper(c)) : c; }

// The sort-list column a spec names (1 when it names none).
int spec_column(const SortSpec& spec) {
    // A numeric spec's sign only sets the direction, and 0 counts as column 1.
    if (auto n = std::get_if<int>(&spec)) return std::max(1, std::abs(*n));
    std::string s;
    // The first run of digits in the text is the column, so "D3:1" names column 3.
    for (char c : std::get<std::string>(spec))
        if (std::isdigit(static_cast<unsigned char>(c))) s += c;
        else if (!s.empty()) break;
    return s.empty() ? 1 : std::atoi(s.c_str());
}

void sort_rows(std::vector<std::string>& rows, const SortSpec& spec) {
    if (auto n = std::get_if<int>(&spec)) {
        int col = std::max(1, std::abs(*n));
        // A positive column number sorts by numeric value from the largest down. A negative one
        // sorts from the smallest up.
        bool descending = *n > 0;
        std::stable_sort(rows.begin(), rows.end(), [&](const std::string& a, const std::string& b) {
            double x = number_of(column_of(a, col)), y = number_of(column_of(b, col));
            return descending ? x > y : x < y;
        });
        return;
    }
    std::string s;
    for (char c : std::get<std::string>(spec))
        if (c != '"' && c != '\'') s += c;
    s = trim(s);
    // After quotes are dropped and the text is trimmed, a text spec sorts by text from the largest
    // down unless it starts with "-".
    bool descending = s.empty() || s[0] != '-';
    if (!s.empty() && s[0] == '-') s.erase(0, 1);
    // A "D" or "d" anywhere in the spec makes the first column compare as a day-first date.
    bool date = s.find_first_of("Dd") != std::string::npos;
    int first = spec_column(SortSpec{s}), second = 0;
    auto colon = s.find(':');
    if (colon != std::string::npos) second = std::atoi(s.c_str() + colon + 1);
    auto key_of = [&](const std::string& row) {
        std::string k = column_of(row, first);
        if (date) k = day_first_date_key(k);
        // A number after ":" adds a second column, joined with byte 1. Ties on the first column
        // are then broken by the second, and because byte 1 sorts below printable characters, a
        // key that is a prefix of another sorts first.
        if (second > 0) k += '\x01' + column_of(row, second);
        return k;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const std::string& a, const std::string& b) {
        auto x = key_of(a), y = key_of(b);
        return descending ? x > y : x < y;
    });
}

// "Pozycja NR" box: a number up to `most`, or nothing on Esc / F10.
std::optional<std::int64_t> ask_position(std::int64_t most) {
    auto& con = console::console();
    auto& s = con.screen();
    std::string prompt = std::string("Wpisz NR pozycji na której ustawić wskaźnik ( maksymalnie "_mz) +
                         std::to_string(most) + " )";
    int width = std::min<int>(78, static_cast<int>(prompt.size()) + 4);
    int left = (80 - width) / 2;
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    SavedArea saved = RAMKA(9, left, 13, left + width - 1, o);
    Attr a = parse_colour("W+/B");
    s.put(9, left + (width - 12) / 2, " Pozycja NR ", a);
    s.put(10, left + 2, prompt.substr(0, width - 4), a);
    std::string digits;
    std::optional<std::int64_t> result;
    Attr field = parse_colour("N/W");
    console::EntryCursor cursor;
    while (true) {
        cursor.show();
        std::string shown = digits;
        shown.resize(10, ' ');
        s.put(12, left + (width - 10) / 2, shown, field);
        s.set_cursor(12, left + (width - 10) / 2 + static_cast<int>(digits.size()));
        int k = con.wait_key(-1);
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Enter) {
            // The digit string holds at most ten digits, so it always fits in std::int64_t.
            if (!digits.empty()) result = std::stoll(digits);
            break;
        }
        if (k == key::Backspace && !digits.empty()) digits.pop_back();
        if (k >= '0' && k <= '9' && digits.size() < 10) digits += static_cast<char>(k);
    }
    REST_EK(saved);
    // A number outside 1 to most is returned as no answer.
    if (result && (*result < 1 || *result > most)) result.reset();
    return result;
}

void beep() { SOUND(1000, 1); }

// One browser over any row source.
std::int64_t browse(int top, int left, int bottom, int right, console::RowSource& src,
                    std::vector<std::string>* array, const XchoiceOptions& o) {
    auto& con = console::console();
    auto& s = con.screen();
    if (src.empty()) {
        // The message depends on whether the rows come from an array or a table.
        KOMUNIK({std::string(array ? "Tablica nie zawiera elementów"_mz : "Brak zapisów w bazie danych"_mz)});
        return 0;
    }
    const XchoiceFunction* user = nullptr;
    if (!o.user_function.empty()) {
        // The user routine is looked up by name among the registered routines. An unknown name
        // ends the browse with a message and returns 0.
        user = console::find_routine<std::optional<int>(XchoiceState&)>(o.user_function);
        if (!user) {
            KOMUNIK({std::string("Brak funkcji użytkownika"_mz)});
            return 0;
        }
    }
    Attr normal = parse_colour(o.colour), high = parse_colour(o.highlight);
    Attr head_colour = o.heads && !o.heads->colour.empty() ? parse_colour(o.heads->colour) : normal;
    // Zero, one or two title rows, and the data rows start below them.
    int head_rows = !o.heads ? 0 : (o.heads->second_row.empty() ? 1 : 2);
    int first_row = top + head_rows;
    int width = right - left + 1;
    console::RowWindow win(src, bottom - first_row + 1);
    // A start position that the source cannot reach puts the cursor on the first row.
    if (o.start > 1 && !src.go_to(o.start)) src.go_top();
    win.set_row_in_window(o.start_row);
    win.settle();

    XchoiceState st;
    st.rows = array;
    st.frame = Region{top, left, bottom, right};
    int hscroll = 0;
    int last_letter = 0;
    // The frame cells that the scroll marks replace while they show.
    console::Cell mark_up_under = s.at(first_row, right + 1), mark_down_under = s.at(bottom, right + 1);

    auto visible = [&](const std::string& row) {
        // Scrolling hides columns just after the frozen ones. With one frozen column and hscroll
        // 2, columns a,b,c,d,e show as a,d,e.
        if (!o.heads || hscroll == 0) return row;
        auto cols = split_columns(row);
        std::string out;
        int frozen = std::min<int>(o.heads->frozen, static_cast<int>(cols.size()));
        std::vector<std::string> shown(cols.begin(), cols.begin() + frozen);
        for (int i = frozen + hscroll; i < static_cast<int>(cols.size()); ++i) shown.push_back(cols[i]);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i) out += static_cast<char>(kBar);
            out += shown[i];
        }
        return out;
    };
    auto draw_heads = [&] {
        if (!o.heads) return;
        // Titles sit over their columns as the first visible row lays them out.
        std::string sample = visible(src.row());
        auto cols = split_columns(sample);
        auto titles_for = [&](const std::vector<std::string>& all) {
            std::vector<std::string> t;
            int frozen = std::min<int>(o.heads->frozen, static_cast<int>(all.size()));
            t.assign(all.begin(), all.begin() + frozen);
            for (int i = frozen + hscroll; i < static_cast<int>(all.size()); ++i) t.push_back(all[i]);
            return t;
        };
        auto put_titles = [&](int row, const std::vector<std::string>& all) {
            s.fill(Region{row, left, row, right}, ' ', head_colour);
            auto titles = titles_for(all);
            int col = left;
            for (std::size_t i = 0; i < cols.size(); ++i) {
                int w = static_cast<int>(cols[i].size());
                if (i < titles.size()) {
                    std::string t = titles[i].substr(0, w);
                    if (col < left + width) s.put(row, col, t.substr(0, left + width - col), head_colour);
                }
                col += w + 1;
                // A bar is drawn between titles wherever the row has a separator, as long as it
                // stays inside the box.
                if (i + 1 < cols.size() && col - 1 <= right) s.put_char(row, col - 1, kBar, head_colour);
            }
        };
        put_titles(top, o.heads->first_row);
        if (head_rows == 2) put_titles(top + 1, o.heads->second_row);
    };
    auto draw = [&] {
        s.begin_update();
        int current = 0;
        auto rows = win.rows(&current);
        draw_heads();
        for (int r = 0; r < win.height(); ++r) {
            std::string t = r < static_cast<int>(rows.size()) ? visible(rows[r]) : std::string();
            t.resize(width, ' ');
            s.put(first_row + r, left, t, r == current ? high : normal);
        }
        // The scroll marks are shown only when there is a screen column to the right of the box.
        if (!o.no_scroll_marks && right + 1 < console::kCols) {
            std::int64_t pos = src.position();
            std::int64_t up = win.row_in_window() + 1;
            // Skipping past the window's top (or bottom) tells whether more rows exist there. The
            // position is restored after each probe, and the saved frame cells are put back before
            // any mark is drawn.
            bool above = src.skip(-up) == -up;
            src.go_to(pos);
            std::int64_t down = win.height() - win.row_in_window();
            bool below = src.skip(down) == down;
            src.go_to(pos);
            s.set(first_row, right + 1, mark_up_under);
            s.set(bottom, right + 1, mark_down_under);
            if (above) s.put(first_row, right + 1, XCHR(24), mark_up_under.attr);
            if (below) s.put(bottom, right + 1, XCHR(25), mark_down_under.attr);
        }
        if (o.counter) {
            // The counter "position/count" sits on the row below the box, ending one column before
            // its right edge.
            std::string c = std::to_string(src.position()) + "/" + std::to_string(src.count());
            s.put(bottom + 1, right - static_cast<int>(c.size()), c, normal);
        }
        s.set_cursor(first_row + win.row_in_window(), left);
        s.end_update();
    };

    while (true) {
        draw();
        std::optional<int> given;
        if (user) {
            // The user routine sees the current position and window row. It may change the
            // position, set finish, or return a key that is then handled as if it had been typed.
            st.position = src.position();
            st.row_offset = win.row_in_window();
            given = (*user)(st);
            // Finishing returns the position the routine left in st, without drawing again.
            if (st.finish) return st.position;
            if (st.position != src.position()) {
                src.go_to(st.position);
                win.set_row_in_window(st.row_offset);
                win.settle();
            }
            draw();
        }
        int k = given ? *given : con.wait_key(-1);
        // A supplied key is recorded as the last key, so code that reads last_key sees it.
        if (given) con.set_last_key(k);
        switch (k) {
            // direction keeps the sense of the last move, for the user routine.
            case key::Up: if (!win.up()) beep(); st.direction = -1; continue;
            case key::Down: if (!win.down()) beep(); st.direction = 1; continue;
            case key::PgUp: if (!win.page_up()) beep(); st.direction = -1; continue;
            case key::PgDn: if (!win.page_down()) beep(); st.direction = 1; continue;
            case key::Home: case key::CtrlPgUp: win.home(); continue;
            case key::End: case key::CtrlPgDn: win.end(); continue;
            case key::Esc: case key::F10: return 0;
            case key::Enter:
                if (o.enter_selects) return src.position();
                continue;
            case key::CtrlF7:
                if (auto p = ask_position(src.count())) {
                    src.go_to(*p);
                    win.settle();
                }
                continue;
            case key::Left: case key::Right: {
                int step = k == key::Right ? 1 : -1;
                if (o.heads) {
                    int ncols = static_cast<int>(split_columns(src.row()).size());
                    // At least one unfrozen column always stays visible: with 5 columns and 1
                    // frozen, hscroll goes up to 3.
                    int most = std::max(0, ncols - o.heads->frozen - 1);
                    hscroll = std::clamp(hscroll + step, 0, most);
                } else if (!o.sort_list.empty()) {
                    int n = static_cast<int>(o.sort_list.size());
                    int next = std::clamp(st.sort_column + step, 0, n - 1);
                    if (next == st.sort_column) continue;
                    st.sort_column = next;
                    const auto& spec = o.sort_list[next];
                    if (array) {
                        std::string current = src.row();
                        sort_rows(*array, spec);
                        // The array is re-sorted in place, and the cursor follows the row with the
                        // same text (the first one that matches) or goes to row 1.
                        auto it = std::find(array->begin(), array->end(), current);
                        src.go_to(it == array->end() ? 1 : (it - array->begin()) + 1);
                    } else if (o.set_order) {
                        // A table is re-ordered through the set_order callback with the spec as
                        // text, then shown from its top.
                        o.set_order(std::holds_alternative<std::string>(spec) ? std::get<std::string>(spec)
                                                                               : std::to_string(std::get<int>(spec)));
                        src.go_top();
                    }
                    win.settle();
                }
                continue;
            }
            default: break;
        }
        // Any other printable key except space jumps by letter.
        if (k > 32 && k < 256) {
            // Letter jump on the first character of the sort column.
            int column = o.sort_list.empty() ? 1 : spec_column(o.sort_list[st.sort_column]);
            unsigned char want = upper(static_cast<unsigned char>(k));
            std::int64_t from = src.position();
            // A new letter searches from the top. Pressing the same letter again searches from the
            // row after the current one and wraps to the top, so repeated presses step through the
            // matches.
            if (k != last_letter) src.go_top();
            else if (src.skip(1) == 0) src.go_top();
            last_letter = k;
            std::int64_t total = src.count();
            bool found = false;
            // At most count rows are examined. When none matches, the cursor goes back to where it
            // was.
            for (std::int64_t i = 0; i < total; ++i) {
                std::string c = trim(column_of(src.row(), column));
                if (!c.empty() && upper(static_cast<unsigned char>(c[0])) == want) {
                    found = true;
                    break;
                }
                if (src.skip(1) == 0) src.go_top();
            }
            if (!found) src.go_to(from);
            win.settle();
        }
    }
}

}  // namespace

std::int64_t XCHOICE(int top, int left, int bottom, int right, std::vector<std::string>& rows,
                     const XchoiceOptions& options) {
    // The array itself goes to browse, so changing the sort column reorders the caller's rows.
    console::ArrayRows src(rows, options.start);
    return browse(top, left, bottom, right, src, &rows, options);
}

std::int64_t XCHOICE(int top, int left, int bottom, int right, console::RowSource& table,
                     const XchoiceOptions& options) {
    return browse(top, left, bottom, right, table, nullptr, options);
}

int XXCHOICE(int count, const std::string& user_function, int rows, bool enter_returns, int start, int offset) {
    if (count <= 0) {
        KOMUNIK({std::string("Brak ilości elementów"_mz)});
        return 0;
    }
    const auto* draw = user_function.empty() ? nullptr
                                             : console::find_routine<void(int, int, bool)>(user_function);
    if (!draw) {
        KOMUNIK({std::string("Brak funkcji użytkownika"_mz)});
        return 0;
    }
    auto& con = console::console();
    // The window has at least one row and never more rows than there are items.
    rows = std::max(1, std::min(rows, count));
    int pos = std::clamp(start, 1, count);
    // pos is placed offset rows below the window's top, but the window never starts past the last
    // full page. With count 50, rows 10, start 48 and offset 2, top is 46, clamped to 41.
    int top = std::clamp(pos - std::clamp(offset, 0, rows - 1), 1, std::max(1, count - rows + 1));
    while (true) {
        if (pos < top) top = pos;
        if (pos >= top + rows) top = pos - rows + 1;
        con.screen().begin_update();
        for (int r = 0; r < rows; ++r)
            if (top + r <= count) (*draw)(top + r, r, top + r == pos);
        con.screen().end_update();
        int k = con.wait_key(-1);
        switch (k) {
            case key::Up: if (pos > 1) --pos; else beep(); break;
            case key::Down: if (pos < count) ++pos; else beep(); break;
            case key::PgUp: pos = std::max(1, pos - rows); break;
            case key::PgDn: pos = std::min(count, pos + rows); break;
            case key::Home: case key::CtrlPgUp: pos = 1; break;
            case key::End: case key::CtrlPgDn: pos = count; break;
            case key::Esc: case key::F10: return 0;
            // When enter_returns is false, Enter does nothing and only Esc or F10 end the list.
            case key::Enter: if (enter_returns) return pos; break;
            default: break;
        }
    }
}

namespace {

struct TabColumn {
    int start = 0, end = 0;  // byte range of the column in a row (end exclusive)
    bool numeric = true;
};

// True only for a ten-character text with "." at positions 4 and 7 and digits everywhere else.
bool is_date10(std::string_view t) {
    if (t.size() != 10 || t[4] != '.' || t[7] != '.') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

}  // namespace

int ACHOICE_TAB(int top, int left, int bottom, int right, const std::vector<std::string>& rows, int width, bool own,
                const std::string& sort_spec) {
    (void)own;
    if (rows.empty()) {
        KOMUNIK({std::string("Tablica nie zawiera elementów"_mz)});
        return 0;
    }
    // Columns from the "│" of the first row.
    std::vector<TabColumn> cols;
    int start = 0;
    const std::string& first = rows[0];
    // Columns are taken from the first row alone. The last column ends at that row's length, and
    // every other row is cut at the same byte positions.
    for (int i = 0; i <= static_cast<int>(first.size()); ++i)
        if (i == static_cast<int>(first.size()) || static_cast<unsigned char>(first[i]) == kBar) {
            cols.push_back(TabColumn{start, i, true});
            start = i + 1;
        }
    // A column is numeric unless some row holds a ten-character dotted date there, or a character
    // other than a digit, "-", "." or a space. Blank cells keep it numeric.
    for (auto& c : cols)
        for (const auto& r : rows) {
            std::string_view t = std::string_view(r).substr(std::min<std::size_t>(c.start, r.size()),
                                                            std::max(0, c.end - c.start));
            if (is_date10(trim(t))) {
                c.numeric = false;
                break;
            }
            for (char ch : t)
                if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.' || ch == ' ')) {
                    c.numeric = false;
                    break;
                }
            if (!c.numeric) break;
        }
    std::vector<int> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    int current_col = 0;
    // The spec is wrapped in commas so that ",3," matches column 3 exactly and not 13.
    std::string spec = "," + sort_spec + ",";
    auto field = [&](int row, const TabColumn& c) {
        const std::string& r = rows[row];
        return r.substr(std::min<std::size_t>(c.start, r.size()), std::max(0, c.end - c.start));
    };
    auto resort = [&] {
        const auto& c = cols[current_col];
        int n = current_col + 1;
        // "-n" in the spec sorts column n by the rest of the row from the column's start. "n"
        // sorts it numerically from the smallest up. Other numeric columns sort from the largest
        // down, and text columns sort by text from the smallest up.
        bool to_end = spec.find("," + std::string("-") + std::to_string(n) + ",") != std::string::npos;
        bool ascending_number = spec.find("," + std::to_string(n) + ",") != std::string::npos;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (to_end) {
                const std::string& ra = rows[a];
                const std::string& rb = rows[b];
                return ra.substr(std::min<std::size_t>(c.start, ra.size())) <
                       rb.substr(std::min<std::size_t>(c.start, rb.size()));
            }
            if (c.numeric) {
                double x = number_of(field(a, c)), y = number_of(field(b, c));
                return ascending_number ? x < y : x > y;
            }
            return field(a, c) < field(b, c);
        });
    };
    auto& con = console::console();
    auto& s = con.screen();
    Attr normal = parse_colour("B/W"), high = parse_colour("RB/W*"), column_high = parse_colour("W+/R");
    // A width of 0 or less uses the box's own width.
    int w = width > 0 ? width : right - left + 1;
    int height = bottom - top + 1;
    int pos = 0, window_top = 0;
    resort();
    while (true) {
        if (pos < window_top) window_top = pos;
        if (pos >= window_top + height) window_top = pos - height + 1;
        s.begin_update();
        for (int r = 0; r < height; ++r) {
            int i = window_top + r;
            std::string t = i < static_cast<int>(order.size()) ? rows[order[i]] : std::string();
            t.resize(w, ' ');
            s.put(top + r, left, t, i == pos ? high : normal);
            if (i == pos) {
                const auto& c = cols[current_col];
                // Within the current row, the cells of the sort column get their own colour, cut
                // at the display width.
                s.colour(Region{top + r, left + c.start, top + r, std::min(left + w, left + c.end) - 1}, column_high);
            }
        }
        s.set_cursor(top + pos - window_top, left);
        s.end_update();
        int k = con.wait_key(-1);
        int n = static_cast<int>(order.size());
        switch (k) {
            case key::Up: if (pos > 0) --pos; else beep(); break;
            case key::Down: if (pos < n - 1) ++pos; else beep(); break;
            case key::PgUp: pos = std::max(0, pos - height); break;
            case key::PgDn: pos = std::min(n - 1, pos + height); break;
            case key::Home: pos = 0; break;
            case key::End: pos = n - 1; break;
            case key::Left:
            case key::Right: {
                int next = std::clamp(current_col + (k == key::Right ? 1 : -1), 0, static_cast<int>(cols.size()) - 1);
                if (next != current_col) {
                    current_col = next;
                    resort();
                    pos = 0;  // the new order from its first row
                }
                break;
            }
            // The result is the row's 1-based index in the rows as given, not its place in the
            // sorted order.
            case key::Enter: return order[pos] + 1;
            case key::Esc: case key::F10: return 0;
            default: break;
        }
    }
}

int NOWA_WSP(int mode, int item, int row, std::optional<std::array<int, 2>> span, const NowaWspColours& colours,
             const AchoiceDane* data) {
    (void)mode;
    // Without data, the shared ACHOICE_DANE kept by screen_kit() is drawn.
    const AchoiceDane& d = data ? *data : screen_kit().ACHOICE_DANE;
    auto& con = console::console();
    auto& s = con.screen();
    int height = d.bottom - d.top + 1;
    int n = static_cast<int>(d.rows.size());
    Attr normal = parse_colour(colours.normal), current = parse_colour(colours.current);
    s.begin_update();
    // item counts from 1 and row from 0, so item 7 shown on row 2 puts item 5 on the window's top
    // row.
    int first = item - row;  // 1-based item on the window's top row
    for (int r = 0; r < height; ++r) {
        int i = first + r;
        std::string t = i >= 1 && i <= n ? d.rows[i - 1] : std::string();
        t.resize(std::max(0, d.width), ' ');
        s.put(d.top + r, d.left, t, i == item ? current : normal);
    }
    // The span's two columns are counted from d.left, and only the current row gets the span
    // colour.
    if (span && item >= 1 && item <= n)
        s.colour(Region{d.top + row, d.left + (*span)[0], d.top + row, d.left + (*span)[1]}, parse_colour(colours.span));
    if (d.counter) {
        std::string c = " " + std::to_string(item) + "/" + std::to_string(n) + " ";
        s.put(d.bottom + 1, d.left + d.width - static_cast<int>(c.size()), c, normal);
    }
    s.end_update();
    int k = con.last_key();
    // Keys are looked at only in exception mode. In every other mode the handler returns 2.
    if (mode != console::chooser::Exception) return 2;
    if (k == key::F10 || k == key::Esc) return 0;
    // Home and End are passed on as Ctrl+PgUp and Ctrl+PgDn, so the chooser moves to the first or
    // last item.
    if (k == key::Home) con.push_key(key::CtrlPgUp);
    if (k == key::End) con.push_key(key::CtrlPgDn);
    // Enter returns 1 only when d.keys is set. Otherwise it returns 2 like any other key.
    if (k == key::Enter && d.keys) return 1;
    return 2;
}

int A_MACIERZ(int top, int left, int bottom, int right, const std::vector<std::string>& items, bool counter,
              const std::string& user_function, int start, int offset, const std::string& colours) {
    if (items.empty()) {
        KOMUNIK({std::string("Tablica nie zawiera elementów"_mz)});
        return 0;
    }
    auto& con = console::console();
    int n = static_cast<int>(items.size());
    int pos = std::clamp(start, 1, n);
    // The window row is kept across the reopenings of the chooser.
    int row = offset;
    console::ChooserHandler user;
    if (!user_function.empty()) {
        auto* f = console::find_routine<int(int, int, int)>(user_function);
        if (!f) {
            KOMUNIK({std::string("Brak funkcji użytkownika"_mz)});
            return 0;
        }
        user = *f;
    }
    while (true) {
        int jump = 0;
        console::ListChooserOptions o;
        o.start = pos;
        o.window_row = row;
        o.colours = colours;
        o.handler_fn = [&](int mode, int item, int r) {
            // Every call records the item and row, so after a jump the list reopens from the same
            // place.
            pos = item;
            row = r;
            if (counter) {
                std::string c = " " + std::to_string(item) + "/" + std::to_string(n) + " ";
                con.screen().put(bottom + 1, right - static_cast<int>(c.size()), c, con.colour());
            }
            if (mode == console::chooser::Exception) {
                int k = con.last_key();
                switch (k) {
                    // A jump key leaves list_chooser with 0, and the loop then reopens it moved.
                    // INT32_MIN stands for Ctrl+F7, which asks for a position instead.
                    case key::CtrlRight: jump = 100; return 0;
                    case key::CtrlLeft: jump = -100; return 0;
                    case key::CtrlDown: jump = 1000; return 0;
                    case key::CtrlUp: jump = -1000; return 0;
                    case key::CtrlF7: jump = INT32_MIN; return 0;
                    default: break;
                }
            }
            // The user routine gets every call that the jump keys do not take.
            if (user) return user(mode, item, r);
            if (mode == console::chooser::Exception) {
                int k = con.last_key();
                if (k == key::Enter) return 1;
                if (k == key::Esc || k == key::F10) return 0;
            }
            return 2;
        };
        int got = console::list_chooser(Region{top, left, bottom, right}, items, o);
        if (jump == 0) return got;
        if (jump == INT32_MIN) {
            if (auto p = ask_position(n)) pos = static_cast<int>(*p);
        } else {
            // Jumps stop at the ends of the list. With 250 items, Ctrl+Down from 180 lands on 250.
            pos = std::clamp(pos + jump, 1, n);
        }
    }
}

int PUSTA(int mode, int, int) {
    switch (mode) {
        // Hitting the top and hitting the bottom give different tones, and the chooser goes on.
        case console::chooser::HitTop: SOUND(2000, 1); return 2;
        case console::chooser::HitBottom: SOUND(300, 1); return 2;
        case console::chooser::Exception: {
            int k = console::console().last_key();
            return k == key::Esc || k == key::F10 ? 0 : 2;
        }
        default: return 2;
    }
}

int wybor_albo_wyjscie(int mode, int, int) {
    if (mode != console::chooser::Exception) return console::chooser::GoOn;
    const int k = console::console().last_key();
    if (k == key::Enter) return console::chooser::Select;
    return k == key::Esc || k == key::F10 ? console::chooser::Leave : console::chooser::GoOn;
}

void RYSUJ_WEZA(const std::vector<std::pair<int, int>>& edge, int headpos, int length, Attr body, Attr head) {
    auto& s = console::console().screen();
    const int perimeter = static_cast<int>(edge.size());
    const unsigned char square = static_cast<unsigned char>("■"_mz[0]);
    for (int j = 0; j < length && j < perimeter; ++j) {
        // Cells behind the head wrap round the edge. With the head at 1 and a perimeter of 20,
        // body cell j = 3 lands at index 18.
        int p = ((headpos - j) % perimeter + perimeter) % perimeter;
        s.put_char(edge[p].first, edge[p].second, square, j == 0 ? head : body);
    }
}

int BIEGANIE(int top, int left, int bottom, int right, int snakes, int length, const std::string& colour,
             const std::string& colour2, int) {
    auto& con = console::console();
    auto& s = con.screen();
    std::vector<std::pair<int, int>> edge;
    // The edge cells run clockwise from the top-left corner: the top row, the right side, the
    // bottom row, then the left side upwards.
    for (int c = left; c <= right; ++c) edge.emplace_back(top, c);
    for (int r = top + 1; r <= bottom; ++r) edge.emplace_back(r, right);
    for (int c = right - 1; c >= left; --c) edge.emplace_back(bottom, c);
    for (int r = bottom - 1; r > top; --r) edge.emplace_back(r, left);
    int perimeter = static_cast<int>(edge.size());
    // With no edge or no snakes, the function just waits for a key and returns it.
    if (perimeter == 0 || snakes < 1) return con.wait_key(-1);
    std::vector<console::Cell> under;
    // The cells under the edge are saved so that each frame is redrawn from them and the frame is
    // put back before the function returns.
    for (auto [r, c] : edge) under.push_back(s.at(r, c));
    Attr body = parse_colour(colour), head = colour2.empty() ? body : parse_colour(colour2);
    for (int step = 0;; ++step) {
        s.begin_update();
        for (int i = 0; i < perimeter; ++i) s.set(edge[i].first, edge[i].second, under[i]);
        for (int k = 0; k < snakes; ++k)
            RYSUJ_WEZA(edge, (step + k * perimeter / snakes) % perimeter, length, body, head);
        s.end_update();
        // Each step waits up to 100 for a key. Any key ends the run and is returned.
        int k = con.wait_key(100);
        if (k != 0) {
            s.begin_update();
            for (int i = 0; i < perimeter; ++i) s.set(edge[i].first, edge[i].second, under[i]);
            s.end_update();
            return k;
        }
    }
}

void register_screen_kit_routines() {
    console::register_routine<int(int, int, int)>("PUSTA", PUSTA);
    // NOWA_WSP is registered with its default arguments, so when called by name it draws the
    // shared ACHOICE_DANE.
    console::register_routine<int(int, int, int)>(
        "NOWA_WSP", [](int mode, int item, int row) { return NOWA_WSP(mode, item, row); });
}

int maly_wybor(const std::string& tytul, const std::vector<std::string>& pozycje, int start, int gora,
               const std::vector<std::string>& podpowiedzi) {
    auto& s = console::console().screen();
    // The whole screen is saved and put back, whatever the choice.
    SavedArea zapis = SAVE_EK(0, 0, 24, 79);
    int szer = static_cast<int>(tytul.size());
    for (const auto& p : pozycje) szer = std::max(szer, static_cast<int>(p.size()));
    // The box is as wide as the longer of the title and the longest item, plus two frame columns,
    // and is centred in 80 columns.
    const int lewa = (80 - szer - 2) / 2;
    // Row gora+1 holds the title and gora+2 stays blank. Items start on gora+3, and the bottom
    // frame comes right after the last item.
    const int dol = gora + 2 + static_cast<int>(pozycje.size()) + 1;
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    RAMKA(gora, lewa, dol, lewa + szer + 1, o);
    s.fill({gora + 1, lewa + 1, dol - 1, lewa + szer}, ' ', console::parse_colour("W+/B"));
    s.put(gora + 1, lewa + 1, tytul, console::parse_colour("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.start = start;
    if (!podpowiedzi.empty())
        lo.handler_fn = [&](int mode, int item, int) {
            if (mode != console::chooser::Exception) {
                if (item >= 1 && static_cast<std::size_t>(item) <= podpowiedzi.size())
                    PODPO(podpowiedzi[static_cast<std::size_t>(item - 1)]);
                return int(console::chooser::GoOn);
            }
            const int k = console::console().last_key();
            if (k == key::Enter) return int(console::chooser::Select);
            if (k == key::Esc || k == key::F10 || k == key::Left || k == key::Right) return int(console::chooser::Leave);
            return int(console::chooser::GoToLetter);
        };
    const int w = console::list_chooser({gora + 3, lewa + 1, gora + 2 + static_cast<int>(pozycje.size()), lewa + szer},
                                        pozycje, lo);
    REST_EK(zapis);
    return w;
}

}  // namespace torva::core
