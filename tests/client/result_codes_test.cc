/*
 * Checks that the result code table agrees with itself and with the two documents that list it.
 * The document tests build the expected listing from kResultCodes and compare it with the text
 * between two marker lines, so a change to the table must be made in both documents, in table
 * order and to the byte. Each of these tests needs a path macro from the build and is skipped
 * without it.
 */
#include "client/base/result_codes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace pelorin {
namespace {

TEST(ResultCodes, NamesAreUniqueAndSharedNumbersSaySo) {
  std::set<std::string> names;
  std::map<int, int> uses;
  for (const ResultCode& code : kResultCodes) {
    EXPECT_TRUE(names.insert(code.name).second) << code.name;
    ++uses[code.number];
  }
  // This needs a second pass because the counts are complete only after the first. When two codes
  // share a number, both meanings must say so, not just the later one.
  for (const ResultCode& code : kResultCodes) {
    if (uses[code.number] == 1) continue;
    std::string said = "shares " + std::to_string(code.number) + " with ";
    EXPECT_NE(std::string(code.meaning).find(said), std::string::npos)
        << code.name << " shares its number without saying so";
  }
}

// The text of FILE between the lines BEGIN and END.
[[maybe_unused]] std::string Between(const char* path, const std::string& begin,
                                     const std::string& end) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << path;
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  size_t start = all.find(begin);
  size_t stop = all.find(end);
  if (start == std::string::npos || stop == std::string::npos || stop < start) {
    ADD_FAILURE() << path << " lacks " << begin << " or " << end;
    return "";
  }
  // Neither marker is part of the result: with BEGIN at 10 and 5 long, and END at 40, this takes
  // 25 characters from 15.
  return all.substr(start + begin.size(), stop - start - begin.size());
}

TEST(ResultCodes, TheReadmeListsEveryCode) {
#ifndef PELORIN_README
  GTEST_SKIP() << "the README is checked by the native build";
#else
  std::string expected = "| code | name | meaning |\n|---|---|---|\n";
  for (const ResultCode& code : kResultCodes) {
    expected +=
        "| `" + std::to_string(code.number) + "` | `" + code.name + "` | " + code.meaning + " |\n";
  }
  EXPECT_EQ(Between(PELORIN_README, "<!-- result codes -->\n", "<!-- end of result codes -->"),
            expected);
#endif
}

TEST(ResultCodes, TheManualPageListsEveryCode) {
#ifndef PELORIN_MANUAL_PAGE
  GTEST_SKIP() << "the manual page is checked by the native build";
#else
  std::string expected;
  for (const ResultCode& code : kResultCodes) {
    std::string number = std::to_string(code.number);
    // The number already carries its own minus, so -3 becomes \-3.
    if (code.number < 0) number = "\\" + number;  // roff's minus sign
    expected += ".TP\n.BR " + number + " \" " + code.name + "\"\n" + code.meaning + "\n";
  }
  EXPECT_EQ(Between(PELORIN_MANUAL_PAGE, ".\\\" result codes\n", ".\\\" end of result codes"),
            expected);
#endif
}

}  // namespace
}  // namespace pelorin
