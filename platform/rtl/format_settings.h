// Locale settings used by every conversion between values and text: Brazilian Portuguese by
// default (decimal comma, thousands dot, dd/mm/yyyy). The frame may change the process-wide object.
#pragma once

#include <string>

namespace rtl {

struct FormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string ShortTimeFormat = "hh:nn";
    std::string CurrencyString = "R$";
};

// The process-wide settings (one copy, in the platform runtime).
FormatSettings& DefaultFormatSettings();

}  // namespace rtl
