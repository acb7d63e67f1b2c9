#include "platform/testing/child.h"

#include <cstring>

#include "platform/process.h"
#include "platform/testing/child_streams.h"

namespace plat::testing {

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
