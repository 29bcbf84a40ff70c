// Conversions between text and numbers or dates as the session's NLS settings and Oracle's masks
// read them.
#include "platform/db/ascii.h"
#include "platform/db/oracle/nls.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace db::oracle {

namespace {

using detail::Upper;

// Elements of an Oracle date mask, longest first.
const char* const kDateElements[] = {"IYYY", "YYYY", "RRRR", "SSSSS", "HH24", "HH12", "MONTH", "MON", "DAY", "DDD", "YYY",
                                     "YY", "RR", "MM", "DD", "HH", "MI", "SS", "DY", "D", "AM", "PM", "Q", "WW", "IW",
                                     "W", "CC", "Y", "J"};

// Short month names, indexed by month - 1. MON and MONTH parsing try each month's full name before
// its short one, and FormatDate writes this entry for MON.
const char* const kMonths[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
// Full month names in UTF-8. MONTH output is padded to the character count of "FEVEREIRO", the
// widest entry, so every name takes the same width outside fill mode.
const char* const kMonthNames[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO", "JULHO",
                                   "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
// Short day names, indexed by DayOfWeek - 1, so the first entry is Sunday's. DY output writes this
// form, and DayOfWeekNamed accepts it.
const char* const kDays[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SAB"};
// Full day names in UTF-8, in the same Sunday-first order. DAY output is padded to the width of
// "SEGUNDA-FEIRA", 13 characters.
const char* const kDayNames[] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA",
                                 "SEXTA-FEIRA", "SÁBADO"};

// Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped. So "TERÇA-FEIRA"
// counts 11, though it is 12 bytes, and padding lines up.
size_t CharCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}


// Week of the year counted from 1 January (WW) and the ISO week (IW), which starts on Monday.
int IsoWeek(rtl::TDateTime v) {
    // Dropping the time keeps the Thursday and the day differences whole.
    rtl::TDateTime day = rtl::DateOf(v);
    // DayOfWeek gives Sunday 1 ... Saturday 7, so Sunday maps to (1 + 5) % 7 = 6 and Monday to 0.
    int dow = (rtl::DayOfWeek(day) + 5) % 7;  // Monday 0 ... Sunday 6
    // The Thursday of the same Monday-based week; its year decides which year the week belongs to.
    rtl::TDateTime thursday = day - dow + 3;
    rtl::DateParts p = rtl::DecodeDate(thursday);
    // Worked example: a Friday 1 January has dow 4. Its Thursday is 31 December of a leap year
    // before, 365 days after that year's 1 January, giving week 365 / 7 + 1 = 53.
    return static_cast<int>((thursday - rtl::EncodeDate(p.year, 1, 1)) / 7) + 1;
}

// The year its ISO week belongs to: that of the week's Thursday.
int IsoYear(rtl::TDateTime v) {
    // Same Thursday rule as IsoWeek, so the IW and IYYY outputs always agree on the week's year.
    rtl::TDateTime day = rtl::DateOf(v);
    int dow = (rtl::DayOfWeek(day) + 5) % 7;
    return rtl::DecodeDate(day - dow + 3).year;
}

// The Julian day number of 30/12/1899, day 0 of the date numbers.
constexpr long long kJulianOfDayZero = 2415019;

// element is "" for a literal, "FM" for the fill-mode flag, "?" for a letter or digit that starts
// no element, and otherwise one kDateElements entry.
struct MaskItem {
    std::string element;  // "" for a literal
    std::string literal;  // a literal, or the element as written (its letter case)
};

// Splits a mask greedily, trying the longest element first, so "HH24" is not read as HH then "24".
// For example "DD-MON-YYYY" gives DD, "-", MON, "-", YYYY.
std::vector<MaskItem> ParseMask(const std::string& mask) {
    std::vector<MaskItem> items;
    // Matching runs on the upper-cased copy, while literals and written elements come from the
    // original so their letter case survives.
    std::string u = Upper(mask);
    for (size_t i = 0; i < u.size();) {
        // A quoted run is one literal without its quotes. An unclosed quote takes the rest of the
        // mask, and i then passes the end, which ends the loop.
        if (u[i] == '"') {
            size_t e = u.find('"', i + 1);
            if (e == std::string::npos) e = u.size();
            items.push_back({"", mask.substr(i + 1, e - i - 1)});
            i = e + 1;
            continue;
        }
        bool matched = false;
        for (const char* el : kDateElements) {
            size_t n = std::char_traits<char>::length(el);
            if (u.compare(i, n, el) == 0) {
                items.push_back({el, mask.substr(i, n)});
                i += n;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        // FM is tried only after the elements, and it starts none of them, so it is never
        // swallowed by another element.
        if (u.compare(i, 2, "FM") == 0) { items.push_back({"FM", ""}); i += 2; continue; }
        // a letter or digit that starts no element is refused by the callers, never copied out
        if (std::isalnum(static_cast<unsigned char>(u[i]))) { items.push_back({"?", mask.substr(i, 1)}); ++i; continue; }
        // Any other character, such as punctuation or a blank, is copied as a one-character
        // literal.
        items.push_back({"", mask.substr(i, 1)});
        ++i;
    }
    return items;
}

// The width is a minimum and longer values are not cut. Pad(7, 2, false) is "07" and Pad(7, 2,
// true) is "7".
std::string Pad(int v, int width, bool fm) {
    char buf[32];
    if (fm) std::snprintf(buf, sizeof buf, "%d", v);
    else std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

}  // namespace

// A name element in the letter case its mask was written in: "DAY", "Day" (each word capitalised,
// "Quinta-Feira") or "day".
std::string InCase(const std::string& upper, const std::string& written) {
    // The second written letter decides the case: "MON" or a one-letter mask keeps upper case,
    // "Mon" capitalises and "mon" lowers everything.
    if (written.size() < 2 || !std::islower(static_cast<unsigned char>(written[1]))) return upper;
    bool capitals = std::isupper(static_cast<unsigned char>(written[0])) != 0;
    std::string out;
    bool start = true;
    for (size_t i = 0; i < upper.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(upper[i]);
        // start turns back on after any ASCII non-alphanumeric, so the "Day" case turns
        // "SEGUNDA-FEIRA" into "Segunda-Feira".
        bool keep = capitals && start;
        if (c < 0x80) {
            out += static_cast<char>(keep ? c : std::tolower(c));
            start = !std::isalnum(c);
        } else if (c == 0xC3 && i + 1 < upper.size()) {
            unsigned char d = static_cast<unsigned char>(upper[++i]);
            out += static_cast<char>(c);
            out += static_cast<char>(!keep && d >= 0x80 && d <= 0x9E ? d + 0x20 : d);
            start = false;
        } else {
            out += static_cast<char>(c);
            start = false;
        }
    }
    return out;
}

// Takes an optional sign, digits, an optional fraction after the NLS decimal character and an
// optional exponent, and ignores surrounding whitespace. Group separators are refused, so ToNumber
// strips them first. With decimal ',', " -1,5 " becomes "-1.5" for strtod.
bool ParseNumber(const std::string& text, const NlsSettings& s, double& out) {
    size_t i = 0, n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
    std::string c;
    if (i < n && (text[i] == '+' || text[i] == '-')) c += text[i++];
    int digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { c += text[i++]; ++digits; }
    if (i < n && text[i] == s.decimal) {
        c += '.';
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { c += text[i++]; ++digits; }
    }
    // The count covers both sides of the point, so ",5" is accepted while "-" or "," alone is
    // refused.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) c += text[i++];
        int ed = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { c += text[i++]; ++ed; }
        // An exponent mark needs at least one digit: "1e" and "1e+" are refused.
        if (ed == 0) return false;
    }
    // Anything left over, such as "12abc" or "1.2.3", makes the whole text invalid.
    if (i != n) return false;
    out = std::strtod(c.c_str(), nullptr);
    // Text that overflows a double, such as "1e999", is refused rather than returned as infinity.
    return std::isfinite(out);
}

// Returns 0 on success with out set, or a nonzero code. Elements that fix no single day are
// refused before any text is read.
int ParseDateCode(const std::string& text, const std::string& mask, rtl::TDateTime& out) {
    std::vector<MaskItem> items = ParseMask(mask);
    for (const auto& item : items) {
        if (item.element == "?") return 1821;
        // week, century and ISO-year elements name no single day
        const std::string& e = item.element;
        if (e == "IYYY" || e == "W" || e == "CC" || e == "Y" || e == "YYY" || e == "SSSSS") return 1820;
    }
    // Defaults for elements the mask or text leaves out. For example, a mask "HH24:MI" lands on
    // day 1 of month 1 of year 2000.
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, twelve = false, julian = false;
    long long julianDay = 0;
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    for (const auto& item : items) {
        // Text running out early keeps the defaults above, and the remaining mask items are not
        // checked.
        if (i >= n) break;  // trailing elements may be left out
        if (item.element.empty() || item.element == "FM") {
            if (item.element == "FM") continue;
            // any punctuation or blank of the text stands for the mask's separator
            if (i < n && !std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
            while (i < n && text[i] == ' ') ++i;
            continue;
        }
        const std::string& el = item.element;
        // MON and MONTH both accept either form of the name. Each month tries its full name first,
        // so "MARÇO" is not cut down to "MAR".
        if (el == "MON" || el == "MONTH") {
            std::string rest = Upper(text.substr(i));
            bool found = false;
            for (int m = 0; m < 12 && !found; ++m) {
                std::string full = kMonthNames[m], ab = kMonths[m];
                if (rest.compare(0, full.size(), full) == 0) { month = m + 1; i += full.size(); found = true; }
                else if (rest.compare(0, ab.size(), ab) == 0) { month = m + 1; i += ab.size(); found = true; }
            }
            if (!found) return 1843;
            continue;
        }
        if (el == "AM" || el == "PM") {
            // Only the two letters are compared, in any case. A PM that is never followed by an HH
            // or HH12 element has no effect.
            std::string rest = Upper(text.substr(i, 2));
            if (rest != "AM" && rest != "PM") return 1855;
            pm = rest == "PM";
            i += 2;
            continue;
        }
        // Day names are skipped, not checked against the date. Bytes of 0x80 and above let
        // accented names pass, and '-' lets hyphenated names pass.
        if (el == "DY" || el == "D" || el == "DAY") {
            while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' ||
                             static_cast<unsigned char>(text[i]) >= 0x80))
                ++i;
            continue;
        }
        // These elements are read over and ignored, so they never move the date.
        if (el == "Q" || el == "WW" || el == "IW" || el == "DDD") {
            while (i < n && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
            continue;
        }
        // a four-digit year is read as it stands under RR too; J is a day count of up to seven digits
        int width = (el == "YYYY" || el == "RR" || el == "RRRR") ? 4 : el == "J" ? 7 : 2;
        long long v = 0;
        int got = 0;
        // At most width digits are read, so "1107" under "DDMM" gives DD 11 and MM 07 without any
        // separator.
        while (i < n && got < width && std::isdigit(static_cast<unsigned char>(text[i]))) { v = v * 10 + (text[i++] - '0'); ++got; }
        // A numeric element needs at least one digit where it stands.
        if (got == 0) return 1858;
        int iv = static_cast<int>(v);
        if (el == "YYYY") year = iv;
        else if (el == "YY") year = 2000 + iv;
        else if (el == "RR" || el == "RRRR") year = got > 2 ? iv : iv < 50 ? 2000 + iv : 1900 + iv;
        else if (el == "MM") month = iv;
        else if (el == "DD") day = iv;
        else if (el == "HH24") hour = iv;
        else if (el == "HH" || el == "HH12") { hour = iv; twelve = true; }
        else if (el == "MI") minute = iv;
        else if (el == "SS") second = iv;
        else if (el == "J") { julianDay = v; julian = true; }
    }
    while (i < n && text[i] == ' ') ++i;
    // Trailing text that no mask item consumed is an error, unlike a trailing mask item that is
    // left out.
    if (i != n) return 1830;
    if (twelve) {
        if (hour < 1 || hour > 12) return 1849;
        // 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13. Without an AM/PM element, the
        // hour is taken as AM.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    // Two digits can read up to 99, so the ranges are checked here after the 12-hour conversion.
    if (hour > 23) return 1850;
    if (minute > 59) return 1851;
    if (second > 59) return 1852;
    rtl::TDateTime date = 0;
    if (julian) {
        // A day count outside 1..5373484 is refused. Inside that range, it is shifted so that
        // kJulianOfDayZero becomes date number 0.
        if (julianDay < 1 || julianDay > 5373484) return 1854;
        date = static_cast<double>(julianDay - kJulianOfDayZero);
    } else {
        if (year < 1 || year > 9999) return 1841;
        if (month < 1 || month > 12) return 1843;
        // A day 31 in a 30-day month passes this range check but fails IsValidDate on the next
        // line.
        if (day < 1 || day > 31) return 1847;
        if (!rtl::IsValidDate(year, month, day)) return 1839;
        date = rtl::EncodeDate(year, month, day);
    }
    // The time is the fraction of a day: 12:00:00 gives 43200 / 86400 = 0.5.
    out = rtl::ComposeDateTime(date, (hour * 3600.0 + minute * 60.0 + second) / 86400.0);
    return 0;
}

bool ParseDate(const std::string& text, const std::string& mask, rtl::TDateTime& out) {
    return ParseDateCode(text, mask, out) == 0;
}

// Refuses only a letter or digit that starts no element. An empty mask or pure punctuation counts
// as a date mask.
bool IsDateMask(const std::string& mask) {
    for (const auto& item : ParseMask(mask))
        if (item.element == "?") return false;
    return true;
}

std::string FormatDate(rtl::TDateTime v, const std::string& mask) {
    rtl::DateParts d = rtl::DecodeDate(v);
    rtl::TimeParts t = rtl::DecodeTime(v);
    // Half a second or more rounds up before decoding. Since 23:59:59.5 rolls into the next day,
    // the date parts are decoded again.
    if (t.msec >= 500) {  // whole seconds, as the engine keeps them
        v = rtl::ComposeDateTime(rtl::DateOf(v), rtl::TimeOf(v) + 0.5 / 86400.0);
        d = rtl::DecodeDate(v);
        t = rtl::DecodeTime(v);
    }
    std::string out;
    bool fm = false;
    for (const auto& item : ParseMask(mask)) {
        const std::string& el = item.element;
        if (el.empty()) { out += item.literal; continue; }
        // FM toggles, so a second FM turns zero padding and name padding back on.
        if (el == "FM") { fm = !fm; continue; }
        if (el == "YYYY" || el == "RRRR") out += Pad(d.year, 4, fm);
        else if (el == "YYY") out += Pad(d.year % 1000, 3, fm);
        else if (el == "Y") out += std::to_string(d.year % 10);
        else if (el == "CC") out += Pad((d.year + 99) / 100, 2, fm);
        else if (el == "W") out += std::to_string((d.day - 1) / 7 + 1);
        else if (el == "SSSSS") out += Pad(t.hour * 3600 + t.minute * 60 + t.second, 5, fm);
        else if (el == "IYYY") out += Pad(IsoYear(v), 4, fm);
        else if (el == "J") out += std::to_string(static_cast<long long>(std::floor(rtl::DateOf(v))) + kJulianOfDayZero);
        else if (el == "YY" || el == "RR") out += Pad(((d.year % 100) + 100) % 100, 2, fm);
        else if (el == "MM") out += Pad(d.month, 2, fm);
        else if (el == "DD") out += Pad(d.day, 2, fm);
        else if (el == "HH24") out += Pad(t.hour, 2, fm);
        else if (el == "HH" || el == "HH12") out += Pad(t.hour % 12 == 0 ? 12 : t.hour % 12, 2, fm);
        else if (el == "MI") out += Pad(t.minute, 2, fm);
        else if (el == "SS") out += Pad(t.second, 2, fm);
        else if (el == "MON") out += InCase(kMonths[d.month - 1], item.literal);
        else if (el == "MONTH") {
            // padded to the widest month name unless in fill mode, as the day names are
            std::string name = InCase(kMonthNames[d.month - 1], item.literal);
            out += name;
            // Worked example: "MAIO" has 4 characters, so it gets 9 - 4 = 5 blanks.
            if (!fm) out += std::string(CharCount("FEVEREIRO") - CharCount(name), ' ');
        }
        else if (el == "D") out += std::to_string(rtl::DayOfWeek(v));
        else if (el == "DY") out += InCase(kDays[rtl::DayOfWeek(v) - 1], item.literal);
        else if (el == "DAY") {
            // padded to the widest day name unless in fill mode
            std::string name = InCase(kDayNames[rtl::DayOfWeek(v) - 1], item.literal);
            out += name;
            // Worked example: "SÁBADO" counts 6 characters, so it gets 13 - 6 = 7 blanks.
            if (!fm) out += std::string(CharCount("SEGUNDA-FEIRA") - CharCount(name), ' ');
        }
        else if (el == "DDD") out += Pad(static_cast<int>(rtl::DateOf(v) - rtl::EncodeDate(d.year, 1, 1)) + 1, 3, fm);
        else if (el == "Q") out += std::to_string((d.month - 1) / 3 + 1);
        else if (el == "WW") {
            // Zero-based day of the year, so days 0-6 are week 1 and day 7 starts week 2.
            int doy = static_cast<int>(rtl::DateOf(v) - rtl::EncodeDate(d.year, 1, 1));
            out += Pad(doy / 7 + 1, 2, fm);
        }
        else if (el == "IW") out += Pad(IsoWeek(v), 2, fm);
        else if (el == "AM" || el == "PM") out += t.hour < 12 ? "AM" : "PM";
    }
    return out;
}

// Returns 1..7, Sunday first, matching full or short names in any ASCII case. It accepts the two
// accented lower-case letters and trailing blanks from padded DAY output, and returns 0 for an
// unknown name.
int DayOfWeekNamed(const std::string& name) {
    std::string u;
    for (size_t i = 0; i < name.size(); ++i) {
        // the accented letters of the day names in lower case: ç, á
        if (name.compare(i, 2, "\xC3\xA7") == 0) { u += "\xC3\x87"; ++i; continue; }
        if (name.compare(i, 2, "\xC3\xA1") == 0) { u += "\xC3\x81"; ++i; continue; }
        u += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    while (!u.empty() && u.back() == ' ') u.pop_back();
    for (int k = 0; k < 7; ++k) {
        if (u == kDayNames[k] || u == kDays[k]) return k + 1;
        // the short name as TO_CHAR writes it, and with its accent
        if (k == 6 && u == "S\xC3\x81" "B") return 7;
    }
    return 0;
}

// Halves round away from zero. A negative places rounds to tens or more: RoundHalfAway(1250, -2)
// scales to 12.5, rounds to 13 and divides back to 1300.
double RoundHalfAway(double v, int places) {
    if (!std::isfinite(v)) return v;
    static const double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    double p = places >= 0 && places <= 10 ? kPowers[places] : std::pow(10.0, places);
    double y = v * p;
    // Reading back at 15 digits moves y by under |y| * 1e-14; away from a half that cannot change
    // the rounding, so the text round trip below is needed only near one.
    double a = std::fabs(y);
    // Fast path: 2.674 * 100 has fraction .4, well clear of a half, so std::round gives the same
    // result the text round trip would.
    if (a < 1e12) {
        double frac = a - std::floor(a);
        if (std::fabs(frac - 0.5) > a * 1e-14 + 1e-300) return std::round(y) / p;
    }
    // Read the scaled value back at 15 digits, so 2.675 * 100 rounds as 267.5 and not 267.4999...
    char buf[40];
    // %.15g drops the binary noise below 15 significant digits before the half is judged.
    std::snprintf(buf, sizeof buf, "%.15g", y);
    y = std::strtod(buf, nullptr);
    return std::round(y) / p;
}

// Zero, and so also -0, writes "0". Whole numbers under 1e15 are written in fixed form, and the
// rest with 15 significant digits, with any exponent spelled out below.
std::string NumberText(double v, const NlsSettings& s) {
    if (v == 0) return "0";
    char buf[48];
    if (std::floor(v) == v && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string r = buf;
    // Oracle writes every digit, never an exponent: 1e20 is 100000000000000000000.
    if (size_t e = r.find('e'); e != std::string::npos) {
        int exp = std::atoi(r.c_str() + e + 1);
        std::string mant = r.substr(0, e);
        bool neg = !mant.empty() && mant[0] == '-';
        if (neg) mant.erase(0, 1);
        size_t dot = mant.find('.');
        std::string digits = dot == std::string::npos ? mant : mant.substr(0, dot) + mant.substr(dot + 1);
        // Worked example: 1.5e-07 has digits "15" and point 1 - 7 = -6, which gives "0." followed
        // by six zeros and "15".
        int point = static_cast<int>(dot == std::string::npos ? mant.size() : dot) + exp;  // digits before the point
        std::string out;
        if (point <= 0) out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
        else if (static_cast<size_t>(point) >= digits.size()) out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
        else out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
        // Trailing zeros are trimmed only from a fraction, never from the zeros an exponent added
        // to a whole number.
        if (out.find('.') != std::string::npos) {
            while (out.back() == '0') out.pop_back();
            if (out.back() == '.') out.pop_back();
        }
        r = (neg ? "-" : "") + out;
    }
    for (auto& c : r)
        if (c == '.') c = s.decimal;
    // A leading zero before the decimal is dropped: 0.5 writes ".5" and -0.5 writes "-.5".
    if (r.size() >= 2 && r[0] == '0' && r[1] == s.decimal) r.erase(0, 1);
    else if (r.size() >= 3 && r[0] == '-' && r[1] == '0' && r[2] == s.decimal) r.erase(1, 1);
    return r;
}

// FM and PR are stripped from the mask first. The first '.' or 'D' splits it into integer and
// fraction places, and the value is rounded half away to the fraction place count.
std::string FormatNumber(double v, const std::string& maskIn, const NlsSettings& s) {
    std::string mask = Upper(maskIn);
    bool fm = false, pr = false;
    if (mask.rfind("FM", 0) == 0) { fm = true; mask.erase(0, 2); }
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, "PR") == 0) { pr = true; mask.erase(mask.size() - 2); }
    size_t dec = mask.find_first_of(".D");
    std::string intMask = mask.substr(0, dec);
    std::string fracMask = dec == std::string::npos ? "" : mask.substr(dec + 1);
    int decimals = 0;
    for (char c : fracMask)
        if (c == '9' || c == '0') ++decimals;
    int intPositions = 0;
    for (char c : intMask)
        if (c == '9' || c == '0') ++intPositions;
    bool neg = v < 0;
    double a = RoundHalfAway(std::fabs(v), decimals);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
    std::string num = buf;
    std::string ip = num.substr(0, num.find('.'));
    std::string fp = decimals ? num.substr(num.find('.') + 1) : "";
    // A zero integer part fills no place, so it shows only where a '0' place forces it.
    if (ip == "0") ip = "";
    // Too many integer digits fill the whole width with '#'. For example, 1234 under "999" gives
    // "####".
    if (static_cast<int>(ip.size()) > intPositions) return std::string(mask.size() + (pr ? 2 : 1), '#');
    // Every '0' place from the first one rightwards shows a zero even with no digit left.
    size_t firstZero = intMask.find('0');
    std::string body(intMask.size(), ' ');
    int di = static_cast<int>(ip.size()) - 1;
    for (size_t k = intMask.size(); k-- > 0;) {
        char m = intMask[k];
        if (m == '9' || m == '0') {
            if (di >= 0) body[k] = ip[static_cast<size_t>(di--)];
            else if (firstZero != std::string::npos && k >= firstZero) body[k] = '0';
        } else if (m == ',' || m == 'G') {
            // A group separator shows only if digits or forced zeros stand to its left. Otherwise
            // it becomes a blank that is trimmed later.
            bool more = di >= 0 || (firstZero != std::string::npos && k > firstZero);
            body[k] = more ? (m == ',' ? ',' : s.group) : ' ';
        } else {
            body[k] = ' ';
        }
    }
    bool anyDigit = body.find_first_not_of(' ') != std::string::npos;
    // A zero value under an all-'9' mask with no fraction still writes "0".
    if (!anyDigit && decimals == 0 && !body.empty()) body.back() = '0';
    if (dec != std::string::npos) {
        // 'D' writes the NLS decimal character, while '.' is written as it is.
        body += mask[dec] == 'D' ? s.decimal : '.';
        size_t fi = 0;
        for (char c : fracMask)
            if (c == '9' || c == '0') body += fi < fp.size() ? fp[fi++] : '0';
    }
    // lead records how many blanks to put back before the sign in the padded forms below.
    size_t lead = body.find_first_not_of(' ');
    if (lead == std::string::npos) lead = body.size();
    std::string trimmed = body.substr(lead);
    // PR: a negative in angle brackets, a positive between blanks where they would stand
    if (pr) {
        if (fm) return neg ? "<" + trimmed + ">" : trimmed;
        // Worked example: under PR, -12 writes "<12>" and 12 writes " 12 ", both after the same
        // leading blanks.
        return std::string(lead, ' ') + (neg ? "<" + trimmed + ">" : " " + trimmed + " ");
    }
    if (fm) return (neg ? "-" : "") + trimmed;
    // The sign takes one slot before the digits. Under "999", 12 writes "  12" and -12 writes "
    // -12".
    return std::string(lead, ' ') + (neg ? "-" : " ") + trimmed;
}

}  // namespace db::oracle
