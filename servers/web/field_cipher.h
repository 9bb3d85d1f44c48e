#pragma once
// The cipher of the account fields that the game's Java side seals and opens: a key derived once
// from the two key strings, then AES-256-GCM with a fresh nonce a field. A sealed field is
// standard Base64 of: version byte 0x01, 12-byte nonce, ciphertext, 16-byte tag.

#include <array>
#include <optional>
#include <string>

namespace nuvora::web_service {

class FieldCipher {
public:
    // PBKDF2-HMAC-SHA256 over the modulus string, salted with "nuvora-field-cipher|" + exponent.
    FieldCipher(const std::string& modulus, const std::string& exponent);

    std::string seal(const std::string& plain) const;
    // Nothing when the text is not a field sealed under this key (bad Base64, other version,
    // wrong length, failed tag).
    std::optional<std::string> open(const std::string& sealed) const;

    // A keyed digest for looking a sealed value up without storing it in the clear; `kind`
    // keeps the digests of different fields apart.
    std::string digest(const std::string& kind, const std::string& value) const;

private:
    std::array<unsigned char, 32> key_{};
    std::array<unsigned char, 32> digestKey_{};
};

std::string toBase64(const std::string& bytes);
// Strict: the standard alphabet, "=" padding to a multiple of four, nothing else.
std::optional<std::string> fromBase64(const std::string& text);

}  // namespace nuvora::web_service
