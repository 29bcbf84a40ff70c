// The run-time side of the members the build generates from a form's data (<Class>_members.h): each
// member is found by name and class once the data is loaded. A component the data lacks is an
// error, unless the caller named it among those its edition removes (then the member stays null).
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/exception.h"
#include "platform/ui/component.h"

namespace ui {

using AbsentComponents = std::vector<std::string>;

template <class T>
void BindMember(const Component& form, T*& member, const char* name, const AbsentComponents& absent) {
    member = nullptr;
    Component* c = form.FindComponent(name);
    if (!c) {
        for (const auto& a : absent)
            if (SameName(a, name)) return;
        throw rtl::Exception(std::string("Componente ausente nos dados do formulário: ") + name);
    }
    member = dynamic_cast<T*>(c);
    if (!member)
        throw rtl::Exception(std::string("O componente ") + name + " dos dados do formulário é um " + c->ClassName() +
                             ", não o esperado pelo código do formulário");
}

}  // namespace ui
