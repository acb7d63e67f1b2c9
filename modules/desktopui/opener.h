// Links open in the desktop's own way: xdg-open, found on PATH.
#pragma once

#include <string>

namespace desktopui {

// Web links only (http and https): the server's texts must not run local files.
bool IsOpenableUrl(const std::string& url);
// Starts the opener without waiting for it; false when the link is refused or
// nothing could be started.
bool OpenUrl(const std::string& url);

}  // namespace desktopui
