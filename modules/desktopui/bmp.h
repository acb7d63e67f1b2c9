// Driver icons arrive as Windows bitmaps; notification servers take raw RGBA rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace desktopui {

// Rows top to bottom, four bytes a pixel (red, green, blue, alpha), no padding.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Larger icons are refused rather than sent whole over the bus.
inline constexpr int32_t kMaxIconSide = 512;

// A BMP file, or a bare bitmap without its file header: 1, 4 and 8 bits with a
// palette, 16, 24 and 32 bits, uncompressed or with bit fields. False for
// anything else (compressed, truncated, too large).
bool DecodeBmp(const unsigned char* bytes, size_t length, Image* image);

}  // namespace desktopui
