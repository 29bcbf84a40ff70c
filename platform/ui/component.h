// ui::Component: the base of everything a form or the application owns. An owner frees what it
// owns in reverse creation order; a component freed by other code leaves its owner's list first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/names.h"

namespace ui {

class Component;
class Form;

using NotifyEvent = std::function<void(Component* sender)>;

class Component {
public:
    explicit Component(Component* owner = nullptr);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    std::string Name;
    int Tag = 0;

    virtual const char* ClassName() const { return "TComponent"; }

    Component* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(owned_.size()); }
    Component* Components(int i) const { return owned_.at(static_cast<size_t>(i)).get(); }
    // The owned component of that name (case-insensitive), searched in owned components' owned
    // components too; nullptr when there is none.
    Component* FindComponent(std::string_view name) const;
    template <class T>
    T* Find(std::string_view name) const { return dynamic_cast<T*>(FindComponent(name)); }

    // Moves the component to another owner (nullptr: no owner; the caller then frees it).
    void SetOwner(Component* owner);
    // Frees every owned component, last created first.
    void DestroyComponents();

    // Set by the form loader and the translator; false when the class has no such property.
    virtual bool SetProperty(const std::string& name, const std::string& value);
    virtual bool SetListProperty(const std::string& name, const std::vector<std::string>& values);
    // Called once every component of a form's data exists, to resolve names of other components.
    virtual void ResolveReferences(Component& root) {}
    // Events of a class's own that form data may bind (beyond the standard ones).
    virtual bool BindCustomEvent(const std::string& event, const NotifyEvent& fn) { return false; }

    // The form this component belongs to (its owner chain), or nullptr.
    Form* OwnerForm() const;

    // Runs before the destructors, while the object is still whole (OnDestroy handlers).
    virtual void BeforeDestruction() {}

    // Registers a callback run when this component is freed (weak references clear themselves).
    int AddFreeNotification(std::function<void()> fn);
    void RemoveFreeNotification(int id);

private:
    friend void Free(Component* c);
    void Adopt(Component* child);
    void Unlink(Component* child);
    Component* owner_ = nullptr;
    std::vector<std::unique_ptr<Component>> owned_;
    std::vector<std::pair<int, std::function<void()>>> freeNotifications_;
    int nextNotification_ = 1;
    bool destroying_ = false;
};

// Frees a component: BeforeDestruction, then the destructor (which leaves the owner's list).
void Free(Component* c);

struct ComponentFreer {
    void operator()(Component* c) const { Free(c); }
};
// Ownership of a component that has no owner.
template <class T>
using Owned = std::unique_ptr<T, ComponentFreer>;

// Creates a component owned by `owner` (or by nobody).
template <class T, class... A>
T* Create(Component* owner, A&&... args) { return new T(owner, std::forward<A>(args)...); }

// Case-insensitive comparison of ASCII names.
using rtl::SameName;

}  // namespace ui
