#include "modules/desktopui/picture.h"

namespace desktopui {
namespace {

constexpr uint32_t kTransparent = 0x00000000;
constexpr uint32_t kOutline = 0xFF202830;
constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kBodyOn = 0xFF2F6FB0;
constexpr uint32_t kBodyOff = 0xFF8C9196;
constexpr uint32_t kLight = 0xFF3CC43C;
constexpr uint32_t kStrike = 0xFFD42020;

struct Box {
  double left, top, right, bottom;
  bool Holds(double x, double y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

// A box with an outline about a pixel wide at this size.
uint32_t Framed(const Box& b, double x, double y, double pixel, uint32_t fill, uint32_t none) {
  if (!b.Holds(x, y)) return none;
  Box inner{b.left + pixel, b.top + pixel, b.right - pixel, b.bottom - pixel};
  return inner.Holds(x, y) ? fill : kOutline;
}

// The colour at a point of the unit square.
uint32_t PointColour(double x, double y, double pixel, bool on) {
  // Off: a bar from the top right to the bottom left, over everything.
  double across = x + y - 1.0;
  if (!on && across < 0.09 && across > -0.09 && x > 0.06 && x < 0.94) return kStrike;
  uint32_t c = kTransparent;
  c = Framed({0.26, 0.06, 0.74, 0.40}, x, y, pixel, kPaper, c);
  c = Framed({0.06, 0.34, 0.94, 0.76}, x, y, pixel, on ? kBodyOn : kBodyOff, c);
  c = Framed({0.22, 0.66, 0.78, 0.94}, x, y, pixel, kPaper, c);
  double dx = x - 0.80;
  double dy = y - 0.46;
  if (on && dx * dx + dy * dy <= 0.075 * 0.075) c = kLight;
  return c;
}

}  // namespace

Image PrinterPicture(int32_t size, bool on) {
  Image image;
  image.width = size;
  image.height = size;
  image.rgba.resize(static_cast<size_t>(size) * size * 4);
  double pixel = 1.0 / size;
  // Outlines stay a pixel wide from the smallest size up to 32, then grow.
  double line = size > 32 ? 2.0 * pixel : pixel;
  uint8_t* out = image.rgba.data();
  for (int32_t row = 0; row < size; ++row) {
    for (int32_t column = 0; column < size; ++column) {
      uint32_t c = PointColour((column + 0.5) * pixel, (row + 0.5) * pixel, line, on);
      *out++ = static_cast<uint8_t>(c >> 16);
      *out++ = static_cast<uint8_t>(c >> 8);
      *out++ = static_cast<uint8_t>(c);
      *out++ = static_cast<uint8_t>(c >> 24);
    }
  }
  return image;
}

std::vector<uint8_t> ArgbBytes(const Image& image) {
  std::vector<uint8_t> bytes(image.rgba.size());
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    bytes[i] = image.rgba[i + 3];
    bytes[i + 1] = image.rgba[i];
    bytes[i + 2] = image.rgba[i + 1];
    bytes[i + 3] = image.rgba[i + 2];
  }
  return bytes;
}

}  // namespace desktopui
