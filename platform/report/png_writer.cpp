// Page pictures as PNG: RGB for an opaque page, RGBA otherwise, at zlib's fastest level.
#include "platform/report/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/report/devices.h"
#include "platform/report/painter.h"
#include "platform/rtl/exception.h"

namespace report {

namespace {

// Encodes an image surface as PNG into `f`: RGB when every pixel is opaque (a page), RGBA
// otherwise. zlib's fastest level: a page is mostly white and compresses well at any level.
void EncodePng(cairo_surface_t* s, FILE* f, const std::string& shown) {
    // The surface is read as 32-bit words, four bytes per pixel, with alpha in the top byte.
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    auto pixel = [&](int x, int y) {
        uint32_t v;
        // memcpy reads the native-endian word without relying on the row alignment.
        std::memcpy(&v, data + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4, 4);
        return v;
    };
    bool opaque = true;
    // Stops at the first pixel whose alpha isn't 0xFF.
    for (int y = 0; y < h && opaque; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixel(x, y) >> 24) != 0xFF) {
                opaque = false;
                break;
            }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw rtl::Exception("Erro ao gravar o arquivo \"" + shown + "\": memória insuficiente");
    }
    const int channels = opaque ? 3 : 4;
    std::vector<unsigned char> row(static_cast<size_t>(w) * static_cast<size_t>(channels));
    // On any later libpng error, control jumps back here: the structs are freed and the error is
    // thrown with errno's text.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw rtl::Exception("Erro ao gravar o arquivo \"" + shown + "\": " + std::strerror(errno));
    }
    png_init_io(png, f);
    // Level 1 and the SUB filter alone keep encoding cheap.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        unsigned char* out = row.data();
        for (int x = 0; x < w; ++x) {
            uint32_t v = pixel(x, y);
            uint32_t a = v >> 24;
            // cairo keeps colours premultiplied by alpha
            auto channel = [&](int shift) {
                uint32_t c = (v >> shift) & 0xFF;
                // Undoes the premultiplication with rounding: c = 64 and a = 128 give (16320 + 64)
                // / 128 = 128. Full and zero alpha keep c as it is.
                return static_cast<unsigned char>(a == 0xFF || a == 0 ? c : (c * 255 + a / 2) / a);
            };
            *out++ = channel(16);
            *out++ = channel(8);
            *out++ = channel(0);
            if (!opaque) *out++ = static_cast<unsigned char>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

}  // namespace

void WriteSurfacePng(cairo_surface_t* s, const std::string& path) {
    // Owns the surface, so it is destroyed on return and on a throw alike.
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> owned(s, cairo_surface_destroy);
    WriteThroughFile(path, [&](FILE* f) { EncodePng(s, f, path); });
}

void WritePng(const Document& doc, int page, const std::string& path, double dpi, double zoom) {
    // at() throws for a page outside the document.
    WritePng(doc, doc.pages.at(static_cast<size_t>(page)), path, dpi, zoom);
}

void WritePng(const Document& doc, const Page& page, const std::string& path, double dpi, double zoom) {
    WriteSurfacePng(RenderSurface(doc, page, dpi, zoom), path);
}

}  // namespace report
