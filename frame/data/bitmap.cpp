// Reading of the .bmp layout: file header, then an info header of one of the known sizes, then the
// pixel rows (each padded to 4 bytes); anything shorter or inconsistent is refused.
#include "frame/data/bitmap.h"

#include <cstdint>
#include <cstdlib>

namespace frame {

namespace {

uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

std::unique_ptr<TBitmap> TBitmap::FromBytes(const std::string& b) {
    constexpr size_t kFileHeader = 14;
    if (b.size() < kFileHeader + 12 || b[0] != 'B' || b[1] != 'M') return nullptr;
    const uint32_t pixelOffset = U32(b, 10);
    const uint32_t infoSize = U32(b, 14);
    int64_t width = 0, height = 0;
    uint16_t planes = 0, bpp = 0;
    uint32_t compression = 0;
    if (infoSize == 12) {  // the old core header: 16-bit sizes
        width = U16(b, 18);
        height = static_cast<int16_t>(U16(b, 20));
        planes = U16(b, 22);
        bpp = U16(b, 24);
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124) {
        if (b.size() < kFileHeader + infoSize) return nullptr;
        width = static_cast<int32_t>(U32(b, 18));
        height = static_cast<int32_t>(U32(b, 22));
        planes = U16(b, 26);
        bpp = U16(b, 28);
        compression = U32(b, 30);
    } else {
        return nullptr;
    }
    if (planes != 1 || width <= 0 || height == 0 || width > 32768 || std::llabs(height) > 32768) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    if (pixelOffset < kFileHeader + infoSize || pixelOffset >= b.size()) return nullptr;
    // Uncompressed rows (and bit-field ones) must all be there; run-length data is only bounded.
    if (compression == 0 || compression == 3) {
        const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
        if (pixelOffset + stride * static_cast<uint64_t>(std::llabs(height)) > b.size()) return nullptr;
    } else if (compression != 1 && compression != 2) {
        return nullptr;
    }
    std::unique_ptr<TBitmap> bmp(new TBitmap);
    bmp->bytes_ = b;
    bmp->width_ = static_cast<int>(width);
    bmp->height_ = static_cast<int>(std::llabs(height));
    bmp->bpp_ = bpp;
    return bmp;
}

}  // namespace frame
