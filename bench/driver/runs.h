// One run of the client, or of its essential-work baseline, against a server in
// this process: started in a fresh world of N printers, its opening read, a
// series of queue changes to the last printer, optionally a series of ALERT
// batches and a few alerts at once, and its descriptors and memory, before QUIT
// ends it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

enum class Side { kProject, kBaseline };

struct RunPlan {
  int printers = 1;
  int changes = 10;                // measured, after one that warms up
  std::vector<size_t> alertSizes;  // value sizes; empty: no ALERT batches
  size_t alertBytes = 0;           // bytes sent per batch
  int registryKeys = 0;            // keys beside the client's settings in its registry file
  int alerts = 0;                  // small ALERT SHOW messages sent at once, timed to the close
};

struct RunFigures {
  bool ok = false;
  std::string error;
  double startToFirstByteMs = 0;
  double openingMs = 0;
  std::string opening;  // the bytes, for comparing the two sides
  double cpuPerChangeMs = 0;
  std::vector<double> latenciesMs;       // rename to QUEUE read, one per change
  std::vector<double> alertCpuMsPerMiB;  // one per alert size
  double alertsToCloseMs = 0;            // the alerts sent to the client's close
  int descriptors = 0;
  long pssKb = 0;
  long anonPssKb = 0;  // the part of anonymous pages: the heap, stacks, and the like
};

struct Setup {
  std::string binDir;   // Pelorin, bl_client
  std::string scratch;  // worlds are made below it
};

RunFigures RunOnce(Side side, const RunPlan& plan, const Setup& setup, const std::string& tag);

}  // namespace bench
