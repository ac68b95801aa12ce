// A collected sheet as RUX reads it: the lines of KOLEKTOR.RUX, the sheet
// number of its first page (asked for a single page from older collector
// software), and the pieces of a line both joins take.
#pragma once

#include "core/decimal.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::rux {

struct Arkusz {
    std::vector<std::string> linie;
    int numer = 1;       // number of the first page
    bool znany = false;  // sent by the collector or typed: the page is printed
};

// Reads the collector file. Nothing, after its message, when it cannot be
// opened, or when the number of a single page is asked and Esc answers.
std::optional<Arkusz> czytaj_arkusz(const std::filesystem::path& plik);

// The counted quantity of columns 54-65; above 99999 (a barcode scanned into
// the quantity) it is 1.
core::Decimal ilosc_z_linii(std::string_view linia);

// The crew of a line: the character whose code is the digit in column 69.
char zespol_z_linii(std::string_view linia);

// Renames the joined collector file to its archive T<mmdd><nnn>.IN in
// `katalog` ("" the working directory). False when it cannot be renamed.
bool archiwizuj(const std::filesystem::path& plik, const std::filesystem::path& katalog, std::string_view data);

}  // namespace torva::rux
