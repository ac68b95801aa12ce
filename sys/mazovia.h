// Mazovia, the system's internal code page, and its relation to Unicode.
//
// Every text inside the system (memory, tables, screen cells) is a string of
// Mazovia bytes: code page 437 with the 18 Polish letters at their Mazovia
// positions. Source files are UTF-8; a literal with Polish letters becomes
// Mazovia at compile time through the _mz suffix:
//
//     using namespace torva::text::literals;
//     std::string_view t = "Zażółć"_mz;      // bytes 5A 61 A7 A2 92 8D
//
// A character that Mazovia lacks fails the build.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace torva::text {

namespace detail {

// Unicode of each Mazovia byte 0x80..0xFF.
inline constexpr std::array<char32_t, 128> kHigh = {
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'ą', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ć', U'Ä', U'Ą',
    // 0x90
    U'Ę', U'ę', U'ł', U'ô', U'ö', U'Ć', U'û', U'ù', U'Ś', U'Ö', U'Ü', U'¢', U'Ł', U'¥', U'ś', U'ƒ',
    // 0xA0
    U'Ź', U'Ż', U'ó', U'Ó', U'ń', U'Ń', U'ź', U'ż', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    // 0xC0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    // 0xD0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    // 0xF0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Screen glyphs of the control bytes 0x00..0x1F (code page 437).
inline constexpr std::array<char32_t, 32> kLowGlyph = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

inline constexpr char32_t kDelGlyph = U'⌂';

// Mazovia byte of a code point, or -1.
constexpr int from_unicode(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    for (int i = 1; i < 32; ++i)
        if (kLowGlyph[i] == cp) return i;
    if (cp == kDelGlyph) return 0x7F;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns 0xFFFFFFFF on a
// malformed sequence.
constexpr char32_t decode_utf8(const char* s, std::size_t n, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + extra >= n)) {
        ++i;
        return 0xFFFFFFFF;
    }
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            i += k;
            return 0xFFFFFFFF;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

void character_missing_from_mazovia();  // not constexpr: calling it at compile time fails the build

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    constexpr Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
    consteval std::size_t mazovia_size() const {
        std::size_t count = 0;
        for (std::size_t i = 0; i < N - 1;) {
            decode_utf8(bytes, N - 1, i);
            ++count;
        }
        return count;
    }
};

template <std::size_t M>
struct MazoviaBytes {
    char bytes[M + 1]{};
    constexpr std::string_view view() const { return {bytes, M}; }
};

template <Utf8Literal S>
consteval auto to_mazovia() {
    MazoviaBytes<S.mazovia_size()> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i < sizeof(S.bytes) - 1;) {
        char32_t cp = decode_utf8(S.bytes, sizeof(S.bytes) - 1, i);
        int b = cp == 0xFFFFFFFF ? -1 : from_unicode(cp);
        if (b < 0) character_missing_from_mazovia();
        out.bytes[o++] = static_cast<char>(b);
    }
    return out;
}

template <Utf8Literal S>
inline constexpr auto kMazovia = to_mazovia<S>();

}  // namespace detail

namespace literals {
// "tekst"_mz: the Mazovia bytes of a UTF-8 literal, as a string_view of static storage.
template <detail::Utf8Literal S>
constexpr std::string_view operator""_mz() {
    return detail::kMazovia<S>.view();
}
}  // namespace literals

// The Unicode character of a Mazovia byte as text: control bytes stay controls.
constexpr char32_t mazovia_to_unicode(unsigned char b) {
    return b < 0x80 ? b : detail::kHigh[b - 0x80];
}

// The Unicode glyph of a Mazovia byte on screen: control bytes show their
// code page 437 pictures (arrows, triangles, ...), 0 shows as a blank.
constexpr char32_t mazovia_glyph(unsigned char b) {
    if (b < 0x20) return detail::kLowGlyph[b];
    if (b == 0x7F) return detail::kDelGlyph;
    return mazovia_to_unicode(b);
}

// The Mazovia byte of a Unicode character (text or screen glyph), or -1.
constexpr int unicode_to_mazovia(char32_t cp) { return detail::from_unicode(cp); }

// Whole-string conversions. Characters Mazovia lacks become `missing`.
std::string mazovia_to_utf8(std::string_view mazovia);
std::string utf8_to_mazovia(std::string_view utf8, char missing = '?');

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF) and hold at least one character beyond ASCII:
// text that an editor of today saved, which Mazovia text with Polish letters
// practically never is (its letters are lone bytes 0x80..0xA7).
bool is_utf8_beyond_ascii(std::string_view bytes);
void append_utf8(std::string& out, char32_t cp);

}  // namespace torva::text
