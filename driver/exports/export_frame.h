// The frame that every export puts around its operation: the entry and exit lines, the
// answer while the driver is not initialised, the hold on the driver for the operation's
// length (TReceiverUse: FreeHVNET waits for it), and the guard that keeps exceptions
// inside the library.
#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "driver/driver_log.h"
#include "driver/exports/nrx840_defs.h"
#include "driver/nrx840.h"

namespace hvnet {

inline void LogBegin(const char* name) { DriverLog(kLogLevelInfo, std::string(name) + ": BEGIN"); }

inline void LogEnd(const char* name, uint32_t level = kLogLevelInfo) {
  DriverLog(level, std::string(name) + ": END");
}

inline void LogNotInitialized(const char* name) {
  DriverLog(kLogLevelError, std::string(name) + " - Server not initialized");
}

// Runs op; an exception becomes an error line with its text and the result E_FAIL.
template <class F>
auto Guarded(const char* name, F&& op) noexcept -> decltype(op()) {
  try {
    return op();
  } catch (const std::exception& e) {
    try {
      DriverLog(kLogLevelError, std::string(name) + " - " + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  if constexpr (!std::is_void_v<decltype(op())>) return HVNET_E_FAIL;
}

// BEGIN, the operation (or the error line and `without` when there is no driver), END.
template <class F>
int32_t Frame(const char* name, F&& op, uint32_t endLevel = kLogLevelInfo,
              int32_t without = HVNET_E_FAIL) noexcept {
  return Guarded(name, [&]() -> int32_t {
    LogBegin(name);
    TReceiverUse receiver;
    if (!receiver) {
      LogNotInitialized(name);
      return without;
    }
    const int32_t result = op(*receiver);
    LogEnd(name, endLevel);
    return result;
  });
}

// The same for an export without a result.
template <class F>
void FrameVoid(const char* name, F&& op) noexcept {
  Guarded(name, [&] {
    LogBegin(name);
    TReceiverUse receiver;
    if (!receiver) {
      LogNotInitialized(name);
      return;
    }
    op(*receiver);
    LogEnd(name);
  });
}

// Start and stop exports: both lines on every path, nothing done without the driver.
template <class F>
void FrameQuiet(const char* name, F&& op) noexcept {
  Guarded(name, [&] {
    LogBegin(name);
    if (TReceiverUse receiver; receiver) op(*receiver);
    LogEnd(name);
  });
}

// Exports that write no lines of their own: E_FAIL without the driver.
template <class F>
int32_t FrameSilent(const char* name, F&& op) noexcept {
  return Guarded(name, [&]() -> int32_t {
    TReceiverUse receiver;
    if (!receiver) return HVNET_E_FAIL;
    return op(*receiver);
  });
}

// CMS exports: only the error line (headed by the export's log name) without the driver.
template <class F>
int32_t FrameCMS(const char* logName, F&& op) noexcept {
  return Guarded(logName, [&]() -> int32_t {
    TReceiverUse receiver;
    if (!receiver) {
      LogNotInitialized(logName);
      return HVNET_E_FAIL;
    }
    return op(*receiver);
  });
}

}  // namespace hvnet
