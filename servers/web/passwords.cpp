/*
 * Wraps libsodium's password hashing: the constructor readies the library, which the other methods
 * rely on, and makes the dummy hash that verifyNothing checks against.
 */
#include "servers/web/passwords.h"

#include <cstdlib>

#include <sodium.h>

namespace nuvora::web_service {

PasswordHasher::PasswordHasher()
    : PasswordHasher(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) {}

PasswordHasher::PasswordHasher(unsigned long long opsLimit, size_t memLimit) : ops_(opsLimit), mem_(memLimit) {
    // A result of 1 means that the library was ready already, so only negative values count as
    // failure.
    if (sodium_init() < 0) std::abort();  // no secure random source
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    // Made with the limits set just above, so checking against it costs as much as checking a hash
    // made by this object.
    dummy_ = hash(std::string(reinterpret_cast<char*>(random), sizeof random));
}

unsigned long long PasswordHasher::minOps() { return crypto_pwhash_argon2id_OPSLIMIT_MIN; }
size_t PasswordHasher::minMem() { return crypto_pwhash_argon2id_MEMLIMIT_MIN; }

std::string PasswordHasher::hash(const std::string& password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops_, mem_, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool PasswordHasher::verify(const std::string& hash, const std::string& password) const {
    // The limits come out of the hash string and not from ops_ and mem_, so older hashes still
    // verify after the settings change.
    return !hash.empty() && crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(const std::string& password) const { verify(dummy_, password); }

}  // namespace nuvora::web_service
