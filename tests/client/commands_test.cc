#include "client/app/commands.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/ui/alert_ui_binding.h"
#include "client/ui/alert_ui_loader.h"
#include "client/base/allocation.h"
#include "client/base/process_state.h"
#include "client/base/settings.h"
#include "client/app/alerts.h"
#include "client/protocol/alert_block.h"
#include "client/protocol/framing.h"
#include "client/ui/alert_queue.h"
#include "client/protocol/framing.h"
#include "platform/module_handle.h"
#include "platform/registry.h"
#include "platform/testing/scratch.h"
#include "modules/uisupport/end_signal.h"
#include "tests/client/scripted_ops.h"
#include "tests/printers/env_var.h"

namespace pelorin {
namespace {

using testing::ClientTest;
using testing::CurrentScript;
using testing::Data;
using testing::kTestSocket;
using testing::ReceiveError;
using testing::RecordedUi;
using testing::ScriptStep;
using testing::TextOf;
using testing::WouldBlock;

// What the fake alert UI module was asked.
struct FakeModule {
  int dialogCalls = 0;
  int dialogAnswer = -1;
  int initCalls = 0;
  intptr_t initResult = 5;
  int shutdownCalls = 0;
  std::vector<int> trayIcons;
  const pl_char16* hoverSeen = nullptr;
  std::u16string okSeen;
};
FakeModule fake;

int PL_CALL FakeDialog(const SysTrayTextRecord* texts) {
  ++fake.dialogCalls;
  fake.okSeen = TextOf(texts->okButtonText);
  return fake.dialogAnswer;
}
intptr_t PL_CALL FakeInit(const SysTrayTextRecord* texts) {
  ++fake.initCalls;
  fake.hoverSeen = texts->hoverText;
  return fake.initResult;
}
int PL_CALL FakeShutdown() {
  ++fake.shutdownCalls;
  return 1;
}
int PL_CALL FakeTrayIcon(int on) {
  fake.trayIcons.push_back(on);
  return 1;
}

// Handlers and dispatcher over a line buffer, with a settings key of the test's
// own (UIEnabled is written by the start-up answer) and a fake module bound. Its
// plInit gives a real end handle, as a module does.
class CommandsTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    registry_ = plat::testing::UseScratchRegistry("commands");
    ClearUiEnabled();
    fake = FakeModule{};
    ASSERT_TRUE(uisupport::OpenEndSignal(&initUi_));
    ASSERT_TRUE(uisupport::OpenEndSignal(&earlierUi_));
    fake.initResult = initUi_.waitable;
    AlertUi& ui = GetAlertUi();
    ui.plStartupDialog = &FakeDialog;
    ui.plInit = &FakeInit;
    ui.plShutdown = &FakeShutdown;
    ui.plChangeSysTrayIcon = &FakeTrayIcon;
  }
  void TearDown() override {
    ClearUiEnabled();
    plat::testing::ReleaseScratchRegistry(registry_);
    ClientTest::TearDown();
    // After the client has let go of its wrappers.
    uisupport::CloseEndSignal(&initUi_);
    uisupport::CloseEndSignal(&earlierUi_);
  }

  // Back to the start, for the next row of a table.
  void Fresh() {
    TearDown();
    SetUp();
  }

  static void ClearUiEnabled() {
    plat::reg::Key key = nullptr;
    if (plat::reg::OpenKey(kSettingsKey, &key) != 0) return;
    plat::reg::CloseKey(key);
    // An opened key is for reading; a created one may be written.
    if (plat::reg::CreateKey(kSettingsKey, &key) != 0) return;
    plat::reg::DeleteValue(key, "UIEnabled");
    plat::reg::CloseKey(key);
  }
  // The stored UIEnabled, or -1 while none is stored.
  static int64_t StoredUiEnabled() {
    uint32_t value = 0;
    if (!QueryRegistryValue("UIEnabled", plat::reg::kTypeDword, &value, nullptr, nullptr))
      return -1;
    return value;
  }

  // Puts the text into the line buffer, cuts its header line and calls the handler
  // with the argument after the matched keyword.
  using Handler = int (*)(plat::net::Socket, char*, int, int, int, int);
  int Call(Handler handler, const std::string& text) {
    std::memcpy(line_, text.data(), text.size());
    int count = static_cast<int>(text.size());
    int next = FindLineEnd(line_, count);
    EXPECT_NE(next, kNoPosition) << text;
    const char* after = nullptr;
    MatchKeyword(line_, &after);
    int argument = after != nullptr ? static_cast<int>(after - line_) : next;
    return handler(kTestSocket, line_, kLineBufferSize, count, argument, next);
  }
  std::string Rest(int count) const { return count > 0 ? std::string(line_, count) : ""; }

  // The dispatcher on a fresh buffer over the scripted receives.
  int Dispatch(std::vector<ScriptStep> steps) {
    for (ScriptStep& step : steps)
      CurrentScript().steps.push_back(std::move(step));
    return RecvCommands(kTestSocket, line_, kLineBufferSize, 0);
  }

  // The tables' stand-ins for the two end handles.
  static constexpr intptr_t kInitUi = -1000;
  static constexpr intptr_t kEarlierUi = -1001;
  intptr_t Real(intptr_t value) const {
    return value == kInitUi ? initUi_.waitable : value == kEarlierUi ? earlierUi_.waitable : value;
  }

  char line_[kLineBufferSize];
  plat::testing::ScratchRegistry registry_;
  uisupport::EndSignal initUi_;     // what the fake's plInit gives
  uisupport::EndSignal earlierUi_;  // a UI initialised before the test's message
};

TEST_F(CommandsTest, VersionAcceptsOnly100And260ByPrefix) {
  struct Case {
    const char* argument;
    bool accepted;
  } cases[] = {
      {"100", true}, {"260", true},   {"1000", true}, {"260beta", true}, {"101", false},
      {"26", false}, {" 100", false}, {"", false},    {"QUIT", false},   {"99", false},
  };
  for (const Case& c : cases) {
    int result = Call(&RecvVersion, std::string("VERSION ") + c.argument + "\r\nQUIT\r\n");
    if (c.accepted) {
      EXPECT_EQ(Rest(result), "QUIT\r\n") << c.argument;
    } else {
      EXPECT_EQ(result, -131) << c.argument;
    }
  }
}

TEST_F(CommandsTest, AlertsOnOffSwitchesTheTrayIcon) {
  struct Case {
    const char* argument;
    int result;  // 1 for the rest's count
    std::vector<int> calls;
  } cases[] = {
      {"OFF", 1, {0}},  {"ON", 1, {1}},   {"ONX", 1, {1}}, {"OFFON", 1, {0}},
      {"on", -131, {}}, {"OF", -131, {}}, {"", -131, {}},  {" ON", -131, {}},
  };
  for (const Case& c : cases) {
    fake.trayIcons.clear();
    GetAlertUi().uiHandle = 1;
    int result = Call(&RecvAlertsOnOff, std::string("ALERTS_ON_OFF ") + c.argument + "\r\nX\r\n");
    if (c.result == 1) {
      EXPECT_EQ(Rest(result), "X\r\n") << c.argument;
    } else {
      EXPECT_EQ(result, c.result) << c.argument;
    }
    EXPECT_EQ(fake.trayIcons, c.calls) << c.argument;
  }
}

TEST_F(CommandsTest, AlertsOnOffWithoutInitialisedUiIsConsumedOnly) {
  struct Case {
    intptr_t uiHandle;
    bool hasEntryPoint;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    fake.trayIcons.clear();
    GetAlertUi().uiHandle = c.uiHandle;
    GetAlertUi().plChangeSysTrayIcon = c.hasEntryPoint ? &FakeTrayIcon : nullptr;
    EXPECT_EQ(Rest(Call(&RecvAlertsOnOff, "ALERTS_ON_OFF ON\r\nQUIT\r\n")), "QUIT\r\n");
    EXPECT_TRUE(fake.trayIcons.empty()) << c.uiHandle;
  }
}

TEST_F(CommandsTest, SysTrayTextDialogAndInitialisation) {
  struct Case {
    const char* name;
    bool startedAuto, replaced;
    uint32_t uiEnabled;
    intptr_t uiHandle;
    bool hasDialog;
    int answer;
    int dialogCalls, initCalls;
    intptr_t uiHandleAfter;
    uint32_t uiEnabledAfter;
    int64_t stored;  // -1: nothing written
    bool unloaded;
  } cases[] = {
      {"first start, yes", false, false, 1, 0, true, 1, 1, 1, kInitUi, 1, -1, false},
      {"first start, no still inits", false, false, 1, 0, true, 0, 1, 1, kInitUi, 0, 0, false},
      {"auto, alerts off, not initialised", true, false, 0, 0, true, 1, 0, 0, 0, 0, -1, true},
      {"auto, replaced, alerts off, yes", true, true, 0, 0, true, 1, 1, 1, kInitUi, 1, 1, false},
      {"auto, replaced, alerts on", true, true, 1, 0, true, 0, 0, 1, kInitUi, 1, -1, false},
      {"auto, alerts on", true, false, 1, 0, true, 0, 0, 1, kInitUi, 1, -1, false},
      {"auto, off but initialised", true, false, 0, kEarlierUi, true, 1, 0, 1, kInitUi, 0, -1,
       false},
      {"no choice, alerts off", false, false, 0, 0, true, 2, 1, 0, 0, 0, -1, true},
      {"no dialog entry point", false, false, 1, 0, false, 0, 0, 1, kInitUi, 1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ClientState& state = State();
    state.startedAuto = c.startedAuto;
    state.replacedInstance = c.replaced;
    UiSettings().uiEnabled = c.uiEnabled;
    SetUiHandle(Real(c.uiHandle));
    if (!c.hasDialog) GetAlertUi().plStartupDialog = nullptr;
    fake.dialogAnswer = c.answer;

    int result = Call(&RecvSysTrayText, "SYSTRAY_TEXT\r\nHoverText=tip\r\n\r\nQUIT\r\n");
    EXPECT_EQ(Rest(result), "QUIT\r\n");
    EXPECT_EQ(fake.dialogCalls, c.dialogCalls);
    EXPECT_EQ(fake.initCalls, c.initCalls);
    EXPECT_EQ(GetAlertUi().uiHandle, Real(c.uiHandleAfter));
    EXPECT_EQ(UiSettings().uiEnabled, c.uiEnabledAfter);
    EXPECT_EQ(StoredUiEnabled(), c.stored);
    EXPECT_EQ(GetAlertUi().plInit == nullptr, c.unloaded);
    EXPECT_EQ(fake.shutdownCalls, 0);  // never initialised when unloaded here
    EXPECT_TRUE(state.startedAuto);
    EXPECT_FALSE(state.replacedInstance);
  }
}

TEST_F(CommandsTest, SysTrayTextDialogOnlyOnceAndTextsOutliveTheCall) {
  fake.dialogAnswer = 1;
  Call(&RecvSysTrayText, "SYSTRAY_TEXT\r\n\r\n");
  int result = Call(&RecvSysTrayText, "SYSTRAY_TEXT\r\nHoverText=later\r\n\r\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(fake.dialogCalls, 1);
  EXPECT_EQ(fake.initCalls, 2);
  EXPECT_EQ(fake.okSeen, u"&Yup");
  // The module may go on using the texts after plInit has returned.
  EXPECT_EQ(TextOf(fake.hoverSeen), u"later");
}

TEST_F(CommandsTest, SysTrayTextInitFailureLeavesTheUiUninitialised) {
  struct Case {
    intptr_t initResult;
    intptr_t uiHandle;
  } cases[] = {
      {0, 0},
      // On POSIX the module gives a descriptor: a negative one, or one that is not
      // open, is a failure.
      {-1, plat::IsModuleHandleValue(-1) ? -1 : 0},
      {999, plat::IsModuleHandleValue(999) ? 999 : 0},
      {INT32_MAX, plat::IsModuleHandleValue(INT32_MAX) ? INT32_MAX : 0},
      {kInitUi, kInitUi},
  };
  for (const Case& c : cases) {
    fake.initResult = Real(c.initResult);
    fake.trayIcons.clear();
    Call(&RecvSysTrayText, "SYSTRAY_TEXT\r\n\r\n");
    EXPECT_EQ(GetAlertUi().uiHandle, Real(c.uiHandle)) << c.initResult;
    Call(&RecvAlertsOnOff, "ALERTS_ON_OFF ON\r\n");
    EXPECT_EQ(fake.trayIcons.size(), c.uiHandle != 0 ? 1u : 0u) << c.initResult;
  }
}

// An alert for driver A waits for its icon; then the BINARY sequence.
constexpr const char* kAlertForA = "ALERT SHOW\r\nId=1\r\nDriverName=A\r\n\r\n";

TEST_F(CommandsTest, BinaryChunksCompleteTheOldestRequest) {
  struct Case {
    const char* name;
    std::vector<ScriptStep> steps;
    uint32_t maxBlock;
    int result;
    std::string icon;
    int32_t iconLength;
    bool stopped;
  } cases[] = {
      {"3 + 2 bytes", {Data("BINARY 3\r\nabcBINARY 2\r\nde\r\n")}, 131072, 0, "abcde", 5, false},
      {"rest of a chunk from the socket",
       {Data("BINARY 5\r\nab"), Data("cd"), Data("e\r\n")},
       131072,
       0,
       "abcde",
       5,
       false},
      {"count 0", {Data("BINARY 0\r\n\r\n")}, 131072, 0, "", 0, false},
      {"more than MaxBlock, all chunks read",
       {Data("BINARY 3\r\nabcBINARY 2\r\nde\r\nQUIT\r\n")},
       4,
       0,
       "",
       0,
       true},
      {"one chunk alone beyond MaxBlock",
       {Data("BINARY 5\r\nabcde\r\nQUIT\r\n")},
       4,
       0,
       "",
       0,
       true},
      {"exactly MaxBlock", {Data("BINARY 4\r\nabcd\r\n")}, 4, 0, "abcd", 4, false},
      {"the closing line is consumed whatever it holds",
       {Data("BINARY 2\r\nabQUIT\r\n")},
       131072,
       0,
       "ab",
       2,
       false},
      {"only the closing line is consumed",
       {Data("BINARY 2\r\nabQUIT\r\nQUIT\r\n")},
       131072,
       0,
       "ab",
       2,
       true},
      {"8 bytes held end the sequence",
       {Data("BINARY 2\r\nabBINARY \n")},
       131072,
       0,
       "ab",
       2,
       false},
      // 9 bytes are a further chunk of 0, which then waits for its closing line.
      {"9 bytes held go on", {Data("BINARY 2\r\nabBINARY 0\n")}, 131072, -145, "", 0, false},
      {"negative count", {Data("BINARY 2\r\nabBINARY -1\r\n")}, 131072, -142, "", 0, false},
      {"receive failure inside a chunk",
       {Data("BINARY 5\r\nab"), ReceiveError()},
       131072,
       -143,
       "",
       0,
       false},
      {"closed inside a chunk", {Data("BINARY 5\r\nab")}, 131072, -144, "", 0, false},
      {"receive failure on the line after",
       {Data("BINARY 2\r\nab"), ReceiveError()},
       131072,
       -144,
       "",
       0,
       false},
      {"closed before the line after", {Data("BINARY 2\r\nab")}, 131072, -145, "", 0, false},
      {"rest of a chunk after a wait",
       {Data("BINARY 5\r\nab"), WouldBlock(), Data("cde\r\n")},
       131072,
       0,
       "abcde",
       5,
       false},
      {"closed while waiting inside a chunk",
       {Data("BINARY 5\r\nab"), WouldBlock(0)},
       131072,
       -144,
       "",
       0,
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    CurrentScript().maxBlock = c.maxBlock;
    // In one segment with the alert: the dispatcher ends once its buffer is used up.
    c.steps.front().bytes.insert(0, kAlertForA);
    int result = Dispatch(std::move(c.steps));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(CurrentScript().iconRequests, std::vector<std::u16string>{u"A"});
    // The request is completed in every case, and the waiting alert is shown.
    IconEntry* entry = LookupIcon(u"A");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->requestNumber, 0u);
    ASSERT_EQ(RecordedUi().shown.size(), 1u);
    EXPECT_EQ(RecordedUi().shown[0].id, 1);
    EXPECT_EQ(RecordedUi().shown[0].icon, c.icon);
    EXPECT_EQ(RecordedUi().shown[0].iconLength, c.iconLength);
    EXPECT_EQ(State().stopRequested != 0, c.stopped);
  }
}

TEST_F(CommandsTest, BinaryWithoutMemory) {
  struct Case {
    const char* text;
    int skip;  // allocations that succeed first
    int result;
  } cases[] = {
      {"BINARY 3\r\nabc\r\n", 0, -140},
      // Count 0 collects nothing: the next chunk is still the first to need memory.
      {"BINARY 0\r\nBINARY 3\r\nabc\r\n", 0, -140},
      // Memory for the first chunk but not for both: the payload is dropped.
      {"BINARY 3\r\nabcBINARY 2\r\nde\r\nX\r\n", 1, 3},
  };
  for (const Case& c : cases) {
    Fresh();
    Dispatch({Data(kAlertForA)});
    IconEntry* waiting = LookupIcon(u"A");
    ASSERT_NE(waiting, nullptr);
    FailAllocationsForTesting(c.skip, 1);
    int result = Call(&RecvBinary, c.text);
    ResetAllocationFailuresForTesting();
    EXPECT_EQ(result, c.result) << c.text;
    if (result > 0) {
      EXPECT_EQ(Rest(result), "X\r\n");
      EXPECT_EQ(waiting->requestNumber, 0u);
      EXPECT_EQ(waiting->iconLength, 0u);
      EXPECT_EQ(waiting->iconBytes, nullptr);
    }
  }
}

TEST_F(CommandsTest, DispatcherHandlesEachMessageOfASegment) {
  GetAlertUi().uiHandle = 1;
  int result = Dispatch({Data("VERSION 260\r\nALERTS_ON_OFF OFF\r\nALERTS_ON_OFF ON\r\n")});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(fake.trayIcons, (std::vector<int>{0, 1}));
  // The later messages came from the bytes handed back, not from more receives.
  EXPECT_EQ(CurrentScript().recvCalls, 1);
}

TEST_F(CommandsTest, QuitDropsWhatFollows) {
  GetAlertUi().uiHandle = 1;
  int result = Dispatch({Data("QUIT\r\nVERSION 999\r\nALERTS_ON_OFF ON\r\n")});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(State().stopRequested, 1);
  EXPECT_TRUE(fake.trayIcons.empty());
}

TEST_F(CommandsTest, DispatcherResults) {
  struct Case {
    const char* text;
    int result;
    bool stopped;
  } cases[] = {
      {"PART 1\r\n", -109, false},
      {"quit\r\n", -109, false},
      {"\r\n", -109, false},
      {"HELLO\r\n", -109, false},
      {"100\r\n", -109, false},
      {"ALERTS_ON_OFF\r\n", -109, false},  // without its space
      {"QUITTING\r\n", 0, true},
      {"VERSION 7\r\nQUIT\r\n", -131, false},
      {"ALERTS_ON_OFF MAYBE\r\n", -131, false},
      {"APPNAMENPARAMS pelorin-no-such-program-here\r\nQUIT\r\n", 0, true},
      {"VERSION 100", -102, false},  // closed before the line end
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_EQ(Dispatch({Data(c.text)}), c.result) << c.text;
    EXPECT_EQ(State().stopRequested != 0, c.stopped) << c.text;
  }
  Fresh();
  EXPECT_EQ(Dispatch({ReceiveError()}), -101);
}

// A message that stays incomplete past MessageTimeout ends with the receive failure
// of the step it was in; the time counts from the message's start, over all waits.
TEST_F(CommandsTest, MessageIncompletePastItsTimeEndsWithItsStepsCode) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"VERSION 1", -101},
      {"SYSTRAY_TEXT\r\nHoverText=x\r\n", -151},
      {"ALERT SHOW\r\nId=1\r\n", -151},
      {"BINARY 500\r\nabc", -143},
      {"BINARY 3\r\nabc", -144},
  };
  for (const Case& c : cases) {
    Fresh();
    CurrentScript().messageTimeout = 2;
    std::vector<ScriptStep> steps = {Data(c.text), WouldBlock(1, 1500), WouldBlock(1, 500),
                                     WouldBlock(1)};
    EXPECT_EQ(Dispatch(steps), c.result) << c.text;
    EXPECT_EQ(CurrentScript().waitTimeouts, (std::vector<uint32_t>{2000, 500})) << c.text;
  }
  // Each message has its own time: the second starts after the first is done.
  Fresh();
  CurrentScript().messageTimeout = 2;
  EXPECT_EQ(Dispatch({Data("VERSION 1"), WouldBlock(1, 1500), Data("00\r\nVERSION"),
                      WouldBlock(1, 1500), Data(" 260\r\n")}),
            0);
  EXPECT_EQ(CurrentScript().waitTimeouts, (std::vector<uint32_t>{2000, 2000}));
}

}  // namespace
}  // namespace pelorin
