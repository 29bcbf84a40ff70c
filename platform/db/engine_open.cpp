// The registry of engines: which engine a connection string names, and where it comes from. The
// embedded engine is linked into this library; the server engine is a library of its own beside
// it, loaded the first time a server's connection string is opened, so that only a program that
// opens a server ever maps libpq.
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/db/engine.h"
#include "platform/db/engine_registry.h"
#include "platform/db/errors.h"

namespace db {

namespace sqlite {
const EngineEntry& Entry();  // sqlite/engine.cpp
}  // namespace sqlite

namespace {

constexpr const char* kServerLibrary = "librelpg.so";
constexpr const char* kServerEntry = "relp_postgres_engine";

// The server engine's entry, its library loaded from the folder this library was loaded from (and
// kept loaded: its engines' code lives there). Throws DatabaseError when it cannot be loaded.
const EngineEntry& ServerEntry() {
    static std::once_flag once;
    static const EngineEntry* entry = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        Dl_info self{};
        std::string path = kServerLibrary;
        if (dladdr(reinterpret_cast<void*>(&ServerEntry), &self) && self.dli_fname)
            path = (std::filesystem::path(self.dli_fname).parent_path() / kServerLibrary).string();
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            failure = why ? why : path;
            return;
        }
        auto fn = reinterpret_cast<RelpEngineEntryFn>(dlsym(lib, kServerEntry));
        if (!fn) {
            failure = path + ": " + kServerEntry;
            return;
        }
        entry = fn();
    });
    if (!entry) throw DatabaseError("O motor do servidor de banco de dados não pôde ser carregado: " + failure);
    return *entry;
}

// The engines, in the order a connection string is offered to them.
struct Kind {
    bool (*names)(const std::string& connection);
    const EngineEntry& (*entry)();
};
const Kind kEngines[] = {
    {[](const std::string& c) { return IsServerConnectionString(c); }, &ServerEntry},
    {[](const std::string&) { return true; }, &sqlite::Entry},  // a file's path, or ":memory:"
};

const Kind& KindOf(const std::string& connection) {
    for (const Kind& k : kEngines)
        if (k.names(connection)) return k;
    return kEngines[std::size(kEngines) - 1];
}

}  // namespace

bool IsServerConnectionString(const std::string& connection) {
    return connection.rfind("postgresql://", 0) == 0 || connection.rfind("postgres://", 0) == 0 ||
           connection.find('=') != std::string::npos;
}

std::string DatabaseFile(const std::string& connection) {
    return connection == ":memory:" || IsServerConnectionString(connection) ? std::string() : connection;
}

std::string ShownConnection(const std::string& connection) {
    try {
        return KindOf(connection).entry().shown(connection);
    } catch (const DatabaseError&) {
        // an engine that cannot be loaded is named without the string, which may carry anything
        return "(servidor de banco de dados)";
    }
}

std::unique_ptr<Engine> OpenEngine(const std::string& connection, const EngineOptions& options) {
    return KindOf(connection).entry().open(connection, options);
}

}  // namespace db
