// TObject, the base of every object that a string list can hold or the class registry can create,
// and the process-wide registry of classes by name with their published methods, so that code can
// create an object and call one of its operations knowing only the names.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exception.h"

namespace rtl {

class TObject {
public:
    virtual ~TObject() = default;
};

// Changes with every change to the registry (a class entered or removed, a method published), so a
// caller may keep what it looked up as long as the number it saw then still holds.
std::uint64_t RegistryGeneration();
void RegistryChanged();

class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};

// A registered class: its name, how to create an instance, its parent and its published methods.
// A published method is a callable whose first argument is the instance: R(TObject&, Args...).
class TClass {
public:
    using Factory = std::function<std::unique_ptr<TObject>()>;

    TClass(std::string name, Factory create, const TClass* parent = nullptr);

    const std::string& ClassName() const { return name_; }
    const TClass* ClassParent() const { return parent_; }
    std::unique_ptr<TObject> Create() const { return create_(); }

    template <class R, class... A>
    TClass& Publish(const std::string& name, std::function<R(TObject&, A...)> fn) {
        methods_[name] = std::move(fn);
        RegistryChanged();
        return *this;
    }
    template <class T, class R, class... A>
    TClass& Publish(const std::string& name, R (T::*m)(A...)) {
        return Publish<R, A...>(name, std::function<R(TObject&, A...)>(
                                          [m](TObject& o, A... a) -> R { return (dynamic_cast<T&>(o).*m)(std::forward<A>(a)...); }));
    }
    template <class T, class R, class... A>
    TClass& Publish(const std::string& name, R (T::*m)(A...) const) {
        return Publish<R, A...>(name, std::function<R(TObject&, A...)>(
                                          [m](TObject& o, A... a) -> R { return (dynamic_cast<const T&>(o).*m)(std::forward<A>(a)...); }));
    }

    // Publishes any callable under an explicit signature: PublishFn<std::string(TObject&)>("X", lambda).
    template <class Sig, class F>
    TClass& PublishFn(const std::string& name, F&& fn) {
        methods_[name] = std::function<Sig>(std::forward<F>(fn));
        RegistryChanged();
        return *this;
    }

    // The published method of that exact name, searched in this class and then its parents;
    // nullptr when there is none. Sig is R(TObject&, Args...); a method of that name with another
    // signature is a programming error and raises.
    template <class Sig>
    const std::function<Sig>* MethodAddress(std::string_view name) const {
        const std::any* m = FindMethod(name);
        if (!m) return nullptr;
        if (const auto* fn = std::any_cast<std::function<Sig>>(m)) return fn;
        throw Exception("O método " + std::string(name) + " de " + name_ + " não tem a assinatura esperada");
    }
    bool HasMethod(std::string_view name) const { return FindMethod(name) != nullptr; }
    std::vector<std::string> MethodNames() const;  // own methods, by name

private:
    const std::any* FindMethod(std::string_view name) const;

    std::string name_;
    Factory create_;
    const TClass* parent_;
    std::map<std::string, std::any, std::less<>> methods_;
};

// Enters a class under its name (exact, case kept) and returns it for publishing its methods.
// A second class under a name already taken raises; a library that registers classes removes them
// with UnRegisterClass before it is unloaded, as their code goes with it.
TClass& RegisterClass(std::string name, TClass::Factory create, const TClass* parent = nullptr);
void UnRegisterClass(std::string_view name);
// nullptr when no class of that exact name is registered.
const TClass* FindClass(std::string_view name);
// As FindClass, but raises EClassNotFound "Classe <name> não encontrada".
const TClass& GetClass(std::string_view name);

// The published method of a registered class, or nullptr when the class or the method is missing.
template <class Sig>
const std::function<Sig>* MethodAddress(std::string_view className, std::string_view methodName) {
    const TClass* cls = FindClass(className);
    return cls ? cls->template MethodAddress<Sig>(methodName) : nullptr;
}

}  // namespace rtl
