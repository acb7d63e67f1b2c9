// Internal to the POSIX spooler: what the inotify watch of a spool directory
// reports, and what each report means for the directory's state
// (platform/internal/spool_state_posix.h).
#pragma once

#include <sys/inotify.h>

#include <string>
#include <vector>

namespace plat::spool::posix {

struct SpoolDirState;

// What one batch of reported changes amounts to.
struct ChangeBatch {
  bool everything = false;  // every file may differ
  bool list = false;        // printer files came or went
  bool signalAll = false;
  bool rewatch = false;  // the printers directory is another one now
  bool blind = false;    // the directory itself went away or moved
  std::vector<std::string> changed;
  std::vector<std::string> signalling;  // changed files whose change signals
};

// Adds what one reported change means, told by the watches of the directory
// (topWatch) and of its printers directory (printersWatch), to the batch.
void Classify(const inotify_event& event, int topWatch, int printersWatch, ChangeBatch* batch);

// Starts the state's inotify instance with its watches; false (errno says why)
// when the directory cannot be watched.
bool StartWatching(SpoolDirState* state);

// Whether the watch sees every change of the files in dir: its file system's
// changes all pass this machine's kernel.
bool SeesEveryChange(const std::string& dir);

}  // namespace plat::spool::posix
