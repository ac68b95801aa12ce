// The system's five code pages and the "=" letter escapes of its own texts.
//
// Code pages are numbered as the settings store them:
//   1 no Polish letters (plain base letters), 2 Mazovia, 3 code page 852,
//   4 ISO 8859-2, 5 Windows-1250.
// Conversions between them change only the 18 Polish letters; every other
// byte passes unchanged.
#pragma once

#include <string>
#include <string_view>

namespace torva::text {

enum class CodePage : int { Plain = 1, Mazovia = 2, Cp852 = 3, Iso8859_2 = 4, Win1250 = 5 };

inline constexpr int kPolishLetterCount = 18;

// The letters in a fixed order: Ą Ć Ę Ł Ń Ó Ś Ź Ż ą ć ę ł ń ó ś ź ż.
// Returns the byte of letter `index` in code page `cp`.
unsigned char polish_letter(CodePage cp, int index);

// Index 0..17 of the Polish letter that byte `b` is in code page `cp`, or -1.
// Code page 1 has no Polish letters: always -1.
int polish_letter_index(CodePage cp, unsigned char b);

// Every Polish letter of `from` becomes the same letter of `to`.
std::string convert_letters(std::string_view text, CodePage from, CodePage to);

// Expands the escapes: "=" + one of A a C c E e L l N n O o S s Z z X x gives
// the letter (Z/z are Ż/ż, X/x are Ź/ź) in code page `cp`; "=" before any
// other character stands for that character; a final "=" stays.
// In code page 1 the letters come out as their base letters ("=x" -> "z").
std::string expand_escapes(std::string_view text, CodePage cp);

// Is the code page number 1..5?
bool valid_code_page(int number);

}  // namespace torva::text
