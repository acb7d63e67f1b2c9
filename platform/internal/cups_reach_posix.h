// Internal to the POSIX spooler: whether the CUPS scheduler could be reached at
// the last attempt, with a line in the log at each change (not at each retry).
#pragma once

namespace plat::spool::cups {

// Records the outcome of a connection to the scheduler at server; error is the
// errno of a failed one.
void NoteReach(bool reached, const char* server, int error);

// Forgets the last outcome: the next failure is said again.
void ResetReachForTesting();

}  // namespace plat::spool::cups
