// Value-to-text formats of the runtime: FormatFloat number masks, FormatDateTime date masks and
// FormatMaskText edit masks. Every routine takes the settings to use, the process-wide ones by default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/format_settings.h"

namespace rtl {

// Number masks: '0' forced digit, '#' optional digit, '.' decimal point, ',' anywhere turns on
// thousands grouping, "E+00"/"E-00" scientific, 'text' or "text" literal, anything else literal.
// Up to three sections "positive;negative;zero"; without a negative section the positive one is
// used with a leading minus. Rounds half away from zero at the last decimal the mask shows; a value
// that rounds to zero is written with the zero section (or the positive one), never as "-0".
// An empty mask gives the general format (FloatToStr).
std::string FormatFloat(std::string_view mask, double value,
                        const FormatSettings& settings = DefaultFormatSettings());

// A number mask read once for many values: the text of each is FormatFloat's, appended to the
// caller's buffer without building strings of its own (a listing formats every figure it prints).
class NumberFormat {
public:
    explicit NumberFormat(std::string_view mask = {});
    const std::string& Mask() const { return mask_; }
    void AppendTo(std::string& out, double value, const FormatSettings& settings = DefaultFormatSettings()) const;

    // What one section of a mask asks for.
    struct Shape {
        int intPlaces = 0;    // digit placeholders before the decimal point
        int minInt = 0;       // from the first '0' before the point
        int fracPlaces = 0;   // placeholders after the point
        int minFrac = 0;      // up to the last '0' after the point
        bool grouping = false;
        bool scientific = false;
        bool expAlwaysSign = false;
        int expDigits = 0;
    };
    struct Section {
        size_t pos = 0, len = 0;  // in the mask
        Shape shape;
    };
    // Up to three sections: positive, negative and zero.
    struct Sections {
        Section part[3];
        size_t count = 0;
    };
    const Sections& Parts() const { return sections_; }

private:
    std::string mask_;
    Sections sections_;
};

// Date masks: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after an hour), yy yyyy,
// h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm (12-hour clock), '/' and ':' as the settings'
// separators, quoted literal text. Letters are matched without regard to case.
std::string FormatDateTime(std::string_view mask, TDateTime value,
                           const FormatSettings& settings = DefaultFormatSettings());

// An edit mask "body;save-literals;blank". Body characters: 0 L A C required positions, 9 # l a c
// optional ones, '\' makes the next character literal, '/' and ':' are the settings' separators,
// '!' lays a short text against the right end, '>' '<' "<>" switch upper / lower / no case
// conversion; anything else is a literal. Save-literals "0" means values carry no literals.
struct EditMask {
    enum class Kind { Literal, Required, Optional };
    struct Position {
        Kind kind;
        char ch;       // the literal, or the mask character
        int caseMode;  // 0 as typed, 1 upper, -1 lower
    };
    std::vector<Position> positions;
    bool reverse = false;       // '!' in the body
    bool saveLiterals = true;   // second section not "0"
    char blank = '_';           // third section
};
EditMask ParseEditMask(std::string_view mask, const FormatSettings& settings = DefaultFormatSettings());

// Lays a value into an edit mask: literals are inserted (or, when the mask saves literals, expected
// in the value and kept), missing positions get the blank character. Characters are not validated.
// Extra characters beyond the mask are kept rather than lost (after the text, or before it with '!').
std::string FormatMaskText(std::string_view mask, std::string_view value,
                           const FormatSettings& settings = DefaultFormatSettings());

}  // namespace rtl
