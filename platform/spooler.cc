/*
 * Keeps a process-wide count of short-buffer failures that tests can force; each successful take
 * uses up one.
 */
#include <atomic>

#include "platform/internal/spooler_seams.h"
#include "platform/testing/spooler_for_testing.h"

namespace plat::spool {
namespace {

struct SeamState {
  std::atomic<int> forcedInsufficient{0};
};
SeamState seamState;

}  // namespace

namespace seams {
bool TakeForcedInsufficientBuffer() {
  int left = seamState.forcedInsufficient.load();
  // A failed exchange reloads left, so concurrent takers never use the same unit or push the count
  // below zero.
  while (left > 0) {
    if (seamState.forcedInsufficient.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}
}  // namespace seams

void ForceInsufficientBufferForTesting(int times) {
  seamState.forcedInsufficient.store(times > 0 ? times : 0);
}

void ResetSpoolerSeamsForTesting() {
  seamState.forcedInsufficient.store(0);
  seams::ResetPlatformSeamsForTesting();
}

}  // namespace plat::spool
