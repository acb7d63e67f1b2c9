/*
 * Times the client and its libcups baselines against private schedulers and counts the IPP
 * requests they cause. For each run, Start writes the settings, listens, spawns the program and
 * reads its opening; the measuring follows on that connection, and Stop ends the program with
 * QUIT. Openings and changes share one scheduler and run one after another, since requests are
 * counted as differences between snapshots of that scheduler's counts. Idle runs go in parallel,
 * each on its own scheduler. A failure is kept as text in the figures of its run, and later runs
 * still go on.
 */
#include "bench/driver/cups_runs.h"

#include <cups/cups.h>

#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "bench/driver/proc_stats.h"
#include "bench/driver/process_posix.h"
#include "bench/driver/wire.h"
#include "platform/testing/private_cupsd_posix.h"
#include "platform/testing/scratch.h"
#include "tests/client_scenario/scripted_server.h"

namespace bench {
namespace {

namespace pt = plat::testing;

constexpr uint32_t kAcceptMs = 10000;
constexpr uint32_t kOpeningMs = 30000;
constexpr uint32_t kExitMs = 10000;
// The first change waits for the subscription the program makes after its opening.
constexpr uint32_t kFirstChangeMs = 20000;
constexpr uint32_t kChangeMs = 10000;
// The client's interval between Get-Notifications and its EnumPoll, both by
// default; the baselines are given the same.
constexpr uint32_t kPullMs = 1000;
constexpr uint32_t kPollMs = 30000;
// Changes come at a random time after the last QUEUE, within this: a pulled
// change then falls anywhere between two pulls.
constexpr uint32_t kPushedGapMs = 50;
constexpr uint32_t kPulledGapMs = kPullMs;
// After the opening, before an idle interval is measured: the subscription made.
constexpr uint32_t kIdleSettleMs = 3000;
const std::string kOpeningEnd = "GET ALERTS_ON_OFF\r\n\r\n";
const std::string kMessageEnd = "\r\n\r\n";
// The locale of the opening; no EnumPoll, so the client polls at its default.
constexpr const char* kSettings =
    "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin]\r\n"
    "\"Locale\"=\"en-us\"\r\n"
    "\"TriesPerTime\"=dword:00000001\r\n"
    "\"MaxTime\"=dword:00000001\r\n";

const char* DeliveryName(Delivery d) {
  return d == Delivery::kPushed ? "pushed" : "pulled";
}

const char* SideName(CupsSide s) {
  return s == CupsSide::kClient ? "client" : "baseline";
}

// Sums what each operation gained since the snapshot, then makes the new counts the snapshot, so
// that successive calls split the requests without overlap. An operation absent before counts from
// 0: from {A: 2} to {A: 5, B: 1} gives 3 + 1 = 4.
int RequestsSince(const pt::PrivateCupsd& cupsd, std::map<std::string, int>* before) {
  std::map<std::string, int> now = pt::IppRequestCounts(cupsd);
  int made = 0;
  for (const auto& [operation, count] : now)
    made += count - (*before)[operation];
  *before = std::move(now);
  return made;
}

// Queues are numbered from 1 and padded to three digits: 7 gives Q007. Start looks for these names
// in the opening, so they must agree with what WriteQueues makes from the prefix "Q".
std::string QueueName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "Q%03d", index);
  return name;
}

// What the measured program does: the opening alone, or the opening and then
// queue changes as they come.
struct Program {
  CupsSide side;
  Delivery delivery;
  bool openingOnly;
};

// The client's command line is the same in every run; its delivery is settled by Environment. A
// baseline is instead a different program for each kind of run, and for openingOnly the delivery
// is not looked at.
std::vector<std::string> Argv(const std::string& binDir, const Program& p, uint16_t port) {
  std::string server = std::to_string(port);
  if (p.side == CupsSide::kClient) return {binDir + "/Pelorin", "127.0.0.1:" + server};
  if (p.openingOnly) return {binDir + "/bl_cups_open", server, "en-us"};
  if (p.delivery == Delivery::kPushed)
    return {binDir + "/bl_cups_push", server, "en-us", std::to_string(kPollMs)};
  return {binDir + "/bl_cups_pull", server, "en-us", std::to_string(kPullMs),
          std::to_string(kPollMs)};
}

// The client pulls when the bus it is given has nobody there.
std::vector<std::string> Environment(const pt::PrivateCupsd& cupsd, const std::string& dir,
                                     const Program& p) {
  // Only the client in a pulled run goes without a bus; a baseline's delivery is already fixed by
  // which program was chosen.
  bool bus = p.side == CupsSide::kBaseline || p.delivery == Delivery::kPushed;
  std::vector<std::string> env = pt::CupsClientEnvironment(cupsd, bus);
  env.insert(env.end(), {"PATH=/usr/bin:/bin", "LC_ALL=C"});
  if (p.side == CupsSide::kClient) {
    env.insert(env.end(), {"PELORIN_SPOOLER=cups", "PELORIN_REGISTRY=" + dir + "/registry.reg",
                           "PELORIN_EVENTS_DIR=" + dir + "/events"});
  }
  return env;
}

// One measured program, connected to a server of the driver; ended in every case.
struct Running {
  scenario::Listener listener;
  scenario::Connection connection;
  // Above 0 only while there is a process to kill: Stop sets it back to -1 once the program was
  // waited for, as the system may then give the number to another process.
  int pid = -1;
  std::string opening;
  double openingMs = 0;
  std::string error;

  // Returns false so that a caller can record the reason and leave in one statement.
  bool Fail(const std::string& why) {
    error = why;
    return false;
  }
  ~Running() {
    if (pid > 0) KillProgram(pid);
    scenario::CloseConnection(&connection);
    scenario::StopListener(&listener);
  }
};

bool Start(const pt::PrivateCupsd& cupsd, const std::string& binDir, const std::string& dir,
           const Program& p, int queues, Running* r) {
  std::error_code error;
  // With an error code these calls do not throw. A directory that could not be made shows when the
  // registry file is written into it.
  std::filesystem::create_directories(dir + "/events", error);
  std::filesystem::permissions(dir + "/events", std::filesystem::perms::owner_all, error);
  if (!pt::WriteWholeFile(dir + "/registry.reg", kSettings)) return r->Fail("no registry file");
  // The listener must be up before the program starts: its port goes into the command line, and
  // the program may connect at once.
  if (!scenario::StartListener(&r->listener)) return r->Fail("no listener");
  std::vector<std::string> argv = Argv(binDir, p, r->listener.port);
  r->pid = SpawnProgram(argv, Environment(cupsd, dir, p), dir, dir + "/output.log");
  if (r->pid < 0) return r->Fail("could not start " + argv[0]);
  if (!scenario::AcceptWithin(r->listener, &r->connection, kAcceptMs)) {
    return r->Fail(argv[0] + " did not connect");
  }
  // The clock starts at the accepted connection, so the program's own start is not part of the
  // opening's time.
  Clock::time_point accepted = Clock::now();
  if (!ReadUntil(r->connection, kOpeningEnd, kOpeningMs, &r->opening)) {
    return r->Fail("no complete opening from " + argv[0]);
  }
  r->openingMs = MsBetween(accepted, Clock::now());
  // A complete opening may still lack queues, and its time would then be for less work. The count
  // must equal the queues made; the error lists missing names up to 200 characters, which is 40
  // names of the form " Q007".
  size_t devices = Occurrences(r->opening, "ENUM DEVICE\r\n");
  if (devices != static_cast<size_t>(queues)) {
    std::string missing;
    for (int i = 1; i <= queues; ++i) {
      std::string name = QueueName(i);
      if (r->opening.find("PrinterName=" + name + "\r\n") == std::string::npos) {
        missing += " " + name;
      }
    }
    return r->Fail(argv[0] + ": an opening of " + std::to_string(devices) + " devices" +
                   (missing.empty() ? "" : "; missing:" + missing.substr(0, 200)));
  }
  return true;
}

// QUIT, the server's close once the program closed, and its end with 0.
bool Stop(Running* r) {
  if (!scenario::SendBytes(r->connection, "QUIT\r\n")) return r->Fail("QUIT not sent");
  // The result is not looked at: whether the program ended in time is decided by WaitProgram
  // below.
  scenario::WaitPeerClosed(r->connection, kExitMs);
  scenario::CloseConnection(&r->connection);
  Usage usage;
  int code = -1;
  if (!WaitProgram(r->pid, kExitMs, &usage, &code)) return r->Fail("did not end on QUIT");
  r->pid = -1;
  return code == 0 || r->Fail("ended with " + std::to_string(code));
}

// The time covers the whole lpstat process, its start included, while an opening is timed from the
// accept. On failure the first 200 characters of its output become the error.
bool RunLpstat(const pt::PrivateCupsd& cupsd, CupsFigures* f) {
  Clock::time_point began = Clock::now();
  std::string output;
  bool ok = pt::RunCupsCommand(cupsd, {"lpstat", "-l", "-p"}, &output);
  f->lpstatMs = MsBetween(began, Clock::now());
  if (!ok) f->error = "lpstat failed: " + output.substr(0, 200);
  return ok;
}

bool MeasureOpening(const pt::PrivateCupsd& cupsd, const std::string& binDir,
                    const std::string& dir, CupsSide side, int queues,
                    std::map<std::string, int>* counts, double* ms, int* requests,
                    std::string* opening, std::string* why) {
  bool ok;
  {
    // The inner block ends the program before the requests are counted: if Start or Stop failed,
    // the destructor kills it there. The figures are copied out first, since they go with r.
    Running r;
    ok = Start(cupsd, binDir, dir, Program{side, Delivery::kPushed, true}, queues, &r) && Stop(&r);
    *ms = r.openingMs;
    *opening = r.opening;
    *why = r.error;
  }
  // Its requests to its end: the client cancels its subscription on QUIT.
  *requests = RequestsSince(cupsd, counts);
  return ok;
}

// The driver's own connection to the scheduler, for the changes.
struct Scheduler {
  // Null when the connection failed; both users check this before they call SetPaused.
  http_t* http = nullptr;
  explicit Scheduler(const pt::PrivateCupsd& cupsd)
      : http(httpConnect2(cupsd.socket.c_str(), ippPort(), nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER,
                          1, 5000, nullptr)) {}
  ~Scheduler() {
    if (http != nullptr) httpClose(http);
  }
  // The destructor closes the connection, so a copy would close it a second time.
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // One Pause-Printer or Resume-Printer, as cupsdisable and cupsenable send them.
  bool SetPaused(const std::string& queue, bool paused) {
    ipp_t* request = ippNewRequest(paused ? IPP_OP_PAUSE_PRINTER : IPP_OP_RESUME_PRINTER);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ipp_t* response = cupsDoRequest(http, request, "/admin/");
    // cupsDoRequest has freed the request, so only the response is left to delete. The codes up to
    // IPP_STATUS_OK_CONFLICTING are the successful ones; no response at all counts as a refusal.
    bool ok = response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    return ok;
  }
};

// Reads messages until the wanted one; others (a repeated state) are passed over.
bool AwaitMessage(scenario::Connection& connection, const std::string& wanted, uint32_t ms,
                  std::string* got) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  // Two limits hold: 16 messages at most, and one deadline shared by them all. If passed messages
  // used 2500 ms of 10000, the next read gets 7500.
  for (int passed = 0; passed < 16; ++passed) {
    double left = MsBetween(Clock::now(), deadline);
    if (left <= 0 || !ReadUntil(connection, kMessageEnd, static_cast<uint32_t>(left), got)) {
      return false;
    }
    // Compares the start of the message only, so the driver and port lines after the name do not
    // matter. The wanted text ends with the name's line end, which keeps Q100 from matching Q1000.
    if (got->rfind(wanted, 0) == 0) return true;
  }
  return false;
}

// Pauses and resumes the last queue in turn; each change must bring its QUEUE,
// timed from just before the request is sent (on a thread of its own, so that the
// QUEUE is read as it comes) to the QUEUE read. The first change warms up.
bool MeasureChanges(const pt::PrivateCupsd& cupsd, Running* r, int queues, int changes,
                    uint32_t gapMs, std::mt19937* random, CupsChangeFigures* f) {
  Scheduler scheduler(cupsd);
  if (scheduler.http == nullptr) return r->Fail("no connection to the scheduler");
  const std::string queue = QueueName(queues);
  std::uniform_int_distribution<uint32_t> gap(0, gapMs);
  std::map<std::string, int> counts;
  // One round more than the changes asked for: with 20, rounds 0 to 20 are sent and 1 to 20 are
  // timed.
  for (int i = 0; i <= changes; ++i) {
    // Taken after the warming round, so the requests of the subscription and of the first change
    // stay out. From here the driver itself sends exactly as many requests as there are changes,
    // which is what is taken off at the end.
    if (i == 1) counts = pt::IppRequestCounts(cupsd);
    // Even rounds pause, so the queue must be idle at the start, or round 0 would change nothing
    // and bring no QUEUE. An even number of changes leaves the queue paused.
    bool paused = i % 2 == 0;
    std::string wanted =
        std::string(paused ? "QUEUE PAUSED" : "QUEUE IDLE") + "\r\nPrinterName=" + queue + "\r\n";
    // Both are written by the sender thread and may be read only after the join.
    Clock::time_point sent;
    bool done = false;
    std::thread sender([&] {
      sent = Clock::now();
      done = scheduler.SetPaused(queue, paused);
    });
    std::string got;
    bool came = AwaitMessage(r->connection, wanted, i == 0 ? kFirstChangeMs : kChangeMs, &got);
    // Taken before the join, so that waiting for the scheduler's answer to the sender does not
    // lengthen the latency.
    Clock::time_point read = Clock::now();
    // Must come before each return below: destroying a thread that is still joinable ends the
    // whole driver.
    sender.join();
    if (!done) return r->Fail("the scheduler refused change " + std::to_string(i));
    if (!came) {
      return r->Fail("no " + wanted.substr(0, wanted.find('\r')) + " after change " +
                     std::to_string(i) + (got.empty() ? "" : "; last: " + got.substr(0, 80)));
    }
    if (i > 0) f->latenciesMs.push_back(MsBetween(sent, read));
    std::this_thread::sleep_for(std::chrono::milliseconds(gap(*random)));
  }
  // Less the driver's own Pause-Printer and Resume-Printer.
  if (changes > 0)
    f->requestsPerChange = (RequestsSince(cupsd, &counts) - changes) / double(changes);
  return true;
}

void RunChanges(const pt::PrivateCupsd& cupsd, const std::string& binDir, const std::string& dir,
                const CupsPlan& plan, Delivery delivery, CupsSide side, std::mt19937* random,
                CupsChangeFigures* f) {
  Running r;
  bool pushed = delivery == Delivery::kPushed;
  // Each run starts from an idle queue, whatever the last one left.
  Scheduler scheduler(cupsd);
  // This request falls before the program's start and before the counts are first taken, so it is
  // in no figure.
  if (scheduler.http == nullptr || !scheduler.SetPaused(QueueName(plan.queues), false)) {
    f->error = "the queue could not be resumed before the run";
    return;
  }
  // The chain stops at the first step that fails, and r.error then holds that step's reason. If
  // Stop was not reached, r's destructor ends the program.
  f->ok = Start(cupsd, binDir, dir, Program{side, delivery, false}, plan.queues, &r) &&
          MeasureChanges(cupsd, &r, plan.queues, pushed ? plan.pushedChanges : plan.pulledChanges,
                         pushed ? kPushedGapMs : kPulledGapMs, random, f) &&
          Stop(&r);
  if (!f->ok)
    f->error = std::string(DeliveryName(delivery)) + " " + SideName(side) + ": " + r.error;
}

void IdleOnce(const std::string& binDir, const std::string& scratch, const CupsPlan& plan,
              Delivery delivery, CupsSide side, int repetition, CupsIdleFigures* f) {
  // Names both the scheduler and the directory, such as idle-pushed-client-0, so that runs going
  // on at once do not share either.
  std::string tag = std::string("idle-") + DeliveryName(delivery) + "-" + SideName(side) + "-" +
                    std::to_string(repetition);
  std::string what = std::string(DeliveryName(delivery)) + " " + SideName(side) + ": ";
  pt::PrivateCupsd cupsd;
  std::string why;
  if (!pt::StartPrivateCupsd(tag, &cupsd, &why) ||
      !pt::WriteQueues(&cupsd, "Q", plan.queues, &why)) {
    f->error = what + why;
    pt::StopPrivateCupsd(&cupsd);
    return;
  }
  {
    Running r;
    if (Start(cupsd, binDir, scratch + "/" + tag, Program{side, delivery, false}, plan.queues,
              &r)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSettleMs));
      std::map<std::string, int> counts = pt::IppRequestCounts(cupsd);
      // Read as a difference over the interval, and again before Stop, so that neither the
      // program's start nor its end counts as idle work.
      long wakeUps = VoluntarySwitches(r.pid);
      Clock::time_point began = Clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(plan.idleSeconds));
      int requests = RequestsSince(cupsd, &counts);
      wakeUps = VoluntarySwitches(r.pid) - wakeUps;
      // Divides by the time that really passed, as a sleep may last longer than asked. Over 30 s
      // this is 0.5, so 12 requests become 24 per minute.
      double minutes = MsBetween(began, Clock::now()) / 60000;
      f->requestsPerMinute = requests / minutes;
      f->wakeUpsPerMinute = static_cast<double>(wakeUps) / minutes;
      f->ok = Stop(&r);
    }
    // Reached with ok false both when Start failed and when Stop did; r.error tells which. The
    // block then ends the program before its scheduler is stopped.
    if (!f->ok) f->error = what + r.error;
  }
  pt::StopPrivateCupsd(&cupsd);
}

}  // namespace

void RunCupsOpeningsAndChanges(const std::string& binDir, const std::string& scratch,
                               const CupsPlan& plan, CupsResults* results) {
  // All entries exist from the start, so failAll has somewhere to put its reason and a reader
  // finds one entry for each repetition even when nothing ran.
  results->openings.assign(plan.repetitions, CupsFigures{});
  for (auto& byDelivery : results->changes)
    for (auto& runs : byDelivery)
      runs.assign(plan.repetitions, CupsChangeFigures{});
  auto failAll = [&](const std::string& why) {
    for (CupsFigures& f : results->openings)
      f.error = why;
    for (auto& byDelivery : results->changes)
      for (auto& runs : byDelivery)
        for (CupsChangeFigures& f : runs)
          f.error = why;
  };
  if (!pt::CupsdInstalled()) return failAll("no cupsd here");
  pt::PrivateCupsd cupsd;
  std::string why;
  if (!pt::StartPrivateCupsd("bench", &cupsd, &why) ||
      !pt::WriteQueues(&cupsd, "Q", plan.queues, &why)) {
    failAll(why);
    pt::StopPrivateCupsd(&cupsd);
    return;
  }
  // A fixed seed: the random gaps between changes are drawn from the same sequence in each
  // invocation.
  std::mt19937 random(20);
  std::map<std::string, int> counts = pt::IppRequestCounts(cupsd);
  for (int r = 0; r < plan.repetitions; ++r) {
    CupsFigures& f = results->openings[r];
    std::string dir = scratch + "/cups-" + std::to_string(r);
    RequestsSince(cupsd, &counts);  // the last run's changes are no part of the opening
    // lpstat runs after the client has ended and its requests were counted, so the next count
    // holds lpstat's alone.
    f.ok = MeasureOpening(cupsd, binDir, dir + "-client", CupsSide::kClient, plan.queues, &counts,
                          &f.openingMs, &f.openingRequests, &f.opening, &f.error) &&
           RunLpstat(cupsd, &f);
    f.lpstatRequests = RequestsSince(cupsd, &counts);
    // After an earlier failure the baseline is skipped, which keeps the first error. The change
    // runs below go on regardless.
    f.ok = f.ok && MeasureOpening(cupsd, binDir, dir + "-baseline", CupsSide::kBaseline,
                                  plan.queues, &counts, &f.baselineOpeningMs,
                                  &f.baselineOpeningRequests, &f.baselineOpening, &f.error);
    for (Delivery d : {Delivery::kPushed, Delivery::kPulled}) {
      for (CupsSide s : {CupsSide::kClient, CupsSide::kBaseline}) {
        std::string runDir = dir + "-" + DeliveryName(d) + "-" + SideName(s);
        RunChanges(cupsd, binDir, runDir, plan, d, s, &random,
                   &results->changes[static_cast<int>(d)][static_cast<int>(s)][r]);
      }
    }
    std::fprintf(stderr, "bench: CUPS run %d/%d done\n", r + 1, plan.repetitions);
  }
  pt::StopPrivateCupsd(&cupsd);
}

void RunCupsIdle(const std::string& binDir, const std::string& scratch, const CupsPlan& plan,
                 CupsResults* results) {
  for (auto& byDelivery : results->idle)
    for (auto& runs : byDelivery)
      runs.assign(plan.idleRepetitions, CupsIdleFigures{});
  if (!pt::CupsdInstalled()) {
    for (auto& byDelivery : results->idle)
      for (auto& runs : byDelivery)
        for (CupsIdleFigures& f : runs)
          f.error = "no cupsd here";
    return;
  }
  for (int r = 0; r < plan.idleRepetitions; ++r) {
    // The four sides of one repetition run together; the next repetition starts when all four have
    // ended.
    std::vector<std::thread> sides;
    for (Delivery d : {Delivery::kPushed, Delivery::kPulled}) {
      for (CupsSide s : {CupsSide::kClient, CupsSide::kBaseline}) {
        // Points into vectors sized above and not resized while the threads run. Each thread
        // writes to its own entry, so no lock is needed.
        CupsIdleFigures* f = &results->idle[static_cast<int>(d)][static_cast<int>(s)][r];
        // A thread copies its arguments unless they are wrapped; the references stay good because
        // the threads are joined before this function returns.
        sides.emplace_back(IdleOnce, std::cref(binDir), std::cref(scratch), std::cref(plan), d, s,
                           r, f);
      }
    }
    for (std::thread& t : sides)
      t.join();
  }
}

}  // namespace bench
