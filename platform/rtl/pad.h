// Zero-padded decimal text of a number, for the date and time texts.
#pragma once

#include <cstdio>
#include <string>

namespace rtl::detail {

inline std::string Pad(int v, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

}  // namespace rtl::detail
