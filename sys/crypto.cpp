/*
 * Wraps OpenSSL's EVP calls as string-in, string-out functions, using unique_ptr deleters so that
 * files, keys and contexts are released when a call throws. sha256 feeds sha256_hex and the key of
 * seal and unseal, and Base64 carries seal's binary layout as text. seal writes nonce, ciphertext
 * and tag into one buffer, and unseal splits that same layout back and checks the tag. Encrypting
 * failures throw CryptoError; decoding and unsealing answer nullopt instead.
 */
#include "sys/crypto.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

namespace torva::sys::crypto {

namespace {

// Deleters for unique_ptr, one per kind of resource, so an early throw still closes or frees it.
struct PlikZamykany {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct KluczZwalniany {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct KontekstKlucza {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct KontekstSzyfru {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const unsigned char* bajty(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// These sizes fix where the ciphertext starts and ends in the sealed bytes, so seal and unseal
// must use the same values.
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;

}  // namespace

std::string sha256(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr) != 1)
        throw CryptoError("SHA-256 failed");
    return std::string(reinterpret_cast<char*>(md), n);
}

std::string sha256_hex(std::string_view data) {
    static const char* cyfry = "0123456789abcdef";
    std::string out;
    for (unsigned char c : sha256(data)) {
        // The high nibble comes first: byte 0xA5 gives "a5".
        out += cyfry[c >> 4];
        out += cyfry[c & 15];
    }
    return out;
}

std::string base64(std::string_view bytes) {
    // Holds four characters per started three bytes, plus the NUL that EVP_EncodeBlock writes. For
    // 5 bytes that is 4*((5+2)/3)+1 = 9, and the returned count of 8 trims the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bajty(bytes), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // EVP_DecodeBlock works on whole four-character groups. The alphabet check turns away
    // whitespace and newlines before decoding.
    if (text.size() % 4 != 0) return std::nullopt;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return std::nullopt;
    std::string out(text.size() / 4 * 3 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), bajty(text), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t dl = static_cast<std::size_t>(n);
    // DecodeBlock counts the padding as zero bytes.
    if (!text.empty() && text.back() == '=') --dl;
    // Two trailing '=' take off two bytes: "QQ==" decodes to 3 bytes and ends at 1.
    if (text.size() > 1 && text[text.size() - 2] == '=') --dl;
    out.resize(dl);
    return out;
}

std::string rsa_encrypt(const std::filesystem::path& public_key_pem, std::string_view data) {
    std::unique_ptr<std::FILE, PlikZamykany> f(std::fopen(public_key_pem.c_str(), "rb"));
    if (!f) throw CryptoError("no key file: " + public_key_pem.string());
    std::unique_ptr<EVP_PKEY, KluczZwalniany> klucz(PEM_read_PUBKEY(f.get(), nullptr, nullptr, nullptr));
    // Any key that is not RSA is refused, so that the PKCS#1 padding set below applies.
    if (!klucz || EVP_PKEY_base_id(klucz.get()) != EVP_PKEY_RSA)
        throw CryptoError("no RSA public key in " + public_key_pem.string());
    std::unique_ptr<EVP_PKEY_CTX, KontekstKlucza> ctx(EVP_PKEY_CTX_new(klucz.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        throw CryptoError("RSA encryption could not start");
    // The first call, with no output buffer, only asks for the output size. The second call
    // encrypts and may lower n.
    std::size_t n = 0;
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &n, bajty(data), data.size()) != 1)
        throw CryptoError("RSA encryption failed");
    std::string out(n, '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, bajty(data), data.size()) != 1)
        throw CryptoError("RSA encryption failed (data too long for the key?)");
    out.resize(n);
    return out;
}

std::string seal(std::string_view passphrase, std::string_view secret) {
    // The raw 32-byte digest is exactly AES-256's key length.
    const std::string klucz = sha256(passphrase);
    unsigned char nonce[kNonce];
    if (RAND_bytes(nonce, sizeof nonce) != 1) throw CryptoError("no random bytes");
    std::unique_ptr<EVP_CIPHER_CTX, KontekstSzyfru> ctx(EVP_CIPHER_CTX_new());
    std::string out(reinterpret_cast<char*>(nonce), kNonce);
    // The layout is nonce at 0, ciphertext at 12, then the tag; GCM output is as long as its
    // input. A 5-byte secret gives 12 + 5 + 16 = 33 bytes, which is 44 Base64 characters.
    out.resize(kNonce + secret.size() + kTag);
    int n = 0;
    auto* wy = reinterpret_cast<unsigned char*>(out.data());
    // EncryptFinal adds no bytes in GCM. The tag is fetched only after it, into the last 16 bytes.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bajty(klucz), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), wy + kNonce, &n, bajty(secret), static_cast<int>(secret.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), wy + kNonce + n, &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, wy + kNonce + secret.size()) != 1)
        throw CryptoError("sealing failed");
    return base64(out);
}

std::optional<std::string> unseal(std::string_view passphrase, std::string_view sealed) {
    const auto surowe = base64_decode(sealed);
    // Anything shorter than nonce plus tag cannot be sealed text; an empty secret leaves exactly
    // 28 bytes.
    if (!surowe || surowe->size() < kNonce + kTag) return std::nullopt;
    const std::string klucz = sha256(passphrase);
    const std::size_t dl = surowe->size() - kNonce - kTag;
    const auto* we = bajty(*surowe);
    std::string out(dl, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, KontekstSzyfru> ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    std::string tag = surowe->substr(kNonce + dl);
    // The tag is set before DecryptFinal, which fails on a wrong passphrase or any changed byte,
    // so no plaintext is returned then.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bajty(klucz), we) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, we + kNonce,
                          static_cast<int>(dl)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &n) != 1)
        return std::nullopt;
    return out;
}

}  // namespace torva::sys::crypto
