#include <clocale>
#include <string>

#include "platform/entry/entry.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return ProgramMain(nullptr, commandLine.c_str());
}
