// Shared pieces of the video client's tests: temporary folders, files, a recorder of
// download callbacks with waits, and a stand-in for the host's main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace video_test {

using namespace std::chrono_literals;
// Generous bound that only keeps a broken run from hanging; nothing here measures time.
inline constexpr auto kWait = std::chrono::seconds(60);

// A unique folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// Every regular file below `folder`, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& folder);
// `size` bytes of a recognisable pattern, starting with the name.
std::string Content(const std::string& name, size_t size);

// Records download callbacks as texts in the order they arrive.
class Recorder {
 public:
  void Add(std::string event);
  std::vector<std::string> Events() const;
  // Waits until an event equal to `event` was recorded.
  bool WaitFor(const std::string& event) const;
  // Waits until at least `count` events were recorded.
  bool WaitForCount(size_t count) const;
  size_t Count(const std::string& event) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
};

// A thread that runs the tasks handed to it in order, as a host's main thread would.
class MainThread {
 public:
  MainThread();
  ~MainThread();
  void Post(std::function<void()> task);
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace video_test
