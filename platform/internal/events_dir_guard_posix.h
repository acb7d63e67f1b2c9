// Internal to the POSIX layer: puts back the files this process's objects keep in
// the events directory (named events' FIFOs, window sockets) when they, or the
// directory itself, are removed while the objects live, so that other processes
// still find them by name. An inotify watch of each directory notices removals;
// the repair runs a moment after the last one, so that the removal of a whole
// directory ends before the directory is made again.
#pragma once

#include <cstdint>
#include <string>

namespace plat::posix {

// How long after the last removal in a directory its files are put back.
constexpr uint32_t kGuardSettleMs = 250;

// One file of an object, or a name the object wants to take when it is free.
struct GuardedFile {
  std::string directory;
  std::string name;  // inside the directory
  // Puts the object's file back when it is missing or no longer the object's.
  // Runs with the guard's lock held, on whichever thread serves the guard, so it
  // must take no lock that is held while guarding or unguarding a file.
  void (*restore)(void* owner);
  void* owner;
};

// The file stays registered until UnguardFile, which the owner calls before it
// lets go of what restore uses. Without inotify nothing is guarded.
void GuardFile(GuardedFile* file);
void UnguardFile(GuardedFile* file);

// Readable when the guard has work; every wait and message loop polls it. -1
// while nothing has been guarded.
int GuardDescriptor();
// Does the guard's work without blocking: notes removals, repairs when due.
void ServeGuard();

}  // namespace plat::posix
