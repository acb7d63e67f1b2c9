/*
 * Decodes a Windows bitmap held in memory into top-down RGBA rows. DecodeBmp first has ReadLayout
 * parse the headers and prove that palette and pixel rows lie inside the buffer, then asks
 * Supported about the depth and compression. Only after both does PixelReader run, and it reads
 * without bounds checks of its own, so any new layout field that moves an offset must be covered
 * by ReadLayout.
 */
#include "modules/desktopui/bmp.h"

#include <bit>

namespace desktopui {
namespace {

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;
constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kLargestHeaderBytes = 124;

struct Bytes {
  const unsigned char* p;
  size_t n;

  // Subtracts instead of adding at and count, so offsets taken from the file cannot wrap around
  // and pass the test. U16 and U32 rely on a caller having asked this first.
  bool Has(uint64_t at, uint64_t count) const { return at <= n && count <= n - at; }
  uint32_t U16(size_t at) const { return p[at] | p[at + 1] << 8; }
  uint32_t U32(size_t at) const {
    // The top byte is cast before its shift because bytes promote to int, where a value of 128 or
    // more shifted by 24 would not fit.
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
  }
};

struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  // Stays 1 for an empty mask, so it is never a zero divisor.
  uint64_t max = 1;
};

Channel MakeChannel(uint32_t mask) {
  Channel c;
  if (mask == 0) return c;
  c.mask = mask;
  c.shift = std::countr_zero(mask);
  c.max = mask >> c.shift;
  return c;
}

// Scales a channel to 0..255. With mask 0x7C00 the shift is 10 and max is 31, so a stored 16 gives
// 16 * 255 / 31 = 131 and 31 gives 255. A channel without a mask yields the absent value.
uint8_t Take(const Channel& c, uint32_t pixel, uint8_t absent) {
  if (c.mask == 0) return absent;
  return static_cast<uint8_t>(((pixel & c.mask) >> c.shift) * 255 / c.max);
}

struct Layout {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  uint32_t bits = 0;
  uint32_t compression = kCompressionNone;
  uint64_t paletteAt = 0;
  uint32_t paletteCount = 0;
  uint32_t paletteEntryBytes = 4;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint64_t pixelsAt = 0;
  uint64_t rowBytes = 0;
};

bool ReadInfoHeader(const Bytes& b, size_t dib, uint32_t headerBytes, Layout* l, uint64_t* after) {
  if (!b.Has(dib, kInfoHeaderBytes)) return false;
  l->width = static_cast<int32_t>(b.U32(dib + 4));
  // Widened to 64 bits so that negating the lowest 32-bit height cannot overflow. A negative
  // height marks rows stored top to bottom.
  int64_t height = static_cast<int32_t>(b.U32(dib + 8));
  l->topDown = height < 0;
  if (height < 0) height = -height;
  if (height > kMaxIconSide) return false;
  l->height = static_cast<int32_t>(height);
  l->bits = b.U16(dib + 14);
  l->compression = b.U32(dib + 16);
  l->paletteCount = b.U32(dib + 32);
  *after = dib + headerBytes;
  if (l->compression != kCompressionBitFields && l->compression != kCompressionAlphaBitFields) {
    return true;
  }
  // The masks close the larger headers; after the basic one they follow it.
  uint32_t count = l->compression == kCompressionAlphaBitFields || headerBytes >= 56 ? 4 : 3;
  // Offset 40 serves both cases: larger headers hold the masks there, and after a 40-byte header
  // they start there. Only in the latter do they push the palette back, by 12 or 16 bytes.
  uint64_t masksAt = dib + kInfoHeaderBytes;
  if (headerBytes == kInfoHeaderBytes) *after += 4 * count;
  if (!b.Has(masksAt, 4 * count)) return false;
  for (uint32_t i = 0; i < count; ++i)
    l->masks[i] = b.U32(masksAt + 4 * i);
  return true;
}

bool ReadLayout(const Bytes& b, Layout* l) {
  bool withFileHeader = b.n >= 2 && b.p[0] == 'B' && b.p[1] == 'M';
  size_t dib = withFileHeader ? kFileHeaderBytes : 0;
  if (!b.Has(0, dib) || !b.Has(dib, 4)) return false;
  uint32_t headerBytes = b.U32(dib);
  uint64_t after = 0;
  if (headerBytes == kCoreHeaderBytes) {
    if (!b.Has(dib, kCoreHeaderBytes)) return false;
    l->width = static_cast<int32_t>(b.U16(dib + 4));
    l->height = static_cast<int32_t>(b.U16(dib + 6));
    l->bits = b.U16(dib + 10);
    l->paletteEntryBytes = 3;
    after = dib + kCoreHeaderBytes;
  } else if (headerBytes < kInfoHeaderBytes || headerBytes > kLargestHeaderBytes ||
             !ReadInfoHeader(b, dib, headerBytes, l, &after)) {
    return false;
  }
  if (l->width < 1 || l->width > kMaxIconSide || l->height < 1 || l->height > kMaxIconSide) {
    return false;
  }
  if (l->bits <= 8) {
    // A count of zero, or one beyond what the depth can index, means a full palette: 2, 16 or 256
    // entries for 1, 4 or 8 bits.
    if (l->paletteCount == 0 || l->paletteCount > (1u << l->bits)) l->paletteCount = 1u << l->bits;
  } else {
    l->paletteCount = 0;
  }
  l->paletteAt = after;
  uint64_t paletteBytes = uint64_t{l->paletteCount} * l->paletteEntryBytes;
  if (!b.Has(l->paletteAt, paletteBytes)) return false;
  // The file header stores the pixel offset at byte 10; a bare bitmap has its pixels right behind
  // the palette.
  l->pixelsAt = withFileHeader ? b.U32(10) : l->paletteAt + paletteBytes;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
  // 16 bytes.
  l->rowBytes = (uint64_t{l->bits} * static_cast<uint32_t>(l->width) + 31) / 32 * 4;
  return b.Has(l->pixelsAt, l->rowBytes * static_cast<uint32_t>(l->height));
}

bool Supported(const Layout& l) {
  switch (l.compression) {
    case kCompressionNone:
      return l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16 || l.bits == 24 ||
             l.bits == 32;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields:
      return l.bits == 16 || l.bits == 32;
    default:
      return false;
  }
}

struct PixelReader {
  const Bytes& b;
  const Layout& l;
  Channel channels[4];

  PixelReader(const Bytes& bytes, const Layout& layout) : b(bytes), l(layout) {
    uint32_t masks[4] = {l.masks[0], l.masks[1], l.masks[2], l.masks[3]};
    if (l.compression == kCompressionNone) {
      bool five = l.bits == 16;
      masks[0] = five ? 0x7C00 : 0xFF0000;
      masks[1] = five ? 0x03E0 : 0x00FF00;
      masks[2] = five ? 0x001F : 0x0000FF;
      masks[3] = 0;  // the fourth byte of 32 bits is no alpha here
    }
    for (int i = 0; i < 4; ++i)
      channels[i] = MakeChannel(masks[i]);
  }

  void Palette(uint32_t index, uint8_t* out) const {
    // Pixels may name entries past a short palette. They take entry 0, which keeps the read within
    // the range ReadLayout checked.
    if (index >= l.paletteCount) index = 0;
    uint64_t at = l.paletteAt + uint64_t{index} * l.paletteEntryBytes;
    out[0] = b.p[at + 2];
    out[1] = b.p[at + 1];
    out[2] = b.p[at];
    out[3] = 255;
  }

  void Pixel(uint64_t row, int32_t x, uint8_t* out) const {
    if (l.bits <= 8) {
      uint64_t bit = uint64_t{static_cast<uint32_t>(x)} * l.bits;
      uint32_t byte = b.p[row + bit / 8];
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and takes the
      // high half of the byte, x = 1 shifts by 0 and takes the low half.
      uint32_t index = byte >> (8 - l.bits - bit % 8) & ((1u << l.bits) - 1);
      Palette(index, out);
      return;
    }
    if (l.bits == 24) {
      const unsigned char* p = b.p + row + 3 * static_cast<uint64_t>(x);
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      out[3] = 255;
      return;
    }
    uint64_t at = row + static_cast<uint64_t>(x) * (l.bits / 8);
    uint32_t value = l.bits == 16 ? b.U16(at) : b.U32(at);
    for (int i = 0; i < 4; ++i)
      out[i] = Take(channels[i], value, 255);
  }
};

}  // namespace

// Decodes into a local image and moves it out at the end, so the caller's image is untouched on
// failure.
bool DecodeBmp(const unsigned char* bytes, size_t length, Image* image) {
  if (bytes == nullptr) return false;
  Bytes b{bytes, length};
  Layout l;
  if (!ReadLayout(b, &l) || !Supported(l)) return false;
  PixelReader reader(b, l);
  Image out;
  out.width = l.width;
  out.height = l.height;
  out.rgba.resize(static_cast<size_t>(l.width) * l.height * 4);
  for (int32_t y = 0; y < l.height; ++y) {
    // Bottom-up files store the last row first: with height 3, output row 0 comes from stored row
    // 2.
    int32_t stored = l.topDown ? y : l.height - 1 - y;
    uint64_t row = l.pixelsAt + static_cast<uint64_t>(stored) * l.rowBytes;
    uint8_t* target = out.rgba.data() + static_cast<size_t>(y) * l.width * 4;
    for (int32_t x = 0; x < l.width; ++x)
      reader.Pixel(row, x, target + 4 * x);
  }
  *image = std::move(out);
  return true;
}

}  // namespace desktopui
