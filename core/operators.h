// The operators of ZIREZU: the operator table OPERATOR.DBF and the password
// journal ZMIANY_OP.DBF in the root, adding operators, checking and changing
// passwords, the one-time grant of all rights and the login's run state.
//
// OPERATOR.HASLO holds a salted hash (see core/rights.h) and is C90; an older
// table with a narrower field is widened through the rebuild helper. The
// journal's HASLO is kept blank. The operator's number is his record number.
#pragma once

#include "xbase/dbf_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

inline constexpr std::uint32_t kSzerokoscHasla = 90;
std::vector<xbase::FieldSpec> struktura_operatora();
std::vector<xbase::FieldSpec> struktura_zmian_op();

enum class StanOperatorow {
    Ok,
    BezPraw,  // the operator table had no XYZ: renamed to OPERATOR.DB, the program ends
    Zajete,   // a table could not be had within the wait
};
// Creates ZMIANY_OP.DBF and OPERATOR.DBF in the working directory when
// missing (a leftover OPERATOR.DB is taken in), widens an old HASLO, and
// renames an operator table without XYZ.
StanOperatorow przygotuj_operatorow();

// One line of the login list: an operator with rights.
struct Operator {
    std::uint32_t rekord = 0;
    std::string nazwisko;  // as stored (26 wide)
};
std::vector<Operator> lista_operatorow();
// The login list's line of an operator: " " + name + record number in 7.
std::string linia_operatora(const Operator& o);

// Appends an operator (name in upper case, the hash of the password padded
// to 10, XYZ "1") and journals operation "1". Returns his record number, 0
// when the append lock was not had.
std::uint32_t dodaj_operatora(std::string_view nazwisko, std::string_view haslo);

// The operator's name as stored, trimmed ("" without such a record).
std::string nazwisko_operatora(std::uint32_t rekord);

// True when `wpisane` is the master code or, padded to 10, the operator's
// password.
bool haslo_przyjete(std::uint32_t rekord, std::string_view wpisane);

// The password change of an operator.
enum class ZmianaHasla {
    Zmienione,       // "Hasło operatora zostało zmienione."
    Rezygnacja,      // the old password was not given
    BledneStare,     // "Błędne hasło operatora !!!" (journal "2")
    BrakNowego,      // "Nie podano hasła operatora !!!"
    Identyczne,      // "Hasło stare i nowe są identyczne !!!"
    RozneNowe,       // "Podane hasła nie są identyczne !!!"
    Zablokowane,     // the record lock was not had: nothing changed
};
ZmianaHasla zmien_haslo(std::uint32_t rekord, std::string_view stare, std::string_view nowe,
                        std::string_view powtorzone);
// The message lines shown for an outcome (empty for Rezygnacja, Zablokowane).
std::vector<std::string> komunikat_zmiany(ZmianaHasla z);

// A journal record for operator `rekord`: today, the time "hh:mm", his name,
// the operation ("1" added, "2" failed change, "3" changed), his record
// number right-aligned in 3, and a blank password. Skipped when the append
// lock is not had.
void ZAPISZ_LOGI_HASLA(std::uint32_t rekord, char operacja);

// The right letters of an operator ("" when his code is not valid).
std::string CO_MOZE(std::uint32_t rekord);
// Stores the right letters of an operator (a single blank when none: he then
// leaves the login list). False when the record lock was not had.
bool nadaj_prawa(std::uint32_t rekord, std::string_view litery);

// At every start before the login: when OPERATOR.DBF exists and OPERATOR.QL
// does not, every operator gets all sixteen letters and OPERATOR.QL "GOTOWE".
void START_UPRAWNIEN();

// The login list at start-up (root as the working directory): operators
// pick their line and type the password, add themselves on the empty last
// line, change the password with F8. True with the run state of the login
// set; false when the program is to end (Esc, F10, a wrong password, a table
// that cannot be had, or an operator table without rights renamed).
bool OPERA();

// The run state of an accepted login: AUTOR, OPERA, NAZWISKO_OPERATORA,
// OPERATOR, MOZLIWOSCI.
void zaloguj(std::uint32_t rekord);

}  // namespace torva::core
