// Behaviour of the standard controls: editing keys, clipboard, check and radio state, lists.
#include "platform/ui/controls.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/render.h"
#include "platform/rtl/utf8.h"

#include <cctype>
#include <cstdlib>

namespace ui {

namespace {
ui::Alignment ParseAlignment(const std::string& v) {
    // Case-insensitive; centre is accepted as center, and any other value throws.
    if (SameName(v, "right")) return ui::Alignment::Right;
    if (SameName(v, "center") || SameName(v, "centre")) return ui::Alignment::Center;
    if (SameName(v, "left")) return ui::Alignment::Left;
    throw std::invalid_argument("alinhamento desconhecido: " + v);
}
}  // namespace

// ---- Label
bool Label::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "Alignment")) Alignment = ParseAlignment(value);
    else if (SameName(name, "AutoSize")) AutoSize = ParseBool(value);
    else if (SameName(name, "WordWrap")) WordWrap = ParseBool(value);
    else if (SameName(name, "Transparent")) Transparent = ParseBool(value);
    else if (SameName(name, "FocusControl")) focusName_ = value;
    else return Control::SetProperty(name, value);
    return true;
}

void Label::ResolveReferences(Component& root) {
    Control::ResolveReferences(root);
    // Unlike PopupMenu, a FocusControl name that matches no control leaves the pointer null
    // without throwing, and the name is kept.
    if (!focusName_.empty()) FocusControl = root.Find<Control>(focusName_);
}

// ---- Edit
Edit::Edit(Component* owner) : Control(owner) {
    TabStop = true;
    Color = color::Window;
    Width = 121;
    Height = 21;
}

// The count is in bytes of the UTF-8 text, so selection positions are byte offsets; the key
// handlers step by utf8 boundaries to keep them on whole characters.
int Edit::CharCount() const { return static_cast<int>(text_.size()); }

void Edit::SetSelStart(int pos) {
    // Clamped to the text and collapses the selection: with "abc", SetSelStart(9) puts the caret
    // at 3.
    selStart_ = std::clamp(pos, 0, CharCount());
    selLength_ = 0;
    caretAtStart_ = false;
}

void Edit::SetSelLength(int len) {
    // Clamped to what follows the start: with "abcde" and start 2, SetSelLength(10) gives 3.
    selLength_ = std::clamp(len, 0, CharCount() - selStart_);
    caretAtStart_ = false;
}

void Edit::SelectAll() {
    selStart_ = 0;
    selLength_ = CharCount();
    caretAtStart_ = false;
}

void Edit::MoveCaret(int pos, bool extend) {
    pos = std::clamp(pos, 0, CharCount());
    if (!extend) { SetSelStart(pos); return; }
    // The anchor is the selection end opposite the caret. With start 2, length 3 and the caret at
    // the end, extending to 0 gives start 0, length 2, caret at start; extending then to 4 uses
    // anchor 2 and gives start 2, length 2.
    const int anchor = caretAtStart_ ? selStart_ + selLength_ : selStart_;
    selStart_ = std::min(anchor, pos);
    selLength_ = std::abs(pos - anchor);
    caretAtStart_ = pos < anchor;
}

namespace {
// Every byte of 0x80 or more counts as a word byte, so multibyte characters join words whole.
bool WordByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }
}  // namespace

void Edit::SelectWordAt(int pos) {
    size_t a = static_cast<size_t>(std::clamp(pos, 0, CharCount())), b = a;
    // With "ab cd" and pos 2 (the blank just behind "ab"), the step back lands on b and the
    // expansion selects "ab": start 0, length 2.
    if (a < text_.size() && !WordByte(static_cast<unsigned char>(text_[a])) && a > 0 &&
        WordByte(static_cast<unsigned char>(text_[a - 1])))
        --a, --b;  // just behind a word: that word
    if (a < text_.size() && WordByte(static_cast<unsigned char>(text_[a]))) {
        while (a > 0 && WordByte(static_cast<unsigned char>(text_[a - 1]))) --a;
        while (b < text_.size() && WordByte(static_cast<unsigned char>(text_[b]))) ++b;
    } else if (b < text_.size()) {
        b = rtl::utf8::NextBoundary(text_, b);  // on a blank or a sign: that character
    }
    selStart_ = static_cast<int>(a);
    selLength_ = static_cast<int>(b - a);
    caretAtStart_ = false;
}

void Edit::MouseDown(MouseButton button, unsigned shift, int x, int y) {
    // The focus is taken before the button is checked, so a right press focuses the edit too.
    TakeMouseFocus();
    if (button != MouseButton::Left) return;
    const int pos = EditOffsetAt(*this, x, y);
    // A double click selects the word and starts no drag; a press with Shift extends the selection
    // from its anchor.
    if (shift & ssDouble) {
        SelectWordAt(pos);
        DblClick();
        return;
    }
    MoveCaret(pos, (shift & ssShift) != 0);
    // While this is set, MouseMove extends the selection to the pointer; MouseUp clears it.
    dragging_ = true;
}

void Edit::MouseMove(unsigned, int x, int y) {
    if (dragging_) MoveCaret(EditOffsetAt(*this, x, y), true);
}

void Edit::MouseUp(MouseButton button, unsigned shift, int x, int y) {
    dragging_ = false;
    Control::MouseUp(button, shift, x, y);
}

void Edit::ClearSelection() { SetSelText(""); }

std::string Edit::SelText() const { return text_.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_)); }

void Edit::SetSelText(const std::string& s) {
    // Typing at the end appends in place: a long typed text costs its length, not its square.
    if (selLength_ == 0 && selStart_ == CharCount() && !s.empty()) {
        // The fast path writes text_ directly and calls Changed itself, so it bypasses any SetText
        // override; an empty string takes the general path.
        text_ += s;
        if (TextIsValue()) Changed();
        selStart_ = CharCount();
        return;
    }
    // The general path replaces the selection and puts the caret after the insert: "hello" with
    // start 1, length 2 and "X" gives "hXlo", caret 2.
    std::string t = text_;
    t.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), s);
    int caret = selStart_ + static_cast<int>(s.size());
    // SetTextKeepCaret rather than SetText, so the caret is not sent to the end before it is
    // placed.
    SetTextKeepCaret(t);
    selStart_ = std::min(caret, CharCount());
    selLength_ = 0;
}

void Edit::SetText(const std::string& s) {
    // Any new text through SetText leaves the caret at the end with nothing selected.
    Control::SetText(s);
    selStart_ = CharCount();
    selLength_ = 0;
}

void Edit::SetTextKeepCaret(const std::string& s) {
    int start = selStart_, len = selLength_;
    Control::SetText(s);
    selStart_ = std::clamp(start, 0, CharCount());
    selLength_ = std::clamp(len, 0, CharCount() - selStart_);
}

std::string Edit::DisplayText() const {
    // One PasswordChar per code point, so a multibyte character is masked by a single sign.
    if (!PasswordChar) return text_;
    std::string out;
    for (size_t i = 0, n = rtl::utf8::Length(text_); i < n; ++i) out += rtl::utf8::Encode(PasswordChar);
    return out;
}

void Edit::CopyToClipboard() {
    // Nothing is copied from an empty selection or from a password edit.
    if (selLength_ > 0 && !PasswordChar) GetServices().clipboard->SetText(SelText());
}

void Edit::CutToClipboard() {
    // In a password edit the copy does nothing but the selection is still deleted.
    if (ReadOnly) { Beep(); return; }
    CopyToClipboard();
    if (selLength_ > 0) ClearSelection();
}

void Edit::PasteFromClipboard() {
    if (ReadOnly) { Beep(); return; }
    std::string s = GetServices().clipboard->GetText();
    // Only a Memo takes pasted line breaks; any other edit keeps the text before the first CR or
    // LF.
    if (!dynamic_cast<Memo*>(this)) {
        auto nl = s.find_first_of("\r\n");
        if (nl != std::string::npos) s.resize(nl);
    }
    InsertTyped(s);
}

void Edit::InsertTyped(const std::string& s) {
    // Room is counted in code points: MaxLength, minus the text's length, plus the selection it
    // will replace. With MaxLength 5, text "abcd" and no selection, room is 1 and pasting "xyz"
    // inserts "x"; with no room it only beeps. MaxLength 0 or less means no limit.
    if (MaxLength > 0) {
        size_t room = static_cast<size_t>(MaxLength) + rtl::utf8::Length(SelText()) - rtl::utf8::Length(text_);
        if (rtl::utf8::Length(s) > room) {
            if (room == 0) { Beep(); return; }
            SetSelText(rtl::utf8::Prefix(s, room));
            return;
        }
    }
    SetSelText(s);
}

void Edit::DoEnter() {
    // A click places the caret where it lands; only the keyboard's focus selects the whole text.
    const Form* f = OwnerForm();
    mouseFocus_ = f && f->FocusingByMouse();
    if (AutoSelect && !mouseFocus_) SelectAll();
    Control::DoEnter();
}

void Edit::KeyDownDefault(Key& key, unsigned shift) {
    const bool extend = (shift & ssShift) != 0;
    const size_t caret = static_cast<size_t>(CaretPos());
    // Handled keys are zeroed at the end so the form does not act on them too; any other key
    // returns untouched.
    switch (key) {
    // Without Shift, Left collapses a selection to its start, or steps the caret back one whole
    // character when there is none; Right mirrors it.
    case vk::Left:
        if (extend) MoveCaret(static_cast<int>(rtl::utf8::PrevBoundary(text_, caret)), true);
        else SetSelStart(selLength_ ? selStart_ : static_cast<int>(rtl::utf8::PrevBoundary(text_, caret)));
        break;
    case vk::Right:
        if (extend) MoveCaret(static_cast<int>(rtl::utf8::NextBoundary(text_, caret)), true);
        else SetSelStart(selLength_ ? selStart_ + selLength_ : static_cast<int>(rtl::utf8::NextBoundary(text_, caret)));
        break;
    case vk::Home: MoveCaret(0, extend); break;
    case vk::End: MoveCaret(CharCount(), extend); break;
    case vk::Delete:
        if (ReadOnly) { Beep(); break; }
        // With nothing selected, Delete first selects the next whole character and then deletes it
        // through the same path as a selection.
        if (selLength_ == 0) selLength_ = static_cast<int>(rtl::utf8::NextBoundary(text_, static_cast<size_t>(selStart_))) - selStart_;
        ClearSelection();
        break;
    default: return;
    }
    key = 0;
}

void Edit::KeyPressDefault(char32_t& key) {
    // Each handled key is set to 0 at the end, the read-only beeps included, so nothing else types
    // it.
    switch (key) {
    case 0: return;
    case chCtrlC: CopyToClipboard(); break;
    case chCtrlX: CutToClipboard(); break;
    case chCtrlV: PasteFromClipboard(); break;
    case chCtrlA: SelectAll(); break;
    case chBack:
        if (ReadOnly) { Beep(); break; }
        // Backspace with no selection selects the whole character before the caret and deletes it;
        // at the start of the text with nothing selected nothing changes.
        if (selLength_ == 0 && selStart_ > 0) {
            int prev = static_cast<int>(rtl::utf8::PrevBoundary(text_, static_cast<size_t>(selStart_)));
            selLength_ = selStart_ - prev;
            selStart_ = prev;
        }
        ClearSelection();
        break;
    default:
        if (key < 32) return;  // Enter, Escape and Tab are not text in a single-line edit
        if (ReadOnly) { Beep(); break; }
        // A printable key is encoded as UTF-8 and goes through InsertTyped, so MaxLength holds for
        // typing as for pasting.
        InsertTyped(rtl::utf8::Encode(key));
    }
    key = 0;
}

bool Edit::SetProperty(const std::string& name, const std::string& value) {
    // PasswordChar takes only the first byte of its value; an empty value turns masking off.
    if (SameName(name, "MaxLength")) MaxLength = std::stoi(value);
    else if (SameName(name, "ReadOnly")) ReadOnly = ParseBool(value);
    else if (SameName(name, "AutoSelect")) AutoSelect = ParseBool(value);
    else if (SameName(name, "Alignment")) Alignment = ParseAlignment(value);
    else if (SameName(name, "PasswordChar")) PasswordChar = value.empty() ? 0 : static_cast<unsigned char>(value[0]);
    else return Control::SetProperty(name, value);
    return true;
}

// ---- Buttons
Button::Button(Component* owner) : Control(owner) { TabStop = true; }

void Button::Click() {
    // The owner form gets the ModalResult before OnClick runs; a button without an owner form only
    // fires OnClick.
    if (ModalResult != mrNone)
        if (Form* f = OwnerForm()) f->SetModalResult(ModalResult);
    Control::Click();
}

void Button::KeyPressDefault(char32_t& key) {
    // Space clicks the button and is consumed.
    if (key == U' ') { key = 0; Click(); }
}

// A press only records whether it was the left button; the button takes no focus here, and
// MouseMove is ignored.
void Button::MouseDown(MouseButton button, unsigned, int, int) { pressed_ = button == MouseButton::Left; }

void Button::MouseMove(unsigned, int, int) {}

void Button::MouseUp(MouseButton button, unsigned shift, int x, int y) {
    const bool was = pressed_;
    pressed_ = false;
    // A release clicks only after a press on this button, and then, through the base, only when it
    // ends inside the control.
    if (was) Control::MouseUp(button, shift, x, y);
}

bool Button::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "ModalResult")) ModalResult = std::stoi(value);
    else if (SameName(name, "Default")) Default = ParseBool(value);
    else if (SameName(name, "Cancel")) Cancel = ParseBool(value);
    else return Control::SetProperty(name, value);
    return true;
}

SpeedButton::SpeedButton(Component* owner) : Control(owner) { Width = 65; Height = 26; }

void SpeedButton::Click() {
    if (ModalResult != mrNone)
        if (Form* f = OwnerForm()) f->SetModalResult(ModalResult);
    Control::Click();
}

// Press and release follow the same rule as Button's.
void SpeedButton::MouseDown(MouseButton button, unsigned, int, int) { pressed_ = button == MouseButton::Left; }

void SpeedButton::MouseMove(unsigned, int, int) {}

void SpeedButton::MouseUp(MouseButton button, unsigned shift, int x, int y) {
    const bool was = pressed_;
    pressed_ = false;
    if (was) Control::MouseUp(button, shift, x, y);
}

bool SpeedButton::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "Flat")) Flat = ParseBool(value);
    else if (SameName(name, "Down")) Down = ParseBool(value);
    else if (SameName(name, "GroupIndex")) GroupIndex = std::stoi(value);
    else if (SameName(name, "ModalResult")) ModalResult = std::stoi(value);
    else if (SameName(name, "Glyph")) Glyph = value;
    else return Control::SetProperty(name, value);
    return true;
}

// ---- Check and radio
CheckBox::CheckBox(Component* owner) : Control(owner) { TabStop = true; Width = 97; Height = 17; }

void CheckBox::SetChecked(bool v) {
    // An unchanged state fires nothing; while the form loads only the state changes.
    if (v == checked_) return;
    checked_ = v;
    if (Loading()) return;
    // Control::Click rather than the own Click, which would toggle again; OnClick runs before
    // OnChange.
    Control::Click();
    Changed();
}

// A click toggles, so OnClick and OnChange both come from SetChecked.
void CheckBox::Click() { SetChecked(!checked_); }

void CheckBox::KeyPressDefault(char32_t& key) {
    if (key == U' ') { key = 0; Click(); }
}

bool CheckBox::SetProperty(const std::string& name, const std::string& value) {
    // State from form data is written directly, with no events.
    if (SameName(name, "Checked")) { checked_ = ParseBool(value); return true; }
    return Control::SetProperty(name, value);
}

RadioButton::RadioButton(Component* owner) : Control(owner) { TabStop = true; Width = 113; Height = 17; }

void RadioButton::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    // Siblings under the same parent are unchecked through the field, so they fire nothing; only
    // checking this one fires OnClick, and no OnChange is fired.
    if (v && Parent())
        for (auto* c : Parent()->Children())
            if (auto* r = dynamic_cast<RadioButton*>(c); r && r != this) r->checked_ = false;
    if (v) Control::Click();
}

void RadioButton::Click() { SetChecked(true); }

bool RadioButton::SetProperty(const std::string& name, const std::string& value) {
    // Unlike CheckBox, form data goes through SetChecked, so a checked radio unchecks the siblings
    // already parented.
    if (SameName(name, "Checked")) { SetChecked(ParseBool(value)); return true; }
    return Control::SetProperty(name, value);
}

int ItemList::IndexOf(const std::string& text) const {
    // Exact, case-sensitive match; the first one wins, and -1 when none.
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i] == text) return static_cast<int>(i);
    return -1;
}

RadioGroup::RadioGroup(Component* owner) : Control(owner) { TabStop = true; Width = 185; Height = 105; }

void RadioGroup::SetItemIndex(int i) {
    // -1 means no item; anything outside -1..size-1 throws before the index changes.
    if (i < -1 || i >= static_cast<int>(Items.size())) throw std::out_of_range("índice de item fora da lista: " + std::to_string(i));
    itemIndex_ = i;
}

void RadioGroup::Choose(int i) {
    // OnClick always fires, OnChange only on a new index; a bad index throws before either.
    int before = itemIndex_;
    SetItemIndex(i);
    Control::Click();
    if (before != i) Changed();
}

std::string RadioGroup::Value() const {
    // Values maps item indexes to stored values where it is long enough: with Items {Yes, No} and
    // Values {S}, index 0 gives S and index 1 gives No; no item gives an empty string.
    if (itemIndex_ < 0) return "";
    if (static_cast<size_t>(itemIndex_) < Values.size()) return Values[static_cast<size_t>(itemIndex_)];
    return Items[static_cast<size_t>(itemIndex_)];
}

void RadioGroup::KeyDownDefault(Key& key, unsigned shift) {
    int n = static_cast<int>(Items.size());
    if (n == 0) return;
    // Moves clamp at the ends: Down on the last item chooses it again, which fires OnClick but no
    // OnChange; from no item both Down and Up choose item 0.
    if (key == vk::Down || key == vk::Right) Choose(std::min(itemIndex_ + 1, n - 1));
    else if (key == vk::Up || key == vk::Left) Choose(std::max(itemIndex_ - 1, 0));
    else return;
    key = 0;
}

void RadioGroup::MouseDown(MouseButton button, unsigned, int x, int y) {
    if (button != MouseButton::Left) return;
    // RadioGroupItemAt gives a negative index for a miss, and then nothing happens.
    const int i = RadioGroupItemAt(*this, x, y);
    if (i >= 0) Choose(i);
}

bool RadioGroup::SetProperty(const std::string& name, const std::string& value) {
    // Taken from form data as given, unchecked and with no events.
    if (SameName(name, "ItemIndex")) itemIndex_ = std::stoi(value);
    else if (SameName(name, "Columns")) Columns = std::stoi(value);
    else return Control::SetProperty(name, value);
    return true;
}

bool RadioGroup::SetListProperty(const std::string& name, const std::vector<std::string>& values) {
    if (SameName(name, "Items")) Items = values;
    else if (SameName(name, "Values")) Values = values;
    else return Control::SetListProperty(name, values);
    return true;
}

ComboBox::ComboBox(Component* owner) : Control(owner) { TabStop = true; Color = color::Window; Width = 145; Height = 21; }

void ComboBox::SetItemIndex(int i) {
    if (i < -1 || i >= static_cast<int>(Items.size())) throw std::out_of_range("índice de item fora da lista: " + std::to_string(i));
    itemIndex_ = i;
    // The text is set directly, so choosing an item fires no OnChange by itself; no item empties
    // the text.
    text_ = i < 0 ? std::string() : Items[static_cast<size_t>(i)];
}

void ComboBox::Choose(int i) {
    // OnChange, when the index changed, fires before OnClick, the reverse of RadioGroup's order.
    int before = itemIndex_;
    SetItemIndex(i);
    if (before != i) Changed();
    Control::Click();
}

void ComboBox::SetDroppedDown(bool open) {
    // An empty list never opens; opening highlights the current item, or the first, and tells the
    // form which combo box is open, while closing clears that only when the form still names this
    // one.
    if (open && Items.empty()) open = false;
    dropped_ = open;
    Form* f = OwnerForm();
    if (open) {
        SetHot(itemIndex_ >= 0 ? itemIndex_ : 0);
        if (f) f->SetDroppedDown(this);
    } else if (f && f->DroppedDown() == this) {
        f->SetDroppedDown(nullptr);
    }
}

void ComboBox::SetHot(int i) {
    // The highlight is clamped to the items and the top row scrolls just enough to keep it among
    // the kDropDownCount visible rows: in a longer list with the top at 0, moving the highlight to
    // row kDropDownCount makes the top 1.
    const int n = static_cast<int>(Items.size());
    hot_ = std::clamp(i, 0, std::max(0, n - 1));
    if (hot_ < listTop_) listTop_ = hot_;
    if (hot_ >= listTop_ + kDropDownCount) listTop_ = hot_ - kDropDownCount + 1;
    listTop_ = std::clamp(listTop_, 0, std::max(0, n - kDropDownCount));
}

void ComboBox::ScrollList(int rows) {
    // The top row stays within 0..n-kDropDownCount, or 0 when all items fit.
    const int n = static_cast<int>(Items.size());
    listTop_ = std::clamp(listTop_ + rows, 0, std::max(0, n - kDropDownCount));
}

void ComboBox::ChooseFromList(int i) {
    // The list closes first; an index outside the items only closes it.
    SetDroppedDown(false);
    if (i >= 0 && i < static_cast<int>(Items.size())) Choose(i);
}

void ComboBox::MouseDown(MouseButton button, unsigned, int, int) {
    if (button == MouseButton::Left) SetDroppedDown(!dropped_);
}

bool ComboBox::MouseWheel(unsigned, int delta, int, int) {
    const int n = static_cast<int>(Items.size());
    // An empty list or a zero delta is unused and returns false.
    if (n == 0 || delta == 0) return false;
    // Open, the list scrolls against the sign, so turning the wheel away from the user shows
    // earlier rows; closed, a positive delta picks the previous item and a negative one the next,
    // clamped at the ends.
    if (dropped_) {
        ScrollList(-delta);
        return true;
    }
    Choose(std::clamp(itemIndex_ + (delta > 0 ? -1 : 1), 0, n - 1));
    return true;
}

bool ComboBox::DoExit() {
    // Leaving the control closes its list; the focus is never kept here.
    SetDroppedDown(false);
    return Control::DoExit();
}

void ComboBox::KeyDownDefault(Key& key, unsigned shift) {
    int n = static_cast<int>(Items.size());
    // An empty list takes no keys, not even the drop-down ones.
    if (n == 0) return;
    // Alt+Down or plain F4 (F4 with Alt is left alone) opens or closes the list.
    if ((key == vk::Down && (shift & ssAlt)) || (key == vk::F4 && !(shift & ssAlt))) {
        SetDroppedDown(!dropped_);
        key = 0;
        return;
    }
    // Page keys move the highlight by kDropDownCount-1 rows; Enter chooses the highlighted item,
    // Escape closes without choosing.
    if (dropped_) {
        // The open list takes the moving keys, Enter and Escape (which then closes no form).
        if (key == vk::Down) SetHot(hot_ + 1);
        else if (key == vk::Up) SetHot(hot_ - 1);
        else if (key == vk::Next) SetHot(hot_ + kDropDownCount - 1);
        else if (key == vk::Prior) SetHot(hot_ - kDropDownCount + 1);
        else if (key == vk::Return) ChooseFromList(hot_);
        else if (key == vk::Escape) SetDroppedDown(false);
        else return;
        key = 0;
        return;
    }
    // Closed, Up and Down choose the adjacent item, clamped, firing OnClick even at an end.
    if (key == vk::Down) Choose(std::min(itemIndex_ + 1, n - 1));
    else if (key == vk::Up) Choose(std::max(itemIndex_ - 1, 0));
    else return;
    key = 0;
}

void ComboBox::KeyPressDefault(char32_t& key) {
    // Control characters and zero are left to the form.
    if (key < 32 || key == 0) return;
    if (Style == ComboStyle::DropDownList) {
        // Typing picks the next item that starts with the letter.
        for (size_t k = 1; k <= Items.size(); ++k) {
            // The search starts after the current item and wraps, comparing first bytes folded to
            // ASCII case: with Items {Apple, Avocado, Banana} at index 0, a picks Avocado and a
            // again wraps to Apple; with no item it starts at the first.
            size_t i = (static_cast<size_t>(itemIndex_ + 1) + k - 1) % Items.size();
            if (!Items[i].empty() && rtl::utf8::FoldAscii(Items[i][0]) == rtl::utf8::FoldAscii(static_cast<char>(key))) {
                Choose(static_cast<int>(i));
                break;
            }
        }
    } else {
        // The index is cleared before SetText, so an OnChange handler run from it sees no stale
        // index; afterwards it is the exact match of the new text, or -1.
        itemIndex_ = -1;
        SetText(text_ + rtl::utf8::Encode(key));
        itemIndex_ = IndexOf(text_);
    }
    key = 0;
}

bool ComboBox::SetProperty(const std::string& name, const std::string& value) {
    // ItemIndex from data is range-checked against the Items already loaded, so a value past them
    // throws.
    if (SameName(name, "ItemIndex")) SetItemIndex(std::stoi(value));
    else if (SameName(name, "Style")) Style = SameName(value, "dropdownlist") ? ComboStyle::DropDownList : ComboStyle::DropDown;
    else return Control::SetProperty(name, value);
    return true;
}

bool ComboBox::SetListProperty(const std::string& name, const std::vector<std::string>& values) {
    if (!SameName(name, "Items")) return Control::SetListProperty(name, values);
    Items = values;
    // An index past the new list is dropped; one that still fits takes that item's text, and with
    // no item the text stays.
    if (itemIndex_ >= static_cast<int>(Items.size())) itemIndex_ = -1;
    if (itemIndex_ >= 0) text_ = Items[static_cast<size_t>(itemIndex_)];
    return true;
}

// ---- Containers
bool Panel::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "Bevel")) Bevel = ParseBool(value);
    else if (SameName(name, "Alignment")) Alignment = ParseAlignment(value);
    else return Control::SetProperty(name, value);
    return true;
}

bool ToolBar::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "ButtonWidth")) ButtonWidth = std::stoi(value);
    else if (SameName(name, "ButtonHeight")) ButtonHeight = std::stoi(value);
    else return Control::SetProperty(name, value);
    return true;
}

ToolButton::ToolButton(Component* owner) : Control(owner) { Width = 8; }

bool Image::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "Picture")) Picture = value;
    else if (SameName(name, "Stretch")) Stretch = ParseBool(value);
    else if (SameName(name, "Center")) Center = ParseBool(value);
    else return Control::SetProperty(name, value);
    return true;
}

PageControl::PageControl(Component* owner) : Control(owner) { TabStop = true; Width = 289; Height = 193; }

std::vector<TabSheet*> PageControl::Pages() const {
    // Only TabSheet children count, in their parent order; page indexes follow that order.
    std::vector<TabSheet*> out;
    for (auto* c : Children())
        if (auto* t = dynamic_cast<TabSheet*>(c)) out.push_back(t);
    return out;
}

void PageControl::SetActivePageIndex(int i) {
    auto pages = Pages();
    // Only the active sheet stays visible and every other sheet is hidden; a bad index throws
    // before anything changes.
    if (i < 0 || i >= static_cast<int>(pages.size())) throw std::out_of_range("página inexistente: " + std::to_string(i));
    active_ = i;
    for (size_t k = 0; k < pages.size(); ++k) pages[k]->SetVisible(static_cast<int>(k) == i);
}

void PageControl::Choose(int i) {
    // Choosing a page fires OnChange only on a new index, and no OnClick.
    int before = active_;
    SetActivePageIndex(i);
    if (before != i) Changed();
}

void PageControl::KeyDownDefault(Key& key, unsigned shift) {
    auto n = static_cast<int>(Pages().size());
    if (n == 0) return;
    // Ctrl+Shift+Tab adds n-1 to step back with wrap: with 3 pages, from page 0 it goes to page 2;
    // the arrows clamp at the ends.
    if (key == vk::Tab && (shift & ssCtrl)) Choose((active_ + ((shift & ssShift) ? n - 1 : 1)) % n);
    else if (key == vk::Right) Choose(std::min(active_ + 1, n - 1));
    else if (key == vk::Left) Choose(std::max(active_ - 1, 0));
    else return;
    key = 0;
}

void PageControl::MouseDown(MouseButton button, unsigned, int x, int y) {
    // The tabs are 90 pixels wide along the top, as the painter draws them.
    if (button != MouseButton::Left || y < 0 || y >= 21 || x < 0) return;
    // Tab i spans x from 90i to 90i+89, so x 200 hits tab 2; a tab past the last page does
    // nothing.
    const int i = x / 90;
    if (i < static_cast<int>(Pages().size())) Choose(i);
}

bool PageControl::SetProperty(const std::string& name, const std::string& value) {
    // Kept as given, unchecked, until ResolveReferences.
    if (SameName(name, "ActivePageIndex")) { active_ = std::stoi(value); return true; }
    return Control::SetProperty(name, value);
}

void PageControl::ResolveReferences(Component& root) {
    Control::ResolveReferences(root);
    // After loading, the index is clamped into the pages, which also hides every other sheet; with
    // no pages it is left as given.
    if (!Pages().empty()) SetActivePageIndex(std::clamp(active_, 0, static_cast<int>(Pages().size()) - 1));
}

}  // namespace ui
