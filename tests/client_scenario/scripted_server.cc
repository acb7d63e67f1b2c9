#include "tests/client_scenario/scripted_server.h"

#include "platform/clock.h"

namespace scenario {
namespace net = plat::net;

namespace {

uint32_t Left(uint64_t deadline) {
  uint64_t now = plat::GetTickCount();
  return now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
}

// Receives once into pending; false on time-out, close or error.
bool ReceiveSome(Connection& c, uint64_t deadline) {
  if (c.peerClosed) return false;
  if (net::WaitReadable(c.socket, Left(deadline)) != 1) return false;
  char buffer[65536];
  int n = net::Recv(c.socket, buffer, sizeof buffer);
  if (n <= 0) {
    c.peerClosed = true;
    return false;
  }
  c.pending.append(buffer, static_cast<size_t>(n));
  return true;
}

std::string StripCr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The length of the first whole message in pending, or 0.
size_t WholeMessageLength(const std::string& pending) {
  size_t pos = 0;
  bool first = true;
  while (true) {
    size_t end = pending.find('\n', pos);
    if (end == std::string::npos) return 0;
    std::string line = StripCr(pending.substr(pos, end - pos));
    pos = end + 1;
    if (!first && line.empty()) return pos;
    first = false;
  }
}

Message Parse(const std::string& raw) {
  Message m;
  m.raw = raw;
  size_t pos = 0;
  bool first = true;
  while (pos < raw.size()) {
    size_t end = raw.find('\n', pos);
    std::string line = StripCr(raw.substr(pos, end - pos));
    pos = end + 1;
    if (first) {
      m.header = line;
      first = false;
    } else if (!line.empty()) {
      m.lines.push_back(line);
    }
  }
  return m;
}

}  // namespace

std::vector<std::vector<std::string>> EnumGroups(const Message& message) {
  std::vector<std::vector<std::string>> groups;
  if (message.header.rfind("ENUM ", 0) != 0) return groups;
  groups.push_back({message.header});
  for (const std::string& line : message.lines) {
    if (line.rfind("ENUM ", 0) == 0) {
      groups.push_back({line});
    } else {
      groups.back().push_back(line);
    }
  }
  return groups;
}

std::string KeyValue(const Message& message, const std::string& key) {
  return KeyValue(message.lines, key);
}

std::string KeyValue(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<none>";
}

bool StartListener(Listener* listener) {
  uint16_t granted = 0;
  net::Startup(0x0002, &granted);
  listener->socket = net::OpenTcpSocket();
  if (listener->socket == net::kInvalidSocket) return false;
  if (net::Bind(listener->socket, net::LoopbackAddress(), 0) != 0 ||
      net::Listen(listener->socket, 8) != 0 ||
      net::LocalPort(listener->socket, &listener->port) != 0) {
    StopListener(listener);
    return false;
  }
  return true;
}

void StopListener(Listener* listener) {
  if (listener->socket != net::kInvalidSocket) net::CloseSocket(listener->socket);
  listener->socket = net::kInvalidSocket;
}

bool AcceptWithin(Listener& listener, Connection* connection, uint32_t timeoutMs) {
  *connection = Connection{};
  if (net::WaitReadable(listener.socket, timeoutMs) != 1) return false;
  connection->socket = net::Accept(listener.socket);
  return connection->socket != net::kInvalidSocket;
}

bool ConnectionPending(Listener& listener, uint32_t timeoutMs) {
  return net::WaitReadable(listener.socket, timeoutMs) == 1;
}

void CloseConnection(Connection* connection) {
  if (connection->socket != net::kInvalidSocket) net::CloseSocket(connection->socket);
  connection->socket = net::kInvalidSocket;
}

bool SendBytes(Connection& connection, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    int n =
        net::Send(connection.socket, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadMessage(Connection& connection, Message* message, uint32_t timeoutMs) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  while (true) {
    if (size_t n = WholeMessageLength(connection.pending); n != 0) {
      *message = Parse(connection.pending.substr(0, n));
      connection.pending.erase(0, n);
      return true;
    }
    if (!ReceiveSome(connection, deadline)) return false;
  }
}

bool ReadUntilHeader(Connection& connection, const std::string& header, Message* message,
                     uint32_t timeoutMs, std::vector<Message>* skipped) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  while (ReadMessage(connection, message, Left(deadline))) {
    if (message->header == header) return true;
    if (skipped != nullptr) skipped->push_back(*message);
  }
  return false;
}

std::string ReadBytes(Connection& connection, size_t n, uint32_t timeoutMs) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  while (connection.pending.size() < n && ReceiveSome(connection, deadline)) {
  }
  std::string bytes = connection.pending.substr(0, n);
  connection.pending.erase(0, bytes.size());
  return bytes;
}

bool WaitPeerClosed(Connection& connection, uint32_t timeoutMs, std::string* rest) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  while (!connection.peerClosed && ReceiveSome(connection, deadline)) {
  }
  if (rest != nullptr) *rest += connection.pending;
  connection.pending.clear();
  return connection.peerClosed;
}

const Message* Opening::Find(const std::string& header) const {
  for (const Message& m : messages) {
    if (m.header == header) return &m;
  }
  return nullptr;
}

std::vector<const Message*> Opening::All(const std::string& header) const {
  std::vector<const Message*> found;
  for (const Message& m : messages) {
    if (m.header == header || m.header.rfind(header + " ", 0) == 0) found.push_back(&m);
  }
  return found;
}

bool ReadOpening(Connection& connection, Opening* opening, uint32_t timeoutMs) {
  opening->messages.clear();
  Message last;
  if (!ReadUntilHeader(connection, "GET ALERTS_ON_OFF", &last, timeoutMs, &opening->messages)) {
    return false;
  }
  opening->messages.push_back(last);
  return true;
}

}  // namespace scenario
