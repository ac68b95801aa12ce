// The installation data: the chain's firm name and its list of shops, kept in
// the text file INSTALACJA.TXT in the root of the tree (Mazovia bytes):
//
//     FIRMA:<firm name>
//     SKLEP:<number>:<name>:<city>:<flags>
//     DYSK:<letter>:<directory>
//
// one SKLEP line per shop in list order; flags hold "K" for a computerised
// shop and "I" for another shop (none, one or both). Blank lines and lines
// beginning with "#" are skipped. Names may not hold ":". A DYSK line says
// which directory a drive letter of Windows paths in the settings stands for
// ("DYSK:C:/srv/torva/c"); paths that begin with "\" are on drive C.
// A file saved as UTF-8 (valid UTF-8 with letters beyond ASCII, a byte-order
// mark or not) is read as UTF-8 and turned into Mazovia.
#pragma once

#include "core/run_state.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torva::core {

inline constexpr const char* kPlikInstalacji = "INSTALACJA.TXT";
// The largest shop number: it is written into table and field names, and
// "CENA_D<n>" may have ten characters.
inline constexpr int kNajwiekszyNumerSklepu = 9999;

struct DaneInstalacji {
    std::string firma;
    std::vector<SklepListy> sklepy;
    std::map<char, std::string> dyski;  // upper-case letter -> directory
};

// A file that cannot be read or a line that is not understood; what() names
// the file and the line, then says what is wrong in Polish (Mazovia bytes).
class BladInstalacji : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

DaneInstalacji czytaj_instalacje(const std::filesystem::path& plik = kPlikInstalacji);
void zapisz_instalacje(const DaneInstalacji& dane, const std::filesystem::path& plik = kPlikInstalacji);

// Reads the file into FIRMA, LISTA_SKLEPOW and DYSKI of the run state.
void wczytaj_instalacje(const std::filesystem::path& plik = kPlikInstalacji);

// The path here of a Windows path of the settings ("C:\FONTY\WYDRUK.EXE",
// "\FONTY\START.EXE" on drive C) through the run state's DYSKI; a path
// without a drive letter or "\" is relative to the working directory as it
// stands. Nothing when its drive letter has no directory, and nothing for a
// path whose ".." would climb out of its drive's directory (out of the
// working directory for a path without a drive): when `pole` names the field
// the path came from, the operator is then told the field and the value.
std::optional<std::filesystem::path> sciezka_dysku(std::string_view windows_path, std::string_view pole = {});

// Would a ".." of the path climb out of its drive's directory?
bool wychodzi_poza_dysk(std::string_view windows_path);

}  // namespace torva::core
