// The few cryptographic operations of the system, from OpenSSL's libcrypto,
// in process: SHA-256, Base64, RSA encryption with a public key file
// (PKCS#1 v1.5) and the sealing of a secret kept in a table (AES-256-GCM).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torva::sys::crypto {

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 32 bytes of the digest.
std::string sha256(std::string_view data);
// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view data);

// Base64 (standard alphabet, padded, one line).
std::string base64(std::string_view bytes);
// Nothing when the text is not Base64.
std::optional<std::string> base64_decode(std::string_view text);

// `data` encrypted with the RSA public key of a PEM file, PKCS#1 v1.5
// padding. Throws CryptoError (the file missing or no RSA key, data too long).
std::string rsa_encrypt(const std::filesystem::path& public_key_pem, std::string_view data);

// A secret sealed under a passphrase: AES-256-GCM with a key of the
// passphrase's SHA-256 and a fresh 12-byte nonce; the Base64 of nonce,
// ciphertext and 16-byte tag (4 * ceil((n + 28) / 3) characters).
std::string seal(std::string_view passphrase, std::string_view secret);
// The secret back; nothing when the text was not sealed under that
// passphrase or was changed.
std::optional<std::string> unseal(std::string_view passphrase, std::string_view sealed);

}  // namespace torva::sys::crypto
