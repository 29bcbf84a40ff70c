// dlopen / dlsym / dlclose behind PluginLibrary.
#include "host/plugin_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace host {

// RTLD_NOW makes an unresolved symbol fail here, with the loader's message, rather than at a later
// call; RTLD_LOCAL keeps this library's symbols out of the lookup of libraries loaded after it.
std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path) {
    // A bare file name means the file in the current folder, not a search of the system's paths.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror is read at once, as the next dl call would replace its message; a null message
        // becomes the generic text.
        const char* why = ::dlerror();
        throw HostError("não foi possível carregar a biblioteca " + path + ": " + (why ? why : "erro desconhecido"));
    }
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(path, h));
}

PluginLibrary::~PluginLibrary() {
    if (handle_) ::dlclose(handle_);
}

void* PluginLibrary::Symbol(const std::string& name) const {
    ::dlerror();
    return ::dlsym(handle_, name.c_str());
}

std::string PluginLibrary::OwnFunctionFault(const std::string& name) const {
    void* p = Symbol(name);
    if (!p) return "a biblioteca " + path_ + " não exporta " + name;
    // dlsym also finds names from the libraries this one depends on, so the address is traced back
    // to the link map that holds it and compared with this library's own map.
    link_map* own = nullptr;
    if (::dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return "a biblioteca " + path_ + " não pôde ser examinada";
    Dl_info info{};
    link_map* where = nullptr;
    if (::dladdr1(p, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) == 0 || where != own)
        return name + " não é exportação da biblioteca " + path_ + ", mas de outra biblioteca do processo";
    // The symbol entry covering the address must be a function whose name is exactly the one asked
    // for, which refuses an address that lies inside some other symbol.
    ElfW(Sym)* sym = nullptr;
    if (::dladdr1(p, &info, reinterpret_cast<void**>(&sym), RTLD_DL_SYMENT) == 0 || sym == nullptr ||
        ELF64_ST_TYPE(sym->st_info) != STT_FUNC || info.dli_sname == nullptr || name != info.dli_sname)
        return name + " não é uma função da biblioteca " + path_;
    return "";
}

}  // namespace host
