/*
 * Holds one process-wide pointer to the registered windows; registering again replaces it, null
 * clears it.
 */
#include "sites/manager/wait_windows.h"

#include <atomic>

namespace sites {

namespace {
std::atomic<IWaitWindows*> gWaitWindows{nullptr};
}

void RegisterWaitWindows(IWaitWindows* Windows) { gWaitWindows.store(Windows); }

IWaitWindows* WaitWindows() { return gWaitWindows.load(); }

}  // namespace sites
