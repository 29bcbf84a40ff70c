// Display formats of report texts: numbers through FormatFloat-style masks (pt-BR separators,
// up to three sections "pos;neg;zero") and dates through FormatDateTime-style masks.
#pragma once

#include <string>

#include "platform/rtl/variant.h"

namespace report {

std::string FormatNumber(const std::string& mask, double value);
std::string FormatDate(const std::string& mask, rtl::TDateTime value);
// A value as an element shows it: numbers and dates through the mask when one is given.
std::string FormatValue(const std::string& mask, const rtl::Variant& v);

}  // namespace report
