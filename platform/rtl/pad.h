// Zero-padded decimal text of a number, for the date and time texts.
#pragma once

#include <cstdio>
#include <string>

namespace rtl::detail {

inline std::string Pad(int v, int width) {
    char buf[24];
    if (v < 0 || width > 12) {
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        return buf;
    }
    // Every date and time text goes through here: digits by hand, not through printf.
    char* end = buf + sizeof buf;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (end - p < width) *--p = '0';
    return std::string(p, end);
}

}  // namespace rtl::detail
