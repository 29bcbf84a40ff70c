// Names the system compares (components, fields, properties) are ASCII and case-insensitive.
#pragma once

#include <string_view>

namespace rtl {

// The same name but for the case of its ASCII letters, without building either in one case (and
// without the C library's locale look-up for each character).
inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace rtl
