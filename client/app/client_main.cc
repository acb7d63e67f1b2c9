#include "client/app/client_main.h"

#include "client/app/command_line.h"
#include "client/app/connection.h"
#include "client/app/event_loop.h"
#include "client/app/protocol_ops_system.h"
#include "client/base/process_state.h"
#include "client/base/result_codes.h"
#include "client/ui/alert_ui_loader.h"
#include "platform/net.h"
#include "platform/stop_signals.h"
#include "platform/system_info.h"

namespace pelorin {
namespace {

constexpr uint16_t kWinsockVersion = 0x0002;
constexpr size_t kReusedMemoryBytes = 8 * 1024 * 1024;

}  // namespace

int ClientMain(plat::Instance instance, const char* commandLine) {
  // An alert's block and the UTF-16 copies of its texts reuse the memory of the
  // alert before them; the passes over the printers hand it back, every thread's.
  plat::ConfigureAllocator(kReusedMemoryBytes);
  InstallSystemProtocolOps();
  CommandLine parsed = ParseCommandLine(commandLine);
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
    if (state.stopRequested) break;
    connection.retryCount = WaitBeforeRetry(connection.lastResult, connection.retryCount);
  }
  ReleaseWaitSet();
  UnloadAlertUi();
  plat::net::Cleanup();
  return connection.lastResult;
}

}  // namespace pelorin
