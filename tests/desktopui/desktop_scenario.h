// The fixture of the desktop tests: the client's scenario world with the desktop
// alert UI module, run against a scripted server on a private desktop.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/client_scenario/scenario_fixture.h"
#include "tests/desktopui/desktop.h"

namespace desktoptest {

class DesktopScenario : public scenario::ClientScenario {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The parts each test needs; the bus always runs.
  bool withScreen = true;
  bool withDunst = true;
  bool withWatcher = true;

  // Starts a client that asks no start-up question (or with the given arguments).
  plat::testing::Child* StartAuto();
  // Connects, sends the server's tray texts, and so starts the alert UI.
  void ConnectWithUi(scenario::Connection* c);
  // Reads the client's GET ICON for the driver and answers with the server's icon.
  void AnswerIconRequest(scenario::Connection& c, const std::string& driver);
  // The tray item's bus name, once the watcher has it.
  std::string RegisteredItem();
  // Waits until the registry file holds the text.
  bool WaitForRegistry(const std::string& text);

  Desktop desktop;
};

// The colour of the inside of the server's icon for a driver (0xRRGGBB).
uint32_t IconColour(const std::string& driver);

}  // namespace desktoptest
