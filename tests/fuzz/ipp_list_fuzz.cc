// The reader of the scheduler's queue answers over any bytes: a list read from
// them holds no zero byte in its texts and a default among its queues, reads the
// same into an empty list as into one with room, and a failed read leaves the
// list as it was.
#include <string_view>

#include "platform/internal/cups_ipp_read_posix.h"
#include "tests/fuzz/fuzz_support.h"

namespace pelorin::fuzz {
namespace {

namespace cups = plat::spool::cups;

bool SameQueues(const cups::QueueList& a, const cups::QueueList& b) {
  if (a.schedulerDefault != b.schedulerDefault || a.queues.size() != b.queues.size()) return false;
  for (size_t i = 0; i < a.queues.size(); ++i) {
    const auto& x = a.queues[i];
    const auto& y = b.queues[i];
    if (x.name != y.name || x.driver != y.driver || x.port != y.port ||
        x.attributes != y.attributes || x.status != y.status || x.jobs != y.jobs)
      return false;
  }
  return true;
}

// A list as an earlier fetch of other queues left it.
cups::QueueList Earlier() {
  cups::QueueList list;
  list.queues.resize(3);
  for (auto& queue : list.queues) {
    queue.name = "an earlier queue with a name of some length";
    queue.driver = queue.port = queue.name;
    queue.status = queue.jobs = 7;
  }
  list.schedulerDefault = 2;
  return list;
}

}  // namespace
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelorin::fuzz;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  cups::QueueList fresh;
  bool read = cups::ReadQueueResponse(bytes, &fresh);
  cups::QueueList reused = Earlier();
  FUZZ_CHECK(cups::ReadQueueResponse(bytes, &reused) == read);
  if (!read) {
    FUZZ_CHECK(fresh.queues.empty() && fresh.schedulerDefault == -1);
    FUZZ_CHECK(SameQueues(reused, Earlier()));
    return 0;
  }
  FUZZ_CHECK(SameQueues(fresh, reused));
  FUZZ_CHECK(fresh.schedulerDefault >= -1 &&
             fresh.schedulerDefault < static_cast<int>(fresh.queues.size()));
  for (const auto& queue : fresh.queues) {
    for (const std::string* text : {&queue.name, &queue.driver, &queue.port})
      FUZZ_CHECK(text->find('\0') == std::string::npos);
  }
  return 0;
}
