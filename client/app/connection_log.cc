/*
 * Turns the course of each connection attempt into log lines. NoteConnectError and SayConnected
 * record what happened in notes while the attempt runs; SayAttemptEnded picks its wording from
 * that record and then clears it. It therefore has to be called once at the end of every attempt,
 * as the retry loop does.
 */
#include "client/app/connection_log.h"

#include <cstring>

#include "client/base/log.h"
#include "client/base/result_codes.h"
#include "platform/error_text.h"

namespace pelorin {
namespace {

// The attempt in progress, on the connection's thread only.
struct AttemptNotes {
  bool connected = false;
  int connectError = 0;
};

AttemptNotes notes;

// Compared without its terminating null, so a meaning that merely begins with these words is left
// out as well.
constexpr char kExitCodeOnly[] = "exit code only";

std::string NamesOf(int number) {
  std::string names;
  for (const ResultCode& code : kResultCodes) {
    // A code that only the entry gives is no connection's result.
    if (code.number != number ||
        std::strncmp(code.meaning, kExitCodeOnly, sizeof kExitCodeOnly - 1) == 0) {
      continue;
    }
    if (!names.empty()) names += '/';
    names += code.name;
  }
  return names;
}

// Why an attempt found no connection, for the codes that have no system error.
std::string Reason(int result) {
  if (result == kErrHostNotFound) return "the name does not resolve";
  // The error is still 0 when the attempt failed without one being noted, for instance when a stop
  // request ended the wait for the connect; the general sentence at the end then serves.
  if (result == kErrConnectFailed && notes.connectError != 0) {
    return plat::SystemErrorLine(static_cast<uint32_t>(notes.connectError));
  }
  if (result == kErrNoSocket) return "no socket could be made";
  return "the connection could not be made";
}

std::string NextAttempt(int result, uint32_t waitSeconds, bool stopping) {
  // Tested before the result, since a stopping client makes no further attempt whatever the code
  // was.
  if (stopping) return "the client stops";
  // After an orderly end the retry loop may wait without a limit and passes that as 0 seconds,
  // which must not be shown as a time.
  if (result == 0) return "next attempt when the printers change";
  return "next attempt in " + std::to_string(waitSeconds) + " s";
}

}  // namespace

std::string ResultName(int result) {
  std::string names = NamesOf(result);
  // ServeConnection gives the absolute value of a failure's code, so a time-out of -125 arrives as
  // 125; a positive number without a name of its own is looked up again negated.
  if (names.empty() && result > 0) names = NamesOf(-result);
  return names.empty() ? "unknown code" : names;
}

void NoteConnectError(int error) {
  notes.connectError = error;
}

void SayConnected(const char* host, uint16_t port) {
  notes.connected = true;
  plat::log::Line(plat::log::kEvents, "connected to %s:%u", host, static_cast<unsigned>(port));
}

void SayAttemptEnded(const char* host, uint16_t port, int result, uint32_t waitSeconds,
                     bool stopping) {
  std::string name = ResultName(result);
  std::string next = NextAttempt(result, waitSeconds, stopping);
  unsigned shownPort = port;
  if (notes.connected) {
    plat::log::Line(plat::log::kEvents, "connection to %s:%u ended (%s, %d); %s", host, shownPort,
                    name.c_str(), result, next.c_str());
  } else {
    std::string reason = Reason(result);
    plat::log::Line(plat::log::kEvents, "cannot connect to %s:%u: %s (%s, %d); %s", host, shownPort,
                    reason.c_str(), name.c_str(), result, next.c_str());
  }
  // Otherwise the next attempt, if it failed to connect, would be logged as a connection that
  // ended, or with the error of this one.
  notes = AttemptNotes{};
}

void ResetConnectionLogForTesting() {
  notes = AttemptNotes{};
}

}  // namespace pelorin
