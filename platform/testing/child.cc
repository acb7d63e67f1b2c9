#include "platform/testing/child.h"

#include <chrono>
#include <cstring>

#include "platform/process.h"
#include "platform/testing/child_streams.h"

namespace plat::testing {
namespace {

template <typename Seen>
bool WaitStreams(Child* child, uint32_t timeoutMs, Seen seen) {
  ChildStreams& streams = StreamsOf(child);
  std::unique_lock<std::mutex> guard(streams.lock);
  return streams.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [&] { return seen(streams); });
}

// Until seen() holds for the stream's text; a closed stream no longer changes.
bool WaitForText(Child* child, std::string ChildStreams::*stream,
                 const std::function<bool(const std::string&)>& seen, uint32_t timeoutMs) {
  bool held = false;
  WaitStreams(child, timeoutMs, [&](const ChildStreams& s) {
    held = seen(s.*stream);
    return held || s.open == 0;
  });
  return held;
}

}  // namespace

void AppendToStream(ChildStreams& streams, std::string* into, const char* bytes, size_t count) {
  {
    std::lock_guard<std::mutex> guard(streams.lock);
    into->append(bytes, count);
  }
  streams.changed.notify_all();
}

void StreamClosed(ChildStreams& streams) {
  {
    std::lock_guard<std::mutex> guard(streams.lock);
    --streams.open;
  }
  streams.changed.notify_all();
}

bool WaitStreamsClosed(Child* child, uint32_t timeoutMs) {
  return WaitStreams(child, timeoutMs, [](const ChildStreams& s) { return s.open == 0; });
}

bool WaitChildOutput(Child* child, const std::function<bool(const std::string&)>& seen,
                     uint32_t timeoutMs) {
  return WaitForText(child, &ChildStreams::out, seen, timeoutMs);
}

bool WaitChildErrors(Child* child, const std::function<bool(const std::string&)>& seen,
                     uint32_t timeoutMs) {
  return WaitForText(child, &ChildStreams::err, seen, timeoutMs);
}

std::string ChildOutput(Child* child) {
  ChildStreams& streams = StreamsOf(child);
  std::lock_guard<std::mutex> guard(streams.lock);
  return streams.out;
}

std::string ChildErrors(Child* child) {
  ChildStreams& streams = StreamsOf(child);
  std::lock_guard<std::mutex> guard(streams.lock);
  return streams.err;
}

ChildResult RunChild(const ChildSpec& setup, uint32_t timeoutMs) {
  ChildResult result;
  Child* child = StartChild(setup);
  if (child == nullptr) return result;
  result.started = true;
  result.ended = WaitChild(child, timeoutMs);
  if (!result.ended) KillChild(child);
  result.exitCode = ChildExitCode(child);
  result.out = ChildOutput(child);
  result.err = ChildErrors(child);
  ReleaseChild(child);
  return result;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  char* block = ReadEnvironmentBlock();
  for (const char* p = block; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
    env.push_back(p);
  ReleaseEnvironmentBlock(block);
  for (const std::string& change : changes) {
    std::string name = change.substr(0, change.find('=') + 1);
    bool replaced = false;
    for (std::string& entry : env) {
      if (entry.compare(0, name.size(), name) == 0) {
        entry = change;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(change);
  }
  return env;
}

}  // namespace plat::testing
