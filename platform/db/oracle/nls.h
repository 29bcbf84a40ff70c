// The session's NLS settings: how text converts into numbers and dates (and back) inside SQL.
// Each connection has its own; the ERP's SET_NLS_PARAMETERS procedure sets them.
#pragma once

#include <string>

#include "platform/rtl/datetime.h"

namespace db {

class Connection;

}  // namespace db

namespace db::oracle {

struct NlsSettings {
    char decimal = ',';                           // NLS_NUMERIC_CHARACTERS, first character
    char group = '.';                             // ... second character
    std::string dateFormat = "DD/MM/YYYY HH24:MI:SS";  // NLS_DATE_FORMAT
};

const NlsSettings& GetNls(Connection& c);
void SetNls(Connection& c, const NlsSettings& nls);

// Text to number by the settings; false when the text is not a number.
bool ParseNumber(const std::string& text, const NlsSettings& s, double& out);
// Text to date by an Oracle date mask ("DD/MM/YYYY HH24:MI:SS"); trailing elements may be missing.
bool ParseDate(const std::string& text, const std::string& mask, rtl::TDateTime& out);
// The same, giving 0 or the number of Oracle's error for what is wrong (1847 a day out of range,
// 1830 text past the mask, 1821 an unknown mask element...).
int ParseDateCode(const std::string& text, const std::string& mask, rtl::TDateTime& out);
// False when a letter or digit of the mask starts no date element (quoted text aside).
bool IsDateMask(const std::string& mask);
std::string FormatDate(rtl::TDateTime v, const std::string& mask);
// A month's or day's name (in capitals) in the letter case its mask element was written in: "DAY",
// "Day" (each word capitalised, "Quinta-Feira") or "day".
std::string InCase(const std::string& upper, const std::string& written);
// TO_CHAR of a number with a mask of 9, 0, ',', '.', 'G', 'D', 'FM' and a closing 'PR' (a negative
// in angle brackets); Oracle's blank for the sign.
std::string FormatNumber(double v, const std::string& mask, const NlsSettings& s);
// A number as Oracle writes it without a mask: "5", "1,5", ",5" (with a decimal comma).
std::string NumberText(double v, const NlsSettings& s);
// Day of the week (1 Sunday ... 7 Saturday) of a Portuguese day name, full or short, any letter
// case ("QUINTA-FEIRA", "qui"); 0 when it names no day.
int DayOfWeekNamed(const std::string& name);
// Rounds half away from zero at `places` decimals (negative: tens, hundreds...).
double RoundHalfAway(double v, int places);
}  // namespace db::oracle
