#include "modules/statusd/server.h"

#include <thread>

#include "modules/statusd/message_reader.h"
#include "modules/statusd/replies.h"
#include "platform/clock.h"

namespace statusd {

namespace net = plat::net;

namespace {

constexpr uint32_t kPollMs = 50;
// How long an orderly close waits for the client's own close.
constexpr uint64_t kCloseWaitMs = 5000;
// Header lines kept for expect when no script takes them.
constexpr size_t kMaxReceivedKept = 10000;

std::string AddressText(uint32_t networkOrder) {
  const auto* b = reinterpret_cast<const unsigned char*>(&networkOrder);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

void DropClient(ServerState& state, const char* why) {
  {
    std::lock_guard<std::mutex> lock(state.sendLock);
    if (state.client == net::kInvalidSocket) return;
    net::CloseSocket(state.client);
    state.client = net::kInvalidSocket;
    state.closing = false;
  }
  Print(state, std::string("== connection closed (") + why + ")\n");
}

void NoteReceived(ServerState& state, const ReceivedMessage& message) {
  std::lock_guard<std::mutex> lock(state.receivedLock);
  state.received.push_back(HeaderOf(message));
  if (state.received.size() > kMaxReceivedKept) state.received.pop_front();
  state.receivedSignal.notify_all();
}

void Answer(ServerState& state, const ReceivedMessage& message) {
  std::string reply = BuildReply(message, state.alertsOn);
  if (reply.empty()) return;
  int rc = SendToClient(state, reply);
  std::string shown = reply.compare(0, 7, "BINARY ") == 0
                          ? FormatSent(reply.substr(0, reply.find('\n') + 1)) +
                                "     (16x16 BMP and the closing empty line)\n"
                          : FormatSent(reply);
  if (rc != 0) shown += "!! reply not sent (" + std::to_string(rc) + ")\n";
  Print(state, shown);
}

// Reads what the client sent; false once the connection is to be dropped.
bool ReadClient(ServerState& state, MessageReader& reader, const char** why) {
  char buffer[4096];
  int n = net::Recv(state.client, buffer, sizeof buffer);
  if (n == 0) return *why = "by the client", false;
  if (n < 0) return *why = "receive failed", false;
  FeedBytes(reader, buffer, static_cast<size_t>(n));
  ReceivedMessage message;
  int rc;
  while ((rc = TakeMessage(reader, &message)) == 1) {
    Print(state, FormatReceived(message));
    // Answered before an expect sees it, so a script's next message follows the
    // answer on the wire.
    Answer(state, message);
    NoteReceived(state, message);
  }
  if (rc < 0) return *why = "a message without end", false;
  return true;
}

void ServeClient(ServerState& state, MessageReader& reader) {
  const char* why = nullptr;
  int r = net::WaitReadable(state.client, kPollMs);
  if (r == 1 && !ReadClient(state, reader, &why)) {
    DropClient(state, why);
    return;
  }
  if (r < 0) {
    DropClient(state, "wait failed");
    return;
  }
  bool overdue;
  {
    std::lock_guard<std::mutex> lock(state.sendLock);
    overdue = state.closing && plat::GetTickCount() - state.closingSince > kCloseWaitMs;
  }
  if (overdue) DropClient(state, "the client did not close in time");
}

void AcceptClient(ServerState& state, net::Socket listener, MessageReader& reader) {
  if (net::WaitReadable(listener, kPollMs) != 1) return;
  net::Socket s = net::Accept(listener);
  if (s == net::kInvalidSocket) return;
  ResetReader(reader);
  {
    std::lock_guard<std::mutex> lock(state.sendLock);
    state.client = s;
    state.closing = false;
  }
  Print(state, "== client connected\n");
}

net::Socket OpenListener(ServerState& state, const Options& options) {
  uint32_t address = options.bindGiven ? options.bindAddress : net::LoopbackAddress();
  net::Socket listener = net::OpenTcpSocket();
  if (listener == net::kInvalidSocket) return listener;
  uint16_t port = 0;
  if (net::Bind(listener, address, net::HostToNet16(options.port)) != 0 ||
      net::Listen(listener, 4) != 0 || net::LocalPort(listener, &port) != 0) {
    int error = net::LastError();
    net::CloseSocket(listener);
    Print(state, "!! cannot listen on " + AddressText(address) + ":" +
                     std::to_string(options.port) + " (" + std::to_string(error) + ")\n");
    return net::kInvalidSocket;
  }
  state.boundPort = port;
  Print(state, "== listening on " + AddressText(address) + ":" + std::to_string(port) + "\n");
  return listener;
}

}  // namespace

void Print(ServerState& state, const std::string& text) {
  std::lock_guard<std::mutex> lock(state.outLock);
  std::fwrite(text.data(), 1, text.size(), state.out);
  std::fflush(state.out);
}

int SendToClient(ServerState& state, const std::string& wire) {
  std::lock_guard<std::mutex> lock(state.sendLock);
  if (state.client == net::kInvalidSocket || state.closing) return 1;
  size_t sent = 0;
  while (sent < wire.size()) {
    int n = net::Send(state.client, wire.data() + sent, static_cast<int>(wire.size() - sent));
    if (n <= 0) return net::LastError() ? net::LastError() : -1;
    sent += static_cast<size_t>(n);
  }
  return 0;
}

bool HasClient(ServerState& state) {
  std::lock_guard<std::mutex> lock(state.sendLock);
  return state.client != net::kInvalidSocket;
}

void CloseClient(ServerState& state) {
  {
    std::lock_guard<std::mutex> lock(state.sendLock);
    if (state.client == net::kInvalidSocket) return;
    if (!state.closing) {
      net::Shutdown(state.client, net::kShutdownSend);
      state.closing = true;
      state.closingSince = plat::GetTickCount();
    }
  }
  // The listener thread reads on until the client's close, or gives up.
  uint64_t start = plat::GetTickCount();
  while (HasClient(state) && !state.stop && plat::GetTickCount() - start < kCloseWaitMs + 1000) {
    plat::Sleep(20);
  }
}

int ServeConnections(ServerState& state, const Options& options) {
  net::Socket listener = OpenListener(state, options);
  if (listener == net::kInvalidSocket) return 1;
  MessageReader reader;
  while (!state.stop) {
    if (HasClient(state)) {
      ServeClient(state, reader);
    } else {
      AcceptClient(state, listener, reader);
    }
  }
  if (HasClient(state)) {
    {
      std::lock_guard<std::mutex> lock(state.sendLock);
      net::Shutdown(state.client, net::kShutdownSend);
    }
    DropClient(state, "server ends");
  }
  net::CloseSocket(listener);
  return 0;
}

int RunStatusd(const Options& options, std::FILE* out, std::istream& input) {
  ServerState state;
  state.out = out;
  uint16_t version = 0;
  if (net::Startup(0x0202, &version) != 0) {
    Print(state, "!! sockets unavailable\n");
    return 1;
  }
  // Sockets on their own thread, so a blocked read of standard input never holds
  // up replies.
  int rc = 0;
  std::thread sockets([&] {
    rc = ServeConnections(state, options);
    state.stop = true;
  });
  // Commands start once the listener is up, so a script never races it.
  while (state.boundPort == 0 && !state.stop)
    plat::Sleep(5);
  if (!state.stop) RunCommands(state, options, input);
  state.stop = true;
  sockets.join();
  net::Cleanup();
  if (rc != 0) return rc;
  return state.failed ? 1 : 0;
}

}  // namespace statusd
