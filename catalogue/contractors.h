// The contractor register DOSTAWCA (suppliers and buyers): the list handler
// of the contractor window, the registration and correction of a
// contractor, and the rules of the contractor symbol.
//
// The register is open under the alias DOSTAWCA with its tags NAZWADOS,
// DOSTAWCA (SKROT), NIP and SKROT_2. The window itself belongs to the
// document registration and the package merge; they share its state here.
#pragma once

#include <functional>
#include <string>

#include <string>
#include <string_view>
#include <vector>

namespace torva::catalogue {

// The state of the contractor window: seven lines " " + NAZWA + the record
// number in 7 characters (blank lines past the end), the mode (1 upkeep from
// the document registration, 2 choice of a common contractor for a shop's
// contractor during a package merge), the side, and the contractor chosen.
struct OknoKontrahentow {
    static constexpr int kWierszy = 7;
    std::vector<std::string> wiersze = std::vector<std::string>(kWierszy);
    int tryb = 1;
    bool odbiorcy = false;        // the texts say "odbiorcy" instead of "dostawcy"
    std::uint32_t wybrany = 0;    // record of the contractor accepted, 0 none
    int pozycja = 1;              // the line to highlight when the window is refilled
};
OknoKontrahentow& okno_kontrahentow();

// Fills the window from the register's current record onward (name order).
void laduj_okno_kontrahentow();

// The list handler (list-chooser protocol: 0 leave, 1 select, 2 go on).
int ODB(int tryb_listy, int element, int wiersz);

// The registry look-up of F5 in the new contractor's box, installed by the
// program: fills name, address and tax number (13 wide); false when nothing
// came. Without it F5 says that the function is not available.
using PobranieKontrahenta = std::function<bool(std::string& nazwa, std::string& adres, std::string& nip)>;
void ustaw_pobranie_kontrahenta(PobranieKontrahenta p);

// Registers a new contractor; `zarejestrowany` becomes true when one was.
void ODBIOR_1(bool& zarejestrowany);

// The symbol of another system: `nowy` checks a new contractor (any holder
// of the symbol refuses it), else the current contractor may keep its own.
bool DOBRY_SKROT(std::string_view skrot, bool nowy = false);
// The characters of a symbol: no blank inside, only
// "ABCDEFGHIJKLMNOPRSTUWXZYV0123456789_-" (Q is not among them).
bool LEGALNE(std::string_view skrot);

// The data box of the current contractor (external: full name, address and
// tax number at rows 18-22; otherwise rows 18-23 cleared). `cien` draws the
// shadow of mode 2 at rows 9-17.
void WYSWIETL_DANE(bool cien = false);
// A shop's contractor record (work area KODY_D_D) in the box
// " DANE DOSTAWCY NA SKLEPIE ".
void WYSWIETL2_DANE();

// The next contractor number: the highest numeric SKROT + 1 in 5 digits,
// "00001" when there is none.
std::string nastepny_kontrahent();

}  // namespace torva::catalogue
