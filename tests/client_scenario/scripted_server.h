// A scripted status server inside the test process: a loopback listener, the
// client's messages read into structured form, scripted bytes sent back, and every
// wait bounded so that a broken client fails a test instead of hanging it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net.h"

namespace scenario {

inline constexpr uint32_t kWaitMs = 10000;

// One message from the client: its header line and the lines up to its empty line
// (for ENUM the later "ENUM DEVICE" lines too), without line ends, and the exact
// bytes it came in.
struct Message {
  std::string header;
  std::vector<std::string> lines;
  std::string raw;
};

// The groups of an ENUM message, each one header line and its key lines.
std::vector<std::vector<std::string>> EnumGroups(const Message& message);
// The value of the first "KEY=" line, or "<none>".
std::string KeyValue(const Message& message, const std::string& key);
std::string KeyValue(const std::vector<std::string>& lines, const std::string& key);

struct Listener {
  plat::net::Socket socket = plat::net::kInvalidSocket;
  uint16_t port = 0;
};

struct Connection {
  plat::net::Socket socket = plat::net::kInvalidSocket;
  std::string pending;  // received, not yet taken as messages
  bool peerClosed = false;
};

// Listens on 127.0.0.1 on a free port.
bool StartListener(Listener* listener);
void StopListener(Listener* listener);
// A client's connection within the time; false when none came.
bool AcceptWithin(Listener& listener, Connection* connection, uint32_t timeoutMs);
// True when a connection attempt waits to be accepted within the time.
bool ConnectionPending(Listener& listener, uint32_t timeoutMs);

void CloseConnection(Connection* connection);
bool SendBytes(Connection& connection, const std::string& bytes);
// One whole message within the time; false on time-out or when the client closed.
bool ReadMessage(Connection& connection, Message* message, uint32_t timeoutMs);
// Reads messages until one whose header is the given one; the ones before it are
// appended to *skipped when given.
bool ReadUntilHeader(Connection& connection, const std::string& header, Message* message,
                     uint32_t timeoutMs, std::vector<Message>* skipped = nullptr);
// Reads until exactly n bytes are held or the time runs out, and gives them.
std::string ReadBytes(Connection& connection, size_t n, uint32_t timeoutMs);
// True when the client ends the connection (orderly or reset) within the time;
// what it still sends is appended to *rest when given.
bool WaitPeerClosed(Connection& connection, uint32_t timeoutMs, std::string* rest = nullptr);

// The opening sequence of a connection: every message up to and including
// GET ALERTS_ON_OFF.
struct Opening {
  std::vector<Message> messages;
  const Message* Find(const std::string& header) const;
  std::vector<const Message*> All(const std::string& header) const;
};
bool ReadOpening(Connection& connection, Opening* opening, uint32_t timeoutMs = kWaitMs);

}  // namespace scenario
