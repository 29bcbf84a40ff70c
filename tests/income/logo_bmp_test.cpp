// Company logos kept as Windows bitmaps: every uncompressed depth and row order decodes to the
// pixels the test wrote, anything else is refused with its reason, and the statement's header
// shows the logo of the session company.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/report/bmp.h"
#include "platform/report/display_list.h"
#include "tests/income/income_fixture.h"

namespace {

struct BmpForma {
    int bits = 24;
    int width = 5, height = 3;
    bool topDown = false;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<uint32_t> masks;    // bit fields after a 40-byte header, or inside a longer one
};

void Put(std::string& s, size_t at, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
}

// A bitmap file whose pixel (x, y), y counted from the top, holds value(x, y): a palette index for
// paletted depths, 0xRRGGBB for 24 bits, the raw 16- or 32-bit word otherwise.
std::string WriteBmp(const BmpForma& b, const std::function<uint32_t(int, int)>& value) {
    const size_t core = b.headerSize == 12;
    const size_t perColour = core ? 3 : 4;
    const size_t masks = b.headerSize == 40 ? b.masks.size() * 4 : 0;
    const size_t table = 14 + b.headerSize + masks;
    const size_t offset = table + b.palette.size() * perColour;
    const size_t stride = static_cast<size_t>((b.width * b.bits + 31) / 32 * 4);
    std::string s(offset + stride * static_cast<size_t>(b.height), '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put(s, 2, static_cast<uint32_t>(s.size()), 4);
    Put(s, 10, static_cast<uint32_t>(offset), 4);
    Put(s, 14, b.headerSize, 4);
    const int32_t h = b.topDown ? -b.height : b.height;
    if (core) {
        Put(s, 18, static_cast<uint32_t>(b.width), 2);
        Put(s, 20, static_cast<uint32_t>(h), 2);
        Put(s, 22, 1, 2);
        Put(s, 24, static_cast<uint32_t>(b.bits), 2);
    } else {
        Put(s, 18, static_cast<uint32_t>(b.width), 4);
        Put(s, 22, static_cast<uint32_t>(h), 4);
        Put(s, 26, 1, 2);
        Put(s, 28, static_cast<uint32_t>(b.bits), 2);
        Put(s, 30, b.compression, 4);
        Put(s, 46, static_cast<uint32_t>(b.palette.size()), 4);
        for (size_t i = 0; i < b.masks.size(); ++i) Put(s, 54 + 4 * i, b.masks[i], 4);
    }
    for (size_t i = 0; i < b.palette.size(); ++i) Put(s, table + i * perColour, b.palette[i], 3);
    for (int y = 0; y < b.height; ++y) {
        const size_t row = offset + stride * static_cast<size_t>(b.topDown ? y : b.height - 1 - y);
        for (int x = 0; x < b.width; ++x) {
            const uint32_t v = value(x, y);
            if (b.bits >= 16) {
                Put(s, row + static_cast<size_t>(x * b.bits / 8), v, b.bits / 8);
            } else if (b.bits <= 8) {
                // Depths between 8 and 16 are only written to be refused: their pixels stay zero.
                const size_t byte = row + static_cast<size_t>(x * b.bits / 8);
                const int shift = 8 - b.bits - (x * b.bits) % 8;
                s[byte] = static_cast<char>(static_cast<unsigned char>(s[byte]) | (v << shift));
            }
        }
    }
    return s;
}

cairo_status_t ReadChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* src = static_cast<std::pair<const std::string*, size_t>*>(closure);
    if (src->second + length > src->first->size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(src->first->data() + src->second, length, data);
    src->second += length;
    return CAIRO_STATUS_SUCCESS;
}

// The PNG's pixels as 0xAARRGGBB (premultiplied, as cairo keeps them), row by row from the top.
std::vector<uint32_t> Pixels(const std::string& png, int& w, int& h) {
    std::pair<const std::string*, size_t> src{&png, 0};
    cairo_surface_t* img = cairo_image_surface_create_from_png_stream(ReadChunk, &src);
    std::vector<uint32_t> out;
    if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
        w = cairo_image_surface_get_width(img);
        h = cairo_image_surface_get_height(img);
        const unsigned char* data = cairo_image_surface_get_data(img);
        const int stride = cairo_image_surface_get_stride(img);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
    }
    cairo_surface_destroy(img);
    return out;
}

}  // namespace

TEST(LogoBmp, EveryUncompressedDepthAndRowOrderDecodesToItsPixels) {
    const std::vector<uint32_t> cores = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456,
                                         0xABCDEF, 0x808080, 0x00A0A0, 0xA000A0, 0xA0A000, 0x102030,
                                         0x405060, 0x708090, 0xC0D0E0, 0xF0E0D0};
    // Each case: the file, and the opaque 0xRRGGBB the pixel (x, y) must show.
    struct Caso {
        const char* nome;
        BmpForma forma;
        std::function<uint32_t(int, int)> valor;
        std::function<uint32_t(int, int)> esperado;
    };
    auto indice = [](int n) { return [n](int x, int y) { return static_cast<uint32_t>((x + 3 * y) % n); }; };
    auto cor = [cores](int n) { return [cores, n](int x, int y) { return cores[static_cast<size_t>((x + 3 * y) % n)]; }; };
    auto rgb = [](int x, int y) { return static_cast<uint32_t>(0x10 * x) << 16 | static_cast<uint32_t>(0x20 * y) << 8 | 0x5A; };
    std::vector<uint32_t> dois(cores.begin(), cores.begin() + 2), dezesseis = cores;
    std::vector<uint32_t> duzentas(cores);
    duzentas.resize(200, 0x336699);
    const std::vector<Caso> casos = {
        // 9 pixels a row: the row spans two bytes and is padded to four.
        {"1 bit", {1, 9, 3, false, 0, 40, dois, {}}, indice(2), cor(2)},
        {"1 bit de cima para baixo", {1, 9, 3, true, 0, 40, dois, {}}, indice(2), cor(2)},
        {"4 bits", {4, 5, 3, false, 0, 40, dezesseis, {}}, indice(16), cor(16)},
        {"8 bits", {8, 7, 4, false, 0, 40, duzentas, {}}, indice(16), cor(16)},
        {"8 bits de cima para baixo", {8, 7, 4, true, 0, 40, duzentas, {}}, indice(16), cor(16)},
        {"8 bits, cabeçalho antigo", {8, 3, 2, false, 0, 12, dezesseis, {}}, indice(16), cor(16)},
        {"24 bits", {24, 5, 3, false, 0, 40, {}, {}}, rgb, rgb},
        {"24 bits de cima para baixo", {24, 5, 3, true, 0, 40, {}, {}}, rgb, rgb},
        {"24 bits, cabeçalho V5", {24, 2, 2, false, 0, 124, {}, {}}, rgb, rgb},
        // The fourth byte of a plain 32-bit pixel is unused.
        {"32 bits", {32, 4, 3, false, 0, 40, {}, {}}, [rgb](int x, int y) { return rgb(x, y) | 0x7F000000u; }, rgb},
        {"32 bits com máscaras", {32, 4, 3, false, 3, 40, {}, {0x0000FF00u, 0x00FF0000u, 0xFF000000u}},
         [rgb](int x, int y) {
             uint32_t c = rgb(x, y);
             return (c >> 16 & 0xFF) << 8 | (c >> 8 & 0xFF) << 16 | (c & 0xFF) << 24;
         },
         rgb},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string png = report::BmpToPng(WriteBmp(c.forma, c.valor));
        int w = 0, h = 0;
        std::vector<uint32_t> px = Pixels(png, w, h);
        ASSERT_EQ(w, c.forma.width);
        ASSERT_EQ(h, c.forma.height);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(px[static_cast<size_t>(y * w + x)], 0xFF000000u | c.esperado(x, y)) << "pixel " << x << "," << y;
    }
}

TEST(LogoBmp, AlphaMaskGivesTranslucentPixels) {
    BmpForma s{32, 2, 1, true, 3, 56, {}, {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}};
    // An opaque red, then a half-transparent white (premultiplied to grey by cairo).
    std::string png = report::BmpToPng(WriteBmp(s, [](int x, int) { return x == 0 ? 0xFFFF0000u : 0x80FFFFFFu; }));
    int w = 0, h = 0;
    std::vector<uint32_t> px = Pixels(png, w, h);
    ASSERT_EQ(px.size(), 2u);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0x80808080u);
}

TEST(LogoBmp, AnythingElseIsRefusedWithItsReason) {
    auto pixel = [](int, int) { return 1u; };
    std::string bom = WriteBmp({8, 4, 2, false, 0, 40, {0x000000, 0xFFFFFF}, {}}, pixel);
    // The good file with some of its header fields changed: (offset, value, bytes).
    auto com = [&](std::initializer_list<std::tuple<size_t, uint32_t, int>> campos) {
        std::string s = bom;
        for (auto [at, v, bytes] : campos) Put(s, at, v, bytes);
        return s;
    };
    struct Caso {
        const char* nome;
        std::string bytes;
        const char* motivo;
    } casos[] = {
        {"RLE de 8 bits", com({{30, 1, 4}}), "Bitmap não suportado: compressão 1"},
        {"16 bits", WriteBmp({16, 4, 2, false, 0, 40, {}, {}}, pixel), "Bitmap não suportado: 16 bits por pixel"},
        {"máscaras em 24 bits", com({{28, 24, 2}, {30, 3, 4}}), "Bitmap não suportado: compressão 3"},
        {"pixels truncados", bom.substr(0, bom.size() - 3), "Bitmap inválido: dados dos pixels truncados"},
        {"cabeçalho truncado", bom.substr(0, 30), "Bitmap inválido: cabeçalho truncado"},
        {"largura zero", com({{18, 0, 4}}), "Bitmap inválido: dimensões 0 x 2"},
        {"gigante", com({{18, 100000, 4}}), "Bitmap inválido: dimensões grandes demais (100000 x 2)"},
        {"dois planos", com({{26, 2, 2}}), "Bitmap inválido: número de planos 2"},
        {"cor fora da paleta", WriteBmp({8, 4, 2, false, 0, 40, {0x000000, 0xFFFFFF}, {}}, [](int, int) { return 7u; }),
         "Bitmap inválido: índice de cor 7 fora da paleta"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            report::BmpToPng(c.bytes);
            ADD_FAILURE() << "aceito";
        } catch (const rtl::EConvertError& e) {
            EXPECT_STREQ(e.what(), c.motivo);
        }
    }
    // A picture element refuses it the same way and keeps no picture.
    report::Element e;
    EXPECT_THROW(e.SetPictureFromBytes(casos[0].bytes), rtl::EConvertError);
    EXPECT_EQ(e.picture, nullptr);
}

namespace {

// A 1-bit logo at the decoder's limit, 16,384 x 4,096 (8 MB): black on its left half; on its right
// half white above and a one-pixel checkerboard below; a white 16 x 16 square at its top left.
std::string LogoGigante() {
    constexpr int w = 16384, h = 4096;
    BmpForma forma{1, 2, 2, false, 0, 40, {0x000000, 0xFFFFFF}, {}};
    std::string s = WriteBmp(forma, [](int, int) { return 0u; });  // headers and palette of a 1-bit file
    const size_t offset = 14 + 40 + 8, stride = w / 8;
    s.resize(offset);
    s.append(stride * h, '\0');
    Put(s, 2, static_cast<uint32_t>(s.size()), 4);
    Put(s, 18, w, 4);
    Put(s, 22, h, 4);
    for (int y = 0; y < h; ++y) {  // y from the top; rows are stored bottom-up
        char* row = s.data() + offset + stride * static_cast<size_t>(h - 1 - y);
        for (size_t b = stride / 2; b < stride; ++b) row[b] = static_cast<char>(y < h / 2 ? 0xFF : (y % 2 ? 0xAA : 0x55));
        if (y < 16) row[0] = row[1] = static_cast<char>(0xFF);
    }
    return s;
}

}  // namespace

// Decoded at the size it is drawn at: stretched over a 28 x 14 mm box it keeps the box's pixels at
// 300 dpi, each the mean of its part of the file (the checkerboard gives grey, not black or white);
// drawn unscaled it keeps the part of the file the box shows at 96 dpi.
TEST(LogoBmp, ALogoAtTheDecodersLimitKeepsOnlyThePixelsItsBoxShows) {
    const std::string bmp = LogoGigante();
    ASSERT_EQ(bmp.size(), 14u + 40 + 8 + 16384u / 8 * 4096);
    report::Element esticado;
    esticado.width = 28, esticado.height = 14, esticado.stretchImage = true;
    esticado.SetPictureFromBytes(bmp);
    ASSERT_NE(esticado.picture, nullptr);
    EXPECT_EQ(esticado.picture->width, 331);
    EXPECT_EQ(esticado.picture->height, 166);
    int w = 0, h = 0;
    std::vector<uint32_t> px = Pixels(esticado.picture->png, w, h);
    ASSERT_EQ(w, 331);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y * w + x)]; };
    EXPECT_EQ(at(w / 4, h / 2), 0xFF000000u);
    EXPECT_EQ(at(3 * w / 4, h / 4), 0xFFFFFFFFu);
    const uint32_t cinza = at(3 * w / 4, 3 * h / 4) & 0xFF;
    EXPECT_GT(cinza, 0x60u);
    EXPECT_LT(cinza, 0xA0u);

    report::Element natural;
    natural.width = 28, natural.height = 14;
    natural.SetPictureFromBytes(bmp);
    ASSERT_NE(natural.picture, nullptr);
    EXPECT_EQ(natural.picture->width, 106);
    EXPECT_EQ(natural.picture->height, 53);
    px = Pixels(natural.picture->png, w, h);
    ASSERT_EQ(w, 106);
    EXPECT_EQ(at(5, 5), 0xFFFFFFFFu);  // the white corner, pixel for pixel
    EXPECT_EQ(at(20, 5), 0xFF000000u);
    EXPECT_EQ(at(5, 20), 0xFF000000u);
}

// The same logo stored for the company: the statement's header holds it at its box's size.
TEST_F(IncomeTest, AHugeCompanyLogoReachesTheHeaderAtTheSizeOfItsBox) {
    conn->Execute("UPDATE DRAVO_FIS.EMPRESA SET LOGOTIPO = :l WHERE CODIGO_EMPRESA = 77",
                  {{"l", rtl::Variant::OfString(LogoGigante(), rtl::varString)}});
    form->MDesconsideraContas->SetText("7703");
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    form->ppReport->Prepare();
    const std::string dump = form->ppReport->PreparedPages().Dump(0);
    ASSERT_EQ(dump.rfind("I ", 0), 0u) << dump;
    float x = 0, y = 0, bw = 0, bh = 0;
    int pw = 0, ph = 0;
    ASSERT_EQ(std::sscanf(dump.c_str(), "I %f %f %f %f %dx%d", &x, &y, &bw, &bh, &pw, &ph), 6) << dump.substr(0, 80);
    EXPECT_LE(pw, static_cast<int>(std::ceil(bw / 25.4 * 300)));
    EXPECT_LE(ph, static_cast<int>(std::ceil(bh / 25.4 * 300)));
    EXPECT_GT(pw, 50);
}

TEST_F(IncomeTest, HeaderShowsTheCompanyLogoKeptAsABitmap) {
    const std::string bmp = WriteBmp({24, 40, 20, false, 0, 40, {}, {}}, [](int x, int) { return x < 20 ? 0x0050A0u : 0xFFFFFFu; });
    conn->Execute("UPDATE DRAVO_FIS.EMPRESA SET LOGOTIPO = :l WHERE CODIGO_EMPRESA = 77",
                  {{"l", rtl::Variant::OfString(bmp, rtl::varString)}});
    form->MDesconsideraContas->SetText("7703");
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    form->ppReport->Prepare();
    const std::string dump = form->ppReport->PreparedPages().Dump(0);
    // The logo is the page's first item, at the header's top left, 40 x 20 pixels.
    EXPECT_EQ(dump.rfind("I ", 0), 0u) << dump;
    EXPECT_NE(dump.find("40x20"), std::string::npos) << dump;
}
