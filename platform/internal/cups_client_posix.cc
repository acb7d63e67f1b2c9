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

#include "platform/internal/cups_ipp_read_posix.h"
#include "platform/internal/cups_reach_posix.h"
#include "platform/spooler.h"
#include "platform/testing/spooler_for_testing.h"

namespace plat::spool::cups {
namespace {

constexpr int kConnectMs = 3000;
constexpr double kRequestSeconds = 10.0;
// Tests shorten it to see a silent scheduler given up on quickly.
std::atomic<int> requestMsForTesting{0};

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
  httpSetTimeout(http.get(), shortened > 0 ? shortened / 1000.0 : kRequestSeconds, nullptr,
                 nullptr);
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

// An answer larger than this is no list of queues: the fetch fails rather than
// follow a broken or hostile scheduler's length.
constexpr size_t kResponseLimit = size_t{16} << 20;
constexpr size_t kFirstRoom = size_t{64} << 10;

// The bytes of an answer being read into the room kept for it.
struct ResponseBytes {
  std::string* room;
  size_t used = 0;
  // Room for count more bytes, grown only when there is too little.
  bool Reserve(size_t count) {
    if (count > kResponseLimit - used) return false;
    size_t size = room->size();
    if (used + count <= size) return true;
    while (size < used + count)
      size = size < kFirstRoom ? kFirstRoom : size * 2;
    room->resize(size < kResponseLimit ? size : kResponseLimit);
    return true;
  }
  std::string_view view() const { return std::string_view(room->data(), used); }
};

ssize_t WriteResponseBytes(void* context, ipp_uchar_t* data, size_t count) {
  auto* bytes = static_cast<ResponseBytes*>(context);
  if (!bytes->Reserve(count)) return -1;
  std::memcpy(bytes->room->data() + bytes->used, data, count);
  bytes->used += count;
  return static_cast<ssize_t>(count);
}

// libcups' own exchange, which authenticates and upgrades to encryption as the
// scheduler asks, with its answer written out as the bytes that came.
bool ExchangeThroughLibcups(http_t* http, ipp_t* request, ResponseBytes* bytes) {
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (response == nullptr) return false;
  ippSetState(response, IPP_STATE_IDLE);
  ipp_state_t state;
  do {
    state = ippWriteIO(bytes, WriteResponseBytes, 1, nullptr, response);
  } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
  ippDelete(response);
  return state == IPP_STATE_DATA;
}

// The status of the answer to the request just sent, as cupsGetResponse waits for it.
http_status_t AwaitStatus(http_t* http) {
  http_state_t state = httpGetState(http);
  // No request is on its way.
  if (state != HTTP_STATE_POST_RECV && state != HTTP_STATE_POST_SEND) return HTTP_STATUS_ERROR;
  // A request still being written is chunked: its last chunk ends it.
  if (state == HTTP_STATE_POST_RECV && httpWrite2(http, "", 0) < 0) return HTTP_STATUS_ERROR;
  http_status_t status;
  do {
    status = httpUpdate(http);
  } while (status == HTTP_STATUS_CONTINUE);
  return status;
}

// Sends the request (which it frees) and reads the answer's body into *bytes;
// false when no answer came, or a broken or overlong one.
bool Exchange(http_t* http, ipp_t* request, ResponseBytes* bytes) {
  SigpipeGuard guard;
  http_status_t status = cupsSendRequest(http, request, "/", ippLength(request));
  if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) status = AwaitStatus(http);
  if (status == HTTP_STATUS_ERROR) {
    ippDelete(request);
    return false;
  }
  if (status != HTTP_STATUS_OK) {
    httpFlush(http);
    return ExchangeThroughLibcups(http, request, bytes);
  }
  ippDelete(request);
  for (;;) {
    if (!bytes->Reserve(1)) break;
    size_t room = bytes->room->size() - bytes->used;
    ssize_t got = httpRead2(http, bytes->room->data() + bytes->used, room);
    if (got == 0) return true;
    if (got < 0) break;
    bytes->used += static_cast<size_t>(got);
  }
  // What is left of the answer is not read: the connection is of no further use.
  httpShutdown(http);
  return false;
}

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
  ResponseBytes bytes{&list->response};
  if (!Exchange(http, request, &bytes)) return false;
  // No queues at all is an answer of its own, not a failure.
  int status = ResponseStatus(bytes.view());
  bool ok = (status >= 0 && status <= IPP_STATUS_OK_CONFLICTING) ||
            (status == IPP_STATUS_ERROR_NOT_FOUND && queue.empty());
  return ok && ReadQueueResponse(bytes.view(), list);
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
