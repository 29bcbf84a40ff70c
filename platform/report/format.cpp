// Element texts through the runtime's FormatFloat and FormatDateTime masks.
#include "platform/report/format.h"

#include <cstring>

#include "platform/rtl/formats.h"

namespace report {

std::string FormatNumber(const std::string& mask, double value) {
    if (mask.empty()) return rtl::FloatToStr(value);
    return rtl::FormatFloat(mask, value);
}

// An empty mask falls back to the mask "c".
std::string FormatDate(const std::string& mask, rtl::TDateTime value) {
    return rtl::FormatDateTime(mask.empty() ? "c" : mask, value);
}

// Null and empty values print as nothing. Dates are tested before the numeric check so that they
// go through the date mask. Numbers without a mask use ToString, not FloatToStr.
std::string FormatValue(const std::string& mask, const rtl::Variant& v) {
    if (v.IsNullOrEmpty()) return {};
    if (v.Type() == rtl::varDate) return FormatDate(mask, v.ToDate());
    if (v.IsNumeric()) return mask.empty() ? v.ToString() : FormatNumber(mask, v.ToDouble());
    return v.ToString();
}

// A mask change empties every slot and parses the mask once more. The top 6 bits of the mixed hash
// pick one of the 64 slots, and a colliding value simply overwrites it. Entries match on exact
// bits and kind, so 0.0 and -0.0 stay apart, and a date and a number with equal bits never share
// text.
void FormatMemo::Append(std::string& out, uint8_t kind, double value, const std::string& mask) {
    if (mask != number_.Mask()) {
        for (Entry& e : slots_) e.kind = 0;
        number_ = rtl::NumberFormat(mask);
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint64_t h = (bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull;
    Entry& e = slots_[(h >> 58) & (slots_.size() - 1)];
    if (e.kind != kind || e.bits != bits) {
        // Date misses format through FormatDate with the raw mask; only numbers use the parsed
        // number_.
        if (kind == 2) {
            e.text = FormatDate(mask, value);
        } else {
            e.text.clear();
            number_.AppendTo(e.text, value);
        }
        e.bits = bits;
        e.kind = kind;
    }
    out += e.text;
}

// An empty mask bypasses the memo.
void FormatMemo::AppendNumber(std::string& out, const std::string& mask, double value) {
    if (mask.empty()) out += rtl::FloatToStr(value);
    else Append(out, 1, value, mask);
}

// Strings are never memoized.
void FormatMemo::AppendValue(std::string& out, const std::string& mask, const rtl::Variant& v) {
    if (mask.empty() || v.IsNullOrEmpty()) out += FormatValue(mask, v);
    else if (v.Type() == rtl::varDate) Append(out, 2, v.ToDate(), mask);
    else if (v.IsNumeric()) Append(out, 1, v.ToDouble(), mask);
    else out += v.ToString();
}

}  // namespace report
