// The messages the client sends to the status server. Each sender gives 0 on
// success or the code of the line that failed.
#pragma once

#include <cstdint>

#include "client/base/printer_records.h"
#include "platform/net.h"

namespace pelorin {

// The room of one outgoing line, CR LF included.
constexpr int kLineRoom = 4000;

// One line of two texts and CR LF, in one send: 0, or 1 when the line does not
// fit into kLineRoom bytes (nothing is sent) or the send fails.
int SendLine(plat::net::Socket socket, const char* first, const char* second);

// Lines gathered to reach the socket in few sends, with the bytes they would put
// there one by one. A failure gives the code of the first line that did not reach
// the socket whole; nothing after it is sent.
class Outbox {
 public:
  explicit Outbox(plat::net::Socket socket) : socket_(socket) {}
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Gathers one line of two texts and CR LF: 0, or code when the line does not
  // fit into kLineRoom bytes (the lines before it are sent first) or a send
  // failed. After a failure every call gives the failure's code.
  int Add(const char* first, const char* second, int code);
  // Sends what is gathered: 0 or the failure's code.
  int Flush();

 private:
  static constexpr int kRoom = 16384;
  static constexpr int kMaxLines = 512;
  struct Mark {
    int end;  // offset just past the line
    int code;
    bool header;  // the first line of a message
  };

  // The header lines of what was sent, for the log.
  void SayHeaders(int sent) const;

  plat::net::Socket socket_;
  int failure_ = 0;
  bool atHeader_ = true;  // the next line begins a message
  int length_ = 0;
  int lines_ = 0;
  Mark marks_[kMaxLines];
  char bytes_[kRoom];
};

int SendVersion(plat::net::Socket socket);
int SendLocale(plat::net::Socket socket);
int SendGetSysTrayText(plat::net::Socket socket);
int SendGetAlertsOnOff(plat::net::Socket socket);
// GET ICON for the driver's icon: 0 when sent, else the sender's code (1 when
// the driver name cannot be converted; -72 for the first three lines, -73 for
// the empty line).
int SendGetIcon(plat::net::Socket socket, const char16_t* driverName);
// One printer's group of ENUM: 0 when sent. Its names not converting (65) or one of
// its lines not fitting (that line's code) sends nothing of it and sets *leftOut;
// otherwise the code is that of the line whose send failed.
int SendEnumDevice(plat::net::Socket socket, const PrinterRecord& printer, bool* leftOut = nullptr);
int SendEnumEnd(plat::net::Socket socket, uint32_t printerCount);
// One printer's QUEUE message: 0 when sent. As for ENUM, names that do not convert
// (65) or a line that does not fit (that line's code) send nothing of it and set
// *leftOut, so no partial message reaches the server.
int SendQueue(plat::net::Socket socket, const QueueRecord& queue, bool* leftOut = nullptr);
// The same into an outbox, for a pass of many messages; the caller flushes.
int SendEnumDevice(Outbox& out, const PrinterRecord& printer, bool* leftOut = nullptr);
int SendEnumEnd(Outbox& out, uint32_t printerCount);
int SendQueue(Outbox& out, const QueueRecord& queue, bool* leftOut = nullptr);
int SendApmSuspend(plat::net::Socket socket);
int SendApmResume(plat::net::Socket socket);

}  // namespace pelorin
