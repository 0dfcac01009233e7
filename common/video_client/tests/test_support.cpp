/*
 * Gives the tests disposable folders, whole-file reads and writes, predictable contents, a shared
 * event log and a worker thread for posted tasks. Recorder and MainThread each guard their data
 * with one mutex and notify after adding to it, so a waiter rechecks its condition under the lock.
 * Tasks posted to MainThread typically add to a Recorder, on which the test thread waits.
 */
#include "common/video_client/tests/test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace video_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "hrvs_video_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  std::error_code ec;
  // A folder that is missing or cannot be opened sets ec, which ends the loop and gives an empty
  // set.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), folder).string());
  }
  return files;
}

std::string Content(const std::string& name, size_t size) {
  // Letters follow the position, so shifted or lost bytes show: Content("a", 5) is "a:CDE".
  std::string bytes = name + ":";
  while (bytes.size() < size) bytes += static_cast<char>('A' + bytes.size() % 26);
  // Cuts the text when the name and colon are already longer than size.
  bytes.resize(size);
  return bytes;
}

void Recorder::Add(std::string event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

std::vector<std::string> Recorder::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool Recorder::WaitFor(const std::string& event) const {
  std::unique_lock lock(mutex_);
  // The whole record is searched, so an event that came before the call counts too. False means
  // kWait ran out.
  return changed_.wait_for(lock, kWait, [&] {
    for (const auto& e : events_) {
      if (e == event) return true;
    }
    return false;
  });
}

bool Recorder::WaitForCount(size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWait, [&] { return events_.size() >= count; });
}

void Recorder::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

size_t Recorder::Count(const std::string& event) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& e : events_) n += e == event ? 1 : 0;
  return n;
}

MainThread::MainThread() {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
      // Reached with no tasks only when stop_ is set, so everything already queued still runs
      // before the thread ends.
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The task runs without the lock, which lets it call Post itself without a deadlock.
      lock.unlock();
      task();
      lock.lock();
    }
  });
}

MainThread::~MainThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void MainThread::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  changed_.notify_all();
}

}  // namespace video_test
