// Element texts through the runtime's FormatFloat and FormatDateTime masks.
#include "platform/report/format.h"

#include <cstring>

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

std::string FormatMemo::Lookup(uint8_t kind, double value, const std::string& mask) {
    if (mask != mask_) {
        for (Entry& e : slots_) e.kind = 0;
        mask_ = mask;
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint64_t h = (bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull;
    Entry& e = slots_[(h >> 58) & (slots_.size() - 1)];
    if (e.kind != kind || e.bits != bits) {
        e.text = kind == 2 ? FormatDate(mask, value) : FormatNumber(mask, value);
        e.bits = bits;
        e.kind = kind;
    }
    return e.text;
}

std::string FormatMemo::Number(const std::string& mask, double value) {
    if (mask.empty()) return rtl::FloatToStr(value);
    return Lookup(1, value, mask);
}

std::string FormatMemo::Value(const std::string& mask, const rtl::Variant& v) {
    if (mask.empty() || v.IsNullOrEmpty()) return FormatValue(mask, v);
    if (v.Type() == rtl::varDate) return Lookup(2, v.ToDate(), mask);
    if (v.IsNumeric()) return Lookup(1, v.ToDouble(), mask);
    return v.ToString();
}

}  // namespace report
