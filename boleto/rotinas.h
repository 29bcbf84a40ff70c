// The slip library's plain routines: due-date factor, modulo-10/11 check digits and variants, the
// fixed-width field formatter behind every file field, and leading-zero removal. Stateless; digits
// come in as text, and a non-digit raises the runtime's integer-conversion error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/rtl/datetime.h"

namespace boleto {

// Day number of 7 October 1997, the base of the due-date factor.
inline constexpr int kDataBaseFator = 35710;

std::string FatorVencimento(rtl::TDateTime data);
std::string Modulo10(std::string_view digitos);
std::string Modulo11(std::string_view digitos, int base = 9, bool resto = false);
std::string Modulo11Base9(std::string_view digitos);
std::string Modulo11Alternativo(std::string_view digitos, int base = 9, bool resto = false);
std::string Modulo10Ponderado(std::string_view digitos);
std::string Formatar(std::string_view texto, int tamanho, bool esquerda = true, char preenchimento = ' ');
std::string RemoverZerosEsquerda(std::string_view texto);
std::string FormatarMascara(std::string_view mascara, std::string_view texto);

// Allocation-free forms used on the bar-code path. Each returns the plain number.
int Modulo10Valor(std::string_view digitos);
// Weighted sum mod 11 with weights 2..base from the right.
int Modulo11Resto(std::string_view digitos, int base);
// Modulo11 with the flag off: 11 - r, and 0 where that exceeds 9.
int Modulo11Digito(std::string_view digitos, int base);
int Modulo11AlternativoDigito(std::string_view digitos, int base);
int Modulo10PonderadoValor(std::string_view digitos);

// Writes exactly `tamanho` ASCII characters to `out` (the result is always ASCII). Returns tamanho.
std::size_t FormatarEm(std::string_view texto, int tamanho, bool esquerda, char preenchimento, char* out);
// Number of characters (UTF-8 code points) of a text.
std::size_t ContarCaracteres(std::string_view texto);

// The integer-conversion error for a character that is not a digit.
[[noreturn]] void ErroDigito(char c);
// Digit value of one character, or the integer-conversion error naming it.
inline int DigitoDe(char c) {
    const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
    if (d > 9) [[unlikely]] ErroDigito(c);
    return static_cast<int>(d);
}

// True when the n bytes are all '0'..'9'. Eight at a time: every byte's high nibble is 3, and
// still is with 6 added (which no byte of 0x30..0x3F carries out of).
inline bool SoDigitos(const char* p, std::size_t n) {
    constexpr uint64_t kAltos = 0xF0F0F0F0F0F0F0F0ull, kTres = 0x3030303030303030ull, kSeis = 0x0606060606060606ull;
    uint64_t ruim = 0;
    auto palavra = [&](std::size_t i) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        ruim |= ((w & kAltos) ^ kTres) | (((w + kSeis) & kAltos) ^ kTres);
    };
    if (n >= 8) {
        // Whole words, then one more ending at the last byte (overlapping the one before).
        for (std::size_t i = 0; i + 8 <= n; i += 8) palavra(i);
        palavra(n - 8);
        return ruim == 0;
    }
    for (std::size_t i = 0; i < n; ++i) ruim |= static_cast<unsigned>(static_cast<unsigned char>(p[i]) - unsigned{'0'}) > 9;
    return ruim == 0;
}
// Equality of short texts (codes, fields of a record or a rule) inline, without a call.
inline bool Iguais(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
// The value of n digits already checked by SoDigitos (n at most 19).
unsigned long long ValorDigitos(const char* p, std::size_t n);

}  // namespace boleto
