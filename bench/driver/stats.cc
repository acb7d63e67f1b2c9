/*
 * Order statistics over small sets of figures. Percentile and Median take their vector by value
 * and sort that copy, so the caller's order stays as it was, and an empty input gives 0.
 */
#include "bench/driver/stats.h"

#include <algorithm>
#include <cmath>

namespace bench {

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // With 10 values and p 95, 9.5 rounds up to rank 10, which is index 9, the largest; the clamp
  // keeps a p of 0 from reaching index -1.
  size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Spread Summarize(const std::vector<double>& runs) {
  Spread s;
  s.runs = runs;
  // known stays false here, which tells no runs apart from a median of 0.
  if (runs.empty()) return s;
  s.known = true;
  s.median = Median(runs);
  s.min = *std::min_element(runs.begin(), runs.end());
  s.max = *std::max_element(runs.begin(), runs.end());
  return s;
}

}  // namespace bench
