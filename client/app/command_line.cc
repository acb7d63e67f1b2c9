#include "client/app/command_line.h"

#include <cstring>

#include "client/base/decimal.h"

namespace pelorin {
namespace {

constexpr size_t kMaxHostInName = 1010;
constexpr size_t kMaxPortInName = 6;

}  // namespace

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
