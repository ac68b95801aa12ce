#include "sys/mazovia.h"

namespace torva::text {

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
    out.reserve(mazovia.size() + mazovia.size() / 4);
    for (char c : mazovia) append_utf8(out, mazovia_to_unicode(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8_to_mazovia(std::string_view utf8, char missing) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = detail::decode_utf8(utf8.data(), utf8.size(), i);
        int b = cp == 0xFFFFFFFF ? -1 : unicode_to_mazovia(cp);
        out.push_back(b < 0 ? missing : static_cast<char>(b));
    }
    return out;
}

}  // namespace torva::text
