// Internal to the child support: what the readers of a child's standard output
// and error have collected, shared by both implementations. Waiters are woken
// whenever a stream grows or closes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace plat::testing {

struct Child;

struct ChildStreams {
  std::mutex lock;
  std::condition_variable changed;
  std::string out, err;
  int open = 2;
};

// Defined by each implementation, which holds the streams in its Child.
ChildStreams& StreamsOf(Child* child);

// Called by a stream's reader.
void AppendToStream(ChildStreams& streams, std::string* into, const char* bytes, size_t count);
void StreamClosed(ChildStreams& streams);

// True once both streams have closed, false when the time ran out first.
bool WaitStreamsClosed(Child* child, uint32_t timeoutMs);

}  // namespace plat::testing
