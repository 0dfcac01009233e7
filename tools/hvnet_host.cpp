// hvnet_host: a small host of the receiver driver. It loads libHVNET.so, runs a driver-host
// thread with a message queue (the thread the driver posts to), initialises and configures
// the driver as the receiver program does, calls a few exports, prints what it sees and
// waits for Ctrl-C or SIGTERM before it frees the driver.
//
//   hvnet_host [--library PATH] [--once]
//
// The driver's log lines go to the network library's debug sink: HN_DEBUG_LOG names a file
// or "stderr"; when it is not set, this host sets it to "stderr" for itself.
#include <pthread.h>
#include <signal.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "driver/testing/hvnet_library.h"
#include "platform/folders.h"
#include "platform/thread_messages.h"
#include "platform/waitable.h"

namespace {

std::string DefaultLibraryPath() {
#ifdef HVNET_LIBRARY_PATH
  if (platform::FileExists(HVNET_LIBRARY_PATH)) return HVNET_LIBRARY_PATH;
#endif
  return platform::ExecutableFolder() + "../driver/libHVNET.so";
}

// The driver-host thread: owns the queue the driver posts to and prints every message.
void HostThread(platform::Event* ready, platform::ThreadId* id) {
  platform::EnsureMessageQueue();
  *id = platform::CurrentThreadId();
  ready->Set();
  platform::ThreadMessage msg;
  while (platform::GetMessage(msg)) {
    std::printf("host: message %" PRIu32 " (WM_USER+%" PRId32 ") wParam %" PRIuPTR
                " lParam %" PRIdPTR "\n",
                msg.message, static_cast<int32_t>(msg.message - HVNET_WM_USER), msg.wParam,
                msg.lParam);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string libraryPath = DefaultLibraryPath();
  bool once = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--once") == 0) {
      once = true;
    } else if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
      libraryPath = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--library PATH] [--once]\n", argv[0]);
      return 2;
    }
  }
  setenv("HN_DEBUG_LOG", "stderr", 0);

  // Ctrl-C and SIGTERM are taken by sigwait below; every thread started later inherits the
  // blocked set.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const hvnet_test::HvnetLibrary driver(libraryPath);
  if (!driver.Loaded()) {
    std::fprintf(stderr, "hvnet_host: cannot load %s: %s\n", libraryPath.c_str(),
                 driver.Error().c_str());
    return 1;
  }
  const std::vector<std::string> missing = driver.Missing();
  for (const std::string& name : missing)
    std::fprintf(stderr, "hvnet_host: %s is missing\n", name.c_str());
  if (!missing.empty()) return 1;
  std::printf("hvnet_host: loaded %s\n", libraryPath.c_str());

  platform::Event ready(true, false);
  platform::ThreadId hostThread = 0;
  std::thread host(HostThread, &ready, &hostThread);
  ready.Wait();

  // The receiver program's order: initialise (account file off, event ids from 1), switch
  // the memory log on, stop the service before the channels are configured.
  driver.InitHVNETDriverEx(hostThread, 0, 0);
  TMemoryLogParameters memoryLog{{1, 0}};
  driver.ConfigureMemoryLog(&memoryLog);
  driver.StopHVNET();
  std::printf("hvnet_host: driver initialised, host thread %" PRIu32 ", %" PRId32
              " accounts\n",
              hostThread, driver.GetRegisteredAccountCount());
  TReportingEventWithStatus event{};
  event.ReportingEvent.EventID = 1;
  std::printf("hvnet_host: event 1: result %08" PRIX32 "\n",
              static_cast<uint32_t>(driver.GetEventWaitForStatus(&event)));
  driver.StartHVNET();
  std::fflush(stdout);

  if (!once) {
    std::printf("hvnet_host: running; Ctrl-C or SIGTERM stops\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::printf("hvnet_host: signal %d, stopping\n", signal);
  }

  driver.FreeHVNETDriver();
  platform::PostThreadMessage(hostThread, platform::WM_QUIT, 0, 0);
  host.join();
  // The library stays loaded until the process ends.
  std::printf("hvnet_host: driver freed\n");
  return 0;
}
