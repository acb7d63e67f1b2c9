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
  for (const ResultCode& code : kResultCodes) {
    if (uses[code.number] == 1) continue;
    std::string said = "shares " + std::to_string(code.number) + " with ";
    EXPECT_NE(std::string(code.meaning).find(said), std::string::npos)
        << code.name << " shares its number without saying so";
  }
}

TEST(ResultCodes, TheReadmeListsEveryCode) {
#ifndef PELORIN_README
  GTEST_SKIP() << "the README is checked by the native build";
#else
  std::ifstream file(PELORIN_README);
  ASSERT_TRUE(file) << PELORIN_README;
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  const std::string begin = "<!-- result codes -->\n";
  size_t start = readme.find(begin);
  size_t end = readme.find("<!-- end of result codes -->");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string expected = "| code | name | meaning |\n|---|---|---|\n";
  for (const ResultCode& code : kResultCodes) {
    expected +=
        "| `" + std::to_string(code.number) + "` | `" + code.name + "` | " + code.meaning + " |\n";
  }
  EXPECT_EQ(readme.substr(start + begin.size(), end - start - begin.size()), expected);
#endif
}

}  // namespace
}  // namespace pelorin
