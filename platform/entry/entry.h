// The entry of a Windows GUI program, given on every platform: the program's
// instance and its command line as the Windows start-up code hands it over (the
// text after the program's name, leading white space removed). On POSIX the text
// is the program's arguments joined with single spaces, and the exit status is the
// low 8 bits of the result.
#pragma once

namespace plat {
using Instance = void*;
}

int ProgramMain(plat::Instance instance, const char* commandLine);
