// The sealed secrets: one anonymous mapping (no dump, locked when the system allows) holding
// "NAME=value" records, with the address each value had in the environment so a later setenv wins.
#include "platform/rtl/secret_env.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "platform/rtl/child_process.h"

extern char** environ;

namespace rtl {
namespace {

struct Sealed {
    std::string_view name, value;  // both inside the mapping
    const char* blanked = nullptr;  // where the value was in the environment block
};

class SecretStore {
public:
    ~SecretStore() {
        if (base_) {
            std::memset(base_, 0, size_);
            ::munmap(base_, size_);
        }
    }
    std::mutex mutex;
    std::vector<Sealed> items;

    // Copies the text into the mapping (grown by a fresh one, the old one wiped) and returns it.
    std::string_view Keep(std::string_view text) {
        if (used_ + text.size() > size_) Grow(used_ + text.size());
        char* at = base_ + used_;
        std::memcpy(at, text.data(), text.size());
        used_ += text.size();
        return {at, text.size()};
    }

private:
    void Grow(size_t need) {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t size = (need * 2 + page - 1) / page * page;
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, size, MADV_DONTDUMP);
        (void)::mlock(p, size);  // best effort: without the right to lock, the page may be swapped
        char* fresh = static_cast<char*>(p);
        if (base_) {
            std::memcpy(fresh, base_, used_);
            for (Sealed& s : items) {
                s.name = {fresh + (s.name.data() - base_), s.name.size()};
                s.value = {fresh + (s.value.data() - base_), s.value.size()};
            }
            std::memset(base_, 0, size_);
            ::munmap(base_, size_);
        }
        base_ = fresh;
        size_ = size;
    }
    char* base_ = nullptr;
    size_t size_ = 0, used_ = 0;
};

SecretStore& Store() {
    static SecretStore store;
    return store;
}

}  // namespace

void SealSecretEnvironment() {
    SecretStore& store = Store();
    std::lock_guard lock(store.mutex);
    for (char** e = environ; e && *e; ++e) {
        char* eq = std::strchr(*e, '=');
        if (!eq || !IsSecretVariable(std::string_view(*e, static_cast<size_t>(eq - *e)))) continue;
        char* value = eq + 1;
        const size_t length = std::strlen(value);
        if (length == 0) continue;  // nothing to hide (also what an earlier call left)
        // One record, so that a growth of the mapping cannot move the name away from the value.
        const size_t nameLength = static_cast<size_t>(eq - *e);
        const std::string_view record = store.Keep(std::string_view(*e, nameLength + 1 + length));
        const std::string_view name = record.substr(0, nameLength), kept = record.substr(nameLength + 1);
        bool replaced = false;
        for (Sealed& s : store.items)
            if (s.name == name) s = {s.name, kept, value}, replaced = true;
        if (!replaced) store.items.push_back({name, kept, value});
        // Blanked through a volatile pointer so the stores are not dropped as dead.
        volatile char* v = value;
        for (size_t i = 0; i < length; ++i) v[i] = '\0';
    }
}

std::string EnvValue(const char* name) {
    const char* now = std::getenv(name);
    SecretStore& store = Store();
    std::lock_guard lock(store.mutex);
    for (const Sealed& s : store.items)
        if (s.name == name && now == s.blanked) return std::string(s.value);
    return now ? now : "";
}

}  // namespace rtl
