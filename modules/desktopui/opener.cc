#include "modules/desktopui/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "modules/desktopui/texts.h"

extern char** environ;

namespace desktopui {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8))
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (!StartsWith(lower, "http://") && !StartsWith(lower, "https://")) return false;
  // Spaces and control bytes: no link has them, and an opener may act on them.
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Say("not opened (not a web link): " + url);
    return false;
  }
  // The shell starts the opener in the background and ends at once, so the opener
  // is nobody's child here and leaves no process behind to collect. The link is an
  // argument of the shell, never part of its script.
  const char* argv[] = {"sh", "-c",        "xdg-open \"$1\" </dev/null >/dev/null &",
                        "sh", url.c_str(), nullptr};
  pid_t pid = 0;
  int r = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  if (r != 0) {
    Say("xdg-open could not be started for " + url);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace desktopui
