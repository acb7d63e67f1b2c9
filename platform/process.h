// Processes and the environment: the process's own environment block, single
// environment variables, and starting a program the way CreateProcessA does.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace plat {

// The process's environment as one block, NAME=value\0 ... \0\0, in the
// environment's own order (GetEnvironmentStrings); null when it cannot be read.
// Released with ReleaseEnvironmentBlock.
char* ReadEnvironmentBlock();
void ReleaseEnvironmentBlock(char* block);

// A null value removes the variable.
bool SetEnvVar(const char* name, const char* value);
// False when the variable is not set.
bool GetEnvVar(const char* name, std::string* value);

// What starting a program gives; it owns the process's handle, which closes with it.
struct ProcessInfo {
  ScopedProcess process;  // waitable: signalled once the process has ended
  uint32_t processId = 0;
};

// Starts a program as CreateProcessA does with no inherited handles, creation
// flags 0 and the caller's working directory.
// application: the program's path as given (relative to the working directory,
// no search, no extension added), with default start-up information; null takes
// the first argument of the command line and looks it up, with the caller's own
// start-up information: an absolute name is used as it is, a relative name with a
// directory is not started, and a bare name is looked for, on POSIX on the
// absolute entries of PATH in their order; on Windows as CreateProcessA looks
// for it less the working directory: the program's own directory, the 32-bit
// system directory, the 16-bit system directory, the Windows directory, then the
// absolute entries of PATH, with ".exe" appended to a name without an extension.
// The working directory is never searched. Batch files (.BAT, .CMD) are never
// started, as they would run through the command interpreter. commandLine: the program's
// arguments in the Windows form, passed on as given, writable (POSIX: split by
// the Windows rules into argv). environment: a block as
// ReadEnvironmentBlock gives, or null for the caller's own. Never through a
// shell. False on failure with GetLastError set (2 not found, 5 access denied).
bool StartProcess(const char* application, char* commandLine, const char* environment,
                  ProcessInfo* info);

// The exit code of an ended process, or kStillActive. On POSIX a process ended by
// a signal gives 128 plus the signal number.
bool ProcessExitCode(Process process, uint32_t* code);

}  // namespace plat
