/*
 * Seals short texts with AES-256-GCM and makes keyed digests of them, under two keys that the
 * constructor derives once and the const methods only read. seal packs version, nonce, ciphertext
 * and tag into one string and encodes it as Base64; open undoes these steps in reverse and gives
 * back text only after the tag has matched. digest is repeatable where seal is not, which is what
 * makes it usable for lookups.
 */
#include "servers/web/field_cipher.h"

#include <cstdlib>
#include <memory>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "servers/game/support/codec.h"

namespace nuvora::web_service {
namespace {

constexpr unsigned char kVersion = 0x01;
// Twelve bytes is the default nonce length of GCM in OpenSSL, so no call sets it; another length
// would need one.
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Part of the key derivation: with another count, fields sealed earlier no longer open and stored
// digests no longer match.
constexpr int kIterations = 50000;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytesOf(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

FieldCipher::FieldCipher(const std::string& modulus, const std::string& exponent) {
    const std::string salt = "nuvora-field-cipher|" + exponent;
    if (PKCS5_PBKDF2_HMAC(modulus.data(), static_cast<int>(modulus.size()), bytesOf(salt),
                          static_cast<int>(salt.size()), kIterations, EVP_sha256(),
                          static_cast<int>(key_.size()), key_.data()) != 1)
        std::abort();  // only on allocation failure inside OpenSSL
    // A key of its own for the lookup digests, so that one key never serves two primitives.
    static const char kLabel[] = "nuvora-lookup-digest";
    // HMAC-SHA256 yields 32 bytes, exactly the size of digestKey_. The label goes in without its
    // closing NUL.
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
              reinterpret_cast<const unsigned char*>(kLabel), sizeof kLabel - 1, digestKey_.data(), &length))
        std::abort();
}

std::string FieldCipher::seal(const std::string& plain) const {
    // Sized once, so that the pointers below stay valid. A 5-byte text takes 1 + 12 + 5 + 16 = 34
    // bytes, or 48 characters of Base64.
    std::string out(1 + kNonceBytes + plain.size() + kTagBytes, '\0');
    unsigned char* p = bytesOf(out);
    p[0] = kVersion;
    unsigned char* nonce = p + 1;
    // A nonce used twice under one key breaks GCM, so there is no fallback when the random source
    // fails.
    if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) std::abort();
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nonce + kNonceBytes, &n, bytesOf(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), nonce + kNonceBytes + n, &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                            nonce + kNonceBytes + plain.size()) != 1)
        std::abort();
    return toBase64(out);
}

std::optional<std::string> FieldCipher::open(const std::string& sealed) const {
    auto raw = fromBase64(sealed);
    // An empty text still seals to 29 bytes; anything shorter would make the length below wrap
    // around.
    if (!raw || raw->size() < 1 + kNonceBytes + kTagBytes || static_cast<unsigned char>((*raw)[0]) != kVersion)
        return std::nullopt;
    const unsigned char* nonce = bytesOf(*raw) + 1;
    const size_t length = raw->size() - 1 - kNonceBytes - kTagBytes;
    const unsigned char* body = nonce + kNonceBytes;
    std::string tag = raw->substr(raw->size() - kTagBytes);
    std::string plain(length, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    // The tag has to be set before the final call, because that call compares it. Until then the
    // bytes in plain are unverified and must not leave this method.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytesOf(plain), &n, body, static_cast<int>(length)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), bytesOf(tag)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytesOf(plain) + n, &n) != 1)
        return std::nullopt;
    return plain;
}

std::string FieldCipher::digest(const std::string& kind, const std::string& value) const {
    // Changing the kind or the separator orphans the digests already stored.
    const std::string message = kind + "|" + value;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), digestKey_.data(), static_cast<int>(digestKey_.size()), bytesOf(message),
              message.size(), mac, &length))
        std::abort();
    return server::toHex(std::string(reinterpret_cast<const char*>(mac), length));
}

std::string toBase64(const std::string& bytes) {
    // Every started group of three bytes gives four characters. EVP_EncodeBlock also writes a NUL
    // behind them, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(bytesOf(out), bytesOf(bytes), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> fromBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        // "=" may stand in the last two places only, and nothing but "=" may follow it: "QQ=="
        // passes, "QQ=Q" and "Q===" do not.
        if (c == '=' && i + 2 >= text.size()) {
            ++padding;
        } else if (!alphabet || padding > 0) {
            return std::nullopt;
        }
    }
    std::string out(text.size() / 4 * 3, '\0');
    // EVP_DecodeBlock skips blanks around the text by itself, so the loop above is what keeps the
    // decoding strict.
    if (EVP_DecodeBlock(bytesOf(out), bytesOf(text), static_cast<int>(text.size())) < 0) return std::nullopt;
    // The decoder counts padding as zero bytes: "QQ==" decodes to three bytes, of which one is
    // real.
    out.resize(out.size() - padding);
    return out;
}

}  // namespace nuvora::web_service
