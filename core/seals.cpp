#include "core/seals.h"

#include "core/text_helpers.h"

#include <cstdint>
#include <initializer_list>

namespace torva::core {
namespace {

// Each field is trimmed (a number written with another width seals alike),
// then all fields are folded into 32 bits with a field separator between
// them, and the value is written as three characters of a 36-letter alphabet.
std::string seal(std::uint32_t salt, std::initializer_list<std::string_view> fields) {
    std::uint32_t h = 2166136261u ^ salt;
    for (std::string_view f : fields) {
        for (char c : ALLTRIM(f)) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        h ^= 0x1Fu;
        h *= 16777619u;
    }
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out(3, ' ');
    for (char& c : out) {
        c = kAlphabet[h % 36];
        h /= 36;
    }
    return out;
}

}  // namespace

std::string F_F(std::string_view konto, std::string_view data, std::string_view kwota, std::string_view numer) {
    return seal(0x46460000u, {konto, data, kwota, numer});
}

std::string KODUJ_DOWODY(std::string_view data, std::string_view kontrahent, std::string_view numer,
                         std::string_view ro, std::string_view towary_d) {
    return seal(0x44440000u, {data, kontrahent, numer, ro, towary_d});
}

}  // namespace torva::core
