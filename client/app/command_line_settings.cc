// Kept apart from the parser so that its tests need no registry.
#include <memory>

#include "client/app/command_line.h"
#include "client/base/settings.h"

namespace pelorin {

CommandLine ParseCommandLine(const char* text) {
  CommandLine parsed = ParseCommandLineText(text);
  if (!parsed.useSettings) return parsed;
  if (std::unique_ptr<char[]> host = ReadSetting(kSettingServerName)) parsed.host = host.get();
  ReadSetting(kSettingServerPort, &parsed.port);
  return parsed;
}

}  // namespace pelorin
