/*
 * Plays the receiving end of a TCP or terminal link: it cuts the incoming bytes into messages,
 * records them and writes back scripted answers. A successful open call hands the link to Start,
 * which runs an io_context on its own thread; there bytes pass from OnRead through Feed to
 * Complete, which picks the answer and passes it to Write. The script, the records and the
 * connected flag are shared with the calling thread under a mutex, and a condition variable wakes
 * the waiting calls. Stop must run before another link can be opened.
 */
#include "tools/peers/automation_sim.h"
#include "tools/peers/peer_errors.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <cerrno>
#include <cstring>
#include <boost/asio.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace peers {

namespace asio = boost::asio;
using asio::ip::tcp;

AutomationAnswer AutomationAnswer::Ack() { return {{0x06}, {}}; }
AutomationAnswer AutomationAnswer::Nak() { return {{0x15}, {}}; }
AutomationAnswer AutomationAnswer::HeartBeat() { return {{0x53}, {}}; }
AutomationAnswer AutomationAnswer::Silent() { return {{}, {}}; }
AutomationAnswer AutomationAnswer::LateAck(std::chrono::milliseconds delay) {
  return {{0x06}, delay};
}
AutomationAnswer AutomationAnswer::Garbage(std::vector<uint8_t> bytes) {
  return {std::move(bytes), {}};
}
// The result keeps the delay of the first answer and drops that of the second: LateAck(50 ms) with
// Nak() writes 0x06 0x15 together after 50 ms.
AutomationAnswer AutomationAnswer::Both(const AutomationAnswer& first,
                                        const AutomationAnswer& second) {
  AutomationAnswer both = first;
  both.bytes.insert(both.bytes.end(), second.bytes.begin(), second.bytes.end());
  return both;
}

namespace {

// Raw mode: the line discipline would otherwise turn NAK (0x15) into a line kill, CR into
// LF and hold bytes back until a line end.
void MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return;  // not a terminal: take the bytes as they come
  cfmakeraw(&settings);
  tcsetattr(fd, TCSANOW, &settings);
}

}  // namespace

struct AutomationSim::Impl {
  // The default answer is copied out of the options because it can be replaced later under the
  // mutex; the copy in options is not read again.
  explicit Impl(AutomationSimOptions o) : options(std::move(o)), default_answer(options.default_answer) {}

  AutomationSimOptions options;

  // Owned by the I/O thread while it runs.
  asio::io_context io;
  // At most one of socket and descriptor is set. Both refer to io and are declared after it, so
  // they are destroyed before it.
  std::unique_ptr<tcp::socket> socket;
  std::unique_ptr<asio::posix::stream_descriptor> descriptor;
  asio::steady_timer suffix_timer{io};
  uint64_t read_generation = 0;
  std::array<uint8_t, 1024> read_buffer{};
  std::deque<std::vector<uint8_t>> write_queue;
  // AfterTrailer and Suffix are reached only with mac_suffix on; otherwise the trailer completes
  // the message straight from Body.
  enum class Frame { Body, AfterTrailer, Suffix } frame = Frame::Body;
  size_t suffix_left = 0;
  std::vector<uint8_t> current;
  std::thread thread;

  // Shared with the test's thread; guarded by `mutex`.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<AutomationAnswer> script;
  AutomationAnswer default_answer;
  std::vector<std::vector<uint8_t>> messages;
  size_t answers_written = 0;
  bool connected = false;

  // Stays true after the peer has closed the link, until Stop resets the pointers. Connected() can
  // thus be false while a new link is still refused.
  bool HasLink() const { return socket != nullptr || descriptor != nullptr; }

  template <class Fn>
  void WithStream(Fn&& fn) {
    if (socket) {
      fn(*socket);
    } else if (descriptor) {
      fn(*descriptor);
    }
  }

  // Runs on the caller's thread before the I/O thread exists, so the framing state needs no lock.
  // The io_context must be restarted after an earlier stop, and the first read must be queued
  // before run(), which returns at once when it has no work.
  void Start() {
    {
      std::lock_guard lock(mutex);
      connected = true;
    }
    frame = Frame::Body;
    current.clear();
    io.restart();
    StartRead();
    thread = std::thread([this] { io.run(); });
  }

  void StartRead() {
    WithStream([this](auto& stream) {
      stream.async_read_some(asio::buffer(read_buffer),
                             [this](const boost::system::error_code& ec, size_t n) { OnRead(ec, n); });
    });
  }

  void OnRead(const boost::system::error_code& ec, size_t n) {
    ++read_generation;  // a pending suffix wait is outdated by any read
    suffix_timer.cancel();
    if (ec) {
      // The trailer has arrived and no suffix can follow any more, so the message counts. One cut
      // off before its trailer is not recorded.
      if (frame == Frame::AfterTrailer) Complete();
      LinkClosed();
      return;
    }
    // One read may hold several messages or only part of one; the framing state carries over
    // between reads.
    for (size_t i = 0; i < n; ++i) Feed(read_buffer[i]);
    if (frame == Frame::AfterTrailer) WaitForSuffix();
    StartRead();
  }

  void Feed(uint8_t b) {
    switch (frame) {
      case Frame::Body:
        current.push_back(b);
        if (b == options.trailer) {
          if (options.mac_suffix) {
            frame = Frame::AfterTrailer;
          } else {
            Complete();
          }
        }
        break;
      case Frame::AfterTrailer:
        if (b == ' ') {
          current.push_back(b);
          // Counts the characters after the space, which is already stored: a message of 20 bytes
          // up to its trailer ends up with 38.
          suffix_left = 17;
          frame = Frame::Suffix;
        } else {
          // No suffix came, so this byte already belongs to the next message. Complete has set the
          // frame back to Body, so the nested call goes one level deep.
          Complete();
          Feed(b);
        }
        break;
      case Frame::Suffix:
        current.push_back(b);
        if (--suffix_left == 0) Complete();
        break;
    }
  }

  // The trailer was the last byte so far: without a space soon, the message had no suffix.
  void WaitForSuffix() {
    // Cancelling cannot recall a handler that is already queued as expired. If this wait was
    // started at generation 7 and a read has since made it 8, the handler sees the difference and
    // leaves the message alone.
    const uint64_t generation = read_generation;
    suffix_timer.expires_after(options.suffix_wait);
    suffix_timer.async_wait([this, generation](const boost::system::error_code& ec) {
      if (!ec && generation == read_generation && frame == Frame::AfterTrailer) Complete();
    });
  }

  void Complete() {
    std::vector<uint8_t> message = std::move(current);
    current.clear();
    frame = Frame::Body;
    AutomationAnswer answer;
    {
      // The lock ends before on_message is called, so the callback may use Messages() or Script().
      // The answer to this message is already chosen by then; answers added in the callback apply
      // to later messages.
      std::lock_guard lock(mutex);
      messages.push_back(message);
      if (script.empty()) {
        answer = default_answer;
      } else {
        answer = std::move(script.front());
        script.pop_front();
      }
    }
    changed.notify_all();
    if (options.on_message) options.on_message(message);
    // A silent answer still uses up its script entry.
    if (answer.bytes.empty()) return;  // silence
    if (answer.delay.count() > 0) {
      // The handler holds the shared pointer and so keeps the timer alive until it fires. Reading
      // goes on meanwhile, so an undelayed answer to a later message can go out first.
      auto timer = std::make_shared<asio::steady_timer>(io, answer.delay);
      timer->async_wait([this, timer, bytes = std::move(answer.bytes)](const boost::system::error_code& ec) {
        if (!ec && HasLink()) Write(bytes);
      });
    } else {
      Write(std::move(answer.bytes));
    }
  }

  // Writes go out one after another, each answer in a single write.
  void Write(std::vector<uint8_t> bytes) {
    write_queue.push_back(std::move(bytes));
    // A size of 1 means no write was under way; otherwise the running write's handler takes the
    // next entry. The front stays queued until it is written, because the operation reads from its
    // memory, and push_back on a deque does not move it.
    if (write_queue.size() == 1) WriteFront();
  }

  void WriteFront() {
    WithStream([this](auto& stream) {
      asio::async_write(stream, asio::buffer(write_queue.front()),
                        [this](const boost::system::error_code& ec, size_t) {
                          if (ec) {
                            write_queue.clear();
                            return;  // the read side notices the closed link
                          }
                          write_queue.pop_front();
                          {
                            std::lock_guard lock(mutex);
                            // Counted only once the whole answer has been written to the stream.
                            ++answers_written;
                          }
                          changed.notify_all();
                          if (!write_queue.empty()) WriteFront();
                        });
    });
  }

  void LinkClosed() {
    {
      std::lock_guard lock(mutex);
      connected = false;
    }
    changed.notify_all();
  }

  // Stopping and joining first leaves this thread alone with the stream and the queue. A second
  // call finds no thread and no link, so the destructor may follow an explicit Close.
  void Stop() {
    io.stop();
    if (thread.joinable()) thread.join();
    boost::system::error_code ignored;
    if (socket) socket->close(ignored);
    if (descriptor) descriptor->close(ignored);
    // The closed link's cancelled read, writes and waits complete here: left queued, they
    // would run first on the next link and take that one for closed.
    io.restart();
    io.poll();
    socket.reset();
    descriptor.reset();
    write_queue.clear();
    LinkClosed();
  }

  template <class Pred>
  bool WaitFor(std::chrono::milliseconds timeout, Pred reached) const {
    // The predicate runs with the mutex held and may read the shared fields directly. A lost link
    // ends the wait early, but the count decides the result: waiting for 3 with 2 received returns
    // false at once when the link is down.
    std::unique_lock lock(mutex);
    changed.wait_for(lock, timeout, [&] { return reached() || !connected; });
    return reached();
  }
};

AutomationSim::AutomationSim(AutomationSimOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

AutomationSim::~AutomationSim() { Close(); }

bool AutomationSim::ConnectTcp(const std::string& host, uint16_t port, std::string* error) {
  if (impl_->HasLink()) {
    SetError(error, "already linked");
    return false;
  }
  boost::system::error_code ec;
  tcp::resolver resolver(impl_->io);
  const auto endpoints = resolver.resolve(host, std::to_string(port), ec);
  if (ec) {
    SetError(error, ec.message());
    return false;
  }
  auto socket = std::make_unique<tcp::socket>(impl_->io);
  if (impl_->options.receive_buffer > 0) {
    // Set before the connection so the window offered to the receiver starts small.
    socket->open(tcp::v4(), ec);
    if (!ec) socket->set_option(asio::socket_base::receive_buffer_size(impl_->options.receive_buffer), ec);
    if (ec) {
      SetError(error, ec.message());
      return false;
    }
  }
  asio::connect(*socket, endpoints, ec);
  if (ec) {
    SetError(error, ec.message());
    return false;
  }
  socket->set_option(tcp::no_delay(true), ec);
  // The socket is stored only after the connection succeeded, so a failed attempt leaves no link
  // behind and can be repeated.
  impl_->socket = std::move(socket);
  impl_->Start();
  return true;
}

bool AutomationSim::AttachPtyMaster(int master_fd, std::string* error) {
  if (impl_->HasLink()) {
    SetError(error, "already linked");
    return false;
  }
  // Stop closes only this duplicate; master_fd remains the caller's to close.
  const int fd = fcntl(master_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, std::string("dup: ") + std::strerror(errno));
    return false;
  }
  MakeRaw(fd);
  impl_->descriptor = std::make_unique<asio::posix::stream_descriptor>(impl_->io, fd);
  impl_->Start();
  return true;
}

bool AutomationSim::OpenDevice(const std::string& path, std::string* error) {
  if (impl_->HasLink()) {
    SetError(error, "already linked");
    return false;
  }
  // O_NOCTTY keeps the opened terminal from becoming the controlling terminal of the process.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, path + ": " + std::strerror(errno));
    return false;
  }
  MakeRaw(fd);
  impl_->descriptor = std::make_unique<asio::posix::stream_descriptor>(impl_->io, fd);
  impl_->Start();
  return true;
}

void AutomationSim::Script(std::vector<AutomationAnswer> answers) {
  std::lock_guard lock(impl_->mutex);
  for (AutomationAnswer& a : answers) impl_->script.push_back(std::move(a));
}

// Takes effect for the next message completed while the script is empty.
void AutomationSim::SetDefaultAnswer(AutomationAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->default_answer = std::move(answer);
}

std::vector<std::vector<uint8_t>> AutomationSim::Messages() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy made under the lock, since the I/O thread may append at any time.
  return impl_->messages;
}

size_t AutomationSim::AnswersWritten() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->answers_written;
}

bool AutomationSim::Connected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connected;
}

bool AutomationSim::WaitForMessages(size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [&] { return impl_->messages.size() >= count; });
}

bool AutomationSim::WaitForAnswers(size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [&] { return impl_->answers_written >= count; });
}

bool AutomationSim::WaitForClosed(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Also returns true at once when no link was ever opened, because connected starts as false.
  return impl_->changed.wait_for(lock, timeout, [&] { return !impl_->connected; });
}

void AutomationSim::Close() { impl_->Stop(); }

}  // namespace peers
