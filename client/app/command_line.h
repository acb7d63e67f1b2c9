// The client's command line ("/auto", the server's host and port, the quit option),
// the names of the single-instance events, and the back-off between attempts.
#pragma once

#include <cstdint>
#include <string>

namespace pelorin {

struct CommandLine {
  std::string host;
  uint16_t port = 0;
  bool startedAuto = false;
  bool quit = false;
  // The text gave no usable address (empty host or port 0): host and port are
  // those of the settings.
  bool useSettings = false;
};

// What the command line asks for before the client does anything at all: its
// usage or version (printed, and the program ends without looking for a running
// client), or a refusal of an option it does not know (a host never starts with
// "-"). Options are the words --help, -h, --version, -V (and /? on Windows);
// the first word that starts with "-" decides.
enum class EarlyRequest { kNone, kHelp, kVersion, kUnknownOption };
EarlyRequest EarlyRequestOf(const char* text, std::string* option);

// Prints what the request asks for (help and version on standard output, the
// refusal and a usage line on standard error) and gives the exit code: kResultOk,
// or kErrUnknownOption for the refusal; kNone prints nothing.
int AnswerEarlyRequest(EarlyRequest request, const std::string& option);

// The position after the "/auto" word and the one white-space byte after it, or
// null when the text does not begin with "/auto".
const char* SkipAutoSwitch(const char* text);

// The command line alone: with useSettings set, host and port are left empty and 0.
CommandLine ParseCommandLineText(const char* text);
// The same, with the ServerName and ServerPort settings read when needed.
CommandLine ParseCommandLine(const char* text);

// "0QXPLEXE " + host (at most 1010 bytes) + ":" + port in decimal.
std::string InstanceEventName(const char* host, uint16_t port);
// The instance event's name with its first byte increased by one.
std::string ReplyEventName(const std::string& instanceEventName);

// Seconds to wait before attempt n + 1: 15 doubled every triesPerTime attempts,
// plus the attempt's place in its step, at most maxTime. A triesPerTime of 0
// counts as 1.
uint32_t RetryDelay(uint32_t n, uint32_t triesPerTime, uint32_t maxTime);

}  // namespace pelorin
