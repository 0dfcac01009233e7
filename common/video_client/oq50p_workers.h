// The worker threads of one THVXOQ50P and the state they share with it. Inside this
// folder only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/video_client/oq50p_client.h"

namespace receiver {

// Lets tasks handed to the main thread run only while their object lives. A task runs
// holding `mutex`, so the object's destructor, which clears `alive` under it, waits for a
// task that is running and keeps every later one from running.
struct OQ50PCallbackGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool alive = true;
};

// What one download run shares with the object: its own stop flag (so that telling an
// older run to stop never touches the newer one) and the index of the file it transfers.
struct OQ50PDownloadRun {
  std::atomic<bool> stop{false};
  std::atomic<int32_t> item{-1};
};

struct THVXOQ50P::Workers {
  // The newest download worker and its run. A start tells the running download to stop and
  // hands its thread to the new worker, which joins it before its own transfer begins: the
  // caller never waits, and the object still runs one transfer at a time. Freeing the
  // object stops the newest run and joins its worker (and so every older one).
  std::mutex download_mutex;  // guards `download` and `download_run`
  std::thread download;
  std::shared_ptr<OQ50PDownloadRun> download_run;

  std::mutex streaming_mutex;  // guards `streaming`
  struct Streaming {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Streaming> streaming;

  // Set once when the object is being freed: streaming transfers abort.
  std::atomic<bool> freeing{false};
  std::shared_ptr<OQ50PCallbackGate> gate = std::make_shared<OQ50PCallbackGate>();

  mutable std::mutex error_mutex;  // guards the last streaming error
  int32_t last_error_code = 0;
  std::string last_error_msg;
};

}  // namespace receiver
