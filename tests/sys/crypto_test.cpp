/*
 * Checks the crypto helpers against fixed values and against the openssl program. SHA-256 and
 * Base64 are checked by known vectors. RSA encryption is checked by letting openssl decrypt the
 * result with the matching private key. seal and unseal are checked by round trip, a wrong
 * passphrase and a changed character. The RSA test makes a fresh 2048-bit key pair in a temporary
 * directory on each run, so it needs an openssl program that run_program can start.
 */
#include "sys/crypto.h"

#include "sys/process.h"
#include "tests/sys/helpers.h"

#include <gtest/gtest.h>

namespace torva::sys::testing {
namespace {

namespace c = torva::sys::crypto;

TEST(Crypto, DigestAndBase64AgainstPublishedVectors) {
    EXPECT_EQ(c::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The raw digest is 32 bytes; the hex form above is 64 characters.
    EXPECT_EQ(c::sha256("abc").size(), 32u);
    struct {
        std::string bytes, text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
                 {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& k : cases) {
        EXPECT_EQ(c::base64(k.bytes), k.text);
        EXPECT_EQ(c::base64_decode(k.text), k.bytes) << k.text;
    }
    // Decoding fails by returning an empty result, not by throwing: three characters are not a
    // whole group of four.
    EXPECT_FALSE(c::base64_decode("Zm9"));
    // A trailing newline is refused, not skipped.
    EXPECT_FALSE(c::base64_decode("Zm9v\n"));
}

// The RSA result is read back by the openssl program with the private key.
TEST(Crypto, RsaEncryptionDecryptsWithThePrivateKey) {
    TempDir t;
    ProcessOptions o;
    o.working_directory = t.path();
    o.capture_output = true;
    // OPENSSL_CONF pointing at /dev/null keeps any openssl configuration on the machine out of key
    // generation and decryption.
    o.environment = {{"OPENSSL_CONF", "/dev/null"}};
    ASSERT_EQ(run_program({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "k.pem"}, o).exit_code, 0);
    ASSERT_EQ(run_program({"openssl", "pkey", "-in", "k.pem", "-pubout", "-out", "pub.pem"}, o).exit_code, 0);
    // 65 bytes of 'T', a separator and 13 digits make 79 bytes, under the 245 bytes one 2048-bit
    // PKCS#1 v1.5 block can carry.
    const std::string tekst = std::string(65, 'T') + "|1714990272345";
    const std::string szyfr = c::rsa_encrypt(t / "pub.pem", tekst);
    // The ciphertext is one block the size of the modulus: 2048 / 8 = 256 bytes.
    EXPECT_EQ(szyfr.size(), 256u);
    write_file(t / "s.bin", szyfr);
    // Decrypting with PKCS#1 v1.5 padding must give back the exact text.
    auto r = run_program({"openssl", "pkeyutl", "-decrypt", "-inkey", "k.pem", "-pkeyopt", "rsa_padding_mode:pkcs1", "-in", "s.bin"}, o);
    EXPECT_EQ(r.output, tekst);
    // A missing key file and a file that is not a key both throw CryptoError.
    EXPECT_THROW(c::rsa_encrypt(t / "brak.pem", tekst), c::CryptoError);
    write_file(t / "zly.pem", "not a key");
    EXPECT_THROW(c::rsa_encrypt(t / "zly.pem", tekst), c::CryptoError);
}

TEST(Crypto, SealedSecretOpensOnlyUnderItsPassphraseAndUnchanged) {
    const std::string token(65, 'A');
    const std::string s = c::seal("Tiv58Rabe07", token);
    // For a 65-byte token the sealed text is 124 characters.
    EXPECT_EQ(s.size(), 124u);
    EXPECT_NE(s, c::seal("Tiv58Rabe07", token)) << "a fresh nonce each time";
    EXPECT_EQ(c::unseal("Tiv58Rabe07", s), token);
    // A wrong passphrase gives an empty result rather than an exception.
    EXPECT_FALSE(c::unseal("inne", s));
    std::string zmieniony = s;
    // Changing one character inside the sealed text must make unseal fail rather than return
    // altered bytes.
    zmieniony[20] = zmieniony[20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(c::unseal("Tiv58Rabe07", zmieniony));
    // Empty and blank input fail the same quiet way.
    EXPECT_FALSE(c::unseal("Tiv58Rabe07", ""));
    EXPECT_FALSE(c::unseal("Tiv58Rabe07", "   "));
}

}  // namespace
}  // namespace torva::sys::testing
