// ui::DateEdit: a date field with the mask "99/99/9999". The text always has the mask's shape,
// blanks where nothing was typed ("  /  /    " is no date), so digits typed without slashes land
// in the day, month and year, and every editing key keeps the slashes where they are.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/rtl/datetime.h"
#include "platform/ui/controls.h"
#include "platform/ui/render.h"

namespace ui {

class DateEdit : public Edit {
public:
    static constexpr const char* kEmptyText = "  /  /    ";
    // The earliest date the field takes; a year of three or four digits is taken as typed, so an
    // older one is a typing slip rather than a date of these reports.
    static constexpr int kFirstYear = 1900;

    explicit DateEdit(Component* owner = nullptr);
    const char* ClassName() const override { return "TDateEdit"; }
    bool ShowClearButton = false, ShowTodayButton = false;
    // The clear and today buttons at the field's right end, in its own pixels (empty when the
    // form data asks for none); a click on one empties the date or sets today's.
    enum class Button { Clear, Today };
    Rect ButtonRect(Button which, int w, int h) const;

    rtl::TDateTime Date() const;     // 0 when empty or not a date
    void SetDate(rtl::TDateTime d);  // 0 empties
    bool HasDate() const;
    bool IsEmpty() const;  // the empty mask
    void ClearDate() { SetDate(0); }
    void Today();  // the local date, as the today button sets it
    // The field's own refusal of its text, in the words the user reads; empty when the text is a
    // date or the empty mask.
    std::string ErrorText() const;
    // The field has shown that message for the text it holds (leaving it, or before a run), so a
    // run that the same text stops need not say it again.
    bool Refused() const { return refused_; }

    // A text from code or form data is laid into the mask as if typed; one the mask cannot hold
    // is refused with rtl::EConvertError.
    void SetText(const std::string& s) override;
    // Leaving a good date writes it out in full; leaving a text that is no date shows the field's
    // own message and keeps the focus there, with the text as typed (unless the field is read-only).
    bool DoExit() override;
    void KeyDownDefault(Key& key, unsigned shift) override;
    void KeyPressDefault(char32_t& key) override;
    // A click past what is typed puts the caret on the first blank position, where typing goes on.
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;
    bool SetProperty(const std::string& name, const std::string& value) override;

protected:
    // Typed keys and pasted text: digits fill the positions from the caret over the slashes; a
    // separator closes the day or month early. Anything the mask cannot take refuses the whole
    // input with the beep, leaving the text as it was.
    void InsertTyped(const std::string& s) override;

private:
    friend void RefuseBadDates(std::initializer_list<DateEdit*> fields);
    void BlankSelection();
    void Replace(const std::string& text, int caret);
    void ShowRefusal();
    bool refused_ = false;
};

// Before a run reads its dates: the first field whose text is no date (the focused one first)
// shows its own message as a warning (unless it has just shown it), takes the focus and the run
// ends with the silent abort. Empty fields pass; each form says itself which dates it needs.
void RefuseBadDates(std::initializer_list<DateEdit*> fields);

}  // namespace ui
