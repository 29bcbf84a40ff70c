// Form data: the component tree of a form as text, kept in a data file next to the form's code.
//
//   # a comment
//   TForm F_Exemplo Caption="Exemplo" Width=300 Height=120 KeyPreview=true
//     TPanel Panel1 Align=top Height=37
//       TSpeedButton B_Sair Caption="&Sair" Hint="Fechar a janela" OnClick=B_SairClick
//     TQuery Q_Lista DatabaseName=Data_Base
//       SQL:
//         select *
//         from dravo.config_dravo
//
// One component a line: class, name, then Property=Value pairs (a value with blanks is quoted;
// \" and \\ escape inside quotes). Indentation makes a line the child of the line above it with
// less indentation: a control's parent, a menu item's menu, a column's grid. A line "Prop:" opens
// a list property (Items, Lines, SQL, Values) whose items are the more indented lines below it,
// taken verbatim. The first line is the form itself. A line naming a component the form already
// has changes that component (a descendant's data over its base's). Events name handlers that
// the form bound beforehand (Form::Bind and friends).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/form.h"

namespace ui {

using ComponentFactory = std::function<Component*(Component* owner)>;
// Adds a class that form data may name (the frame registers its own controls this way).
void RegisterComponentClass(const std::string& className, ComponentFactory factory);

// Applies form data to a form (or data module: events then need a handler form, `handlers`).
// Throws std::invalid_argument naming the line on any fault.
void LoadFormData(Component& root, std::string_view data, Form* handlers = nullptr);
inline void LoadFormData(Form& form, const unsigned char* data) {
    LoadFormData(static_cast<Component&>(form), std::string_view(reinterpret_cast<const char*>(data)), &form);
}

}  // namespace ui
