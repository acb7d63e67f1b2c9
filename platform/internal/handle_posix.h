// The object behind a POSIX handle. Internal to the POSIX implementations of the
// system layer: each kind of object (event, thread, change notification, a
// descriptor handed over by a module) supplies its operations. Every handle kind
// of this layer points at one; the kinds that are not waitable leave their
// objects elsewhere.
#pragma once

#include "platform/handle.h"

namespace plat::posix {

struct HandleObject;
struct ReadyGroup;
struct ReadySource;

struct HandleOps {
  // The descriptor a wait polls and the poll events that mean "signalled". A
  // negative descriptor is never signalled.
  void (*pollTarget)(HandleObject* object, int* fd, short* events);
  // Called when the poll found the object signalled: true when the wait may end
  // with it. An auto-reset event reads itself empty here and gives false when a
  // waiter in another thread or process took it first.
  bool (*take)(HandleObject* object);
  // Releases everything the object holds, the object itself included.
  void (*destroy)(HandleObject* object);
  // For objects signalled by a flag of their own rather than a descriptor of
  // their own (platform/internal/ready_group_posix.h): the group that wakes their
  // waiters. Their pollTarget gives no descriptor and take reads the flag.
  ReadyGroup* (*group)(HandleObject* object) = nullptr;
  // For group members whose flags a source sets when it is read; else null.
  ReadySource* (*source)(HandleObject* object) = nullptr;
};

struct HandleObject {
  const HandleOps* ops;
};

// The handle of kind H (plat::Event, plat::Thread, ...) that stands for the object.
template <class H>
H ToHandle(HandleObject* object) {
  return reinterpret_cast<H>(object);
}
// Null for null and kInvalidHandle.
HandleObject* FromValue(void* value);
inline HandleObject* FromHandle(Waitable handle) {
  return FromValue(handle.value());
}

// The object of one kind (told by its operations) behind a handle, or null when
// the handle is of another kind. T begins with its HandleObject.
template <class T>
T* ObjectOfKind(Waitable handle, const HandleOps* ops) {
  HandleObject* object = FromHandle(handle);
  if (object == nullptr || object->ops != ops) return nullptr;
  return reinterpret_cast<T*>(object);
}

}  // namespace plat::posix
