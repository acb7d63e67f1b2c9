// Scripted stand-ins for the socket, the event loop's wait, the MaxBlock setting and
// GET ICON, and a recording alert UI, for the client's unit tests.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/protocol/framing.h"
#include "modules/alert_ui_interface.h"

namespace pelorin::testing {

inline constexpr plat::net::Socket kTestSocket = 7;

struct ScriptStep {
  enum Kind { kData, kWouldBlock, kError, kClosed } kind = kData;
  std::string bytes;    // kData: handed out as the room allows
  int waitResult = 1;   // kWouldBlock: what the wait gives
  uint32_t waitMs = 0;  // kWouldBlock: how far the wait moves the clock
};

ScriptStep Data(std::string bytes);
ScriptStep WouldBlock(int waitResult = 1, uint32_t waitMs = 0);
ScriptStep ReceiveError();

struct Script {
  std::deque<ScriptStep> steps;  // an empty script reads as a closed connection
  int recvCalls = 0;
  int waitCalls = 0;
  std::vector<uint32_t> waitTimeouts;  // what each wait was given
  uint64_t now = 1000;                 // the tick count
  uint32_t messageTimeout = 60;
  uint32_t maxBlock = 131072;
  int sendResult = 0;
  std::vector<std::u16string> iconRequests;
};
Script& CurrentScript();

struct ShownAlert {
  int32_t id;
  int32_t severity;
  int isError, popUp, sysTray;
  bool hasDriverName;
  std::u16string driverName;
  std::u16string printerName;
  std::string icon;  // the icon bytes
  int32_t iconLength;
};
struct UiRecord {
  std::vector<ShownAlert> shown;
  std::vector<int32_t> retracted;
};
UiRecord& RecordedUi();

// The text of a record field, or "(null)".
std::u16string TextOf(const pl_char16* text);

// Fresh client state, scripted operations, and an initialised recording alert UI.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A complete block read from header + body held in a line buffer; null on failure.
OwnedBlockBuffer BlockFromText(const std::string& body);

}  // namespace pelorin::testing
