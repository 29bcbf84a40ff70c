// One report library loaded with dlopen: symbols bound by name, unloaded when the object goes.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace host {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PluginLibrary {
public:
    // Loads with every symbol resolved now; HostError with the loader's message on failure.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& Path() const { return path_; }
    // The export of that name, or nullptr.
    void* Symbol(const std::string& name) const;
    // Why name is no function this library exports itself (the loader also finds the names of the
    // libraries it depends on, the C library's among them), or empty when it is one.
    std::string OwnFunctionFault(const std::string& name) const;
    // The export of that name; HostError naming it when the library lacks it.
    template <class Fn>
    Fn Bind(const std::string& name) const {
        void* p = Symbol(name);
        if (!p) throw HostError("a biblioteca " + path_ + " não exporta " + name);
        return reinterpret_cast<Fn>(p);
    }

private:
    PluginLibrary(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}
    std::string path_;
    void* handle_;
};

}  // namespace host
