// The module's own printer picture, drawn in code at any size, so the tray and
// the notifications show something in every icon theme: a printer, and the same
// printer greyed and struck through while alerts are off.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/desktopui/bmp.h"

namespace desktopui {

// The sizes the tray item offers; hosts pick the nearest.
inline constexpr int32_t kTrayPictureSizes[] = {16, 22, 32, 48};

Image PrinterPicture(int32_t size, bool alertsOn);
// A StatusNotifierItem pixmap's bytes: ARGB32 in network byte order.
std::vector<uint8_t> ArgbBytes(const Image& image);

}  // namespace desktopui
