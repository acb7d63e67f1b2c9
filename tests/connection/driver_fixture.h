// A connected loopback pair and fresh client state for the connection driver's
// tests, with the driver's system calls in calls_: a test changes the calls it
// wants failing or recorded and puts them in use with Inject(); the rest stay
// the system layer's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/client_state.h"
#include "client/base/settings.h"
#include "client/base/system_calls.h"
#include "platform/registry.h"
#include "platform/testing/scratch.h"
#include "tests/platform/net_fixture.h"

namespace pelorin::testing {

// What the counting and recording stand-ins below saw; cleared for every test.
struct Injected {
  int failEventAt = 0;  // the n-th event made fails (1 the first), 0 none
  int eventsMade = 0;
  int threadsStarted = 0;
  int closeError = 0;  // the FD_CLOSE error that ClosedWith reports
  std::vector<int> shutdowns;
  std::vector<uint32_t> waitTimeouts;
  size_t stopAfterWaits = 0;
};
Injected& Seen();

// Stand-ins for the calls of SystemCalls.
plat::Event NoEvent(const char* name, bool initiallySet,
                    const plat::SecurityAttributes* attributes);
plat::Event CountedEvent(const char* name, bool initiallySet,
                         const plat::SecurityAttributes* attributes);
// Named events fail, so no single-instance exchange takes place.
plat::Event UnnamedEventOnly(const char* name, bool initiallySet,
                             const plat::SecurityAttributes* attributes);
plat::Thread NoThread(plat::ThreadFunction function, void* argument);
uint32_t WaitFails(uint32_t count, const plat::Waitable* handles, uint32_t timeoutMs);
uint32_t WaitTimesOut(uint32_t count, const plat::Waitable* handles, uint32_t timeoutMs);
// The first handle, the socket event, is ready.
uint32_t SocketEventReady(uint32_t count, const plat::Waitable* handles, uint32_t timeoutMs);
// Records the time-out and says it ran out; sets the stop request after
// stopAfterWaits waits.
uint32_t RecordWait(uint32_t count, const plat::Waitable* handles, uint32_t timeoutMs);
int ConnectFails(plat::net::Socket socket, uint32_t address, uint16_t port);
int EventSelectFails(plat::net::Socket socket, plat::Event event, long events);
int NetworkEventsFail(plat::net::Socket socket, plat::Event event,
                      plat::net::NetworkEvents* events);
// FD_WRITE, which the client never selects.
int OtherNetworkEvent(plat::net::Socket socket, plat::Event event,
                      plat::net::NetworkEvents* events);
// FD_CLOSE with Seen().closeError.
int ClosedWith(plat::net::Socket socket, plat::Event event, plat::net::NetworkEvents* events);
int SetNonBlockingFails(plat::net::Socket socket, bool on);
// Records how, then shuts down as the system layer does.
int RecordShutdown(plat::net::Socket socket, int how);

class DriverTest : public NetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Inject() { SetSystemCallsForTesting(calls_); }
  // A number value of the settings key; removed again after the test.
  void SetSetting(const char* name, uint32_t value);
  void SetSetting(const char* name, const std::string& text);

  SystemCalls calls_{};

 private:
  void RemoveSettings();

  plat::testing::ScratchRegistry registry_;
  std::vector<std::string> settingsSet_;
};

}  // namespace pelorin::testing
