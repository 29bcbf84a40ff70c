// The role password's verifier and proof: the client derives a slow key from the password and
// answers a server's one-time challenge with it, so the server and its log never see the password.
// Beside the engines, not in one: the installer makes the verifier that the server engine proves.
#pragma once

#include <string>

namespace db {

// Rounds of PBKDF2-HMAC-SHA256 a new verifier takes: each guess at the password costs them.
inline constexpr int kRoleVerifierRounds = 210000;

// "pbkdf2-sha256$ROUNDS$SALT$KEY" (hex) for `password` with a new random salt: what the server keeps.
std::string RoleVerifier(const std::string& password, int rounds = kRoleVerifierRounds);

// The answer to a challenge (all in hex as the server gives them): the client key XOR
// HMAC(stored key, challenge || login), in hex. Throws DatabaseError on a malformed challenge.
std::string RoleProof(const std::string& password, int rounds, const std::string& saltHex, const std::string& challengeHex,
                      const std::string& login);

}  // namespace db
