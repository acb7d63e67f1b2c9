// The desktop module's decoder of driver icons over any bytes: it never reads
// outside them, and what it accepts is a whole picture of a side it allows, the
// same each time.
#include "modules/desktopui/bmp.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using desktopui::Image;
  Image image;
  if (!desktopui::DecodeBmp(data, size, &image)) return 0;
  FUZZ_CHECK(image.width > 0 && image.width <= desktopui::kMaxIconSide);
  FUZZ_CHECK(image.height > 0 && image.height <= desktopui::kMaxIconSide);
  FUZZ_CHECK(image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4);
  Image again;
  FUZZ_CHECK(desktopui::DecodeBmp(data, size, &again));
  FUZZ_CHECK(again.width == image.width && again.height == image.height &&
             again.rgba == image.rgba);
  return 0;
}
