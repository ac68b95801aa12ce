// Operators' rights and passwords.
//
// Right letters "A".."P" are kept in OPERATOR.XYZ as a code bound to the
// operator's name, so that a code copied into another operator's record is
// worth nothing. Passwords (operators' and the start password) are kept as
// salted PBKDF2 hashes, never in a form that gives the text back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torva::core {

// All sixteen right letters, and the editor's text of each ("A" + row).
inline constexpr std::string_view WSZYSTKIE_PRAWA = "ABCDEFGHIJKLMNOP";
std::string tekst_prawa(char litera);

// The rights check: true when no operator's letters exist in the run, or
// when any asked letter (or the all-rights character code 160) is held;
// otherwise, unless quiet, "Nie posiadasz uprawnień" and false.
bool DOPUSCIC(std::string_view litery, bool cicho = false);

// The rights code of `litery` for the operator `nazwisko`, and back: the
// letters of a code, or nothing when the code is not valid for that name.
std::string UPRAWNIENIA(std::string_view litery, std::string_view nazwisko);
std::optional<std::string> litery_praw(std::string_view kod, std::string_view nazwisko);

// A salted slow hash of a password (PBKDF2-SHA256, a 16-byte salt), and its
// check. The stored form names its iterations, so a hash stored with fewer
// (or in the first form, 60,000 and an 8-byte salt) is still checked right;
// hash_do_odnowienia says such a hash is to be stored anew after a good
// entry. The text is compared as given (an operator's password padded to 10
// keeps its letter case). Only tests' fixtures pass a lower count.
inline constexpr int kIteracjeHasel = 600'000;
std::string hash_hasla(std::string_view haslo, int iteracje = kIteracjeHasel);
bool zgodne_haslo(std::string_view haslo, std::string_view zapisany_hash);
bool hash_do_odnowienia(std::string_view zapisany_hash);
// The master code of the run (any letter case).
bool kod_glowny(std::string_view wpisany);
// The service access code of the rights editor for the firm of the run.
std::string kod_serwisowy();

// The start password (MORDIX.VOL in the working directory): set from the
// trimmed, upper-case text; checked likewise (a good entry stores a hash of
// an earlier form anew). No file: no start password.
void zapisz_haslo_startowe(std::string_view haslo);
bool jest_haslo_startowe();
bool sprawdz_haslo_startowe(std::string_view wpisane);

}  // namespace torva::core
