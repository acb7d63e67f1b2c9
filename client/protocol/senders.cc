/*
 * Composes the client's text messages to the status server and sends them in few sends. Names are
 * converted to UTF-8, and the lines go into an Outbox, which copies them into one buffer and
 * remembers where each ends. Flush turns the number of bytes sent back into the code of the first
 * line cut off. The Socket forms gather into an outbox of their own and flush it; the Outbox forms
 * leave the last flush to the caller.
 */
#include "client/protocol/senders.h"

#include <cstdio>
#include <cstring>

#include "client/base/locale_tag.h"
#include "client/base/log.h"
#include "client/base/result_codes.h"
#include "client/base/text_conversion.h"

namespace pelorin {
namespace {

using plat::net::Socket;

// A line of a message and the code its failure gives.
struct Line {
  // Borrowed, and not null: FirstLineTooLong measures both with strlen before Add sees them.
  const char* first;
  const char* second;
  int code;
};

// Whether a line of the two texts and CR LF fits into kLineRoom bytes.
bool LineFits(size_t firstLength, size_t secondLength) {
  // Each length is checked alone first, so that the sums cannot wrap. Texts of 3990 and 8 bytes
  // make 4000 with CR LF and fit; 3990 and 9 do not.
  return firstLength <= kLineRoom && secondLength <= kLineRoom - firstLength &&
         firstLength + secondLength + 2 <= kLineRoom;
}

// The code of the first line that would not fit, or 0.
template <size_t N>
int FirstLineTooLong(const Line (&lines)[N]) {
  for (const Line& line : lines) {
    if (!LineFits(std::strlen(line.first), std::strlen(line.second))) return line.code;
  }
  return 0;
}

// Gathers the lines in order and stops at the first that fails.
template <size_t N>
int AddLines(Outbox& out, const Line (&lines)[N]) {
  for (const Line& line : lines) {
    if (int code = out.Add(line.first, line.second, line.code)) return code;
  }
  return 0;
}

// What gather puts into an outbox, sent at once.
template <typename Gather>
int SendGathered(Socket socket, Gather gather) {
  Outbox out(socket);
  int code = gather(out);
  // A failed gather leaves nothing to flush: Add sends the lines before one it refuses, and the
  // group senders check their lines before adding the first.
  return code != 0 ? code : out.Flush();
}

template <size_t N>
int SendLines(Socket socket, const Line (&lines)[N]) {
  return SendGathered(socket, [&lines](Outbox& out) { return AddLines(out, lines); });
}

int SendFixed(Socket socket, const char* keyword, const char* argument, int firstCode,
              int endCode) {
  const Line lines[] = {{keyword, argument, firstCode}, {"", "", endCode}};
  return SendLines(socket, lines);
}

const char* Flag(uint32_t value) {
  return value != 0 ? "true" : "false";
}

// States other than paused and printing, unknown ones included, are reported as IDLE.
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
  return SendGathered(socket, [=](Outbox& out) { return out.Add(first, second, kErrLineNotSent); });
}

int Outbox::Add(const char* first, const char* second, int code) {
  // The stream may have been cut in the middle of a line, so nothing may follow a failure.
  if (failure_ != 0) return failure_;
  if (first == nullptr) first = "";
  if (second == nullptr) second = "";
  size_t firstLength = std::strlen(first);
  size_t secondLength = std::strlen(second);
  if (!LineFits(firstLength, secondLength)) {
    int flushed = Flush();
    return flushed != 0 ? flushed : code;
  }
  int need = static_cast<int>(firstLength + secondLength + 2);
  // A line is not split between two fillings of the buffer. With 16000 bytes gathered, a line of
  // 400 would end at 16400, past kRoom, so the buffer is sent first; once empty it has room for
  // the longest line.
  if (length_ + need > kRoom || lines_ == kMaxLines) {
    if (int flushed = Flush()) return flushed;
  }
  char* at = bytes_ + length_;
  std::memcpy(at, first, firstLength);
  std::memcpy(at + firstLength, second, secondLength);
  at[need - 2] = '\r';
  at[need - 1] = '\n';
  length_ += need;
  bool empty = firstLength + secondLength == 0;
  // After an empty line the next line with text is marked as a header, and those behind it are
  // not. ENUM groups gathered in one outbox have no empty line between them, so only the first
  // ENUM DEVICE line is marked.
  marks_[lines_++] = Mark{length_, code, atHeader_ && !empty};
  atHeader_ = empty;
  return 0;
}

void Outbox::SayHeaders(int sent) const {
  if (!plat::log::Enabled(plat::log::kMessages)) return;
  int start = 0;
  // Stops at the first line not sent whole. start follows every line, header or not, and the 2
  // taken off the length is CR LF.
  for (int i = 0; i < lines_ && marks_[i].end <= sent; ++i) {
    if (marks_[i].header) {
      plat::log::Line(plat::log::kMessages, "sent: %.*s", marks_[i].end - start - 2,
                      bytes_ + start);
    }
    start = marks_[i].end;
  }
}

int Outbox::Flush() {
  if (failure_ != 0) return failure_;
  int sent = 0;
  // Send may take only part of the bytes, so the rest is offered again until it is gone or a send
  // gives 0 or less.
  while (sent < length_) {
    int n = plat::net::Send(socket_, bytes_ + sent, length_ - sent);
    if (n <= 0) break;
    sent += n;
  }
  SayHeaders(sent);
  for (int i = 0; i < lines_ && sent < length_; ++i) {
    // The first line ending beyond the bytes sent is the one that failed. With ends at 12, 30 and
    // 32 and 20 bytes sent, the first line arrived and the second gives its code.
    if (marks_[i].end > sent) {
      failure_ = marks_[i].code;
      break;
    }
  }
  // Emptied after a failure too: the unsent rest is dropped, and failure_ keeps further lines out.
  length_ = 0;
  lines_ = 0;
  return failure_;
}

int SendVersion(Socket socket) {
  return SendFixed(socket, "VERSION ", "100", kErrVersionLine, kErrVersionEndLine);
}

int SendLocale(Socket socket) {
  std::unique_ptr<char[]> tag = LocaleTag();
  if (!tag) return kErrLocaleLine;
  return SendFixed(socket, "LOCALE ", tag.get(), kErrLocaleLine, kErrLocaleEndLine);
}

int SendGetSysTrayText(Socket socket) {
  return SendFixed(socket, "GET ", "SYSTRAY_TEXT", kErrRequestLine, kErrRequestEndLine);
}

int SendGetAlertsOnOff(Socket socket) {
  return SendFixed(socket, "GET ", "ALERTS_ON_OFF", kErrRequestLine, kErrRequestEndLine);
}

int SendGetIcon(Socket socket, const char16_t* driverName) {
  std::unique_ptr<char[]> driver = Utf16ToUtf8(driverName);
  if (!driver) return kErrLineNotSent;
  const Line lines[] = {
      {"GET ", "ICON", kErrIconRequestLine},
      {"Type=", "BMP", kErrIconRequestLine},
      {"DriverName=", driver.get(), kErrIconRequestLine},
      {"", "", kErrIconRequestEndLine},
  };
  return SendLines(socket, lines);
}

int SendEnumDevice(Socket socket, const PrinterRecord& printer, bool* leftOut) {
  return SendGathered(socket, [&](Outbox& out) { return SendEnumDevice(out, printer, leftOut); });
}

int SendEnumDevice(Outbox& out, const PrinterRecord& printer, bool* leftOut) {
  bool unused = false;
  // From here on leftOut can be written without a check. It stays true until the names are
  // converted and the lines measured, so a caller can tell a skipped printer from a failed send.
  if (leftOut == nullptr) leftOut = &unused;
  *leftOut = true;
  Names names;
  if (!ConvertNames(printer.printerName.get(), printer.driverName.get(), printer.portName.get(),
                    &names)) {
    return kErrNamesNotConverted;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(printer.portNumber));
  // No empty line closes the group: more printers may follow, and SendEnumEnd ends the list.
  const Line lines[] = {
      {"ENUM ", "DEVICE", kErrEnumDeviceLine},
      {"PrinterName=", names.printer.get(), kErrEnumPrinterNameLine},
      {"DriverName=", names.driver.get(), kErrEnumDriverNameLine},
      {"PortName=", names.port.get(), kErrEnumPortNameLine},
      {"PortNumber=", number, kErrEnumPortNumberLine},
      {"PortType=", printer.portType != 0 ? "DIRECT" : "NETWORK", kErrEnumPortTypeLine},
      {"isDefault=", Flag(printer.isDefault), kErrEnumIsDefaultLine},
      {"isShared=", Flag(printer.isShared), kErrEnumIsSharedLine},
  };
  // A group is sent whole or not at all, so the device list stays well formed.
  if (int code = FirstLineTooLong(lines)) return code;
  *leftOut = false;
  return AddLines(out, lines);
}

int SendEnumEnd(Socket socket, uint32_t printerCount) {
  return SendGathered(socket, [=](Outbox& out) { return SendEnumEnd(out, printerCount); });
}

int SendEnumEnd(Outbox& out, uint32_t printerCount) {
  // An empty list gets a NODEVICE line first; with printers only the closing empty line is added.
  if (printerCount == 0) {
    if (int code = out.Add("ENUM ", "NODEVICE", kErrEnumNoDeviceLine)) return code;
  }
  return out.Add("", "", kErrEnumEndLine);
}

int SendQueue(Socket socket, const QueueRecord& queue, bool* leftOut) {
  return SendGathered(socket, [&](Outbox& out) { return SendQueue(out, queue, leftOut); });
}

int SendQueue(Outbox& out, const QueueRecord& queue, bool* leftOut) {
  bool unused = false;
  if (leftOut == nullptr) leftOut = &unused;
  *leftOut = true;
  Names names;
  if (!ConvertNames(queue.printerName, queue.driverName, queue.portName, &names))
    return kErrNamesNotConverted;
  // Unlike an ENUM group, each QUEUE message carries its own closing empty line.
  const Line lines[] = {
      {"QUEUE ", StateWord(queue.state), kErrQueueLine},
      {"PrinterName=", names.printer.get(), kErrQueuePrinterNameLine},
      {"DriverName=", names.driver.get(), kErrQueueDriverNameLine},
      {"PortName=", names.port.get(), kErrQueuePortNameLine},
      {"", "", kErrQueueEndLine},
  };
  if (int code = FirstLineTooLong(lines)) return code;
  *leftOut = false;
  return AddLines(out, lines);
}

int SendApmSuspend(Socket socket) {
  return SendFixed(socket, "APM ", "SUSPEND", kErrRequestLine, kErrRequestEndLine);
}

int SendApmResume(Socket socket) {
  return SendFixed(socket, "APM ", "RESUME", kErrRequestLine, kErrRequestEndLine);
}

}  // namespace pelorin
