// Ownership of components: the owner holds them in creation order and frees them in reverse.
#include "platform/ui/component.h"

#include <algorithm>

#include "platform/ui/form.h"

namespace ui {

Component::Component(Component* owner) {
    // Ownership is taken before the derived constructors run; the owner holds a unique_ptr, so
    // deleting the owner deletes this component too.
    if (owner) owner->Adopt(this);
}

Component::~Component() {
    // The flag makes a Free of this object during teardown return early; notifications are moved
    // out before running, so a callback that adds or removes one cannot disturb the loop.
    destroying_ = true;
    DestroyComponents();
    auto notes = std::move(freeNotifications_);
    for (auto& n : notes) n.second();
    if (owner_) owner_->Unlink(this);
}

void Component::Adopt(Component* child) {
    child->owner_ = this;
    owned_.emplace_back(child);
}

void Component::Unlink(Component* child) {
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
        if (it->get() == child) {
            // release() gives up the pointer, so the erase does not delete a child that is already
            // being destroyed or only moving to another owner.
            it->release();
            owned_.erase(it);
            break;
        }
    }
    child->owner_ = nullptr;
}

void Component::SetOwner(Component* owner) {
    if (owner_ == owner) return;
    if (owner_) owner_->Unlink(this);
    if (owner) owner->Adopt(this);
}

void Component::DestroyComponents() {
    while (!owned_.empty()) Free(owned_.back().get());
}

Component* Component::FindComponent(std::string_view name) const {
    // Direct children are checked before any grandchild, then each child's subtree in turn.
    for (auto& c : owned_)
        if (SameName(c->Name, name)) return c.get();
    for (auto& c : owned_)
        if (auto* f = c->FindComponent(name)) return f;
    return nullptr;
}

bool Component::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "Name")) { Name = value; return true; }
    if (SameName(name, "Tag")) { Tag = std::stoi(value); return true; }
    return false;
}

bool Component::SetListProperty(const std::string&, const std::vector<std::string>&) { return false; }

Form* Component::OwnerForm() const {
    // The walk starts at this component, so a form returns itself.
    for (const Component* c = this; c; c = c->owner_)
        if (auto* f = dynamic_cast<const Form*>(c)) return const_cast<Form*>(f);
    return nullptr;
}

int Component::AddFreeNotification(std::function<void()> fn) {
    freeNotifications_.emplace_back(nextNotification_, std::move(fn));
    // Ids start at 1 and only grow, so an id is never reused.
    return nextNotification_++;
}

void Component::RemoveFreeNotification(int id) {
    std::erase_if(freeNotifications_, [id](auto& p) { return p.first == id; });
}

void Free(Component* c) {
    // BeforeDestruction runs before delete, while derived overrides are still reachable, which a
    // virtual call from the base destructor would not allow.
    if (!c || c->destroying_) return;
    c->destroying_ = true;
    c->BeforeDestruction();
    delete c;
}

}  // namespace ui
