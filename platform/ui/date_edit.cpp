// The masked date field: laying typed and pasted characters into "99/99/9999", the editing keys
// that blank positions instead of shifting them, and reading the day, month and year back.
#include "platform/ui/date_edit.h"

#include <cstdio>
#include <regex>

#include "platform/rtl/exception.h"
#include "platform/ui/services.h"

namespace ui {

namespace {

constexpr int kLength = 10;

struct Span {
    int start, length;
};
constexpr Span kFields[3] = {{0, 2}, {3, 2}, {6, 4}};  // day, month, year

bool IsSlashAt(int i) { return i == 2 || i == 5; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// What a person types or pastes between the parts of a date.
bool IsSeparator(char c) { return c == '/' || c == '-' || c == '.' || c == ' '; }

bool HasMaskShape(const std::string& t) {
    if (t.size() != kLength) return false;
    for (int i = 0; i < kLength; ++i) {
        const char c = t[static_cast<size_t>(i)];
        if (IsSlashAt(i) ? c != '/' : !(IsDigit(c) || c == ' ')) return false;
    }
    return true;
}

// Lays one typed character at the caret; false when the mask cannot take it there.
bool LayChar(std::string& t, int& caret, char ch) {
    if (IsDigit(ch)) {
        if (IsSlashAt(caret)) ++caret;
        if (caret >= kLength) return false;  // past the mask's end
        t[static_cast<size_t>(caret++)] = ch;
        if (IsSlashAt(caret)) ++caret;
        return true;
    }
    if (!IsSeparator(ch)) return false;
    if (IsSlashAt(caret)) {
        ++caret;
        return true;
    }
    // The slash typed after a full day or month: the caret has passed it already.
    if (caret == 3 || caret == 6) return true;
    if (caret != 1 && caret != 4) return false;  // nothing to close yet, or inside the year
    // Closes the day or month after one digit: "1/" is day 01.
    auto& first = t[static_cast<size_t>(caret - 1)];
    auto& second = t[static_cast<size_t>(caret)];
    if (IsDigit(first) && second == ' ') {
        second = first;
        first = '0';
    }
    caret += 2;
    return true;
}

// Blanks the digits of a selection; its slashes stay.
std::string Blanked(std::string t, int start, int length) {
    for (int i = start; i < start + length; ++i)
        if (!IsSlashAt(i)) t[static_cast<size_t>(i)] = ' ';
    return t;
}

bool Lay(std::string& t, int& caret, std::string_view s) {
    for (char ch : s)
        if (!LayChar(t, caret, ch)) return false;
    return true;
}

enum class Reading { Empty, Incomplete, Impossible, TooEarly, Date };

struct Parsed {
    Reading reading;
    rtl::TDateTime value = 0;
};

Parsed Read(const std::string& t) {
    if (t == DateEdit::kEmptyText) return {Reading::Empty};
    if (!HasMaskShape(t)) return {Reading::Impossible};
    int part[3], digits[3];
    for (int k = 0; k < 3; ++k) {
        std::string f = t.substr(static_cast<size_t>(kFields[k].start), static_cast<size_t>(kFields[k].length));
        const size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
        if (a == std::string::npos) return {Reading::Incomplete};
        f = f.substr(a, b - a + 1);
        if (f.find(' ') != std::string::npos) return {Reading::Incomplete};
        part[k] = std::stoi(f);
        digits[k] = static_cast<int>(f.size());
    }
    // One or two digits name a year near today's; three or four are the year itself.
    const int year = digits[2] <= 2 ? rtl::FullYear(part[2]) : part[2];
    if (year < DateEdit::kFirstYear) return {Reading::TooEarly};
    if (!rtl::IsValidDate(year, part[1], part[0])) return {Reading::Impossible};
    return {Reading::Date, rtl::EncodeDate(year, part[1], part[0])};
}

std::string FullText(rtl::TDateTime d) {
    const auto p = rtl::DecodeDate(d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
    return buf;
}

// The mask text a pasted value gives on its own when it names day, month and year (also written
// year first, as other programs copy dates); empty otherwise.
std::string WholeDate(std::string s) {
    static const std::regex yearFirst(R"((\d{4})-(\d{1,2})-(\d{1,2}))");
    std::smatch m;
    if (std::regex_match(s, m, yearFirst)) s = m[3].str() + "/" + m[2].str() + "/" + m[1].str();
    std::string t = DateEdit::kEmptyText;
    int caret = 0;
    if (s.size() < 6 || !Lay(t, caret, s)) return "";
    return Read(t).reading == Reading::Incomplete ? "" : t;
}

}  // namespace

DateEdit::DateEdit(Component* owner) : Edit(owner) {
    Width = 97;
    text_ = kEmptyText;
}

rtl::TDateTime DateEdit::Date() const {
    const Parsed p = Read(text_);
    return p.reading == Reading::Date ? p.value : 0;
}

bool DateEdit::HasDate() const { return Read(text_).reading == Reading::Date; }

bool DateEdit::IsEmpty() const { return text_ == kEmptyText; }

void DateEdit::SetDate(rtl::TDateTime d) { SetText(d == 0 ? std::string() : FullText(rtl::DateOf(d))); }

void DateEdit::Today() { SetDate(rtl::DateOf(rtl::Now())); }

std::string DateEdit::ErrorText() const {
    const std::string shown = "\"" + text_ + "\"";
    switch (Read(text_).reading) {
        case Reading::Incomplete: return "Data incompleta: " + shown + ". Informe dia, mês e ano (dd/mm/aaaa).";
        case Reading::Impossible: return "Data inexistente: " + shown + ". Confira o dia e o mês.";
        case Reading::TooEarly:
            return "Data anterior a 01/01/1900: " + shown + ". Informe o ano com quatro algarismos.";
        case Reading::Empty:
        case Reading::Date: break;
    }
    return "";
}

void DateEdit::SetText(const std::string& s) {
    std::string t = kEmptyText;
    if (HasMaskShape(s)) {
        t = s;
    } else if (!s.empty()) {
        int caret = 0;
        if (!Lay(t, caret, s)) throw rtl::EConvertError("O texto \"" + s + "\" não cabe no campo de data (dd/mm/aaaa).");
    }
    if (t != text_) refused_ = false;
    Edit::SetText(t);
}

bool DateEdit::DoExit() {
    const Parsed p = Read(text_);
    if (p.reading == Reading::Date) {
        SetText(FullText(p.value));
    } else if (p.reading != Reading::Empty && !ReadOnly) {  // a read-only field could never be mended
        ShowRefusal();
        return false;  // the focus stays and OnExit does not run
    }
    return Edit::DoExit();
}

void DateEdit::Replace(const std::string& text, int caret) {
    const bool changed = text != text_;
    text_ = text;
    SetSelStart(caret);
    if (!changed) return;
    refused_ = false;
    Changed();
}

void DateEdit::ShowRefusal() {
    MessageDlg(ErrorText(), MsgKind::Warning, mbOK);
    refused_ = true;
    SelectAll();
}

void DateEdit::BlankSelection() { Replace(Blanked(text_, selStart_, selLength_), selStart_); }

void DateEdit::InsertTyped(const std::string& typed) {
    // A paste of a whole date replaces what the field holds, wherever the caret stands.
    if (typed.size() > 1) {
        const size_t a = typed.find_first_not_of(" \t"), b = typed.find_last_not_of(" \t");
        const std::string whole = a == std::string::npos ? "" : WholeDate(typed.substr(a, b - a + 1));
        if (!whole.empty()) {
            Replace(whole, kLength);
            return;
        }
    }
    std::string t = Blanked(text_, selStart_, selLength_);
    int caret = selStart_;
    if (!Lay(t, caret, typed)) {
        Beep();
        return;
    }
    Replace(t, caret);
}

void DateEdit::KeyDownDefault(Key& key, unsigned shift) {
    if (key != vk::Delete || shift != 0) {
        Edit::KeyDownDefault(key, shift);
        return;
    }
    key = 0;
    if (ReadOnly) {
        Beep();
        return;
    }
    if (selLength_ > 0) {
        BlankSelection();
        return;
    }
    // Delete blanks the position after the caret; over a slash it blanks the digit behind it.
    int c = CaretPos();
    if (IsSlashAt(c)) ++c;
    if (c >= kLength) return;
    Replace(Blanked(text_, c, 1), c);
}

void DateEdit::KeyPressDefault(char32_t& key) {
    if (key != chBack && key != chCtrlX) {
        Edit::KeyPressDefault(key);
        return;
    }
    const bool cut = key == chCtrlX;
    key = 0;
    if (ReadOnly) {
        Beep();
        return;
    }
    if (cut) CopyToClipboard();
    if (selLength_ > 0) {
        BlankSelection();
        return;
    }
    if (cut) return;
    // Backspace blanks the position before the caret; over a slash it blanks the digit before it,
    // so one press takes one digit and the slashes never move.
    int c = CaretPos();
    if (c == 0) return;
    --c;
    if (IsSlashAt(c)) --c;
    Replace(Blanked(text_, c, 1), c);
}

Rect DateEdit::ButtonRect(Button which, int w, int h) const {
    constexpr int kButton = 10;
    const bool shown = which == Button::Clear ? ShowClearButton : ShowTodayButton;
    if (!shown) return {};
    // Today's button at the right end, the clear one left of it.
    const int fromRight = which == Button::Today || !ShowTodayButton ? 1 : 2;
    return {w - 1 - fromRight * kButton, 1, kButton, std::max(0, h - 2)};
}

void DateEdit::MouseDown(MouseButton button, unsigned shift, int x, int y) {
    const Rect box = ControlBounds(*this);
    for (Button b : {Button::Clear, Button::Today}) {
        if (!ButtonRect(b, box.w, box.h).Contains(x, y)) continue;
        TakeMouseFocus();
        if (button != MouseButton::Left || ReadOnly) return;
        if (b == Button::Clear) ClearDate();
        else Today();
        refused_ = false;
        SetSelStart(0);
        return;
    }
    Edit::MouseDown(button, shift, x, y);
    if (button != MouseButton::Left || shift != 0) return;
    const size_t blank = text_.find(' ');
    if (blank != std::string::npos && CaretPos() > static_cast<int>(blank)) SetSelStart(static_cast<int>(blank));
}

void RefuseBadDates(std::initializer_list<DateEdit*> fields) {
    DateEdit* bad = nullptr;
    for (DateEdit* f : fields)
        if (f && !f->ErrorText().empty() && (!bad || f->Focused())) bad = f;
    if (!bad) return;
    if (!bad->Focused() && bad->CanFocus()) bad->SetFocus();
    if (bad->Refused()) bad->SelectAll();
    else bad->ShowRefusal();
    rtl::Abort();
}

bool DateEdit::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "ShowClearButton")) ShowClearButton = ParseBool(value);
    else if (SameName(name, "ShowTodayButton")) ShowTodayButton = ParseBool(value);
    else return Edit::SetProperty(name, value);
    return true;
}

}  // namespace ui
