// The printout viewer: a saved text printout shown in a window, with page
// search and printing of a page range.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// What the viewer needs to know of a printout file.
struct MiaryWydruku {
    int strony = 0;      // the number after the last "     STRONA " (0 when none)
    int max_kolumna = 0; // the horizontal scroll limit: the widest line less 55
};
MiaryWydruku USTAL_MAX(std::string_view tekst);

// The line index where page `strona` starts (the line holding "STRONA <n>"
// not followed by another digit), searching from line `od`; nothing when absent.
std::optional<std::size_t> linia_strony(const std::vector<std::string>& linie, int strona, std::size_t od = 0);

// Writes the first line of the printout and its pages od..do into `cel`
// (lines end with CR LF); true when the printout's end was reached.
bool WYDRUK_NA_EKRAN(const std::vector<std::string>& linie, int od, int do_strony,
                     const std::filesystem::path& cel);

// The viewer. Without a file name it asks for one.
void TEKST_NA_EKRAN(std::optional<std::string> plik = std::nullopt);

// The lines of a text (CR LF or LF ends; a trailing end gives no empty line).
std::vector<std::string> linie_tekstu(std::string_view tekst);

}  // namespace torva::core
