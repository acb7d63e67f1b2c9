// The start of the patcher: its environment (the launcher's, with the JRE path
// at the end of PATH) and the process creation.
#pragma once

#include <memory>
#include <string>

namespace quillet {

// Where the launcher's own environment block comes from; tests give their own.
struct EnvironmentSource {
  char* (*read)();
  void (*release)(char* block);
};
extern const EnvironmentSource kProcessEnvironment;

// A new block NAME=value\0...\0\0: every entry in order, each PATH= entry
// (letter case aside) without its empty list entries and with the JRE path as
// its last, and PATH=JRE last when there is none. Null when the launcher's
// environment cannot be read.
std::unique_ptr<char[]> buildPatcherEnvironment(
    const std::string& jrePath, const EnvironmentSource& source = kProcessEnvironment);

// Starts executablePath with the command line "executablePath parameters" and
// the patcher environment; true when the process was created.
bool runPatcher(const std::string& executablePath, const std::string& parameters,
                const std::string& jrePath);

}  // namespace quillet
