// Sealing the secret variables: the value leaves the environment and stays readable by name, a
// variable that is no secret is untouched, and a value set after the seal is what is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/rtl/secret_env.h"

namespace {

TEST(SecretEnv, SealedValuesLeaveTheEnvironmentAndStayReadableUntilSetAgain) {
    ::setenv("RELPTEST_DB_PASSWORD", "primeira-senha", 1);
    ::setenv("relptest_secret_key", "chave", 1);
    ::setenv("RELPTEST_PLAIN", "visivel", 1);
    const char* block = std::getenv("RELPTEST_DB_PASSWORD");
    rtl::SealSecretEnvironment();
    EXPECT_STREQ(std::getenv("RELPTEST_DB_PASSWORD"), "");
    EXPECT_EQ(block, std::getenv("RELPTEST_DB_PASSWORD")) << "blanked where it lies";
    EXPECT_STREQ(std::getenv("relptest_secret_key"), "");
    EXPECT_STREQ(std::getenv("RELPTEST_PLAIN"), "visivel");
    EXPECT_EQ(rtl::EnvValue("RELPTEST_DB_PASSWORD"), "primeira-senha");
    EXPECT_EQ(rtl::EnvValue("relptest_secret_key"), "chave");
    EXPECT_EQ(rtl::EnvValue("RELPTEST_PLAIN"), "visivel");
    EXPECT_EQ(rtl::EnvValue("RELPTEST_NOT_SET"), "");

    // A second seal changes nothing already sealed; a value set since wins, and is sealed in turn.
    rtl::SealSecretEnvironment();
    EXPECT_EQ(rtl::EnvValue("RELPTEST_DB_PASSWORD"), "primeira-senha");
    ::setenv("RELPTEST_DB_PASSWORD", "segunda-senha", 1);
    EXPECT_EQ(rtl::EnvValue("RELPTEST_DB_PASSWORD"), "segunda-senha");
    rtl::SealSecretEnvironment();
    EXPECT_STREQ(std::getenv("RELPTEST_DB_PASSWORD"), "");
    EXPECT_EQ(rtl::EnvValue("RELPTEST_DB_PASSWORD"), "segunda-senha");
    ::unsetenv("RELPTEST_DB_PASSWORD");
    EXPECT_EQ(rtl::EnvValue("RELPTEST_DB_PASSWORD"), "");
    ::unsetenv("relptest_secret_key");
    ::unsetenv("RELPTEST_PLAIN");
}

}  // namespace
