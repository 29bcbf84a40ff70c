// Element texts through the runtime's FormatFloat and FormatDateTime masks.
#include "platform/report/format.h"

#include "platform/rtl/formats.h"

namespace report {

std::string FormatNumber(const std::string& mask, double value) {
    if (mask.empty()) return rtl::FloatToStr(value);
    return rtl::FormatFloat(mask, value);
}

std::string FormatDate(const std::string& mask, rtl::TDateTime value) {
    return rtl::FormatDateTime(mask.empty() ? "c" : mask, value);
}

std::string FormatValue(const std::string& mask, const rtl::Variant& v) {
    if (v.IsNullOrEmpty()) return {};
    if (v.Type() == rtl::varDate) return FormatDate(mask, v.ToDate());
    if (v.IsNumeric()) return mask.empty() ? v.ToString() : FormatNumber(mask, v.ToDouble());
    return v.ToString();
}

}  // namespace report
