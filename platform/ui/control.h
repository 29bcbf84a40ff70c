// ui::Control: a visible element of a form with parent, position, caption or text, visibility,
// enabled state, tab order and the events every control has. Focus and key dispatch live in the
// form (form.h); a control only says whether it can take the focus and what its keys do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/keys.h"

namespace ui {

class PopupMenu;

using KeyEvent = std::function<void(Component* sender, Key& key, unsigned shift)>;
using KeyPressEvent = std::function<void(Component* sender, char32_t& key)>;

enum class Align { None, Top, Bottom, Left, Right, Client };
enum class Alignment { Left, Right, Center };

struct Font {
    std::string Name = "DejaVu Sans";
    int Size = 8;
    uint32_t Color = 0x000000;  // RGB
    bool Bold = false;
};

namespace color {
constexpr uint32_t Black = 0x000000, White = 0xFFFFFF, Navy = 0x000080, Gray = 0x808080,
                   BtnFace = 0xF0F0F0, Window = 0xFFFFFF, GrayText = 0x6D6D6D;
}

class Control : public Component {
public:
    explicit Control(Component* owner = nullptr);
    ~Control() override;
    const char* ClassName() const override { return "TControl"; }

    Control* Parent() const { return parent_; }
    void SetParent(Control* parent);
    const std::vector<Control*>& Children() const { return children_; }

    int Left = 0, Top = 0, Width = 75, Height = 25;
    ui::Align Align = ui::Align::None;
    std::string Hint;
    bool ShowHint = false;
    uint32_t Color = color::BtnFace;
    ui::Font Font;
    int Cursor = crDefault;
    int TabOrder = 0;
    bool TabStop = false;
    PopupMenu* Popup = nullptr;  // the control's popup menu (PopupMenu property)

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v) { visible_ = v; }
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v) { enabled_ = v; }
    // Visible and enabled up to the form.
    bool Showing() const;
    bool EnabledChain() const;

    // Caption and Text are one value, as in the framework the forms were written for.
    const std::string& Caption() const { return text_; }
    void SetCaption(const std::string& s) { SetText(s); }
    const std::string& Text() const { return text_; }
    // Only a control whose text is its value (an edit, a combo box) fires OnChange on a new text;
    // a new caption is no change of what the user entered.
    virtual void SetText(const std::string& s);
    virtual bool TextIsValue() const { return false; }
    // What a person sees in the control now (an edit may show a formatted value).
    virtual std::string DisplayText() const { return text_; }

    NotifyEvent OnClick, OnDblClick, OnEnter, OnExit, OnChange;
    KeyEvent OnKeyDown, OnKeyUp;
    KeyPressEvent OnKeyPress;

    // Whether this kind of control can hold the focus at all (speed buttons, labels, panels
    // cannot); CanFocus adds visibility and enabled state up the parent chain.
    virtual bool AcceptsFocus() const { return false; }
    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();  // through the form; may be vetoed by the control that has the focus

    virtual void Click();
    virtual void DblClick();
    // Focus notifications. DoExit returns false to keep the focus (the exit handler then does not run).
    virtual void DoEnter();
    virtual bool DoExit();
    // Default processing after the events had their say; may change or swallow the key.
    virtual void KeyDownDefault(Key& key, unsigned shift) {}
    virtual void KeyPressDefault(char32_t& key) {}
    // Mouse input in the control's own pixels (0,0 is its top-left corner). A second press of a
    // double click comes as MouseDown with ssDouble in shift. By default a left release over the
    // control clicks it and the second press of a double click double-clicks it, as for any
    // window; a control a person works otherwise overrides what it needs. MouseWheel's delta is
    // in notches (positive away from the user) and returns true when the control used it.
    virtual void MouseDown(MouseButton button, unsigned shift, int x, int y);
    virtual void MouseUp(MouseButton button, unsigned shift, int x, int y);
    virtual void MouseMove(unsigned shift, int x, int y) {}
    virtual bool MouseWheel(unsigned shift, int delta, int x, int y) { return false; }

    bool SetProperty(const std::string& name, const std::string& value) override;
    void ResolveReferences(Component& root) override;

protected:
    virtual void Changed();  // fires OnChange, except while the form is being loaded
    // The owner form is loading its data or texts: no handler may run yet.
    bool Loading() const;
    std::string text_;

private:
    Control* parent_ = nullptr;
    std::vector<Control*> children_;
    bool visible_ = true;
    bool enabled_ = true;
    std::string popupName_;
};

// Parses "True"/"False" and friends of form data.
bool ParseBool(const std::string& s);
uint32_t ParseColor(const std::string& s);

}  // namespace ui
