// Calls the recording module's entry points and reads back its log.
#include "modules/alert_ui_interface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/module_handle.h"
#include "platform/process.h"
#include "platform/wait.h"

// The records' 16-bit text type is the module's (wchar_t on Windows).
#define TXT(s) reinterpret_cast<const pl_char16*>(u##s)

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RecordUi : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test cases run side by side in separate processes: each needs its own place.
    dir_ = fs::temp_directory_path() / ("recordui_test_" + std::to_string(std::random_device{}()) +
                                        "_" + std::to_string(plat::GetTickCount()));
    fs::create_directories(dir_);
    log_ = dir_ / "calls.log";
    end_ = dir_ / "end";
    plat::SetEnvVar("RECORDUI_LOG", log_.string().c_str());
    plat::SetEnvVar("RECORDUI_END", end_.string().c_str());
    plat::SetEnvVar("RECORDUI_DIALOG", "0");
    plat::SetEnvVar("RECORDUI_SHUTDOWN_RESULT", "0");
  }
  void TearDown() override {
    plShutdown();
    for (const char* name :
         {"RECORDUI_LOG", "RECORDUI_END", "RECORDUI_DIALOG", "RECORDUI_SHUTDOWN_RESULT"}) {
      plat::SetEnvVar(name, nullptr);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_, log_, end_;
};

TEST_F(RecordUi, WritesEveryFieldOfAnAlert) {
  const unsigned char icon[20] = {'B', 'M', 1,  2,  3,  4,  5,  6,  7,  8,
                                  9,   10,  11, 12, 13, 14, 15, 16, 17, 18};
  AlertRecord a{};
  a.severity = PL_SEVERITY_ERROR;
  a.isError = 1;
  a.popUp = 1;
  a.printerName = TXT("Office \"A\"");
  a.driverName = TXT("Laser \u00e9 \U0001F5A8");  // two-byte and surrogate-pair characters
  a.shortDescription = TXT("Paper jam");
  a.longDescription = TXT("");
  a.helpUrl = TXT("http://help/");
  a.iconLength = sizeof icon;
  a.iconBytes = icon;
  a.alertId = 7;
  plShow(7, &a);
  plRetract(7);
  plChangeSysTrayIcon(0);

  std::string log = ReadAll(log_);
  EXPECT_EQ(log,
            "plShow id=7 alert={severity=0 isError=1 popUp=1 sysTray=0 reserved=0 "
            "printerName=\"Office \\\"A\\\"\" driverName=\"Laser \xC3\xA9 \xF0\x9F\x96\xA8\" "
            "portName=null shortDescription=\"Paper jam\" longDescription=\"\" "
            "alertUrlText=null alertUrl=null suppliesStatusUrlText=null suppliesStatusUrl=null "
            "orderSuppliesUrlText=null orderSuppliesUrl=null deviceStatusUrlText=null "
            "deviceStatusUrl=null helpUrlText=null helpUrl=\"http://help/\" caption=null "
            "severityText=null iconLength=20 "
            "iconBytes=fnv1a32:1c1daeeb,head:424d0102030405060708090a0b0c0d0e alertId=7 "
            "blockBuffer=null} -> 0\n"
            "plRetract id=7 -> 0\n"
            "plChangeSysTrayIcon on=0 -> 0\n");
}

TEST_F(RecordUi, EndHandleIsSignalledOnceTheEndFileExists) {
  SysTrayTextRecord t{};
  t.size = sizeof t;
  t.hoverText = TXT("Printer status");
  t.okButtonText = TXT("&Yup");
  EXPECT_EQ(plStartupDialog(&t), 0);
  intptr_t value = plInit(&t);
  ASSERT_GT(value, 0);
  // A second plInit while the UI runs keeps its handle.
  EXPECT_EQ(plInit(&t), value);

  plat::ScopedModuleWaitable h(plat::WrapModuleHandle(value));
  ASSERT_TRUE(h);
  EXPECT_EQ(plat::WaitForSingleObject(h.get(), 200), plat::kWaitTimeout);
  std::ofstream(end_).put('x');
  EXPECT_EQ(plat::WaitForSingleObject(h.get(), 5000), plat::kWaitObject0);
  // It stays signalled: the client may wait on it again before it shuts the UI down.
  EXPECT_EQ(plat::WaitForSingleObject(h.get(), 0), plat::kWaitObject0);
  h.reset();
  EXPECT_EQ(plShutdown(), 0);

  std::string log = ReadAll(log_);
  // Appended rather than prepended to: GCC 12 sees an overlap that is not there
  // in const char* + std::string&&.
  std::string tray = "tray={size=";
  tray += std::to_string(sizeof t) +
          " hoverText=\"Printer status\" defaultUrl=null menuTurnOnAlertsText=null "
          "menuTurnOffAlertsText=null menuTurnOnAlertsUrl=null "
          "menuTurnOffAlertsUrl=null menuOpen=null menuExit=null dialogCaption=null "
          "dialogQuery=null dialogYes=null dialogNo=null dialogNoInfo=null "
          "okButtonText=\"&Yup\" cancelButtonText=null}";
  EXPECT_EQ(log, "plStartupDialog " + tray + " -> 0\nplInit " + tray + " -> handle\nplInit " +
                     tray + " -> handle\nplShutdown -> 0\n");
}

TEST_F(RecordUi, DefaultsWithoutSettings) {
  plat::SetEnvVar("RECORDUI_DIALOG", nullptr);
  plat::SetEnvVar("RECORDUI_SHUTDOWN_RESULT", nullptr);
  plat::SetEnvVar("RECORDUI_END", nullptr);
  EXPECT_EQ(plStartupDialog(nullptr), -1);
  intptr_t value = plInit(nullptr);
  ASSERT_GT(value, 0);
  plat::ScopedModuleWaitable h(plat::WrapModuleHandle(value));
  ASSERT_TRUE(h);
  EXPECT_EQ(plat::WaitForSingleObject(h.get(), 100), plat::kWaitTimeout);
  h.reset();
  EXPECT_EQ(plShutdown(), 1);
  plShow(3, nullptr);
  EXPECT_EQ(ReadAll(log_),
            "plStartupDialog tray=null -> -1\nplInit tray=null -> handle\nplShutdown -> 1\n"
            "plShow id=3 alert=null -> 0\n");
}

}  // namespace
