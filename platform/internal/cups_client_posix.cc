#include "platform/internal/cups_client_posix.h"

#include <pthread.h>
#include <signal.h>
#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "platform/internal/cups_reach_posix.h"
#include "platform/spooler.h"
#include "platform/testing/spooler_for_testing.h"

namespace plat::spool::cups {
namespace {

constexpr int kConnectMs = 3000;
constexpr double kRequestSeconds = 10.0;
// Tests shorten it to see a silent scheduler given up on quickly.
std::atomic<int> requestMsForTesting{0};
constexpr int kStateProcessing = 4;
constexpr int kStateStopped = 5;
constexpr int kTypeDefault = CUPS_PRINTER_DEFAULT;  // the scheduler's default
// A group of printers, not a device.
constexpr int kTypeClass = CUPS_PRINTER_CLASS | CUPS_PRINTER_IMPLICIT;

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

// Where the attributes of the printer group being read go.
struct GroupReading {
  posix::PrinterEntry* entry;
  bool named = false;
  bool schedulerDefault = false;
  bool isClass = false;
};

void SetText(std::string* field, const char* text) {
  // Assigned into the room the field already has: an unchanged list allocates nothing here.
  if (text != nullptr) field->assign(text);
}

void ApplyAttribute(ipp_attribute_t* attribute, GroupReading* reading) {
  const char* name = ippGetName(attribute);
  const char* text = ippGetString(attribute, 0, nullptr);
  posix::PrinterEntry& entry = *reading->entry;
  if (std::strcmp(name, "printer-name") == 0 && text != nullptr) {
    SetText(&entry.name, text);
    reading->named = true;
  } else if (std::strcmp(name, "printer-make-and-model") == 0) {
    SetText(&entry.driver, text);
  } else if (std::strcmp(name, "device-uri") == 0) {
    SetText(&entry.port, text);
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
    int type = ippGetInteger(attribute, 0);
    reading->schedulerDefault = (type & kTypeDefault) != 0;
    reading->isClass = (type & kTypeClass) != 0;
  }
}

// Empties the entry's fields, keeping the room its texts have.
void ClearEntry(posix::PrinterEntry* entry) {
  entry->name.clear();
  entry->driver.clear();
  entry->port.clear();
  entry->attributes = 0;
  entry->status = 0;
  entry->jobs = 0;
}

// The printer groups of the response, in its order, read into the entries the
// list already has; classes are left out.
void ReadQueues(ipp_t* response, QueueList* list) {
  std::vector<posix::PrinterEntry>& queues = list->queues;
  size_t count = 0;
  list->schedulerDefault = -1;
  GroupReading reading{nullptr};
  auto begin = [&] {
    if (count == queues.size()) queues.emplace_back();
    reading = GroupReading{&queues[count]};
    ClearEntry(reading.entry);
  };
  auto finish = [&] {
    if (reading.entry == nullptr) return;
    if (reading.named && !reading.isClass) {
      if (reading.schedulerDefault) list->schedulerDefault = static_cast<int>(count);
      ++count;
    }
    reading.entry = nullptr;
  };
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr;
       a = ippNextAttribute(response)) {
    if (ippGetGroupTag(a) != IPP_TAG_PRINTER || ippGetName(a) == nullptr) {
      finish();
      continue;
    }
    if (reading.entry == nullptr) begin();
    ApplyAttribute(a, &reading);
  }
  finish();
  queues.resize(count);
}

// The user's own choice, as libcups takes it: LPDEST, else PRINTER unless it
// is "lp"; without the instance.
std::string UserDefault() {
  const char* chosen = std::getenv("LPDEST");
  if (chosen == nullptr) {
    chosen = std::getenv("PRINTER");
    if (chosen != nullptr && std::strcmp(chosen, "lp") == 0) chosen = nullptr;
  }
  std::string name = chosen != nullptr ? chosen : "";
  return name.substr(0, name.find('/'));
}

}  // namespace

Connection Connect() {
  SigpipeGuard guard;
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                               kConnectMs, nullptr));
  NoteReach(http != nullptr, cupsServer(), errno);
  if (!http) return http;
  // A scheduler that stops answering ends the request rather than the thread.
  int shortened = requestMsForTesting.load();
  httpSetTimeout(http.get(), shortened > 0 ? shortened / 1000.0 : kRequestSeconds, nullptr, nullptr);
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

namespace {

// Asks for the queue attributes with a request of that operation over http (a
// connection of its own when null) and reads the answer into *list.
bool FetchInto(ipp_op_t operation, const std::string& queue, http_t* http, QueueList* list) {
  Connection own;
  if (http == nullptr) {
    own = Connect();
    if (!own) return false;
    http = own.get();
  }
  ipp_t* request = NewRequest(operation, queue);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kQueueAttributes)), nullptr, kQueueAttributes);
  ipp_t* response = DoRequest(http, request);
  if (response == nullptr) return false;
  // No queues at all is an answer of its own, not a failure.
  ipp_status_t status = ippGetStatusCode(response);
  bool ok = status <= IPP_STATUS_OK_CONFLICTING ||
            (status == IPP_STATUS_ERROR_NOT_FOUND && queue.empty());
  if (ok) ReadQueues(response, list);
  ippDelete(response);
  return ok;
}

}  // namespace

bool FetchQueueList(QueueList* list) {
  return FetchInto(IPP_OP_CUPS_GET_PRINTERS, std::string(), nullptr, list);
}

bool FetchQueue(http_t* http, const std::string& name, QueueList* one) {
  return FetchInto(IPP_OP_GET_PRINTER_ATTRIBUTES, name, http, one) && one->queues.size() == 1 &&
         SameQueueName(one->queues[0].name, name);
}

int DefaultIndex(const QueueList& list) {
  std::string chosen = UserDefault();
  if (!chosen.empty()) {
    for (size_t i = 0; i < list.queues.size(); ++i) {
      if (SameQueueName(list.queues[i].name, chosen)) return static_cast<int>(i);
    }
  }
  return list.schedulerDefault;
}

bool SameQueueName(std::string_view a, std::string_view b) {
  // Queue names are unique without regard to ASCII letter case.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace plat::spool::cups

namespace plat::spool {

bool SetCupsRequestTimeoutForTesting(int milliseconds) {
  cups::requestMsForTesting.store(milliseconds > 0 ? milliseconds : 0);
  return true;
}

}  // namespace plat::spool
