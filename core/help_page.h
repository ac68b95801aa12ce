// The help page of the screen in front (F1): HELPY\OPIS<n>.TXT of the
// working directory, n the screen's help number (rs().POMOC_NR).
#pragma once

#include <filesystem>

namespace torva::core {

std::filesystem::path strona_pomocy(int numer);

// Shows the page read-only (arrows, PgDn, PgUp; F10 or Esc close). A page
// that does not exist opens an empty editor; F5 ends it, and a text longer
// than 10 characters becomes the page. Without a help number:
// "NIEZDEFINIOWANY NR PODPOWIEDZI". F1 is off while the page is shown; the
// first use moves the OPIS*.TXT of the working directory into HELPY.
void HELP();

}  // namespace torva::core
