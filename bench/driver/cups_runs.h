// The client with CUPS as its spooler, against a private scheduler with many
// queues: its opening beside `lpstat -l -p` on the same scheduler, and the IPP
// requests each makes.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct CupsFigures {
  bool ok = false;
  std::string error;
  double openingMs = 0;   // the client: accept to the opening's end
  double lpstatMs = 0;    // lpstat -l -p: start to end
  int openingRequests = 0;
  int lpstatRequests = 0;
};

// One run of each at this many queues; binDir holds Pelorin.
std::vector<CupsFigures> RunCupsOpenings(const std::string& binDir, const std::string& scratch,
                                         int queues, int repetitions);

}  // namespace bench
