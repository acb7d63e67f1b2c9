#include "platform/testing/private_cupsd_posix.h"

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "platform/testing/child.h"
#include "platform/testing/scratch.h"
#include "platform/testing/system_bus.h"

namespace plat::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
constexpr uint32_t kStartMs = 10000;
constexpr uint32_t kStopMs = 10000;
constexpr uint32_t kCommandMs = 15000;
constexpr const char* kToolPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

std::string CupsdConfig(const PrivateCupsd& cupsd) {
  return "Listen " + cupsd.socket +
         "\n"
         "DefaultShared No\nBrowsing No\nWebInterface No\nLogLevel info\nAccessLogLevel all\n"
         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
}

std::string CupsFilesConfig(const PrivateCupsd& cupsd, bool asRoot) {
  const std::string& d = cupsd.dir;
  std::string text = asRoot ? "User lp\nGroup lp\nSystemGroup root\n" : "";
  return text + "ServerRoot " + d + "/conf\nRequestRoot " + d + "/spool\nTempDir " + d +
         "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nErrorLog " + d +
         "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
         "/log/page_log\nPrintcap " + d + "/printcap\nSetEnv DBUS_SYSTEM_BUS_ADDRESS " +
         cupsd.busAddress + "\n";
}

// The scheduler works as lp: it must reach its directories.
void HandOver(const std::string& path) {
  struct passwd* lp = getpwnam("lp");
  if (geteuid() == 0 && lp != nullptr) {
    [[maybe_unused]] int ignored = chown(path.c_str(), lp->pw_uid, lp->pw_gid);
  }
}

int Spawn(const std::vector<std::string>& argv, const std::string& outputFile) {
  return SpawnWithOutputFile({argv, false, {}, ""}, outputFile);
}

// The exit status once the process ended within the time, else -1 (it is then killed).
int WaitEnd(int pid, uint32_t timeoutMs) {
  uint64_t deadline = GetTickCount() + timeoutMs;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (GetTickCount() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

void End(int* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  WaitEnd(*pid, kStopMs);
  *pid = -1;
}

bool Accepts(const std::string& socketPath) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

bool WaitAccepts(const std::string& socketPath, int pid) {
  uint64_t deadline = GetTickCount() + kStartMs;
  while (GetTickCount() < deadline) {
    if (Accepts(socketPath)) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool MakeTree(PrivateCupsd* cupsd) {
  std::error_code error;
  for (const char* sub : {"conf", "spool/tmp", "cache", "state", "log"}) {
    fs::create_directories(cupsd->dir + "/" + sub, error);
    if (error) return false;
  }
  fs::permissions(cupsd->dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log"})
    HandOver(cupsd->dir + "/" + sub);
  bool asRoot = geteuid() == 0;
  return WriteWholeFile(cupsd->dir + "/conf/cupsd.conf", CupsdConfig(*cupsd)) &&
         WriteWholeFile(cupsd->dir + "/conf/cups-files.conf", CupsFilesConfig(*cupsd, asRoot));
}

}  // namespace

bool CupsdInstalled() {
  return access(kCupsd, X_OK) == 0 && access(kBusDaemon, X_OK) == 0;
}

bool StartPrivateCupsd(const std::string& tag, PrivateCupsd* cupsd, std::string* why) {
  *cupsd = PrivateCupsd{};
  cupsd->dir = MakeScratchDirectory("cupsd-" + tag);
  cupsd->socket = cupsd->dir + "/cups.sock";
  if (cupsd->dir.empty()) {
    *why = "the scheduler's directory could not be made";
    return false;
  }
  cupsd->bus = StartSystemBus(cupsd->dir, false, why);
  if (cupsd->bus == nullptr) {
    StopPrivateCupsd(cupsd);
    return false;
  }
  cupsd->busAddress = SystemBusAddress(cupsd->bus);
  if (!MakeTree(cupsd)) {
    *why = "the scheduler's directory could not be made";
    StopPrivateCupsd(cupsd);
    return false;
  }
  if (!StartScheduler(cupsd, why)) {
    StopPrivateCupsd(cupsd);
    return false;
  }
  return true;
}

void StopPrivateCupsd(PrivateCupsd* cupsd) {
  End(&cupsd->schedulerPid);
  StopSystemBus(cupsd->bus);
  cupsd->bus = nullptr;
  if (!cupsd->dir.empty()) RemoveScratchDirectory(cupsd->dir);
  cupsd->dir.clear();
}

bool StopScheduler(PrivateCupsd* cupsd) {
  bool running = cupsd->schedulerPid > 0;
  End(&cupsd->schedulerPid);
  return running;
}

bool StartScheduler(PrivateCupsd* cupsd, std::string* why) {
  cupsd->schedulerPid = Spawn({kCupsd, "-f", "-c", cupsd->dir + "/conf/cupsd.conf", "-s",
                               cupsd->dir + "/conf/cups-files.conf"},
                              cupsd->dir + "/log/cupsd.out");
  if (cupsd->schedulerPid > 0 && WaitAccepts(cupsd->socket, cupsd->schedulerPid)) return true;
  *why = "the scheduler did not start: " + ReadWholeFile(cupsd->dir + "/log/cupsd.out") +
         ReadWholeFile(cupsd->dir + "/log/error_log");
  End(&cupsd->schedulerPid);
  return false;
}

std::vector<std::string> CupsClientEnvironment(const PrivateCupsd& cupsd, bool withBus) {
  return {"CUPS_SERVER=" + cupsd.socket,
          "DBUS_SYSTEM_BUS_ADDRESS=" +
              (withBus ? cupsd.busAddress : "unix:path=" + cupsd.dir + "/no-bus.sock")};
}

bool RunCupsCommand(const PrivateCupsd& cupsd, const std::vector<std::string>& argv,
                    std::string* output) {
  std::vector<std::string> env = CupsClientEnvironment(cupsd, true);
  env.push_back(kToolPath);
  ChildSpec child;
  child.argv = argv;
  for (const char* dir : {"/usr/sbin/", "/usr/bin/"}) {
    if (!argv.empty() && argv[0].find('/') == std::string::npos &&
        access((dir + argv[0]).c_str(), X_OK) == 0) {
      child.argv[0] = dir + argv[0];
    }
  }
  child.replaceEnvironment = true;
  child.environment = EnvironmentWith(env);
  ChildResult result = RunChild(child, kCommandMs);
  if (output != nullptr) *output = result.out + result.err;
  return result.ended && result.exitCode == 0;
}

std::vector<int> SubscriptionIds(const PrivateCupsd& cupsd) {
  std::string file = cupsd.dir + "/get-subscriptions.test";
  WriteWholeFile(file,
                 "{\n OPERATION Get-Subscriptions\n GROUP operation-attributes-tag\n"
                 " ATTR charset attributes-charset utf-8\n"
                 " ATTR language attributes-natural-language en\n"
                 " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
                 " ATTR boolean my-subscriptions false\n}\n");
  std::string uri = "ipp://";
  for (char c : cupsd.socket)
    uri += c == '/' ? std::string("%2F") : std::string(1, c);
  std::string output;
  RunCupsCommand(cupsd, {"ipptool", "-tv", uri + "/", file}, &output);
  std::vector<int> ids;
  const std::string key = "notify-subscription-id (integer) = ";
  for (size_t at = output.find(key); at != std::string::npos; at = output.find(key, at + 1))
    ids.push_back(std::atoi(output.c_str() + at + key.size()));
  return ids;
}

std::map<std::string, int> IppRequestCounts(const PrivateCupsd& cupsd) {
  // Each line ends with the operation and the status: ... "POST / HTTP/1.1" 200 182
  // CUPS-Get-Printers successful-ok
  std::map<std::string, int> counts;
  std::string log = ReadWholeFile(cupsd.dir + "/log/access_log");
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    if (line.find("\"POST ") == std::string::npos) continue;
    size_t last = line.rfind(' ');
    size_t before =
        last == std::string::npos || last == 0 ? std::string::npos : line.rfind(' ', last - 1);
    if (before == std::string::npos) continue;
    ++counts[line.substr(before + 1, last - before - 1)];
  }
  return counts;
}

bool WriteQueues(PrivateCupsd* cupsd, const std::string& prefix, int count, std::string* why) {
  if (!StopScheduler(cupsd)) {
    *why = "the scheduler did not stop";
    return false;
  }
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%03d", prefix.c_str(), i);
    text += std::string("<Printer ") + name +
            ">\nInfo\nDeviceURI socket://127.0.0.1:9100\nState Idle\nAccepting Yes\n"
            "Shared No\n</Printer>\n";
  }
  std::string conf = cupsd->dir + "/conf/printers.conf";
  if (!WriteWholeFile(conf, text)) {
    *why = "printers.conf could not be written";
    return false;
  }
  return StartScheduler(cupsd, why);
}

}  // namespace plat::testing
