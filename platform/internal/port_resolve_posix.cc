#include <cups/cups.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/internal/port_resolve.h"
#include "platform/internal/spool_dir_posix.h"
#include "platform/utf.h"

namespace plat::com {
namespace {

constexpr int kResolveMs = 3000;
// Every enumeration classifies every port: an answer is kept for a while, so a
// printer that does not answer costs one wait, not one per enumeration.
constexpr uint64_t kKeepMs = 60000;

struct Answer {
  std::string resolved;
  uint64_t at;
};

struct ResolveCache {
  std::mutex lock;
  std::map<std::string, Answer> answers;
};
ResolveCache& cache = *new ResolveCache;

// libcups resolves the device URI of a DNS-SD service (its host part names the
// service, "NAME._ipp._tcp.local") in place, in the destination's device-uri,
// before it looks up the host it found; no connection is made.
std::string ResolveWithCups(const std::string& uri) {
  cups_dest_t dest{};
  char name[] = "pelorin";
  dest.name = name;
  dest.num_options = cupsAddOption("device-uri", uri.c_str(), 0, &dest.options);
  int cancel = 0;
  http_t* http = cupsConnectDest(&dest, CUPS_DEST_FLAGS_DEVICE | CUPS_DEST_FLAGS_UNCONNECTED,
                                 kResolveMs, &cancel, nullptr, 0, nullptr, nullptr);
  if (http != nullptr) httpClose(http);
  const char* now = cupsGetOption("device-uri", dest.num_options, dest.options);
  std::string resolved = now != nullptr && uri != now ? now : "";
  cupsFreeOptions(dest.num_options, dest.options);
  return resolved;
}

}  // namespace

std::u16string SpoolerResolvedPortName(std::u16string_view portName) {
  std::string dir;
  if (spool::posix::CurrentSpooler(&dir) != spool::posix::SpoolerKind::kCups) return {};
  std::string uri = Utf16ToUtf8(portName);
  if (uri.find("._tcp") == std::string::npos) return {};
  uint64_t now = GetTickCount();
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    auto found = cache.answers.find(uri);
    if (found != cache.answers.end() && now - found->second.at < kKeepMs) {
      return Utf8ToUtf16(found->second.resolved);
    }
  }
  std::string resolved = ResolveWithCups(uri);
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.answers[uri] = Answer{resolved, now};
  return Utf8ToUtf16(resolved);
}

}  // namespace plat::com
