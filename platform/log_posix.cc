#include "platform/log.h"

#include <errno.h>
#include <unistd.h>

namespace plat::log {

void SetFile(const std::string&) {}

void WriteLine(const std::string& line) {
  // A line is far below PIPE_BUF, so one write keeps it whole beside other writers.
  ssize_t n;
  do {
    n = write(STDERR_FILENO, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
}

}  // namespace plat::log
