#include <gtest/gtest.h>

#include "launcher/debug_log.h"
#include "launcher/jre_location.h"
#include "platform/error_text.h"

namespace {

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    quillet::resetLogState();
    quillet::logState().capture = &log_;
  }
  void TearDown() override { quillet::resetLogState(); }
  std::string log_;
};

TEST_F(DebugLog, LinesInTheirFormats) {
  quillet::logState().debugMode = true;
  quillet::logNumber("Retrieving JRE path from registry, try #", 0);
  quillet::logNumber("n", -2147483647 - 1);
  quillet::logLine("");
  quillet::logLine(static_cast<const char*>(nullptr));
  quillet::logLine("100% %s %d");
  quillet::logSystemError("FAILED! - lRegResult for Open Key", 2);
  quillet::logSystemError("no text", 0x7ffffff0);
  quillet::logSystemError(nullptr, -5);
  EXPECT_EQ(log_,
            "Retrieving JRE path from registry, try # >>0<<\n"
            "n >>-2147483648<<\n"
            "\n"
            "\n"
            "100% %s %d\n"
            "FAILED! - lRegResult for Open Key {2}: " +
                plat::SystemErrorText(2) +
                "\n"
                "no text {2147483632}: \n"
                " {-5}: " +
                plat::SystemErrorText(static_cast<uint32_t>(-5)) + "\n");
  EXPECT_FALSE(plat::SystemErrorText(2).empty());
}

TEST_F(DebugLog, NothingWithoutDebugMode) {
  quillet::logLine("x");
  quillet::logNumber("x", 1);
  quillet::logSystemError("x", 2);
  quillet::getQuilletJREPath("SOFTWARE\\No\\Such\\Key", "v", "");
  EXPECT_EQ(log_, "");
}

}  // namespace
