// The client with CUPS as its spooler, against private schedulers with many
// queues, each beside a baseline on libcups doing the essential work: the
// opening (and `lpstat -l -p` on the same scheduler), a queue's change to its
// QUEUE on the wire pushed (the D-Bus notifier) and pulled, and the IPP
// requests and wake-ups of an idle minute.
#pragma once

#include <string>
#include <vector>

namespace bench {

enum class Delivery { kPushed, kPulled };
enum class CupsSide { kClient, kBaseline };

struct CupsPlan {
  int queues = 300;
  int repetitions = 3;
  int pushedChanges = 20;  // measured per run, after one that warms up
  int pulledChanges = 8;
  int idleRepetitions = 1;
  int idleSeconds = 30;  // measured, then scaled to a minute
};

struct CupsFigures {
  bool ok = false;
  std::string error;
  double openingMs = 0;          // the client: accept to the opening's end
  double baselineOpeningMs = 0;  // bl_cups_open, the same
  double lpstatMs = 0;           // lpstat -l -p: start to end
  int openingRequests = 0;
  int baselineOpeningRequests = 0;
  int lpstatRequests = 0;
  std::string opening;  // both sides' bytes, for comparing them
  std::string baselineOpening;
};

struct CupsChangeFigures {
  bool ok = false;
  std::string error;
  std::vector<double> latenciesMs;  // request sent to QUEUE read, one per change
  double requestsPerChange = 0;     // the program's, the driver's own left out
};

struct CupsIdleFigures {
  bool ok = false;
  std::string error;
  double requestsPerMinute = 0;
  double wakeUpsPerMinute = 0;
};

struct CupsResults {
  std::vector<CupsFigures> openings;
  // By delivery, then side.
  std::vector<CupsChangeFigures> changes[2][2];
  std::vector<CupsIdleFigures> idle[2][2];
};

// The openings and the changes, on one scheduler; binDir holds Pelorin and the baselines.
void RunCupsOpeningsAndChanges(const std::string& binDir, const std::string& scratch,
                               const CupsPlan& plan, CupsResults* results);
// The idle runs, all four sides at once, each on a scheduler of its own (whose
// access log then counts its requests alone): they mostly sleep.
void RunCupsIdle(const std::string& binDir, const std::string& scratch, const CupsPlan& plan,
                 CupsResults* results);

}  // namespace bench
