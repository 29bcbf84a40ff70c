// A page picture as 32-bit pixels, with the few operations the slips and the preview need on it:
// black and white, crops, stretched copies, and PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace report {

// A page picture: 32-bit pixels 0xAARRGGBB, row by row.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    void MakeMonochrome();  // every pixel black or white by its luminance
    // The w x h pixels from (left, top), as they are (white outside the bitmap).
    Bitmap Crop(int left, int top, int w, int h) const;
    // Copies src (left, top, right, bottom) stretched into a new bitmap of dstW x dstH.
    Bitmap CopyStretched(int left, int top, int right, int bottom, int dstW, int dstH) const;
    void SavePng(const std::string& path) const;
    static Bitmap LoadPng(const std::string& path);  // empty when the file is not a PNG
};

}  // namespace report
