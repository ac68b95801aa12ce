// The system's reversible text scrambling: KODUJ stores a text so that it
// cannot be read at a glance, ROZKODUJ gives back exactly the text stored.
// Used for files a sibling system writes the same way (the personnel
// system's password file VESTRAN.). It hides a text from a casual look
// only: it is no protection against anyone who has the program.
#pragma once

#include <string>
#include <string_view>

namespace torva::core {

// `klucz` varies the scrambling (empty: the system's own).
std::string KODUJ(std::string_view tekst, std::string_view klucz = {});
std::string ROZKODUJ(std::string_view zakodowany, std::string_view klucz = {});

}  // namespace torva::core
