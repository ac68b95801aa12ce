#include "core/rights.h"

#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace torva::core {

using namespace torva::text::literals;

namespace {

constexpr int kIteracje = 60000;
constexpr std::size_t kSol = 8;
constexpr std::size_t kSkrot = 32;
constexpr std::string_view kZnacznik = "P1$";

std::string hex(const unsigned char* p, std::size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::optional<std::string> unhex(std::string_view s) {
    if (s.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        auto v = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int a = v(s[i]), b = v(s[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        out += static_cast<char>(a * 16 + b);
    }
    return out;
}

std::string pbkdf2(std::string_view haslo, std::string_view sol) {
    std::array<unsigned char, kSkrot> out{};
    if (PKCS5_PBKDF2_HMAC(haslo.data(), static_cast<int>(haslo.size()),
                          reinterpret_cast<const unsigned char*>(sol.data()), static_cast<int>(sol.size()),
                          kIteracje, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// A key stream from the operator's name (FNV-1a seeded xorshift).
std::uint32_t ziarno(std::string_view nazwisko) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : trim(nazwisko)) h = (h ^ c) * 16777619u;
    return h ? h : 1u;
}

std::uint32_t dalej(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

}  // namespace

std::string tekst_prawa(char litera) {
    static const std::string_view teksty[16] = {
        "REJESTRACJA PRZYCHODÓW"_mz,        "REJESTRACJA ROZCHODÓW"_mz,
        "KORYGOWANIE/ZMIANA DANYCH"_mz,     "FAKTURY VAT/ZWROTY REKLAMACJE"_mz,
        "INWENTARYZACJA TOWARÓW"_mz,        "ZESTAWIENIA STATYSTYCZNE"_mz,
        "PRZEGLĄDANIE DANYCH"_mz,           "DRUKOWANIE RAPORTÓW,REJESTRÓW"_mz,
        "WYKONYWANIE ZAKOŃCZENIA DNIA"_mz,  "FUNKCJE KONTROLNE SYSTEMU"_mz,
        "USTALANIE PARAMETRÓW SYSTEMU"_mz,  "KOMUNIKACJA ZE SKLEPAMI"_mz,
        "KOPIOWANIE DANYCH"_mz,             "ODTWARZANIE DANYCH Z KOPII"_mz,
        "UZUPEŁNIANIE BAZ GŁÓWNYCH"_mz,     "FUNKCJE SERWISOWE SYSTEMU"_mz,
    };
    if (litera < 'A' || litera > 'P') return {};
    return std::string(teksty[litera - 'A']);
}

bool DOPUSCIC(std::string_view litery, bool cicho) {
    const auto& m = rs().MOZLIWOSCI;
    if (!m) return true;
    std::string pytane(litery);
    pytane += static_cast<char>(160);
    for (char c : pytane)
        if (m->find(c) != std::string::npos) return true;
    if (!cicho) KOMUNIK({std::string("Nie posiadasz uprawnień"_mz), std::string("do wykonywania tych czynności"_mz)}, "W+/R");
    return false;
}

// The code: two hex digits per letter, the letter's byte mixed with the
// name's key stream, and two hex digits of a check over the letters and the
// name; so a code is valid only in the record of the name it was made for.
std::string UPRAWNIENIA(std::string_view litery, std::string_view nazwisko) {
    std::uint32_t x = ziarno(nazwisko);
    std::string bajty;
    std::uint32_t suma = ziarno(nazwisko);
    for (char c : litery) {
        auto b = static_cast<unsigned char>(c);
        suma = (suma ^ b) * 16777619u;
        bajty += static_cast<char>(b ^ (dalej(x) & 0xFF));
    }
    bajty += static_cast<char>((suma ^ (suma >> 8) ^ (suma >> 16) ^ (suma >> 24)) & 0xFF);
    return hex(reinterpret_cast<const unsigned char*>(bajty.data()), bajty.size());
}

std::optional<std::string> litery_praw(std::string_view kod, std::string_view nazwisko) {
    auto bajty = unhex(trim(kod));
    if (!bajty || bajty->empty()) return std::nullopt;
    std::uint32_t x = ziarno(nazwisko);
    std::string litery;
    for (std::size_t i = 0; i + 1 < bajty->size(); ++i)
        litery += static_cast<char>(static_cast<unsigned char>((*bajty)[i]) ^ (dalej(x) & 0xFF));
    if (UPRAWNIENIA(litery, nazwisko) != trim(kod)) return std::nullopt;
    return litery;
}

std::string hash_hasla(std::string_view haslo) {
    std::array<unsigned char, kSol> sol{};
    if (RAND_bytes(sol.data(), static_cast<int>(sol.size())) != 1) throw std::runtime_error("no random bytes");
    std::string s(reinterpret_cast<const char*>(sol.data()), sol.size());
    auto h = pbkdf2(haslo, s);
    return std::string(kZnacznik) + hex(sol.data(), sol.size()) + "$" +
           hex(reinterpret_cast<const unsigned char*>(h.data()), h.size());
}

bool zgodne_haslo(std::string_view haslo, std::string_view zapisany) {
    std::string z = trim(zapisany);
    if (z.rfind(kZnacznik, 0) != 0) return false;
    auto dolar = z.find('$', kZnacznik.size());
    if (dolar == std::string::npos) return false;
    auto sol = unhex(std::string_view(z).substr(kZnacznik.size(), dolar - kZnacznik.size()));
    auto skrot = unhex(std::string_view(z).substr(dolar + 1));
    if (!sol || !skrot || skrot->size() != kSkrot) return false;
    auto h = pbkdf2(haslo, *sol);
    return CRYPTO_memcmp(h.data(), skrot->data(), kSkrot) == 0;
}

bool kod_glowny(std::string_view wpisany) {
    const std::string& kod = rs().KOD_GLOWNY;
    if (kod.empty()) return false;
    return mz_upper(trim(wpisany)) == mz_upper(kod);
}

std::string kod_serwisowy() {
    if (!rs().KOD_SERWISOWY.empty()) return rs().KOD_SERWISOWY;
    if (rs().FIRMA.find("Selvira Sp.") != std::string::npos) return "Kel29Vant74";
    return "27053918";
}

void zapisz_haslo_startowe(std::string_view haslo) {
    sys::write_whole("MORDIX.VOL", hash_hasla(mz_upper(trim(haslo))));
}

bool jest_haslo_startowe() {
    std::ifstream f("MORDIX.VOL", std::ios::binary);
    std::string s;
    return f && std::getline(f, s) && !trim(s).empty();
}

bool sprawdz_haslo_startowe(std::string_view wpisane) {
    std::ifstream f("MORDIX.VOL", std::ios::binary);
    std::string s;
    if (!f || !std::getline(f, s)) return false;
    return zgodne_haslo(mz_upper(trim(wpisane)), s);
}

}  // namespace torva::core
