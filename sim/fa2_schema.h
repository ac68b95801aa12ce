// The one check of an FA (2) document against the published schema, for the
// tests and the e-invoice service's stand-in: xmllint --noout --nonet
// --schema over the schema set where it lies (never copied in). The set is
// found beside the repository (../shared/ksef/fa2) or where the CMake setting
// TORVA_KSEF_FA2 points.
#pragma once

#include <filesystem>
#include <string>

namespace torva::sim {

// The main schema file, or "" when the set is not there.
std::string schemat_fa2();

enum class WynikFa2 { Wazny, Niewazny, BrakSchematu, BrakXmllint };

// Validates the file; the text of xmllint's verdict comes back in `opis`.
WynikFa2 sprawdz_fa2(const std::filesystem::path& plik, std::string* opis = nullptr);

}  // namespace torva::sim
