/*
 * Byte-level routines over Mazovia text. Case changes map ASCII letters by arithmetic and Polish
 * letters through the code page's letter index. The key builders reduce codes and numbers to
 * digits and right- or left-align them to a fixed width through pad_left and pad_right.
 */
#include "core/text_helpers.h"

#include "core/run_state.h"
#include "sys/codepage.h"

#include <algorithm>

namespace torva::core {
namespace {

using text::CodePage;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Polish letters in the text layer's order: capitals 0..8, small 9..17.
constexpr int kCapitals = 9;

}  // namespace

std::string mz_upper(std::string_view t) {
    std::string out(t);
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z') {
            c = static_cast<char>(b - 'a' + 'A');
        } else {
            int i = text::polish_letter_index(CodePage::Mazovia, b);
            // Any index below 9, a non-letter's included, leaves the byte as it is.
            if (i >= kCapitals) c = static_cast<char>(text::polish_letter(CodePage::Mazovia, i - kCapitals));
        }
    }
    return out;
}

std::string mz_lower(std::string_view t) {
    std::string out(t);
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z') {
            c = static_cast<char>(b - 'A' + 'a');
        } else {
            int i = text::polish_letter_index(CodePage::Mazovia, b);
            if (i >= 0 && i < kCapitals) c = static_cast<char>(text::polish_letter(CodePage::Mazovia, i + kCapitals));
        }
    }
    return out;
}

std::string_view przyciete(std::string_view t) {
    const auto b = t.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    // A non-blank exists here, so find_last_not_of cannot fail: "  ab " gives b=2 and last=3,
    // hence substr(2, 2).
    return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

std::string ALLTRIM(std::string_view t) { return std::string(przyciete(t)); }

std::string pad_right(std::string_view t, std::size_t width, char fill) {
    // Cuts first, then resize pads: "abc" in width 5 gives "abc  ", in width 2 gives "ab".
    std::string out(t.substr(0, std::min(t.size(), width)));
    out.resize(width, fill);
    return out;
}

std::string pad_left(std::string_view t, std::size_t width, char fill) {
    // A text that is too long keeps its leading width bytes, as pad_right does, not its tail.
    if (t.size() >= width) return std::string(t.substr(0, width));
    return std::string(width - t.size(), fill) + std::string(t);
}

std::string CZESC(std::string_view t, int n, std::string_view sep) {
    // CZESC("a:b:c", 1) steps past "a:" and returns "b"; n=3 runs out of separators and returns
    // ""; the last part runs to the end of the text.
    if (n < 0 || sep.empty()) return {};
    std::size_t start = 0;
    for (int part = 0;; ++part) {
        std::size_t end = t.find(sep, start);
        if (part == n) return std::string(t.substr(start, end == std::string_view::npos ? t.npos : end - start));
        if (end == std::string_view::npos) return {};
        start = end + sep.size();
    }
}

std::string CALKOWITE(std::string_view number) {
    std::string t(number);
    auto dot = t.find('.');
    // A text without a point comes back as it is.
    if (dot == std::string::npos) return t;
    std::size_t len = t.size();
    while (t.size() > dot + 1 && t.back() == '0') t.pop_back();
    bool point_left = t.size() > dot + 1;
    if (!point_left) t.pop_back();
    t.resize(len, point_left ? '0' : ' ');
    return t;
}

std::string JUSTRIGHT(std::string_view code, int width) {
    std::size_t w = width < 0 ? code.size() : static_cast<std::size_t>(width);
    // "007" in width 5 is numeric, drops its leading zeros and gives "    7"; "12A3" takes only
    // its leading digits, "12"; "A12" or "1/2" are left-aligned as they stand.
    bool numeric = !code.empty() && is_digit(code.front()) && code.find_first_of("/-.\\") == std::string_view::npos;
    if (!numeric) return pad_right(code, w);
    // The numeric value: the leading digits without leading zeros.
    std::size_t end = 0;
    while (end < code.size() && is_digit(code[end])) ++end;
    std::string_view digits = code.substr(0, end);
    auto first = digits.find_first_not_of('0');
    // All zeros, as in "000", give the value "0".
    std::string value = first == std::string_view::npos ? "0" : std::string(digits.substr(first));
    if (value.size() > w) return std::string(w, '*');  // does not fit, as a number field shows it
    return pad_left(value, w);
}

std::string BEZ_KRESEK(std::string_view t) {
    std::string digits;
    // "123-456-78-90" keeps 1234567890; more than ten digits are cut to the first ten by
    // pad_right.
    for (char c : ALLTRIM(t))
        if (is_digit(c)) digits.push_back(c);
    return pad_right(digits, 10);
}

std::string BEZ_SPACJI(std::string_view t) {
    std::string out;
    for (char c : t)
        if (c != ' ') out.push_back(c);
    return out;
}

std::string BEZ_PRZECINKA(std::string_view t) {
    std::string out(t);
    std::replace(out.begin(), out.end(), ',', ' ');
    return out;
}

std::string znak_rownosci_tekst(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '=', '-');
    return out;
}

std::string DOSTOSUJ_STARA(std::string_view name) {
    // Upper case comes first so that small Polish letters, now capitals, pass the filter below.
    std::string t = mz_upper(ALLTRIM(name));
    for (char& c : t) {
        auto b = static_cast<unsigned char>(c);
        int letter = text::polish_letter_index(CodePage::Mazovia, b);
        bool capital = letter >= 0 && letter < kCapitals;
        if (c == '=' || (!capital && (b < 0x20 || b > 0x7E))) c = ' ';
    }
    // Trimmed again because a leading "=" or control byte has just become a blank.
    auto b = t.find_first_not_of(' ');
    return pad_right(b == std::string::npos ? std::string_view{} : std::string_view(t).substr(b), 18);
}

std::string DOSTOSUJ_NAZWE(std::string_view name) {
    const std::string t = mz_upper(ALLTRIM(name));
    std::string out;
    // run tells whether the last byte out is a blank standing for dropped characters: "A - B"
    // gives "A B". A dropped character at the start leaves a leading blank, so "(AB)" gives " AB
    // ".
    bool run = false;
    for (char c : t) {
        auto b = static_cast<unsigned char>(c);
        int letter = text::polish_letter_index(CodePage::Mazovia, b);
        bool keep = (c >= 'A' && c <= 'Z') || is_digit(c) || c == ',' || c == '.' || c == '/' || c == '\\' ||
                    (letter >= 0 && letter < kCapitals);
        if (keep) {
            out.push_back(c);
            run = false;
        } else if (!run) {
            out.push_back(' ');
            run = true;
        }
    }
    return pad_right(out, 12);
}

std::string USTAW_NUM(std::string_view code, std::string_view sep, int width) {
    std::string_view rest = code;
    // With a separator found, digits start right after its last occurrence: "FV/12/345" gives
    // "345". Without one they start at the first digit, so "AB12C" gives "12". An empty separator
    // always takes the second path.
    auto pos = sep.empty() ? std::string_view::npos : code.rfind(sep);
    if (pos != std::string_view::npos) {
        rest = code.substr(pos + sep.size());
    } else {
        auto d = std::find_if(code.begin(), code.end(), is_digit);
        rest = code.substr(static_cast<std::size_t>(d - code.begin()));
    }
    std::string digits;
    for (char c : rest) {
        if (!is_digit(c)) break;
        digits.push_back(c);
    }
    std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
    // Too many digits keep the rightmost width: "1234567" in width 4 gives "4567". A negative
    // width counts as 0 and gives "".
    if (digits.size() > w) digits = digits.substr(digits.size() - w);
    return pad_left(digits, w);
}

std::string USTAW_(std::string_view number, std::string_view kind) {
    if (ALLTRIM(kind) == "P") return pad_right(number, 10);
    auto slash = number.find('/');
    // Every digit after the first "/" counts, also those past a second one: "A/12/3" gives "123".
    // Without any "/" the whole number is read.
    std::string_view after = slash == std::string_view::npos ? number : number.substr(slash + 1);
    std::string digits;
    for (char c : after)
        if (is_digit(c)) digits.push_back(c);
    if (digits.size() > 10) digits = digits.substr(digits.size() - 10);
    return pad_left(digits, 10);
}

int ODSTEP(int rows) {
    if (rs()._TRYB != 3) return rows;
    long v = static_cast<long>(rows) * 180;
    // Rounds rows*180/216 half up in integers by doubling both sides: 3 rows give v=540 and
    // (1080+216)/432 = 3, so 2.5 becomes 3. A negative count is rounded as its mirror and negated.
    return static_cast<int>(v >= 0 ? (2 * v + 216) / 432 : -((-2 * v + 216) / 432));
}

}  // namespace torva::core
