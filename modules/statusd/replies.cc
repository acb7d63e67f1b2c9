#include "modules/statusd/replies.h"

#include "platform/fnv1a.h"

namespace statusd {

namespace {

constexpr const char* kCrLf = "\r\n";

// Sample texts; the hover text carries an en dash so the client's UTF-8
// decoding is exercised.
constexpr const char* kTrayKeys[] = {
    "HoverText=Pelorin \xE2\x80\x93 printer status",
    "DefaultURL=http://127.0.0.1:5226/",
    "MenuOpen=&Open printer status",
    "MenuExit=E&xit",
    "MenuTurnOnAlertsText=Turn alerts &on",
    "MenuTurnOnAlertsURL=http://127.0.0.1:5226/alerts/on",
    "MenuTurnOffAlertsText=Turn alerts o&ff",
    "MenuTurnOffAlertsURL=http://127.0.0.1:5226/alerts/off",
    "DialogCaption=Printer alerts",
    "DialogQuery=Show printer alerts on this computer?",
    "DialogYes=&Yes",
    "DialogNo=&No",
    "DialogNoInfo=You can turn alerts on later from the tray menu.",
    "OKButtonText=OK",
    "CancelButtonText=Cancel",
};

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::string SysTrayTextReply() {
  std::string out = std::string("SYSTRAY_TEXT") + kCrLf;
  for (const char* key : kTrayKeys)
    out += std::string(key) + kCrLf;
  return out + kCrLf;
}

std::string AlertsOnOffReply(bool on) {
  return std::string("ALERTS_ON_OFF ") + (on ? "ON" : "OFF") + kCrLf;
}

std::vector<uint8_t> MakeIconBmp(std::string_view driverName) {
  constexpr int kSide = 16;
  constexpr uint32_t kPixelBytes = kSide * kSide * 3;  // rows of 48 bytes need no padding
  constexpr uint32_t kHeaderBytes = 14 + 40;
  std::vector<uint8_t> bmp;
  bmp.reserve(kHeaderBytes + kPixelBytes);
  bmp.push_back('B');
  bmp.push_back('M');
  PutLe(bmp, kHeaderBytes + kPixelBytes, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, kHeaderBytes, 4);
  PutLe(bmp, 40, 4);  // BITMAPINFOHEADER
  PutLe(bmp, kSide, 4);
  PutLe(bmp, kSide, 4);
  PutLe(bmp, 1, 2);   // planes
  PutLe(bmp, 24, 2);  // bits per pixel
  PutLe(bmp, 0, 4);   // no compression
  PutLe(bmp, kPixelBytes, 4);
  PutLe(bmp, 2835, 4);  // 72 dpi
  PutLe(bmp, 2835, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 0, 4);
  uint32_t colour = plat::Fnv1a<uint32_t>(driverName) | 0x404040;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      bool border = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
      uint32_t c = border ? 0x202020 : colour;
      PutLe(bmp, c & 0xFFFFFF, 3);  // blue, green, red
    }
  }
  return bmp;
}

std::string IconReply(std::string_view driverName) {
  std::vector<uint8_t> bmp = MakeIconBmp(driverName);
  std::string out = "BINARY " + std::to_string(bmp.size()) + kCrLf;
  out.append(bmp.begin(), bmp.end());
  return out + kCrLf;
}

std::string BuildReply(const ReceivedMessage& message, bool alertsOn) {
  const std::string& header = HeaderOf(message);
  if (header == "GET SYSTRAY_TEXT") return SysTrayTextReply();
  if (header == "GET ALERTS_ON_OFF") return AlertsOnOffReply(alertsOn);
  if (header == "GET ICON") {
    const std::string* driver = FindKey(message, "DriverName=");
    return IconReply(driver ? std::string_view(*driver).substr(11) : std::string_view());
  }
  return {};
}

}  // namespace statusd
