/*
 * Turns an X window dump into rows of RGB bytes, and turns such rows into a PNG. ReadScreen checks
 * the dump's header, then unpacks its pixels into a Screen; counting, cropping and measuring read
 * that Screen without changing it, and WritePng packs one with zlib. They all rely on rgb holding
 * width * height * 3 bytes with no padding between rows. Both formats store their numbers with the
 * high byte first, whatever the machine's own order.
 */
#include "tests/desktopui/screen.h"

#include <zlib.h>

#include <algorithm>

#include "platform/testing/scratch.h"

namespace desktoptest {
namespace {

constexpr size_t kDumpHeaderFields = 25;

uint32_t Big32(const std::string& bytes, size_t at) {
  // Through uint8_t first: where char is signed, a byte 0xFF would otherwise widen to 0xFFFFFFFF
  // and spill over the other bytes.
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

void PutBig32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>(value >> shift & 0xFF);
}

// The length counts the data alone, while the checksum covers the type as well: for IHDR the
// length is 13 and the checksum runs over 17 bytes.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBig32(out, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The caller keeps x and y inside the screen. In one 100 pixels wide, pixel (2, 1) starts at byte
// (1 * 100 + 2) * 3 = 306.
const uint8_t* PixelAt(const Screen& s, int x, int y) {
  return s.rgb.data() + (static_cast<size_t>(y) * s.width + x) * 3;
}

}  // namespace

bool ReadScreen(const std::string& dumpFile, Screen* screen) {
  std::string bytes = plat::testing::ReadWholeFile(dumpFile);
  if (bytes.size() < kDumpHeaderFields * 4) return false;
  uint32_t headerSize = Big32(bytes, 0);
  uint32_t width = Big32(bytes, 16);
  uint32_t height = Big32(bytes, 20);
  uint32_t byteOrder = Big32(bytes, 28);
  uint32_t bitsPerPixel = Big32(bytes, 44);
  uint32_t bytesPerLine = Big32(bytes, 48);
  uint32_t colours = Big32(bytes, 76);
  // Pixels follow the header and a colour table of 12 bytes an entry: a header of 160 bytes and
  // 256 colours put the first pixel at 160 + 3072 = 3232. The sum is made in 64 bits so that large
  // header values cannot wrap.
  uint64_t start = uint64_t{headerSize} + uint64_t{colours} * 12;
  if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || width > 8192 || height > 8192 ||
      start + uint64_t{bytesPerLine} * height > bytes.size()) {
    return false;
  }
  // Built apart and moved out at the end, so a refused dump leaves the caller's screen as it was.
  Screen s;
  s.width = static_cast<int>(width);
  s.height = static_cast<int>(height);
  s.rgb.resize(size_t{width} * height * 3);
  size_t step = bitsPerPixel / 8;
  // Least significant byte first: blue, green, red.
  bool lsbFirst = byteOrder == 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p =
          reinterpret_cast<const uint8_t*>(bytes.data() + start + y * bytesPerLine + x * step);
      uint8_t* out = s.rgb.data() + (size_t{y} * width + x) * 3;
      // With the most significant byte first, the colour is the last three bytes of the pixel: a
      // 32-bit one has its unused byte at p[0], so red is p[1]; a 24-bit one has red at p[0].
      out[0] = lsbFirst ? p[2] : p[step - 3];
      out[1] = lsbFirst ? p[1] : p[step - 2];
      out[2] = lsbFirst ? p[0] : p[step - 1];
    }
  }
  *screen = std::move(s);
  return true;
}

size_t CountColour(const Screen& s, uint32_t colour) {
  size_t count = 0;
  for (size_t i = 0; i + 2 < s.rgb.size(); i += 3) {
    uint32_t c = uint32_t{s.rgb[i]} << 16 | uint32_t{s.rgb[i + 1]} << 8 | s.rgb[i + 2];
    if (c == colour) ++count;
  }
  return count;
}

Screen Crop(const Screen& s, int x, int y, int width, int height) {
  int left = std::clamp(x, 0, s.width);
  int top = std::clamp(y, 0, s.height);
  // Clamped from left, so the width is never negative. On a screen 100 wide, x = 90 and width = 20
  // give columns 90 to 99; a rectangle wholly outside gives an empty picture.
  int right = std::clamp(x + width, left, s.width);
  int bottom = std::clamp(y + height, top, s.height);
  Screen out;
  out.width = right - left;
  out.height = bottom - top;
  for (int row = top; row < bottom; ++row) {
    const uint8_t* p = PixelAt(s, left, row);
    out.rgb.insert(out.rgb.end(), p, p + size_t(out.width) * 3);
  }
  return out;
}

void Painted(const Screen& s, int* x, int* y, int* width, int* height) {
  // The bounds start inside out so that the first differing pixel sets all four. If right is still
  // -1 at the end, the screen has one colour and all results are 0.
  int left = s.width, top = s.height, right = -1, bottom = -1;
  for (int row = 0; row < s.height; ++row) {
    for (int col = 0; col < s.width; ++col) {
      if (std::equal(PixelAt(s, col, row), PixelAt(s, col, row) + 3, s.rgb.data())) continue;
      left = std::min(left, col);
      right = std::max(right, col);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  *x = right < 0 ? 0 : left;
  *y = right < 0 ? 0 : top;
  *width = right < 0 ? 0 : right - left + 1;
  *height = right < 0 ? 0 : bottom - top + 1;
}

bool WritePng(const Screen& s, const std::string& path) {
  if (s.width <= 0 || s.height <= 0) return false;
  std::string rows;
  for (int y = 0; y < s.height; ++y) {
    rows += '\0';  // no filter
    rows.append(reinterpret_cast<const char*>(PixelAt(s, 0, y)), size_t(s.width) * 3);
  }
  // The worst-case size goes in as the room available; compress2 replaces it with the size used,
  // and the buffer is cut to that.
  uLongf packedSize = compressBound(rows.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9) != Z_OK) {
    return false;
  }
  packed.resize(packedSize);
  std::string header;
  PutBig32(header, static_cast<uint32_t>(s.width));
  PutBig32(header, static_cast<uint32_t>(s.height));
  // The length is given because the bytes contain zeros, at which a plain C string would end.
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return plat::testing::WriteWholeFile(path, png);
}

}  // namespace desktoptest
