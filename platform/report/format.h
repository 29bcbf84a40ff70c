// Display formats of report texts: numbers through FormatFloat-style masks (pt-BR separators,
// up to three sections "pos;neg;zero") and dates through FormatDateTime-style masks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/rtl/formats.h"
#include "platform/rtl/variant.h"

namespace report {

std::string FormatNumber(const std::string& mask, double value);
std::string FormatDate(const std::string& mask, rtl::TDateTime value);
// A value as an element shows it: numbers and dates through the mask when one is given.
std::string FormatValue(const std::string& mask, const rtl::Variant& v);

// The texts one element's mask gave lately, by value: a listing prints the same dates, quantities
// and zeros over and over. The mask is read once and again only when it changes (a hook may
// change an element's mask). Good for one print (the format settings do not change during it).
// Texts are appended to the caller's buffer.
class FormatMemo {
public:
    void AppendNumber(std::string& out, const std::string& mask, double value);
    void AppendValue(std::string& out, const std::string& mask, const rtl::Variant& v);

private:
    struct Entry {
        uint64_t bits = 0;
        uint8_t kind = 0;  // 0 empty, 1 number, 2 date
        std::string text;
    };
    std::array<Entry, 64> slots_;
    rtl::NumberFormat number_;  // the mask the slots hold texts of, read
    void Append(std::string& out, uint8_t kind, double value, const std::string& mask);
};
}  // namespace report
