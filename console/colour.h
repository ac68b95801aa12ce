// Colour attributes of screen cells and the colour strings that screens write.
//
// An attribute is one byte: foreground in the low four bits, background in
// the high four, each a colour 0..7 plus 8 for its bright variant.
//
// A colour string is "fg/bg" with the letters N (black), B (blue), G (green),
// BG (cyan), R (red), RB (magenta), GR (brown; bright: yellow), W (white), in
// either case. "+" makes the foreground bright and "*" the background, wherever
// they stand in the pair ("W+/R", "N/GR*", "RB/W*"). A missing side is black.
// Several pairs may be listed, separated by commas ("B/W,W+/R").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torva::console {

using Attr = std::uint8_t;

enum Colour : int { Black = 0, Blue, Green, Cyan, Red, Magenta, Brown, White };
inline constexpr int kBright = 8;

constexpr Attr make_attr(int fg, int bg) { return static_cast<Attr>((fg & 15) | ((bg & 15) << 4)); }
constexpr int fg_of(Attr a) { return a & 15; }
constexpr int bg_of(Attr a) { return (a >> 4) & 15; }

inline constexpr Attr kDefaultAttr = make_attr(White, Black);  // "W/N"

// The attribute of the first pair of a colour string. An empty string gives
// "W/N". Throws std::invalid_argument naming the string on an unknown letter.
Attr parse_colour(std::string_view colour);

// Every pair of a comma-separated colour string, in order.
std::vector<Attr> parse_colour_list(std::string_view colours);

// Pair `index` (0-based) of a colour list, or `fallback` when it has fewer.
Attr colour_pair(std::string_view colours, int index, Attr fallback);

// The canonical colour string of an attribute ("W+/R", "N/GR*").
std::string colour_name(Attr a);

}  // namespace torva::console
