#include "client/protocol/senders.h"

#include <cstdio>
#include <cstring>

#include "client/base/locale_tag.h"
#include "client/base/text_conversion.h"

namespace pelorin {
namespace {

using plat::net::Socket;

// A line of a message and the code its failure gives.
struct Line {
  const char* first;
  const char* second;
  int code;
};

// Sends the lines in order and stops at the first that fails.
template <size_t N>
int SendLines(Socket socket, const Line (&lines)[N]) {
  for (const Line& line : lines) {
    if (SendLine(socket, line.first, line.second) != 0) return line.code;
  }
  return 0;
}

int SendFixed(Socket socket, const char* keyword, const char* argument, int firstCode,
              int endCode) {
  const Line lines[] = {{keyword, argument, firstCode}, {"", "", endCode}};
  return SendLines(socket, lines);
}

const char* Flag(uint32_t value) {
  return value != 0 ? "true" : "false";
}

const char* StateWord(int32_t state) {
  if (state == kQueuePaused) return "PAUSED";
  if (state == kQueuePrinting) return "PRINTING";
  return "IDLE";
}

// The three names in UTF-8, all or none.
struct Names {
  std::unique_ptr<char[]> printer;
  std::unique_ptr<char[]> driver;
  std::unique_ptr<char[]> port;
};

bool ConvertNames(const char16_t* printer, const char16_t* driver, const char16_t* port,
                  Names* names) {
  names->printer = Utf16ToUtf8(printer);
  if (!names->printer) return false;
  names->driver = Utf16ToUtf8(driver);
  if (!names->driver) return false;
  names->port = Utf16ToUtf8(port);
  return static_cast<bool>(names->port);
}

}  // namespace

int SendLine(Socket socket, const char* first, const char* second) {
  if (first == nullptr) first = "";
  if (second == nullptr) second = "";
  size_t firstLength = std::strlen(first);
  size_t secondLength = std::strlen(second);
  if (firstLength > kLineRoom || secondLength > kLineRoom - firstLength ||
      firstLength + secondLength + 2 > kLineRoom) {
    return 1;
  }
  char buffer[kLineRoom];
  std::memcpy(buffer, first, firstLength);
  std::memcpy(buffer + firstLength, second, secondLength);
  int length = static_cast<int>(firstLength + secondLength);
  buffer[length++] = '\r';
  buffer[length++] = '\n';
  return plat::net::Send(socket, buffer, length) == length ? 0 : 1;
}

int SendVersion(Socket socket) {
  return SendFixed(socket, "VERSION ", "100", 75, 76);
}

int SendLocale(Socket socket) {
  std::unique_ptr<char[]> tag = LocaleTag();
  if (!tag) return 70;
  return SendFixed(socket, "LOCALE ", tag.get(), 70, 71);
}

int SendGetSysTrayText(Socket socket) {
  return SendFixed(socket, "GET ", "SYSTRAY_TEXT", 72, 73);
}

int SendGetAlertsOnOff(Socket socket) {
  return SendFixed(socket, "GET ", "ALERTS_ON_OFF", 72, 73);
}

int SendGetIcon(Socket socket, const char16_t* driverName) {
  std::unique_ptr<char[]> driver = Utf16ToUtf8(driverName);
  if (!driver) return 1;
  const Line lines[] = {
      {"GET ", "ICON", -72},
      {"Type=", "BMP", -72},
      {"DriverName=", driver.get(), -72},
      {"", "", -73},
  };
  return SendLines(socket, lines);
}

int SendEnumDevice(Socket socket, const PrinterRecord& printer) {
  Names names;
  if (!ConvertNames(printer.printerName.get(), printer.driverName.get(), printer.portName.get(),
                    &names)) {
    return 65;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(printer.portNumber));
  const Line lines[] = {
      {"ENUM ", "DEVICE", 50},
      {"PrinterName=", names.printer.get(), 51},
      {"DriverName=", names.driver.get(), 52},
      {"PortName=", names.port.get(), 53},
      {"PortNumber=", number, 54},
      {"PortType=", printer.portType != 0 ? "DIRECT" : "NETWORK", 55},
      {"isDefault=", Flag(printer.isDefault), 56},
      {"isShared=", Flag(printer.isShared), 57},
  };
  return SendLines(socket, lines);
}

int SendEnumEnd(Socket socket, uint32_t printerCount) {
  if (printerCount == 0 && SendLine(socket, "ENUM ", "NODEVICE") != 0) return 69;
  return SendLine(socket, "", "") != 0 ? 68 : 0;
}

int SendQueue(Socket socket, const QueueRecord& queue) {
  Names names;
  if (!ConvertNames(queue.printerName, queue.driverName, queue.portName, &names)) return 65;
  const Line lines[] = {
      {"QUEUE ", StateWord(queue.state), 60},
      {"PrinterName=", names.printer.get(), 61},
      {"DriverName=", names.driver.get(), 62},
      {"PortName=", names.port.get(), 63},
      {"", "", 64},
  };
  return SendLines(socket, lines);
}

int SendApmSuspend(Socket socket) {
  return SendFixed(socket, "APM ", "SUSPEND", 72, 73);
}

int SendApmResume(Socket socket) {
  return SendFixed(socket, "APM ", "RESUME", 72, 73);
}

}  // namespace pelorin
