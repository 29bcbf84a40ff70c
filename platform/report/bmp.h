// Windows bitmaps for the report's pictures: the ERP keeps company logos as uncompressed BMP
// files, while the devices draw PNG. An uncompressed bitmap (1, 4, 8, 24 or 32 bits a pixel,
// bottom-up or top-down) is decoded and handed on as PNG bytes; anything else is refused.
#pragma once

#include <string>

namespace report {

// Whether the bytes begin like a Windows bitmap file ("BM").
bool IsBmp(const std::string& bytes);

// How many pixels a decoded picture may keep: the size it is drawn at, so that a file within the
// decoder's limits (up to 16,384 pixels a side) costs what its box costs.
struct PictureBounds {
    int width = 2048, height = 2048;
    bool keepAspect = true;  // fitted inside by one factor; else each side on its own (stretched)
    bool crop = false;       // the top-left part as it is (a picture drawn unscaled, clipped)
};

// The bitmap re-encoded as PNG within the bounds, scaled down by the mean of a few samples per
// pixel, never up. rtl::EConvertError, naming what is wrong, for a truncated or inconsistent file,
// a compressed one, or a pixel depth other than 1, 4, 8, 24 or 32 bits.
std::string BmpToPng(const std::string& bmp, const PictureBounds& bounds);
std::string BmpToPng(const std::string& bmp);  // within the default bounds

}  // namespace report
