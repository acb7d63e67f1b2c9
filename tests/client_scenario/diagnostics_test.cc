// What the client says on standard error: a failed attempt with its reason, its
// code and the next attempt; a connection made and ended; settings it cannot use
// and modules it cannot load, each once; and how much it says at each level.
// Standard output keeps nothing but its trace line.
#include <fstream>

#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

class Diagnostics : public ClientScenario {
 protected:
  // A loopback port where nothing listens: the scripted server's, closed.
  uint16_t ClosedPort() {
    uint16_t port = server.port;
    StopListener(&server);
    return port;
  }

  // A client that takes its server from the settings.
  pt::Child* StartFromSettings() {
    pt::Child* child = StartClient(world, {});
    if (child != nullptr) children.push_back(child);
    return child;
  }
};

TEST_F(Diagnostics, ARefusedConnectionGivesTheReasonTheCodeAndTheNextAttempt) {
  std::string address = Address(ClosedPort());
  auto* client = Start({address});
  std::string line = "Pelorin: cannot connect to " + address +
                     ": Connection refused (kErrConnectFailed, 13); next attempt in 1 s\n";
  ASSERT_TRUE(WaitForErrors(client, line, 2)) << Output(client);
  EXPECT_EQ(pt::ChildOutput(client), "");
}

TEST_F(Diagnostics, AConnectionMadeAndEndedIsSaidWithItsCode) {
  UseTwoPrinters();
  auto* client = Start();
  std::string address = Address(server.port);
  Connection first;
  Connect(&first);
  ASSERT_TRUE(WaitForErrors(client, "Pelorin: connected to " + address + "\n")) << Output(client);
  ASSERT_TRUE(SendBytes(first, "HELLO\r\n"));
  EXPECT_TRUE(WaitPeerClosed(first, kWaitMs));
  CloseConnection(&first);
  Connection second;
  Connect(&second);
  EXPECT_TRUE(WaitForErrors(client, "Pelorin: connection to " + address +
                                        " ended (kErrUnknownCommand, 109); next attempt in 1 s\n"))
      << Output(client);
  ASSERT_TRUE(SendBytes(second, "QUIT\r\n"));
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  std::string errors = pt::ChildErrors(client);
  EXPECT_EQ(Occurrences(errors, "Pelorin: connected to " + address + "\n"), 2u) << errors;
  EXPECT_NE(errors.find("Pelorin: connection to " + address +
                        " ended (kResultOk, 0); the client "
                        "stops\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(pt::ChildOutput(client), "");
}

struct SettingsCase {
  const char* name;
  std::vector<Setting> settings;
  const char* registryText;  // replaces the registry file when not null
  bool removeRegistry;
  std::string line;  // "REGISTRY" stands for the registry file's path
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
  *out << c.name;
}

const std::vector<SettingsCase>& SettingsCases() {
  static const std::vector<SettingsCase> cases = {
      {"PortAsText",
       {Text("ServerPort", "15226")},
       nullptr,
       false,
       "Pelorin: setting ServerPort is a text, not a number; the default 5226 is taken\n"},
      {"PortOutOfRange",
       {Number("ServerPort", 70000)},
       nullptr,
       false,
       "Pelorin: setting ServerPort 70000 is out of range (0 to 65535); its low 16 bits, 4464, "
       "are taken\n"},
      {"TriesAsText",
       {Text("TriesPerTime", "2")},
       nullptr,
       false,
       "Pelorin: setting TriesPerTime is a text, not a number; the default 4 is taken\n"},
      {"ModuleNameAsNumber",
       {Number("UIModuleName", 7)},
       nullptr,
       false,
       "Pelorin: setting UIModuleName is a number, not a text; the default \"orvelpop.dll\" is "
       "taken\n"},
      {"LogLevelOutOfRange",
       {Number("LogLevel", 9)},
       nullptr,
       false,
       "Pelorin: setting LogLevel 9 is out of range (0 to 2); the default 1 is taken\n"},
      {"MissingModule",
       {Text("UIModuleName", "nosuch.dll")},
       nullptr,
       false,
       "nosuch.dll: cannot open shared object file: No such file or directory; alerts are not "
       "shown\n"},
      {"MissingFile",
       {},
       nullptr,
       true,
       "Pelorin: settings file REGISTRY cannot be read: No such file or directory; every setting "
       "takes its default\n"},
      {"KeyPathTypo",
       {},
       "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorn]\n"
       "\"ServerName\"=\"127.0.0.1\"\n",
       false,
       "Pelorin: settings key HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin is not in "
       "REGISTRY; every setting takes its default\n"},
  };
  return cases;
}

class SettingsDiagnostics : public Diagnostics,
                            public ::testing::WithParamInterface<SettingsCase> {};

// Settings are read many times before the first attempt ends: each problem is
// still said once.
TEST_P(SettingsDiagnostics, AreSaidOnceWithTheDefaultTaken) {
  const SettingsCase& c = GetParam();
  ClosedPort();
  UseSettings({Text("ServerName", "127.0.0.1")});
  UseSettings(c.settings);
  if (c.registryText != nullptr) std::ofstream(world.registryFile) << c.registryText;
  if (c.removeRegistry) std::remove(world.registryFile.c_str());
  auto* client = StartFromSettings();
  ASSERT_TRUE(WaitForErrors(client, "; next attempt in ")) << Output(client);
  std::string line = c.line;
  size_t at = line.find("REGISTRY");
  if (at != std::string::npos) line.replace(at, 8, world.registryFile);
  std::string errors = pt::ChildErrors(client);
  EXPECT_EQ(Occurrences(errors, line), 1u) << errors;
  // Nothing else is said about the settings.
  EXPECT_EQ(Occurrences(errors, "Pelorin: setting "), c.line.find("setting ") == 9 ? 1u : 0u)
      << errors;
  EXPECT_EQ(pt::ChildOutput(client), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsDiagnostics, ::testing::ValuesIn(SettingsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct LevelCase {
  const char* name;
  int setting;                    // LogLevel, or -1 for none
  const char* variable;           // PELORIN_LOG, or null
  int level;                      // what the client should say
  std::string silentErrors = "";  // all it says at level 0
};

void PrintTo(const LevelCase& c, std::ostream* out) {
  *out << c.name;
}

class LogLevels : public Diagnostics, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LogLevels, SayWhatTheirLevelAsks) {
  const LevelCase& c = GetParam();
  UseTwoPrinters();
  if (c.setting >= 0) UseSettings({Number("LogLevel", static_cast<uint32_t>(c.setting))});
  if (c.variable != nullptr)
    world.extraEnvironment.push_back(std::string("PELORIN_LOG=") + c.variable);
  auto* client = Start();
  Connection first;
  Connect(&first);
  ASSERT_TRUE(SendBytes(first, "ALERTS_ON_OFF ON\r\n\r\n"));
  if (c.level == 2) {
    EXPECT_TRUE(WaitForErrors(client, "Pelorin: received: ALERTS_ON_OFF ON\n")) << Output(client);
  }
  CloseConnection(&first);
  // The line of the ended connection is written before the client waits to retry.
  Connection second;
  Connect(&second);
  // The second connection's line is written once the connect is done on the
  // client's side, which may be after the server took it.
  if (c.level != 0) WaitForErrors(client, "Pelorin: connected to ", 2);
  std::string errors = pt::ChildErrors(client);
  if (c.level == 0) {
    EXPECT_EQ(errors, c.silentErrors);
  } else {
    EXPECT_EQ(Occurrences(errors, "Pelorin: connected to "), 2u) << errors;
    EXPECT_EQ(Occurrences(errors, "Pelorin: connection to "), 1u) << errors;
  }
  if (c.level == 2) {
    for (const char* header : {"VERSION 100", "LOCALE de-de", "ENUM DEVICE", "GET SYSTRAY_TEXT"})
      EXPECT_NE(errors.find(std::string("Pelorin: sent: ") + header + "\n"), std::string::npos)
          << header << "\n"
          << errors;
    // Headers only: no key lines of a message.
    EXPECT_EQ(errors.find("PrinterName="), std::string::npos) << errors;
  } else {
    EXPECT_EQ(errors.find("Pelorin: sent: "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Pelorin: received: "), std::string::npos) << errors;
  }
  EXPECT_EQ(pt::ChildOutput(client), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LogLevels,
                         ::testing::Values(LevelCase{"Default", -1, nullptr, 1},
                                           LevelCase{"Silent", 0, nullptr, 0},
                                           LevelCase{"Headers", 2, nullptr, 2},
                                           LevelCase{"VariableSaysMore", 0, "2", 2},
                                           LevelCase{"VariableSilences", 2, "0", 0},
                                           LevelCase{"VariableNotANumber", 0, "x", 0,
                                                     "Pelorin: PELORIN_LOG=x is not 0, 1 or 2; "
                                                     "the setting LogLevel is used\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenario
