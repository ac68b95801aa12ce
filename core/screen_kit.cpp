/*
 * Draws text-mode screen furniture on the shared console screen: framed boxes with column rules
 * and titles, half-block shadows, centred titles, message boxes and the bottom hint row, plus key
 * waits, tones and the insert-mode marker. Most drawing runs inside a Batch, so each call is one
 * screen update. SAVE_EK packs a screen area into a string and REST_EK puts it back; RAMKA, PODPO,
 * NA_KRESCE and MSG_OKNA keep such strings, and KOMUNIK restores its own box after a key. REST_EK
 * and CZYSC_EKRAN keep the tick's status field while it shows progress. g_state holds the hint
 * colours, arrow substitution and work directory.
 */
#include "core/screen_kit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "console/keys.h"
#include "core/background_tick.h"
#include "core/error_handler.h"
#include "sys/files.h"
#include "core/frame_chars.h"
#include "core/run_state.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/mazovia.h"

namespace torva::core {

using namespace torva::text::literals;
using console::Attr;
using console::parse_colour;
using console::Region;
namespace key = console::key;

namespace {

// Read by PODPO, XCHR, WSTAWIAJ, MSG_OKNA and keeps_status_field; reset_screen_kit replaces it
// with a default-constructed state.
ScreenKitState g_state;

console::Screen& scr() { return console::console().screen(); }

// One screen update for the life of the object.
struct Batch {
    // begin_update and end_update are paired by scope, so the update also ends on early returns,
    // as in PODPO, and on exceptions.
    Batch() { scr().begin_update(); }
    ~Batch() { scr().end_update(); }
};

// Integer division rounds toward zero: width 80 and length 11 give column 34. A text wider than
// the width gives a negative column, which some callers clamp with std::max.
int centred(int width, std::size_t length) { return (width - static_cast<int>(length)) / 2; }

// Only the first byte of the literal is used, so each glyph here is drawn and compared as one
// byte.
constexpr unsigned char ch(std::string_view one) { return static_cast<unsigned char>(one[0]); }

// A shadow of half blocks: "▄" beside the top right end, the column to the
// right filled, a "▀" line under the box shifted one column. Without a colour
// each cell keeps its background and the shadow is black.
void half_block_shadow(int top, int left, int bottom, int right, std::optional<Attr> colour) {
    auto& s = scr();
    auto put = [&](int r, int c, unsigned char glyph) {
        // Without a colour, the shadow is black over the background the cell has before it is
        // overwritten.
        Attr a = colour ? *colour : console::make_attr(console::Black, console::bg_of(s.at(r, c).attr));
        s.put_char(r, c, glyph, a);
    };
    // Example: for a one-row box at row 3, columns 10 to 20, this draws ▄ at (3,21), no full
    // blocks because bottom equals top, and ▀ on row 4 across columns 11 to 21.
    put(top, right + 1, ch("▄"_mz));
    for (int r = top + 1; r <= bottom; ++r) put(r, right + 1, ch("█"_mz));
    for (int c = left + 1; c <= right + 1; ++c) put(bottom + 1, c, ch("▀"_mz));
}

// The status field is preserved only when the program is attended and postep_w_polu_stanu reports
// that progress is shown there.
bool keeps_status_field() { return !g_state.unattended && postep_w_polu_stanu(); }
constexpr int kStatusLastCol = kStatusWidth - 1;  // the tick's status field

std::string date_text(const sys::Date& d) {
    // 48 bytes hold three printed ints plus the dots, so snprintf never truncates.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", d.year, d.month, d.day);
    return buf;
}

}  // namespace

ScreenKitState& screen_kit() { return g_state; }
void reset_screen_kit() { g_state = ScreenKitState{}; }

// --- frames -----------------------------------------------------------------

std::string RAMKA() { return std::string("┌─┐│┘─└│ "_mz); }

// The width is the template's length after FNA_CZYSTO drops the '~' marks. With no column the span
// is centred; if kCols is 80, a 20-character template spans columns 30 to 49.
RamkaSpan RAMKA(std::string_view text, std::optional<int> column) {
    RamkaSpan span;
    span.blank_template = FNA_CZYSTO(text);
    int width = static_cast<int>(span.blank_template.size());
    span.left = column ? *column : centred(console::kCols, span.blank_template.size());
    span.right = span.left + width - 1;
    return span;
}

SavedArea RAMKA(int top, int left, int bottom, int right, const RamkaOptions& o) {
    auto& con = console::console();
    auto& s = con.screen();
    // An empty colour means the console's current colour.
    Attr a = o.colour.empty() ? con.colour() : parse_colour(o.colour);
    // With a shadow, one row below and two columns to the right are saved as well, which are
    // exactly the cells FT_SHADOW recolours.
    SavedArea saved = o.shadow ? SAVE_EK(top, left, bottom + 1, right + 2) : SAVE_EK(top, left, bottom, right);
    Batch batch;
    s.box(Region{top, left, bottom, right}, U_L(o.frame.empty() ? RAMKA() : o.frame, 2, 3), a);

    std::vector<int> columns;
    // FNA_CZYSTO removes the '~' marks first so they do not shift the columns. Each '│' at
    // template index i becomes a separator at screen column left+1+i, so index 0 is the first
    // column inside the frame.
    std::string tmpl = FNA_CZYSTO(o.columns);
    for (std::size_t i = 0; i < tmpl.size(); ++i)
        if (static_cast<unsigned char>(tmpl[i]) == ch("│"_mz)) columns.push_back(left + 1 + static_cast<int>(i));

    // A rule count of zero or less means no rule (-1). For example, top 0 with header_rule 2 puts
    // the header rule on row 2.
    int header = o.header_rule > 0 ? top + o.header_rule : -1;
    int footer = o.footer_rule > 0 ? bottom - o.footer_rule : -1;
    // Draws ├─┤ across the box with the given junction at every column separator, and records the
    // row in rule_rows when the caller asked for it.
    auto rule = [&](int row, unsigned char junction) {
        s.put_char(row, left, ch("├"_mz), a);
        for (int c = left + 1; c < right; ++c) s.put_char(row, c, ch("─"_mz), a);
        s.put_char(row, right, ch("┤"_mz), a);
        for (int c : columns) s.put_char(row, c, junction, a);
        if (o.rule_rows) o.rule_rows->push_back(row);
    };
    if (header >= 0) rule(header, ch("┬"_mz));
    if (footer >= 0) rule(footer, ch("┴"_mz));
    // Separators run only between the rules. Where a rule is missing, the separator meets the
    // frame edge with ┬ or ┴ instead.
    int first = header >= 0 ? header + 1 : top + 1;
    int last = footer >= 0 ? footer - 1 : bottom - 1;
    for (int c : columns) {
        for (int r = first; r <= last; ++r) s.put_char(r, c, ch("│"_mz), a);
        if (header < 0) s.put_char(top, c, ch("┬"_mz), a);
        if (footer < 0) s.put_char(bottom, c, ch("┴"_mz), a);
    }
    // Titles go on the row above the header rule, or on the first inner row when there is none. A
    // single title without columns is centred across the inner width. Otherwise title i is centred
    // between edges i and i+1 and cut to that cell's width. Titles beyond the last cell are
    // ignored, and missing titles leave cells blank.
    if (!o.heads.titles.empty()) {
        Attr ha = o.heads.colour.empty() ? a : parse_colour(o.heads.colour);
        int row = header >= 0 ? header - 1 : top + 1;
        std::vector<int> edges{left};
        edges.insert(edges.end(), columns.begin(), columns.end());
        edges.push_back(right);
        if (columns.empty()) {
            const auto& t = o.heads.titles[0];
            s.put(row, left + 1 + centred(right - left - 1, t.size()), t, ha);
        } else {
            for (std::size_t i = 0; i + 1 < edges.size() && i < o.heads.titles.size(); ++i) {
                const auto& t = o.heads.titles[i];
                int width = edges[i + 1] - edges[i] - 1;
                s.put(row, edges[i] + 1 + std::max(0, centred(width, t.size())), t.substr(0, std::max(width, 0)), ha);
            }
        }
    }
    // The shadow is drawn last, so it recolours the finished cells beside and below the box.
    if (o.shadow) FT_SHADOW(top, left, bottom, right);
    return saved;
}

// Only attributes change, never characters. For a box at rows 0 to 5 and columns 0 to 39, columns
// 40 and 41 on rows 1 to 6 turn dark, and so do columns 2 to 41 on row 6. Always returns true.
bool FT_SHADOW(int top, int left, int bottom, int right) {
    Attr shade = parse_colour("N+/N");
    scr().colour(Region{top + 1, right + 1, bottom + 1, right + 2}, shade);
    scr().colour(Region{bottom + 1, left + 2, bottom + 1, right + 2}, shade);
    return true;
}

// Keeps '│' bytes, turns every other byte into a blank and drops '~'. For example, "ab~│cd"
// becomes "  │  ", five characters.
std::string FNA_CZYSTO(std::string_view column_template) {
    std::string out;
    for (char c : column_template) {
        if (c == '~') continue;
        out += static_cast<unsigned char>(c) == ch("│"_mz) ? c : ' ';
    }
    return out;
}

// Removes everything from the first mark to the last mark, both included; a single mark loses only
// itself. For example, "Ab~cd~ef" becomes "Abef".
std::string BEZ_TYLDY(std::string_view text, char mark) {
    auto first = text.find(mark);
    if (first == std::string_view::npos) return std::string(text);
    auto last = text.rfind(mark);
    return std::string(text.substr(0, first)) + std::string(text.substr(last + 1));
}

// All spans move by the same shift so that their combined extent is centred. If kCols is 80, spans
// [0,9] and [20,29] cover 30 columns, centred(80,30) is 25, and they become [25,34] and [45,54].
// Always returns true.
bool CENTRALNIE(std::vector<std::array<int, 2>>& spans) {
    if (spans.empty()) return true;
    int lo = spans[0][0], hi = spans[0][1];
    for (const auto& s : spans) {
        lo = std::min(lo, s[0]);
        hi = std::max(hi, s[1]);
    }
    int shift = centred(console::kCols, static_cast<std::size_t>(hi - lo + 1)) - lo;
    for (auto& s : spans) {
        s[0] += shift;
        s[1] += shift;
    }
    return true;
}

// --- messages and titles ---------------------------------------------------

std::vector<std::string> message_lines(const std::vector<std::string>& given, std::size_t width) {
    std::vector<std::string> out;
    for (std::string_view rest : given) {
        while (rest.size() > width) {
            auto blank = rest.substr(0, width + 1).rfind(' ');
            std::size_t cut = (blank == std::string_view::npos || blank == 0) ? width : blank;
            out.emplace_back(rest.substr(0, cut));
            rest.remove_prefix(cut);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        }
        out.emplace_back(rest);
    }
    return out;
}

void blad_zapisu(const sys::SysError& e) {
    // Journaled first: a program nobody watches shows the box to no one.
    zapisz_ostrzezenie(std::make_exception_ptr(e));
    // The box shows a fixed heading, the failing path, and the text opis_bledu_systemu gives for
    // the error number.
    KOMUNIK({"Nie zapisano pliku", e.path().string(), opis_bledu_systemu(e.error_number())});
}

// Only ELOOP (a symbolic link loop) and ENOTDIR (a path part that is not a directory) are reported
// and turned into false. Any other SysError propagates to the caller.
bool bez_dowiazan(const std::function<void()>& krok) {
    try {
        krok();
        return true;
    } catch (const sys::SysError& e) {
        if (e.error_number() != ELOOP && e.error_number() != ENOTDIR) throw;
        blad_zapisu(e);
        return false;
    }
}

// Only a SysError thrown by finish is reported; the caller gets false and decides what to do next.
bool zapisz_plik(sys::FileWriter& plik) {
    try {
        plik.finish();
        return true;
    } catch (const sys::SysError& e) {
        blad_zapisu(e);
        return false;
    }
}

// Errors thrown while opening or writing propagate; only a failing finish is reported and returns
// false.
bool zapisz_plik(const std::filesystem::path& plik, std::string_view tresc, sys::WriteMode tryb) {
    sys::FileWriter f(plik, tryb);
    f << tresc;
    return zapisz_plik(f);
}

namespace {

// A box whose lines ask for particular keys (a "[T/N]" question, or one that
// names ENTER as the key to go on) does not also say "press any key".
bool pyta_o_klawisz(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
        std::string zwarty;
        // Blanks are removed and letters uppercased, so "t / n" also matches. The ENTER test below
        // uses the original line and is case-sensitive.
        for (char c : l)
            if (c != ' ') zwarty.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (zwarty.find("T/N") != std::string::npos) return true;
        if (l.find("ENTER") != std::string::npos &&
            (l.find("F10") != std::string::npos || l.find("NACIŚNIJ ENTER"_mz) != std::string::npos))
            return true;
    }
    return false;
}

}  // namespace

// Lines are wrapped to 38 columns to fit inside the 40-column box, and at most 19 are kept. The
// box spans rows 0 to 5+n, text sits on rows 2 to 1+n, and the hint on row 2+n. The key test uses
// the caller's unwrapped lines. The cursor position and shape are saved and then restored after
// the key. Returns what INKEY_TRAP gives after waiting up to 18 seconds.
int KOMUNIK(const std::vector<std::string>& given, std::string_view colour) {
    auto& con = console::console();
    auto& s = con.screen();
    // The box grows with its lines down to the last row of the screen.
    std::vector<std::string> lines = message_lines(given, 38);
    if (lines.size() > 19) lines.resize(19);
    int n = static_cast<int>(lines.size());
    int cursor_row = s.cursor_row(), cursor_col = s.cursor_col();
    auto shape = s.cursor_shape();
    Attr a = parse_colour(colour);
    SavedArea saved;
    {
        Batch batch;
        RamkaOptions o;
        o.colour = std::string(colour);
        o.shadow = true;
        o.footer_rule = kRuleDefault;
        saved = RAMKA(0, 0, 5 + n, 39, o);
        for (int i = 0; i < n; ++i) {
            std::string_view line = lines[i];
            // std::max(1, …) keeps a full-width line off the left frame.
            s.put(2 + i, std::max(1, centred(40, line.size())), line, a);
        }
        if (!pyta_o_klawisz(given)) {
            std::string_view hint = "Naciśnij dowolny klawisz"_mz;
            s.put(2 + n, centred(40, hint.size()), hint, a);
        }
        s.set_cursor_shape(console::CursorShape::Hidden);
    }
    TON();
    int k = INKEY_TRAP(18);
    REST_EK(saved);
    s.set_cursor(cursor_row, cursor_col);
    s.set_cursor_shape(shape);
    con.refresh();
    return k;
}

namespace {

constexpr std::size_t kHintWidth = 80;

// Collapses every run of blanks into one: "a   b" becomes "a b".
std::string single_blanks(std::string_view t) {
    std::string r;
    for (char c : t)
        if (c != ' ' || r.empty() || r.back() != ' ') r.push_back(c);
    return r;
}

// Counts the blank PODPO puts before every key piece (even index) after the first when spacing is
// on, so the width matches what is drawn.
std::size_t hint_width(const std::vector<std::string>& pieces, bool spacing) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) n += pieces[i].size() + (spacing && i % 2 == 0 && i > 0 ? 1 : 0);
    return n;
}

// A hint longer than the 80 columns of the hint line is made to fit before
// it is cut: runs of blanks become one; in a plain hint " - " loses its
// blanks; in a hint of keys and texts (pieces in turn, `spacing` a blank
// before each key after the first) a text's trailing blanks go, then the
// last words of the longest text, until it fits or no text has words left.
std::string hint_fitted(std::string_view plain) {
    std::string t(plain);
    if (t.size() <= kHintWidth) return t;
    t = single_blanks(t);
    // " - " is tightened one occurrence at a time, from the left, and only while the hint is still
    // too long.
    for (std::size_t p; t.size() > kHintWidth && (p = t.find(" - ")) != std::string::npos;) t.replace(p, 3, "-");
    if (t.size() > kHintWidth) t.resize(kHintWidth);
    return t;
}

void hint_fitted(std::vector<std::string>& pieces, bool spacing) {
    if (hint_width(pieces, spacing) <= kHintWidth) return;
    // Text pieces are at odd indices. Trailing blanks are trimmed only when a key follows and
    // spacing already adds a blank before it.
    for (std::size_t i = 1; i < pieces.size(); i += 2) {
        pieces[i] = single_blanks(pieces[i]);
        if (i + 1 < pieces.size() && spacing)
            while (!pieces[i].empty() && pieces[i].back() == ' ') pieces[i].pop_back();
    }
    while (hint_width(pieces, spacing) > kHintWidth) {
        // True when the piece has at least two words, meaning a blank after position 0 and before
        // its last non-blank.
        auto words = [](const std::string& p) {
            const auto end = p.find_last_not_of(' ');
            return end != std::string::npos && end > 0 && p.rfind(' ', end) != std::string::npos &&
                   p.rfind(' ', end) > 0;
        };
        std::string* longest = nullptr;
        for (std::size_t i = 1; i < pieces.size(); i += 2)
            if (words(pieces[i]) && (!longest || pieces[i].size() > longest->size())) longest = &pieces[i];
        if (!longest) break;
        // Drops the last word together with the blank before it. For example, "Zapisz zmiany  "
        // becomes "Zapisz".
        longest->erase(longest->rfind(' ', longest->find_last_not_of(' ')));
        while (!longest->empty() && longest->back() == ' ') longest->pop_back();
    }
    // A final pass cuts each piece to the room left, so a key can be shortened too once the texts
    // have no words to spare.
    std::size_t width = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t room = kHintWidth - std::min(kHintWidth, width + (spacing && i % 2 == 0 && i > 0 ? 1 : 0));
        if (pieces[i].size() > room) pieces[i].resize(room);
        width += pieces[i].size() + (spacing && i % 2 == 0 && i > 0 ? 1 : 0);
    }
}

}  // namespace

SavedArea PODPO(std::string_view hints, bool spacing, bool save) {
    auto& s = scr();
    // The row is saved before anything is drawn; with save false an empty area is returned, and
    // REST_EK ignores it.
    SavedArea saved = save ? SAVE_EK(24, 0, 24, 79) : SavedArea{};
    std::string text = text::expand_escapes(hints, text::CodePage::Mazovia);
    // Bytes 16, 17 and 24 to 27 are replaced with the first byte of XCHR's substitute.
    if (g_state.BRAK_STRZALEK)
        for (char& c : text) {
            unsigned char b = static_cast<unsigned char>(c);
            if (b == 16 || b == 17 || (b >= 24 && b <= 27)) c = XCHR(b)[0];
        }
    Attr key_colour = parse_colour(g_state.KOLOR_PODPO[0]);
    Attr text_colour = parse_colour(g_state.KOLOR_PODPO[1]);
    Batch batch;
    s.fill(Region{24, 0, 24, 79}, ' ', text_colour);
    // A hint without ':' is drawn as one centred text. Otherwise ':' splits it into key and text
    // pieces in turn: "F1:Pomoc:F10:Koniec" draws F1 and F10 in the key colour and Pomoc and
    // Koniec in the text colour.
    if (text.find(':') == std::string::npos) {
        text = hint_fitted(text);
        s.put(24, std::max(0, centred(80, text.size())), text, text_colour);
        return saved;
    }
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        auto colon = text.find(':', start);
        pieces.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    hint_fitted(pieces, spacing);
    int col = 0;
    for (std::size_t part = 0; part < pieces.size(); ++part) {
        bool is_key = part % 2 == 0;
        if (is_key && part > 0 && spacing) ++col;
        s.put(24, col, pieces[part], is_key ? key_colour : text_colour);
        col += static_cast<int>(pieces[part].size());
    }
    return saved;
}

void TYT(int row, std::string_view text, bool shadow) {
    int col = centred(80, text.size());
    Batch batch;
    scr().put(row, col, text, parse_colour("GR+/N"));
    if (shadow) half_block_shadow(row, col, row, col + static_cast<int>(text.size()) - 1, std::nullopt);
}

void SROD(int row, std::string_view text, const std::vector<std::string>& colours) {
    // Empty colours fall back to the Plain style. The first colour is for the text, and a second
    // one, when given, colours the half-block shadow.
    if (colours.empty()) return SROD(row, text, SrodStyle::Plain);
    int col = centred(80, text.size());
    Batch batch;
    scr().put(row, col, text, parse_colour(colours[0]));
    if (colours.size() >= 2)
        half_block_shadow(row, col, row, col + static_cast<int>(text.size()) - 1, parse_colour(colours[1]));
}

void SROD(int row, std::string_view text, SrodStyle style) {
    int col = centred(80, text.size());
    Batch batch;
    switch (style) {
        case SrodStyle::Plain: scr().put(row, col, text, parse_colour("N/W")); break;
        case SrodStyle::Dark: scr().put(row, col, text, parse_colour("B/N")); break;
        case SrodStyle::Shadowed:
            scr().put(row, col, text, parse_colour("B/W*"));
            half_block_shadow(row, col, row, col + static_cast<int>(text.size()) - 1, parse_colour("BG/N"));
            break;
    }
}

bool POL_CIEN(int top, int left, int bottom, int right, std::string_view colour) {
    Batch batch;
    half_block_shadow(top, left, bottom, right, parse_colour(colour));
    return true;
}

// Saves rows 4 and 5, the title row and the row the ▀ shadow line falls on, so the caller can
// restore both.
SavedArea NA_KRESCE(std::string_view title) {
    SavedArea saved = SAVE_EK(4, 0, 5, 79);
    int col = centred(80, title.size());
    Batch batch;
    scr().put(4, col, title, parse_colour("N/BG*"));
    half_block_shadow(4, col, 4, col + static_cast<int>(title.size()) - 1, std::nullopt);
    return saved;
}

// Fills rows 5 to 24 and draws an outer shadowed box with two inner boxes. The areas RAMKA returns
// are discarded, so this layout cannot be undone through REST_EK.
void WZOR(std::string_view colour) {
    auto& con = console::console();
    Batch batch;
    Attr a = colour.empty() ? con.colour() : parse_colour(colour);
    con.screen().fill(Region{5, 0, 24, 79}, ' ', a);
    RamkaOptions outer;
    outer.colour = "B/W";
    outer.shadow = true;
    RAMKA(7, 7, 18, 72, outer);
    RamkaOptions inner;
    inner.colour = "W+/W";
    RAMKA(8, 10, 12, 69, inner);
    RAMKA(13, 10, 17, 69, inner);
}

// --- saved areas ------------------------------------------------------------

SavedArea SAVE_EK(int top, int left, int bottom, int right) {
    top = std::clamp(top, 0, console::kRows - 1);
    bottom = std::clamp(bottom, 0, console::kRows - 1);
    left = std::clamp(left, 0, console::kCols - 1);
    right = std::clamp(right, 0, console::kCols - 1);
    SavedArea out;
    out += static_cast<char>(top);
    out += static_cast<char>(left);
    out += static_cast<char>(bottom);
    out += static_cast<char>(right);
    for (const auto& c : scr().save(Region{top, left, bottom, right})) {
        out += static_cast<char>(c.ch);
        out += static_cast<char>(c.attr);
    }
    return out;
}

// A string shorter than the four-edge header restores nothing.
void REST_EK(const SavedArea& area) {
    if (area.size() < 4) return;
    Region r{static_cast<unsigned char>(area[0]), static_cast<unsigned char>(area[1]),
             static_cast<unsigned char>(area[2]), static_cast<unsigned char>(area[3])};
    std::vector<console::Cell> cells;
    for (std::size_t i = 4; i + 1 < area.size(); i += 2)
        cells.push_back(console::Cell{static_cast<unsigned char>(area[i]), static_cast<Attr>(area[i + 1])});
    auto& s = scr();
    Batch batch;
    std::vector<console::Cell> status;
    Region field{kStatusRow, 0, kStatusRow, kStatusLastCol};
    const bool keep = keeps_status_field();
    // The status field is saved around the restore, so putting back an old area does not overwrite
    // the tick's current progress.
    if (keep) status = s.save(field);
    s.restore(r, cells);
    if (keep) s.restore(field, status);
}

console::Region pole_stanu() {
    // An empty region (bottom and right of -1) means there is no field to keep.
    if (!keeps_status_field()) return Region{0, 0, -1, -1};
    return Region{kStatusRow, 0, kStatusRow, kStatusLastCol};
}

// Fills with W+/B and always returns an empty string.
std::string CZYSC_EKRAN(int top, int left, int bottom, int right) {
    auto& s = scr();
    Batch batch;
    Region field{kStatusRow, 0, kStatusRow, kStatusLastCol};
    const bool keep = keeps_status_field();
    auto status = s.save(field);
    s.fill(Region{top, left, bottom, right}, ' ', parse_colour("W+/B"));
    if (keep) s.restore(field, status);
    return "";
}

// --- keys -------------------------------------------------------------------

int INKEY_TRAP(std::optional<double> seconds) {
    auto& con = console::console();
    if (!seconds) return con.wait_key(0);
    if (*seconds <= 0) return con.wait_key(-1);
    return con.wait_key(std::llround(*seconds * 1000));
}

int INKEYTRAP(double seconds) { return INKEY_TRAP(seconds); }

void SETLASTKEY(int k) { console::console().set_last_key(k); }

// Leaves bound only those listed keys that already have a binding, and returns the full previous
// set so the caller can put it back with set_hot_keys.
console::HotKeys C_SETKEY(const std::vector<int>& keep) {
    auto& con = console::console();
    console::HotKeys saved = con.hot_keys();
    console::HotKeys kept;
    for (int k : keep) {
        auto it = saved.find(k);
        if (it != saved.end()) kept.insert(*it);
    }
    con.set_hot_keys(std::move(kept));
    return saved;
}

// Mode 1 saves row 24. Any other mode restores it once and forgets it, so a second restore does
// nothing.
void MSG_OKNA(int mode) {
    if (mode == 1) {
        g_state.msg_okna_row = SAVE_EK(24, 0, 24, 79);
    } else if (g_state.msg_okna_row) {
        REST_EK(*g_state.msg_okna_row);
        g_state.msg_okna_row.reset();
    }
}

int WAIT(bool with_cancel, std::string_view colour) {
    auto& s = scr();
    Attr a = parse_colour(colour);
    {
        Batch batch;
        s.fill(Region{24, 0, 24, 79}, ' ', a);
        if (with_cancel) {
            std::string_view t = "F10 - Rezygnacja, ENTER - kontynuacja";
            s.put(24, centred(80, t.size()), t, a);
        } else {
            std::string_view t = "  Naciśnij ENTER by kontynuować . .  "_mz;
            s.put(24, 80 - static_cast<int>(t.size()), t, a);
        }
    }
    // 0 goes through the zero-or-negative branch of INKEY_TRAP. Afterwards row 24 is blanked, not
    // restored.
    int k = INKEY_TRAP(0);
    s.fill(Region{24, 0, 24, 79}, ' ', a);
    return k;
}

namespace {
bool not_empty_or_tell(bool empty, std::string_view line1, std::string_view line2) {
    if (!empty) return true;
    std::vector<std::string> lines;
    if (!line1.empty()) lines.emplace_back(line1);
    if (!line2.empty()) lines.emplace_back(line2);
    // When both lines are empty, a default prompt is shown instead.
    if (lines.empty()) lines.emplace_back("WPISZ DANE");
    KOMUNIK(lines);
    return false;
}
}  // namespace

bool PELNE(std::string_view value, std::string_view line1, std::string_view line2) {
    // An empty value or one of blanks only counts as empty; a numeric value counts as empty only
    // when it is zero.
    bool empty = value.find_first_not_of(' ') == std::string_view::npos;
    return not_empty_or_tell(empty, line1, line2);
}

bool PELNE(double value, std::string_view line1, std::string_view line2) {
    return not_empty_or_tell(value == 0, line1, line2);
}

// The text argument is ignored. A wait of 0 turns the check off. It waits CZAS_OCZEKIWANIA × 10 ms
// for a key, and a key arriving that soon gets the scanner warning: after a 100 ms pause the queue
// is cleared, the box is shown, and '-' then Backspace are pushed as keys. Returns whether the
// warning was given.
bool BARCODE(std::string_view) {
    auto& con = console::console();
    int wait = rs().CZAS_OCZEKIWANIA;
    if (wait == 0) return false;
    int k = con.wait_key(std::int64_t{wait} * 10);
    if (k == 0) return false;
    con.sleep_ms(100);
    con.clear_keys();
    KOMUNIK({std::string("Nie używaj w tym polu"_mz), std::string("czytnika kodów kreskowych"_mz)});
    con.push_key('-');
    con.push_key(key::Backspace);
    return true;
}

// --- tones and glyphs -------------------------------------------------------

bool TON(int pattern) {
    // Pattern 1 and 2 choose their own sequences; any other value plays the third. Keys pressed
    // while the tones play are cleared afterwards.
    static const std::vector<int> one{300, 499, 700}, two{3000, 2600, 2800, 2000}, other{1000, 500, 1000};
    const auto& tones = pattern == 1 ? one : pattern == 2 ? two : other;
    for (int f : tones) SOUND(f, 1);
    console::console().clear_keys();
    return true;
}

void SOUND(int frequency, int duration) { console::console().sound(frequency, duration); }

// The substitutes apply only when BRAK_STRZALEK is set; any other code returns its own byte.
std::string XCHR(int code) {
    if (g_state.BRAK_STRZALEK) {
        switch (code) {
            case 24: return "^";
            case 25: return "v";
            case 26: case 16: return std::string("»"_mz);
            case 27: case 17: return std::string("«"_mz);
            default: break;
        }
    }
    return std::string(1, static_cast<char>(code));
}

// Toggles insert mode. Turning it on stores the colour name of cell (0,0) in <STACJA>.ATR under
// work_dir and shows the marker. Turning it off reads that colour back, falling back to W+/N when
// the file is missing, empty or unreadable, deletes the file, blanks the 12 marker columns and
// writes today's date.
void WSTAWIAJ() {
    auto& con = console::console();
    auto& s = con.screen();
    auto file = g_state.work_dir / (rs().STACJA + ".ATR");
    if (!con.insert_mode()) {
        con.set_insert_mode(true);
        sys::write_whole(file, console::colour_name(s.at(0, 0).attr));
        s.put(0, 0, " WSTAWIANIE ", parse_colour("B/BG"));
    } else {
        con.set_insert_mode(false);
        Attr a = parse_colour("W+/N");
        std::ifstream in(file, std::ios::binary);
        std::string kept;
        if (in && std::getline(in, kept) && !kept.empty()) {
            try {
                a = parse_colour(kept);
            } catch (const std::invalid_argument&) {
                // a damaged file: the standard colour
            }
        }
        in.close();
        std::error_code ec;
        sys::remove_file(file, ec);
        s.put(0, 0, "            ", a);
        s.put(0, 0, date_text(sys::today()), a);
    }
    con.refresh();
}

// The pointer size in bits: 8-byte pointers give 64.
std::string WERSJA_PLATFORMY() { return "Wersja dla Linuksa (" + std::to_string(sizeof(void*) * 8) + "-bitowa)"; }

void TYTUL_OKNA() {
    const RunState& r = rs();
    // XEXE must have exactly 8 characters, split 4.2.2, so "12345678" shows as "1234.56.78". The
    // title is left unchanged when SYSTEM_ is empty or there is no console.
    if (r.SYSTEM_.empty() || r.XEXE.size() != 8 || !console::has_console()) return;
    std::string data = r.XEXE.substr(0, 4) + "." + r.XEXE.substr(4, 2) + "." + r.XEXE.substr(6, 2);
    console::console().set_title("System " + r.SYSTEM_ + " - " + WERSJA_PLATFORMY() + " z dnia " + data);
}

}  // namespace torva::core
