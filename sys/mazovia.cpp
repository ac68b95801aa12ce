/*
 * Converts whole strings between Mazovia bytes and UTF-8 one character at a time, through the
 * header's per-character mapping and decode_utf8. It also tells text saved as UTF-8 from Mazovia
 * text.
 */
#include "sys/mazovia.h"

namespace torva::text {

// Encodes one code point as 1 to 4 UTF-8 bytes; for U+0105 (ą): 0xC0|(0x105>>6) = 0xC4, then
// 0x80|(0x105&0x3F) = 0x85.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string mazovia_to_utf8(std::string_view mazovia) {
    std::string out;
    // A quarter extra is only a first guess: each byte past ASCII takes two or three UTF-8 bytes,
    // and the string grows beyond this when needed.
    out.reserve(mazovia.size() + mazovia.size() / 4);
    for (char c : mazovia) append_utf8(out, mazovia_to_unicode(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8_to_mazovia(std::string_view utf8, char missing) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // decode_utf8 moves i on by at least one byte, even over a malformed sequence, so the loop
        // always ends; such a sequence becomes one `missing` byte.
        char32_t cp = detail::decode_utf8(utf8.data(), utf8.size(), i);
        int b = cp == 0xFFFFFFFF ? -1 : unicode_to_mazovia(cp);
        out.push_back(b < 0 ? missing : static_cast<char>(b));
    }
    return out;
}

bool is_utf8_beyond_ascii(std::string_view s) {
    bool beyond = false;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // A stray continuation byte (0x80..0xBF) or a lead byte 0xF8..0xFF gets -1.
        int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
        char32_t cp = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The smallest code point each length may carry: C0 80 decodes to 0, below 0x80, so it is
        // overlong and the text is not UTF-8.
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        beyond = true;
        i += static_cast<std::size_t>(extra) + 1;
    }
    // False for an empty string or one of ASCII alone.
    return beyond;
}

}  // namespace torva::text
