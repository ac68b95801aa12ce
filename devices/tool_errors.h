// The texts of the register tools' result codes: the built-in table, the
// maker's comments in WINEXE/KOMENT.TXT, the message box and the log of
// shown texts <S>BLEDY/KOM_BL.TXT.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::devices {

// Result codes of our own for a tool run that cannot be trusted, above the
// tools' own codes (0 to 899): the tool was stopped at its time-out, could
// not be started at all, ended with a non-zero exit status or by a signal,
// left no report (or an empty one), or a report without a result line or
// with a number outside the tools' range. Every one of them is a failure.
inline constexpr int kNarzedziePrzerwane = 900;
inline constexpr int kBrakNarzedzia = 901;
// The register's printer stayed busy past the wait, or the operator gave up.
inline constexpr int kDrukarkaZajeta = 902;
inline constexpr int kNarzedzieBlad = 903;
inline constexpr int kNarzedzieZabite = 904;
inline constexpr int kBrakRaportu = 905;
inline constexpr int kZlyRaport = 906;
// A goods record read back from a device that is not the one asked for, or
// whose fields cannot be read (a price that is not a whole number of grosze).
inline constexpr int kZlyOdczyt = 907;
// The highest result code the tools themselves give.
inline constexpr int kNajwyzszyKodNarzedzi = 899;

// The built-in text of a code ("WYSTĄPIŁ NIEZNANY BŁĄD" for any other).
std::string tekst_bledu(int kod);

// The second TAB field of the first line of WINEXE/KOMENT.TXT whose first
// three characters are the code right-aligned in three places (reading stops
// at an empty line); nothing when there is no file or no line. As it stands
// in the file (Windows-1250).
std::optional<std::string> komentarz(int kod);

// Words of `tekst` wrapped into lines shorter than `szerokosc`, each word
// preceded by one blank; a word too long for a line is cut.
std::vector<std::string> zawin_bledu(std::string_view tekst, std::size_t szerokosc = 38);

// Appends a line to <S>BLEDY/KOM_BL.TXT: date "yyyy.mm.dd", two blanks, time,
// two blanks, the text, " -->PROCEDURA " + procedure + " LINIA " + line in 5.
void dopisz_komunikat(const std::string& katalog, std::string_view tekst, std::string_view procedura, int linia);

// Shows (unless kod == kodNiePokazywany) and logs the text of a tool error.
void BLEDY(int kod, int kodNiePokazywany = 0, std::string_view procedura = "BRAK NAZWAY", int linia = 0);

}  // namespace torva::devices
