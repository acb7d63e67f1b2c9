#include "platform/log.h"

#include <windows.h>

#include <mutex>

namespace plat::log {
namespace {

struct FileSink {
  std::mutex lock;
  std::string path;
};

FileSink& Sink() {
  static FileSink sink;
  return sink;
}

// Opened for each line, so the file can be moved away or removed at any time.
void AppendToFile(const std::string& path, const std::string& line) {
  HANDLE file = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace

void SetFile(const std::string& path) {
  FileSink& sink = Sink();
  std::lock_guard<std::mutex> hold(sink.lock);
  sink.path = path;
}

void WriteLine(const std::string& line) {
  ::OutputDebugStringA(line.c_str());
  FileSink& sink = Sink();
  std::lock_guard<std::mutex> hold(sink.lock);
  if (!sink.path.empty()) AppendToFile(sink.path, line);
}

}  // namespace plat::log
