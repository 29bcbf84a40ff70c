// FormatDateTime: the runtime's date and time masks over day numbers from 1899-12-30, with the
// month and day names and separators of the settings.
#include <cstdio>
#include <string>

#include "platform/rtl/formats.h"
#include "platform/rtl/pad.h"

namespace rtl {
namespace {

using detail::Pad;

// Mask letters are ASCII; the C library's tolower would look the locale up for every character.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The word must be lower case; only the text is lowered. Returns false when the word would run
// past the end.
bool StartsWithNoCase(std::string_view s, size_t i, std::string_view word) {
    if (i + word.size() > s.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (Lower(s[i + k]) != word[k]) return false;
    return true;
}

// The mask shows a 12-hour clock when it holds an am/pm specifier outside quotes.
bool UsesTwelveHours(std::string_view s) {
    // Inside quotes nothing counts, so a mask of "hh 'am/pm'" keeps the 24-hour clock.
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (quote) {
            if (s[i] == quote) quote = 0;
        } else if (s[i] == '\'' || s[i] == '"') {
            quote = s[i];
        } else if (StartsWithNoCase(s, i, "am/pm") || StartsWithNoCase(s, i, "a/p") ||
                   StartsWithNoCase(s, i, "ampm")) {
            return true;
        }
    }
    return false;
}

class Formatter {
public:
    // The date and time parts are decoded once; the raw value is kept for the day of the week.
    Formatter(TDateTime v, const FormatSettings& fs) : fs_(fs), date_(DecodeDate(v)), time_(DecodeTime(v)), value_(v) {}

    void Run(std::string_view s, int depth) {
        // The mask runs at depth 0 and the settings' formats at 1 and 2. A deeper run writes
        // nothing, so a format that names itself stops.
        if (depth > 2) return;  // nested ddddd / c inside their own formats cannot loop
        // Each run decides this for itself, so a nested time format's own am/pm sets its clock.
        const bool twelve = UsesTwelveHours(s);
        for (size_t i = 0; i < s.size();) {
            char c = s[i];
            char lc = Lower(c);
            size_t n = 1;
            while (i + n < s.size() && Lower(s[i + n]) == lc) ++n;
            // The quoted text is copied without its quotes; an unclosed quote runs to the end.
            if (c == '\'' || c == '"') {
                size_t end = s.find(c, i + 1);
                if (end == std::string_view::npos) end = s.size();
                out_.append(s.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            switch (lc) {
                case 'd':
                    Day(static_cast<int>(n), depth);
                    lastHour_ = false;
                    break;
                case 'm':
                    // Only 'h' sets lastHour_. Literals and separators leave it alone, so the "mm"
                    // in "hh:mm" shows minutes.
                    if (lastHour_ && n <= 2) out_ += n == 1 ? std::to_string(time_.minute) : Pad(time_.minute, 2);
                    else Month(static_cast<int>(n));
                    lastHour_ = false;
                    break;
                case 'y':
                    // n is not capped here, so "yyyyy" is one four-digit year.
                    out_ += n <= 2 ? Pad(date_.year % 100, 2) : Pad(date_.year, 4);
                    lastHour_ = false;
                    break;
                case 'h': {
                    int h = time_.hour;
                    if (twelve) {
                        // On the 12-hour clock, hour 0 shows as 12 and hour 13 as 1.
                        h %= 12;
                        if (h == 0) h = 12;
                    }
                    out_ += n == 1 ? std::to_string(h) : Pad(h, 2);
                    // "hhh" writes the hour once; its third 'h' is read again as a new run.
                    n = std::min<size_t>(n, 2);
                    lastHour_ = true;
                    break;
                }
                case 'n':
                    out_ += n == 1 ? std::to_string(time_.minute) : Pad(time_.minute, 2);
                    n = std::min<size_t>(n, 2);
                    lastHour_ = false;
                    break;
                case 's':
                    out_ += n == 1 ? std::to_string(time_.second) : Pad(time_.second, 2);
                    n = std::min<size_t>(n, 2);
                    lastHour_ = false;
                    break;
                case 'z':
                    out_ += n < 3 ? std::to_string(time_.msec) : Pad(time_.msec, 3);
                    n = std::min<size_t>(n, 3);
                    lastHour_ = false;
                    break;
                case 't':
                    Run(n == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
                    n = std::min<size_t>(n, 2);
                    lastHour_ = false;
                    break;
                case 'c':
                    Run(fs_.ShortDateFormat, depth + 1);
                    // Midnight shows the date alone; any other time adds a space and the long
                    // time.
                    if (time_.hour || time_.minute || time_.second || time_.msec) {
                        out_ += ' ';
                        Run(fs_.LongTimeFormat, depth + 1);
                    }
                    n = 1;
                    lastHour_ = false;
                    break;
                case 'a':
                    // The am/pm forms leave lastHour_ as it was, so a following 'm' still reads as
                    // minutes.
                    n = AmPm(s, i);
                    break;
                case '/':
                    out_ += fs_.DateSeparator;
                    n = 1;
                    break;
                case ':':
                    out_ += fs_.TimeSeparator;
                    n = 1;
                    break;
                default:
                    out_ += c;
                    n = 1;
                    break;
            }
            i += n;
        }
    }

    std::string Result() && { return std::move(out_); }

private:
    void Day(int n, int depth) {
        // The day of the week is made zero-based to index the name arrays.
        const int dow = DayOfWeek(value_) - 1;
        switch (n) {
            case 1: out_ += std::to_string(date_.day); break;
            case 2: out_ += Pad(date_.day, 2); break;
            case 3: out_ += fs_.ShortDayNames[static_cast<size_t>(dow)]; break;
            case 4: out_ += fs_.LongDayNames[static_cast<size_t>(dow)]; break;
            // "ddddd" is the short date; six or more 'd' give the long date.
            case 5: Run(fs_.ShortDateFormat, depth + 1); break;
            default: Run(fs_.LongDateFormat, depth + 1); break;
        }
    }
    void Month(int n) {
        // The month is zero-based for the names: "mmm" shows the short name, four or more letters
        // the long one.
        const size_t m = static_cast<size_t>(date_.month - 1);
        if (n == 1) out_ += std::to_string(date_.month);
        else if (n == 2) out_ += Pad(date_.month, 2);
        else if (n == 3) out_ += fs_.ShortMonthNames[m];
        else out_ += fs_.LongMonthNames[m];
    }
    // Writes an am/pm specifier at i and returns its length; a lone 'a' is a literal.
    size_t AmPm(std::string_view s, size_t i) {
        const bool pm = time_.hour >= 12;
        if (StartsWithNoCase(s, i, "am/pm")) {
            // The mask's own letters are written, in their case: "AM/PM" at 15:00 gives "PM".
            std::string_view w = s.substr(pm ? i + 3 : i, 2);
            out_.append(w);
            return 5;
        }
        if (StartsWithNoCase(s, i, "a/p")) {
            // The mask's own 'a' or 'p' character is written, so "A/P" writes upper case.
            out_ += pm ? s[i + 2] : s[i];
            return 3;
        }
        if (StartsWithNoCase(s, i, "ampm")) {
            // Only "ampm" takes its text from the settings.
            out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
            return 4;
        }
        out_ += s[i];
        return 1;
    }

    const FormatSettings& fs_;
    DateParts date_;
    TimeParts time_;
    TDateTime value_;
    std::string out_;
    bool lastHour_ = false;
};

}  // namespace

std::string FormatDateTime(std::string_view mask, TDateTime value, const FormatSettings& settings) {
    Formatter f(value, settings);
    // An empty mask formats as "c": the short date, plus the long time when it is not midnight.
    f.Run(mask.empty() ? std::string_view("c") : mask, 0);
    return std::move(f).Result();
}

}  // namespace rtl
