// The status server: one client connection at a time on a TCP listener, every
// received message printed and answered, and the commands of a script or of
// standard input sent to the client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <istream>
#include <mutex>
#include <string>

#include "platform/net.h"

namespace statusd {

struct Options {
  uint16_t port = 5226;
  uint32_t bindAddress = 0;  // network byte order; 0 means loopback
  bool bindGiven = false;
  std::string script;
  bool once = false;
};

// 0 and the options, 1 with a text saying what is wrong, 2 when help was asked.
int ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);
const char* UsageText();

struct ServerState {
  std::FILE* out = nullptr;
  std::mutex outLock;

  // Guards the client socket and every send, so lines of two messages never mix.
  std::mutex sendLock;
  plat::net::Socket client = plat::net::kInvalidSocket;
  bool closing = false;       // our side is shut down, waiting for the client's close
  uint64_t closingSince = 0;  // tick count of the shutdown

  // Header lines received and not yet passed by an expect.
  std::mutex receivedLock;
  std::condition_variable receivedSignal;
  std::deque<std::string> received;

  std::atomic<bool> stop{false};
  std::atomic<bool> alertsOn{true};
  std::atomic<bool> failed{false};  // a script command failed
  std::atomic<uint16_t> boundPort{0};
};

// Prints a block on the output, flushed at once.
void Print(ServerState& state, const std::string& text);
// Sends bytes to the client: 0, or 1 without a client, or the socket error.
int SendToClient(ServerState& state, const std::string& wire);
// Shuts down our side and waits (bounded) until the connection is gone.
void CloseClient(ServerState& state);
bool HasClient(ServerState& state);

// Serves the listener until state.stop is set. 0, or 1 when the listener could
// not be set up.
int ServeConnections(ServerState& state, const Options& options);

// Runs the commands of the script (if any) and of `input` on the calling thread,
// sets state.stop at the end.
void RunCommands(ServerState& state, const Options& options, std::istream& input);

// The whole server: listener on this thread, commands on a second one. Gives the
// exit code: 0, 1 when the listener failed or a script command failed.
int RunStatusd(const Options& options, std::FILE* out, std::istream& input);

}  // namespace statusd
