// Runs the built statusd with a script against a client made of a plain socket in
// the test, and checks the bytes it puts on the wire.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "modules/statusd/replies.h"
#include "platform/clock.h"
#include "platform/filesys.h"
#include "platform/net.h"
#include "platform/testing/child.h"

namespace statusd {
namespace {

// The Windows C library writes text-mode line ends on standard output.
std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

namespace net = plat::net;
namespace testing = plat::testing;

constexpr uint32_t kStartMs = 15000;
constexpr uint32_t kIoMs = 10000;

std::string StatusdPath() {
  return STATUSD_PATH;
}

std::string WriteScript(const std::string& name, const std::string& text) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// The port statusd prints once it listens, or 0 when it does not within the time.
uint16_t ListeningPort(testing::Child* child) {
  const std::string marker = "== listening on 127.0.0.1:";
  auto listening = [&](const std::string& out) {
    size_t at = out.find(marker);
    return at != std::string::npos && out.find('\n', at) != std::string::npos;
  };
  if (!testing::WaitChildOutput(child, listening, kStartMs)) return 0;
  std::string out = testing::ChildOutput(child);
  return static_cast<uint16_t>(std::stoi(out.substr(out.find(marker) + marker.size())));
}

// Receives until *got holds `count` bytes, or the server closed (count 0 waits
// for that), bounded by the time. False when the server closed.
bool Receive(net::Socket s, std::string* got, size_t count) {
  uint64_t start = plat::GetTickCount();
  while ((count == 0 || got->size() < count) && plat::GetTickCount() - start < kIoMs) {
    if (net::WaitReadable(s, 100) != 1) continue;
    char buffer[2048];
    int n = net::Recv(s, buffer, sizeof buffer);
    if (n <= 0) return false;
    got->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool SendAll(net::Socket s, const std::string& bytes) {
  return net::Send(s, bytes.data(), static_cast<int>(bytes.size())) ==
         static_cast<int>(bytes.size());
}

class StatusdRun : public ::testing::Test {
 protected:
  void SetUp() override {
    uint16_t version;
    ASSERT_EQ(net::Startup(0x0202, &version), 0);
  }
  void TearDown() override {
    if (child_ != nullptr) testing::ReleaseChild(child_);
    net::Cleanup();
  }
  testing::Child* Start(const std::string& script) {
    testing::ChildSpec setup;
    setup.argv = {StatusdPath(), "--port", "0", "--script", script, "--once"};
    child_ = testing::StartChild(setup);
    return child_;
  }
  testing::Child* child_ = nullptr;
};

TEST_F(StatusdRun, AnswersRequestsAndSendsTheScriptsCommands) {
  std::string script = WriteScript("statusd_run_test.script",
                                   "# waits for the client, then an alert and the switch\n"
                                   "expect GET SYSTRAY_TEXT 10\n"
                                   "alert show Id=7 Severity=ERROR NotifyBy=POP-UP "
                                   "PrinterName=Office DriverName=\"Laser 5\" "
                                   "ShortDescription=\"Paper jam\" Caption=\n"
                                   "expect GET ICON 10\n"
                                   "alerts off\n"
                                   "expect GET ALERTS_ON_OFF 10\n"
                                   "run notepad.exe a.txt\n"
                                   "quit\n");
  ASSERT_NE(Start(script), nullptr);
  uint16_t port = ListeningPort(child_);
  ASSERT_NE(port, 0) << testing::ChildOutput(child_) << testing::ChildErrors(child_);

  net::Socket s = net::OpenTcpSocket();
  ASSERT_NE(s, net::kInvalidSocket);
  ASSERT_EQ(net::Connect(s, net::LoopbackAddress(), net::HostToNet16(port)), 0);
  const std::string alert =
      "ALERT SHOW\r\nId=7\r\nSeverity=ERROR\r\nNotifyBy=POP-UP\r\nPrinterName=Office\r\n"
      "DriverName=Laser 5\r\nShortDescription=Paper jam\r\nCaption=\r\n\r\n";
  std::string expected = SysTrayTextReply() + alert;
  std::string got;
  // The opening of a client, the device list split across two sends.
  ASSERT_TRUE(SendAll(s, "VERSION 100\r\n\r\nGET SYSTRAY_TEXT\r\n\r\nENUM DEVICE\r\nPrinter"));
  ASSERT_TRUE(SendAll(s, "Name=Office\r\nENUM DEVICE\r\nPrinterName=Hall\r\n\r\n"));
  EXPECT_TRUE(Receive(s, &got, expected.size()));
  EXPECT_EQ(got, expected);

  // The switch is sent after the icon, and the answer to GET follows it.
  ASSERT_TRUE(SendAll(s, "GET ICON\r\nType=BMP\r\nDriverName=Laser 5\r\n\r\n"));
  expected += IconReply("Laser 5") + "ALERTS_ON_OFF OFF\r\n";
  EXPECT_TRUE(Receive(s, &got, expected.size()));
  EXPECT_EQ(got, expected);
  ASSERT_TRUE(SendAll(s, "GET ALERTS_ON_OFF\r\n\r\n"));
  expected += "ALERTS_ON_OFF OFF\r\nAPPNAMENPARAMS notepad.exe a.txt\r\nQUIT\r\n";
  // After QUIT the server shuts its side down and waits for the client's close.
  EXPECT_FALSE(Receive(s, &got, 0));
  EXPECT_EQ(got, expected);
  net::CloseSocket(s);

  ASSERT_TRUE(testing::WaitChild(child_, kIoMs));
  EXPECT_EQ(testing::ChildExitCode(child_), 0);
  std::string out = WithoutCarriageReturns(testing::ChildOutput(child_));
  for (const char* block :
       {"<- VERSION 100\n", "<- GET SYSTRAY_TEXT\n",
        "<- ENUM DEVICE\n     PrinterName=Office\n<+ ENUM DEVICE\n"
        "     PrinterName=Hall\n",
        "<- GET ICON\n     Type=BMP\n     DriverName=Laser 5\n", "-> ALERT SHOW\n     Id=7\n",
        "-> QUIT\n", "== connection closed (by the client)\n"}) {
    EXPECT_NE(out.find(block), std::string::npos) << block << "\nin:\n" << out;
  }
}

TEST_F(StatusdRun, ScriptFailureEndsWithExitCodeOne) {
  std::string script =
      WriteScript("statusd_fail_test.script", "expect NOTHING 0.2\nalert show Id=1\n");
  ASSERT_NE(Start(script), nullptr);
  ASSERT_TRUE(testing::WaitChild(child_, kStartMs));
  EXPECT_EQ(testing::ChildExitCode(child_), 1);
  std::string out = WithoutCarriageReturns(testing::ChildOutput(child_));
  EXPECT_NE(out.find("expect NOTHING: nothing within 200 ms"), std::string::npos) << out;
  EXPECT_EQ(out.find("-> ALERT SHOW"), std::string::npos) << out;
}

}  // namespace
}  // namespace statusd
