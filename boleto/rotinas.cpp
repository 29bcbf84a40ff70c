// Check digits, the due-date factor and the fixed-width formatter of the slip library. Texts are
// UTF-8; Formatar counts and replaces whole characters, so its output is always plain ASCII.
#include "boleto/rotinas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"

namespace boleto {

void ErroDigito(char c) { throw rtl::EConvertError("'" + std::string(1, c) + "' não é um valor inteiro válido"); }

std::string FatorVencimento(rtl::TDateTime data) {
    return std::to_string(static_cast<long long>(std::trunc(data - kDataBaseFator)));
}

namespace {

// Raises the conversion error for the first non-digit, once a loop has seen one.
[[noreturn]] void ErroNoTexto(std::string_view digitos) {
    for (char c : digitos) DigitoDe(c);
    ErroDigito('?');
}

}  // namespace

int Modulo10Valor(std::string_view digitos) {
    // Digit sum of twice each digit: 2*7 = 14 counts 1 + 4.
    static constexpr int kDobro[16] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9, 0, 0, 0, 0, 0, 0};
    int soma = 0;
    unsigned ruim = 0;
    const std::size_t n = digitos.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned d = static_cast<unsigned char>(digitos[n - 1 - i]) - unsigned{'0'};
        ruim |= d > 9;
        soma += (i % 2 == 0) ? kDobro[d & 15u] : static_cast<int>(d);
    }
    if (ruim) ErroNoTexto(digitos);
    return (10 - soma % 10) % 10;
}

namespace {

// Eight ASCII digits (the first in the lowest byte) to their value: pairs, then fours, then the
// eight combined by multiplication.
inline uint64_t OitoDigitos(uint64_t w) {
    w = (w & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
    w = (w & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
    return (w & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32;
}

}  // namespace

unsigned long long ValorDigitos(const char* p, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 8 && n <= 16) {
            // The last eight digits as one word; the first n - 8 as the start of a word moved up
            // over '0' bytes (it reads only bytes of the field).
            constexpr uint64_t kZeros = 0x3030303030303030ull;
            uint64_t fim, inicio;
            std::memcpy(&fim, p + n - 8, 8);
            std::memcpy(&inicio, p, 8);
            const std::size_t k = n - 8;
            if (k == 0) inicio = kZeros;
            else if (k < 8) inicio = (inicio << (8 * (8 - k))) | (kZeros >> (8 * k));
            return OitoDigitos(inicio) * 100000000ull + OitoDigitos(fim);
        }
    }
    unsigned long long v = 0;
    std::size_t i = 0;
    for (; i < n % 8; ++i) v = v * 10 + static_cast<unsigned>(p[i] - '0');
    for (; i < n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if constexpr (std::endian::native == std::endian::little) {
            w = OitoDigitos(w);
        } else {
            uint64_t r = 0;
            for (int k = 0; k < 8; ++k) r = r * 10 + static_cast<unsigned>(p[i + static_cast<std::size_t>(k)] - '0');
            w = r;
        }
        v = v * 100000000ull + w;
    }
    return v;
}

std::string Modulo10(std::string_view digitos) { return std::string(1, static_cast<char>('0' + Modulo10Valor(digitos))); }

namespace {

// Weights 2..Base from the right, repeating; 48 holds whole periods of both usual bases, so each
// digit's weight is read from the table instead of carried from the digit before.
template <int Base>
constexpr std::array<unsigned char, 48> kPesos = [] {
    std::array<unsigned char, 48> p{};
    for (int i = 0; i < 48; ++i) p[static_cast<std::size_t>(i)] = static_cast<unsigned char>(2 + i % (Base - 1));
    return p;
}();

// Base 9 on a little-endian machine: the weights repeat every eight digits from the right, so
// each aligned word of eight gets the same weights; the words' digits are summed lane by lane and
// each lane weighted once at the end (a lane holds at most 28 words of nines before it is emptied).
int RestoBase9(std::string_view digitos) {
    constexpr uint64_t kZeros = 0x3030303030303030ull, kAltos = 0xF0F0F0F0F0F0F0F0ull, kSeis = 0x0606060606060606ull;
    const char* d = digitos.data();
    std::size_t i = digitos.size();
    uint64_t ruim = 0, faixas = 0;
    unsigned long long soma = 0;
    int palavras = 0;
    auto esvaziar = [&] {
        // The byte at address k of a word has weight 9 - k.
        for (int k = 0; k < 8; ++k) soma += ((faixas >> (8 * k)) & 0xFF) * static_cast<unsigned>(9 - k);
        faixas = 0;
        palavras = 0;
    };
    auto somar = [&](uint64_t w) {
        ruim |= ((w & kAltos) ^ kZeros) | (((w + kSeis) & kAltos) ^ kZeros);
        faixas += w - kZeros;
        if (++palavras == 28) esvaziar();
    };
    while (i >= 8) {
        i -= 8;
        uint64_t w;
        std::memcpy(&w, d + i, 8);
        somar(w);
    }
    if (i > 0) {
        // The first digits, right-aligned in a word of zeros, continue the weights' cycle.
        char resto[8];
        std::memset(resto, '0', 8);
        std::memcpy(resto + 8 - i, d, i);
        uint64_t w;
        std::memcpy(&w, resto, 8);
        somar(w);
    }
    esvaziar();
    if (ruim) ErroNoTexto(digitos);
    return static_cast<int>(soma % 11);
}

template <int Base>
int RestoPesos(std::string_view digitos, int base) {
    if constexpr (Base == 9 && std::endian::native == std::endian::little) {
        return RestoBase9(digitos);
    } else if constexpr (Base > 0) {
        static_assert(48 % (Base - 1) == 0);
        const char* d = digitos.data();
        const std::size_t n = digitos.size();
        unsigned long long soma = 0;
        unsigned ruim = 0;
        for (std::size_t i = 0; i < n; i += 48) {
            const std::size_t k = std::min<std::size_t>(48, n - i);
            const char* fim = d + (n - i);  // this block's digits end here, counted from the right
            unsigned parcial = 0;
            for (std::size_t j = 0; j < k; ++j) {
                const unsigned v = static_cast<unsigned char>(fim[-1 - static_cast<std::ptrdiff_t>(j)]) - unsigned{'0'};
                ruim |= v > 9;
                parcial += v * kPesos<Base>[j];
            }
            soma += parcial;
        }
        if (ruim) ErroNoTexto(digitos);
        return static_cast<int>(soma % 11);
    }
    const int b = Base > 0 ? Base : base;
    long long soma = 0;
    int peso = 2;
    unsigned ruim = 0;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        const unsigned d = static_cast<unsigned char>(*it) - unsigned{'0'};
        ruim |= d > 9;
        soma += static_cast<long long>(d) * peso;
        peso = peso < b ? peso + 1 : 2;
    }
    if (ruim) ErroNoTexto(digitos);
    return static_cast<int>(soma % 11);
}

}  // namespace

int Modulo11Resto(std::string_view digitos, int base) {
    // The weights of the usual bases are constants, which lets the compiler tighten the loop.
    switch (base) {
        case 7: return RestoPesos<7>(digitos, base);
        case 9: return RestoPesos<9>(digitos, base);
        default: return RestoPesos<0>(digitos, base);
    }
}

int Modulo11Digito(std::string_view digitos, int base) {
    const int d = 11 - Modulo11Resto(digitos, base);
    return d > 9 ? 0 : d;
}

std::string Modulo11(std::string_view digitos, int base, bool resto) {
    if (resto) return std::to_string(Modulo11Resto(digitos, base));
    return std::string(1, static_cast<char>('0' + Modulo11Digito(digitos, base)));
}

std::string Modulo11Base9(std::string_view digitos) { return Modulo11(digitos, 9, false); }

int Modulo11AlternativoDigito(std::string_view digitos, int base) {
    const int r = Modulo11Resto(digitos, base);
    if (r == 0) return 1;
    if (r == 1) return 0;
    return 11 - r;
}

std::string Modulo11Alternativo(std::string_view digitos, int base, bool resto) {
    if (resto) return std::to_string(Modulo11Resto(digitos, base));
    return std::string(1, static_cast<char>('0' + Modulo11AlternativoDigito(digitos, base)));
}

int Modulo10PonderadoValor(std::string_view digitos) {
    static constexpr std::string_view kPesos = "019731973197319731973";
    if (digitos.size() > kPesos.size())
        throw rtl::Exception("Modulo10Ponderado aceita no máximo 21 dígitos");
    int soma = 0;
    for (std::size_t i = 0; i < digitos.size(); ++i) soma += DigitoDe(digitos[i]) * (kPesos[i] - '0');
    return soma % 10;
}

std::string Modulo10Ponderado(std::string_view digitos) {
    return std::string(1, static_cast<char>('0' + Modulo10PonderadoValor(digitos)));
}

namespace {

// Decodes one UTF-8 character at `i`, advancing it; a malformed byte counts as one character.
uint32_t ProximoCaractere(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = b0;
    if (b0 >= 0xC2 && b0 <= 0xDF) { extra = 1; cp = b0 & 0x1Fu; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { extra = 2; cp = b0 & 0x0Fu; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { extra = 3; cp = b0 & 0x07u; }
    else if (b0 >= 0x80) { ++i; return 0xFFFD; }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0u) != 0x80u) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

constexpr bool Permitido(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ') return true;
    constexpr std::string_view kSinais = "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>";
    return kSinais.find(c) != std::string_view::npos;
}

// The upper-case ASCII character a text character becomes in a fixed-width field.
char Substituto(uint32_t cp) {
    if (cp < 0x80) {
        const char c = static_cast<char>(cp);
        if (!Permitido(c)) return ' ';
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) cp -= 0x20;  // Latin-1 lower to upper case
    if (cp >= 0xC0 && cp <= 0xC4) return 'A';
    if (cp == 0xC7) return 'C';
    if (cp >= 0xC8 && cp <= 0xCB) return 'E';
    if (cp >= 0xCC && cp <= 0xCF) return 'I';
    if (cp == 0xD1) return 'N';
    if (cp >= 0xD2 && cp <= 0xD6) return 'O';
    if (cp >= 0xD9 && cp <= 0xDC) return 'U';
    return ' ';
}

bool EhBranco(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Aparar(std::string_view s) {
    while (!s.empty() && EhBranco(s.front())) s.remove_prefix(1);
    while (!s.empty() && EhBranco(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::size_t ContarCaracteres(std::string_view texto) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < texto.size(); ++n) ProximoCaractere(texto, i);
    return n;
}

namespace {

// What each ASCII character becomes, for the common all-ASCII text.
struct TabelaAscii {
    char c[128];
    constexpr TabelaAscii() : c() {
        for (int i = 0; i < 128; ++i) {
            const char ch = static_cast<char>(i);
            c[i] = !Permitido(ch) ? ' ' : (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        }
    }
};
constexpr TabelaAscii kAscii;

bool SoAscii(std::string_view s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

}  // namespace

std::size_t FormatarEm(std::string_view texto, int tamanho, bool esquerda, char preenchimento, char* out) {
    if (tamanho <= 0) return 0;
    const auto largura = static_cast<std::size_t>(tamanho);
    const bool valido = (preenchimento >= '0' && preenchimento <= '9') || (preenchimento >= 'A' && preenchimento <= 'Z') ||
                        (preenchimento >= 'a' && preenchimento <= 'z');
    char fill = valido ? preenchimento : ' ';
    if (fill >= 'a' && fill <= 'z') fill = static_cast<char>(fill - 'a' + 'A');
    const std::string_view t = Aparar(texto);
    if (SoAscii(t)) {
        const std::size_t n = t.size();
        const std::size_t p = largura > n ? largura - n : 0;
        const std::size_t copia = n < largura ? n : largura;
        const char* origem = t.data() + (!esquerda && n > largura ? n - largura : 0);
        char* destino = out + (esquerda ? 0 : p);
        for (std::size_t i = 0; i < copia; ++i) destino[i] = kAscii.c[static_cast<unsigned char>(origem[i])];
        std::memset(esquerda ? out + copia : out, fill, p);
        return largura;
    }
    const std::size_t n = ContarCaracteres(t);
    const std::size_t p = largura > n ? largura - n : 0;
    std::size_t pos = 0;
    if (!esquerda)
        for (; pos < p; ++pos) out[pos] = fill;
    // Right-aligned keeps the last characters: skip the first n - largura ones.
    std::size_t pular = (!esquerda && n > largura) ? n - largura : 0;
    const std::size_t limite = pos + (n < largura ? n : largura);
    for (std::size_t i = 0; i < t.size() && pos < limite;) {
        const uint32_t cp = ProximoCaractere(t, i);
        if (pular > 0) { --pular; continue; }
        out[pos++] = Substituto(cp);
    }
    for (; pos < largura; ++pos) out[pos] = fill;
    return largura;
}

std::string Formatar(std::string_view texto, int tamanho, bool esquerda, char preenchimento) {
    if (tamanho <= 0) return {};
    std::string r(static_cast<std::size_t>(tamanho), ' ');
    FormatarEm(texto, tamanho, esquerda, preenchimento, r.data());
    return r;
}

std::string RemoverZerosEsquerda(std::string_view texto) {
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '-' || (c >= '1' && c <= '9')) return std::string(texto.substr(i));
    }
    return {};
}

std::string FormatarMascara(std::string_view mascara, std::string_view texto) {
    return rtl::FormatMaskText(mascara, texto);
}

}  // namespace boleto
