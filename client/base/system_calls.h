// The system calls of the connection driver: its socket calls (the protocol's
// receives among them), the events and threads it creates (its own and the
// watchers'), the event loop's wait, and the program start that APPNAMENPARAMS
// asks for. They go through one table so that
// tests can put failing or recording calls in their place at run time; the
// program always runs with the system layer's own.
//
// The table is read on the connection's thread only (the watchers' threads call
// the system layer directly), so a test changes it between calls without a lock.
#pragma once

#include <cstdint>

#include "platform/event.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace pelorin {

struct SystemCalls {
  plat::Event (*newEvent)(const char* name, bool initiallySet,
                          const plat::SecurityAttributes* attributes);
  plat::Thread (*startThread)(plat::ThreadFunction function, void* argument);
  uint32_t (*waitForMultipleObjects)(uint32_t count, const plat::Waitable* handles,
                                     uint32_t timeoutMs);

  plat::net::Socket (*openTcpSocket)();
  int (*connect)(plat::net::Socket socket, uint32_t address, uint16_t port);
  int (*closeSocket)(plat::net::Socket socket);
  int (*eventSelect)(plat::net::Socket socket, plat::Event event, long events);
  int (*enumNetworkEvents)(plat::net::Socket socket, plat::Event event,
                           plat::net::NetworkEvents* events);
  int (*setNonBlocking)(plat::net::Socket socket, bool on);
  int (*setLinger)(plat::net::Socket socket, bool on, uint16_t seconds);
  int (*shutdown)(plat::net::Socket socket, int how);
  int (*waitReadable)(plat::net::Socket socket, uint32_t timeoutMs);
  int (*recv)(plat::net::Socket socket, char* buffer, int length);
  // The receive-ahead buffer's.
  int (*recvNoWait)(plat::net::Socket socket, char* buffer, int length);

  bool (*startProcess)(const char* application, char* commandLine, const char* environment,
                       plat::ProcessInfo* info);
};

// The calls in use.
const SystemCalls& Sys();
// The system layer's calls, which the program uses.
SystemCalls PlatformSystemCalls();

// Tests: the calls to use from now on, and the way back to the system layer's.
void SetSystemCallsForTesting(const SystemCalls& calls);
void ResetSystemCallsForTesting();

}  // namespace pelorin
