#include "client/app/client_main.h"

#include <string>

#include "client/app/command_line.h"
#include "client/app/connection.h"
#include "client/app/connection_log.h"
#include "client/app/event_loop.h"
#include "client/app/protocol_ops_system.h"
#include "client/base/log.h"
#include "client/base/process_state.h"
#include "client/base/result_codes.h"
#include "client/ui/alert_ui_loader.h"
#include "platform/event.h"
#include "platform/net.h"
#include "platform/stop_signals.h"
#include "platform/system_info.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

constexpr uint16_t kWinsockVersion = 0x0002;
constexpr size_t kReusedMemoryBytes = 8 * 1024 * 1024;

}  // namespace

int ClientMain(plat::Instance instance, const char* commandLine) {
  // Answered before the settings or a running client are looked at.
  std::string option;
  EarlyRequest early = EarlyRequestOf(commandLine, &option);
  if (early != EarlyRequest::kNone) return AnswerEarlyRequest(early, option);
  // An alert's block and the UTF-16 copies of its texts reuse the memory of the
  // alert before them; the passes over the printers hand it back, every thread's.
  plat::ConfigureAllocator(kReusedMemoryBytes);
  InstallSystemProtocolOps();
  // Before the command line, which may read the server's settings.
  StartLog();
  CommandLine parsed = ParseCommandLine(commandLine);
  // Without it another user could steer or silence this client (the reason is on
  // standard error already).
  if (!plat::NamedObjectsPrivate()) return kErrNoPrivateEventsDir;
  ClientState& state = State();
  state.startedAuto = parsed.startedAuto;
  if (CheckSingleInstance(parsed.host.c_str(), parsed.port) == kInstanceAnswered)
    state.replacedInstance = true;
  if (parsed.quit) return kResultOk;
  ConnectionState& connection = Connection();
  if (!connection.replyEventName) connection.replyUnderFixedName = true;
  // A stop signal asks this client to stop as a newer one would.
  if (connection.instanceEvent != nullptr) plat::SetEventOnStopSignals(connection.instanceEvent);
  uint16_t granted = 0;
  if (plat::net::Startup(kWinsockVersion, &granted) != 0 || granted != kWinsockVersion) {
    plat::net::Cleanup();
    return kErrNoWinsock;
  }
  LoadAlertUi();
  connection.retryCount = 0;
  while (!state.stopRequested) {
    connection.lastResult = RunConnection(parsed.host.c_str(), parsed.port, instance);
    uint32_t waitMs = RetryWaitMs(connection.lastResult, connection.retryCount);
    uint32_t waitSeconds = waitMs == plat::kInfinite ? 0 : (waitMs + 500) / 1000;
    SayAttemptEnded(parsed.host.c_str(), parsed.port, connection.lastResult, waitSeconds,
                    state.stopRequested != 0);
    if (state.stopRequested) break;
    connection.retryCount = WaitBeforeRetry(connection.lastResult, connection.retryCount, waitMs);
  }
  ReleaseWaitSet();
  UnloadAlertUi();
  plat::net::Cleanup();
  // Giving way, the quit option, a signal, QUIT or the alert UI's end: an orderly
  // end also between attempts, so that a service manager does not start the
  // client again.
  return state.stopRequested ? kResultOk : connection.lastResult;
}

}  // namespace pelorin
