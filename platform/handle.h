// Handles of the system layer: a type per kind of object, the Waitable view
// that the waits take, the owning wrapper, and the per-thread last-error code
// with the Windows numbers.
//
// Each kind is a pointer to an incomplete struct, so a handle of one kind does
// not convert to another and cannot reach another kind's close function. On
// Windows the value is the system's handle; on POSIX it points at the layer's
// handle object (platform/internal/handle_posix.h).
//
// Ownership: whoever keeps a handle in an Owned<> (ScopedEvent, ScopedThread,
// ...) is its one owner and closes it; everyone else holds the plain handle or
// a Waitable and only borrows it, never closing it and never using it after
// the owner has let it go.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// An auto-reset event, unnamed or named (platform/event.h).
struct EventObject;
using Event = EventObject*;
// A thread; signalled once it has ended (platform/thread.h).
struct ThreadObject;
using Thread = ThreadObject*;
// A started program; signalled once it has ended (platform/process.h).
struct ProcessObject;
using Process = ProcessObject*;
// A spooler change notification (platform/spooler.h).
struct ChangeNotificationObject;
using ChangeNotification = ChangeNotificationObject*;
// The layer's wrapper of a waitable value an outside module handed over
// (platform/module_handle.h).
struct ModuleWaitableObject;
using ModuleWaitable = ModuleWaitableObject*;

// What some calls give instead of a null handle when they fail; never closed.
template <class H>
inline const H kInvalidHandle = reinterpret_cast<H>(static_cast<std::intptr_t>(-1));

// Neither null nor kInvalidHandle.
template <class H>
bool IsValidHandle(H handle) {
  return handle != nullptr && handle != kInvalidHandle<H>;
}

// Any handle a wait can wait on, borrowed: events, threads, processes, change
// notifications and module waitables convert to it implicitly. Null is no
// handle. It never closes what it names.
class Waitable {
 public:
  constexpr Waitable() = default;
  constexpr Waitable(std::nullptr_t) {}
  Waitable(Event event) : object_(event) {}
  Waitable(Thread thread) : object_(thread) {}
  Waitable(Process process) : object_(process) {}
  Waitable(ChangeNotification notification) : object_(notification) {}
  Waitable(ModuleWaitable wrapper) : object_(wrapper) {}

  // The handle's value, for the layer's implementations.
  void* value() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(Waitable a, Waitable b) = default;

 private:
  void* object_ = nullptr;
};

// Release the handle. Null and kInvalidHandle give false and do nothing.
bool CloseHandle(Event event);
bool CloseHandle(Thread thread);
bool CloseHandle(Process process);
bool CloseHandle(ModuleWaitable wrapper);

// How an owner releases a handle of kind H: CloseHandle, unless the kind's
// header says otherwise.
template <class H>
struct HandleCloser {
  static void Close(H handle) { CloseHandle(handle); }
};

// The one owner of a handle: closes it when destroyed or reset; moves, never
// copies. A null or kInvalidHandle value owns nothing.
template <class H>
class Owned {
 public:
  Owned() = default;
  explicit Owned(H handle) : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  H get() const { return handle_; }
  explicit operator bool() const { return IsValidHandle(handle_); }
  // Gives the handle up without closing it; the caller owns it from now on.
  H release() {
    H handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void reset(H handle = nullptr) {
    H old = handle_;
    handle_ = handle;
    if (old != handle && IsValidHandle(old)) HandleCloser<H>::Close(old);
  }

 private:
  H handle_ = nullptr;
};

using ScopedEvent = Owned<Event>;
using ScopedThread = Owned<Thread>;
using ScopedProcess = Owned<Process>;
using ScopedModuleWaitable = Owned<ModuleWaitable>;

// The Windows error code of the calling thread's last failed call of this layer.
uint32_t GetLastError();
void SetLastError(uint32_t code);

// Windows error codes the layer reports.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorMoreData = 234;

// The exit code of a thread or process that has not ended yet.
constexpr uint32_t kStillActive = 259;
constexpr uint32_t kErrorInvalidPrinterName = 1801;

}  // namespace plat
