// Windows bitmaps for the report's pictures: the ERP keeps company logos as uncompressed BMP
// files, while the devices draw PNG. An uncompressed bitmap (1, 4, 8, 24 or 32 bits a pixel,
// bottom-up or top-down) is decoded and handed on as PNG bytes; anything else is refused.
#pragma once

#include <string>

namespace report {

// Whether the bytes begin like a Windows bitmap file ("BM").
bool IsBmp(const std::string& bytes);

// The bitmap re-encoded as PNG. rtl::EConvertError, naming what is wrong, for a truncated or
// inconsistent file, a compressed one, or a pixel depth other than 1, 4, 8, 24 or 32 bits.
std::string BmpToPng(const std::string& bmp);

}  // namespace report
