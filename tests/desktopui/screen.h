// The virtual screen as Xvfb keeps it in its frame buffer file (an X window dump),
// for looking at pixels and keeping a picture of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktoptest {

struct Screen {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, three bytes a pixel
};

// A 24- or 32-bit TrueColor dump; false for anything else.
bool ReadScreen(const std::string& dumpFile, Screen* screen);
// Pixels of exactly this colour (0xRRGGBB).
size_t CountColour(const Screen& screen, uint32_t colour);
// The part of the screen inside the rectangle (clipped to the screen).
Screen Crop(const Screen& screen, int x, int y, int width, int height);
// The smallest rectangle holding every pixel that differs from the top-left one.
void Painted(const Screen& screen, int* x, int* y, int* width, int* height);
bool WritePng(const Screen& screen, const std::string& path);

}  // namespace desktoptest
