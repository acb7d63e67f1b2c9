// The fixture of the scenario tests: a world, a scripted server on a free loopback
// port, the client processes started for it, and the printers most tests use.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/testing/child.h"
#include "platform/testing/scratch.h"
#include "platform/testing/system_bus.h"
#include "tests/client_scenario/client_world.h"
#include "tests/client_scenario/scripted_server.h"

namespace scenario {

// Two printers: Alpha (the default, shared, on IP_10.0.0.5) and Beta (paused, on
// socket://127.0.0.1:9101).
PrinterFile Alpha();
PrinterFile Beta();

// How often part occurs in text.
size_t Occurrences(const std::string& text, const std::string& part);
// Waits until the client has written the text on standard error count times.
bool WaitForErrors(plat::testing::Child* child, const std::string& text, size_t count = 1);

// What the client wrote on standard error besides its lines about connections
// (made, ended, failed), which every client says.
std::string OtherThanConnectionLines(const std::string& errors);

class ClientScenario : public ::testing::Test {
 protected:
  // The close's drain of a server that keeps its end open, and the hold of a
  // query to end the session, as the tests set them.
  static constexpr uint32_t kShortDrainMs = 200;
  static constexpr uint32_t kShortHoldMs = 600;

  void SetUp() override;
  void TearDown() override;

  // The settings every test starts from (Locale fixed, quick back-off), with the
  // given ones added or replacing them.
  void UseSettings(const std::vector<Setting>& changes);
  // Takes the setting out, so that the client uses its default.
  void UseDefault(const std::string& name);
  void UseTwoPrinters();

  // Starts a client for the scripted server (or with the given arguments); the
  // fixture ends it at the end of the test.
  plat::testing::Child* Start(std::vector<std::string> args = {});
  // Accepts the next connection and reads its opening sequence.
  void Connect(Connection* connection, Opening* opening = nullptr);
  // Waits for the client to end and gives its exit code (-1 when it did not end).
  int WaitExit(plat::testing::Child* child, uint32_t timeoutMs = kWaitMs);
  // What a child wrote, for failure messages.
  static std::string Output(plat::testing::Child* child);

  World world;
  Listener server;
  std::vector<Setting> settings;
  std::vector<plat::testing::Child*> children;
};

// Scenarios that reach the clients' hidden windows in the world's events
// directory, and may give the clients a private system bus.
class WindowScenario : public ClientScenario {
 protected:
  static constexpr const char* kWindowClass = "SystemCleanup";

  void SetUp() override;
  void TearDown() override;

  // A system bus for the clients started from now on, with the logind stand-in
  // when asked.
  void UseSystemBus(bool withLogind);
  // True once the client's own window socket (window.SystemCleanup@PID) is there.
  bool WaitForOwnWindow(plat::testing::Child* child, uint32_t timeoutMs = kWaitMs);
  // Sends a message to the client's own window: its result, or -999.
  intptr_t SendToWindowOf(plat::testing::Child* child, uint32_t message, uintptr_t wParam);

  plat::testing::SystemBus* bus = nullptr;
};

}  // namespace scenario
