// Load, exit, unload and load again: the second load's registries equal the first's.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Loaded {
    void* handle = nullptr;
    std::string dump;
    int loads = 0;
};

Loaded LoadOnce() {
    Loaded l;
    l.handle = dlopen(RELP_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
        ADD_FAILURE() << dlerror();
        return l;
    }
    auto probe = reinterpret_cast<const char* (*)(int*)>(dlsym(l.handle, "relp_contracts_probe"));
    auto exit_fn = reinterpret_cast<void (*)()>(dlsym(l.handle, "relp_contracts_exit"));
    if (!probe || !exit_fn) {
        ADD_FAILURE() << "probe symbols missing";
        return l;
    }
    l.dump = probe(&l.loads);
    exit_fn();
    dlclose(l.handle);
    return l;
}

TEST(ContractsReload, SecondLoadGivesTheSameRegistries) {
    Loaded first = LoadOnce();
    Loaded second = LoadOnce();
    EXPECT_EQ(first.loads, 1);
    EXPECT_EQ(second.loads, 1);  // the library really went away in between
    ASSERT_FALSE(first.dump.empty());
    EXPECT_NE(first.dump.find("interface WSCargas.ICargas {84AE44A1-D31A-3469-0250-07F89224BC94}"), std::string::npos);
    // The type-registry entries of every module built: the cargo module's 765 and at least the
    // record types of the postal-code and invoice-query services.
    EXPECT_NE(first.dump.find("CepStruct"), std::string::npos);
    EXPECT_NE(first.dump.find("interface WSNFe.INFe {962A44B6-80C1-3A54-84D7-09A893F36BCC}"), std::string::npos);
    const size_t last = first.dump.rfind('\n');
    EXPECT_GE(std::stoul(first.dump.substr(last + 1)), 765u + 6u) << first.dump.substr(last);
    EXPECT_EQ(first.dump, second.dump);
}

}  // namespace
