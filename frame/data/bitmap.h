// TBitmap: a device-independent bitmap as the company logo is stored (the bytes of a .bmp file),
// checked once when it is read so that a blob holding anything else never reaches a report.
#pragma once

#include <memory>
#include <string>

namespace frame {

class TBitmap {
public:
    // The bitmap in a .bmp file's bytes, or nullptr when they are not a well-formed bitmap.
    static std::unique_ptr<TBitmap> FromBytes(const std::string& bytes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bpp_; }
    const std::string& Bytes() const { return bytes_; }

private:
    TBitmap() = default;
    std::string bytes_;
    int width_ = 0, height_ = 0, bpp_ = 0;
};

}  // namespace frame
