/*
 * Checks the Polish text code pages against each other and against glibc's iconv. The _mz literal
 * turns UTF-8 into Mazovia bytes at compile time, and the runtime converters go both ways.
 * convert_letters and expand_escapes must touch only the Polish letters. kLettersUtf8 lists the
 * letters in the index order that polish_letter and polish_letter_index use, so each check pairs
 * index i with one UTF-8 letter. Mazovia bytes that are not letters are compared with iconv's
 * CP437, and screen glyphs are checked apart from text conversion.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "sys/codepage.h"
#include "sys/mazovia.h"

using namespace torva::text;
using namespace torva::text::literals;

namespace {

// Upper case first, then lower case, in the same order. Entry i is the letter that
// polish_letter(cp, i) must give, so reordering this table breaks every test that walks the
// indices.
const char* const kLettersUtf8[kPolishLetterCount] = {"Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż",
                                                      "ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż"};

// One character through glibc's iconv; "" when it cannot convert.
std::string iconv_one(const char* to, const std::string& from_utf8) {
    // A fresh converter is opened for each call and closed before returning, so no conversion
    // state carries over from one letter to the next.
    iconv_t cd = iconv_open(to, "UTF-8");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A failed open is reported under the page's name.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
    // A copy, because iconv takes a non-const char** and advances it past what it consumed.
    std::string in = from_utf8;
    char out[16];
    char* ip = in.data();
    char* op = out;
    // il counts the input bytes still to convert and ol the room left in out; iconv lowers both as
    // it goes.
    size_t il = in.size(), ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // A character the target page cannot represent makes iconv return (size_t)-1. The empty string
    // then fails the comparison with the page's byte.
    if (r == static_cast<size_t>(-1)) return "";
    // op has moved past the last byte written, so the range from out to op is exactly the
    // converted bytes.
    return std::string(out, op);
}

}  // namespace

TEST(Mazovia, LiteralBecomesMazoviaBytesAtCompileTime) {
    // The phrase has 17 characters, Polish letters included, and each becomes one byte, so the
    // view's size equals the character count.
    constexpr std::string_view t = "Zażółć gęślą jaźń"_mz;
    static_assert(t.size() == 17);
    EXPECT_EQ(t, "Za\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4");
    // Box drawing characters are converted by the literal too, not only letters.
    static_assert("┌─┐"_mz == "\xDA\xC4\xBF");
    static_assert("ĄĆĘŁŃÓŚŹŻ"_mz == "\x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1");
    // An empty literal gives an empty view.
    static_assert(""_mz.empty());
}

TEST(Mazovia, PolishLettersBothWays) {
    for (int i = 0; i < kPolishLetterCount; ++i) {
        // polish_letter gives the Mazovia byte for letter i. Both converters must map that byte to
        // and from the UTF-8 letter at the same index.
        unsigned char b = polish_letter(CodePage::Mazovia, i);
        EXPECT_EQ(mazovia_to_utf8(std::string(1, static_cast<char>(b))), kLettersUtf8[i]) << i;
        EXPECT_EQ(utf8_to_mazovia(kLettersUtf8[i]), std::string(1, static_cast<char>(b))) << i;
    }
}

TEST(Mazovia, NonLetterHighHalfIsCodePage437) {
    // Every byte 0x80..0xFF that is not a Polish letter agrees with glibc's CP437.
    iconv_t cd = iconv_open("UTF-8", "CP437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int checked = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        // Letter bytes are skipped; a negative index from polish_letter_index means the byte is
        // not a letter of the page.
        if (polish_letter_index(CodePage::Mazovia, static_cast<unsigned char>(b)) >= 0) continue;
        char in[1] = {static_cast<char>(b)};
        char out[8];
        char* ip = in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        // Every non-letter high byte must decode as CP437. An iconv failure stops the test and
        // names the byte.
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << b;
        std::string expected(out, op);
        std::string got = mazovia_to_utf8(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(got, expected) << std::hex << b;
        // Round trip: the UTF-8 text decoded from the byte must encode back to that single byte.
        EXPECT_EQ(utf8_to_mazovia(got), std::string(1, static_cast<char>(b))) << std::hex << b;
        ++checked;
    }
    iconv_close(cd);
    // Of the 128 high bytes, each letter takes one. A letter mapped below 0x80, or two letters
    // sharing a byte, would change this count.
    EXPECT_EQ(checked, 128 - kPolishLetterCount);
}

TEST(Mazovia, BoxDrawingAndScreenGlyphs) {
    // Byte and expected glyph. Bytes 0x10 to 0x1B are control codes in text, yet mazovia_glyph
    // shows them as arrows and pointers on screen.
    struct Case { unsigned char byte; const char* utf8; } cases[] = {
        {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xC8, "╚"}, {0xBC, "╝"},
        {0xDA, "┌"}, {0xC4, "─"}, {0xBF, "┐"}, {0xB3, "│"}, {0xC0, "└"}, {0xD9, "┘"},
        {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xDB, "█"}, {0xDC, "▄"}, {0xDF, "▀"}, {0xFE, "■"},
        {0x18, "↑"}, {0x19, "↓"}, {0x1A, "→"}, {0x1B, "←"}, {0x10, "►"}, {0x11, "◄"},
    };
    for (auto c : cases) {
        std::string glyph;
        append_utf8(glyph, mazovia_glyph(c.byte));
        EXPECT_EQ(glyph, c.utf8) << int(c.byte);
        // unicode_to_mazovia must undo mazovia_glyph, the control-range arrows included.
        EXPECT_EQ(unicode_to_mazovia(mazovia_glyph(c.byte)), c.byte) << int(c.byte);
    }
    // As text, controls stay controls.
    EXPECT_EQ(mazovia_to_utf8("a\tb\r\n"), "a\tb\r\n");
    // A character with no Mazovia byte becomes the default replacement '?'.
    EXPECT_EQ(utf8_to_mazovia("€x"), "?x");
    // A byte that is not valid UTF-8 is replaced too, here by the replacement passed as the second
    // argument.
    EXPECT_EQ(utf8_to_mazovia("\xFFx", '#'), "#x");
}

TEST(CodePages, LettersAgreeWithIconv) {
    struct Page { CodePage cp; const char* iconv_name; } pages[] = {
        {CodePage::Cp852, "CP852"}, {CodePage::Iso8859_2, "ISO-8859-2"}, {CodePage::Win1250, "CP1250"}};
    // Each of the three other pages is checked against iconv letter by letter.
    for (auto p : pages)
        for (int i = 0; i < kPolishLetterCount; ++i)
            EXPECT_EQ(iconv_one(p.iconv_name, kLettersUtf8[i]),
                      std::string(1, static_cast<char>(polish_letter(p.cp, i))))
                << p.iconv_name << " letter " << kLettersUtf8[i];
}

TEST(CodePages, ConversionChangesOnlyLetters) {
    // Plain is tried both as source and as target. Every ordered pair is run, including a page to
    // itself.
    const CodePage all[] = {CodePage::Plain, CodePage::Mazovia, CodePage::Cp852, CodePage::Iso8859_2,
                            CodePage::Win1250};
    for (CodePage from : all)
        for (CodePage to : all) {
            // Letters map to the same letter.
            for (int i = 0; i < kPolishLetterCount; ++i) {
                std::string one(1, static_cast<char>(polish_letter(from, i)));
                // From Plain, a letter's byte comes back unchanged whatever the target. From any
                // other page it becomes the same letter's byte in the target page.
                std::string want = from == CodePage::Plain ? one
                                                           : std::string(1, static_cast<char>(polish_letter(to, i)));
                EXPECT_EQ(convert_letters(one, from, to), want);
            }
            // Every byte that is not a letter of `from` passes unchanged.
            for (int b = 0; b < 256; ++b) {
                // All 256 bytes are tried, control and ASCII included; only bytes that are letters
                // of the source page may change.
                if (polish_letter_index(from, static_cast<unsigned char>(b)) >= 0) continue;
                std::string one(1, static_cast<char>(b));
                EXPECT_EQ(convert_letters(one, from, to), one) << int(from) << "->" << int(to) << " byte " << b;
            }
        }
}

TEST(CodePages, Escapes) {
    // Each case is input, page and expected bytes. An escape is '=' and a base letter: the
    // letter's case picks upper or lower, and per the first row Z gives Ż while X gives Ź.
    struct Case { const char* in; CodePage cp; std::string out; } cases[] = {
        {"=A=a=C=c=E=e=L=l=N=n=O=o=S=s=Z=z=X=x", CodePage::Mazovia,
         std::string("ĄąĆćĘęŁłŃńÓóŚśŻżŹź"_mz)},
        {"Za=z=o=l=c", CodePage::Cp852, "Za\xBE\xA2\x88\x86"},
        {"=X", CodePage::Plain, "Z"},
        {"z=l/szt", CodePage::Plain, "zl/szt"},
        {"a==b", CodePage::Mazovia, "a=b"},    // "=" before another character stands for it
        {"100=%", CodePage::Mazovia, "100%"},
        {"koniec=", CodePage::Mazovia, "koniec="},  // a final "=" stays
        {"", CodePage::Mazovia, ""},
        {"bez zmian", CodePage::Win1250, "bez zmian"},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_escapes(c.in, c.cp), c.out) << c.in;
}
