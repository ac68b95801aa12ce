// The update check of the service menu: is there a newer build of the
// program on the maker's server, and its download.
//
// The server is a setting: TORVA_AKTUALIZACJA_ADRES, the address of the
// folder that holds the builds ("ftps://host/public_html/pliki/",
// "ftp://..." with TLS required, or "https://host/pliki/"), with
// TORVA_AKTUALIZACJA_UZYTKOWNIK and TORVA_AKTUALIZACJA_HASLO for the login.
// Without an address the check says it is not configured. A downloaded
// program is saved in the working directory and never started: the operator
// is told where it is, and the installation is the administrator's job.
#pragma once

#include <cstdint>
#include <string_view>

namespace torva::core {

// The consent box; true for "T".
bool EKRAN_STARTOWY_POBIERANIA();

// The download gauge: blanks over the bar from its left end for the share done.
void FTPPROGRESS(std::uint64_t zrobione);

// The check for programName + version + ".EXE" against the build date XEXE.
void SPRAWDZ_WERSJE(std::string_view program, std::string_view wersja);

}  // namespace torva::core
