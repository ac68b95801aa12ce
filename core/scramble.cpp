/*
 * Scrambles text reversibly: KODUJ adds a shift, computed from the key and the byte's position, to
 * each byte, and ROZKODUJ subtracts it, which restores the input for the same key.
 */
#include "core/scramble.h"

#include <cstdint>

namespace torva::core {

namespace {

constexpr std::string_view kWlasny = "TORVA-ZIREZU";

// The shift of byte i: from the key's bytes and the position.
std::uint8_t przesuniecie(std::string_view klucz, std::size_t i) {
    // An empty key falls back to kWlasny, so k.size() is never zero in the modulo below.
    const std::string_view k = klucz.empty() ? kWlasny : klucz;
    const auto a = static_cast<std::uint8_t>(k[i % k.size()]);
    const auto b = static_cast<std::uint8_t>(k[(i * 7 + 3) % k.size()]);
    // The uint8_t cast wraps the sum modulo 256, so adding and then subtracting it gives back
    // every byte.
    return static_cast<std::uint8_t>(a + b * 3 + i * 29 + 101);
}

}  // namespace

std::string KODUJ(std::string_view tekst, std::string_view klucz) {
    std::string w(tekst);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<char>(static_cast<std::uint8_t>(w[i]) + przesuniecie(klucz, i));
    return w;
}

std::string ROZKODUJ(std::string_view zakodowany, std::string_view klucz) {
    std::string w(zakodowany);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<char>(static_cast<std::uint8_t>(w[i]) - przesuniecie(klucz, i));
    return w;
}

}  // namespace torva::core
