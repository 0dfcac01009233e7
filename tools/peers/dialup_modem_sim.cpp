/*
 * Simulates a modem with one worker thread that polls the pseudo-terminal, a wake-up pipe and,
 * during a call, a TCP socket. Terminal bytes are parsed as command lines or relayed to the
 * socket, depending on dataMode. Dials and escapes do not finish at once: they set a due time that
 * the poll loop acts on later. Public methods either send a one-letter command through the pipe or
 * read the mutex-guarded record of lines and call state. Open has to succeed first, since it
 * creates the pipe and the thread.
 */
#include "tools/peers/dialup_modem_sim.h"
#include "tools/peers/peer_errors.h"
#include "tools/peers/peer_pty.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace peers {

namespace {

using DialClock = std::chrono::steady_clock;
// Silence needed before the first '+' and after the third for an escape.
constexpr auto kDialGuard = std::chrono::milliseconds(1000);
// Characters past this length are dropped until the next CR, so the line buffer stays bounded.
constexpr size_t kDialMaxLine = 1024;

std::string DialUpper(std::string text) {
  // toupper is undefined for negative values, so the char goes through unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool DialStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Writes all of `bytes` to a non-blocking descriptor, waiting a while for room.
void DialWriteAll(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size && fd >= 0) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      pollfd room{fd, POLLOUT, 0};
      // A full descriptor gets up to one second to make room for each retry; after that the rest
      // of the bytes is dropped, so a terminal nobody reads cannot block the thread for good.
      if (n < 0 && errno == EAGAIN && ::poll(&room, 1, 1000) == 1) continue;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// The descriptors for the terminal and the pipe are set before the thread starts and closed after
// it is joined, so the thread uses them without a lock.
struct DialupModemSim::Impl {
  explicit Impl(DialupModemSimOptions o) : options(std::move(o)) {}

  DialupModemSimOptions options;
  int master = -1;
  int slave = -1;  // kept open, so the master end stays readable between the receiver's opens
  // The thread polls end 0; the public methods write command letters to end 1: 'R' rings, 'D'
  // drops the call, 'Q' quits.
  int wake[2] = {-1, -1};
  int call = -1;  // the TCP connection to the panel while a call is up
  std::string slavePath;
  std::thread thread;

  // Owned by the thread.
  std::string line;
  // Set by a ring and used up by the next dial or accepted answer; it does not expire on its own.
  bool ringing = false;
  std::optional<DialClock::time_point> connectAt;  // a dial or an answer waits for its outcome
  bool answering = false;                      // the pending outcome is an answer's
  DialClock::time_point lastByte{};                // the last byte from the terminal in data mode
  std::string held;                            // '+' bytes that may be an escape
  std::optional<DialClock::time_point> escapeAt;   // "+++" seen: command mode after the guard

  // Shared with the test; guarded by `mutex`.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<std::string> lines;
  // The two flags take three combinations: no call, a call in data mode, and a call held in
  // command mode.
  bool inCall = false;
  bool dataMode = false;

  void Write(const std::string& bytes) { DialWriteAll(master, bytes.data(), bytes.size()); }
  void Result(const std::string& text) { Write("\r\n" + text + "\r\n"); }

  // Notifies after unlocking, so a woken waiter does not run straight into the held mutex.
  void Record(const std::string& text) {
    {
      std::lock_guard lock(mutex);
      lines.push_back(text);
    }
    changed.notify_all();
  }

  // Both flags change under one lock, so no reader sees one new and one old.
  void SetCall(bool up, bool data) {
    {
      std::lock_guard lock(mutex);
      inCall = up;
      dataMode = data;
    }
    changed.notify_all();
  }

  // The thread's loop. Each pass waits for input or the nearest due time, serves the wake-up pipe,
  // the terminal and the call in that order, then acts on whatever has come due.
  void Run() {
    for (;;) {
      // With neither due time set, poll waits without limit.
      int timeout = -1;
      const auto now = DialClock::now();
      for (const auto& due : {connectAt, escapeAt}) {
        if (!due) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count();
        // The cast cuts fractions, so one millisecond is added: 12.7 ms left becomes 13, not 12,
        // and poll does not wake just short of the due time. An overdue time gives 1.
        const int ms = static_cast<int>(std::max<int64_t>(0, left) + 1);
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
      }
      // The call is last, so passing a count of 2 leaves it out when there is none.
      pollfd fds[3] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}, {call, POLLIN, 0}};
      if (::poll(fds, call >= 0 ? 3 : 2, timeout) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) {
        char command = 0;
        // Takes one letter per pass; further letters keep the pipe readable, so the next poll
        // returns at once.
        if (::read(wake[0], &command, 1) != 1 || command == 'Q') return;
        if (command == 'R') Ring();
        if (command == 'D') EndCall(true);
      }
      if (fds[0].revents & POLLIN) {
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) FromTerminal(buffer, static_cast<size_t>(n));
      } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        // A hung-up terminal would make poll return immediately on every pass. Waiting up to 50 ms
        // on the pipe paces the loop yet still reacts to a command, which the next pass reads.
        pollfd w{wake[0], POLLIN, 0};
        ::poll(&w, 1, 50);
      }
      // `call` is tested again because a drop command or an ATH handled earlier in this pass may
      // have closed it.
      if (call >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) FromPanel();
      // The clock is read afresh after the input, so a dial with a delay of 0 gets its outcome in
      // the same pass.
      const auto later = DialClock::now();
      if (connectAt && later >= *connectAt) Outcome();
      if (escapeAt && later >= *escapeAt) Escaped();
    }
  }

  // ---- the terminal ----

  void FromTerminal(const char* bytes, size_t size) {
    // One look at the mode is enough for the whole chunk: only this thread changes it, and data
    // mode starts in Outcome, not while a line is parsed.
    bool data = false;
    {
      std::lock_guard lock(mutex);
      data = dataMode;
    }
    if (data) return DataFromTerminal(bytes, size);
    for (size_t i = 0; i < size; ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        std::string command;
        // Leaves `line` empty for the next command. A LF after the CR is skipped, so "ATZ\r\n"
        // yields just "ATZ".
        command.swap(line);
        if (!command.empty()) OnCommand(command);
      } else if (c != '\n' && line.size() < kDialMaxLine) {
        line.push_back(c);
      }
    }
  }

  void DataFromTerminal(const char* bytes, size_t size) {
    const auto now = DialClock::now();
    for (size_t i = 0; i < size; ++i) {
      const char c = bytes[i];
      // A first '+' is held only after a second of silence; the next two need only follow it.
      // Three of them start the closing guard. A fourth finds three already held, fails this test,
      // and all four go to the panel as data.
      const bool mayEscape = c == '+' && held.size() < 3 && (!held.empty() || now - lastByte >= kDialGuard);
      if (mayEscape) {
        held.push_back(c);
        if (held.size() == 3) escapeAt = now + kDialGuard;
        continue;
      }
      // Not an escape: the held bytes were the call's.
      escapeAt.reset();
      // The held bytes go out before the current one, which keeps the order the terminal sent them
      // in.
      if (!held.empty() && call >= 0) DialWriteAll(call, held.data(), held.size());
      held.clear();
      if (call >= 0) DialWriteAll(call, &c, 1);
    }
    lastByte = now;
  }

  // Reached when the closing guard passed with no further byte. The held '+' signs are discarded,
  // so the panel never sees them, and the socket stays open.
  void Escaped() {
    escapeAt.reset();
    held.clear();
    Record("+++");
    SetCall(true, false);
    Result("OK");
  }

  void OnCommand(const std::string& command) {
    Record(command);
    const std::string upper = DialUpper(command);
    // The refused set is matched against the line exactly as typed, while commands are matched in
    // upper case. A refused ATD stops here, so no dial is started.
    if (!DialStartsWith(upper, "AT") || options.refused.count(command) != 0) return Result("ERROR");
    if (DialStartsWith(upper, "ATD")) return Dial(false);
    if (upper == "ATA") return Dial(true);
    if (upper == "ATH" || upper == "ATH0") {
      // The terminal asked for this hang-up, so it reads OK rather than "NO CARRIER".
      EndCall(false);
      return Result("OK");
    }
    Result("OK");
  }

  // Only schedules the result; the terminal reads nothing until Outcome runs. An answer without a
  // ring fails at once.
  void Dial(bool answer) {
    if (answer && !ringing) return Result("NO CARRIER");
    ringing = false;
    answering = answer;
    connectAt = DialClock::now() + options.connect_delay;
  }

  void Outcome() {
    // Cleared first, or the loop would deliver the outcome again on every pass.
    connectAt.reset();
    // An answered ring tries to connect whatever outcome is scripted; the script applies to dials
    // only.
    const DialOutcome outcome = answering ? DialOutcome::kConnect : options.outcome;
    switch (outcome) {
      case DialOutcome::kBusy: return Result("BUSY");
      case DialOutcome::kNoCarrier: return Result("NO CARRIER");
      case DialOutcome::kNoAnswer: return Result("NO ANSWER");
      case DialOutcome::kSilent: return;
      case DialOutcome::kConnect: break;
    }
    if (!JoinPanel()) return Result("NO CARRIER");
    // Starts the silence count at the connection, so a "+++" sent at once is plain data.
    lastByte = DialClock::now();
    held.clear();
    // Set before the result is written, so a test whose terminal has read CONNECT already finds
    // DataMode() true.
    SetCall(true, true);
    Result("CONNECT 9600");
  }

  bool JoinPanel() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(options.panel_port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Port 0 stands for no panel and is treated like a refused connection.
    if (fd < 0 || options.panel_port == 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // From here the call owns the socket; EndCall or the destructor closes it.
    call = fd;
    return true;
  }

  void Ring() {
    ringing = true;
    Result("RING");
  }

  // ---- the call ----

  void FromPanel() {
    char buffer[512];
    // Reads even in command mode, where the bytes are dropped; left unread, they would keep poll
    // returning at once.
    const ssize_t n = ::read(call, buffer, sizeof buffer);
    if (n > 0) {
      bool data = false;
      {
        std::lock_guard lock(mutex);
        data = dataMode;
      }
      if (data) DialWriteAll(master, buffer, static_cast<size_t>(n));
      return;  // in command mode the call's bytes are not the terminal's
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // A read of 0 is the panel's orderly close; other errors end the call in the same way.
    EndCall(true);
  }

  // Ends the call; `byFarEnd` tells the terminal with "NO CARRIER".
  void EndCall(bool byFarEnd) {
    // Noted before the socket is closed, so dropping a call that does not exist writes nothing to
    // the terminal.
    const bool wasUp = call >= 0;
    if (call >= 0) ::close(call);
    call = -1;
    held.clear();
    escapeAt.reset();
    SetCall(false, false);
    if (wasUp && byFarEnd) Result("NO CARRIER");
  }
};

DialupModemSim::DialupModemSim(DialupModemSimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The thread is stopped and joined before its descriptors are closed, so it never polls a closed
// or reused number.
DialupModemSim::~DialupModemSim() {
  Impl& m = *impl_;
  if (m.thread.joinable()) {
    const char quit = 'Q';
    (void)!::write(m.wake[1], &quit, 1);
    m.thread.join();
  }
  for (int* fd : {&m.master, &m.slave, &m.wake[0], &m.wake[1], &m.call}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool DialupModemSim::Open(std::string* error) {
  Impl& m = *impl_;
  if (m.master >= 0) {
    SetError(error, "already open");
    return false;
  }
  if (!OpenRawPty(m.master, m.slave, m.slavePath, error)) return false;
  // The pipe has to exist before the thread, which polls it from its first pass. On failure the
  // terminal ends are reset to -1, so Open can be tried again.
  if (::pipe(m.wake) != 0) {
    SetError(error, std::string("pipe: ") + std::strerror(errno));
    for (int* fd : {&m.master, &m.slave}) {
      ::close(*fd);
      *fd = -1;
    }
    return false;
  }
  // The lambda refers to the Impl on the heap, which outlives the thread because the destructor
  // joins it.
  m.thread = std::thread([&m] { m.Run(); });
  return true;
}

std::string DialupModemSim::SlavePath() const { return impl_->slavePath; }

// Returns before "RING" is written; the worker does that when it reads the letter.
void DialupModemSim::Ring() {
  const char command = 'R';
  (void)!::write(impl_->wake[1], &command, 1);
}

void DialupModemSim::DropCarrier() {
  const char command = 'D';
  (void)!::write(impl_->wake[1], &command, 1);
}

std::vector<std::string> DialupModemSim::Lines() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lines;
}

bool DialupModemSim::InCall() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->inCall;
}

bool DialupModemSim::DataMode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dataMode;
}

// Counts lines since the simulator was made, including those received before this call. With two
// "ATZ" recorded, a count of 2 returns true without waiting.
bool DialupModemSim::WaitForLine(const std::string& line, size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] {
    return static_cast<size_t>(std::count(impl_->lines.begin(), impl_->lines.end(), line)) >= count;
  });
}

bool DialupModemSim::WaitForDataMode(bool on, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->dataMode == on; });
}

}  // namespace peers
