// The stand-in's field cipher as the game calls it, checked against OpenSSL's PBKDF2 and
// AES-256-GCM (what the web service deciphers with), both ways.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/java_invoke.h"
#include "engine/log.h"
#include "tests/jni/jvm_host.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

// Checks the Java cipher against a second implementation of the same field format, built on
// OpenSSL in the helpers. A key derived from the two key strings seals or opens a Base64 field
// made of a version byte, a 12-byte nonce, the ciphertext and a 16-byte tag. Tests seal with one
// side and open with the other, then hand Decrypt damaged fields and wrong keys, which must give
// an empty string. The last test runs the cipher as a separate Java process and compares what it
// prints with the in-process calls.
extern char** environ;

namespace {

using J = javaInvoke;
using Bytes = std::vector<unsigned char>;

// Key strings outside ASCII: their UTF-8 bytes are what is hashed.
const std::string kModulus = "m\xC3\xB6" "dulus-\xCF\x80-0123456789abcdef";
const std::string kExponent = "65537-\xC3\xA9";

// ---- The same format through OpenSSL ----------------------------------------------------------

Bytes key(const std::string& modulus, const std::string& exponent) {
    // The modulus is the password and the exponent goes into the salt, so the two are never joined
    // into one string. The pair "a", "b|c" gives password "a" and a salt ending in "|b|c", while
    // "a|b", "c" gives password "a|b" and a salt ending in "|c".
    const std::string salt = "nuvora-field-cipher|" + exponent;
    Bytes out(32);
    // The iteration count, hash and key length are part of the format: if one differs from the
    // Java side, no field opens across the two. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(modulus.data(), static_cast<int>(modulus.size()),
                                reinterpret_cast<const unsigned char*>(salt.data()),
                                static_cast<int>(salt.size()), 50000, EVP_sha256(), 32,
                                out.data()),
              1);
    return out;
}

std::string base64(const Bytes& b) {
    // Four characters for each started group of three bytes: 34 bytes give 4 * 12 = 48.
    // EncodeBlock also writes a NUL after them, which lands on the string's own terminator.
    std::string out(4 * ((b.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(),
                                  static_cast<int>(b.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes unbase64(const std::string& s) {
    Bytes out(3 * (s.size() / 4));
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    // Text that is no Base64 becomes an empty field, which open() then refuses for its length.
    if (n < 0) return {};
    size_t size = static_cast<size_t>(n);
    // For a 34-byte field the 48 characters end in "==", DecodeBlock reports 36 bytes, and the
    // loop takes off two.
    for (size_t i = s.size(); i > 0 && s[i - 1] == '='; --i) --size;  // DecodeBlock keeps the pad
    out.resize(size);
    return out;
}

// Unlike J::Encrypt, the caller picks the nonce, so the result is repeatable. It must be 12 bytes,
// GCM's default length, since no other length is set on the context.
std::string seal(const std::string& text, const Bytes& nonce,
                 const std::string& modulus = kModulus, const std::string& exponent = kExponent) {
    const Bytes k = key(modulus, exponent);
    Bytes field{1};
    field.insert(field.end(), nonce.begin(), nonce.end());
    // GCM ciphertext is as long as its text; the extra 16 bytes hold the tag.
    Bytes sealed(text.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k.data(), nonce.data());
    EVP_EncryptUpdate(ctx, sealed.data(), &n,
                      reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    int last = 0;
    // Final adds no bytes in GCM but completes the tag, so the tag can be fetched only after it.
    EVP_EncryptFinal_ex(ctx, sealed.data() + n, &last);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + text.size());
    EVP_CIPHER_CTX_free(ctx);
    field.insert(field.end(), sealed.begin(), sealed.end());
    return base64(field);
}

// Returns nullopt for a field that does not verify, which keeps a refusal apart from a sealed
// empty text.
std::optional<std::string> open(const std::string& text, const std::string& modulus = kModulus,
                                const std::string& exponent = kExponent) {
    Bytes field = unbase64(text);
    // 29 is version 1 + nonce 12 + tag 16, so a sealed empty text is just long enough.
    if (field.size() < 29 || field[0] != 1) return std::nullopt;
    const Bytes k = key(modulus, exponent);
    const size_t size = field.size() - 29;
    std::string plain(size, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k.data(), field.data() + 1);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, field.data() + 13,
                      static_cast<int>(size));
    // Update has already written plaintext, but nothing vouches for it until Final compares this
    // tag. The tag must therefore be set first, and the plaintext is returned only if Final
    // succeeds.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, field.data() + 13 + size);
    int last = 0;
    const bool ok =
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return plain;
}

// ---- The command line -------------------------------------------------------------------------

struct Ran {
    // Stays -1 if the process could not be started or did not exit normally.
    int status = -1;
    std::string out;
};

// Runs the cipher's main in a JVM of its own, `input` on its standard input, in a UTF-8 locale.
// Spawned, not forked by hand: the signal handlers of this process's JVM stay as they are.
Ran runCipher(const std::vector<std::string>& args, const std::string& input) {
    Ran ran;
    const auto dir = testing_support::uniqueTempDir("nuvora-cipher-");
    const std::string in = (dir / "input").string();
    // The temporary stream closes at the end of this statement, so the input is on disk before the
    // child opens it. With a file as input the parent has only the output pipe to serve.
    std::ofstream(in, std::ios::binary) << input;

    std::vector<std::string> all = {NUVORA_JAVA, "-cp", NUVORA_STANDIN_CLASSES,
                                    "com.qv.zk.FieldCipher"};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must not change from here until the
    // spawn. The same holds for envp and env below.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
    // An inherited LC_ALL is left out so that the one set above is the only one; the rest of the
    // environment passes through.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LC_ALL=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the new program. The copy that dup2 makes on
    // descriptor 1 does not carry the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return ran;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc == 0) {
        char buffer[4096];
        // The read ends once no write end is left, which is why the parent has closed its own.
        // Draining the pipe before waitpid keeps a child with much output from blocking on a full
        // pipe.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            ran.out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    }
    ::close(out[0]);
    std::filesystem::remove_all(dir);
    return ran;
}

// ---- Tests ------------------------------------------------------------------------------------

class FieldCipher : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::setLogToStderr(false);
        jvmtest::reset();
    }
    // Decrypt's refusal is an empty string too, so a test of refusals could pass on an exception
    // alone without this look at the log.
    void TearDown() override {
        // No answer may have come from a Java exception.
        for (const auto& l : log_.lines()) EXPECT_NE(l.tag, "JavaInvoke") << l.text;
        EngineTest::TearDown();
    }
    engine::LogCapture log_;
};

TEST_F(FieldCipher, TextsRoundTripAndAgreeWithOpenSsl) {
    // JNI's modified UTF-8 writes NUL and characters outside the BMP differently from standard
    // UTF-8, so those texts show whether the conversion is right. The explicit length 3 keeps the
    // NUL from ending the string.
    const std::string texts[] = {
        "",
        "r1 12,0,34,0,56,0,78,0,90",
        "\xC3\xA9",                      // 2-byte UTF-8
        "\xE2\x82\xAC",                  // 3-byte
        "\xF0\x9F\x98\x80",              // 4-byte, outside the BMP
        std::string("a\0b", 3),          // NUL
        std::string(5000, 'x') + "\xE2\x82\xAC",
    };
    const Bytes nonce = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string field = J::Encrypt(text, kModulus, kExponent);
        const Bytes raw = unbase64(field);
        // Sizes count UTF-8 bytes, not characters: the euro sign makes 1 + 12 + 3 + 16 = 32.
        ASSERT_EQ(raw.size(), 1 + 12 + text.size() + 16);
        EXPECT_EQ(raw[0], 1);
        EXPECT_EQ(base64(raw), field) << "standard padded Base64 on one line";
        EXPECT_EQ(open(field), text);
        EXPECT_EQ(J::Decrypt(field, kModulus, kExponent), text);
        EXPECT_EQ(J::Decrypt(seal(text, nonce), kModulus, kExponent), text);
    }
}

TEST_F(FieldCipher, EachEncryptionHasAFreshNonce) {
    const std::string a = J::Encrypt("same text", kModulus, kExponent);
    const std::string b = J::Encrypt("same text", kModulus, kExponent);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // Compares bytes 1 to 12, the nonce itself. Repeating a nonce under one GCM key would expose
    // how the texts relate.
    const Bytes rawA = unbase64(a), rawB = unbase64(b);
    EXPECT_NE(Bytes(rawA.begin() + 1, rawA.begin() + 13), Bytes(rawB.begin() + 1, rawB.begin() + 13));
}

TEST_F(FieldCipher, WhatItCannotReadAnswersEmpty) {
    // The text has 16 bytes, so the field has 45: version at 0, nonce 1 to 12, ciphertext 13 to
    // 28, tag 29 to 44. The offsets flipped in the cases below rely on this.
    const std::string good = seal("a private ticket", Bytes(12, 7));
    auto flipped = [&](size_t at) {
        Bytes raw = unbase64(good);
        raw[at] ^= 0x01;
        return base64(raw);
    };
    Bytes raw = unbase64(good);
    const std::string truncated = base64(Bytes(raw.begin(), raw.end() - 1));
    const std::string tooShort = base64(Bytes(raw.begin(), raw.begin() + 28));
    // "a" + "b|c" and "a|b" + "c" are different key pairs.
    const std::string splitOneWay = J::Encrypt("x", "a", "b|c");
    // Shows that the field opens with its own pair, so the later refusal comes from the split.
    ASSERT_EQ(J::Decrypt(splitOneWay, "a", "b|c"), "x");
    std::string unpadded = J::Encrypt("five!", kModulus, kExponent);  // 34 bytes: "==" at the end
    ASSERT_EQ(unpadded.back(), '=');
    while (unpadded.back() == '=') unpadded.pop_back();
    std::string broken = good;
    // Position 20 lies between two groups of four characters, where a lenient decoder would simply
    // skip the line break.
    broken.insert(20, "\n");

    struct Case {
        const char* what;
        std::string text, modulus, exponent;
    };
    const Case cases[] = {
        {"another version", flipped(0), kModulus, kExponent},
        {"a nonce byte changed", flipped(5), kModulus, kExponent},
        {"a ciphertext byte changed", flipped(20), kModulus, kExponent},
        {"a tag byte changed", flipped(raw.size() - 1), kModulus, kExponent},
        {"one byte short", truncated, kModulus, kExponent},
        {"shorter than version, nonce and tag", tooShort, kModulus, kExponent},
        {"another modulus", good, kModulus + "x", kExponent},
        {"another exponent", good, kModulus, "65537"},
        {"the key strings split elsewhere", splitOneWay, "a|b", "c"},
        {"not Base64", "not a cipher text!", kModulus, kExponent},
        {"foreign Base64", "Q0lQSEVS", kModulus, kExponent},
        {"Base64 without its padding", unpadded, kModulus, kExponent},
        {"Base64 over two lines", broken, kModulus, kExponent},
        {"empty", "", kModulus, kExponent},
        {"no modulus", good, "", kExponent},
        {"no exponent", good, kModulus, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(J::Decrypt(c.text, c.modulus, c.exponent), "");
    }
    // The undamaged field still opens, so each refusal above came from its own change.
    EXPECT_EQ(J::Decrypt(good, kModulus, kExponent), "a private ticket");
    // An empty result cannot be taken for a field: even an empty text seals to 29 bytes, or 40
    // characters.
    EXPECT_EQ(J::Encrypt("plain", "", kExponent), "");
    EXPECT_EQ(J::Encrypt("plain", kModulus, ""), "");
}

// encrypt|decrypt MODULUS EXPONENT TEXT on the command line, TEXT "-" from standard input: what
// another implementation checks itself against.
TEST_F(FieldCipher, CommandLineAgreesWithTheCallsOfTheGame) {
    const std::string text = "caf\xC3\xA9 \xF0\x9F\x98\x80";

    const Ran sealed = runCipher({"encrypt", kModulus, kExponent, "-"}, text);
    ASSERT_EQ(sealed.status, 0);
    ASSERT_FALSE(sealed.out.empty());
    ASSERT_EQ(sealed.out.back(), '\n');
    // Drops the newline that the command prints after the field, since Decrypt refuses foreign
    // characters.
    EXPECT_EQ(J::Decrypt(sealed.out.substr(0, sealed.out.size() - 1), kModulus, kExponent), text);

    const Ran opened =
        runCipher({"decrypt", kModulus, kExponent, J::Encrypt(text, kModulus, kExponent)}, "");
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, text + "\n");

    // An unreadable field still exits with 0 and prints an empty line, so a caller must look at
    // the output, not the status.
    const Ran refused = runCipher({"decrypt", kModulus, kExponent, "Q0lQSEVS"}, "");
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.out, "\n");

    EXPECT_EQ(runCipher({"sign", kModulus, kExponent, "x"}, "").status, 2);
}

}  // namespace
