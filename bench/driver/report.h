// The benchmark's figures as one table (plain text and Markdown), as JSON, and as
// the data of the plot against the printer count.
#pragma once

#include <string>
#include <vector>

#include "bench/driver/stats.h"

namespace bench {

struct Row {
  std::string id;     // a stable key for the JSON
  std::string label;  // what was measured, with its unit
  Spread project;
  Spread baseline;
};

struct SeriesPoint {
  int printers = 0;
  Spread projectCpu, baselineCpu;          // ms per change
  Spread projectLatency, baselineLatency;  // ms, rename to QUEUE read
  Spread projectOpening, baselineOpening;  // ms, accept to the opening's end
};

struct Report {
  std::string mode;
  int repetitions = 0;
  double seconds = 0;
  std::vector<Row> rows;
  std::vector<SeriesPoint> series;
  std::vector<std::string> notes;  // failures and checks that did not hold
};

std::string TextTable(const Report& report);
std::string MarkdownTable(const Report& report);
std::string Json(const Report& report);
// count, then median, min and max of project CPU, baseline CPU, project
// latency and baseline latency.
std::string PlotData(const Report& report);

}  // namespace bench
