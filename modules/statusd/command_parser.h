// The commands a user types on standard input or a script file gives, one per
// line, and the bytes each one puts on the wire.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace statusd {

enum class CommandKind {
  kNone,  // a blank line or a "#" comment
  kSend,  // alert show/retract, version, run, quit, raw: send `wire`
  kAlerts,
  kWait,
  kExpect,
  kClose,
  kHelp,
};

struct Command {
  CommandKind kind = CommandKind::kNone;
  std::string wire;        // kSend, kAlerts: the bytes to send
  bool alertsOn = true;    // kAlerts
  uint32_t timeoutMs = 0;  // kWait: the pause; kExpect: the time-out
  std::string prefix;      // kExpect: what the header line must begin with
  bool quits = false;      // the message is QUIT
};

constexpr uint32_t kDefaultExpectMs = 10000;
constexpr uint32_t kMaxWaitMs = 3600 * 1000;

// 0 and the command, or 1 with a text saying what is wrong.
int ParseCommand(std::string_view line, Command* out, std::string* error);

// Splits "Key=value with \"quotes\"" style arguments: white space separates
// words, double quotes group (\" and \\ inside them), and are dropped.
// False when a quote is not closed.
bool SplitWords(std::string_view text, std::string* error, std::vector<std::string>* words);

const char* HelpText();

}  // namespace statusd
