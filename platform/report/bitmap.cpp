// Page pictures: pixels taken from rendered surfaces, their black-and-white form, crops, stretched
// copies and PNG files.
#include "platform/report/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/report/devices.h"
#include "platform/report/painter.h"
#include "platform/report/png_writer.h"

namespace report {

namespace {
// The pixels of an image surface, which it destroys.
Bitmap TakePixels(cairo_surface_t* s) {
    Bitmap b;
    // A failed surface, such as an unreadable PNG, yields a 0x0 bitmap; the surface is still
    // destroyed below.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Flush so cairo has finished drawing before its memory is read.
        cairo_surface_flush(s);
        b.width = cairo_image_surface_get_width(s);
        b.height = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        b.pixels.resize(static_cast<size_t>(b.width) * static_cast<size_t>(b.height));
        // Copied row by row because the surface stride can be wider than width * 4.
        for (int y = 0; y < b.height; ++y)
            std::memcpy(&b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.width)],
                        data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(b.width) * 4);
    }
    cairo_surface_destroy(s);
    return b;
}
}  // namespace

Bitmap RenderPage(const Document& doc, int page, double dpi, bool monochrome) {
    // at() throws std::out_of_range for a page index outside the document.
    return RenderPage(doc, doc.pages.at(static_cast<size_t>(page)), dpi, monochrome);
}

Bitmap RenderPage(const Document& doc, const Page& page, double dpi, bool monochrome) {
    Bitmap b = TakePixels(RenderSurface(doc, page, dpi, 1.0, monochrome));
    // After the monochrome render, this threshold leaves only pure black and pure white pixels.
    if (monochrome) b.MakeMonochrome();
    return b;
}

Bitmap Bitmap::LoadPng(const std::string& path) { return TakePixels(cairo_image_surface_create_from_png(path.c_str())); }

void Bitmap::MakeMonochrome() {
    for (uint32_t& p : pixels) {
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
        // Example: pure red (255, 0, 0) gives 76 and turns black, while grey (200, 200, 200) gives
        // 200 and turns white; alpha always becomes opaque.
        uint32_t lum = (r * 299 + g * 587 + bl * 114) / 1000;
        p = lum < 128 ? 0xFF000000u : 0xFFFFFFFFu;
    }
}

Bitmap Bitmap::Crop(int left, int top, int w, int h) const {
    Bitmap out;
    out.width = std::max(0, w);
    out.height = std::max(0, h);
    // Starts all white, so rows and columns outside the source stay white. Example: Crop(-2, 0, 4,
    // 1) on a 3-wide bitmap gives two white pixels, then source x 0 and 1.
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0xFFFFFFFFu);
    for (int y = 0; y < out.height; ++y) {
        const int sy = top + y;
        if (sy < 0 || sy >= height) continue;
        for (int x = 0; x < out.width; ++x) {
            const int sx = left + x;
            if (sx >= 0 && sx < width)
                out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = At(sx, sy);
        }
    }
    return out;
}

Bitmap Bitmap::CopyStretched(int left, int top, int right, int bottom, int dstW, int dstH) const {
    Bitmap out;
    out.width = std::max(0, dstW);
    out.height = std::max(0, dstH);
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0xFFFFFFFFu);
    int sw = right - left, sh = bottom - top;
    // An empty or inverted source rectangle gives an all-white bitmap of the requested size.
    if (sw <= 0 || sh <= 0) return out;
    for (int y = 0; y < out.height; ++y) {
        // Nearest pixel by integer scaling, done in long so y * sh cannot overflow int. Example: a
        // source 4 wide into 2 takes x 0 and 2.
        int sy = top + static_cast<int>(static_cast<long>(y) * sh / out.height);
        for (int x = 0; x < out.width; ++x) {
            int sx = left + static_cast<int>(static_cast<long>(x) * sw / out.width);
            if (sx >= 0 && sy >= 0 && sx < width && sy < height)
                out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = At(sx, sy);
        }
    }
    return out;
}

void Bitmap::SavePng(const std::string& path) const {
    // The surface is at least 1x1, so an empty bitmap still writes a one-pixel file with nothing
    // copied into it.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    cairo_surface_flush(s);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<ptrdiff_t>(y) * stride, &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    static_cast<size_t>(width) * 4);
    // Tells cairo its memory was written directly, before it is encoded.
    cairo_surface_mark_dirty(s);
    WriteSurfacePng(s, path);
}

}  // namespace report
