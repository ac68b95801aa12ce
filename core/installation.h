// The installation data: the chain's firm name and its list of shops, kept in
// the text file INSTALACJA.TXT in the root of the tree (Mazovia bytes):
//
//     FIRMA:<firm name>
//     SKLEP:<number>:<name>:<city>:<flags>
//
// one SKLEP line per shop in list order; flags hold "K" for a computerised
// shop and "I" for another shop (none, one or both). Blank lines and lines
// beginning with "#" are skipped. Names may not hold ":".
#pragma once

#include "core/run_state.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace torva::core {

inline constexpr const char* kPlikInstalacji = "INSTALACJA.TXT";

struct DaneInstalacji {
    std::string firma;
    std::vector<SklepListy> sklepy;
};

// A file that cannot be read or a line that is not understood; what() names
// the file and the line.
class BladInstalacji : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

DaneInstalacji czytaj_instalacje(const std::filesystem::path& plik = kPlikInstalacji);
void zapisz_instalacje(const DaneInstalacji& dane, const std::filesystem::path& plik = kPlikInstalacji);

// Reads the file into FIRMA and LISTA_SKLEPOW of the run state.
void wczytaj_instalacje(const std::filesystem::path& plik = kPlikInstalacji);

}  // namespace torva::core
