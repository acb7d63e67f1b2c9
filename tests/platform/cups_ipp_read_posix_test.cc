// The reader of the scheduler's queue answers over IPP bytes built by hand:
// what it takes of the printer groups, what it skips, and that broken bytes
// fail with the list as it was; and the exchange that reads them, against a
// scripted HTTP server on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/internal/cups_ipp_read_posix.h"
#include "platform/spooler.h"
#include "tests/platform/env_guard_posix.h"

namespace {

namespace cups = plat::spool::cups;
namespace spool = plat::spool;

constexpr int kIdle = IPP_PSTATE_IDLE;
constexpr int kProcessing = IPP_PSTATE_PROCESSING;
constexpr int kStopped = IPP_PSTATE_STOPPED;
constexpr int kTypeDefault = CUPS_PRINTER_DEFAULT;
constexpr int kTypeClass = CUPS_PRINTER_CLASS;

// Puts a two-byte length, high byte first, in front of the field, as IPP does for names and
// values. "printer-name" has 12 characters and gets 0x00 0x0C. The length must fit in 16 bits.
std::string Counted(std::string_view field) {
  std::string out;
  out += static_cast<char>(field.size() >> 8);
  out += static_cast<char>(field.size() & 0xFF);
  out += field;
  return out;
}

// High byte first, the order IPP uses for integers: 0x40000001 becomes 40 00 00 01.
std::string FourBytes(uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

// An IPP response, as a scheduler would encode it.
class Ipp {
 public:
  // Writes the eight-byte header, which is version 2.0, the status in two bytes and request number
  // 1, then opens the operation group with its charset. A status of 0x0406 is stored as 04 06.
  explicit Ipp(int status = 0) {
    bytes_ = {2, 0, static_cast<char>(status >> 8), static_cast<char>(status & 0xFF)};
    bytes_ += FourBytes(1);
    Group(IPP_TAG_OPERATION);
    Value(IPP_TAG_CHARSET, "attributes-charset", "utf-8");
  }
  Ipp& Group(int tag) {
    bytes_ += static_cast<char>(tag);
    return *this;
  }
  // An additional value when the name is empty.
  Ipp& Value(int tag, std::string_view name, std::string_view value) {
    // One attribute on the wire is the tag, the counted name and the counted value. Nothing checks
    // that the value suits the tag, which lets the cases build broken attributes with the same
    // call.
    bytes_ += static_cast<char>(tag);
    bytes_ += Counted(name) + Counted(value);
    return *this;
  }
  Ipp& Text(std::string_view name, std::string_view text) {
    return Value(name == "printer-name" ? IPP_TAG_NAME : IPP_TAG_TEXT, name, text);
  }
  Ipp& Number(int tag, std::string_view name, int n) {
    // A negative number goes out in two's complement, so -4 becomes FF FF FF FC.
    return Value(tag, name, FourBytes(static_cast<uint32_t>(n)));
  }
  // A printer group with the attributes the list takes.
  Ipp& Printer(std::string_view name, int state = kIdle, int type = 0, int jobs = 0,
               bool shared = false) {
    // The driver and the port are derived from the name, and Plain() builds its expected queue by
    // the same rule. Change one and the other has to follow.
    Group(IPP_TAG_PRINTER);
    Text("printer-name", name);
    Text("printer-make-and-model", std::string(name) + " driver");
    Value(IPP_TAG_URI, "device-uri", "socket://" + std::string(name));
    Value(IPP_TAG_BOOLEAN, "printer-is-shared", std::string(1, shared ? 1 : 0));
    Number(IPP_TAG_ENUM, "printer-state", state);
    Number(IPP_TAG_INTEGER, "queued-job-count", jobs);
    return Number(IPP_TAG_ENUM, "printer-type", type);
  }
  // Returns a copy with the end tag added. The end tag is its last byte, which the malformed and
  // truncated cases below depend on.
  std::string End() const { return bytes_ + static_cast<char>(IPP_TAG_END); }

 private:
  std::string bytes_;
};

// The fields of a list entry that the tests compare. The defaulted equality covers all of them, so
// a field added here is compared too, and Queues() must then fill it.
struct Queue {
  std::string name{};
  std::string driver{};
  std::string port{};
  uint32_t attributes = 0;
  uint32_t status = 0;
  uint32_t jobs = 0;
  bool operator==(const Queue&) const = default;
};

void PrintTo(const Queue& q, std::ostream* out) {
  *out << q.name << "|" << q.driver << "|" << q.port << "|" << q.attributes << "|" << q.status
       << "|" << q.jobs;
}

// What the reader should make of an Ipp::Printer group with the same name; states and job counts
// are passed in already translated.
Queue Plain(const std::string& name, uint32_t status = 0, uint32_t jobs = 0) {
  return Queue{name, name + " driver", "socket://" + name, 0, status, jobs};
}

std::vector<Queue> Queues(const cups::QueueList& list) {
  std::vector<Queue> out;
  for (const auto& e : list.queues)
    out.push_back(Queue{e.name, e.driver, e.port, e.attributes, e.status, e.jobs});
  return out;
}

// A list as an earlier fetch left it, so that a failed read shows it untouched.
cups::QueueList Earlier() {
  // Differs from a fresh list in ways a failed read could disturb: one named queue, nine jobs, and
  // a default of 0 rather than the -1 that stands for none.
  cups::QueueList list;
  list.queues.resize(1);
  list.queues[0].name = "Earlier";
  list.queues[0].jobs = 9;
  list.schedulerDefault = 0;
  return list;
}

// With ok false, queues and schedulerDefault are not looked at; the list is compared with
// Earlier() instead.
struct Case {
  const char* what;
  std::string response;
  std::vector<Queue> queues;  // what is read, when the read succeeds
  int schedulerDefault = -1;
  bool ok = true;
};

std::vector<Case> Cases() {
  Queue shared = Plain("Shared", 0, 0);
  shared.attributes = spool::PRINTER_ATTRIBUTE_SHARED;
  // The zero is added as a character, because a literal converted to a string would end at it.
  std::string zeroName = std::string("Lab") + '\0' + "Office";
  // Expected defaults are positions in the list as read, not among the groups sent. In the first
  // case the class "All" is dropped and Lab, the second queue kept, is number 1. Cases that name
  // no default expect -1.
  return {
      {"two queues and a class, the default bit on the second",
       Ipp()
           .Printer("Office")
           .Printer("Lab", kIdle, kTypeDefault)
           .Printer("All", kIdle, kTypeClass)
           .End(),
       {Plain("Office"), Plain("Lab")},
       1},
      {"the states, the job count clamped at zero, the shared attribute",
       Ipp()
           .Printer("Paused", kStopped)
           .Printer("Busy", kProcessing, 0, 3)
           .Printer("Negative", kIdle, 0, -4)
           .Printer("Shared", kIdle, 0, 0, true)
           .End(),
       {Plain("Paused", spool::PRINTER_STATUS_PAUSED),
        Plain("Busy", spool::PRINTER_STATUS_PRINTING, 3), Plain("Negative"), shared}},
      {"additional values do not count",
       Ipp()
           .Group(IPP_TAG_PRINTER)
           .Text("printer-name", "First")
           .Text("", "Second")
           .Number(IPP_TAG_ENUM, "printer-state", kIdle)
           .Number(IPP_TAG_ENUM, "", kStopped)
           .Number(IPP_TAG_ENUM, "printer-type", 0)
           .Number(IPP_TAG_ENUM, "", kTypeDefault)
           .End(),
       {Queue{"First"}}},
      {"an extension and a collection are skipped",
       Ipp()
           .Group(IPP_TAG_PRINTER)
           .Value(IPP_TAG_EXTENSION, "x-private", FourBytes(0x40000001) + "data")
           .Value(IPP_TAG_BEGIN_COLLECTION, "media-col-default", "")
           .Value(IPP_TAG_MEMBERNAME, "", "printer-name")
           .Text("", "Member")
           .Value(IPP_TAG_END_COLLECTION, "", "")
           .Text("printer-name", "Real")
           .End(),
       {Queue{"Real"}}},
      {"a group without a name, and groups of other kinds, are left out",
       Ipp()
           .Group(IPP_TAG_PRINTER)
           .Text("printer-make-and-model", "Nameless")
           .Group(IPP_TAG_JOB)
           .Text("printer-name", "Job")
           .Printer("Office")
           .End(),
       {Plain("Office")}},
      {"a name with a zero byte is left out; other texts end at it",
       Ipp()
           .Group(IPP_TAG_PRINTER)
           .Text("printer-name", zeroName)
           .Group(IPP_TAG_PRINTER)
           .Text("printer-name", "Lab")
           .Text("printer-make-and-model", std::string("Model") + '\0' + "rest")
           .End(),
       {Queue{"Lab", "Model"}}},
      {"texts with a language, and values of other types ignored",
       Ipp()
           .Group(IPP_TAG_PRINTER)
           .Value(IPP_TAG_NAMELANG, "printer-name", Counted("en") + Counted("Office"))
           .Number(IPP_TAG_INTEGER, "device-uri", 7)
           .Text("printer-state", "stopped")
           .End(),
       {Queue{"Office"}}},
      {"not found, with no printers", Ipp(IPP_STATUS_ERROR_NOT_FOUND).End(), {}},
      {"bytes after the end of the attributes are not read",
       Ipp().Printer("Office").End() + std::string(1, IPP_TAG_NAME) + Counted("x") + "\x7F\xFF",
       {Plain("Office")}},
      {"a value's length past the end, before the end of the attributes",
       [] {
         std::string r = Ipp().Printer("Office").End();
         // Goes in just before the end tag. The name is well formed, but the value claims 0xFFFF,
         // or 65535, bytes while four are left: "Lab" and the end tag.
         r.insert(r.size() - 1,
                  std::string(1, IPP_TAG_NAME) + Counted("printer-name") + "\xFF\xFF" + "Lab");
         return r;
       }(),
       {},
       -1,
       false},
      {"an integer of the wrong size",
       Ipp().Group(IPP_TAG_PRINTER).Value(IPP_TAG_ENUM, "printer-state", "\x05").End(),
       {},
       -1,
       false},
      {"an additional value first in its group",
       Ipp().Group(IPP_TAG_PRINTER).Text("", "Orphan").End(),
       {},
       -1,
       false},
      {"a text with a language whose parts overrun it",
       Ipp()
           .Group(IPP_TAG_PRINTER)
           .Value(IPP_TAG_NAMELANG, "printer-name",
                  Counted("en") + "\x00\x09"
                                  "Office")
           .End(),
       {},
       -1,
       false},
      {"a boolean without its byte",
       Ipp().Group(IPP_TAG_PRINTER).Value(IPP_TAG_BOOLEAN, "printer-is-shared", "").End(),
       {},
       -1,
       false},
      {"an extension without its type",
       Ipp().Group(IPP_TAG_PRINTER).Value(IPP_TAG_EXTENSION, "x-private", "abc").End(),
       {},
       -1,
       false},
      {"a zero tag", Ipp().Group(IPP_TAG_ZERO).End(), {}, -1, false},
      {"no end of the attributes", Ipp().Printer("Office").End().substr(0, 9), {}, -1, false},
  };
}

TEST(CupsIppRead, ReadsThePrinterGroupsAsTheListTakesThem) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Starting from a filled list tests both outcomes: a good read must replace the old queue and
    // default, and a failed one must leave them alone.
    cups::QueueList list = Earlier();
    ASSERT_EQ(cups::ReadQueueResponse(c.response, &list), c.ok);
    if (c.ok) {
      EXPECT_EQ(Queues(list), c.queues);
      EXPECT_EQ(list.schedulerDefault, c.schedulerDefault);
    } else {
      EXPECT_EQ(Queues(list), Queues(Earlier()));
      EXPECT_EQ(list.schedulerDefault, 0);
    }
  }
}

TEST(CupsIppRead, TheStatusCodeIsTheHeaders) {
  EXPECT_EQ(cups::ResponseStatus(Ipp(IPP_STATUS_ERROR_NOT_FOUND).End()),
            IPP_STATUS_ERROR_NOT_FOUND);
  EXPECT_EQ(cups::ResponseStatus(Ipp(IPP_STATUS_OK_CONFLICTING).End()), IPP_STATUS_OK_CONFLICTING);
  // The status sits in the third and fourth bytes, so three bytes are too few to hold it and the
  // answer is -1.
  EXPECT_EQ(cups::ResponseStatus(std::string("\x02\x00\x00", 3)), -1);
}

TEST(CupsIppRead, EveryTruncationFailsWithTheListAsItWas) {
  // Holds a text with a language and an extension besides the plain attributes, so that some cuts
  // fall inside their inner lengths and type. Each shorter prefix lacks at least the end tag and
  // so has to fail.
  const std::string whole =
      Ipp()
          .Printer("Office", kStopped, kTypeDefault, 2, true)
          .Value(IPP_TAG_NAMELANG, "printer-info", Counted("en") + Counted("x"))
          .Value(IPP_TAG_EXTENSION, "x-private", FourBytes(0x40000001))
          .Printer("Lab")
          .End();
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    // A copy of its own, so that a read past the prefix is one past the buffer.
    std::vector<char> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    cups::QueueList list = Earlier();
    EXPECT_FALSE(cups::ReadQueueResponse(std::string_view(prefix.data(), prefix.size()), &list));
    EXPECT_EQ(Queues(list), Queues(Earlier()));
    EXPECT_EQ(list.schedulerDefault, 0);
  }
  // The uncut bytes must read well, or the failures above would prove nothing about truncation.
  cups::QueueList list;
  EXPECT_TRUE(cups::ReadQueueResponse(whole, &list));
  EXPECT_EQ(list.queues.size(), 2u);
}

// Write callback for ippWriteIO, with the output string as its context. Returning the full count
// tells libcups that all the bytes were taken.
ssize_t Append(void* context, ipp_uchar_t* data, size_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), count);
  return static_cast<ssize_t>(count);
}

// The response as libcups writes it out, which is what its fallback exchange reads.
std::string Written(ipp_t* response) {
  std::string bytes;
  ipp_state_t state;
  // ippWriteIO works as a state machine and may need several calls. IPP_STATE_DATA means the
  // attributes are all written, and an error must end the loop too.
  do {
    state = ippWriteIO(&bytes, Append, 1, nullptr, response);
  } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
  // Takes over the response and frees it, so the caller must not use it afterwards. A failed write
  // gives an empty string, which the reader refuses.
  ippDelete(response);
  return state == IPP_STATE_DATA ? bytes : std::string();
}

TEST(CupsIppRead, ReadsWhatLibcupsWrites) {
  ipp_t* response = ippNew();
  ippSetStatusCode(response, IPP_STATUS_OK);
  ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
               "utf-8");
  const char* const names[] = {"Office", "Lab"};
  for (const char* name : names) {
    // Both printers use the same group tag, so without a separator their attributes would run
    // together as one group. Comparing pointers is enough, since name is copied from the array
    // itself.
    if (name != names[0]) ippAddSeparator(response);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "socket://h");
    ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state",
                  name == names[0] ? kStopped : kIdle);
    ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type",
                  name == names[0] ? 0 : kTypeDefault);
    ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-shared", name == names[0]);
    ipp_t* media = ippNew();
    ippAddInteger(media, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", 21000);
    // The response keeps its own reference to the collection, so media can be deleted at once. The
    // driver text is added after it, so the reader finds that text only if it skips the whole
    // collection correctly.
    ippAddCollection(response, IPP_TAG_PRINTER, "media-col-default", media);
    ippDelete(media);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr, name);
  }
  cups::QueueList list;
  ASSERT_TRUE(cups::ReadQueueResponse(Written(response), &list));
  Queue office{"Office", "Office", "socket://h", spool::PRINTER_ATTRIBUTE_SHARED,
               spool::PRINTER_STATUS_PAUSED};
  EXPECT_EQ(Queues(list), (std::vector<Queue>{office, Queue{"Lab", "Lab", "socket://h"}}));
  EXPECT_EQ(list.schedulerDefault, 1);
}

TEST(CupsIppRead, AnUnchangedListIsReadIntoTheRoomItHas) {
  // Long enough that the strings need buffers of their own. A short text may be stored inside the
  // string object, and its address would then say nothing about reuse.
  const std::string name = "A queue name longer than any short string";
  const std::string response = Ipp().Printer(name).Printer(name + " too").End();
  cups::QueueList list;
  ASSERT_TRUE(cups::ReadQueueResponse(response, &list));
  // Gathers the addresses of the queue array and of each text's buffer. Equal addresses before and
  // after the second read show that the storage was reused.
  auto room = [&list] {
    std::vector<const void*> texts{list.queues.data()};
    for (const auto& e : list.queues) {
      texts.insert(texts.end(), {e.name.data(), e.driver.data(), e.port.data()});
    }
    return texts;
  };
  const std::vector<const void*> before = room();
  ASSERT_TRUE(cups::ReadQueueResponse(response, &list));
  EXPECT_EQ(room(), before);
  EXPECT_EQ(list.queues[1].name, name + " too");
}

// A scheduler on loopback that answers the requests it gets, in turn, with the
// replies given; each reply is sent once its request's body is in.
class ScriptedScheduler {
 public:
  explicit ScriptedScheduler(std::vector<std::string> replies) : replies_(std::move(replies)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at 0, so the system picks a free one, and getsockname reads back which it
    // was. server() depends on that.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the socket is listening and the members hold their first values. A client
    // can connect as soon as the constructor returns.
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedScheduler() {
    // The thread still uses the listener, so it has to end before the socket is closed. It ends
    // when the replies run out or when no connection comes within the wait.
    thread_.join();
    close(listener_);
  }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  int answered() const { return answered_; }

 private:
  // Limits each single wait to ten seconds. If the client never asks for a reply in the script,
  // the thread gives up and the destructor does not hang.
  static constexpr int kWaitMs = 10000;

  bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kWaitMs) == 1;
  }
  // Connection after connection, as libcups may open another.
  void Serve() {
    // Counts across connections, so a client that reconnects gets the next reply and not the first
    // one again.
    size_t next = 0;
    while (next < replies_.size() && Readable(listener_)) {
      int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      std::string in;
      while (next < replies_.size() && ReadRequest(peer, &in)) {
        const std::string& reply = replies_[next++];
        size_t sent = 0;
        while (sent < reply.size()) {
          // send may take just part of a large reply, hence the loop. MSG_NOSIGNAL turns a
          // connection closed by the client into an error; without it SIGPIPE could end the test
          // program.
          ssize_t n = send(peer, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<size_t>(n);
        }
        ++answered_;
      }
      close(peer);
    }
  }
  // One request's head and body, taken off the front of what came.
  bool ReadRequest(int peer, std::string* in) {
    for (;;) {
      size_t head = in->find("\r\n\r\n");
      if (head != std::string::npos) {
        size_t field = in->find("Content-Length: ");
        // 16 is the length of "Content-Length: ". A field that is missing, or found beyond the
        // head, counts as no body. With the head ending at 100 and a length of 40, the request is
        // complete at 144 bytes.
        size_t body = field < head ? std::stoul(in->substr(field + 16)) : 0;
        if (in->size() >= head + 4 + body) {
          // Bytes past this request stay in the buffer, where the next call on the same connection
          // looks first.
          in->erase(0, head + 4 + body);
          return true;
        }
      }
      char buffer[4096];
      ssize_t n = Readable(peer) ? recv(peer, buffer, sizeof buffer, 0) : -1;
      // A timeout, an error and a closed connection all end here; Serve then closes its side and
      // waits for another connection.
      if (n <= 0) return false;
      in->append(buffer, static_cast<size_t>(n));
    }
  }

  std::vector<std::string> replies_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  int answered_ = 0;
};

// An interim HTTP answer, sent ahead of the real one, so the client must read past it to reach the
// final status.
const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

std::string Ok(const std::string& body) {
  return std::string(kContinue) + "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class CupsExchange : public ::testing::Test {
 protected:
  bool Fetch(ScriptedScheduler* scheduler, cups::QueueList* list) {
    env_.Set("CUPS_SERVER", scheduler->server().c_str());
    // Passing null makes libcups forget the server it had settled on and go back to its default,
    // which takes in the variable just set. The second call stops the rest of the thread from
    // keeping this scheduler's address.
    cupsSetServer(nullptr);
    bool fetched = cups::FetchQueueList(list);
    cupsSetServer(nullptr);
    return fetched;
  }
  EnvGuard env_;
};

TEST_F(CupsExchange, AnAnswerOtherThanOkIsAskedForAgainThroughLibcups) {
  ScriptedScheduler scheduler(
      {std::string(kContinue) + "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 5\r\n\r\n"
                                "later",
       Ok(Ipp().Printer("Office").Printer("Lab", kIdle, kTypeDefault).End())});
  cups::QueueList list;
  ASSERT_TRUE(Fetch(&scheduler, &list));
  EXPECT_EQ(Queues(list), (std::vector<Queue>{Plain("Office"), Plain("Lab")}));
  EXPECT_EQ(list.schedulerDefault, 1);
  // Both replies were used, so the list came from a second request and not from the 503 answer.
  EXPECT_EQ(scheduler.answered(), 2);
}

TEST_F(CupsExchange, AnAnswerBeyondTheBoundFailsWithTheListAsItWas) {
  // A list that reads well, followed by more than the client takes in.
  std::string body = Ipp().Printer("Office").End();
  // Grows the body to 17 MiB, 17,825,792 bytes. The reader ignores bytes after the end tag, as a
  // case above shows, so the failure comes from the size and not from the content.
  body.resize(size_t{17} << 20, 'x');
  ScriptedScheduler scheduler({Ok(body)});
  cups::QueueList list = Earlier();
  EXPECT_FALSE(Fetch(&scheduler, &list));
  EXPECT_EQ(Queues(list), Queues(Earlier()));
}

}  // namespace
