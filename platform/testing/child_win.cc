#include "platform/testing/child.h"
#include "platform/testing/child_streams.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <thread>

#include "platform/internal/command_line.h"

namespace plat::testing {

struct Child {
  HANDLE process = nullptr;
  bool ended = false;
  int exitCode = -1;
  ChildStreams streams;
  std::atomic<bool> stop{false};
  std::thread outReader, errReader;
};

namespace {

// Polls the pipe, so that the reader can be told to stop while a program the
// child started still holds the pipe open.
void ReadStream(Child* child, HANDLE pipe, std::string* into) {
  char buffer[4096];
  while (!child->stop.load()) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;
    if (available == 0) {
      Sleep(10);
      continue;
    }
    DWORD n = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer < available ? sizeof buffer : available, &n,
                  nullptr) ||
        n == 0) {
      break;
    }
    AppendToStream(child->streams, into, buffer, n);
  }
  ::CloseHandle(pipe);
  StreamClosed(child->streams);
}

bool Reap(Child* child, DWORD timeoutMs) {
  if (child->ended) return true;
  if (WaitForSingleObject(child->process, timeoutMs) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(child->process, &code);
  child->ended = true;
  child->exitCode = static_cast<int>(code);
  return true;
}

}  // namespace

Child* StartChild(const ChildSpec& setup) {
  if (setup.argv.empty()) return nullptr;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return nullptr;
  if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    ::CloseHandle(outRead);
    ::CloseHandle(outWrite);
    return nullptr;
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  std::string commandLine = JoinCommandLine(setup.argv);
  std::string block;
  for (const std::string& e : setup.environment)
    block += e + '\0';
  block += '\0';
  block += '\0';
  PROCESS_INFORMATION created = {};
  BOOL ok =
      CreateProcessA(setup.argv[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                     setup.replaceEnvironment ? block.data() : nullptr,
                     setup.workingDirectory.empty() ? nullptr : setup.workingDirectory.c_str(),
                     &startup, &created);
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
  if (!ok) {
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    return nullptr;
  }
  ::CloseHandle(created.hThread);
  auto* child = new Child;
  child->process = created.hProcess;
  child->outReader = std::thread(ReadStream, child, outRead, &child->streams.out);
  child->errReader = std::thread(ReadStream, child, errRead, &child->streams.err);
  return child;
}

bool WaitChild(Child* child, uint32_t timeoutMs) {
  if (!Reap(child, timeoutMs)) return false;
  // The streams may stay open in a program the child started; wait a little only.
  WaitStreamsClosed(child, 2000);
  return true;
}

void KillChild(Child* child) {
  if (!child->ended) TerminateProcess(child->process, 137);
}

void PauseChild(Child* child, bool paused) {
  if (child->ended) return;
  const DWORD pid = GetProcessId(child->process);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    if (paused) {
      SuspendThread(thread);
    } else {
      ResumeThread(thread);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

int ChildExitCode(Child* child) {
  Reap(child, 0);
  return child->ended ? child->exitCode : -1;
}

int ChildProcessId(const Child* child) {
  return static_cast<int>(GetProcessId(child->process));
}

ChildStreams& StreamsOf(Child* child) {
  return child->streams;
}

void ReleaseChild(Child* child) {
  if (child == nullptr) return;
  if (!child->ended) {
    TerminateProcess(child->process, 137);
    Reap(child, INFINITE);
  }
  child->stop.store(true);
  child->outReader.join();
  child->errReader.join();
  ::CloseHandle(child->process);
  delete child;
}

}  // namespace plat::testing
