// Small pieces of the invoice dialogues.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva::invoicing {

// A text of the code page (a "..."_mz literal) as a string.
inline std::string S(std::string_view v) { return std::string(v); }

// Writes a text on the screen in a colour.
void pisz(int wiersz, int kolumna, std::string_view tekst, std::string_view kolor = "W+/B");

// A message box asking T or N: true for T (either case); N, Esc, F10 or the
// box closing by itself give false. Other keys ask again.
bool tak_nie(const std::vector<std::string>& linie, const char* kolor = "W+/B");

// A framed list of rows at (gora, lewa): Up, Down, Home, End move, Enter
// chooses; the chosen row (from 1), 0 after Esc or F10. `klawisz`, when
// given, gets the key that ended the choice; a key in `inne` ends it too.
int wybierz_wiersz(int gora, int lewa, const std::vector<std::string>& wiersze, int start = 1,
                   const std::vector<int>& inne = {}, int* klawisz = nullptr);

}  // namespace torva::invoicing
