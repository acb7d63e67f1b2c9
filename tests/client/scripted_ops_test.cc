/*
 * Implements the scripted protocol operations and the recording alert UI that the client's unit
 * tests run against. A test queues steps in CurrentScript(); ScriptedRecv consumes them, and a
 * would-block step leaves the outcome for the ScriptedWait that follows. Alerts the client shows
 * or retracts end up in RecordedUi(). All of this is global to the process, so the fixture resets
 * it before and after each test.
 */
#include "tests/client/scripted_ops.h"

#include <algorithm>
#include <cstring>

#include "client/ui/alert_ui_binding.h"
#include "client/base/allocation.h"
#include "client/base/process_state.h"
#include "client/app/alerts.h"
#include "client/app/client_state.h"
#include "client/protocol/alert_block.h"
#include "client/protocol/framing.h"
#include "client/ui/alert_queue.h"
#include "client/protocol/protocol_ops.h"

namespace pelorin {
namespace testing {
namespace {

Script script;
UiRecord uiRecord;
int lastError = 0;
// Set by the latest would-block step and not cleared by the wait: a second wait with no new step
// gives the same result and moves the clock again.
int pendingWait = 1;
uint32_t pendingWaitMs = 0;

int ScriptedRecv(plat::net::Socket, char* buffer, int length) {
  ++script.recvCalls;
  if (script.steps.empty()) return 0;
  ScriptStep& step = script.steps.front();
  switch (step.kind) {
    case ScriptStep::kData: {
      // A step larger than the room is spread over several calls: 10 bytes with room for 4 come as
      // 4, 4 and 2, and only then is the step removed. A data step without bytes returns 0, which
      // reads like a closed connection.
      int n = std::min(length, static_cast<int>(step.bytes.size()));
      std::memcpy(buffer, step.bytes.data(), static_cast<size_t>(n));
      step.bytes.erase(0, static_cast<size_t>(n));
      if (step.bytes.empty()) script.steps.pop_front();
      return n;
    }
    case ScriptStep::kWouldBlock:
      pendingWait = step.waitResult;
      pendingWaitMs = step.waitMs;
      // Would-block and reset return the same kSocketError; only the code left here tells them
      // apart, through ScriptedLastError.
      lastError = plat::net::kWsaEWouldBlock;
      script.steps.pop_front();
      return plat::net::kSocketError;
    case ScriptStep::kError:
      lastError = plat::net::kWsaEConnReset;
      script.steps.pop_front();
      return plat::net::kSocketError;
    case ScriptStep::kClosed:
      script.steps.pop_front();
      return 0;
  }
  return 0;
}

int ScriptedLastError() {
  return lastError;
}

int ScriptedWait(plat::net::Socket, uint32_t timeoutMs) {
  ++script.waitCalls;
  script.waitTimeouts.push_back(timeoutMs);
  // No real time passes. The clock moves by the step's amount whatever timeout was asked for, so
  // from 1000 a step of 500 gives 1500, and a test can cross a deadline exactly.
  script.now += pendingWaitMs;
  return pendingWait;
}

uint64_t ScriptedTickCount() {
  return script.now;
}

uint64_t ScriptedMessageTimeoutMs() {
  // Widened before the multiplication, which would wrap in 32 bits for large settings: 5000000
  // seconds are 5000000000 ms.
  return uint64_t{script.messageTimeout} * 1000;
}

uint32_t ScriptedMaxBlock() {
  return script.maxBlock;
}

int ScriptedSendGetIcon(plat::net::Socket, const char16_t* driverName) {
  script.iconRequests.emplace_back(driverName);
  return script.sendResult;
}

// Copies the texts and the icon bytes, so a test can read them after the client has released the
// alert.
int PL_CALL RecordShow(int32_t id, const AlertRecord* alert) {
  ShownAlert shown{};
  shown.id = id;
  shown.severity = alert->severity;
  shown.isError = alert->isError;
  shown.popUp = alert->popUp;
  shown.sysTray = alert->sysTray;
  // Kept apart from the text because TextOf turns null into "(null)", which a real name could also
  // be.
  shown.hasDriverName = alert->driverName != nullptr;
  shown.driverName = TextOf(alert->driverName);
  shown.printerName = TextOf(alert->printerName);
  shown.iconLength = alert->iconLength;
  if (alert->iconBytes != nullptr) {
    shown.icon.assign(reinterpret_cast<const char*>(alert->iconBytes),
                      static_cast<size_t>(alert->iconLength));
  }
  uiRecord.shown.push_back(shown);
  return 1;
}

int PL_CALL RecordRetract(int32_t id) {
  uiRecord.retracted.push_back(id);
  return 1;
}

ProtocolOps ScriptedProtocolOps() {
  return ProtocolOps{&ScriptedRecv,       &ScriptedLastError, &ScriptedWait,
                     &ScriptedTickCount,  &ScriptedMaxBlock,  &ScriptedMessageTimeoutMs,
                     &ScriptedSendGetIcon};
}

void ResetEverything() {
  ResetClientForTesting();
  // This binary reads no socket, registry or event loop.
  Ops() = ScriptedProtocolOps();
  script = Script{};
  uiRecord = UiRecord{};
  // These live outside Script; clearing the script alone would let one test's last would-block
  // step decide a later test's wait.
  lastError = 0;
  pendingWait = 1;
  pendingWaitMs = 0;
}

}  // namespace

ScriptStep Data(std::string bytes) {
  return ScriptStep{ScriptStep::kData, std::move(bytes), 1, 0};
}
ScriptStep WouldBlock(int waitResult, uint32_t waitMs) {
  return ScriptStep{ScriptStep::kWouldBlock, "", waitResult, waitMs};
}
ScriptStep ReceiveError() {
  return ScriptStep{ScriptStep::kError, "", 1, 0};
}

Script& CurrentScript() {
  return script;
}
UiRecord& RecordedUi() {
  return uiRecord;
}

std::u16string TextOf(const pl_char16* text) {
  if (text == nullptr) return u"(null)";
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

void ClientTest::SetUp() {
  ResetEverything();
  // Done after the reset, which would otherwise come on top of these values. Only showing and
  // retracting get recorders here.
  AlertUi& ui = GetAlertUi();
  ui.uiHandle = 1;
  ui.plShow = &RecordShow;
  ui.plRetract = &RecordRetract;
}

void ClientTest::TearDown() {
  ResetEverything();
}

OwnedBlockBuffer BlockFromText(const std::string& body) {
  // The header takes 14 bytes of the line buffer, so the body may have at most kLineBufferSize -
  // 14. The body must bring its own closing empty line.
  std::string text = "SYSTRAY_TEXT\r\n" + body;
  char line[kLineBufferSize];
  std::memcpy(line, text.data(), text.size());
  int count = static_cast<int>(text.size());
  int afterHeader = FindLineEnd(line, count);
  OwnedBlockBuffer block;
  if (RecvBlock(kTestSocket, line, count, afterHeader, &block) != 0) return nullptr;
  return block;
}

}  // namespace testing
}  // namespace pelorin
