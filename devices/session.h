// The connection session of one shop with its registers: the lock file
// BLOKADA.QL held open exclusively for the whole session (one station per
// shop), the driver file put in place as KONFIG.TXT, and for a modem link
// the dial-up and hang-up tools.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::devices {

// True when the driver file text names a modem link: the digit after its
// first "MUX" is 2. Lines without "MUX" (":STX6:") are direct.
bool lacze_modemowe(const std::string& sterownik);

// The session of this run: open between START_POL and KONIEC_POL.
bool sesja_otwarta();
// True for a direct link (no dial-up, no hang-up).
bool XCZY_RS();

// Removes a lock file that nobody holds; a held one stays. True when no
// lock file is left.
bool KASUJ_BL2(const std::string& katalog);

// Opens the session of the current shop (SCIEZKA). `wiersz` given: no
// dial-up box; `cicho`: no messages; `zachowany`: the alias of a table that
// stays open when the session closes the others (the caller's LACZA record
// lock). False, with everything released, when another station holds the
// shop, the configuration is missing or the dial-up fails.
bool START_POL(std::optional<int> wiersz = std::nullopt, bool cicho = false, std::string_view zachowany = {});

// Closes the session: hangs up a modem link and releases the lock. False when
// the hang-up tool reported an error. `lista`: the rows of the reading
// progress window (quiet closing recolours it). With a row, the marks " ■ "
// and " ->" go at kKolumnaZnaku of it, inside the progress panel's frame.
inline constexpr int kKolumnaZnaku = 1;
bool KONIEC_POL(std::optional<int> wiersz = std::nullopt, bool cicho = false,
                const std::vector<std::string>* lista = nullptr);

// False while a background job of this station runs (with a message during
// the goods read-back).
bool MOZNA_LACZYC();

}  // namespace torva::devices
