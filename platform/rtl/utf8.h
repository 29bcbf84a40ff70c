// Small UTF-8 helpers: characters encoded and decoded, and boundaries for carets that move by
// whole characters.
#pragma once

#include <cstddef>
#include <string>

namespace rtl::utf8 {

std::string Encode(char32_t c);
size_t Length(const std::string& s);                        // characters
std::string Prefix(const std::string& s, size_t chars);      // the first `chars` characters
size_t NextBoundary(const std::string& s, size_t pos);       // byte offset of the next character
size_t PrevBoundary(const std::string& s, size_t pos);
char32_t DecodeAt(const std::string& s, size_t& pos);        // advances pos
inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace rtl::utf8
