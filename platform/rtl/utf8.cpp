// UTF-8 encoding and character boundaries.
#include "platform/rtl/utf8.h"

namespace rtl::utf8 {

// Picks one to four bytes by the code point's range and spreads its bits over a lead byte and
// continuation bytes of six bits each. For example, U+00E9 is below 0x800, so it gives 0xC0|0x03 =
// 0xC3 and then 0x80|0x29 = 0xA9.
std::string Encode(char32_t c) {
    std::string s;
    if (c < 0x80) s += static_cast<char>(c);
    else if (c < 0x800) { s += static_cast<char>(0xC0 | (c >> 6)); s += static_cast<char>(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Continuation bytes are the ones whose top two bits are 10.
static bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Counts lead bytes only. For example, "é" (C3 A9) counts as 1.
size_t Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += !IsCont(c);
    return n;
}

std::string Prefix(const std::string& s, size_t chars) {
    size_t pos = 0;
    while (chars-- > 0 && pos < s.size()) pos = NextBoundary(s, pos);
    return s.substr(0, pos);
}

// Steps over the lead byte and then any continuation bytes. A `pos` at or past the end returns the
// size.
size_t NextBoundary(const std::string& s, size_t pos) {
    if (pos >= s.size()) return s.size();
    ++pos;
    while (pos < s.size() && IsCont(static_cast<unsigned char>(s[pos]))) ++pos;
    return pos;
}

// Walks back over continuation bytes to the lead byte, stopping at 0.
size_t PrevBoundary(const std::string& s, size_t pos) {
    if (pos == 0) return 0;
    --pos;
    while (pos > 0 && IsCont(static_cast<unsigned char>(s[pos]))) --pos;
    return pos;
}

// `pos` must be below s.size(). The lead byte's payload mask depends on its range, and each
// continuation byte adds six bits. For example, C3 A9 gives 0x03<<6 | 0x29 = 0xE9.
char32_t DecodeAt(const std::string& s, size_t& pos) {
    auto c = static_cast<unsigned char>(s[pos]);
    size_t end = NextBoundary(s, pos);
    char32_t v = c < 0x80 ? c : c < 0xE0 ? (c & 0x1F) : c < 0xF0 ? (c & 0x0F) : (c & 0x07);
    for (size_t i = pos + 1; i < end; ++i) v = (v << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    pos = end;
    return v;
}

}  // namespace rtl::utf8
