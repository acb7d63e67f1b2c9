#include "client/base/allocation.h"

#include <atomic>

namespace pelorin {
namespace {

// Allocations run on several threads (text conversions of the watchers), so the
// seam's counters are atomic.
struct AllocationSeam {
  std::atomic<int> skip{0};
  std::atomic<int> failures{0};
};
AllocationSeam seam;

}  // namespace

bool AllocationAllowed() {
  if (seam.failures.load(std::memory_order_relaxed) == 0) return true;
  if (seam.skip.load(std::memory_order_relaxed) > 0) {
    seam.skip.fetch_sub(1, std::memory_order_relaxed);
    return true;
  }
  seam.failures.fetch_sub(1, std::memory_order_relaxed);
  return false;
}

void FailAllocationsForTesting(int skip, int count) {
  seam.skip = skip;
  seam.failures = count;
}

void ResetAllocationFailuresForTesting() {
  FailAllocationsForTesting(0, 0);
}

}  // namespace pelorin
