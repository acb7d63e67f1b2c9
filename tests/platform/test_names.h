// Event names unique to one run of the tests, so that runs in parallel (and
// Wine's machine-wide namespace) never share an event.
#pragma once

#include <random>
#include <string>

namespace testnames {

inline std::string Unique(const std::string& base) {
  static const std::string run = [] {
    std::random_device device;
    return std::to_string(device()) + "-" + std::to_string(device());
  }();
  return "pelorin-test-" + run + "-" + base;
}

}  // namespace testnames
