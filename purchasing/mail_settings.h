// The mail settings of the root KONFIG.DBF (one record: SMTP, POP3, KONTO,
// HASLO_I) that the sibling mail program takes when it sends a file. The
// password is never shown nor logged: the box shows a mask and takes it
// masked. The table is readable and writable by the system's group only.
#pragma once

#include <filesystem>
#include <sys/types.h>

namespace torva::purchasing {

// The mode of the root KONFIG.DBF: the system's group reads and writes it
// (stations log in under separate accounts of that group), others nothing.
inline constexpr mode_t kTrybKonfigu = 0660;

// Makes the root KONFIG.DBF when it is missing, or completes a table of an
// earlier version with the missing fields through the rebuild helper, which
// keeps its mode and group. False when it is held elsewhere meanwhile.
bool zaloz_konfig_poczty(const std::filesystem::path& plik);

// "KONFIGURACJA POŁĄCZENIA INTERNETOWEGO": the settings shown (the password
// masked); F8 corrects them under a record lock, F2 accepts them when the
// address and the SMTP server are there. True when accepted; F10 and Esc
// refuse the sending.
bool USTAWIENIA_POCZTY();

}  // namespace torva::purchasing
