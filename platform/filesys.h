// The file system as the programs see it: the working directory, the path syntax
// of the platform and the directory of the running program.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// Copies the working directory into buffer (_getcwd): false when it cannot be
// read or does not fit in size bytes with its terminating zero.
bool GetWorkingDirectory(char* buffer, size_t size);
// Makes path the working directory (_chdir): false when it is no directory the
// process may enter (the empty path included).
bool SetWorkingDirectory(const char* path);

// POSIX '/' and ':', Windows '\\' and ';'.
char DirectorySeparator();
char PathListSeparator();
// The platform's own word that asks a program for its usage ("/?" on Windows);
// empty where there is none.
const char* HelpSwitch();

// The directory of the running program's file, without a trailing separator;
// empty when it cannot be told.
std::string ProgramDirectory();

}  // namespace plat
