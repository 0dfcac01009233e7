/*
 * Answers LAN discovery requests on a UDP socket with scripted texts, and builds such texts, both
 * regular and malformed. The constructor binds, queues a first receive and then starts one thread
 * that runs the io_context. From there a datagram goes from Receive to Handle, which records it
 * and copies the script, and on to Send, at once or when a timer fires. Callers change the script
 * and read the records under the mutex that Handle and Send also take, and the waits sleep on a
 * condition variable both of them signal. The reply builders share no state with the simulator.
 */
#include "tools/peers/ip_discovery_sim.h"

#include <array>
#include <cstdio>
#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <boost/asio.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace peers {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

// Matched against the whole datagram: the same text with a newline or a NUL after it is recorded
// but gets no reply.
constexpr char kRequest[] = "halvionip?";
// The 65,535 bytes of an IPv4 packet less 20 for the IP header and 8 for the UDP header.
constexpr size_t kLargestPayload = 65507;

// Values go in unescaped, so a value that holds "&" or "=" changes how the reply splits into keys.
std::string Fields(const DiscoveryModule& m, bool with_mac) {
  std::string text = "halvionip!";
  if (with_mac) text += "mac=" + m.mac + "&";
  text += "ip=" + m.ip + "&netmask=" + m.netmask + "&dhcp=" + m.dhcp + "&type=" + m.type +
          "&sitename=" + m.sitename + "&ver=" + m.ver + "&portne=" + m.portne + "&portweb=" + m.portweb +
          "&https=" + m.https + "&porthttps=" + m.porthttps + "&sn=" + m.sn + "&Zonelabel=" + m.zonelabel +
          "&lang=" + m.lang;
  return text;
}

}  // namespace

std::string DiscoveryReply(const DiscoveryModule& module) { return Fields(module, true); }

std::string ReplyWithKeyWithoutValue(const DiscoveryModule& module, const std::string& key) {
  return DiscoveryReply(module) + "&" + key;
}

std::string ReplyWithSecondLine(const DiscoveryModule& first, const DiscoveryModule& second) {
  return DiscoveryReply(first) + "\r\n" + DiscoveryReply(second);
}

std::string LargestReply(const DiscoveryModule& module) {
  DiscoveryModule padded = module;
  const size_t plain = DiscoveryReply(module).size();
  // The site name appears once in the reply, so each added character adds one byte: a plain reply
  // of 207 bytes gets 65,300 of them. A reply already at the limit or above is left as it is.
  if (plain < kLargestPayload) padded.sitename.append(kLargestPayload - plain, 'S');
  return DiscoveryReply(padded);
}

std::string ModulesInOneDatagram(const std::vector<DiscoveryModule>& modules) {
  std::string text;
  for (const DiscoveryModule& m : modules) text += (text.empty() ? "" : "&") + DiscoveryReply(m);
  return text;
}

std::vector<std::string> FloodReplies(int count, int per_datagram, bool with_mac) {
  std::vector<std::string> datagrams;
  std::string text;
  int in_text = 0;
  for (int i = 0; i < count; ++i) {
    // Few keys, so that a datagram holds a thousand modules.
    char mac[32];
    std::snprintf(mac, sizeof mac, "02-00-%02X-%02X-%02X-%02X", (i >> 24) & 0xFF, (i >> 16) & 0xFF, (i >> 8) & 0xFF,
                  i & 0xFF);
    std::string module = "halvionip!";
    if (with_mac) module += std::string("mac=") + mac + "&";
    module += "ip=10.0." + std::to_string((i >> 8) & 0xFF) + "." + std::to_string(i & 0xFF) + "&sn=F" + std::to_string(i);
    text += (text.empty() ? "" : "&") + module;
    if (++in_text == per_datagram) {
      datagrams.push_back(std::move(text));
      // A moved-from string has unspecified contents, so it is emptied before the next datagram is
      // built.
      text.clear();
      in_text = 0;
    }
  }
  if (!text.empty()) datagrams.push_back(std::move(text));
  return datagrams;
}

struct IpDiscoverySim::Impl {
  explicit Impl(IpDiscoveryOptions o) : options(std::move(o)) {}

  IpDiscoveryOptions options;

  // Owned by the I/O thread while it runs.
  asio::io_context io;
  std::unique_ptr<udp::socket> socket;
  // One receive is outstanding at a time, and the next starts after Handle returns, so `from` and
  // `buffer` hold still while a datagram is handled.
  udp::endpoint from;
  std::array<char, 65536> buffer{};
  std::thread thread;

  // Shared with the caller; guarded by `mutex`.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<IpDiscoveryRequest> requests;
  std::vector<std::string> replies;
  bool silent = false;
  size_t replies_sent = 0;
  std::string error;
  // Written before the thread starts and not after, so Port() reads it without the lock.
  uint16_t port = 0;

  void Receive() {
    socket->async_receive_from(asio::buffer(buffer), from, [this](const boost::system::error_code& ec, size_t n) {
      // An aborted receive ends the chain; after another error the socket goes on listening.
      if (ec == asio::error::operation_aborted) return;
      if (!ec) Handle(std::string(buffer.data(), n), from);
      Receive();
    });
  }

  void Handle(std::string bytes, const udp::endpoint& sender) {
    std::vector<std::string> script;
    {
      std::lock_guard lock(mutex);
      requests.push_back(IpDiscoveryRequest{sender.address().to_string(), sender.port(), bytes});
      // The script is copied under the lock, so a SetReplies during the delay affects later
      // requests only.
      if (bytes == kRequest && !silent) script = replies;
    }
    changed.notify_all();
    // Empty for three reasons: other bytes than the request, silence, or no replies scripted.
    if (script.empty()) return;
    if (options.delay.count() > 0) {
      // The handler holds the timer, which keeps it alive until it fires. Each delayed request has
      // its own timer, script and sender, so requests that overlap do not disturb each other.
      auto timer = std::make_shared<asio::steady_timer>(io, options.delay);
      timer->async_wait([this, timer, script = std::move(script), sender](const boost::system::error_code& ec) {
        if (!ec) Send(script, sender);
      });
    } else {
      Send(script, sender);
    }
  }

  // Runs on the I/O thread. A failed datagram does not stop those after it; it leaves its message
  // in `error` and is not counted in `replies_sent`.
  void Send(const std::vector<std::string>& script, const udp::endpoint& to) {
    for (const std::string& text : script) {
      boost::system::error_code ec;
      socket->send_to(asio::buffer(text), to, 0, ec);
      {
        std::lock_guard lock(mutex);
        if (ec) {
          error = ec.message();
        } else {
          ++replies_sent;
        }
      }
      changed.notify_all();
    }
  }

  template <class Done>
  bool WaitFor(std::chrono::milliseconds timeout, Done done) const {
    // `done` runs with the mutex held, so it reads the shared fields directly and must not lock
    // again.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, done);
  }
};

IpDiscoverySim::IpDiscoverySim(IpDiscoveryOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& m = *impl_;
  m.replies = m.options.replies;
  m.silent = m.options.silent;
  try {
    const udp::endpoint local(asio::ip::make_address_v4(m.options.bind_address), m.options.port);
    m.socket = std::make_unique<udp::socket>(m.io);
    m.socket->open(udp::v4());
    m.socket->set_option(asio::socket_base::reuse_address(true));
    m.socket->bind(local);
    m.port = m.socket->local_endpoint().port();
  } catch (const std::exception& e) {
    m.error = e.what();
    m.socket.reset();
    return;
  }
  // The receive is queued before the thread starts, because run() returns at once when the
  // io_context has no work.
  m.Receive();
  m.thread = std::thread([&m] { m.io.run(); });
}

IpDiscoverySim::~IpDiscoverySim() {
  // stop() makes run() return without waiting for the pending receive or timers; the join then
  // ends all use of Impl before it is destroyed.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool IpDiscoverySim::Listening() const { return impl_->thread.joinable(); }

std::string IpDiscoverySim::Error() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->error;
}

uint16_t IpDiscoverySim::Port() const { return impl_->port; }

void IpDiscoverySim::SetReplies(std::vector<std::string> replies) {
  std::lock_guard lock(impl_->mutex);
  impl_->replies = std::move(replies);
}

void IpDiscoverySim::SetSilent(bool silent) {
  std::lock_guard lock(impl_->mutex);
  impl_->silent = silent;
}

std::vector<IpDiscoveryRequest> IpDiscoverySim::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

bool IpDiscoverySim::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [&] { return impl_->requests.size() >= count; });
}

size_t IpDiscoverySim::RepliesSent() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->replies_sent;
}

bool IpDiscoverySim::WaitForRepliesSent(size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [&] { return impl_->replies_sent >= count; });
}

}  // namespace peers
