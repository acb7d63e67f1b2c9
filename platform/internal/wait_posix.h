// Internal to the POSIX layer: the wait on many handles. Handles are prepared
// once for any number of waits: each one's object, the indices of those with a
// descriptor of their own, and the groups of the others with the indices of
// their members, so that a wait polls the descriptors and reads the members
// their groups have set, not every member. The index comes apart from the
// result, so that any number of handles can be told from the result codes
// (index 258 and kWaitTimeout are one value in a plain result).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/handle.h"
#include "platform/internal/handle_posix.h"
#include "platform/internal/ready_group_posix.h"
#include "platform/wait.h"

namespace plat::posix {

// The indices of the group members by their objects, four bytes a slot rather
// than a node a member: a power of two of slots, each 0 (free) or an index + 1,
// at most three quarters full. An index sits in the first free slot from its
// object's hash on, so an object listed more than once has all its indices in
// the slots from there to the next free one.
struct MemberIndex {
  std::vector<uint32_t> slots;
  uint32_t count = 0;
};

struct PreparedHandles {
  std::vector<HandleObject*> objects;    // by index
  std::vector<uint32_t> withDescriptor;  // ascending
  std::vector<ReadyGroup*> groups;
  std::vector<ReadySource*> sources;  // of the members, each once
  MemberIndex members;
};

// Appends the handle; false, with the last error set and the handles as they
// were, when it is no handle of the layer or memory runs out.
bool PrepareHandle(PreparedHandles* handles, Waitable handle);

// kWaitObject0 with *index the lowest index at or above first that could be
// taken, kWaitTimeout, or kWaitFailed.
uint32_t WaitForPrepared(const PreparedHandles& handles, uint32_t first, uint32_t timeoutMs,
                         uint32_t* index);
uint32_t WaitForAny(uint32_t count, const Waitable* handles, uint32_t timeoutMs, uint32_t* index);

}  // namespace plat::posix
