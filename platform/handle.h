// Handles of the system layer: the one type behind events, threads, change
// notifications and the other waitable or closable objects, and the per-thread
// last-error code with the Windows numbers.
#pragma once

#include <cstdint>

namespace plat {

using Handle = void*;

// What some calls give instead of a null handle when they fail; never closed.
inline Handle const kInvalidHandle = reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1));

// Releases the handle. Null and kInvalidHandle give false and do nothing.
bool CloseHandle(Handle handle);

// The Windows error code of the calling thread's last failed call of this layer.
uint32_t GetLastError();
void SetLastError(uint32_t code);

// Windows error codes the layer reports.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorMoreData = 234;

// The exit code of a thread or process that has not ended yet.
constexpr uint32_t kStillActive = 259;
constexpr uint32_t kErrorInvalidPrinterName = 1801;

}  // namespace plat
