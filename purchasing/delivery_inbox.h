// The inbox C:\DOWODY: delivery files and supplier e-invoices left there,
// listed with what their first line (or the invoice's header) says.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torva::purchasing {

// The directory C:\DOWODY here (the installation's drive C).
std::optional<std::filesystem::path> katalog_dowodow();

// One row of the listing: the file's name and what it shows (date, number,
// sender), or the reason it cannot be read in the date's place.
struct PlikDowodow {
    std::string nazwa;
    std::string data, numer, nadawca;
    std::string blad;  // "PLIK BLOKOWANY", "ZŁY FORMAT (n)", "PLIK BŁĘDNY nn"
    bool xml = false;
};
std::vector<PlikDowodow> pliki_dowodow(const std::filesystem::path& katalog);

// The listing: ENTER takes the highlighted file in (an e-invoice is first
// converted for a shop the operator chooses), F8 erases a file, F10 leaves.
// The file to import (for an e-invoice its converted delivery file), or
// nothing when the operator leaves or the directory holds no file.
std::optional<std::filesystem::path> PLIKI_DOWODOW();

}  // namespace torva::purchasing
