/*
 * Simulates a GSM modem on a pseudo-terminal, with a worker thread that feeds each received byte
 * into a small line parser. A finished line is recorded, echoed if echo is on, and answered by
 * Execute; AT+CMGS switches the parser to collecting message text until Ctrl-Z or Esc. Test
 * threads script answers, inject incoming messages and wait for events through state guarded by
 * one mutex, while a second mutex keeps writes whole. Open starts the worker, and Close ends it
 * before releasing the descriptors.
 */
#include "tools/peers/gsm_modem_sim.h"
#include "tools/peers/peer_errors.h"
#include "tools/peers/peer_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace peers {

namespace {

// Ends a message text and sends it; Esc below abandons it.
constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;
// Limits command lines only; message text is not cut.
constexpr size_t kMaxLine = 1024;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The value after '=', without surrounding double quotes.
std::string Argument(const std::string& line) {
  // AT+CPIN="1234" gives 1234, and a line without '=' gives an empty string. The size test below
  // keeps a single quote mark from being taken as a pair.
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return {};
  std::string value = line.substr(equals + 1);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

struct GsmModemSim::Impl {
  explicit Impl(GsmModemSimOptions o) : options(std::move(o)) {}

  GsmModemSimOptions options;
  int master = -1;
  int slave = -1;  // kept open, so the master end stays readable between the receiver's opens
  // A byte written to end 1 tells the worker to leave its loop; Close is the one writer.
  int wake[2] = {-1, -1};
  std::string slavePath;
  std::thread thread;

  // The line state, owned by the thread.
  std::string line;
  bool textMode = false;  // collecting an SMS text after the "> " prompt
  std::string smsNumber;
  std::string smsText;
  int messageReference = 0;

  // Shared with the test; guarded by `mutex`.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // Needed because DeliverSms writes from the caller's thread while the worker answers commands.
  // It may be taken while `mutex` is held, as AT+CPIN does, so Write must never lock `mutex`
  // itself.
  std::mutex writeMutex;  // one write at a time on the master
  bool echo = true;
  // When false, lines are still recorded and echoed but get no answer.
  bool answering = true;
  bool pinEntered = false;
  int cmgf = 0;
  int cnmiMt = 0;
  // Each AT+CSQ uses up one entry from the front; once it is empty, the default signal answers.
  std::deque<SignalAnswer> signalScript;
  std::vector<std::string> commands;
  std::vector<SentSms> sent;

  void Write(const std::string& bytes) {
    std::lock_guard lock(writeMutex);
    // The lock covers the whole text, so two answers cannot mix even when the descriptor takes
    // them in pieces.
    size_t done = 0;
    while (done < bytes.size() && master >= 0) {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        // The line is full (nobody reads the other end): wait a while for room, then
        // drop the rest as a real line would lose it.
        pollfd room{master, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && ::poll(&room, 1, 1000) == 1) continue;
        return;
      }
      done += static_cast<size_t>(n);
    }
  }

  void Info(const std::string& text) { Write("\r\n" + text + "\r\n"); }
  void Ok() { Write("\r\nOK\r\n"); }
  void Error() { Write("\r\nERROR\r\n"); }

  // Incoming messages reach the terminal only in text format, with new-message mode 2 and the PIN
  // settled. The caller must hold `mutex`.
  bool Routed() const { return cmgf == 1 && cnmiMt == 2 && (options.pin.empty() || pinEntered); }

  void Run() {
    for (;;) {
      pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if (fds[0].revents & POLLIN) {
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
          // Goes byte by byte because a CR may change the mode halfway: what follows an AT+CMGS
          // line in the same chunk is already message text.
          for (ssize_t i = 0; i < n; ++i) OnByte(buffer[i]);
          continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      }
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        // No slave open just now; the slave end the simulator holds keeps this rare. Wait
        // for the next wake-up rather than spin.
        pollfd w{wake[0], POLLIN, 0};
        ::poll(&w, 1, 50);
        // The wait leaves the byte in the pipe, so the stop request can be acted on right here.
        if (w.revents != 0) return;
      }
    }
  }

  void OnByte(char c) {
    // Here CR and LF are part of the message, so this test has to come before the line handling.
    if (textMode) {
      if (c == kCtrlZ) {
        textMode = false;
        {
          std::lock_guard lock(mutex);
          // Stored before the confirmation is written, so once the terminal reads "+CMGS:",
          // SentMessages() already holds the message.
          sent.push_back({smsNumber, smsText});
        }
        changed.notify_all();
        // Runs from 1 to 255, then 0: the first message gets 1 and the 256th gets 0.
        messageReference = (messageReference + 1) % 256;
        Info("+CMGS: " + std::to_string(messageReference));
        Ok();
      } else if (c == kEsc) {
        // The text collected so far is not sent, and the next AT+CMGS clears it.
        textMode = false;
        Ok();
      } else {
        smsText.push_back(c);
      }
      return;
    }
    if (c == '\n') return;
    if (c != '\r') {
      if (line.size() < kMaxLine) line.push_back(c);
      return;
    }
    std::string command;
    command.swap(line);
    bool echoOn, answerOn;
    {
      std::lock_guard lock(mutex);
      commands.push_back(command);
      // Copied so the lock is free during the callback and the writes. A change to either flag
      // made by the callback counts from the next line.
      echoOn = echo;
      answerOn = answering;
    }
    changed.notify_all();
    // Runs on the worker thread without a lock, so it may call methods that take `mutex`, but not
    // Close, which would make the thread join itself.
    if (options.on_command) options.on_command(command);
    if (echoOn) Write(command + "\r");
    // An empty line is recorded and echoed but gets no answer.
    if (!answerOn || command.empty()) return;
    Execute(command);
  }

  // Commands are matched in upper case, while the PIN and the phone number are taken from the line
  // as typed. A line matching none of the cases falls through to ERROR at the end.
  void Execute(const std::string& command) {
    const std::string upper = Upper(command);
    if (!StartsWith(upper, "AT")) return Error();
    if (upper == "AT") return Ok();
    // Lines with a '+' skip this, so a combined line such as ATE0+CSQ ends in ERROR.
    if (upper.find('+') == std::string::npos) return BasicCommands(upper.substr(2));
    if (StartsWith(upper, "AT+CMEE=")) return Ok();
    if (upper == "AT+CPIN?") {
      bool ready;
      {
        std::lock_guard lock(mutex);
        ready = options.pin.empty() || pinEntered;
      }
      Info(ready ? "+CPIN: READY" : "+CPIN: SIM PIN");
      return Ok();
    }
    if (StartsWith(upper, "AT+CPIN=")) {
      bool right;
      {
        std::lock_guard lock(mutex);
        // A PIN that is not needed, or was already accepted, is refused even if it is the right
        // one.
        if (options.pin.empty() || pinEntered) {
          Write("\r\n+CME ERROR: 3\r\n");  // no PIN wanted
          return;
        }
        right = Argument(command) == options.pin;
        if (right) pinEntered = true;
      }
      // An accepted PIN can complete the conditions in Routed, which a test may be waiting for.
      changed.notify_all();
      if (right) return Ok();
      Write("\r\n+CME ERROR: 16\r\n");  // incorrect password
      return;
    }
    if (upper == "AT+CSQ") {
      SignalAnswer answer;
      {
        std::lock_guard lock(mutex);
        // The answer is picked under the lock, since tests change the script and the default from
        // their own threads, and written after it is released.
        if (signalScript.empty()) {
          answer = options.default_signal;
        } else {
          answer = signalScript.front();
          signalScript.pop_front();
        }
      }
      switch (answer.kind) {
        case SignalAnswer::Kind::kValue:
          Info("+CSQ: " + std::to_string(answer.rssi) + "," + std::to_string(answer.ber));
          return Ok();
        case SignalAnswer::Kind::kError:
          return Error();
        case SignalAnswer::Kind::kSilent:
          // Writes nothing, which leaves the terminal to run into its own time-out.
          return;
      }
    }
    if (StartsWith(upper, "AT+CMGF=")) {
      const std::string value = Argument(upper);
      // Anything else, "?" included, is an error and leaves the format as it was.
      if (value != "0" && value != "1") return Error();
      {
        std::lock_guard lock(mutex);
        cmgf = value == "1" ? 1 : 0;
      }
      changed.notify_all();
      return Ok();
    }
    if (StartsWith(upper, "AT+CNMI=")) {
      const std::string value = Argument(upper);
      const size_t comma = value.find(',');
      // Takes the second field: "2,2,0,0,0" gives 2, because atoi stops at the next comma. Without
      // a comma the mode becomes 0, which turns delivery off.
      const int mt = comma == std::string::npos ? 0 : std::atoi(value.c_str() + comma + 1);
      {
        std::lock_guard lock(mutex);
        cnmiMt = mt;
      }
      changed.notify_all();
      return Ok();
    }
    if (StartsWith(upper, "AT+CMGS=")) {
      bool ready;
      {
        std::lock_guard lock(mutex);
        // Sending needs text format and the PIN but, unlike Routed, not the new-message mode.
        ready = cmgf == 1 && (options.pin.empty() || pinEntered);
      }
      if (!ready) {
        Write("\r\n+CMS ERROR: 302\r\n");  // operation not allowed
        return;
      }
      smsNumber = Argument(command);
      smsText.clear();
      // From the next byte on, OnByte collects text instead of a command line.
      textMode = true;
      Write("\r\n> ");
      return;
    }
    Error();
  }

  // Commands without '+': E, Q, V with a digit, &F, Z.
  void BasicCommands(const std::string& rest) {
    // Walks several commands in one line. "E0V1&F" turns echo off, skips V1, then restores the
    // starting echo and clears both message settings.
    size_t i = 0;
    while (i < rest.size()) {
      const char c = rest[i++];
      if (c == '&' && i < rest.size() && rest[i] == 'F') {
        ++i;
        std::lock_guard lock(mutex);
        echo = options.echo;
        cmgf = 0;
        cnmiMt = 0;
        continue;
      }
      if (c == 'Z') continue;
      if (c == 'E' || c == 'Q' || c == 'V') {
        // A missing digit counts as 0, so a bare ATE turns echo off.
        int digit = 0;
        if (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])))
          digit = rest[i++] - '0';
        if (c == 'E') {
          std::lock_guard lock(mutex);
          echo = digit != 0;
        }
        continue;
      }
      // Commands before the unknown one keep their effect: ATE0X turns echo off and still answers
      // ERROR.
      return Error();
    }
    Ok();
  }
};

GsmModemSim::GsmModemSim(GsmModemSimOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
  // No thread runs yet, so no lock is needed.
  impl_->echo = impl_->options.echo;
}

GsmModemSim::~GsmModemSim() { Close(); }

bool GsmModemSim::Open(std::string* error) {
  Impl& m = *impl_;
  if (m.master >= 0) {
    SetError(error, "already open");
    return false;
  }
  if (!OpenRawPty(m.master, m.slave, m.slavePath, error)) return false;
  if (::pipe(m.wake) != 0) {
    SetError(error, std::string("pipe: ") + std::strerror(errno));
    // Resets both terminal ends to -1, so a later Open is not turned away as already open.
    Close();
    return false;
  }
  m.thread = std::thread([&m] { m.Run(); });
  return true;
}

std::string GsmModemSim::SlavePath() const { return impl_->slavePath; }

// Joins the worker before closing what it polls. Settings and recorded commands survive, so a
// later Open continues with them. A second call finds nothing left to close.
void GsmModemSim::Close() {
  Impl& m = *impl_;
  if (m.thread.joinable()) {
    const char byte = 0;
    (void)!::write(m.wake[1], &byte, 1);
    m.thread.join();
  }
  for (int* fd : {&m.master, &m.slave, &m.wake[0], &m.wake[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  m.changed.notify_all();
}

void GsmModemSim::ScriptSignal(std::vector<SignalAnswer> answers) {
  std::lock_guard lock(impl_->mutex);
  // Adds behind any answers not yet used.
  impl_->signalScript.insert(impl_->signalScript.end(), answers.begin(), answers.end());
}

void GsmModemSim::SetDefaultSignal(SignalAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->options.default_signal = answer;
}

void GsmModemSim::SetAnswering(bool answering) {
  std::lock_guard lock(impl_->mutex);
  impl_->answering = answering;
}

// False means nothing was written. The state is checked under the lock but the write follows its
// release, so a slow terminal does not hold up the worker's use of `mutex`.
bool GsmModemSim::DeliverSms(const std::string& sender, const std::string& text) {
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->Routed() || impl_->master < 0) return false;
  }
  // One Write keeps the header and its text together; the time stamp is fixed.
  impl_->Write("\r\n+CMT: \"" + sender + "\",,\"24/05/01,12:00:00+08\"\r\n" + text + "\r\n");
  return true;
}

std::vector<std::string> GsmModemSim::Commands() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->commands;
}

std::vector<SentSms> GsmModemSim::SentMessages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sent;
}

bool GsmModemSim::SmsRouted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->Routed();
}

bool GsmModemSim::PinEntered() const {
  std::lock_guard lock(impl_->mutex);
  // With no PIN configured this is true from the start.
  return impl_->options.pin.empty() || impl_->pinEntered;
}

bool GsmModemSim::WaitForSmsRouted(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->Routed(); });
}

// Counts all messages sent since the simulator was made, so earlier ones are included.
bool GsmModemSim::WaitForSentMessages(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->sent.size() >= count; });
}

bool GsmModemSim::WaitForCommand(const std::string& line, size_t count,
                                 std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] {
    // Compares whole lines as received, case included: "at+csq" does not count for "AT+CSQ".
    return static_cast<size_t>(std::count(impl_->commands.begin(), impl_->commands.end(), line)) >=
           count;
  });
}

}  // namespace peers
