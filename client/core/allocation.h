// Allocation of memory whose size comes from the wire or from a setting: it never
// throws, and a seam lets tests make chosen allocations fail to reach the no-memory
// paths.
#pragma once

#include <cstddef>
#include <new>

namespace pelorin {

// False when the seam says this allocation is to fail.
bool AllocationAllowed();

// After `skip` more allocations that succeed, the next `count` fail.
void FailAllocations(int skip, int count);
// No allocation fails; for tests.
void ResetAllocationFailures();

template <class T>
T* NewArray(size_t count) {
  if (!AllocationAllowed()) return nullptr;
  return new (std::nothrow) T[count];
}

// Value-initialised: zero for numbers and pointers.
template <class T>
T* NewZeroedArray(size_t count) {
  if (!AllocationAllowed()) return nullptr;
  return new (std::nothrow) T[count]();
}

template <class T>
T* NewObject() {
  if (!AllocationAllowed()) return nullptr;
  return new (std::nothrow) T();
}

}  // namespace pelorin
