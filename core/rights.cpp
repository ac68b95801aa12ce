/*
 * Keeps operators' rights and passwords. Right letters become a hex code bound to the operator's
 * name: each letter is mixed with a key stream seeded from the trimmed name, and a check byte over
 * name and letters follows, so litery_praw accepts a code only for the name it was made for.
 * Passwords go through PBKDF2-SHA256 with a random salt into a self-describing text; rozbierz
 * reads either stored form, zgodne_haslo recomputes and compares, and hash_do_odnowienia flags
 * forms due to be stored again. The start password is the same hash kept in MORDIX.VOL.
 */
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
#include <cstring>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace torva::core {

using namespace torva::text::literals;

namespace {

// Stored forms. Today's: "P2$<iterations>$<salt>$<hash>", salt and hash in
// base64 without padding (it fits the 90 characters of OPERATOR's HASLO).
// The first: "P1$<salt>$<hash>" in hex, 60,000 iterations, an 8-byte salt;
// still accepted, and stored anew at the next good entry.
constexpr std::size_t kSol = 16;
// The SHA-256 output length; rozbierz rejects any stored hash that does not decode to exactly this
// many bytes.
constexpr std::size_t kSkrot = 32;
constexpr std::string_view kZnacznik = "P2$";
constexpr std::string_view kZnacznikP1 = "P1$";
constexpr int kIteracjeP1 = 60000;
// A stored count above this is not taken (a planted form could hold the
// station for hours).
constexpr long kNajwiecejIteracji = 10'000'000;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Emits one character per 6 bits as they fill up; leftover bits are zero-filled and no "=" is
// added. A 16-byte salt (128 bits) gives 22 characters and a 32-byte hash gives 43, so
// "P2$600000$" plus both and a "$" is 76 characters. Only the low bits of the word are read, so
// bits shifted out of 32 do no harm.
std::string base64(std::string_view in) {
    std::string out;
    std::uint32_t bits = 0;
    int n = 0;
    for (unsigned char c : in) {
        bits = (bits << 8) | c;
        n += 8;
        while (n >= 6) {
            n -= 6;
            out += kBase64[(bits >> n) & 63];
        }
    }
    if (n > 0) out += kBase64[(bits << (6 - n)) & 63];
    return out;
}

// Any character outside the alphabet, "=" included, rejects the whole text. Bits short of a full
// byte at the end are dropped: 43 characters carry 258 bits, which gives 32 bytes.
std::optional<std::string> unbase64(std::string_view in) {
    std::string out;
    std::uint32_t bits = 0;
    int n = 0;
    for (char c : in) {
        // strchr would find the terminator for a NUL, so NUL is rejected before the lookup.
        const char* p = c ? std::strchr(kBase64, c) : nullptr;
        if (!p) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(p - kBase64);
        n += 6;
        if (n >= 8) {
            n -= 8;
            out += static_cast<char>((bits >> n) & 0xFF);
        }
    }
    return out;
}

// Upper-case digits only; unhex below accepts nothing else, so a lower-case code or hash never
// decodes.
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

struct Zapisany {
    std::string sol, skrot;
    int iteracje = 0;
    bool dawny = false;  // an earlier form
};

// Stored forms: "P1$" is hex salt and hash with the fixed older count; "P2$" carries its own
// count. The count may have at most 9 digits, so it cannot overflow a long before the range check
// of 1 to kNajwiecejIteracji. Both forms must yield a non-empty salt and a 32-byte hash.
std::optional<Zapisany> rozbierz(std::string_view z) {
    Zapisany out;
    std::optional<std::string> sol, skrot;
    if (z.rfind(kZnacznikP1, 0) == 0) {
        z.remove_prefix(kZnacznikP1.size());
        auto dolar = z.find('$');
        if (dolar == std::string_view::npos) return std::nullopt;
        sol = unhex(z.substr(0, dolar));
        skrot = unhex(z.substr(dolar + 1));
        out.iteracje = kIteracjeP1;
        out.dawny = true;
    } else if (z.rfind(kZnacznik, 0) == 0) {
        z.remove_prefix(kZnacznik.size());
        auto d1 = z.find('$');
        // When the first "$" is missing, d2 stays npos and the text is rejected.
        auto d2 = d1 == std::string_view::npos ? d1 : z.find('$', d1 + 1);
        if (d2 == std::string_view::npos) return std::nullopt;
        std::string_view liczba = z.substr(0, d1);
        long n = 0;
        if (liczba.empty() || liczba.size() > 9) return std::nullopt;
        for (char c : liczba) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > kNajwiecejIteracji) return std::nullopt;
        out.iteracje = static_cast<int>(n);
        sol = unbase64(z.substr(d1 + 1, d2 - d1 - 1));
        skrot = unbase64(z.substr(d2 + 1));
    } else {
        return std::nullopt;
    }
    if (!sol || sol->empty() || !skrot || skrot->size() != kSkrot) return std::nullopt;
    out.sol = std::move(*sol);
    out.skrot = std::move(*skrot);
    return out;
}

// A failing derivation throws rather than returning a hash, so no caller can store or compare an
// all-zero result.
std::string pbkdf2(std::string_view haslo, std::string_view sol, int iteracje) {
    std::array<unsigned char, kSkrot> out{};
    if (PKCS5_PBKDF2_HMAC(haslo.data(), static_cast<int>(haslo.size()),
                          reinterpret_cast<const unsigned char*>(sol.data()), static_cast<int>(sol.size()),
                          iteracje, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

// Only spaces are cut, as in blank-padded table fields; other whitespace stays.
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

// One xorshift step; it updates the caller's state, so successive calls give the stream.
std::uint32_t dalej(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

}  // namespace

// Letters 'A' to 'P' index the sixteen texts in order; any other character gives an empty text.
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

// Without a MOZLIWOSCI value every right is granted. Otherwise character code 160 is added to the
// asked letters, so an operator holding it passes any check, even for empty litery.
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
    // Each letter is XORed with the low byte of the next stream value. The check continues the
    // name's FNV-1a hash over the letters and folds its four bytes into one. So "AB" gives 3
    // bytes, or 6 hex digits, and no letters gives the check byte alone.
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

// All bytes but the last are unmixed with the name's stream; encoding the letters again and
// comparing with the trimmed code then proves the check byte. With another name, the letters and
// the check come out different and the code is refused.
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

// A fresh 16-byte salt from OpenSSL's generator per call, so the same password never gives the
// same text twice; no random bytes throws rather than using a fixed salt.
std::string hash_hasla(std::string_view haslo, int iteracje) {
    if (iteracje < 1 || iteracje > kNajwiecejIteracji) throw std::invalid_argument("hash_hasla: iterations");
    std::array<unsigned char, kSol> sol{};
    if (RAND_bytes(sol.data(), static_cast<int>(sol.size())) != 1) throw std::runtime_error("no random bytes");
    std::string s(reinterpret_cast<const char*>(sol.data()), sol.size());
    return std::string(kZnacznik) + std::to_string(iteracje) + "$" + base64(s) + "$" +
           base64(pbkdf2(haslo, s, iteracje));
}

// An unreadable stored form never matches. The comparison takes the same time wherever the bytes
// differ.
bool zgodne_haslo(std::string_view haslo, std::string_view zapisany) {
    auto z = rozbierz(trim(zapisany));
    if (!z) return false;
    auto h = pbkdf2(haslo, z->sol, z->iteracje);
    return CRYPTO_memcmp(h.data(), z->skrot.data(), kSkrot) == 0;
}

// Due for storing again when the form is P1, the count is below kIteracjeHasel, or the salt is
// shorter than 16 bytes. An unreadable form is not, since it cannot be checked anyway.
bool hash_do_odnowienia(std::string_view zapisany) {
    auto z = rozbierz(trim(zapisany));
    return z && (z->dawny || z->iteracje < kIteracjeHasel || z->sol.size() < kSol);
}

// An empty master code never matches, even an empty entry; otherwise letter case is ignored.
bool kod_glowny(std::string_view wpisany) {
    const std::string& kod = rs().KOD_GLOWNY;
    if (kod.empty()) return false;
    return mz_upper(trim(wpisany)) == mz_upper(kod);
}

// The run's own code comes first; without it, one of two fixed codes chosen by the firm's name.
std::string kod_serwisowy() {
    if (!rs().KOD_SERWISOWY.empty()) return rs().KOD_SERWISOWY;
    if (rs().FIRMA.find("Selvira Sp.") != std::string::npos) return "Kel29Vant74";
    return "27053918";
}

// Trimmed and upper-cased before hashing, as sprawdz_haslo_startowe does with its entry, so case
// does not matter.
void zapisz_haslo_startowe(std::string_view haslo) {
    sys::write_whole("MORDIX.VOL", hash_hasla(mz_upper(trim(haslo))));
}

// A file whose first line is blank counts as no start password.
bool jest_haslo_startowe() {
    std::ifstream f("MORDIX.VOL", std::ios::binary);
    std::string s;
    return f && std::getline(f, s) && !trim(s).empty();
}

bool sprawdz_haslo_startowe(std::string_view wpisane) {
    std::string s;
    {
        // Read in its own block so the file is closed before a good entry may write it again.
        std::ifstream f("MORDIX.VOL", std::ios::binary);
        if (!f || !std::getline(f, s)) return false;
    }
    if (!zgodne_haslo(mz_upper(trim(wpisane)), s)) return false;
    if (hash_do_odnowienia(s)) {
        try {
            // The entry is already accepted; a failed rewrite, such as no random bytes, only
            // leaves the older form in place.
            zapisz_haslo_startowe(wpisane);
        } catch (const std::exception&) {
            // Kept in its earlier form; stored anew at the next good entry.
        }
    }
    return true;
}

}  // namespace torva::core
