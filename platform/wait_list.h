// A wait on any number of handles, kept between waits. The list grows by
// appending; each wait reports the lowest ready index at or above a first
// index, as WaitForMultipleObjects does for its at most 64 handles.
//
// Windows: the list waits on its first 63 handles itself, and each further 63
// are waited on by a helper thread of the list. A helper takes a handle it
// finds signalled (an auto-reset event is reset by that) and keeps it for the
// list until a wait reports it; the list sets the events it still keeps when it
// is closed. POSIX: WaitForMultipleObjects, which has no limit.
//
// Add and wait from one thread at a time.
#pragma once

#include <cstdint>

#include "platform/handle.h"
#include "platform/wait.h"

namespace plat {

struct WaitListObject;
using WaitList = WaitListObject*;

// An empty list, or null.
WaitList NewWaitList();
// Appends the handle (borrowed; it must outlive the list or stay until its
// close). False when it cannot be waited on (no memory, no helper thread).
bool AddToWaitList(WaitList list, Waitable handle);
uint32_t WaitListCount(WaitList list);
// Waits until a handle at index first or above is signalled: kWaitObject0 with
// *index the lowest such index that could be taken, kWaitTimeout, or
// kWaitFailed (also for first beyond the list). The index comes apart from the
// result because a list may hold more handles than the result codes leave room
// for. Only the handle reported is taken for the caller.
uint32_t WaitForList(WaitList list, uint32_t first, uint32_t timeoutMs, uint32_t* index);
bool CloseWaitList(WaitList list);

template <>
struct HandleCloser<WaitList> {
  static void Close(WaitList list) { CloseWaitList(list); }
};
using ScopedWaitList = Owned<WaitList>;

}  // namespace plat
