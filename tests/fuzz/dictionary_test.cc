// The receive side's dictionary holds every word the client matches, so that a
// keyword added to the table reaches the fuzzer too.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/protocol/keywords.h"

namespace {

TEST(FuzzDictionary, HoldsEveryKeyword) {
  std::ifstream in(PELORIN_FUZZ_DICTIONARY);
  ASSERT_TRUE(in) << PELORIN_FUZZ_DICTIONARY;
  std::stringstream text;
  text << in.rdbuf();
  for (int i = 0; i < pelorin::kKeywordCount; ++i) {
    std::string entry = std::string("\n\"") + pelorin::KeywordTable[i].text + "\"\n";
    EXPECT_NE(text.str().find(entry), std::string::npos) << pelorin::KeywordTable[i].text;
  }
}

}  // namespace
