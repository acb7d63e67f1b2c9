#include "client/app/connection.h"

#include <random>
#include <string>

#include "client/app/connection_log.h"
#include "client/base/result_codes.h"
#include "client/ui/alert_ui_loader.h"
#include "client/base/allocation.h"
#include "client/app/command_line.h"
#include "client/app/event_loop.h"
#include "client/base/process_state.h"
#include "client/base/settings.h"
#include "client/base/system_calls.h"
#include "client/app/shutdown_watcher.h"
#include "client/app/wait_set.h"
#include "client/printers/printer_poll.h"
#include "client/app/printer_reports.h"
#include "client/app/alerts.h"
#include "client/ui/alert_queue.h"
#include "client/protocol/senders.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/net.h"
#include "platform/system_info.h"
#include "platform/resolve.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

using plat::net::Socket;

ConnectionState connectionState{};

constexpr uint32_t kInstanceReplyWaitMs = 5000;
// A minute of silence, then six probes ten seconds apart.
constexpr plat::net::KeepAlive kKeepAlive = {60, 10, 6};
// Sent data unacknowledged for two minutes ends the connection, as keep-alive
// would an idle one.
constexpr uint32_t kUserTimeoutMs = 120000;

// Milliseconds for a delay in seconds, kept below the infinite wait.
uint32_t DelayMs(uint32_t seconds) {
  uint64_t ms = static_cast<uint64_t>(seconds) * 1000;
  return ms >= plat::kInfinite ? plat::kInfinite - 1 : static_cast<uint32_t>(ms);
}

// Seeded once per process, so that clients started together draw apart.
std::mt19937& Random() {
  static std::mt19937 random([] {
    std::random_device device;
    return static_cast<std::mt19937::result_type>(device() ^ plat::GetTickCount());
  }());
  return random;
}

// Connects through the wait set, serving the local events meanwhile: 0 or
// kErrConnectFailed.
int ConnectInWaitSet(Socket socket, uint32_t address, uint16_t port) {
  plat::Event socketEvent = EnsureEvent(kSlotSocketEvent);
  if (socketEvent == nullptr) return kErrConnectFailed;
  if (Sys().eventSelect(socket, socketEvent, plat::net::kFdConnect) != 0) return kErrConnectFailed;
  plat::SetLastError(plat::kErrorSuccess);
  int result = 0;
  if (Sys().connect(socket, address, port) != 0) {
    int error = plat::net::LastError();
    if (error == plat::net::kWsaEWouldBlock) {
      result = WaitForConnect(socket, kConnectTimeoutMs);
    } else {
      NoteConnectError(error);
      result = kErrConnectFailed;
    }
  }
  if (LeaveEventSelect(socket, socketEvent) != 0 && result == 0) result = kErrConnectFailed;
  // A connect's end that was not taken must not read as the next wait's.
  plat::ResetEvent(socketEvent);
  return result;
}

int OpeningSequence(Socket socket, plat::Instance instance) {
  int result = SendVersion(socket);
  if (result == 0) result = SendLocale(socket);
  if (result == 0) result = SendGetSysTrayText(socket);
  if (result == 0) result = ReportPrinters(socket);
  int queues = ReportQueues(socket, nullptr);
  if (result == 0) result = queues;
  if (result != 0) return result;
  result = EnsureShutdownWatcher(instance);
  if (result == 0) result = SendGetAlertsOnOff(socket);
  if (result == 0) result = ServeConnection(socket);
  return result;
}

}  // namespace

ConnectionState& Connection() {
  return connectionState;
}

const char* HeldReplyEventName() {
  if (connectionState.replyEventName) return connectionState.replyEventName.get();
  return connectionState.replyUnderFixedName ? kNoReplyEventName : nullptr;
}

void ReleaseReplyEventName() {
  connectionState.replyEventName.reset();
  connectionState.replyUnderFixedName = false;
}

void ResetConnectionStateForTesting() {
  connectionState = ConnectionState{};
}

int CheckSingleInstance(const char* host, uint16_t port) {
  std::string name = InstanceEventName(host, port);
  plat::SetLastError(plat::kErrorSuccess);
  plat::Event instanceEvent = Sys().newEvent(name.c_str(), false, nullptr);
  // Made anew, the event had no other holder: no client for this server runs,
  // and none would answer in the wait below.
  bool held = plat::GetLastError() == plat::kErrorAlreadyExists;
  std::string replyName = ReplyEventName(name);
  ReleaseReplyEventName();
  connectionState.replyEventName = CopyText(replyName.c_str());
  if (instanceEvent == nullptr) return kInstanceEventFailed;
  connectionState.instanceEvent = instanceEvent;
  TheWaitSet().events[kSlotInstanceEvent].reset(instanceEvent);
  if (!held) return kInstanceNotAnswered;

  // The reply event is held before the running client is asked, so that an answer
  // given at once is not lost with its last holder.
  plat::ScopedEvent reply(Sys().newEvent(replyName.c_str(), false, nullptr));
  plat::SetEvent(instanceEvent);
  uint32_t wait = plat::kWaitFailed;
  if (reply) wait = plat::WaitForSingleObject(reply.get(), kInstanceReplyWaitMs);
  reply.reset();
  // A signal nobody took must not wake this client's own loop later.
  plat::ResetEvent(instanceEvent);
  return wait == plat::kWaitObject0 ? kInstanceAnswered : kInstanceNotAnswered;
}

void ConfigureConnection(Socket socket) {
  plat::net::SetKeepAlive(socket, kKeepAlive);
  plat::net::SetUserTimeout(socket, kUserTimeoutMs);
  // Each line is a send of its own: without this the second line of a message
  // would wait for the acknowledgement of the first.
  plat::net::SetNoDelay(socket, true);
}

int RunConnection(const char* host, uint16_t port, plat::Instance instance) {
  uint32_t address = plat::net::InetAddr(host);
  if (address == plat::net::kInaddrNone && !plat::net::ResolveHostIpv4(host, &address)) {
    return kErrHostNotFound;
  }
  Socket socket = Sys().openTcpSocket();
  if (socket == plat::net::kInvalidSocket) return kErrNoSocket;
  ConfigureConnection(socket);
  if (ConnectInWaitSet(socket, address, plat::net::HostToNet16(port)) != 0) {
    Sys().closeSocket(socket);
    if (State().stopRequested) return kResultOk;
    // The watchers run while the client waits, so their events end the wait.
    ReportPrinters(plat::net::kInvalidSocket);
    ReportQueues(plat::net::kInvalidSocket, nullptr);
    return kErrConnectFailed;
  }
  SayConnected(host, port);
  int result = OpeningSequence(socket, instance);
  CloseConnection(socket, true);
  Sys().closeSocket(socket);
  // Giving way or being stopped ends the connection in order, whatever the
  // server was in the middle of.
  return State().stopRequested ? kResultOk : result;
}

uint32_t RetryDelay(uint32_t n) {
  uint32_t tries = 0;
  uint32_t maxTime = 0;
  ReadSetting(kSettingTriesPerTime, &tries);
  ReadSetting(kSettingMaxTime, &maxTime);
  return RetryDelay(n, tries, maxTime);
}

uint32_t SpreadRetryMs(uint32_t delayMs) {
  std::uniform_int_distribution<uint32_t> spread(delayMs - delayMs / 2, delayMs);
  return spread(Random());
}

uint32_t RetryWaitMs(int lastResult, uint32_t retryCount) {
  if (lastResult == 0) return plat::kInfinite;
  return SpreadRetryMs(DelayMs(RetryDelay(retryCount)));
}

uint32_t WaitBeforeRetry(int lastResult, uint32_t retryCount, uint32_t timeoutMs) {
  int wait = WaitForEvents(plat::net::kInvalidSocket, timeoutMs);
  // A failed wait, not a time-out or an event: keep the back-off anyway.
  if (wait != 0 && wait > kErrWaitTimeout) {
    plat::Sleep(timeoutMs != plat::kInfinite ? timeoutMs : RetryWaitMs(1, 0));
  }
  return lastResult != 0 ? retryCount + 1 : 0;
}

}  // namespace pelorin
