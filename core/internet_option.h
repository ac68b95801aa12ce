// The internet-access option: the contact file KONTAKT.QL in the working
// directory, whose presence switches on the sending of error reports and
// the update check. Lines ended by CR LF: the firm's name, its e-mail
// address (40 characters), its telephones (40) and "SYSTEM:" + the system's name.
#pragma once

#include <string>
#include <string_view>

namespace torva::core {

inline constexpr const char* kPlikKontaktu = "KONTAKT.QL";

// The " DOSTĘP DO INTERNETU" choice: TAK needs the launcher START.EXE (in the
// directory of the outside programs, TORVA_FONTY, else FONTY of the root) and
// POCZTA.EXE in the root, then takes the contact data; NIE erases the file.
void CZY_JEST_INTERNET(std::string_view firma);

}  // namespace torva::core
