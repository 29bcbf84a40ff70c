// BMP decoding: the file and info headers (core, 40-byte and the later versions), the colour
// table of paletted depths, bit-field masks of 32-bit pixels, then a cairo surface written as PNG.
#include "platform/report/bmp.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/exception.h"

namespace report {

namespace {

constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

[[noreturn]] void Falha(const std::string& motivo) { throw rtl::EConvertError("Bitmap inválido: " + motivo); }
[[noreturn]] void NaoSuportado(const std::string& motivo) {
    throw rtl::EConvertError("Bitmap não suportado: " + motivo);
}

struct Leitor {
    const std::string& b;
    uint32_t U16(size_t at) const {
        if (at + 2 > b.size()) Falha("cabeçalho truncado");
        return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
    }
    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    uint8_t U8(size_t at) const { return static_cast<uint8_t>(b[at]); }
};

// A channel's mask as shift and width, so any contiguous mask scales to 8 bits.
struct Canal {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    explicit Canal(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1u)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
        if ((m >> shift) != ((bits == 32 ? 0u : (1u << bits)) - 1u) && bits != 32) Falha("máscara de cor descontínua");
    }
    uint8_t Le(uint32_t px) const {
        if (!mask) return 0;
        uint32_t v = (px & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        uint32_t max = (1u << bits) - 1u;
        return static_cast<uint8_t>((v * 255u + max / 2) / max);
    }
};

cairo_status_t Acrescenta(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool IsBmp(const std::string& bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

std::string BmpToPng(const std::string& bmp) {
    if (!IsBmp(bmp)) Falha("assinatura ausente");
    Leitor r{bmp};
    const uint32_t dados = r.U32(10);
    const uint32_t tamCab = r.U32(14);
    int64_t largura = 0, altura = 0;
    uint32_t planos = 0, bits = 0, compressao = 0, cores = 0;
    size_t bytesPorCor = 4;
    if (tamCab == 12) {
        largura = r.U16(18);
        altura = static_cast<int16_t>(r.U16(20));
        planos = r.U16(22);
        bits = r.U16(24);
        bytesPorCor = 3;
    } else if (tamCab >= 40) {
        largura = r.I32(18);
        altura = r.I32(22);
        planos = r.U16(26);
        bits = r.U16(28);
        compressao = r.U32(30);
        cores = r.U32(46);
    } else {
        Falha("cabeçalho de tamanho " + std::to_string(tamCab));
    }
    if (planos != 1) Falha("número de planos " + std::to_string(planos));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        NaoSuportado(std::to_string(bits) + " bits por pixel");
    // 0: plain pixels; 3 (bit fields) only describes where 32-bit pixels keep their channels.
    if (compressao != 0 && !(compressao == 3 && bits == 32))
        NaoSuportado("compressão " + std::to_string(compressao));
    const bool descendente = altura < 0;  // rows stored top row first
    if (descendente) altura = -altura;
    if (largura <= 0 || altura <= 0) Falha("dimensões " + std::to_string(largura) + " x " + std::to_string(altura));
    if (largura > kMaxSide || altura > kMaxSide || largura * altura > kMaxPixels)
        Falha("dimensões grandes demais (" + std::to_string(largura) + " x " + std::to_string(altura) + ")");

    std::vector<uint32_t> paleta;
    if (bits <= 8) {
        const uint32_t maximo = 1u << bits;
        const size_t inicio = 14 + static_cast<size_t>(tamCab);
        uint32_t n = cores == 0 ? maximo : cores;
        if (n > maximo) Falha("paleta de " + std::to_string(n) + " cores");
        // Without a count (always so in the old header) the table is what lies before the pixels.
        if (cores == 0 && dados > inicio) n = std::min<uint32_t>(n, static_cast<uint32_t>((dados - inicio) / bytesPorCor));
        if (inicio + n * bytesPorCor > bmp.size()) Falha("paleta truncada");
        for (uint32_t i = 0; i < n; ++i) {
            size_t at = inicio + i * bytesPorCor;
            paleta.push_back(0xFF000000u | static_cast<uint32_t>(r.U8(at + 2)) << 16 |
                             static_cast<uint32_t>(r.U8(at + 1)) << 8 | r.U8(at));
        }
    }
    Canal vermelho(0x00FF0000u), verde(0x0000FF00u), azul(0x000000FFu), alfa;
    if (compressao == 3) {
        // The masks follow a 40-byte header, or lie inside the later, longer ones.
        const size_t at = 14 + 40;
        vermelho = Canal(r.U32(at));
        verde = Canal(r.U32(at + 4));
        azul = Canal(r.U32(at + 8));
        if (tamCab >= 56) alfa = Canal(r.U32(at + 12));
    }

    const size_t passo = static_cast<size_t>((largura * bits + 31) / 32 * 4);
    if (dados < 14 + tamCab || dados > bmp.size() || passo * static_cast<size_t>(altura) > bmp.size() - dados)
        Falha("dados dos pixels truncados");

    const int w = static_cast<int>(largura), h = static_cast<int>(altura);
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> img(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) Falha("imagem sem memória");
    cairo_surface_flush(img.get());
    unsigned char* destino = cairo_image_surface_get_data(img.get());
    const int passoDestino = cairo_image_surface_get_stride(img.get());
    const auto* fonte = reinterpret_cast<const unsigned char*>(bmp.data()) + dados;
    for (int y = 0; y < h; ++y) {
        const unsigned char* linha = fonte + passo * static_cast<size_t>(descendente ? y : h - 1 - y);
        auto* saida = reinterpret_cast<uint32_t*>(destino + static_cast<size_t>(y) * static_cast<size_t>(passoDestino));
        for (int x = 0; x < w; ++x) {
            uint32_t argb = 0;
            if (bits <= 8) {
                const unsigned bit = static_cast<unsigned>(x) * bits;
                const unsigned porByte = 8 / bits;
                const unsigned indice = (linha[bit / 8] >> ((porByte - 1 - static_cast<unsigned>(x) % porByte) * bits)) &
                                        ((1u << bits) - 1u);
                if (indice >= paleta.size()) Falha("índice de cor " + std::to_string(indice) + " fora da paleta");
                argb = paleta[indice];
            } else if (bits == 24) {
                const unsigned char* p = linha + static_cast<size_t>(x) * 3;
                argb = 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
            } else {
                const unsigned char* p = linha + static_cast<size_t>(x) * 4;
                const uint32_t px = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                                    static_cast<uint32_t>(p[3]) << 24;
                const uint32_t a = alfa.mask ? alfa.Le(px) : 0xFFu;
                // cairo keeps colours premultiplied by their opacity.
                auto pre = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
                argb = a << 24 | pre(vermelho.Le(px)) << 16 | pre(verde.Le(px)) << 8 | pre(azul.Le(px));
            }
            saida[x] = argb;
        }
    }
    cairo_surface_mark_dirty(img.get());
    std::string png;
    if (cairo_surface_write_to_png_stream(img.get(), Acrescenta, &png) != CAIRO_STATUS_SUCCESS)
        Falha("falha ao converter para PNG");
    return png;
}

}  // namespace report
