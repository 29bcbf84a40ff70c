// The stand-ins come from the system's random source: no one outside can guess one to read a secret.
#include "platform/db/kept_secrets.h"

#include <random>

namespace db {

std::string KeptSecrets::Keep(const std::string& secret) {
    static const char digits[] = "0123456789abcdef";
    std::random_device source;
    std::string standIn(kPrefix);
    while (standIn.size() < kLength) {
        const unsigned int r = source();
        for (int k = 0; k < 8 && standIn.size() < kLength; ++k) standIn += digits[(r >> (4 * k)) & 15];
    }
    secrets_[standIn] = secret;
    return standIn;
}

}  // namespace db
