// Digitable line, bar pattern and bar image of a collection code.
#include "boleto/codbar.h"

#include <cstring>

#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"

namespace boleto {

TgbImagem::TgbImagem(int largura, int altura) :
    largura_(largura < 0 ? 0 : largura), altura_(altura < 0 ? 0 : altura),
    pixels_(static_cast<std::size_t>(largura_) * static_cast<std::size_t>(altura_), 255) {}

void TgbImagem::SetPixel(int x, int y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < largura_ && y < altura_) pixels_[static_cast<std::size_t>(y * largura_ + x)] = v;
}

namespace {

// Modulo10 of a field of the line, inlined here with its length known; a non-digit goes to
// Modulo10 for its error.
template <std::size_t N>
inline int Mod10Campo(const char* d) {
    static constexpr int kDobro[16] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9, 0, 0, 0, 0, 0, 0};
    int soma = 0;
    unsigned ruim = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const unsigned v = static_cast<unsigned char>(d[N - 1 - i]) - unsigned{'0'};
        ruim |= v > 9;
        soma += (i % 2 == 0) ? kDobro[v & 15u] : static_cast<int>(v);
    }
    if (ruim) return Modulo10Valor(std::string_view(d, N));
    return (10 - soma % 10) % 10;
}

}  // namespace

void LinhaDigitavelEm(std::string_view c, char* out) {
    if (c.size() != 44)
        throw rtl::Exception("O código de barras deve ter 44 dígitos para gerar a linha digitável (tem " +
                             std::to_string(c.size()) + ")");
    // Field 1: positions 1-4 and 20-24; fields 2 and 3: 25-34 and 35-44; each with its modulo-10
    // digit. Written straight into the line: a digit stored and read back in a wider copy stalls.
    char primeiro[9];
    std::memcpy(primeiro, c.data(), 4);
    std::memcpy(primeiro + 4, c.data() + 19, 5);
    const char d1 = static_cast<char>('0' + Mod10Campo<9>(primeiro));
    const char d2 = static_cast<char>('0' + Mod10Campo<10>(c.data() + 24));
    const char d3 = static_cast<char>('0' + Mod10Campo<10>(c.data() + 34));
    char* o = out;
    std::memcpy(o, c.data(), 4);
    o[4] = c[19];
    o[5] = '.';
    std::memcpy(o + 6, c.data() + 20, 4);
    o[10] = d1;
    o[11] = ' ';
    std::memcpy(o + 12, c.data() + 24, 5);
    o[17] = '.';
    std::memcpy(o + 18, c.data() + 29, 5);
    o[23] = d2;
    o[24] = ' ';
    std::memcpy(o + 25, c.data() + 34, 5);
    o[30] = '.';
    std::memcpy(o + 31, c.data() + 39, 5);
    o[36] = d3;
    o[37] = ' ';
    o[38] = c[4];
    o[39] = ' ';
    std::memcpy(o + 40, c.data() + 5, 14);
}

std::string TgbCobCodBar::LinhaDigitavel() const {
    std::string linha(54, ' ');
    LinhaDigitavelEm(Codigo, linha.data());
    return linha;
}

std::string PadraoBarras(std::string_view codigo) {
    static constexpr const char* kPadroes[10] = {"00110", "10001", "01001", "11000", "00101",
                                                 "10100", "01100", "00011", "10010", "01010"};
    for (char ch : codigo)
        if (ch < '0' || ch > '9') return "Erro";
    std::string digitos;
    if (codigo.size() % 2 != 0) digitos.push_back('0');
    digitos.append(codigo);
    std::string r = "0000";
    r.reserve(4 + digitos.size() * 5 + 3);
    for (std::size_t i = 0; i + 1 < digitos.size(); i += 2) {
        const char* a = kPadroes[digitos[i] - '0'];
        const char* b = kPadroes[digitos[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            r.push_back(a[k]);
            r.push_back(b[k]);
        }
    }
    r += "100";
    return r;
}

namespace {

// 5x7 glyphs of the four letters of "Erro", one row per byte, high bit on the left.
void DesenharErro(TgbImagem& img) {
    static constexpr uint8_t kE[7] = {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F};
    static constexpr uint8_t kR[7] = {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10};
    static constexpr uint8_t kO[7] = {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E};
    const uint8_t* glifos[4] = {kE, kR, kR, kO};
    for (int g = 0; g < 4; ++g)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                if (glifos[g][y] & (0x10 >> x)) img.SetPixel(g * 6 + x, y, 0);
}

}  // namespace

std::unique_ptr<TgbImagem> TgbCobCodBar::Imagem() const {
    const std::string padrao = PadraoBarras(Codigo);
    if (padrao == "Erro") {
        // The text needs room even though the pattern has no elements.
        auto img = std::make_unique<TgbImagem>(24, kAlturaBarras);
        DesenharErro(*img);
        return img;
    }
    int largura = 0;
    for (char e : padrao) largura += e == '1' ? 3 : 1;
    auto img = std::make_unique<TgbImagem>(largura, kAlturaBarras);
    int x = 0;
    for (std::size_t k = 0; k < padrao.size(); ++k) {
        const int w = padrao[k] == '1' ? 3 : 1;
        const uint8_t cor = (k % 2 == 0) ? 0 : 255;  // element 1 (odd) is a bar
        for (int dx = 0; dx < w; ++dx)
            for (int y = 0; y < kAlturaBarras; ++y) img->SetPixel(x + dx, y, cor);
        x += w;
    }
    return img;
}

}  // namespace boleto
