// The files of the register maker's tools in a shop directory: the input
// header, the "$" line fields, the tools' service configuration SERWKONF.TXT,
// the report of the last run with the day log BLEDY/<yyyymmdd>.QL, and the
// numbering of the devices in the tools' reports.
//
// Shop directories are given as the run state's SCIEZKA is ("S_1/"); names
// are resolved without regard to case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torva::devices {

// The shop directory of the current shop (SCIEZKA).
std::string biezacy_katalog();

// Writes `plik` anew in the shop directory: "#" + device digit, "#", "#"
// (CRLF lines), then "$" + the trimmed `linia` when one is given.
void NAGLOWEK(std::string_view plik, std::string_view urzadzenie, std::string_view linia = {},
              const std::string& katalog = biezacy_katalog());

// Field n of a "$" line: 1 is the text after the first character up to the
// first TAB; n > 1 the text after the (n-1)-th TAB up to the next one. Untrimmed.
std::string ELEMENT(std::string_view linia, int n);

// The service configuration of the tools, as written into <S>SERWKONF.TXT.
std::string tresc_serwkonf(const std::string& katalog);
// Writes <S>SERWKONF.TXT when it is missing.
void TWORZ_SERWKONF(const std::string& katalog = biezacy_katalog());

// The result code of a report text: the number after the "#" that follows
// its first character, up to the next TAB. Nothing when there is no such
// "#", or when the text there is not a number of the tools' range (one to
// three digits, blanks around allowed).
std::optional<int> kod_raportu(std::string_view raport);

// How a tool run ended, as the program that started it saw it.
struct PrzebiegNarzedzia {
    std::string narzedzie;    // the tool's name without ".EXE" (for a report of our own)
    int slot = 0;             // the device slot of its input file
    bool uruchomiony = true;  // false: it could not be started
    bool przerwany = false;   // we stopped it at its time-out
    int kod_wyjscia = 0;      // its exit status
    int sygnal = 0;           // the signal that ended it (not ours), else 0
};

// The result of the last tool run, from how it ended and <S>RAPORT.TXT, in
// this order: not started kBrakNarzedzia, stopped at its time-out
// kNarzedziePrzerwane, ended by a signal kNarzedzieZabite, no report or an
// empty one kBrakRaportu, a report without a result or with one outside the
// tools' range kZlyRaport, the report's non-zero code, a non-zero exit status
// kNarzedzieBlad; else 0.
// The report is appended, with 34 "-" and CRLF, to today's day log
// <S>BLEDY/<yyyymmdd>.QL; a report longer than kNajdluzszyWpis is logged by
// its first lines and its length. When the result is one of our own codes,
// RAPORT.TXT and the log get a report of ours in the tools' form instead
// (its header, "#" + code + TAB + text, and a line saying what the tool did).
int ZAPISZ_RAPORT(const std::string& katalog, const PrzebiegNarzedzia& przebieg);

// The most of a report that goes into the day log.
inline constexpr std::size_t kNajdluzszyWpis = 4096;

// Today's day log of the shop directory.
std::filesystem::path dziennik_dnia(const std::string& katalog);

// The number a device slot (1-9) carries in the tools' reports: registers
// 1-5 as they are, scales 6 and 7 as 21 and 22, price checkers 8 and 9 as
// 11 and 12. Other slots as they are.
int numer_w_raporcie(int slot);

// Writes a file whole, readable and writable by owner and group only (0660):
// for the files that carry the register modem's password.
void zapisz_plik_grupy(const std::filesystem::path& plik, std::string_view tresc);

}  // namespace torva::devices
