// A spool directory, an events directory and a registry file for one test, and
// the printer monitoring returned to its start afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/app/client_state.h"
#include "client/app/printer_reports.h"
#include "client/app/wait_set.h"
#include "client/printers/inventory.h"
#include "client/printers/printer_poll.h"
#include "client/printers/queue_watcher.h"
#include "client/base/text_conversion.h"
#include "platform/testing/spooler_for_testing.h"
#include "tests/platform/temp_spool_dir.h"
#include "tests/printers/env_var.h"
#include "tests/printers/settings_fixture.h"

class PrintersTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ASSERT_TRUE(spool_.honoured());
    // Made here, as a user's is by the programs before: a named event in a
    // directory made just now first waits for holders to come back.
    std::filesystem::path events = spool_.root() / "events";
    std::filesystem::create_directory(events);
    std::filesystem::permissions(events, std::filesystem::perms::owner_all);
    events_ = std::make_unique<ScopedEnvVar>("PELORIN_EVENTS_DIR", events.string().c_str());
    platform_ = std::make_unique<ScopedEnvVar>("PELORIN_PLATFORM", nullptr);
    pelorin::ResetInventoryStateForTesting();
  }
  void TearDown() override {
    pelorin::ResetClientForTesting();
    platform_.reset();
    events_.reset();
    SettingsTest::TearDown();
  }

  void Use9x() {
    platform_.reset();
    platform_ = std::make_unique<ScopedEnvVar>("PELORIN_PLATFORM", "9x");
    pelorin::ResetInventoryStateForTesting();
  }

  // Writes NAME.printer (file names sort as the spooler's order).
  void WritePrinter(const std::string& file, const std::string& name, const std::string& port,
                    const std::string& extra = "", const std::string& driver = "Driver") {
    spool_.Replace(spool_.Printer(file + ".printer"),
                   "name=" + name + "\ndriver=" + driver + "\nport=" + port + "\n" + extra);
  }
  void RemovePrinter(const std::string& file) {
    std::filesystem::remove(spool_.Printer(file + ".printer"));
  }
  void WriteDefault(const std::string& entry) {
    spool_.Replace(spool_.root() / "default", entry + "\n");
  }

  TempSpoolDir spool_;

 private:
  std::unique_ptr<ScopedEnvVar> events_;
  std::unique_ptr<ScopedEnvVar> platform_;
};

// The UTF-8 of a text, or "<null>" for a missing one.
inline std::string Utf8(const char16_t* text) {
  if (text == nullptr) return "<null>";
  pelorin::Utf8Text bytes = pelorin::Utf16ToUtf8(text);
  return bytes ? std::string(bytes.get()) : std::string("<no memory>");
}

// A built list, released at the end of the scope.
struct BuiltList {
  const pelorin::PrinterRecord& operator[](uint32_t i) const { return list->records[i]; }
  pelorin::OwnedPrinterList list = pelorin::BuildPrinterList();
  uint32_t count = list != nullptr ? list->count : 0;
};
