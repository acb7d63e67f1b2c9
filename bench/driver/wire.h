// Reading the measured program's bytes on the server side of the connection,
// with the time at which they came.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/client_scenario/scripted_server.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to);

// Receives until the marker has come, and takes everything up to its end out of
// the connection's pending bytes into *taken. *firstByte, when given, is the
// time the first of them came (or now, when some were pending already). The
// search goes over each byte about once, so that a large opening costs the
// reader no more than its length.
bool ReadUntil(scenario::Connection& connection, const std::string& marker, uint32_t timeoutMs,
               std::string* taken, Clock::time_point* firstByte = nullptr);

// How often the text occurs.
size_t Occurrences(const std::string& text, const std::string& part);

}  // namespace bench
