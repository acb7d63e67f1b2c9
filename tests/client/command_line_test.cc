#include "client/app/command_line.h"

#include <gtest/gtest.h>

namespace pelorin {
namespace {

TEST(CommandLineTest, ParsesTheExamples) {
  struct Case {
    const char* text;
    const char* host;  // null: the settings
    uint16_t port;
    bool startedAuto;
    bool quit;
  } cases[] = {
      {"", nullptr, 0, false, false},
      {"srv:6000", "srv", 6000, false, false},
      {"srv 6000", "srv", 6000, false, false},
      {"srv", nullptr, 0, false, false},
      {":6000", nullptr, 0, false, false},
      {"srv:6000 q", "srv", 6000, false, true},
      {"srv:6000Q", "srv", 6000, false, true},
      {"srv: 6000 q", "srv", 6000, false, false},
      {"q", nullptr, 0, false, false},
      {":q", nullptr, 0, false, true},
      {"/auto", nullptr, 0, true, false},
      {"/auto srv:6000", "srv", 6000, true, false},
      {"srv:70000", "srv", 4464, false, false},
      {"/autostart srv:6000", "srv", 6000, true, false},
      {"/AUTO srv:6000", nullptr, 0, false, false},  // "/AUTO" is taken as the host
      {"srv:-1", "srv", 65535, false, false},
  };
  for (const Case& c : cases) {
    CommandLine parsed = ParseCommandLineText(c.text);
    EXPECT_EQ(parsed.useSettings, c.host == nullptr) << c.text;
    EXPECT_EQ(parsed.host, c.host != nullptr ? c.host : "") << c.text;
    EXPECT_EQ(parsed.port, c.port) << c.text;
    EXPECT_EQ(parsed.startedAuto, c.startedAuto) << c.text;
    EXPECT_EQ(parsed.quit, c.quit) << c.text;
  }
}

TEST(CommandLineTest, SkipAutoSwitchPassesOneSpace) {
  const char* text = "/auto  srv";
  EXPECT_EQ(SkipAutoSwitch(text), text + 6);
  const char* alone = "/auto";
  EXPECT_EQ(SkipAutoSwitch(alone), alone + 5);
  EXPECT_EQ(SkipAutoSwitch("srv /auto"), nullptr);
}

TEST(CommandLineTest, EventNames) {
  EXPECT_EQ(InstanceEventName("localhost", 5226), "0QXPLEXE localhost:5226");
  EXPECT_EQ(InstanceEventName("Srv", 0), "0QXPLEXE Srv:0");
  EXPECT_EQ(ReplyEventName("0QXPLEXE localhost:5226"), "1QXPLEXE localhost:5226");
  std::string longHost(1200, 'h');
  std::string name = InstanceEventName(longHost.c_str(), 65535);
  EXPECT_EQ(name, "0QXPLEXE " + std::string(1010, 'h') + ":65535");
  EXPECT_EQ(name.size(), 1025u);
}

TEST(RetryDelayTest, DefaultSeries) {
  const uint32_t expected[] = {15,  16,  17,  18,  30,  31,  32,   33,   60,   61,  62,
                               63,  120, 121, 122, 123, 240, 241,  242,  243,  480, 481,
                               482, 483, 960, 961, 962, 963, 1920, 1921, 1922, 1923};
  for (uint32_t n = 0; n < 32; ++n)
    EXPECT_EQ(RetryDelay(n, 4, 3600), expected[n]) << n;
  for (uint32_t n = 32; n < 128; ++n)
    EXPECT_EQ(RetryDelay(n, 4, 3600), 3600u) << n;
  // The shift count wraps at 32 steps.
  EXPECT_EQ(RetryDelay(128, 4, 3600), 15u);
  EXPECT_EQ(RetryDelay(131, 4, 3600), 18u);
  EXPECT_EQ(RetryDelay(132, 4, 3600), 30u);
}

TEST(RetryDelayTest, SettingEdges) {
  struct Case {
    uint32_t n, tries, maxTime, delay;
  } cases[] = {
      {0, 4, 0, 0},  // MaxTime 0: no pause
      {5, 4, 0, 0},
      {0, 0, 3600, 15},  // TriesPerTime 0 counts as 1
      {1, 0, 3600, 30},
      {3, 1, 3600, 120},
      {31, 1, 0xFFFFFFFFu, 15u << 31},
      {30, 1, 0xFFFFFFFFu, 15u << 30},  // bits beyond the 32nd are lost
      {2, 1, 0xFFFFFFFFu, 60},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RetryDelay(c.n, c.tries, c.maxTime), c.delay) << c.n << " " << c.tries;
  }
}

}  // namespace
}  // namespace pelorin

namespace {

// The first word that starts with "-" decides; a host never does.
TEST(EarlyRequests, HelpVersionOrARefusalComeFromTheFirstOptionWord) {
  using pelorin::EarlyRequest;
  struct Case {
    const char* text;
    EarlyRequest request;
    const char* option;
  } cases[] = {
      {"", EarlyRequest::kNone, ""},
      {"/auto srv:6000 q", EarlyRequest::kNone, ""},
      {"--help", EarlyRequest::kHelp, ""},
      {"-h", EarlyRequest::kHelp, ""},
      {"/auto  --help", EarlyRequest::kHelp, ""},
      {"--version", EarlyRequest::kVersion, ""},
      {"srv:6000 -V", EarlyRequest::kVersion, ""},
      {"-H", EarlyRequest::kUnknownOption, "-H"},
      {"--helpme", EarlyRequest::kUnknownOption, "--helpme"},
      {"srv:6000\t-q --help", EarlyRequest::kUnknownOption, "-q"},
      {"srv: -6000", EarlyRequest::kUnknownOption, "-6000"},
      {"-", EarlyRequest::kUnknownOption, "-"},
  };
  for (const Case& c : cases) {
    std::string option;
    EXPECT_EQ(pelorin::EarlyRequestOf(c.text, &option), c.request) << c.text;
    EXPECT_EQ(option, c.option) << c.text;
  }
#ifdef _WIN32
  EXPECT_EQ(pelorin::EarlyRequestOf("/?", nullptr), EarlyRequest::kHelp);
#else
  EXPECT_EQ(pelorin::EarlyRequestOf("/?", nullptr), EarlyRequest::kNone);
#endif
}

}  // namespace
