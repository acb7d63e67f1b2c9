#include <gtest/gtest.h>

#include "platform/error_text.h"

// The C library's texts for the errno values the Windows codes stand for.
TEST(ErrorTextPosix, TheCLibrarysTextForTheMatchingErrno) {
  EXPECT_EQ(plat::SystemErrorText(2), "No such file or directory");
  EXPECT_EQ(plat::SystemErrorText(5), "Permission denied");
  EXPECT_EQ(plat::SystemErrorText(234), "Value too large for defined data type");
}
