#include "client/base/system_calls.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

constexpr SystemCalls kPlatformCalls = {
    .newEvent = &plat::NewEvent,
    .startThread = &plat::StartThread,
    .waitForMultipleObjects = &plat::WaitForMultipleObjects,
    .openTcpSocket = &plat::net::OpenTcpSocket,
    .connect = &plat::net::Connect,
    .closeSocket = &plat::net::CloseSocket,
    .eventSelect = &plat::net::EventSelect,
    .enumNetworkEvents = &plat::net::EnumNetworkEvents,
    .setNonBlocking = &plat::net::SetNonBlocking,
    .setLinger = &plat::net::SetLinger,
    .shutdown = &plat::net::Shutdown,
    .waitReadable = &plat::net::WaitReadable,
    .recv = &plat::net::Recv,
    .recvNoWait = &plat::net::RecvNoWait,
    .startProcess = &plat::StartProcess,
};

// Constant-initialised, so it holds the system layer's calls before any code runs.
SystemCalls calls = kPlatformCalls;

}  // namespace

const SystemCalls& Sys() {
  return calls;
}

SystemCalls PlatformSystemCalls() {
  return kPlatformCalls;
}

void SetSystemCallsForTesting(const SystemCalls& replacement) {
  calls = replacement;
}

void ResetSystemCallsForTesting() {
  calls = kPlatformCalls;
}

}  // namespace pelorin
