// Small routines that screens and reports call by name.
#pragma once

#include <optional>
#include <string>

namespace torva::core {

// Entry helper: with 0 puts "0" and Backspace into the keyboard. Always true.
bool NUMER(std::optional<double> wartosc = std::nullopt);

// Kept for callers of the older code-page loading; does nothing.
bool LADUJ_MAZOWIE();

// A receipt view's register call and the cash-out and cash-in vouchers of a
// register's float and takings: nothing to do in this system.
std::string KASA();
std::string WYDRUK_KW();
std::string WYDRUK_KP();

}  // namespace torva::core
