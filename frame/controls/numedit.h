// TNumEdit: a one-line edit for a number. Focused it shows the plain number for typing; unfocused
// it shows the value with a fixed count of decimals and thousands separators. It filters typed
// keys so the text reads as a number, toggles the sign with the minus key, and can refuse to lose
// the focus while the value lies outside [MinValue, MaxValue].
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

class TNumEdit : public ui::Edit {
public:
    explicit TNumEdit(ui::Component* owner = nullptr);
    const char* ClassName() const override { return "TNumEdit"; }

    // The number lives only in the text; reading never fails on odd text.
    double Value() const;
    void SetValue(double v);
    uint8_t Decimals() const { return decimals_; }
    void SetDecimals(uint8_t d);
    ui::Alignment GetAlignment() const { return Alignment; }
    void SetAlignment(ui::Alignment a);
    bool ShowSeparator() const { return showSeparator_; }
    void SetShowSeparator(bool v) { showSeparator_ = v; }
    double MaxValue = 0;  // both bounds 0: no range
    double MinValue = 0;
    ui::NotifyEvent OnOutOfRange;  // called instead of the beep

    // The formatted value without the focus, the raw text with it.
    std::string DisplayText() const override;
    // The value as the unfocused control paints it.
    std::string FormattedText() const;

    void DoEnter() override;
    bool DoExit() override;
    void KeyPressDefault(char32_t& key) override;
    // The press that brings the focus selects the whole value, as the focus by Tab does.
    void MouseDown(ui::MouseButton button, unsigned shift, int x, int y) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool BindCustomEvent(const std::string& event, const ui::NotifyEvent& fn) override;

    // Reads a text as TNumEdit does: digits and the first decimal separator count, everything
    // else is dropped, and a leading "-" negates a non-zero reading.
    static double ReadNumber(const std::string& text, char decimalSeparator);

private:
    std::string FixedText(double v) const;
    uint8_t decimals_ = 2;
    bool showSeparator_ = true;
};

// Makes the class known to form data ("TNumEdit").
void RegisterNumEdit();
