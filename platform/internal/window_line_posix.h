// Internal to the POSIX layer: the exchange on a window socket's connection. The
// sender writes "MESSAGE WPARAM LPARAM" in decimal and a newline; the window
// answers with its procedure's result in decimal and a newline.
#pragma once

#include <sys/un.h>

#include <cstdint>

namespace plat::posix {

// The window's side: reads the sender's line (a sender that never finishes it is
// given up after a while); false when it is no message.
bool ReadMessageLine(int fd, uint32_t* message, uintptr_t* wParam, intptr_t* lParam);
void WriteResultLine(int fd, intptr_t result);

// The sender's side, all within timeoutMs: 0 with the result, kErrorTimeout, or
// kErrorInvalidWindowHandle when nobody listens or the window closed unanswered.
uint32_t ExchangeMessageLine(const sockaddr_un& address, uint32_t message, uintptr_t wParam,
                             intptr_t lParam, intptr_t* result, uint32_t timeoutMs);

}  // namespace plat::posix
