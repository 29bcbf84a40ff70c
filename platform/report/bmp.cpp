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

// Size limits checked before any pixel is read or any surface is made: 16384 per side and 64 Mi
// pixels in all.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

[[noreturn]] void Falha(const std::string& motivo) { throw rtl::EConvertError("Bitmap inválido: " + motivo); }
[[noreturn]] void NaoSuportado(const std::string& motivo) {
    throw rtl::EConvertError("Bitmap não suportado: " + motivo);
}

// Little-endian reads over the file bytes. U16 checks bounds and U32 is built from two U16 reads,
// so both throw on truncation; U8 does no check of its own.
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
        // shift counts the zero bits below the mask and bits counts the run of ones above them:
        // 0x7C00 gives shift 10, bits 5.
        if (!m) return;
        while (!((m >> shift) & 1u)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
        // A mask with holes fails: 0x00FF00FF gives shift 0 and bits 8, but m >> 0 is not 0xFF.
        if ((m >> shift) != ((bits == 32 ? 0u : (1u << bits)) - 1u) && bits != 32) Falha("máscara de cor descontínua");
    }
    uint8_t Le(uint32_t px) const {
        if (!mask) return 0;
        uint32_t v = (px & mask) >> shift;
        // Wider channels keep their top 8 bits. Narrower ones are scaled with rounding: 5-bit 31
        // gives 255, and 16 gives (4080 + 15) / 31 = 132.
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        uint32_t max = (1u << bits) - 1u;
        return static_cast<uint8_t>((v * 255u + max / 2) / max);
    }
};

cairo_status_t Acrescenta(void* closure, const unsigned char* data, unsigned int length) {
    // cairo's PNG stream callback, appending each chunk to the std::string passed as closure.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Checks only the two signature bytes; the Bmp constructor does the real validation.
bool IsBmp(const std::string& bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

namespace {

// A checked bitmap file: its size, row layout and the way one pixel is read, premultiplied ARGB.
struct Bmp {
    const std::string& bytes;
    int width = 0, height = 0;
    uint32_t bits = 0;
    bool topDown = false;
    size_t rowBytes = 0, pixelsAt = 0;
    std::vector<uint32_t> palette;
    Canal red{0x00FF0000u}, green{0x0000FF00u}, blue{0x000000FFu}, alpha;

    explicit Bmp(const std::string& b) : bytes(b) {
        if (!IsBmp(b)) Falha("assinatura ausente");
        Leitor r{b};
        // The pixel data offset is at byte 10 and the info header size at byte 14, right after the
        // 14-byte file header.
        const uint32_t dados = r.U32(10);
        const uint32_t tamCab = r.U32(14);
        int64_t largura = 0, altura = 0;
        uint32_t planos = 0, compressao = 0, cores = 0;
        size_t bytesPorCor = 4;
        // The 12-byte core header has 16-bit sizes, with the height read as signed, and 3-byte
        // colour table entries.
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
        topDown = altura < 0;  // rows stored top row first
        if (topDown) altura = -altura;
        if (largura <= 0 || altura <= 0) Falha("dimensões " + std::to_string(largura) + " x " + std::to_string(altura));
        // width * height is computed in int64_t, so the product of two checked sides cannot
        // overflow.
        if (largura > kMaxSide || altura > kMaxSide || largura * altura > kMaxPixels)
            Falha("dimensões grandes demais (" + std::to_string(largura) + " x " + std::to_string(altura) + ")");

        if (bits <= 8) {
            const uint32_t maximo = 1u << bits;
            const size_t inicio = 14 + static_cast<size_t>(tamCab);
            // Example: 8 bits with no colour count and data at 1078 after a 40-byte header gives
            // min(256, (1078 - 54) / 4) = 256 colours.
            uint32_t n = cores == 0 ? maximo : cores;
            if (n > maximo) Falha("paleta de " + std::to_string(n) + " cores");
            // Without a count (always so in the old header) the table is what lies before the pixels.
            if (cores == 0 && dados > inicio) n = std::min<uint32_t>(n, static_cast<uint32_t>((dados - inicio) / bytesPorCor));
            if (inicio + n * bytesPorCor > b.size()) Falha("paleta truncada");
            for (uint32_t i = 0; i < n; ++i) {
                size_t at = inicio + i * bytesPorCor;
                // Table entries are stored blue, green, red; each colour is made opaque.
                palette.push_back(0xFF000000u | static_cast<uint32_t>(r.U8(at + 2)) << 16 |
                                  static_cast<uint32_t>(r.U8(at + 1)) << 8 | r.U8(at));
            }
        }
        if (compressao == 3) {
            // The masks follow a 40-byte header, or lie inside the later, longer ones.
            const size_t at = 14 + 40;
            red = Canal(r.U32(at));
            green = Canal(r.U32(at + 4));
            blue = Canal(r.U32(at + 8));
            // An alpha mask is read only from headers of 56 bytes or more; otherwise alpha stays
            // empty and pixels are opaque.
            if (tamCab >= 56) alpha = Canal(r.U32(at + 12));
        }
        // Rows are padded to 4 bytes: 3 pixels at 24 bits take (72 + 31) / 32 * 4 = 12 bytes, and
        // 10 pixels at 1 bit take 4.
        rowBytes = static_cast<size_t>((largura * bits + 31) / 32 * 4);
        // The data must start after the headers and hold every padded row, so At never reads past
        // the file.
        if (dados < 14 + tamCab || dados > b.size() || rowBytes * static_cast<size_t>(altura) > b.size() - dados)
            Falha("dados dos pixels truncados");
        pixelsAt = dados;
        width = static_cast<int>(largura);
        height = static_cast<int>(altura);
    }

    // Pixel (x, y), y from the top, as premultiplied ARGB.
    uint32_t At(int x, int y) const {
        // Files without a negative height store the bottom row first, so row y from the top is
        // stored row height - 1 - y.
        const auto* linha = reinterpret_cast<const unsigned char*>(bytes.data()) + pixelsAt +
                            rowBytes * static_cast<size_t>(topDown ? y : height - 1 - y);
        if (bits <= 8) {
            const unsigned bit = static_cast<unsigned>(x) * bits;
            const unsigned porByte = 8 / bits;
            // Pixels are packed from the most significant end of the byte. Example: 4 bits at x =
            // 3 is byte 1, shifted (2 - 1 - 1) * 4 = 0, which is the low nibble.
            const unsigned indice =
                (linha[bit / 8] >> ((porByte - 1 - static_cast<unsigned>(x) % porByte) * bits)) & ((1u << bits) - 1u);
            // An index past a short colour table throws instead of reading outside the palette.
            if (indice >= palette.size()) Falha("índice de cor " + std::to_string(indice) + " fora da paleta");
            return palette[indice];
        }
        if (bits == 24) {
            const unsigned char* p = linha + static_cast<size_t>(x) * 3;
            // 24-bit pixels are stored blue, green, red and are always opaque.
            return 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
        const unsigned char* p = linha + static_cast<size_t>(x) * 4;
        const uint32_t px = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                            static_cast<uint32_t>(p[3]) << 24;
        // With no alpha mask the fourth byte is ignored and the pixel is opaque.
        const uint32_t a = alpha.mask ? alpha.Le(px) : 0xFFu;
        // cairo keeps colours premultiplied by their opacity.
        auto pre = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
        return a << 24 | pre(red.Le(px)) << 16 | pre(green.Le(px)) << 8 | pre(blue.Le(px));
    }
};

// The source span [first, first + count) a destination pixel covers, and where to sample it: at
// most kSamples points spread over it, so the work follows the picture drawn, not the file.
constexpr int kSamples = 4;
struct Span {
    int first = 0, count = 1;
};
Span Cover(int d, int dst, int src) {
    // Example: src 5 into dst 2 gives {0, 2} and {2, 3}; when enlarging, such as src 2 into dst 5,
    // a span can come out empty and is widened to one pixel.
    const int64_t a = static_cast<int64_t>(d) * src / dst, b = static_cast<int64_t>(d + 1) * src / dst;
    return {static_cast<int>(a), static_cast<int>(std::max<int64_t>(1, b - a))};
}
// Samples sit at the centres of n equal parts of the span: {2, 3} with n = 3 samples 2, 3 and 4.
int SampleAt(const Span& s, int k, int n) { return s.first + static_cast<int>((2LL * k + 1) * s.count / (2LL * n)); }

}  // namespace

std::string BmpToPng(const std::string& bmp, const PictureBounds& bounds) {
    const Bmp b(bmp);
    int w = b.width, h = b.height;
    // Crop keeps the top-left pixels up to the bounds. keepAspect scales both sides by one factor,
    // never above 1. Otherwise each side is capped on its own and the picture stretches. A bound
    // of 0 or less counts as 1 in crop and stretch.
    if (bounds.crop) {
        w = std::min(w, std::max(1, bounds.width));
        h = std::min(h, std::max(1, bounds.height));
    } else if (bounds.keepAspect) {
        // Fitted inside the bounds, both sides by the same factor.
        const double f = std::min({1.0, static_cast<double>(bounds.width) / w, static_cast<double>(bounds.height) / h});
        w = std::max(1, static_cast<int>(w * f));
        h = std::max(1, static_cast<int>(h * f));
    } else {
        w = std::min(w, std::max(1, bounds.width));
        h = std::min(h, std::max(1, bounds.height));
    }
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> img(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    // Checked before the surface's memory is used.
    if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) Falha("imagem sem memória");
    cairo_surface_flush(img.get());
    unsigned char* destino = cairo_image_surface_get_data(img.get());
    const int passoDestino = cairo_image_surface_get_stride(img.get());
    // When cropping, the source is only the top-left w x h, so each Cover span is one pixel and
    // the copy is one to one.
    const int srcW = bounds.crop ? w : b.width, srcH = bounds.crop ? h : b.height;
    for (int y = 0; y < h; ++y) {
        auto* saida = reinterpret_cast<uint32_t*>(destino + static_cast<size_t>(y) * static_cast<size_t>(passoDestino));
        const Span sy = Cover(y, h, srcH);
        const int ny = std::min(kSamples, sy.count);
        for (int x = 0; x < w; ++x) {
            const Span sx = Cover(x, w, srcW);
            const int nx = std::min(kSamples, sx.count);
            // A one-pixel span on both axes is copied directly, with no averaging.
            if (nx == 1 && ny == 1) {
                saida[x] = b.At(SampleAt(sx, 0, 1), SampleAt(sy, 0, 1));
                continue;
            }
            // The mean of the samples, channel by channel (premultiplied, so alpha averages right).
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const uint32_t px = b.At(SampleAt(sx, i, nx), SampleAt(sy, j, ny));
                    // Byte c of a pixel: 0 blue, 1 green, 2 red, 3 alpha.
                    for (int c = 0; c < 4; ++c) sum[c] += px >> (8 * c) & 0xFFu;
                }
            const uint32_t n = static_cast<uint32_t>(nx * ny);
            uint32_t argb = 0;
            // A rounded mean of each channel over the nx * ny samples.
            for (int c = 0; c < 4; ++c) argb |= ((sum[c] + n / 2) / n) << (8 * c);
            saida[x] = argb;
        }
    }
    cairo_surface_mark_dirty(img.get());
    std::string png;
    // A write failure throws, so a partial PNG is never returned.
    if (cairo_surface_write_to_png_stream(img.get(), Acrescenta, &png) != CAIRO_STATUS_SUCCESS)
        Falha("falha ao converter para PNG");
    return png;
}

// The default bounds come from PictureBounds{}; this only forwards them.
std::string BmpToPng(const std::string& bmp) { return BmpToPng(bmp, PictureBounds{}); }

}  // namespace report
