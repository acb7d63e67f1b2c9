#include "client/app/command_line.h"

#include <cstdio>
#include <cstring>

#include "client/base/decimal.h"
#include "client/base/result_codes.h"
#include "platform/filesys.h"

namespace pelorin {
namespace {

constexpr size_t kMaxHostInName = 1010;
constexpr size_t kMaxPortInName = 6;

constexpr const char kUsageLine[] =
    "Usage: Pelorin [/auto] [HOST[:PORT] | HOST PORT] [q]\n"
    "       Pelorin --help | --version\n";
constexpr const char kHelpText[] =
    "Reports this machine's printers and their queues to the status server and\n"
    "shows its alerts. Without HOST and PORT the ServerName and ServerPort settings\n"
    "are used (localhost and 5226 by default). A client already running for the same\n"
    "server gives way to this one.\n"
    "  /auto              started at logon (first word only)\n"
    "  q                  after HOST:PORT: stop the client serving that server, then end\n";
constexpr const char kVersionHelp[] = "  -V, --version      print the version and exit\n";

void PrintHelp() {
  std::string words = "-h, --help";
  if (*plat::HelpSwitch() != '\0') words += std::string(", ") + plat::HelpSwitch();
  std::fputs(kUsageLine, stdout);
  std::fputs(kHelpText, stdout);
  std::fprintf(stdout, "  %-19sprint this help and exit\n", words.c_str());
  std::fputs(kVersionHelp, stdout);
}

}  // namespace

EarlyRequest EarlyRequestOf(const char* text, std::string* option) {
  if (text == nullptr) return EarlyRequest::kNone;
  while (*text != '\0') {
    while (IsCSpace(*text))
      ++text;
    const char* end = text;
    while (*end != '\0' && !IsCSpace(*end))
      ++end;
    std::string word(text, end);
    text = end;
    if (*plat::HelpSwitch() != '\0' && word == plat::HelpSwitch()) return EarlyRequest::kHelp;
    if (word.empty() || word[0] != '-') continue;
    if (word == "--help" || word == "-h") return EarlyRequest::kHelp;
    if (word == "--version" || word == "-V") return EarlyRequest::kVersion;
    if (option != nullptr) *option = word;
    return EarlyRequest::kUnknownOption;
  }
  return EarlyRequest::kNone;
}

int AnswerEarlyRequest(EarlyRequest request, const std::string& option) {
  switch (request) {
    case EarlyRequest::kNone:
      return kResultOk;
    case EarlyRequest::kHelp:
      PrintHelp();
      std::fflush(stdout);
      return kResultOk;
    case EarlyRequest::kVersion:
      std::fputs("Pelorin " PELORIN_VERSION "\n", stdout);
      std::fflush(stdout);
      return kResultOk;
    case EarlyRequest::kUnknownOption:
      std::fprintf(stderr, "Pelorin: unknown option %s\n", option.c_str());
      std::fputs(kUsageLine, stderr);
      std::fflush(stderr);
      return kErrUnknownOption;
  }
  return kResultOk;
}

const char* SkipAutoSwitch(const char* text) {
  if (text == nullptr || std::strncmp(text, "/auto", 5) != 0) return nullptr;
  while (*text != '\0' && !IsCSpace(*text))
    ++text;
  if (*text != '\0') ++text;
  return text;
}

CommandLine ParseCommandLineText(const char* text) {
  CommandLine parsed;
  if (text == nullptr) text = "";
  if (const char* rest = SkipAutoSwitch(text)) {
    parsed.startedAuto = true;
    text = rest;
  }
  const char* hostEnd = text;
  while (*hostEnd != '\0' && *hostEnd != ':' && !IsCSpace(*hostEnd))
    ++hostEnd;
  parsed.host.assign(text, hostEnd);
  text = *hostEnd != '\0' ? hostEnd + 1 : hostEnd;

  parsed.port = static_cast<uint16_t>(static_cast<uint32_t>(ReadDecimal(text)) & 0xFFFF);
  // Only digits standing right here are passed over, not a sign or space before them.
  while (IsCDigit(*text))
    ++text;
  while (IsCSpace(*text))
    ++text;
  parsed.quit = *text == 'q' || *text == 'Q';

  if (parsed.host.empty() || parsed.port == 0) {
    parsed.useSettings = true;
    parsed.host.clear();
    parsed.port = 0;
  }
  return parsed;
}

std::string InstanceEventName(const char* host, uint16_t port) {
  std::string name = "0QXPLEXE ";
  name.append(host, strnlen(host, kMaxHostInName));
  name += ':';
  name += std::to_string(port).substr(0, kMaxPortInName);
  return name;
}

std::string ReplyEventName(const std::string& instanceEventName) {
  std::string reply = instanceEventName;
  if (!reply.empty()) reply[0] = static_cast<char>(reply[0] + 1);
  return reply;
}

uint32_t RetryDelay(uint32_t n, uint32_t triesPerTime, uint32_t maxTime) {
  uint32_t tries = triesPerTime != 0 ? triesPerTime : 1;
  uint32_t step = n / tries;
  uint32_t place = n % tries;
  uint32_t delay = (15u << (step % 32)) + place;
  return delay < maxTime ? delay : maxTime;
}

}  // namespace pelorin
