// A text field that a return file fills for every slip (the payer's name, the slip's own number):
// its characters, when longer than a string's inline room, come from the slips' reserve and not
// from the general heap, so a hundred thousand slips do not fault in fresh heap pages one by one.
// It reads like a std::string: compares, concatenates, and converts to std::string and string_view.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "boleto/reserva.h"

namespace boleto {

class TextoReserva {
public:
    using size_type = std::size_t;
    static constexpr size_type npos = std::string_view::npos;

    TextoReserva() = default;
    TextoReserva(std::string_view s) : s_(s.data(), s.size()) {}
    TextoReserva(const char* s) : s_(s) {}
    TextoReserva(const std::string& s) : s_(s.data(), s.size()) {}

    TextoReserva& operator=(std::string_view s) {
        s_.assign(s.data(), s.size());
        return *this;
    }
    TextoReserva& operator=(const char* s) { return *this = std::string_view(s); }
    TextoReserva& operator=(const std::string& s) { return *this = std::string_view(s); }

    operator std::string_view() const noexcept { return {s_.data(), s_.size()}; }
    operator std::string() const { return Str(); }
    std::string Str() const { return std::string(s_.data(), s_.size()); }

    bool empty() const noexcept { return s_.empty(); }
    size_type size() const noexcept { return s_.size(); }
    size_type length() const noexcept { return s_.size(); }
    const char* data() const noexcept { return s_.data(); }
    const char* c_str() const noexcept { return s_.c_str(); }
    const char* begin() const noexcept { return s_.data(); }
    const char* end() const noexcept { return s_.data() + s_.size(); }
    char operator[](size_type i) const noexcept { return s_[i]; }
    void clear() noexcept { s_.clear(); }

    // As std::string's: the part from pos (out of range throws), and the searches.
    std::string substr(size_type pos = 0, size_type n = npos) const { return std::string(Vista().substr(pos, n)); }
    size_type find(std::string_view s, size_type pos = 0) const noexcept { return Vista().find(s, pos); }
    size_type find(char c, size_type pos = 0) const noexcept { return Vista().find(c, pos); }
    size_type rfind(char c, size_type pos = npos) const noexcept { return Vista().rfind(c, pos); }
    size_type find_first_not_of(std::string_view s, size_type pos = 0) const noexcept {
        return Vista().find_first_not_of(s, pos);
    }
    size_type find_last_not_of(std::string_view s, size_type pos = npos) const noexcept {
        return Vista().find_last_not_of(s, pos);
    }
    size_type find_first_not_of(char c, size_type pos = 0) const noexcept { return Vista().find_first_not_of(c, pos); }
    size_type find_last_not_of(char c, size_type pos = npos) const noexcept { return Vista().find_last_not_of(c, pos); }

    friend bool operator==(const TextoReserva& a, const TextoReserva& b) noexcept { return a.Vista() == b.Vista(); }
    friend bool operator==(const TextoReserva& a, std::string_view b) noexcept { return a.Vista() == b; }
    friend bool operator==(const TextoReserva& a, const char* b) noexcept { return a.Vista() == std::string_view(b); }
    friend bool operator==(const TextoReserva& a, const std::string& b) noexcept { return a.Vista() == std::string_view(b); }

    friend std::string operator+(const TextoReserva& a, std::string_view b) { return Juntar(a.Vista(), b); }
    friend std::string operator+(const TextoReserva& a, const char* b) { return Juntar(a.Vista(), b); }
    friend std::string operator+(const TextoReserva& a, const std::string& b) { return Juntar(a.Vista(), b); }
    friend std::string operator+(const TextoReserva& a, const TextoReserva& b) { return Juntar(a.Vista(), b.Vista()); }
    friend std::string operator+(const char* a, const TextoReserva& b) { return Juntar(a, b.Vista()); }
    friend std::string operator+(std::string a, const TextoReserva& b) {
        a.append(b.data(), b.size());
        return a;
    }

    friend std::ostream& operator<<(std::ostream& o, const TextoReserva& t) { return o << t.Vista(); }

private:
    std::string_view Vista() const noexcept { return {s_.data(), s_.size()}; }
    static std::string Juntar(std::string_view a, std::string_view b) {
        std::string r;
        r.reserve(a.size() + b.size());
        r.append(a).append(b);
        return r;
    }

    std::basic_string<char, std::char_traits<char>, reserva::Alocador<char>> s_;
};

}  // namespace boleto
