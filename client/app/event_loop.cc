#include "client/app/event_loop.h"

#include <memory>
#include <new>

#include "client/base/result_codes.h"
#include "client/base/settings.h"
#include "client/base/system_calls.h"
#include "client/ui/alert_ui_loader.h"
#include "client/app/connection.h"
#include "client/app/connection_log.h"
#include "client/base/process_state.h"
#include "client/app/shutdown_watcher.h"
#include "client/app/wait_set.h"
#include "client/app/printer_reports.h"
#include "client/app/receive_ahead.h"
#include "client/app/commands.h"
#include "client/protocol/framing.h"
#include "client/protocol/senders.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

using plat::net::Socket;
constexpr Socket kNoSocket = plat::net::kInvalidSocket;

constexpr uint32_t kDrainBufferSize = 40000;
constexpr int kDrainReceives = 2001;
constexpr uint64_t kDrainTimeMs = 5000;

// Milliseconds until the deadline, 0 once it has passed.
uint32_t TimeLeft(uint64_t deadline) {
  uint64_t now = plat::GetTickCount();
  return now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
}

// A newer client for the same server asks this one to stop: answer through the
// reply event and stop.
void AnswerNewerInstance() {
  if (const char* name = HeldReplyEventName()) {
    plat::ScopedEvent reply(Sys().newEvent(name, false, nullptr));
    if (reply) plat::SetEvent(reply.get());
    ReleaseReplyEventName();
  }
  State().stopRequested = 1;
}

// A serving step's positive code ends the wait as that code less one: so the
// network events' data to read makes the wait's, and their close its 0.
int WaitResultOf(int served) {
  return served > 0 ? served - 1 : served;
}
static_assert(kDataToRead - 1 == kWaitDataToRead && kConnectionClosed - 1 == kWaitEnded);

// Serves the slot that ended the wait. Sets *done when the wait is to end with
// *result at once; otherwise gives the serving step's code.
int ServeSlot(unsigned slot, Socket socket, bool* done) {
  const bool connected = socket != kNoSocket;
  WaitSet& set = TheWaitSet();
  *done = false;
  switch (slot) {
    case kSlotSocketEvent:
      // Without a socket the event can only be left over from the last connection.
      return connected ? ReadNetworkEvents(socket) : kErrNetworkEvents;
    case kSlotInstanceEvent:
      AnswerNewerInstance();
      *done = true;
      return 0;
    case kSlotPollThread:
      ReleasePollThread();
      [[fallthrough]];
    case kSlotPrinterListEvent:
      if (!connected) break;
      return ReportPrinters(socket, true);
    case kSlotQueueChangeEvent: {
      int r = DeliverQueueChange(socket);
      if (!connected) break;
      return r;
    }
    case kSlotQueueWatcherThread:
      ReleaseQueueWatcher();
      if (!connected) break;
      return ReportQueues(socket, nullptr);
    case kSlotSuspendEvent:
      if (!connected) break;
      SendApmSuspend(socket);  // a failed notice is no failure
      return 0;
    case kSlotResumeEvent:
      if (!connected) break;
      SendApmResume(socket);
      return 0;
    case kSlotShutdownWatcherThread:
      // The ended thread stays the watcher's; the slot only forgets it.
      set.threads[kSlotShutdownWatcherThread] = nullptr;
      if (!connected) break;
      return 0;
    case kSlotUiHandle:
      AlertUiEnded();
      return 0;
    default:
      return 0;
  }
  *done = true;
  return 0;
}

}  // namespace

int LeaveEventSelect(Socket socket, plat::Event event) {
  if (Sys().eventSelect(socket, event, 0) != 0) return -1;
  if (Sys().setNonBlocking(socket, false) != 0) return -1;
  return 0;
}

void CloseConnection(Socket socket, bool hard) {
  if (hard) {
    Sys().setLinger(socket, false, 0);
    Sys().shutdown(socket, plat::net::kShutdownBoth);
    return;
  }
  if (Sys().shutdown(socket, plat::net::kShutdownSend) != 0) {
    CloseConnection(socket, true);
    return;
  }
  std::unique_ptr<char[]> scratch(new (std::nothrow) char[kDrainBufferSize]);
  if (!scratch) return;
  // A server that neither closes nor sends must not hold the client here.
  const uint64_t deadline = plat::GetTickCount() + ReadShortenedWait("CloseDrainMs", kDrainTimeMs);
  for (int i = 0; i < kDrainReceives; ++i) {
    uint64_t now = plat::GetTickCount();
    if (now >= deadline) break;
    if (Sys().waitReadable(socket, static_cast<uint32_t>(deadline - now)) != 1) break;
    if (Sys().recv(socket, scratch.get(), kDrainBufferSize) <= 0) break;
  }
}

int ReadNetworkEvents(Socket socket) {
  plat::Event event = TheWaitSet().events[kSlotSocketEvent].get();
  plat::net::NetworkEvents events{};
  if (Sys().enumNetworkEvents(socket, event, &events) != 0) return kErrNetworkEvents;
  if (LeaveEventSelect(socket, event) != 0) return kErrLeaveEventSelect;
  if (events.events & plat::net::kFdClose) {
    // Only an orderly close is answered in kind; a connection that a reset, an
    // abort, the network or a time-out ended is a failed one, and the client
    // backs off before it tries again.
    if (events.errors[plat::net::kFdCloseBit] != 0) return kErrConnectionLost;
    CloseConnection(socket, false);
    return kConnectionClosed;
  }
  if (events.events & plat::net::kFdRead) return kDataToRead;
  if (events.events != 0) return kErrOtherNetworkEvent;
  return kNoNetworkEvent;
}

namespace {

// The handles of the filled slots, in slot order, and their slots.
struct SlotHandles {
  plat::Waitable handles[kWaitSlotCount];
  unsigned slots[kWaitSlotCount];
  uint32_t count = 0;
};

SlotHandles FilledSlots() {
  SlotHandles filled;
  for (unsigned slot = 0; slot < kWaitSlotCount; ++slot) {
    plat::Waitable handle = SlotHandle(slot);
    if (!handle) continue;
    filled.handles[filled.count] = handle;
    filled.slots[filled.count] = slot;
    ++filled.count;
  }
  return filled;
}

// The end of the connect that the socket event reports: 0 connected, 1 not yet,
// kErrConnectFailed.
int ConnectEnded(Socket socket) {
  plat::net::NetworkEvents events{};
  if (Sys().enumNetworkEvents(socket, TheWaitSet().events[kSlotSocketEvent].get(), &events) != 0)
    return kErrConnectFailed;
  if (!(events.events & plat::net::kFdConnect)) return 1;
  int error = events.errors[plat::net::kFdConnectBit];
  if (error == 0) return 0;
  NoteConnectError(error);
  return kErrConnectFailed;
}

}  // namespace

int WaitForConnect(Socket socket, uint32_t timeoutMs) {
  const uint64_t deadline = plat::GetTickCount() + timeoutMs;
  for (;;) {
    SlotHandles filled = FilledSlots();
    uint32_t wait = Sys().waitForMultipleObjects(filled.count, filled.handles, TimeLeft(deadline));
    if (wait == plat::kWaitTimeout) {
      NoteConnectError(plat::net::kWsaETimedOut);
      return kErrConnectFailed;
    }
    if (wait >= filled.count) return kErrConnectFailed;
    if (filled.slots[wait] == kSlotSocketEvent) {
      int ended = ConnectEnded(socket);
      if (ended != 1) return ended;
      continue;
    }
    // As between attempts, with no socket; a change only waits for the opening
    // sequence, which reports the printers and queues as they are then.
    bool done = false;
    ServeSlot(filled.slots[wait], kNoSocket, &done);
    if (State().stopRequested) return kErrConnectFailed;
  }
}

int WaitForEvents(Socket socket, uint32_t timeoutMs) {
  const bool connected = socket != kNoSocket;
  plat::Event socketEvent = EnsureEvent(kSlotSocketEvent);
  if (socketEvent == nullptr) return kErrNoSocketEvent;
  // The events served on the way do not extend the time-out.
  const bool limited = timeoutMs != plat::kInfinite;
  const uint64_t deadline = plat::GetTickCount() + (limited ? timeoutMs : 0);
  for (;;) {
    if (limited) timeoutMs = TimeLeft(deadline);
    SlotHandles filled = FilledSlots();
    const plat::Waitable* handles = filled.handles;
    const unsigned* slots = filled.slots;
    const uint32_t count = filled.count;
    if (!connected && count == 1) return kErrNothingToWaitFor;
    if (connected &&
        Sys().eventSelect(socket, socketEvent, plat::net::kFdRead | plat::net::kFdClose) != 0) {
      return kErrEventSelect;
    }
    uint32_t wait = Sys().waitForMultipleObjects(count, handles, timeoutMs);
    bool served = wait < count;
    if (connected && !(served && slots[wait] == kSlotSocketEvent)) {
      if (LeaveEventSelect(socket, socketEvent) != 0) return kErrLeaveEventSelect;
    }
    if (wait == plat::kWaitTimeout) return kErrWaitTimeout;
    if (!served) return kErrWaitFailed;
    bool done = false;
    int r = ServeSlot(slots[wait], socket, &done);
    if (done) return 0;
    if (r != 0) return WaitResultOf(r);
    if (State().stopRequested) return kWaitEnded;
  }
}

int ServeConnection(Socket socket) {
  char lineBuffer[kLineBufferSize];
  int r = 0;
  while (!State().stopRequested && r >= 0) {
    // Bytes already received need no wait for the socket.
    if (!HasReceivedAhead(socket)) {
      r = WaitForEvents(socket, plat::kInfinite);
      if (r <= 0) break;
    }
    r = RecvCommands(socket, lineBuffer, kLineBufferSize, 0);
  }
  ForgetReceivedAhead();
  CloseConnection(socket, false);
  return r < 0 ? -r : 0;
}

void ReleaseWaitSet() {
  WaitSet& set = TheWaitSet();
  ShutdownAlertUi();
  ReleasePollThread();
  ReleaseQueueWatcher();
  // The shutdown watcher's thread is not stopped; its handle is released once.
  ReleaseShutdownWatcherHandles();
  for (unsigned slot = 0; slot < kWaitSlotCount; ++slot) {
    set.events[slot].reset();
    set.threads[slot] = nullptr;
  }
}

}  // namespace pelorin
