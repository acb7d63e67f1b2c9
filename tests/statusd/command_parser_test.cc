#include "modules/statusd/command_parser.h"

#include <gtest/gtest.h>

namespace statusd {
namespace {

TEST(CommandParser, WireBytesOfEachCommand) {
  struct Case {
    const char* line;
    CommandKind kind;
    std::string wire;
  };
  const Case cases[] = {
      {"alert show Id=7 Severity=ERROR NotifyBy=POP-UP_SYSTRAY PrinterName=Office "
       "DriverName=\"Laser 5\" \"ShortDescription=Paper jam\" LongDescription=\"Open \\\"B\\\"\"",
       CommandKind::kSend,
       "ALERT SHOW\r\nId=7\r\nSeverity=ERROR\r\nNotifyBy=POP-UP_SYSTRAY\r\n"
       "PrinterName=Office\r\nDriverName=Laser 5\r\nShortDescription=Paper jam\r\n"
       "LongDescription=Open \"B\"\r\n\r\n"},
      {"alert show", CommandKind::kSend, "ALERT SHOW\r\n\r\n"},
      {"alert show Caption=", CommandKind::kSend, "ALERT SHOW\r\nCaption=\r\n\r\n"},
      {"alert retract 7", CommandKind::kSend, "ALERT RETRACT\r\nId=7\r\n\r\n"},
      {"alerts on", CommandKind::kAlerts, "ALERTS_ON_OFF ON\r\n"},
      {"  alerts off  ", CommandKind::kAlerts, "ALERTS_ON_OFF OFF\r\n"},
      {"run notepad.exe \"C:\\a b\\c.txt\"", CommandKind::kSend,
       "APPNAMENPARAMS notepad.exe \"C:\\a b\\c.txt\"\r\n"},
      {"run", CommandKind::kSend, "APPNAMENPARAMS \r\n"},
      {"version 260", CommandKind::kSend, "VERSION 260\r\n"},
      {"quit", CommandKind::kSend, "QUIT\r\n"},
      {"quit\r", CommandKind::kSend, "QUIT\r\n"},
      {"raw PART 1", CommandKind::kSend, "PART 1\r\n"},
      {"raw", CommandKind::kSend, "\r\n"},
      {"raw QUIT\\rVERSION 100\\r\\n\\c", CommandKind::kSend, "QUIT\rVERSION 100\r\n"},
      {"raw A\\x00B\\\\", CommandKind::kSend, std::string("A\0B\\\r\n", 6)},
      {"close", CommandKind::kClose, ""},
      {"help", CommandKind::kHelp, ""},
      {"", CommandKind::kNone, ""},
      {"   # a comment", CommandKind::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Command command;
    std::string error;
    ASSERT_EQ(ParseCommand(c.line, &command, &error), 0) << error;
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.wire, c.wire);
  }
}

TEST(CommandParser, AlertsQuitWaitAndExpectFields) {
  Command c;
  std::string error;
  ASSERT_EQ(ParseCommand("alerts off", &c, &error), 0);
  EXPECT_FALSE(c.alertsOn);
  ASSERT_EQ(ParseCommand("quit", &c, &error), 0);
  EXPECT_TRUE(c.quits);
  ASSERT_EQ(ParseCommand("version 100", &c, &error), 0);
  EXPECT_FALSE(c.quits);
  ASSERT_EQ(ParseCommand("wait 0.25", &c, &error), 0);
  EXPECT_EQ(c.kind, CommandKind::kWait);
  EXPECT_EQ(c.timeoutMs, 250u);
  ASSERT_EQ(ParseCommand("expect ENUM 3", &c, &error), 0);
  EXPECT_EQ(c.kind, CommandKind::kExpect);
  EXPECT_EQ(c.prefix, "ENUM");
  EXPECT_EQ(c.timeoutMs, 3000u);
  ASSERT_EQ(ParseCommand("expect GET ICON", &c, &error), 0);
  EXPECT_EQ(c.prefix, "GET ICON");
  EXPECT_EQ(c.timeoutMs, kDefaultExpectMs);
  // A lone number is the keyword, not the time-out.
  ASSERT_EQ(ParseCommand("expect 100", &c, &error), 0);
  EXPECT_EQ(c.prefix, "100");
}

TEST(CommandParser, RefusesMalformedCommands) {
  const char* bad[] = {
      "alert",
      "alert hide 7",
      "alert show Id",
      "alert show =7",
      "alert show Caption=\"open",
      "alert retract",
      "alert retract 1 2",
      "alerts",
      "alerts maybe",
      "alerts on off",
      "version",
      "wait",
      "wait -1",
      "wait 1e3",
      "wait 3601",
      "wait soon",
      "expect",
      "quit now",
      "close 1",
      "raw \\q",
      "raw \\x4",
      "raw a\\cb",
      "raw end\\",
      "frobnicate",
      "frobnicate a b",
      "QUIT",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    Command c;
    std::string error;
    EXPECT_EQ(ParseCommand(line, &c, &error), 1);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace statusd
