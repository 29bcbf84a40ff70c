// TNumEdit's reading rule, formats, focus handling, range check and key filter.
#include "frame/controls/numedit.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/formats.h"
#include "platform/ui/form.h"
#include "platform/ui/form_data.h"
#include "platform/ui/services.h"

namespace {
// Read on every call, so a change to the format settings takes effect on the next read.
char Sep() { return rtl::DefaultFormatSettings().DecimalSeparator; }
}  // namespace

TNumEdit::TNumEdit(ui::Component* owner) : ui::Edit(owner) {
    Alignment = ui::Alignment::Right;
    AutoSelect = false;
}

// buf starts as "0", so empty text reads 0 and a leading separator still parses (",5" becomes
// "0.5"). Only digits and the first separator are kept, and a '-' counts only as the first
// character. Example with ',': "-1.234,56" gives buf "01234.56", which reads 1234.56 and is then
// negated to -1234.56.
double TNumEdit::ReadNumber(const std::string& text, char sep) {
    std::string buf = "0";
    bool sawSep = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') buf += c;
        else if (c == sep && !sawSep) { buf += '.'; sawSep = true; }
    }
    double v = 0;
    std::from_chars(buf.data(), buf.data() + buf.size(), v);
    if (buf != "0" && !text.empty() && text[0] == '-') v = -v;
    return v;
}

double TNumEdit::Value() const {
    // Text equal to the control's Name reads as 0.
    if (!Name.empty() && text_ == Name) return 0;
    return ReadNumber(text_, Sep());
}

// Plain mask with no thousands separators: with decimals_ 2 the mask is "0.00", so 1234.5 formats
// as "1234.50".
std::string TNumEdit::FixedText(double v) const {
    std::string mask = "0";
    if (decimals_ > 0) mask.append(1, '.').append(static_cast<std::size_t>(decimals_), '0');
    return rtl::FormatFloat(mask, v);
}

std::string TNumEdit::FormattedText() const {
    // With separators shown and decimals_ 2, the mask is "#,##0.00", which gives "1,234.50" for
    // 1234.5.
    std::string mask = showSeparator_ ? "#,##0" : "0";
    if (decimals_ > 0) mask.append(1, '.').append(static_cast<std::size_t>(decimals_), '0');
    return rtl::FormatFloat(mask, Value());
}

void TNumEdit::SetValue(double v) {
    SetText(FixedText(v));
    if (Focused()) SelectAll();
}

void TNumEdit::SetDecimals(uint8_t d) {
    // The value is read before decimals_ changes, so the text is rewritten from the old reading
    // with the new count of decimals.
    double v = Value();
    decimals_ = d;
    SetText(FixedText(v));
    if (Focused()) SelectAll();
}

void TNumEdit::SetAlignment(ui::Alignment a) {
    Alignment = a;
    if (Focused()) SelectAll();
}

std::string TNumEdit::DisplayText() const { return Focused() ? text_ : FormattedText(); }

void TNumEdit::DoEnter() {
    // Swaps the formatted text for the plain fixed text before the base enter runs. mouseFocus_
    // records whether the form was focusing by mouse.
    SetText(FixedText(Value()));
    const ui::Form* f = OwnerForm();
    mouseFocus_ = f && f->FocusingByMouse();
    ui::Control::DoEnter();
    SelectAll();
}

void TNumEdit::MouseDown(ui::MouseButton button, unsigned shift, int x, int y) {
    const bool first = TakeMouseFocus();
    ui::Edit::MouseDown(button, shift, x, y);
    if (first && button == ui::MouseButton::Left) SelectAll();
}

bool TNumEdit::DoExit() {
    double v = Value();
    // When both bounds are 0 the check is off. Otherwise the range is inclusive at both ends.
    bool inRange = (MaxValue == 0 && MinValue == 0) || (MinValue <= v && v <= MaxValue);
    if (!inRange) {
        if (OnOutOfRange) OnOutOfRange(this);
        else ui::Beep();
        SelectAll();
        return false;  // the focus stays and OnExit does not run
    }
    return ui::Edit::DoExit();
}

void TNumEdit::KeyPressDefault(char32_t& key) {
    // A key of 0 has already been consumed.
    if (key == 0) return;
    const char sep = Sep();
    auto refuse = [&] {
        ui::Beep();
        key = 0;
    };
    // Both ',' and '.' become the locale separator. isSep then holds only when that separator is
    // itself ',' or '.'.
    if (key == U',' || key == U'.') key = static_cast<unsigned char>(sep);
    const bool isSep = key == static_cast<unsigned char>(sep) && (sep == ',' || sep == '.');
    const bool isControl = key == ui::chBack || key == ui::chCtrlC || key == ui::chCtrlV || key == ui::chCtrlX;
    if (!((key >= U'0' && key <= U'9') || key == U'-' || isSep || isControl)) return refuse();
    // With a negative value and the caret at position 0 with no selection, only '-' may be typed,
    // so nothing lands before the sign.
    if (Value() < 0 && key != U'-' && selStart_ == 0 && selLength_ == 0) return refuse();
    if (isSep && decimals_ == 0) return refuse();

    const int len = static_cast<int>(text_.size());
    const bool allSelected = selLength_ > 0 && selLength_ == len;
    // '-' toggles the sign unless the whole text is selected, in which case it replaces the text
    // as a typed key. The caret moves with the text: "12" with the caret at 1 becomes "-12" with
    // the caret at 2.
    if (key == U'-' && !allSelected) {
        key = 0;
        double v = Value();
        int start = selStart_, sel = selLength_;
        if (v > 0) {
            SetTextKeepCaret("-" + text_);
            selStart_ = start + 1;
        } else if (v < 0) {
            SetTextKeepCaret(text_.substr(1));
            selStart_ = std::max(0, start - 1);
        }
        selLength_ = std::min(sel, static_cast<int>(text_.size()) - selStart_);
        return;
    }
    const size_t sepPos = text_.find(sep);
    if (isSep) {
        // If a separator is already present, a second one is not inserted; the caret jumps past
        // the existing one.
        if (sepPos != std::string::npos && !allSelected) {
            key = 0;
            SetSelStart(static_cast<int>(sepPos) + 1);
            return;
        }
        // With no separator yet, more than decimals_ characters after the caret are cut so the
        // rest fit as decimals. With 2 decimals, "12345" and the caret at 2 becomes "1234", then
        // the separator makes "12,34".
        if (sepPos == std::string::npos && len - selStart_ > decimals_) {
            int caret = selStart_;
            SetTextKeepCaret(text_.substr(0, static_cast<size_t>(caret + decimals_)));
            selStart_ = caret;
            selLength_ = 0;
        }
    }
    // Decimals limit. Editing commands (Backspace, copy, cut, paste) are not typed digits and
    // neither lose the last decimal nor are refused here.
    if (!isControl && sepPos != std::string::npos && selLength_ == 0 && selStart_ > static_cast<int>(sepPos) &&
        static_cast<int>(text_.size() - sepPos - 1) >= decimals_) {
        // When the decimals are full, a digit typed inside them drops the last decimal so the new
        // one fits. A digit typed at the end is refused.
        if (selStart_ < static_cast<int>(text_.size())) {
            int caret = selStart_;
            SetTextKeepCaret(text_.substr(0, text_.size() - 1));
            selStart_ = caret;
        } else {
            return refuse();
        }
    }
    ui::Edit::KeyPressDefault(key);
}

bool TNumEdit::SetProperty(const std::string& name, const std::string& value) {
    using ui::SameName;
    // std::stoi and std::stod throw on text they cannot parse, and the exception reaches the
    // caller.
    if (SameName(name, "Decimals")) SetDecimals(static_cast<uint8_t>(std::stoi(value)));
    else if (SameName(name, "MaxValue")) MaxValue = std::stod(value);
    else if (SameName(name, "MinValue")) MinValue = std::stod(value);
    else if (SameName(name, "ShowSeparator")) showSeparator_ = ui::ParseBool(value);
    else if (SameName(name, "Value")) SetValue(std::stod(value));
    else return ui::Edit::SetProperty(name, value);
    // true tells the caller the property was handled here. Unknown names go to the base Edit.
    return true;
}

bool TNumEdit::BindCustomEvent(const std::string& event, const ui::NotifyEvent& fn) {
    // Only OnOutOfRange is recognised; any other event name returns false.
    if (!ui::SameName(event, "OnOutOfRange")) return false;
    OnOutOfRange = fn;
    return true;
}

void RegisterNumEdit() {
    // The factory creates the control with the given owner when form data names "TNumEdit".
    ui::RegisterComponentClass("TNumEdit", [](ui::Component* owner) { return new TNumEdit(owner); });
}
