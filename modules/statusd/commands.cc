// Carries out the commands of a script file and of standard input.
#include <chrono>
#include <fstream>
#include <iostream>

#include "modules/statusd/command_parser.h"
#include "modules/statusd/message_reader.h"
#include "modules/statusd/server.h"
#include "platform/clock.h"

namespace statusd {

namespace {

// Waits for a received header line that begins with the prefix; the lines
// passed over on the way are used up, so each expect looks past the last one.
bool Expect(ServerState& state, const std::string& prefix, uint32_t timeoutMs) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  std::unique_lock<std::mutex> lock(state.receivedLock);
  while (true) {
    while (!state.received.empty()) {
      bool match = state.received.front().compare(0, prefix.size(), prefix) == 0;
      state.received.pop_front();
      if (match) return true;
    }
    uint64_t now = plat::GetTickCount();
    if (state.stop || now >= deadline ||
        state.receivedSignal.wait_for(lock, std::chrono::milliseconds(deadline - now)) ==
            std::cv_status::timeout) {
      return false;
    }
  }
}

void Wait(ServerState& state, uint32_t ms) {
  uint64_t start = plat::GetTickCount();
  while (!state.stop && plat::GetTickCount() - start < ms) {
    uint64_t left = ms - (plat::GetTickCount() - start);
    plat::Sleep(static_cast<uint32_t>(left < 50 ? left : 50));
  }
}

// Gives false, with the reason, when the command failed.
bool Execute(ServerState& state, const Command& command, std::string* error) {
  switch (command.kind) {
    case CommandKind::kNone:
      return true;
    case CommandKind::kHelp:
      Print(state, HelpText());
      return true;
    case CommandKind::kWait:
      Wait(state, command.timeoutMs);
      return true;
    case CommandKind::kExpect:
      if (Expect(state, command.prefix, command.timeoutMs)) return true;
      *error = "expect " + command.prefix + ": nothing within " +
               std::to_string(command.timeoutMs) + " ms";
      return false;
    case CommandKind::kClose:
      CloseClient(state);
      return true;
    case CommandKind::kAlerts:
      state.alertsOn = command.alertsOn;
      [[fallthrough]];
    case CommandKind::kSend: {
      int rc = SendToClient(state, command.wire);
      if (rc == 1) return *error = "no client connected", false;
      if (rc != 0) return *error = "send failed (" + std::to_string(rc) + ")", false;
      Print(state, FormatSent(command.wire));
      return true;
    }
  }
  return true;
}

// Runs one source line by line; false when it ended the server (quit with
// --once) or, for a script, when a command failed.
bool RunSource(ServerState& state, const Options& options, std::istream& in,
               const std::string& name, bool isScript) {
  std::string line;
  int number = 0;
  while (!state.stop && std::getline(in, line)) {
    ++number;
    Command command;
    std::string error;
    bool ok = ParseCommand(line, &command, &error) == 0 && Execute(state, command, &error);
    if (!ok) {
      Print(state, "!! " + name + ":" + std::to_string(number) + ": " + error + "\n");
      if (isScript) {
        state.failed = true;
        return false;
      }
    }
    if (ok && command.quits && options.once) {
      CloseClient(state);
      return false;
    }
  }
  return true;
}

}  // namespace

void RunCommands(ServerState& state, const Options& options, std::istream& input) {
  if (!options.script.empty()) {
    std::ifstream script(options.script, std::ios::binary);
    if (!script) {
      Print(state, "!! cannot read the script " + options.script + "\n");
      state.failed = true;
      return;
    }
    bool goOn = RunSource(state, options, script, options.script, true);
    if (!goOn || options.once) {
      CloseClient(state);
      return;
    }
  }
  RunSource(state, options, input, "stdin", false);
  CloseClient(state);
}

}  // namespace statusd
