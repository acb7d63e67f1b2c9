// The start-up question as a notification with the OK and Cancel texts as its
// buttons, and what its answer (or none) makes of the alerts setting.
#include <gmock/gmock.h>

#include "tests/desktopui/desktop_scenario.h"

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

}  // namespace
}  // namespace desktoptest
