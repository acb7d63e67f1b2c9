// The start-up question as a notification with the OK and Cancel texts as its
// buttons, and what its answer (or none) makes of the alerts setting.
#include <gmock/gmock.h>

#include <filesystem>

#include "tests/desktopui/desktop_scenario.h"
#include "tests/desktopui/screen.h"

namespace desktoptest {
namespace {

using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

struct QuestionCase {
  const char* name;
  uint32_t uiEnabled;   // before
  const char* choice;   // the context-menu line picked; null: none
  const char* seconds;  // how long the question waits
  uint32_t uiEnabledAfter;
  bool uiStarts;
};

void PrintTo(const QuestionCase& q, std::ostream* out) {
  *out << q.name;
}

const QuestionCase kCases[] = {
    {"OkTurnsAlertsOn", 0, "#OK (Printer alerts)", "60", 1, true},
    {"CancelTurnsThemOff", 1, "#Cancel (Printer alerts)", "60", 0, true},
    {"ClosedWithoutAnAnswer", 0, nullptr, "60", 0, false},
    {"NobodyAnswersInTime", 1, nullptr, "1", 1, true},
};

class DesktopUiStartupQuestion : public DesktopScenario,
                                 public ::testing::WithParamInterface<QuestionCase> {
 protected:
  DesktopUiStartupQuestion() { withWatcher = false; }
};

TEST_P(DesktopUiStartupQuestion, TheAnswerOrItsAbsenceDecidesTheAlerts) {
  const QuestionCase& q = GetParam();
  UseSettings({scenario::Number("UIEnabled", q.uiEnabled)});
  world.extraEnvironment.push_back(std::string("DESKTOPUI_QUESTION_SECONDS=") + q.seconds);
  auto* client = Start();
  scenario::Connection c;
  ConnectWithUi(&c);
  auto shown = WaitForShown(desktop, 1, kDesktopWaitMs);
  ASSERT_EQ(shown.size(), 1u) << Output(client);
  EXPECT_EQ(shown[0].summary, "Printer alerts");
  EXPECT_EQ(shown[0].body,
            "Show printer alerts on this computer?\n"
            "You can turn alerts on later from the tray menu.");
  EXPECT_EQ(shown[0].urgency, "NORMAL");

  if (q.choice != nullptr) {
    EXPECT_THAT(ChooseInContextMenu(desktop, q.choice),
                UnorderedElementsAre(StartsWith("#OK (Printer alerts)"),
                                     StartsWith("#Cancel (Printer alerts)")));
  } else if (std::string(q.seconds) != "1") {
    EXPECT_TRUE(Dunstctl(desktop, {"close"}));
  }
  // Answered or not, the question goes away; the client goes on at once (a
  // question still waiting would hold it for a minute).
  EXPECT_TRUE(WaitForDisplayedCount(desktop, 0, kDesktopWaitMs));
  ASSERT_TRUE(scenario::SendBytes(c, "ALERT SHOW\r\nId=5\r\nCaption=After the question\r\n\r\n"));
  if (q.uiStarts) {
    shown = WaitForShown(desktop, 2, kDesktopWaitMs);
    ASSERT_EQ(shown.size(), 2u) << Output(client);
    EXPECT_EQ(shown[1].summary, "After the question");
  }
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  std::string registry = plat::testing::ReadWholeFile(world.registryFile);
  EXPECT_NE(registry.find("\"UIEnabled\"=dword:0000000" + std::to_string(q.uiEnabledAfter)),
            std::string::npos)
      << registry;
  if (!q.uiStarts) {
    EXPECT_EQ(WaitForShown(desktop, 2, 0).size(), 1u) << "shown while no alert UI ran";
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DesktopUiStartupQuestion, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A notification server that shows no buttons could not take the answer: the
// question comes as a dialog window, answered with the keyboard (xdotool), and
// the server sees only the alerts.
class DesktopUiQuestionInAWindow : public DesktopScenario {
 protected:
  DesktopUiQuestionInAWindow() {
    withDunst = false;
    withWatcher = false;
  }
  void SetUp() override {
    DesktopScenario::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/xdotool")) << "xdotool is missing";
    plat::testing::ChildSpec program{{"/usr/bin/python3", PLAIN_NOTIFIER_PATH},
                                     true,
                                     plat::testing::EnvironmentWith(DesktopEnvironment(desktop)),
                                     desktop.dir};
    notifier = plat::testing::StartChild(program);
    ASSERT_TRUE(notifier != nullptr);
    ASSERT_FALSE(WaitForOutputLines(notifier, "ready", 1, kDesktopWaitMs).empty())
        << plat::testing::ChildErrors(notifier);
  }
  void TearDown() override {
    plat::testing::ReleaseChild(notifier);
    DesktopScenario::TearDown();
  }
  // Runs xdotool on the private screen; its output.
  bool Xdotool(const std::vector<std::string>& args, std::string* out = nullptr) {
    plat::testing::ChildSpec program;
    program.argv = {"/usr/bin/xdotool"};
    program.argv.insert(program.argv.end(), args.begin(), args.end());
    program.replaceEnvironment = true;
    program.environment = plat::testing::EnvironmentWith(DesktopEnvironment(desktop));
    plat::testing::ChildResult r = plat::testing::RunChild(program, kDesktopWaitMs);
    if (out != nullptr) *out = r.out;
    return r.ended && r.exitCode == 0;
  }
  plat::testing::Child* notifier = nullptr;
};

TEST_F(DesktopUiQuestionInAWindow, TheDialogAsksAndItsAnswerTurnsAlertsOn) {
  UseSettings({scenario::Number("UIEnabled", 0)});
  world.extraEnvironment.push_back("DESKTOPUI_QUESTION_SECONDS=60");
  world.extraEnvironment.push_back(std::string("LSAN_OPTIONS=suppressions=") + GTK_LEAKS_PATH);
  auto* client = Start();
  scenario::Connection c;
  ConnectWithUi(&c);
  // The window comes up with the caption as its title.
  std::string window;
  ASSERT_TRUE(Xdotool({"search", "--sync", "--name", "^Printer alerts$"}, &window))
      << Output(client);
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());
  Screen screen;
  if (ReadScreen(desktop.screenFile, &screen)) {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(WritePng(screen, std::string(SCREENSHOT_DIR) + "/question-window.png"));
  }
  // OK is the dialog's default: Return answers it.
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", window, "key", "Return"}));
  EXPECT_TRUE(WaitForRegistry("\"UIEnabled\"=dword:00000001")) << Output(client);
  ASSERT_TRUE(scenario::SendBytes(c, "ALERT SHOW\r\nId=5\r\nCaption=After the question\r\n\r\n"));
  auto shown = WaitForOutputLines(notifier, "notify\t", 1, kDesktopWaitMs);
  ASSERT_EQ(shown.size(), 1u) << Output(client);
  // The first thing the server was given is the alert: the question never went there.
  EXPECT_EQ(shown[0], "notify\t1\tAfter the question\t");
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

}  // namespace
}  // namespace desktoptest
