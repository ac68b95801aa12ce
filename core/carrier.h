// Removable media: the choice of the drive to copy to, the wait for the
// medium, and the delivery file DOWODY.TXT put on it. A drive letter stands
// for the directory of the installation's DYSK line (core/installation.h);
// a medium is ready when that directory is there and can be written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torva::core {

// "GDZIE ?": the station's allowed drives (LISTA_DYSKOW), or the diskette
// drive chooser when the station's record names none. The chosen letter, or
// "" when the operator left with F10 or Esc.
std::string WSKAZ_NOSNIK();

// The directory a drive letter stands for; nothing when the installation
// maps no directory to it.
std::optional<std::filesystem::path> katalog_nosnika(char dysk);
// Is the medium in the drive: its directory there and writable?
bool nosnik_gotowy(char dysk);

// Asks for the medium with the lines given (by default "Włóż nośnik do
// stacji <drive>" / "i naciśnij ENTER") until the drive is ready; each
// ENTER looks again. False when the operator leaves with Esc or F10.
bool czekaj_na_nosnik(char dysk, const std::vector<std::string>& linie = {});

// Puts the delivery file `nowy` on the medium as DOWODY.TXT. When the medium
// holds one already the operator chooses: its lines stay and the new ones
// follow (" DOŁĄCZYĆ DO PLIKU "), or the new file replaces it
// (" ISTNIEJĄCY USUNĄĆ "); Esc or F10 copy nothing. True when copied; a file
// that cannot be opened or written gives "Brak możliwości kopiowania".
bool dowody_na_nosnik(const std::filesystem::path& nowy, char dysk);

// The three together: the drive, the medium, the copy. A cancelled choice of
// the drive copies nothing and waits for no medium.
bool kopiuj_dowody_na_nosnik(const std::filesystem::path& nowy);

}  // namespace torva::core
