#include <gtest/gtest.h>

#include <string>

#include "platform/error_text.h"

// The system's texts come with their own line end.
TEST(ErrorTextWin, TheSystemsTextEndsWithItsLineEnd) {
  std::string text = plat::SystemErrorText(2);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}
