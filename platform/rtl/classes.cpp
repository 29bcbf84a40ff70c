// The class registry: one map by name in the platform runtime, shared by every library loaded.
#include "platform/rtl/classes.h"

#include <atomic>

namespace rtl {
namespace {

// As a function-local static, the map is built on first call, so a registration made during
// another file's static initialisation finds it ready.
std::map<std::string, std::unique_ptr<TClass>, std::less<>>& Registry() {
    static std::map<std::string, std::unique_ptr<TClass>, std::less<>> registry;
    return registry;
}

// Starts at 1 and only ever grows; the atomic lets readers load it without a lock.
std::atomic<std::uint64_t> gGeracao{1};

}  // namespace

std::uint64_t RegistryGeneration() { return gGeracao.load(std::memory_order_acquire); }
void RegistryChanged() { gGeracao.fetch_add(1, std::memory_order_acq_rel); }

TClass::TClass(std::string name, Factory create, const TClass* parent)
    : name_(std::move(name)), create_(std::move(create)), parent_(parent) {}

const std::any* TClass::FindMethod(std::string_view name) const {
    // Walks from this class up the parent chain; a method in a nearer class hides a parent's
    // method of the same name.
    for (const TClass* c = this; c; c = c->parent_) {
        auto it = c->methods_.find(name);
        if (it != c->methods_.end()) return &it->second;
    }
    return nullptr;
}

std::vector<std::string> TClass::MethodNames() const {
    std::vector<std::string> names;
    // Parents' methods are left out; the map's ordering returns the names sorted.
    for (const auto& [name, fn] : methods_) names.push_back(name);
    return names;
}

TClass& RegisterClass(std::string name, TClass::Factory create, const TClass* parent) {
    if (name.empty() || !create) throw Exception("Classe sem nome ou sem construtor não pode ser registrada");
    auto& reg = Registry();
    // A duplicate name raises before anything is built, so the registry stays unchanged.
    if (reg.count(name)) throw Exception("Uma classe com o nome " + name + " já está registrada");
    auto cls = std::make_unique<TClass>(name, std::move(create), parent);
    // The reference is taken before ownership moves into the map; the map holds the pointer, so
    // the object keeps its address.
    TClass& ref = *cls;
    reg.emplace(std::move(name), std::move(cls));
    RegistryChanged();
    return ref;
}

void UnRegisterClass(std::string_view name) {
    auto& reg = Registry();
    auto it = reg.find(name);
    if (it != reg.end()) {
        // Erasing destroys the TClass, so pointers from FindClass stop referring to it; the
        // generation bump tells cached callers. An unknown name changes nothing and does not bump
        // it.
        reg.erase(it);
        RegistryChanged();
    }
}

const TClass* FindClass(std::string_view name) {
    auto& reg = Registry();
    auto it = reg.find(name);
    // The transparent comparator std::less<> lets a string_view be looked up without building a
    // std::string.
    return it == reg.end() ? nullptr : it->second.get();
}

const TClass& GetClass(std::string_view name) {
    const TClass* cls = FindClass(name);
    if (!cls) throw EClassNotFound("Classe " + std::string(name) + " não encontrada");
    return *cls;
}

}  // namespace rtl
