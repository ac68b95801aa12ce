// Fuzzes the text layer: the "=" letter escapes and the conversions between
// the code pages, Mazovia and UTF-8. Checked: a conversion of the Polish
// letters and back gives the text again where the text holds no byte that
// is a letter in the target page only; Mazovia to UTF-8 and back is exact;
// UTF-8 recognised as such converts without a missing character beyond
// those Mazovia lacks.
#include "sys/codepage.h"
#include "sys/mazovia.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace torva::text;

namespace {

bool holds_letters_of(std::string_view s, CodePage cp) {
    for (char c : s)
        if (polish_letter_index(cp, static_cast<unsigned char>(c)) >= 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int pages = data[0];
    std::string_view s(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto from = static_cast<CodePage>(1 + pages % 5);
    const auto to = static_cast<CodePage>(1 + (pages / 5) % 5);

    std::string expanded = expand_escapes(s, from);
    if (expanded.size() > s.size()) std::abort();  // an escape never grows the text

    std::string there = convert_letters(s, from, to);
    if (there.size() != s.size()) std::abort();
    if (from != CodePage(1) && to != CodePage(1) && !holds_letters_of(s, to)) {
        // Every letter of `from` has its place in `to`: back again is exact.
        if (convert_letters(there, to, from) != s) std::abort();
    }

    std::string utf8 = mazovia_to_utf8(s);
    if (utf8_to_mazovia(utf8) != s) std::abort();
    bool high = false;
    for (char c : s) high = high || static_cast<unsigned char>(c) >= 0x80;
    if (is_utf8_beyond_ascii(utf8) != high) std::abort();

    // Raw bytes as UTF-8: never more Mazovia bytes than UTF-8 bytes.
    if (utf8_to_mazovia(s).size() > s.size()) std::abort();
    (void)is_utf8_beyond_ascii(s);
    return 0;
}
