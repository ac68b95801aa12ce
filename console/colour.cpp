/*
 * Turns colour strings into one-byte screen attributes and back. Each comma-separated pair is
 * split by parse_pair into foreground and background letters and bright marks, and the letters
 * become colour bits; parse_colour also keeps a cache of whole strings.
 */
#include "console/colour.h"

#include <cctype>
#include <stdexcept>
#include <unordered_map>

namespace torva::console {

namespace {

// Colour of a run of letters ("", "N", "BG", "RB", "GR", ...). Letters add up as
// the three colour bits: B 1, G 2, R 4; N alone is black; W is all three.
int colour_of_letters(std::string_view letters, std::string_view whole) {
    // For example "RB" gives 4 | 1 = 5, magenta; "NB" gives blue.
    int c = 0;
    for (char ch : letters) {
        switch (std::toupper(static_cast<unsigned char>(ch))) {
            case 'N': break;
            case 'B': c |= 1; break;
            case 'G': c |= 2; break;
            case 'R': c |= 4; break;
            case 'W': c |= 7; break;
            default:
                throw std::invalid_argument("colour string \"" + std::string(whole) + "\": unknown letter '" +
                                            std::string(1, ch) + "'");
        }
    }
    return c;
}

Attr parse_pair(std::string_view pair, std::string_view whole) {
    bool bright_fg = false, bright_bg = false;
    std::string fg, bg;
    bool in_bg = false;
    for (char ch : pair) {
        // '+' and '*' count wherever they stand, spaces are dropped and a second '/' changes
        // nothing.
        if (ch == '+') bright_fg = true;
        else if (ch == '*') bright_bg = true;
        else if (ch == '/') in_bg = true;
        else if (ch == ' ') continue;
        else (in_bg ? bg : fg) += ch;
    }
    // A blank pair gives W/N, while a lone "/" gives black on black.
    if (!in_bg && fg.empty() && !bright_fg && !bright_bg) return kDefaultAttr;
    int f = colour_of_letters(fg, whole) | (bright_fg ? kBright : 0);
    int b = colour_of_letters(bg, whole) | (bright_bg ? kBright : 0);
    // "W+/R" gives foreground 15 and background 4, the byte 0x4F.
    return make_attr(f, b);
}

}  // namespace

std::vector<Attr> parse_colour_list(std::string_view colours) {
    std::vector<Attr> out;
    std::size_t start = 0;
    while (true) {
        auto comma = colours.find(',', start);
        // An empty string yields one default pair, and a trailing comma adds a default pair at the
        // end.
        out.push_back(parse_pair(colours.substr(start, comma == std::string_view::npos ? colours.npos : comma - start),
                                 colours));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

Attr parse_colour(std::string_view colour) {
    // Screens give the same few strings over and over: each is parsed once.
    static std::unordered_map<std::string, Attr> parsed;
    std::string key(colour);
    if (auto it = parsed.find(key); it != parsed.end()) return it->second;
    auto comma = colour.find(',');
    Attr a = parse_pair(colour.substr(0, comma), colour);
    // The cache key is the whole string, pairs after the first included; past 4096 entries new
    // strings are parsed each time but not stored.
    if (parsed.size() < 4096) parsed.emplace(std::move(key), a);
    return a;
}

Attr colour_pair(std::string_view colours, int index, Attr fallback) {
    // Parses the whole list, so a bad letter in any pair throws.
    auto list = parse_colour_list(colours);
    if (index < 0 || index >= static_cast<int>(list.size())) return fallback;
    return list[index];
}

std::string colour_name(Attr a) {
    static const char* names[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
    std::string s = names[fg_of(a) & 7];
    if (fg_of(a) & kBright) s += '+';
    s += '/';
    s += names[bg_of(a) & 7];
    if (bg_of(a) & kBright) s += '*';
    return s;
}

}  // namespace torva::console
