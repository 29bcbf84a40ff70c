// The standard controls the forms are built from: label, edit, memo, buttons, check and radio
// controls, combo box, containers (panel, group box, tool bar, page control), bevel and
// image. Each keeps all its state here; drawing reads it (render.h).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace ui {

class Label : public Control {
public:
    explicit Label(Component* owner = nullptr) : Control(owner) { Height = 13; Width = 40; }
    const char* ClassName() const override { return "TLabel"; }
    ui::Alignment Alignment = ui::Alignment::Left;
    bool AutoSize = true, WordWrap = false, Transparent = true;
    Control* FocusControl = nullptr;
    bool SetProperty(const std::string& name, const std::string& value) override;
    void ResolveReferences(Component& root) override;

private:
    std::string focusName_;
};

// Single-line edit: text with a caret and a selection (byte offsets into the UTF-8 text, moved
// by whole characters), clipboard keys, MaxLength and ReadOnly. Refused keys sound the beep.
class Edit : public Control {
public:
    explicit Edit(Component* owner = nullptr);
    const char* ClassName() const override { return "TEdit"; }
    bool AcceptsFocus() const override { return true; }

    int MaxLength = 0;  // 0: no limit (characters)
    bool ReadOnly = false;
    bool AutoSelect = true;
    ui::Alignment Alignment = ui::Alignment::Left;
    char32_t PasswordChar = 0;

    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    void SetSelStart(int pos);  // clears the selection
    void SetSelLength(int len);
    void SelectAll();
    void ClearSelection();
    std::string SelText() const;
    void SetSelText(const std::string& s);  // replaces the selection and puts the caret after it
    // The caret is at one end of the selection; Shift with a move key or a drag moves that end
    // and keeps the other (the anchor).
    int CaretPos() const { return caretAtStart_ ? selStart_ : selStart_ + selLength_; }
    void MoveCaret(int pos, bool extend);
    void SelectWordAt(int pos);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    void SetText(const std::string& s) override;  // caret to the end, no selection
    bool TextIsValue() const override { return true; }
    std::string DisplayText() const override;

    void DoEnter() override;
    void KeyDownDefault(Key& key, unsigned shift) override;
    void KeyPressDefault(char32_t& key) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    // A press places the caret (Shift: extends the selection), a double click selects a word,
    // a drag selects.
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;
    void MouseMove(unsigned shift, int x, int y) override;
    void MouseUp(MouseButton button, unsigned shift, int x, int y) override;

protected:
    // True once after the focus came by a press of the mouse (the press that brought it asks).
    bool TakeMouseFocus() {
        bool f = mouseFocus_;
        mouseFocus_ = false;
        return f;
    }
    // Inserts typed text at the caret (subclasses filter before).
    virtual void InsertTyped(const std::string& s);
    void SetTextKeepCaret(const std::string& s);  // changes text, keeps caret clamped
    int CharCount() const;
    int selStart_ = 0, selLength_ = 0;
    bool caretAtStart_ = false;
    bool dragging_ = false;
    bool mouseFocus_ = false;
};

// Multi-line edit; lines are separated by '\n' in Text. Enter breaks the line when WantReturns.
// It shows the lines from ScrollTop (pixels of its wrapped text) on; the caret stays in view as
// a person types and moves it, the wheel scrolls, and ScrollBars=vertical (or both) draws a bar
// that works with the mouse (memo.cpp).
class Memo : public Edit {
public:
    explicit Memo(Component* owner = nullptr);
    const char* ClassName() const override { return "TMemo"; }
    bool WantReturns = true, WordWrap = true;
    std::string ScrollBars = "none";
    bool HasVerticalBar() const;

    std::vector<std::string> Lines() const;
    int LineCount() const { return static_cast<int>(Lines().size()); }
    void SetLines(const std::vector<std::string>& lines);
    void AddLine(const std::string& line);
    void Clear() { SetText(""); }

    void SetText(const std::string& s) override;  // the view stays, within the new text
    // The first pixel row shown; a caret that moved is brought into view when this is next asked
    // (the painter asks), so typing a long text measures it once rather than at every key.
    int ScrollTop() const;
    void SetScrollTop(int pixels);  // clamped to the text's height
    void ScrollCaretIntoView() { followCaret_ = true; }

    void KeyDownDefault(Key& key, unsigned shift) override;
    void KeyPressDefault(char32_t& key) override;
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;
    void MouseMove(unsigned shift, int x, int y) override;
    void MouseUp(MouseButton button, unsigned shift, int x, int y) override;
    bool MouseWheel(unsigned shift, int delta, int x, int y) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool SetListProperty(const std::string& name, const std::vector<std::string>& values) override;

private:
    // The caret one line up or down, at the same column.
    void LineUpDown(bool up, bool extend);
    mutable int scrollTop_ = 0;
    mutable bool followCaret_ = false, clampScroll_ = false;
    int thumbGrab_ = -1;  // where the dragged thumb was taken, -1 when none is dragged
};

class Button : public Control {
public:
    explicit Button(Component* owner = nullptr);
    const char* ClassName() const override { return "TButton"; }
    bool AcceptsFocus() const override { return true; }
    int ModalResult = mrNone;  // set on the form when clicked
    bool Default = false, Cancel = false;
    void Click() override;
    void KeyPressDefault(char32_t& key) override;  // Space clicks
    bool SetProperty(const std::string& name, const std::string& value) override;
    // Pressed while the mouse holds it; a release over the button clicks it.
    bool Pressed() const { return pressed_; }
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;
    void MouseMove(unsigned shift, int x, int y) override;
    void MouseUp(MouseButton button, unsigned shift, int x, int y) override;

private:
    bool pressed_ = false;
};

// A tool-bar button that never takes the focus: clicking it leaves the focused field focused,
// so that field's OnExit runs only if the handler clears the form's active control.
class SpeedButton : public Control {
public:
    explicit SpeedButton(Component* owner = nullptr);
    const char* ClassName() const override { return "TSpeedButton"; }
    bool Flat = true, Down = false;
    int GroupIndex = 0;
    int ModalResult = mrNone;
    std::string Glyph;  // picture file name, drawn when present
    void Click() override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool Pressed() const { return pressed_; }
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;
    void MouseMove(unsigned shift, int x, int y) override;
    void MouseUp(MouseButton button, unsigned shift, int x, int y) override;

private:
    bool pressed_ = false;
};

class CheckBox : public Control {
public:
    explicit CheckBox(Component* owner = nullptr);
    const char* ClassName() const override { return "TCheckBox"; }
    bool AcceptsFocus() const override { return true; }
    bool Checked() const { return checked_; }
    // Changing the state clicks the box (its OnClick runs), as the framework does.
    void SetChecked(bool v);
    void Click() override;  // toggles
    void KeyPressDefault(char32_t& key) override;  // Space toggles
    bool SetProperty(const std::string& name, const std::string& value) override;

private:
    bool checked_ = false;
};

class RadioButton : public Control {
public:
    explicit RadioButton(Component* owner = nullptr);
    const char* ClassName() const override { return "TRadioButton"; }
    bool AcceptsFocus() const override { return true; }
    bool Checked() const { return checked_; }
    void SetChecked(bool v);  // checking one clears its siblings under the same parent
    void Click() override;
    bool SetProperty(const std::string& name, const std::string& value) override;

private:
    bool checked_ = false;
};

// Shared by the radio group and the combo box: a list of item texts with a selected index.
class ItemList {
public:
    std::vector<std::string> Items;
    std::vector<std::string> Values;  // optional value per item (radio groups with values)
    int IndexOf(const std::string& text) const;
};

class RadioGroup : public Control, public ItemList {
public:
    explicit RadioGroup(Component* owner = nullptr);
    const char* ClassName() const override { return "TRadioGroup"; }
    bool AcceptsFocus() const override { return true; }
    int Columns = 1;
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);  // by code: no event
    // By the user: selects and fires OnClick, then OnChange.
    void Choose(int i);
    std::string Value() const;  // the selected item's value (or its text), "" when none
    void KeyDownDefault(Key& key, unsigned shift) override;
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;  // chooses the item
    void MouseUp(MouseButton, unsigned, int, int) override {}
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool SetListProperty(const std::string& name, const std::vector<std::string>& values) override;

private:
    int itemIndex_ = -1;
};

enum class ComboStyle { DropDown, DropDownList };

class ComboBox : public Control, public ItemList {
public:
    explicit ComboBox(Component* owner = nullptr);
    const char* ClassName() const override { return "TComboBox"; }
    bool TextIsValue() const override { return true; }
    bool AcceptsFocus() const override { return true; }
    ComboStyle Style = ComboStyle::DropDown;
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);  // by code: text follows, no event
    void Choose(int i);        // by the user: fires OnChange then OnClick
    void KeyDownDefault(Key& key, unsigned shift) override;
    void KeyPressDefault(char32_t& key) override;  // typing only in the DropDown style

    // The drop-down list: opened by a press on the box, Alt+Down or F4; while it is open Up and
    // Down move its highlight, Enter or a click chooses, Escape closes it.
    static constexpr int kDropDownCount = 8;
    bool DroppedDown() const { return dropped_; }
    void SetDroppedDown(bool open);
    int HotIndex() const { return hot_; }
    int ListTop() const { return listTop_; }
    void ChooseFromList(int i);
    void HotTrack(int i) { if (dropped_ && i >= 0) SetHot(i); }  // the pointer over an item
    void ScrollList(int rows);  // the open list's first item shown moves by rows
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;
    void MouseUp(MouseButton, unsigned, int, int) override {}
    bool MouseWheel(unsigned shift, int delta, int x, int y) override;
    bool DoExit() override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool SetListProperty(const std::string& name, const std::vector<std::string>& values) override;

private:
    void SetHot(int i);
    int itemIndex_ = -1;
    bool dropped_ = false;
    int hot_ = -1, listTop_ = 0;
};

class Panel : public Control {
public:
    using Control::Control;
    const char* ClassName() const override { return "TPanel"; }
    bool Bevel = true;
    ui::Alignment Alignment = ui::Alignment::Center;
    bool SetProperty(const std::string& name, const std::string& value) override;
};

class GroupBox : public Control {
public:
    using Control::Control;
    const char* ClassName() const override { return "TGroupBox"; }
};

// Tool bar: children without an explicit place are laid out left to right in creation order.
class ToolBar : public Control {
public:
    using Control::Control;
    const char* ClassName() const override { return "TToolBar"; }
    int ButtonWidth = 70, ButtonHeight = 26;
    bool SetProperty(const std::string& name, const std::string& value) override;
};

// Divider of a tool bar.
class ToolButton : public Control {
public:
    explicit ToolButton(Component* owner = nullptr);
    const char* ClassName() const override { return "TToolButton"; }
};

class Bevel : public Control {
public:
    using Control::Control;
    const char* ClassName() const override { return "TBevel"; }
};

class Image : public Control {
public:
    using Control::Control;
    const char* ClassName() const override { return "TImage"; }
    std::string Picture;  // PNG file name; drawn when readable
    bool Stretch = false, Center = false;
    bool SetProperty(const std::string& name, const std::string& value) override;
};

class TabSheet : public Control {
public:
    using Control::Control;
    const char* ClassName() const override { return "TTabSheet"; }
    bool TabVisible = true;
};

// Page control: its tab sheets are its children; only the active one is visible.
class PageControl : public Control {
public:
    explicit PageControl(Component* owner = nullptr);
    const char* ClassName() const override { return "TPageControl"; }
    bool AcceptsFocus() const override { return true; }
    std::vector<TabSheet*> Pages() const;
    int ActivePageIndex() const { return active_; }
    void SetActivePageIndex(int i);  // by code: no event
    void Choose(int i);              // by the user: OnChanging may not veto here; fires OnChange
    void KeyDownDefault(Key& key, unsigned shift) override;  // Ctrl+Tab walks the pages
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;  // a press on a tab
    bool SetProperty(const std::string& name, const std::string& value) override;
    void ResolveReferences(Component& root) override;

private:
    int active_ = 0;
};

}  // namespace ui
