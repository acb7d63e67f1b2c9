#include "platform/internal/cups_client_posix.h"

#include <pthread.h>
#include <signal.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>

#include "platform/internal/cups_reach_posix.h"
#include "platform/spooler.h"

namespace plat::spool::cups {
namespace {

constexpr int kConnectMs = 3000;
constexpr double kRequestSeconds = 10.0;
constexpr int kStateProcessing = 4;
constexpr int kStateStopped = 5;
constexpr int kTypeDefault = 0x20000;  // CUPS_PRINTER_DEFAULT: the scheduler's default

const char* const kQueueAttributes[] = {
    "printer-name",  "printer-make-and-model", "device-uri",   "printer-is-shared",
    "printer-state", "queued-job-count",       "printer-type",
};

// libcups writes to the scheduler's socket without MSG_NOSIGNAL: a SIGPIPE from a
// scheduler that went away is kept pending while the request runs, then taken.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~SigpipeGuard() {
    if (sigismember(&before_, SIGPIPE)) return;
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
      timespec none{};
      sigtimedwait(&pipe_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_;
  sigset_t before_;
};

// One queue's attributes, up to the end of its group.
struct QueueReading {
  posix::PrinterEntry entry;
  bool named = false;
  bool schedulerDefault = false;
};

void ApplyAttribute(ipp_attribute_t* attribute, QueueReading* reading) {
  const char* name = ippGetName(attribute);
  const char* text = ippGetString(attribute, 0, nullptr);
  posix::PrinterEntry& entry = reading->entry;
  if (std::strcmp(name, "printer-name") == 0 && text != nullptr) {
    entry.name = text;
    reading->named = true;
  } else if (std::strcmp(name, "printer-make-and-model") == 0 && text != nullptr) {
    entry.driver = text;
  } else if (std::strcmp(name, "device-uri") == 0 && text != nullptr) {
    entry.port = text;
  } else if (std::strcmp(name, "printer-is-shared") == 0 && ippGetBoolean(attribute, 0)) {
    entry.attributes |= PRINTER_ATTRIBUTE_SHARED;
  } else if (std::strcmp(name, "printer-state") == 0) {
    int state = ippGetInteger(attribute, 0);
    if (state == kStateStopped) entry.status |= PRINTER_STATUS_PAUSED;
    if (state == kStateProcessing) entry.status |= PRINTER_STATUS_PRINTING;
  } else if (std::strcmp(name, "queued-job-count") == 0) {
    int jobs = ippGetInteger(attribute, 0);
    entry.jobs = jobs > 0 ? static_cast<uint32_t>(jobs) : 0;
  } else if (std::strcmp(name, "printer-type") == 0) {
    reading->schedulerDefault = (ippGetInteger(attribute, 0) & kTypeDefault) != 0;
  }
}

// The printer groups of the response, in its order.
std::vector<QueueReading> ReadQueues(ipp_t* response) {
  std::vector<QueueReading> queues;
  QueueReading reading;
  auto finish = [&] {
    if (reading.named) queues.push_back(std::move(reading));
    reading = QueueReading{};
  };
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr;
       a = ippNextAttribute(response)) {
    if (ippGetGroupTag(a) != IPP_TAG_PRINTER || ippGetName(a) == nullptr) {
      finish();
      continue;
    }
    ApplyAttribute(a, &reading);
  }
  finish();
  return queues;
}

// The user's default destination (LPDEST, PRINTER, lpoptions) when it is one of
// the queues, else the scheduler's; -1 for none.
int DefaultIndex(http_t* http, const std::vector<QueueReading>& queues) {
  if (const char* chosen = cupsGetDefault2(http)) {
    std::string name = chosen;
    name = name.substr(0, name.find('/'));  // without the instance
    for (size_t i = 0; i < queues.size(); ++i) {
      if (SameQueueName(queues[i].entry.name, name)) return static_cast<int>(i);
    }
  }
  for (size_t i = 0; i < queues.size(); ++i) {
    if (queues[i].schedulerDefault) return static_cast<int>(i);
  }
  return -1;
}

bool FetchQueues(http_t* http, std::vector<QueueReading>* queues) {
  ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kQueueAttributes)), nullptr, kQueueAttributes);
  ipp_t* response = DoRequest(http, request);
  if (response == nullptr) return false;
  // No queues at all is an error of its own, not a failure.
  ipp_status_t status = ippGetStatusCode(response);
  bool ok = status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_FOUND;
  if (ok) *queues = ReadQueues(response);
  ippDelete(response);
  return ok;
}

// The queues with the default one marked, and its index.
bool FetchWithDefault(std::vector<posix::PrinterEntry>* queues, int* defaultIndex) {
  Connection http = Connect();
  std::vector<QueueReading> readings;
  if (!http || !FetchQueues(http.get(), &readings)) return false;
  *defaultIndex = readings.empty() ? -1 : DefaultIndex(http.get(), readings);
  queues->clear();
  for (QueueReading& reading : readings)
    queues->push_back(std::move(reading.entry));
  if (*defaultIndex >= 0) (*queues)[*defaultIndex].attributes |= PRINTER_ATTRIBUTE_DEFAULT;
  return true;
}

}  // namespace

Connection Connect() {
  SigpipeGuard guard;
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                               kConnectMs, nullptr));
  NoteReach(http != nullptr, cupsServer(), errno);
  // A scheduler that stops answering ends the request rather than the thread.
  if (http) httpSetTimeout(http.get(), kRequestSeconds, nullptr, nullptr);
  return http;
}

ipp_t* DoRequest(http_t* http, ipp_t* request) {
  SigpipeGuard guard;
  return cupsDoRequest(http, request, "/");
}

ipp_t* NewRequest(ipp_op_t operation, const std::string& queue) {
  ipp_t* request = ippNewRequest(operation);
  char uri[HTTP_MAX_URI];
  if (queue.empty()) {
    std::strcpy(uri, "ipp://localhost/");
  } else {
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
  }
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

bool ListQueues(std::vector<posix::PrinterEntry>* queues) {
  int defaultIndex = -1;
  return FetchWithDefault(queues, &defaultIndex);
}

Lookup ReadQueue(const std::string& name, posix::PrinterEntry* queue) {
  Connection http = Connect();
  if (!http) return Lookup::kUnreachable;
  ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kQueueAttributes)), nullptr, kQueueAttributes);
  ipp_t* response = DoRequest(http.get(), request);
  if (response == nullptr) return Lookup::kUnreachable;
  ipp_status_t status = ippGetStatusCode(response);
  std::vector<QueueReading> found;
  if (status <= IPP_STATUS_OK_CONFLICTING) found = ReadQueues(response);
  ippDelete(response);
  if (found.empty() || found[0].entry.name != name) {
    return status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_CONFLICTING
               ? Lookup::kMissing
               : Lookup::kUnreachable;
  }
  *queue = std::move(found[0].entry);
  return Lookup::kFound;
}

bool DefaultEntry(std::string* entry) {
  std::vector<posix::PrinterEntry> queues;
  int defaultIndex = -1;
  if (!FetchWithDefault(&queues, &defaultIndex) || defaultIndex < 0) return false;
  *entry = queues[defaultIndex].name + ",winspool," + queues[defaultIndex].port;
  return true;
}

bool SameQueueName(std::string_view a, std::string_view b) {
  // Queue names are unique without regard to ASCII letter case.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace plat::spool::cups
