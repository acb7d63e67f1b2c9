// Test seams of the spooler, for tests only.
#pragma once

#include <cstdint>

namespace plat::spool {

// The next `times` enumeration calls that are given a buffer (size above 0) fail
// with ERROR_INSUFFICIENT_BUFFER and the true size in *needed, as when the
// printers grow between the size query and the sized call. 0 ends it.
void ForceInsufficientBufferForTesting(int times);

// Makes the spooler use choice ("dir:PATH", ...) in place of PELORIN_SPOOLER;
// null goes back to the environment. Gives false where the spooler cannot be
// chosen (Windows, which always has the system's).
bool SetSpoolerOverrideForTesting(const char* choice);

// Makes new CUPS subscriptions ask for a lease of that many seconds (0: the
// usual). False where there is no CUPS spooler (Windows).
bool SetCupsLeaseForTesting(int seconds);

// Makes a CUPS request give up after that many milliseconds of silence from the
// scheduler (0: the usual ten seconds). False where there is no CUPS spooler.
bool SetCupsRequestTimeoutForTesting(int milliseconds);

// Returns the seams above to their start.
void ResetSpoolerSeamsForTesting();

// How many times the spool directory's printer files were read (opened) so far
// in this process; 0 where the system's spooler is used (Windows).
uint64_t PrinterFileReadsForTesting();

}  // namespace plat::spool
