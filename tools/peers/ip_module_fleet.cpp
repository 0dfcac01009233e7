/*
 * Plays many IP modules at once: it registers each in three request and reply steps, then sends
 * event reports encrypted with the account key that registration brought. Open comes first, as it
 * sets the receiver's address and starts one receive thread per socket. RegisterRange sends the
 * first window of panels and sleeps; the receive threads open the replies, move each panel on, and
 * start another panel as one completes, until the last one wakes the caller. One mutex guards the
 * panels and the run, while frames are built and sent outside it.
 */
#include "tools/peers/ip_module_fleet.h"
#include "tools/peers/ip_module_cipher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "netmsg/crc16.h"
#include "netmsg/crypto_adapters.h"
#include "netmsg/le_bytes.h"

namespace peers {

namespace {

// The stage names the request a panel has out, not the last one answered: kInformation means 0x22
// is due or sent and 0x23 is awaited.
enum class Stage : uint8_t { kIdle, kTransaction, kInformation, kComplete, kRegistered };

struct Panel {
  Stage stage = Stage::kIdle;
  uint8_t accountIdByte = 0;
  // The first four bytes of the latest reply, returned at the head of the panel's next frame; 0
  // until a reply has come.
  int32_t echo = 0;
  std::array<uint8_t, 32> accountKey{};
};

// Datagrams taken or sent with one system call: the fleet stands for many modules, and a
// call per datagram would cost it more than the receiver it loads.
constexpr size_t kBatch = 32;
// Replies are far smaller; a longer datagram is cut and counted as bad.
constexpr size_t kMaxReply = 2048;

}  // namespace

struct IpModuleFleet::Impl {
  explicit Impl(IpModuleFleetOptions o)
      : options(std::move(o)), passwordKey(MakePasswordKey(options)), panels(options.panels) {}

  // A registration step to send: what the panel's frame needs, taken under the lock.
  struct Step {
    size_t panel = 0;
    Stage stage = Stage::kIdle;
    uint8_t accountIdByte = 0;
    int32_t echo = 0;
  };

  // A frame to send and the panel it is from (which names its socket).
  struct Outgoing {
    size_t panel = 0;
    std::vector<uint8_t> frame;
  };

  // Declared before `passwordKey` and `panels`, which are initialised from this member after the
  // constructor has moved its argument here.
  IpModuleFleetOptions options;
  const std::vector<uint8_t> passwordKey;
  std::vector<int> fds;  // panel i sends from fds[i % fds.size()]
  sockaddr_in receiver{};
  std::vector<std::thread> threads;
  std::vector<std::atomic<int>> threadIds;  // the kernel's id of each receive thread
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> bad{0};

  std::mutex mutex;  // guards panels, the registration run, registered, inFlight and handler
  std::condition_variable progressed;  // the registration run has all it waits for
  std::vector<Panel> panels;
  // Counts completed registrations over the fleet's life and is not reset between runs, so
  // RegisterRange works with differences.
  size_t registered = 0;
  size_t inFlight = 0;
  // The registration run under way: panels [runNext, runLast) not started yet, at most
  // runWindow in flight; its caller waits until `registered` reaches runTarget. The
  // receive threads start the next panel as one completes.
  size_t runNext = 0, runLast = 0, runWindow = 0, runTarget = 0;
  ReportReplyHandler handler;

  // Except for selector 4, the key is made exactly 32 bytes: "1234" gets 28 '0' characters (not
  // zero bytes) after it, and a longer password is cut.
  static std::vector<uint8_t> MakePasswordKey(const IpModuleFleetOptions& options) {
    std::vector<uint8_t> key(options.password.begin(), options.password.end());
    if (options.selector != 4) key.resize(32, '0');
    return key;
  }

  // Carries the panel index in the last four bytes, high byte first: panel 258 gives
  // 02:FE:00:00:01:02. OpenReply reads the index back from there, so the two must change together.
  std::array<uint8_t, 6> Mac(size_t i) const {
    return {0x02, 0xFE, static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
            static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
  }

  // The frame is a 14-byte header (with payload length, MAC and CRC), then the payload: a 12-byte
  // header of its own and the body. The payload header holds the length and byte sum of the plain
  // body, taken before padding and encryption, so that the other end can cut the padding off.
  std::vector<uint8_t> BuildFrame(size_t panel, uint8_t command, uint8_t subCommand,
                                  const std::vector<uint8_t>& body,
                                  const std::vector<uint8_t>& key) const {
    uint16_t sum = 0;
    for (uint8_t b : body) sum = static_cast<uint16_t>(sum + b);
    netmsg::TNXMemoryStream data;
    data.Assign(body);
    const uint8_t type = AdapterType(options.selector);
    if (auto adapter = netmsg::CreateCryptoAdapter(type)) {
      adapter->SetKey(key.data(), static_cast<int32_t>(key.size()));
      if (type != 2) {
        std::vector<uint8_t> padded = body;
        // Rounds up to whole 16-byte blocks, with at least one: a 4-byte body becomes 16, a
        // 43-byte one 48, a 52-byte one 64. Adapter type 2 gets the body unpadded.
        padded.resize(padded.size() < 16 ? 16 : (padded.size() + 15) / 16 * 16, 0xEE);
        data.Assign(padded);
      }
      adapter->Encrypt(&data);
    }
    // The marker follows the command: event reports (1) carry 0xA7, registration steps (4) 0xA8.
    const uint8_t marker = command == 0 ? 0xA6 : command == 1 ? 0xA7 : 0xA8;
    std::vector<uint8_t> payload = {marker, options.version, 0, 0, options.selector,
                                    options.selector, subCommand, 0};
    netmsg::AppendWordLE(payload, static_cast<uint16_t>(body.size()));
    netmsg::AppendWordLE(payload, sum);
    payload.insert(payload.end(), data.Bytes().begin(), data.Bytes().end());
    std::vector<uint8_t> frame = {0xA5, options.version, command, 0};
    netmsg::AppendWordLE(frame, static_cast<uint16_t>(payload.size()));
    const auto mac = Mac(panel);
    frame.insert(frame.end(), mac.begin(), mac.end());
    // The CRC covers the payload as it travels, after encryption, and leaves out the frame header.
    netmsg::AppendWordLE(frame, netmsg::CRC16Update(payload, 0, static_cast<int32_t>(payload.size()), 0xFFFF));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
  }

  // A panel keeps one socket, and so one source port, for all its frames: with 4 sockets, panel 10
  // uses fds[2].
  int SocketOf(size_t panel) const { return fds[panel % fds.size()]; }

  bool Send(size_t panel, const std::vector<uint8_t>& frame) {
    return ::sendto(SocketOf(panel), frame.data(), frame.size(), 0,
                    reinterpret_cast<const sockaddr*>(&receiver),
                    sizeof receiver) == static_cast<ssize_t>(frame.size());
  }

  // Sends the frames, those of one socket together (in their order).
  void SendAll(const std::vector<Outgoing>& out) {
    // Each header points at the iovec of the same index, and that at a frame in `out`, so all
    // three must stay in place until the flush.
    std::array<mmsghdr, kBatch> headers{};
    std::array<iovec, kBatch> iov{};
    for (int fd : fds) {
      size_t count = 0;
      auto flush = [&] {
        for (size_t at = 0; at < count;) {
          // The kernel may take fewer than offered: if 20 of 32 go, the next call offers the other
          // 12.
          const int sent = ::sendmmsg(fd, headers.data() + at, static_cast<unsigned>(count - at), 0);
          if (sent <= 0) break;  // what is not sent is lost, as a datagram may be
          at += static_cast<size_t>(sent);
        }
        count = 0;
      };
      for (const Outgoing& o : out) {
        if (SocketOf(o.panel) != fd) continue;
        iov[count] = {const_cast<uint8_t*>(o.frame.data()), o.frame.size()};
        headers[count] = {};
        headers[count].msg_hdr.msg_name = &receiver;
        headers[count].msg_hdr.msg_namelen = sizeof receiver;
        headers[count].msg_hdr.msg_iov = &iov[count];
        headers[count].msg_hdr.msg_iovlen = 1;
        if (++count == kBatch) flush();
      }
      flush();
    }
  }

  // Under the lock: the step a panel sends next, as it stands.
  Step StepOf(size_t i) const {
    const Panel& p = panels[i];
    return Step{i, p.stage, p.accountIdByte, p.echo};
  }

  // Under the lock: starts the run's next panels while the window has room.
  void StartPanels(std::vector<Step>& steps) {
    // With a window of 2 and five panels, 0 and 1 start at once; when one of them completes,
    // `inFlight` drops to 1 and panel 2 starts.
    while (runNext < runLast && inFlight < runWindow) {
      panels[runNext].stage = Stage::kTransaction;
      steps.push_back(StepOf(runNext));
      ++inFlight;
      ++runNext;
    }
  }

  // The frame of a registration step (built without the lock).
  std::vector<uint8_t> StepFrame(const Step& s) const {
    const size_t i = s.panel;
    std::vector<uint8_t> body;
    netmsg::AppendDWordLE(body, s.echo);
    switch (s.stage) {
      case Stage::kTransaction:
        return BuildFrame(i, 4, 0x20, body, passwordKey);
      case Stage::kInformation: {
        // Given by the receiver in its 0x21 reply and returned here. For panel 0x01020304 the
        // account number that follows goes out as 02 01 04 03.
        body.push_back(s.accountIdByte);
        // The account number (i, big-endian) travels with each half byte-swapped.
        body.insert(body.end(), {static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 24),
                                 static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
        body.push_back(options.profileId);
        body.push_back(0);  // Contact ID reporting
        // Each text fills a fixed 16-byte field padded with zeros; a text longer than 16
        // characters would run past the field.
        for (const char* text : {"Fleet module", "Fleet panel"}) {
          std::vector<uint8_t> field(16, 0);
          std::memcpy(field.data(), text, std::strlen(text));
          body.insert(body.end(), field.begin(), field.end());
        }
        // Nine more bytes, which take the body from 43 to 52. The panel index comes again, this
        // time high byte first without the swap.
        if (options.version > 1) {
          for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(i >> shift));
          body.insert(body.end(), {0, 0, 0, 1});
          body.push_back(0);
        }
        return BuildFrame(i, 4, 0x22, body, passwordKey);
      }
      case Stage::kComplete:
        body.push_back(0);
        return BuildFrame(i, 4, 0x24, body, passwordKey);
      default:
        return {};
    }
  }

  // Called without the lock, so encryption and system calls do not hold up the other threads.
  // `out` owns the frames until SendAll returns.
  void SendSteps(const std::vector<Step>& steps) {
    std::vector<Outgoing> out;
    out.reserve(steps.size());
    for (const Step& s : steps) out.push_back({s.panel, StepFrame(s)});
    SendAll(out);
  }

  // Opens a reply; the panel index, or -1.
  long OpenReply(const uint8_t* data, size_t size, std::vector<uint8_t>& body, uint8_t& sub,
                 uint8_t& command) {
    // 26 is the 14-byte frame header and the 12-byte payload header, so the fixed offsets read
    // below lie inside the datagram.
    if (size < 26 || data[0] != 0xA5) return -1;
    const uint16_t length = netmsg::WordLEAt({data, size}, 4);
    // The length must match exactly; with the check above, the encrypted part then starts and ends
    // inside the datagram.
    if (size != 14u + length) return -1;
    const uint8_t* mac = data + 6;
    if (mac[0] != 0x02 || mac[1] != 0xFE) return -1;
    const size_t i = (static_cast<size_t>(mac[2]) << 24) | (static_cast<size_t>(mac[3]) << 16) |
                     (static_cast<size_t>(mac[4]) << 8) | mac[5];
    if (i >= panels.size()) return -1;
    command = data[2];
    const uint8_t* payload = data + 14;
    sub = payload[6];
    const uint16_t plain = netmsg::WordLEAt({data, size}, 14 + 8);
    std::vector<uint8_t> key;
    // Registration replies are under the password key, others under the panel's account key. That
    // one is copied under the lock because a registration may be writing it.
    if (command == 4) {
      key = passwordKey;
    } else {
      std::lock_guard lock(mutex);
      key.assign(panels[i].accountKey.begin(), panels[i].accountKey.end());
    }
    netmsg::TNXMemoryStream stream;
    stream.Assign(std::vector<uint8_t>(payload + 12, payload + length));
    auto adapter = netmsg::CreateCryptoAdapter(AdapterType(payload[4]));
    if (!adapter) return -1;
    adapter->SetKey(key.data(), static_cast<int32_t>(key.size()));
    // The decrypted data must hold at least the plain length the header states; what lies beyond
    // it is padding and is dropped.
    if (adapter->Decrypt(&stream) < 0 || stream.Size() < plain) return -1;
    body.assign(stream.Bytes().begin(), stream.Bytes().begin() + plain);
    return static_cast<long>(i);
  }

  // Takes one reply: moves its panel on (the next step into `steps`) or hands a report's
  // answer to the handler.
  void Take(const uint8_t* data, size_t size, std::vector<Step>& steps) {
    std::vector<uint8_t> body;
    uint8_t sub = 0, command = 0;
    const long i = OpenReply(data, size, body, sub, command);
    // Four bytes are the least a reply can have, as the echo is read from them.
    if (i < 0 || body.size() < 4) {
      bad.fetch_add(1);
      return;
    }
    ReportReplyHandler report;
    uint16_t sequence = 0;
    bool runDone = false;
    {
      std::lock_guard lock(mutex);
      Panel& panel = panels[static_cast<size_t>(i)];
      // Taken from each reply that opens, before the stage is looked at, so the next frame returns
      // the newest value.
      panel.echo = static_cast<int32_t>(netmsg::DWordLEAt(body, 0));
      if (command == 4) {
        // A step counts only when stage and sub-command fit together. A repeated 0x21 for a panel
        // already in kInformation changes its echo but sends no second request.
        if (panel.stage == Stage::kTransaction && sub == 0x21 && body.size() >= 5) {
          panel.accountIdByte = body[4];
          panel.stage = Stage::kInformation;
          steps.push_back(StepOf(static_cast<size_t>(i)));
        } else if (panel.stage == Stage::kInformation && sub == 0x23 && body.size() >= 39) {
          // The 32-byte account key sits at offsets 5 to 36 of the reply.
          std::copy(body.begin() + 5, body.begin() + 37, panel.accountKey.begin());
          panel.stage = Stage::kComplete;
          steps.push_back(StepOf(static_cast<size_t>(i)));
        } else if (panel.stage == Stage::kComplete && sub == 0x25) {
          panel.stage = Stage::kRegistered;
          ++registered;
          // The slot is freed before StartPanels looks at the window; otherwise a full window
          // would start nothing.
          --inFlight;
          StartPanels(steps);
          runDone = registered == runTarget;
        }
      } else if (command == 1 && body.size() >= 6) {
        report = handler;
        sequence = netmsg::WordLEAt(body, 4);
      }
    }
    if (runDone) progressed.notify_all();
    // Called after the lock is released, so the handler may call SendEventReport, which takes the
    // same mutex. It runs on the receive thread of the panel's socket, so with several sockets
    // calls can overlap.
    if (report) report(static_cast<size_t>(i), sequence, sub);
  }

  void Receive(size_t socket) {
    threadIds[socket] = static_cast<int>(::gettid());
    const int fd = fds[socket];
    std::vector<std::array<uint8_t, kMaxReply>> buffers(kBatch);
    std::array<mmsghdr, kBatch> headers{};
    std::array<iovec, kBatch> iov{};
    std::vector<Step> steps;
    while (!stop.load()) {
      for (size_t k = 0; k < kBatch; ++k) {
        iov[k] = {buffers[k].data(), buffers[k].size()};
        // recvmmsg writes lengths and flags into the headers, so they are set up afresh for each
        // call.
        headers[k] = {};
        headers[k].msg_hdr.msg_iov = &iov[k];
        headers[k].msg_hdr.msg_iovlen = 1;
      }
      // What waits is taken at once; only an empty socket is waited for.
      const int n = ::recvmmsg(fd, headers.data(), static_cast<unsigned>(kBatch), MSG_DONTWAIT, nullptr);
      // Covers an empty socket and an error alike. The wait ends after 50 ms at most, so `stop` is
      // noticed without traffic.
      if (n <= 0) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 50);
        continue;
      }
      for (int k = 0; k < n; ++k) {
        const mmsghdr& h = headers[static_cast<size_t>(k)];
        if ((h.msg_hdr.msg_flags & MSG_TRUNC) != 0) {
          bad.fetch_add(1);
          continue;
        }
        Take(buffers[static_cast<size_t>(k)].data(), h.msg_len, steps);
      }
      // Sent once per batch, so the answers to up to 32 replies share their system calls.
      if (!steps.empty()) {
        SendSteps(steps);
        steps.clear();
      }
    }
  }
};

IpModuleFleet::IpModuleFleet(IpModuleFleetOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

IpModuleFleet::~IpModuleFleet() {
  // The threads are joined before the sockets are closed, so none of them can use a descriptor
  // that is closed or already reused.
  impl_->stop = true;
  for (std::thread& thread : impl_->threads)
    if (thread.joinable()) thread.join();
  for (int fd : impl_->fds)
    if (fd >= 0) ::close(fd);
}

// No thread starts until all sockets are bound. After a failure part-way, the sockets opened so
// far stay in `fds` for the destructor to close.
bool IpModuleFleet::Open(const std::string& host, uint16_t port, std::string* error) {
  impl_->receiver.sin_family = AF_INET;
  impl_->receiver.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &impl_->receiver.sin_addr) != 1) {
    if (error != nullptr) *error = "cannot open the fleet's socket";
    return false;
  }
  const size_t count = std::max<size_t>(1, impl_->options.sockets);
  for (size_t s = 0; s < count; ++s) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The port is left 0, so the kernel picks one for each socket; the loopback source address
    // means the receiver has to be on the same machine.
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Asks for 8 MiB each way to ride out bursts. The results are not checked, as the kernel may
    // grant less.
    const int size = 8 << 20;
    if (fd >= 0) {
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      if (fd >= 0) ::close(fd);
      if (error != nullptr) *error = "cannot open the fleet's socket";
      return false;
    }
    impl_->fds.push_back(fd);
  }
  // Atomics can be neither copied nor moved, so the vector gets its full size here, before the
  // threads write their slots.
  impl_->threadIds = std::vector<std::atomic<int>>(impl_->fds.size());
  for (size_t s = 0; s < impl_->fds.size(); ++s)
    impl_->threads.emplace_back([this, s] { impl_->Receive(s); });
  return true;
}

size_t IpModuleFleet::RegisterAll(std::chrono::milliseconds timeout, size_t window) {
  return RegisterRange(0, impl_->panels.size(), timeout, window);
}

// The run's fields are shared, so one run must end before the next begins. The time-out includes
// the sending of the first window, and after a time-out the result is the number that did
// complete.
size_t IpModuleFleet::RegisterRange(size_t first, size_t count, std::chrono::milliseconds timeout,
                                    size_t window) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  Impl& f = *impl_;
  std::vector<Impl::Step> steps;
  std::unique_lock lock(f.mutex);
  // With 100 panels, first 90 and count 20 this gives panels 90 to 99. The inner min keeps a huge
  // count from overflowing the sum.
  const size_t last = std::min(f.panels.size(), first + std::min(count, f.panels.size()));
  const size_t next = std::min(first, last);
  const size_t before = f.registered;
  f.runNext = next;
  f.runLast = last;
  // A window of 0 would start no panel, so it counts as 1.
  f.runWindow = std::max<size_t>(1, window);
  // An empty range makes the target equal to `before`, so the wait ends at once and the result is
  // 0.
  f.runTarget = before + (last - next);
  f.StartPanels(steps);
  lock.unlock();
  f.SendSteps(steps);
  lock.lock();
  // The condition is tested before sleeping, so panels that completed while the lock was released
  // are not missed.
  f.progressed.wait_until(lock, end, [&] { return f.registered >= f.runTarget; });
  f.runNext = f.runLast;  // a run that timed out starts no more panels
  return f.registered - before;
}

// True means the socket took the whole frame, not that the receiver got it; the answer comes
// through the handler with the same sequence number. False also covers an index out of range and a
// panel that is not registered.
bool IpModuleFleet::SendEventReport(size_t panel, uint16_t sequence, const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> body, key;
  {
    std::lock_guard lock(impl_->mutex);
    if (panel >= impl_->panels.size() || impl_->panels[panel].stage != Stage::kRegistered)
      return false;
    netmsg::AppendDWordLE(body, impl_->panels[panel].echo);
    key.assign(impl_->panels[panel].accountKey.begin(), impl_->panels[panel].accountKey.end());
  }
  netmsg::AppendWordLE(body, sequence);
  netmsg::AppendWordLE(body, 0);
  body.insert(body.end(), raw.begin(), raw.end());
  return impl_->Send(panel, impl_->BuildFrame(panel, 1, 0, body, key));
}

// An empty handler drops the answers. A reply being taken during the change may still go to the
// old handler, since Take works on a copy.
void IpModuleFleet::SetReportReplyHandler(ReportReplyHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

uint64_t IpModuleFleet::BadReplies() const { return impl_->bad.load(); }

// A thread stores its id as its first act, and 0 means it has not run yet, so right after Open the
// list may be shorter than the number of sockets.
std::vector<int> IpModuleFleet::ThreadIds() const {
  std::vector<int> ids;
  for (const std::atomic<int>& id : impl_->threadIds)
    if (const int value = id.load(); value != 0) ids.push_back(value);
  return ids;
}

}  // namespace peers
