#pragma once
// Passwords are kept only as Argon2id hashes (libsodium's string form, which carries its own
// salt and limits).

#include <string>

namespace nuvora::web_service {

class PasswordHasher {
public:
    // The library's interactive limits unless told otherwise (tests use the minimum).
    PasswordHasher();
    PasswordHasher(unsigned long long opsLimit, size_t memLimit);

    // Empty when the hash could not be made (out of memory).
    std::string hash(const std::string& password) const;
    bool verify(const std::string& hash, const std::string& password) const;
    // Spends the time of a verification, so that an unknown user answers as slowly as a known one.
    void verifyNothing(const std::string& password) const;

    static unsigned long long minOps();
    static size_t minMem();

private:
    unsigned long long ops_;
    size_t mem_;
    std::string dummy_;  // a hash of a random text, for verifyNothing
};

}  // namespace nuvora::web_service
