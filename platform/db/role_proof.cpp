// PBKDF2, HMAC and SHA-256 from the system's crypto library; the password's copies are wiped.
#include "platform/db/role_proof.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <string_view>
#include <vector>

#include "platform/db/errors.h"

namespace db {
namespace {

using Key = std::array<unsigned char, 32>;

// Each byte becomes two lowercase hex digits, high nibble first: 0x3f gives "3f", so n bytes
// always give 2n characters.
std::string Hex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Digits of either case are accepted. An odd length or any non-hex character raises DatabaseError
// 1979 rather than returning partial bytes, and an empty string gives an empty vector.
std::vector<unsigned char> FromHex(const std::string& hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<unsigned char> out;
    if (hex.size() % 2) throw DatabaseError("ORA-01979: o desafio do papel DRAVO_USER veio ilegível do servidor", 1979);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) throw DatabaseError("ORA-01979: o desafio do papel DRAVO_USER veio ilegível do servidor", 1979);
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}

// HMAC-SHA256 into a fixed 32-byte key. A failed call, or an output of any other length, raises
// DatabaseError, so a returned key is always full.
Key Hmac(const unsigned char* key, size_t keyLen, const unsigned char* msg, size_t msgLen) {
    Key out{};
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key, static_cast<int>(keyLen), msg, msgLen, out.data(), &len) || len != out.size())
        throw DatabaseError("ORA-01979: não foi possível calcular a prova da senha do papel DRAVO_USER", 1979);
    return out;
}

// The client key and the stored key (its SHA-256) of a password, salt and rounds.
struct Keys {
    Key client{}, stored{};
    // Both keys are wiped whenever a Keys object goes out of scope, including when Derive or
    // FromHex throws after it was made.
    ~Keys() {
        OPENSSL_cleanse(client.data(), client.size());
        OPENSSL_cleanse(stored.data(), stored.size());
    }
};

void Derive(const std::string& password, const std::vector<unsigned char>& salt, int rounds, Keys& k) {
    // Too few rounds or a salt under 16 bytes is refused before any hashing. This applies both to
    // a new verifier and to a proof against a verifier the server sent.
    if (rounds < 100000 || salt.size() < 16)
        throw DatabaseError("ORA-01979: o verificador do papel DRAVO_USER no servidor é fraco demais (menos de 100000 rodadas "
                            "ou sal curto): defina-o de novo com erpdb-seed",
                            1979);
    Key salted{};
    if (!PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()), rounds,
                           EVP_sha256(), static_cast<int>(salted.size()), salted.data()))
        throw DatabaseError("ORA-01979: não foi possível derivar a chave da senha do papel DRAVO_USER", 1979);
    // The client key is HMAC(salted password, "Client Key"). The salted password is wiped right
    // after, and the stored key is the SHA-256 of the client key.
    constexpr std::string_view label = "Client Key";
    k.client = Hmac(salted.data(), salted.size(), reinterpret_cast<const unsigned char*>(label.data()), label.size());
    OPENSSL_cleanse(salted.data(), salted.size());
    SHA256(k.client.data(), k.client.size(), k.stored.data());
}

}  // namespace

// A fresh 16-byte salt per verifier, so the same password gives a different verifier each time.
// The result is the rounds in decimal, then 32 hex characters of salt and 64 of stored key.
std::string RoleVerifier(const std::string& password, int rounds) {
    std::vector<unsigned char> salt(16);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw DatabaseError("ORA-01979: o sistema não deu bytes aleatórios para o sal do verificador", 1979);
    Keys k;
    Derive(password, salt, rounds, k);
    return "pbkdf2-sha256$" + std::to_string(rounds) + "$" + Hex(salt.data(), salt.size()) + "$" + Hex(k.stored.data(), k.stored.size());
}

std::string RoleProof(const std::string& password, int rounds, const std::string& saltHex, const std::string& challengeHex,
                      const std::string& login) {
    Keys k;
    Derive(password, FromHex(saltHex), rounds, k);
    std::vector<unsigned char> message = FromHex(challengeHex);
    // The challenge must decode to at least 16 bytes. The login's raw bytes follow it in the HMAC
    // message, tying the proof to that login.
    if (message.size() < 16) throw DatabaseError("ORA-01979: o desafio do papel DRAVO_USER veio curto do servidor", 1979);
    message.insert(message.end(), login.begin(), login.end());
    Key proof = Hmac(k.stored.data(), k.stored.size(), message.data(), message.size());
    // XORing the proof again with the same HMAC yields the client key, whose SHA-256 is the stored
    // key. The proof alone shows neither key.
    for (size_t i = 0; i < proof.size(); ++i) proof[i] ^= k.client[i];
    return Hex(proof.data(), proof.size());
}

}  // namespace db
