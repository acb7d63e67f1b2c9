// The receive side: bytes from the server through the receive-ahead buffer, the
// framing, the dispatcher and every handler (alerts with their icons, tray texts,
// BINARY sequences), over a scripted socket and an alert UI that reads every
// record it is given. The protocol's receive and its error are the program's own;
// the socket's receive under them is scripted.
//
// The first five bytes choose how the rest arrives:
//   0  the most bytes one receive of the socket gives (0: as many as there is
//      room for)
//   1  bits 0-3: every n-th receive of the socket first reports that it would
//      block (0: never);
//      bits 4-5: the wait that follows finds data (0), the connection closed (1),
//      its time run out (2) or fails (3); bit 6: GET ICON's send fails; bit 7:
//      the stream ends with a reset, not a close
//   2  MaxBlock in thousands of bytes
//   3  the allocation, counted from 1, that fails (0: none)
//   4  MessageTimeout in seconds; each wait takes a second
// and the rest is what the server sends.
#include <cstring>

#include "client/app/client_state.h"
#include "client/app/commands.h"
#include "client/app/protocol_ops_system.h"
#include "client/base/allocation.h"
#include "client/base/process_state.h"
#include "client/base/result_codes.h"
#include "client/base/system_calls.h"
#include "client/protocol/framing.h"
#include "client/protocol/protocol_ops.h"
#include "client/ui/alert_ui_binding.h"
#include "platform/handle.h"
#include "tests/fuzz/fuzz_support.h"

namespace pelorin::fuzz {
namespace {

constexpr plat::net::Socket kSocket = 7;
constexpr size_t kControlBytes = 5;

struct Stream {
  const uint8_t* bytes = nullptr;
  size_t left = 0;
  size_t piece = 0;
  unsigned blockEvery = 0;
  int waitGives = 1;
  bool iconSendFails = false;
  bool endsWithReset = false;
  uint32_t maxBlock = 0;
  uint32_t messageTimeout = 0;
  uint64_t now = 1000;
  unsigned receives = 0;
  bool blocked = false;  // the last receive would have blocked: data follows
};
Stream stream;
// Sums of what was read, so that the reads are not left out.
volatile size_t seen = 0;

// A failed receive of the socket, with the error plat::net::LastError gives.
int FailReceive(int wsaCode) {
  plat::SetLastError(static_cast<uint32_t>(wsaCode));
  return plat::net::kSocketError;
}

// The socket's receive that never waits, under the receive-ahead buffer.
int Receive(plat::net::Socket socket, char* buffer, int length) {
  FUZZ_CHECK(socket == kSocket && buffer != nullptr && length > 0);
  ++stream.receives;
  if (!stream.blocked && stream.blockEvery != 0 && stream.receives % stream.blockEvery == 0) {
    stream.blocked = true;
    return FailReceive(plat::net::kWsaEWouldBlock);
  }
  stream.blocked = false;
  if (stream.left == 0) {
    if (!stream.endsWithReset) return 0;
    return FailReceive(plat::net::kWsaEConnReset);
  }
  size_t n = stream.left < static_cast<size_t>(length) ? stream.left : static_cast<size_t>(length);
  if (stream.piece != 0 && n > stream.piece) n = stream.piece;
  // The whole room must be there, though the code may not rely on what it holds.
  volatile char* last = buffer + length - 1;
  *last = *last;
  std::memcpy(buffer, stream.bytes, n);
  stream.bytes += n;
  stream.left -= n;
  return static_cast<int>(n);
}

int Wait(plat::net::Socket socket, uint32_t) {
  FUZZ_CHECK(socket == kSocket);
  stream.now += 1000;
  return stream.waitGives;
}

uint64_t TickCount() {
  return stream.now;
}

uint64_t MessageTimeoutMs() {
  return uint64_t{stream.messageTimeout} * 1000;
}

uint32_t MaxBlock() {
  return stream.maxBlock;
}

size_t TextLength(const pl_char16* text) {
  size_t n = 0;
  if (text != nullptr) {
    while (text[n] != 0)
      ++n;
  }
  return n;
}

int SendGetIcon(plat::net::Socket, const char16_t* driverName) {
  FUZZ_CHECK(driverName != nullptr);
  seen = seen + TextLength(driverName);
  return stream.iconSendFails ? kErrIconRequestLine : 0;
}

bool StartNothing(const char*, char* commandLine, const char*, plat::ProcessInfo*) {
  FUZZ_CHECK(commandLine != nullptr);
  seen = seen + std::strlen(commandLine);
  return false;
}

// The alert UI: every text of a record is read to its end, every icon byte once.
int PL_CALL Show(int32_t, const AlertRecord* alert) {
  FUZZ_CHECK(alert != nullptr && alert->iconLength >= 0);
  for (const pl_char16* text :
       {alert->printerName, alert->driverName, alert->portName, alert->shortDescription,
        alert->longDescription, alert->alertUrlText, alert->alertUrl, alert->suppliesStatusUrlText,
        alert->suppliesStatusUrl, alert->orderSuppliesUrlText, alert->orderSuppliesUrl,
        alert->deviceStatusUrlText, alert->deviceStatusUrl, alert->helpUrlText, alert->helpUrl,
        alert->caption, alert->severityText}) {
    seen = seen + TextLength(text);
  }
  FUZZ_CHECK(alert->iconBytes != nullptr || alert->iconLength == 0);
  for (int32_t i = 0; i < alert->iconLength; ++i)
    seen = seen + alert->iconBytes[i];
  return 1;
}

int PL_CALL Retract(int32_t) {
  return 1;
}

void ReadTrayRecord(const SysTrayTextRecord* record) {
  FUZZ_CHECK(record != nullptr && record->size == sizeof(SysTrayTextRecord));
  for (const pl_char16* text :
       {record->hoverText, record->defaultUrl, record->menuTurnOnAlertsText,
        record->menuTurnOffAlertsText, record->menuTurnOnAlertsUrl, record->menuTurnOffAlertsUrl,
        record->menuOpen, record->menuExit, record->dialogCaption, record->dialogQuery,
        record->dialogYes, record->dialogNo, record->dialogNoInfo, record->okButtonText,
        record->cancelButtonText}) {
    seen = seen + TextLength(text);
  }
}

// Any positive value stands for the UI's waitable; nothing waits on it here.
intptr_t PL_CALL Init(const SysTrayTextRecord* record) {
  ReadTrayRecord(record);
  return 1;
}

// No choice: a choice would be written to the registry.
int PL_CALL StartupDialog(const SysTrayTextRecord* record) {
  ReadTrayRecord(record);
  return -1;
}

int PL_CALL Shutdown() {
  return -1;
}

int PL_CALL ChangeSysTrayIcon(int) {
  return 1;
}

void UseScriptedConnection(const uint8_t* data, size_t size) {
  stream = Stream{};
  stream.piece = data[0];
  stream.blockEvery = data[1] & 0x0F;
  constexpr int kWaitResults[] = {1, 0, kErrWaitTimeout, kErrWaitFailed};
  stream.waitGives = kWaitResults[(data[1] >> 4) & 3];
  stream.iconSendFails = (data[1] & 0x40) != 0;
  stream.endsWithReset = (data[1] & 0x80) != 0;
  stream.maxBlock = data[2] * 1000u;
  stream.messageTimeout = data[4];
  stream.bytes = data + kControlBytes;
  stream.left = size - kControlBytes;
  // The program's receive and error; the waits, the clock, the settings and the
  // GET ICON request scripted.
  InstallSystemProtocolOps();
  ProtocolOps& ops = Ops();
  ops.waitForEvents = &Wait;
  ops.tickCount = &TickCount;
  ops.maxBlock = &MaxBlock;
  ops.messageTimeoutMs = &MessageTimeoutMs;
  ops.sendGetIcon = &SendGetIcon;

  SystemCalls calls = PlatformSystemCalls();
  calls.recvNoWait = &Receive;
  calls.startProcess = &StartNothing;
  SetSystemCallsForTesting(calls);

  AlertUi& ui = GetAlertUi();
  ui.uiHandle = 1;
  ui.plInit = &Init;
  ui.plStartupDialog = &StartupDialog;
  ui.plShutdown = &Shutdown;
  ui.plShow = &Show;
  ui.plRetract = &Retract;
  ui.plChangeSysTrayIcon = &ChangeSysTrayIcon;

  if (data[3] != 0) FailAllocationsForTesting(data[3] - 1, 1);
}

bool IsResultCode(int code) {
  for (const ResultCode& known : kResultCodes) {
    if (known.number == code) return true;
  }
  return false;
}

}  // namespace
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelorin;
  if (size < fuzz::kControlBytes) return 0;
  ResetClientForTesting();
  fuzz::UseScriptedConnection(data, size);
  // The serving loop's part: read what has arrived until the connection ends.
  char buffer[kLineBufferSize];
  for (size_t round = 0; round <= size; ++round) {
    int result = RecvCommands(fuzz::kSocket, buffer, kLineBufferSize, 0);
    if (State().stopRequested) break;
    FUZZ_CHECK(result <= 0);
    if (result < 0) {
      FUZZ_CHECK(fuzz::IsResultCode(result));
      break;
    }
  }
  ResetClientForTesting();
  return 0;
}
