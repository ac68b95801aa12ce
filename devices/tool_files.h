// The files of the register maker's tools in a shop directory: the input
// header, the "$" line fields, the tools' service configuration SERWKONF.TXT,
// the report of the last run with the day log BLEDY/<yyyymmdd>.QL, and the
// numbering of the devices in the tools' reports.
//
// Shop directories are given as the run state's SCIEZKA is ("S_1/"); names
// are resolved without regard to case.
#pragma once

#include <filesystem>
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
// its first character, up to the next TAB; 0 without such a "#".
int kod_raportu(std::string_view raport);

// The result of the last tool run from <S>RAPORT.TXT (0 when there is none);
// the whole report is appended, with 34 "-" and CRLF, to today's day log
// <S>BLEDY/<yyyymmdd>.QL.
int ZAPISZ_RAPORT(const std::string& katalog = biezacy_katalog());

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
