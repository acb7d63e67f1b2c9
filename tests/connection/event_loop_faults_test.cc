// The event loop's codes, each provoked by the system call that fails, and how
// the loop answers the server's end of the connection: an orderly close with a
// graceful one of its own, a reset or a broken network without.
#include "client/app/event_loop.h"
#include "client/app/wait_set.h"
#include "client/base/result_codes.h"
#include "tests/connection/driver_fixture.h"

namespace pelorin::testing {
namespace {

struct LoopFault {
  const char* name;
  void (*inject)(SystemCalls* calls);
  int code;
};

// While connected. The server has closed in order first, so that the graceful
// close at the connection's end finds its close at once.
const LoopFault kConnectedFaults[] = {
    {"NoSocketEvent", [](SystemCalls* c) { c->newEvent = NoEvent; }, kErrNoSocketEvent},
    {"EventSelectFails", [](SystemCalls* c) { c->eventSelect = EventSelectFails; },
     kErrEventSelect},
    {"WaitFails", [](SystemCalls* c) { c->waitForMultipleObjects = WaitFails; }, kErrWaitFailed},
    {"WaitTimesOut", [](SystemCalls* c) { c->waitForMultipleObjects = WaitTimesOut; },
     kErrWaitTimeout},
    {"NetworkEventsUnreadable",
     [](SystemCalls* c) {
       c->waitForMultipleObjects = SocketEventReady;
       c->enumNetworkEvents = NetworkEventsFail;
     },
     kErrNetworkEvents},
    {"BlockingModeNotRestoredAfterNetworkEvents",
     [](SystemCalls* c) {
       c->waitForMultipleObjects = SocketEventReady;
       c->setNonBlocking = SetNonBlockingFails;
     },
     kErrLeaveEventSelect},
    // Leaving the selection is checked before the wait's own result.
    {"BlockingModeNotRestoredAfterFailedWait",
     [](SystemCalls* c) {
       c->waitForMultipleObjects = WaitFails;
       c->setNonBlocking = SetNonBlockingFails;
     },
     kErrLeaveEventSelect},
    {"OtherNetworkEvent",
     [](SystemCalls* c) {
       c->waitForMultipleObjects = SocketEventReady;
       c->enumNetworkEvents = OtherNetworkEvent;
     },
     kErrOtherNetworkEvent},
};

void PrintTo(const LoopFault& fault, std::ostream* out) {
  *out << fault.name;
}

class ConnectedFault : public DriverTest, public ::testing::WithParamInterface<LoopFault> {};

TEST_P(ConnectedFault, EndsTheConnectionWithItsCode) {
  ASSERT_EQ(net::Shutdown(server_, net::kShutdownSend), 0);
  GetParam().inject(&calls_);
  Inject();
  // The connection's result is the code's absolute value.
  EXPECT_EQ(ServeConnection(client_), -GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(EventLoop, ConnectedFault, ::testing::ValuesIn(kConnectedFaults));

struct IdleFault {
  const char* name;
  void (*inject)(SystemCalls* calls);
  bool localEvent;      // a watcher's event is in the wait set
  bool localEventSet;   // and it is set
  bool socketEventSet;  // the last connection's socket event was left set
  int code;
};

// Between attempts, without a socket.
const IdleFault kIdleFaults[] = {
    {"NoSocketEvent", [](SystemCalls* c) { c->newEvent = NoEvent; }, true, false, false,
     kErrNoSocketEvent},
    {"NothingToWaitFor", [](SystemCalls*) {}, false, false, false, kErrNothingToWaitFor},
    {"WaitFails", [](SystemCalls* c) { c->waitForMultipleObjects = WaitFails; }, true, false, false,
     kErrWaitFailed},
    {"BackOffRunsOut", [](SystemCalls*) {}, true, false, false, kErrWaitTimeout},
    {"SocketEventLeftSet", [](SystemCalls*) {}, true, false, true, kErrNetworkEvents},
    {"LocalEventEndsTheWait", [](SystemCalls*) {}, true, true, false, 0},
};

void PrintTo(const IdleFault& fault, std::ostream* out) {
  *out << fault.name;
}

class IdleFaultTest : public DriverTest, public ::testing::WithParamInterface<IdleFault> {};

TEST_P(IdleFaultTest, GivesItsCode) {
  const IdleFault& fault = GetParam();
  if (fault.localEvent) {
    plat::Event local = EnsureEvent(kSlotPrinterListEvent);
    ASSERT_NE(local, nullptr);
    if (fault.localEventSet) plat::SetEvent(local);
  }
  if (fault.socketEventSet) plat::SetEvent(EnsureEvent(kSlotSocketEvent));
  fault.inject(&calls_);
  Inject();
  EXPECT_EQ(WaitForEvents(net::kInvalidSocket, 20), fault.code);
}

INSTANTIATE_TEST_SUITE_P(EventLoop, IdleFaultTest, ::testing::ValuesIn(kIdleFaults));

// The server's end as the network events report it: only an orderly close is
// answered with the graceful close, which shuts down sending and reads what is
// left; a close with an error is a failed connection, which the back-off follows.
struct CloseReport {
  int error;
  bool graceful;
};

class ReportedClose : public DriverTest, public ::testing::WithParamInterface<CloseReport> {};

TEST_P(ReportedClose, IsAnsweredGracefullyOnlyWhenOrderly) {
  ASSERT_EQ(net::Shutdown(server_, net::kShutdownSend), 0);
  Seen().closeError = GetParam().error;
  calls_.waitForMultipleObjects = SocketEventReady;
  calls_.enumNetworkEvents = ClosedWith;
  calls_.shutdown = RecordShutdown;
  Inject();
  EXPECT_EQ(WaitForEvents(client_, kBound), GetParam().graceful ? 0 : kErrConnectionLost);
  EXPECT_EQ(Seen().shutdowns,
            GetParam().graceful ? std::vector<int>{net::kShutdownSend} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(EventLoop, ReportedClose,
                         ::testing::Values(CloseReport{0, true},
                                           CloseReport{net::kWsaETimedOut, false},
                                           CloseReport{net::kWsaENetUnreachable, false},
                                           CloseReport{net::kWsaEHostUnreachable, false},
                                           CloseReport{net::kWsaENetDown, false},
                                           CloseReport{net::kWsaEConnAborted, false},
                                           CloseReport{net::kWsaEConnReset, false}),
                         [](const ::testing::TestParamInfo<CloseReport>& info) {
                           return "Error" + std::to_string(info.param.error);
                         });

}  // namespace
}  // namespace pelorin::testing
