// The fixture and stand-ins of the connection driver's tests (named *_test.cc so
// that it joins the test binary).
#include "tests/connection/driver_fixture.h"

#include "client/base/process_state.h"
#include "platform/wait.h"

namespace pelorin::testing {
namespace {

Injected injected;

}  // namespace

Injected& Seen() {
  return injected;
}

plat::Event NoEvent(const char*, bool, const plat::SecurityAttributes*) {
  return nullptr;
}

plat::Event CountedEvent(const char* name, bool initiallySet,
                         const plat::SecurityAttributes* attributes) {
  if (++injected.eventsMade == injected.failEventAt) return nullptr;
  return plat::NewEvent(name, initiallySet, attributes);
}

plat::Event UnnamedEventOnly(const char* name, bool initiallySet,
                             const plat::SecurityAttributes* attributes) {
  if (name != nullptr) return nullptr;
  return plat::NewEvent(name, initiallySet, attributes);
}

plat::Thread NoThread(plat::ThreadFunction, void*) {
  ++injected.threadsStarted;
  return nullptr;
}

uint32_t WaitFails(uint32_t, const plat::Waitable*, uint32_t) {
  return plat::kWaitFailed;
}

uint32_t WaitTimesOut(uint32_t, const plat::Waitable*, uint32_t) {
  return plat::kWaitTimeout;
}

uint32_t SocketEventReady(uint32_t, const plat::Waitable*, uint32_t) {
  return plat::kWaitObject0;
}

uint32_t RecordWait(uint32_t, const plat::Waitable*, uint32_t timeoutMs) {
  injected.waitTimeouts.push_back(timeoutMs);
  if (injected.waitTimeouts.size() >= injected.stopAfterWaits) State().stopRequested = 1;
  return plat::kWaitTimeout;
}

int ConnectFails(plat::net::Socket, uint32_t, uint16_t) {
  return plat::net::kSocketError;
}

int EventSelectFails(plat::net::Socket, plat::Event, long) {
  return plat::net::kSocketError;
}

int NetworkEventsFail(plat::net::Socket, plat::Event, plat::net::NetworkEvents*) {
  return plat::net::kSocketError;
}

int OtherNetworkEvent(plat::net::Socket, plat::Event, plat::net::NetworkEvents* events) {
  *events = plat::net::NetworkEvents{};
  events->events = 0x02;
  return 0;
}

int ClosedWith(plat::net::Socket, plat::Event, plat::net::NetworkEvents* events) {
  *events = plat::net::NetworkEvents{};
  events->events = plat::net::kFdClose;
  events->errors[plat::net::kFdCloseBit] = injected.closeError;
  return 0;
}

int SetNonBlockingFails(plat::net::Socket, bool) {
  return plat::net::kSocketError;
}

int RecordShutdown(plat::net::Socket socket, int how) {
  injected.shutdowns.push_back(how);
  return plat::net::Shutdown(socket, how);
}

void DriverTest::SetUp() {
  registry_ = plat::testing::UseScratchRegistry("driver");
  ResetClientForTesting();
  injected = Injected{};
  calls_ = PlatformSystemCalls();
  NetTest::SetUp();
}

void DriverTest::TearDown() {
  // The sockets first: a socket's selection must not outlive its event.
  NetTest::TearDown();
  ResetClientForTesting();
  RemoveSettings();
  plat::testing::ReleaseScratchRegistry(registry_);
}

void DriverTest::SetSetting(const char* name, uint32_t value) {
  SetRegistryValue(name, plat::reg::kTypeDword, &value, sizeof value);
  settingsSet_.push_back(name);
}

void DriverTest::SetSetting(const char* name, const std::string& text) {
  SetRegistryValue(name, plat::reg::kTypeSz, text.c_str(), static_cast<uint32_t>(text.size() + 1));
  settingsSet_.push_back(name);
}

// On Windows the settings key is the real one, shared by the prefix: take the
// values out again.
void DriverTest::RemoveSettings() {
  plat::reg::Key key = nullptr;
  if (settingsSet_.empty() || plat::reg::CreateKey(kSettingsKey, &key) != 0) return;
  for (const std::string& name : settingsSet_)
    plat::reg::DeleteValue(key, name.c_str());
  plat::reg::CloseKey(key);
}

}  // namespace pelorin::testing
