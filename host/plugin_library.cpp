// dlopen / dlsym / dlclose behind PluginLibrary.
#include "host/plugin_library.h"

#include <dlfcn.h>

namespace host {

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path) {
    // A bare file name means the file in the current folder, not a search of the system's paths.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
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

}  // namespace host
