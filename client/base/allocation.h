// Allocation of memory whose size comes from the wire or from a setting: it never
// throws, and a seam lets tests make chosen allocations fail to reach the no-memory
// paths.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace pelorin {

// False when the seam says this allocation is to fail.
bool AllocationAllowed();

// After `skip` more allocations that succeed, the next `count` fail.
void FailAllocationsForTesting(int skip, int count);
// No allocation fails; for tests.
void ResetAllocationFailuresForTesting();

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

// A new copy of a zero-terminated text of bytes or UTF-16 units; null for a null
// text or when there is no memory.
template <class Char>
std::unique_ptr<Char[]> CopyText(const Char* text) {
  if (text == nullptr) return nullptr;
  size_t units = std::char_traits<Char>::length(text) + 1;
  std::unique_ptr<Char[]> copy(NewArray<Char>(units));
  if (copy) std::memcpy(copy.get(), text, units * sizeof(Char));
  return copy;
}

// Bytes from malloc, grown or shrunk to size with their contents kept (a large
// area moves without a copy where the system can remap it); null when there is
// no memory, and then data stays as it was. Released with std::free.
inline char* ResizeBytes(char* data, size_t size) {
  if (!AllocationAllowed()) return nullptr;
  return static_cast<char*>(std::realloc(data, size));
}

template <class T>
T* NewObject() {
  if (!AllocationAllowed()) return nullptr;
  return new (std::nothrow) T();
}

}  // namespace pelorin
