// The median and spread of repeated figures.
#pragma once

#include <vector>

namespace bench {

struct Spread {
  bool known = false;
  double median = 0;
  double min = 0;
  double max = 0;
  std::vector<double> runs;
};

Spread Summarize(const std::vector<double>& runs);
// Nearest-rank percentile, p in (0, 100].
double Percentile(std::vector<double> values, double p);
double Median(std::vector<double> values);

}  // namespace bench
