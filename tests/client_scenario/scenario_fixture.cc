#include "tests/client_scenario/scenario_fixture.h"

#include "platform/testing/events_dir_for_testing.h"
#include "platform/testing/window_message.h"

namespace scenario {
namespace pt = plat::testing;

PrinterFile Alpha() {
  return PrinterFile{"Alpha", "Alpha Driver", "IP_10.0.0.5", "0x8", "0", "0"};
}

PrinterFile Beta() {
  return PrinterFile{"Beta", "Beta Driver", "socket://127.0.0.1:9101", "0", "0x1", "0"};
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

bool WaitForErrors(pt::Child* child, const std::string& text, size_t count) {
  return pt::WaitChildErrors(
      child, [&](const std::string& errors) { return Occurrences(errors, text) >= count; },
      kWaitMs);
}

std::string OtherThanConnectionLines(const std::string& errors) {
  static const char* const kConnectionLines[] = {
      "Pelorin: connected to ", "Pelorin: connection to ", "Pelorin: cannot connect to "};
  std::string others;
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    end = end == std::string::npos ? errors.size() : end + 1;
    std::string line = errors.substr(start, end - start);
    bool connection = false;
    for (const char* prefix : kConnectionLines)
      connection = connection || line.rfind(prefix, 0) == 0;
    if (!connection) others += line;
    start = end;
  }
  return others;
}

void ClientScenario::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Short: the hidden window's socket path below the events directory must fit
  // the 108 bytes of a Unix socket address, or the client runs without a window.
  std::string tag = std::string(info->name()).substr(0, 16);
  for (char& ch : tag) {
    if (ch == '/') ch = '-';
  }
  world = MakeWorld(tag);
  ASSERT_FALSE(world.dir.empty());
  ASSERT_TRUE(StartListener(&server));
  // The close's drain and the hold of a query are cut short; the tests of those
  // waits take them back to their defaults.
  settings = {Text("Locale", "de-de"), Number("TriesPerTime", 1), Number("MaxTime", 1),
              Number("CloseDrainMs", kShortDrainMs), Number("QueryHoldMs", kShortHoldMs)};
  WriteSettings(world, settings);
}

void ClientScenario::TearDown() {
  for (pt::Child* child : children)
    pt::ReleaseChild(child);
  children.clear();
  StopListener(&server);
  if (!HasFailure()) RemoveWorld(world);
}

void ClientScenario::UseSettings(const std::vector<Setting>& changes) {
  for (const Setting& change : changes) {
    bool replaced = false;
    for (Setting& s : settings) {
      if (s.name == change.name) {
        s = change;
        replaced = true;
      }
    }
    if (!replaced) settings.push_back(change);
  }
  WriteSettings(world, settings);
}

void ClientScenario::UseDefault(const std::string& name) {
  std::erase_if(settings, [&](const Setting& s) { return s.name == name; });
  WriteSettings(world, settings);
}

void ClientScenario::UseTwoPrinters() {
  WritePrinter(world, Alpha());
  WritePrinter(world, Beta());
  WriteDefaultPrinter(world, "Alpha,winspool,IP_10.0.0.5");
}

pt::Child* ClientScenario::Start(std::vector<std::string> args) {
  if (args.empty()) args = {Address(server.port)};
  pt::Child* child = StartClient(world, args);
  EXPECT_NE(child, nullptr) << "Pelorin could not be started";
  if (child != nullptr) children.push_back(child);
  return child;
}

void ClientScenario::Connect(Connection* connection, Opening* opening) {
  ASSERT_TRUE(AcceptWithin(server, connection, kWaitMs)) << "the client did not connect";
  Opening local;
  ASSERT_TRUE(ReadOpening(*connection, opening != nullptr ? opening : &local))
      << "no complete opening sequence";
}

int ClientScenario::WaitExit(pt::Child* child, uint32_t timeoutMs) {
  if (child == nullptr || !pt::WaitChild(child, timeoutMs)) return -1;
  return pt::ChildExitCode(child);
}

std::string ClientScenario::Output(pt::Child* child) {
  if (child == nullptr) return "(no child)";
  return "stdout:\n" + pt::ChildOutput(child) + "\nstderr:\n" + pt::ChildErrors(child);
}

void WindowScenario::SetUp() {
  ClientScenario::SetUp();
  plat::posix::SetEventsDirectoryForTesting(world.eventsDir);
}

void WindowScenario::TearDown() {
  ClientScenario::TearDown();
  pt::StopSystemBus(bus);
  bus = nullptr;
  plat::posix::SetEventsDirectoryForTesting("");
}

void WindowScenario::UseSystemBus(bool withLogind) {
  std::string failure;
  bus = pt::StartSystemBus(world.dir, withLogind, &failure);
  ASSERT_NE(bus, nullptr) << failure;
  world.extraEnvironment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + pt::SystemBusAddress(bus));
}

bool WindowScenario::WaitForOwnWindow(pt::Child* child, uint32_t timeoutMs) {
  std::string file =
      std::string("window.") + kWindowClass + "@" + std::to_string(pt::ChildProcessId(child));
  return pt::WaitForFile(world.eventsDir + "/" + file, timeoutMs);
}

intptr_t WindowScenario::SendToWindowOf(pt::Child* child, uint32_t message, uintptr_t wParam) {
  intptr_t result = -999;
  pt::SendProcessWindowMessage(kWindowClass, pt::ChildProcessId(child), message, wParam, 0, &result,
                               kWaitMs);
  return result;
}

}  // namespace scenario
