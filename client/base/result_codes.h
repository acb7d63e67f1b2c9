// Every result code of the client, in one table: its name, its number and what it
// means. Operations give 0 for success and pass the codes of the layer below up
// unchanged; a connection ends with the absolute value of its negative code, and
// the client's exit code is the last connection's result.
//
// A few numbers stand for more than one failure. They are kept because the exit
// code and the connection results are the client's documented interface (scripts
// and the status service's operators read them); the names keep the failures
// apart in the code. Each shared number says so in its meaning.
#pragma once

namespace pelorin {

// X(name, number, meaning)
#define PELORIN_RESULT_CODES(X)                                                                    \
  X(kResultOk, 0, "success; as exit code: the last connection ended in order, or the quit option") \
  /* The entry and the connection driver. */                                                       \
  X(kErrNoWinsock, 1,                                                                              \
    "exit code only: Windows Sockets 2.0 is not available (shares 1 with kErrLineNotSent "         \
    "and kErrPrinterNotWatched)")                                                                  \
  X(kErrUnknownOption, 2,                                                                          \
    "exit code only: an argument that starts with - and is no option; the usage line goes to "     \
    "standard error")                                                                              \
  X(kErrNoPrivateEventsDir, 3,                                                                     \
    "exit code only: no place for named events and window messages that no other user can "        \
    "take or enter (on Linux the events directory is another user's or open to others; "           \
    "standard error says which)")                                                                  \
  X(kErrHostNotFound, 10, "the host is neither a dotted address nor a name that resolves")         \
  X(kErrNoSocket, 12, "no socket could be made")                                                   \
  X(kErrConnectFailed, 13, "connect failed")                                                       \
  /* The senders: the line that could not be sent. */                                              \
  X(kErrLineNotSent, 1,                                                                            \
    "a line did not fit into 4000 bytes or its send failed, or GET ICON's driver name could "      \
    "not be converted (shares 1 with kErrNoWinsock and kErrPrinterNotWatched)")                    \
  X(kErrEnumDeviceLine, 50, "ENUM DEVICE could not be sent")                                       \
  X(kErrEnumPrinterNameLine, 51, "the PrinterName line of ENUM could not be sent")                 \
  X(kErrEnumDriverNameLine, 52, "the DriverName line of ENUM could not be sent")                   \
  X(kErrEnumPortNameLine, 53, "the PortName line of ENUM could not be sent")                       \
  X(kErrEnumPortNumberLine, 54, "the PortNumber line of ENUM could not be sent")                   \
  X(kErrEnumPortTypeLine, 55, "the PortType line of ENUM could not be sent")                       \
  X(kErrEnumIsDefaultLine, 56, "the isDefault line of ENUM could not be sent")                     \
  X(kErrEnumIsSharedLine, 57, "the isShared line of ENUM could not be sent")                       \
  X(kErrQueueLine, 60, "QUEUE could not be sent")                                                  \
  X(kErrQueuePrinterNameLine, 61, "the PrinterName line of QUEUE could not be sent")               \
  X(kErrQueueDriverNameLine, 62, "the DriverName line of QUEUE could not be sent")                 \
  X(kErrQueuePortNameLine, 63, "the PortName line of QUEUE could not be sent")                     \
  X(kErrQueueEndLine, 64, "the empty line ending QUEUE could not be sent")                         \
  X(kErrNamesNotConverted, 65, "a printer's names could not be converted for ENUM or QUEUE")       \
  X(kErrEnumEndLine, 68, "the empty line ending ENUM could not be sent")                           \
  X(kErrEnumNoDeviceLine, 69, "ENUM NODEVICE could not be sent")                                   \
  X(kErrLocaleLine, 70, "LOCALE could not be sent, or there was no memory for its tag")            \
  X(kErrLocaleEndLine, 71, "the empty line ending LOCALE could not be sent")                       \
  X(kErrRequestLine, 72, "GET SYSTRAY_TEXT, GET ALERTS_ON_OFF or APM could not be sent")           \
  X(kErrRequestEndLine, 73, "the empty line ending GET or APM could not be sent")                  \
  X(kErrVersionLine, 75, "VERSION could not be sent")                                              \
  X(kErrVersionEndLine, 76, "the empty line ending VERSION could not be sent")                     \
  X(kErrIconRequestLine, -72, "a line of GET ICON could not be sent")                              \
  X(kErrIconRequestEndLine, -73, "the empty line ending GET ICON could not be sent")               \
  /* The receive side: the dispatcher and the handlers. */                                         \
  X(kErrHeaderReceive, -101,                                                                       \
    "receive failure while a header line is read, or the message stayed incomplete past "          \
    "MessageTimeout")                                                                              \
  X(kErrHeaderIncomplete, -102,                                                                    \
    "no complete header line: the connection closed, the line buffer filled up, or the client "    \
    "is stopping")                                                                                 \
  X(kErrUnknownCommand, -109, "the header line's keyword is not a command the client handles")     \
  X(kErrAlertNoMemory, -110, "no memory for an alert record")                                      \
  X(kErrAlertArgument, -114, "ALERT's argument is neither SHOW nor RETRACT")                       \
  X(kErrBadArgument, -131,                                                                         \
    "VERSION other than 100 or 260, or ALERTS_ON_OFF other than ON or OFF (shares -131 with "      \
    "kErrNoPollThread)")                                                                           \
  X(kErrBinaryNoMemory, -140, "no memory for the first chunk of BINARY")                           \
  X(kErrBinaryNegativeCount, -142, "a BINARY chunk with a negative byte count")                    \
  X(kErrBinaryChunkReceive, -143,                                                                  \
    "receive failure inside a BINARY chunk, or the message stayed incomplete past "                \
    "MessageTimeout there")                                                                        \
  X(kErrBinaryChunkClosed, -144,                                                                   \
    "the connection closed inside a BINARY chunk, or receive failure (MessageTimeout "             \
    "included) on the line after it")                                                              \
  X(kErrBinaryNoLine, -145, "no complete line after a BINARY chunk")                               \
  X(kErrBlockNoMemory, -150, "no memory for a block buffer")                                       \
  X(kErrBlockReceive, -151,                                                                        \
    "receive failure inside a block, or the message stayed incomplete past MessageTimeout")        \
  X(kErrBlockGrowNoMemory, -152, "no memory to grow a block buffer")                               \
  X(kErrBlockIncomplete, -153,                                                                     \
    "a block does not fit the largest block buffer, or the client is stopping, or the "            \
    "connection closed, before its empty line")                                                    \
  X(kErrLeftoverTooBig, -159, "more than 4000 bytes follow a block")                               \
  /* The event loop. */                                                                            \
  X(kErrNoSocketEvent, -120, "the socket event could not be created")                              \
  X(kErrNothingToWaitFor, -121, "between attempts, no local event to wait for")                    \
  X(kErrEventSelect, -122, "the socket's event selection failed")                                  \
  X(kErrWaitFailed, -124, "the wait failed")                                                       \
  X(kErrWaitTimeout, -125, "between attempts, the back-off ran out (not a failure)")               \
  X(kErrConnectionLost, -126,                                                                      \
    "the connection ended in error: reset, aborted, network down or unreachable, or timed out")    \
  X(kErrNetworkEvents, -127,                                                                       \
    "the socket's network events could not be read, or the last connection's socket event "        \
    "was still set")                                                                               \
  X(kErrLeaveEventSelect, -128, "the socket could not be put back into blocking mode")             \
  X(kErrOtherNetworkEvent, -129, "a network event other than read and close")                      \
  /* Setting up the watchers. */                                                                   \
  X(kErrNoPrinterListEvent, -130, "the printer-list event could not be created")                   \
  X(kErrNoPollThread, -131,                                                                        \
    "the poll thread could not be started, or EnumPoll is 0 (shares -131 with kErrBadArgument)")   \
  X(kErrNoQueueChangeEvent, -135,                                                                  \
    "the queue-change event could not be created (shares -135 with kErrNoPowerEvents)")            \
  X(kErrNoPowerEvents, -135,                                                                       \
    "the suspend or resume event could not be created (shares -135 with "                          \
    "kErrNoQueueChangeEvent)")                                                                     \
  X(kErrNoQueueWatcher, -136,                                                                      \
    "the queue watcher could not be started (shares -136 with kErrNoShutdownWatcher)")             \
  X(kErrNoShutdownWatcher, -136,                                                                   \
    "the shutdown watcher could not be started (shares -136 with kErrNoQueueWatcher)")             \
  X(kErrPrinterNotWatched, 1,                                                                      \
    "the QUEUE pass found a printer it cannot watch (shares 1 with kErrNoWinsock and "             \
    "kErrLineNotSent)")

#define PELORIN_RESULT_CODE_CONSTANT(name, number, meaning) inline constexpr int name = number;
PELORIN_RESULT_CODES(PELORIN_RESULT_CODE_CONSTANT)
#undef PELORIN_RESULT_CODE_CONSTANT

struct ResultCode {
  const char* name;
  int number;
  const char* meaning;
};

#define PELORIN_RESULT_CODE_ENTRY(name, number, meaning) {#name, number, meaning},
inline constexpr ResultCode kResultCodes[] = {PELORIN_RESULT_CODES(PELORIN_RESULT_CODE_ENTRY)};
#undef PELORIN_RESULT_CODE_ENTRY

}  // namespace pelorin
