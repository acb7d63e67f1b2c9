// Internal to the child support: what the readers of a child's standard output
// and error have collected, shared by both implementations.
#pragma once

#include <mutex>
#include <string>

namespace plat::testing {

struct Child;

struct ChildStreams {
  std::mutex lock;
  std::string out, err;
};

// Defined by each implementation, which holds the streams in its Child.
ChildStreams& StreamsOf(Child* child);

}  // namespace plat::testing
