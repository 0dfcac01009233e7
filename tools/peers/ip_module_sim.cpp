/*
 * Plays one panel IP module over UDP: it builds enciphered frames, sends them, and waits for and
 * opens the replies. An I/O thread owns the socket and queues incoming datagrams; calls that touch
 * the socket run there through OnThread and block for the result, while the queue, echo, account
 * id, key and status are shared under one mutex. An exchange runs BuildFrame, SendDatagram,
 * WaitDatagram and OpenFrame, then stores the reply's time stamp as the next echo. Open comes
 * first, then Register, whose replies supply the account key that AccountExchange and Link need.
 */
#include "tools/peers/ip_module_sim.h"
#include "tools/peers/ip_module_cipher.h"
#include "tools/peers/peer_errors.h"

#include <algorithm>
#include <array>
#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <boost/asio.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "netmsg/crc16.h"
#include "netmsg/crypto_adapters.h"
#include "netmsg/le_bytes.h"

namespace peers {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

constexpr uint8_t kCommandLink = 0;
constexpr uint8_t kCommandRegistration = 4;

// First payload byte, chosen by the command: link (0) gets 0xA6, an event report (1) 0xA7, and
// registration (4) falls to the default 0xA8.
uint8_t MarkerOf(uint8_t command) {
  switch (command) {
    case 0: return 0xA6;
    case 1: case 7: case 8: return 0xA7;
    default: return 0xA8;
  }
}

// Fixed 16-byte field: shorter text is filled with zeros, longer text is cut, and text of exactly
// 16 characters has no terminator.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  std::vector<uint8_t> field(16, 0);
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 16), field.begin());
  out.insert(out.end(), field.begin(), field.end());
}

// Base64 order, where a character's index is its 6-bit value; the array also holds a terminating
// NUL at index 64, which is no digit.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

struct IpModuleSim::Impl {
  explicit Impl(IpModuleSimOptions o) : options(std::move(o)) {}

  IpModuleSimOptions options;

  // Owned by the I/O thread while it runs.
  asio::io_context io;
  std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work;
  // Declared after `io`, so it is destroyed before the io_context it refers to.
  std::unique_ptr<udp::socket> socket;
  udp::endpoint receiver;
  udp::endpoint from;
  // Large enough for the biggest UDP datagram. It is reused by each receive, so the handler copies
  // the bytes out before starting the next one.
  std::array<uint8_t, 65536> buffer{};
  // Counts OpenSocket calls; a receive handler carrying an older number belongs to a socket
  // already replaced.
  uint64_t generation = 0;
  std::thread thread;

  // Shared with the caller; guarded by `mutex`.
  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::vector<uint8_t>> datagrams;
  std::deque<std::vector<uint8_t>> sent;
  uint16_t local_port = 0;
  uint8_t account_id = 0;
  std::string account_key;
  // Starts non-zero because Register takes 0 as success.
  uint16_t status = 0xFFFF;
  int32_t echo = 0;

  // Keeps one receive pending by starting the next from its own handler. An error, including the
  // abort caused by closing the socket, ends the chain, and OpenSocket begins a new one.
  void Receive(uint64_t gen) {
    if (!socket) return;
    socket->async_receive_from(asio::buffer(buffer), from,
                               [this, gen](const boost::system::error_code& ec, size_t n) {
                                 // A handler of the old socket may already be queued with success
                                 // when that socket is closed. Without the generation test it
                                 // would queue an old datagram and start a second receive into the
                                 // shared buffer.
                                 if (ec || gen != generation) return;
                                 {
                                   std::lock_guard lock(mutex);
                                   datagrams.emplace_back(buffer.begin(), buffer.begin() + n);
                                 }
                                 arrived.notify_all();
                                 Receive(gen);
                               });
  }

  // Runs on the I/O thread: a fresh socket on an ephemeral port of the local address.
  std::string OpenSocket() {
    boost::system::error_code ec;
    if (socket) socket->close(ec);
    // Must change before Receive runs again, so that handlers left over from the closed socket
    // drop out.
    ++generation;
    socket = std::make_unique<udp::socket>(io);
    const auto local = asio::ip::make_address_v4(options.localAddress, ec);
    if (!ec) socket->open(udp::v4(), ec);
    if (!ec) socket->bind(udp::endpoint(local, 0), ec);
    if (ec) {
      // With no socket left, SendDatagram returns false until a later open succeeds.
      socket.reset();
      return ec.message();
    }
    {
      std::lock_guard lock(mutex);
      local_port = socket->local_endpoint(ec).port();
      // Replies to the previous socket must not be taken as answers to frames sent from the new
      // one.
      datagrams.clear();
    }
    Receive(generation);
    return {};
  }

  // Runs `f` on the I/O thread and returns its result; an exception from `f` reaches the caller
  // through the future. The caller blocks meanwhile, which keeps the locals that `f` refers to
  // alive. Calling it from the I/O thread itself would wait forever.
  template <class F>
  auto OnThread(F&& f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(std::forward<F>(f));
    auto result = task.get_future();
    asio::post(io, [&task] { task(); });
    return result.get();
  }
};

IpModuleSim::IpModuleSim(IpModuleSimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  // The guard must exist before the thread starts: run() returns at once when the io_context has
  // no work, and later OnThread calls would never be served.
  impl_->work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
      impl_->io.get_executor());
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

IpModuleSim::~IpModuleSim() {
  // Closing aborts the pending receive and dropping the guard lets run() return once the handlers
  // are done, so the join below ends. Both happen on the I/O thread because it owns the socket.
  asio::post(impl_->io, [this] {
    boost::system::error_code ec;
    if (impl_->socket) impl_->socket->close(ec);
    impl_->work.reset();
  });
  impl_->thread.join();
}

bool IpModuleSim::Open(const std::string& host, uint16_t port, std::string* error) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address_v4(host, ec);
  if (ec) {
    SetError(error, "bad address " + host);
    return false;
  }
  const std::string failure = impl_->OnThread([&] {
    // Set on the I/O thread, where SendDatagram reads it.
    impl_->receiver = udp::endpoint(address, port);
    return impl_->OpenSocket();
  });
  SetError(error, failure);
  return failure.empty();
}

bool IpModuleSim::Reopen(std::string* error) {
  const std::string failure = impl_->OnThread([&] { return impl_->OpenSocket(); });
  SetError(error, failure);
  return failure.empty();
}

bool IpModuleSim::MoveTo(const std::string& localAddress, std::string* error) {
  const std::string failure = impl_->OnThread([&] {
    // The new address stays in the options even if the bind fails, so a later Reopen uses it too.
    impl_->options.localAddress = localAddress;
    return impl_->OpenSocket();
  });
  SetError(error, failure);
  return failure.empty();
}

uint16_t IpModuleSim::LocalPort() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->local_port;
}

bool IpModuleSim::SendDatagram(const std::vector<uint8_t>& bytes) {
  const bool sent = impl_->OnThread([&] {
    if (!impl_->socket) return false;
    boost::system::error_code ec;
    impl_->socket->send_to(asio::buffer(bytes), impl_->receiver, 0, ec);
    return !ec;
  });
  // Only frames the socket accepted are recorded; beyond kSentKept the oldest is dropped.
  if (sent) {
    std::lock_guard lock(impl_->mutex);
    impl_->sent.push_back(bytes);
    if (impl_->sent.size() > kSentKept) impl_->sent.pop_front();
  }
  return sent;
}

std::vector<std::vector<uint8_t>> IpModuleSim::SentDatagrams() const {
  std::lock_guard lock(impl_->mutex);
  return {impl_->sent.begin(), impl_->sent.end()};
}

std::optional<std::vector<uint8_t>> IpModuleSim::WaitDatagram(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  // The predicate covers a datagram that arrived before the wait began as well as spurious
  // wake-ups. Datagrams come out in order of arrival, and one that arrives after the time-out
  // stays queued for the next call.
  if (!impl_->arrived.wait_for(lock, timeout, [&] { return !impl_->datagrams.empty(); }))
    return std::nullopt;
  std::vector<uint8_t> datagram = std::move(impl_->datagrams.front());
  impl_->datagrams.pop_front();
  return datagram;
}

const IpModuleSimOptions& IpModuleSim::Options() const { return impl_->options; }

uint8_t IpModuleSim::AccountIdByte() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->account_id;
}

std::string IpModuleSim::AccountKey() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->account_key;
}

uint16_t IpModuleSim::RegistrationStatus() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->status;
}

int32_t IpModuleSim::Echo() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->echo;
}

void IpModuleSim::SetEcho(int32_t value) {
  std::lock_guard lock(impl_->mutex);
  impl_->echo = value;
}

// ---------------------------------------------------------------------------------------
// Frames

std::vector<uint8_t> IpModuleSim::PasswordKey(uint8_t selector) const {
  std::vector<uint8_t> key(impl_->options.password.begin(), impl_->options.password.end());
  // Selector 4 takes the password at its own length. For the others it is filled with the
  // character '0', not zero bytes, or cut to 32: "abc" becomes "abc" and 29 times '0'.
  if (selector == 4) return key;
  key.resize(32, '0');
  return key;
}

// Lays out a 14-byte outer header, a 12-byte inner header and the body. The sum and length in the
// inner header describe the plain body before filling, while the outer CRC covers the payload as
// sent. The reader can thus check the datagram before deciphering it, and the key afterwards. If
// no adapter exists for the selector, the body goes out as it is.
std::vector<uint8_t> IpModuleSim::BuildFrame(uint8_t command, uint8_t subCommand,
                                             const std::vector<uint8_t>& body, uint8_t selector,
                                             const std::vector<uint8_t>& key) const {
  const IpModuleSimOptions& o = impl_->options;
  uint16_t sum = 0;
  for (uint8_t b : body) sum = static_cast<uint16_t>(sum + b);

  netmsg::TNXMemoryStream data;
  data.Assign(body);
  if (auto adapter = netmsg::CreateCryptoAdapter(AdapterType(selector))) {
    adapter->SetKey(key.data(), static_cast<int32_t>(key.size()));
    // Adapter type 2 gets the body at its own length.
    if (AdapterType(selector) != 2) {
      // Bodies go out in whole blocks of 16, filled with 0xEE.
      std::vector<uint8_t> padded = body;
      // Rounds up to whole blocks: 16 stays 16 and 17 becomes 32. The first case gives an empty
      // body a block as well, since rounding 0 would leave 0.
      const size_t target = padded.size() < 16 ? 16 : (padded.size() + 15) / 16 * 16;
      padded.resize(target, 0xEE);
      data.Assign(padded);
    }
    adapter->Encrypt(&data);
  }

  std::vector<uint8_t> payload = {MarkerOf(command), o.version, 0, o.destination, selector,
                                  selector, subCommand, 0};
  // The unfilled length, by which the reader cuts off the 0xEE bytes.
  netmsg::AppendWordLE(payload, static_cast<uint16_t>(body.size()));
  netmsg::AppendWordLE(payload, sum);
  payload.insert(payload.end(), data.Bytes().begin(), data.Bytes().end());

  std::vector<uint8_t> frame = {0xA5, o.version, command, 0};
  netmsg::AppendWordLE(frame, static_cast<uint16_t>(payload.size()));
  frame.insert(frame.end(), o.mac.begin(), o.mac.end());
  netmsg::AppendWordLE(frame, netmsg::CRC16Update(payload, 0, static_cast<int32_t>(payload.size()), 0xFFFF));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

std::optional<IpModuleReply> IpModuleSim::OpenFrame(const std::vector<uint8_t>& frame,
                                                    const std::vector<uint8_t>& key,
                                                    std::string* error) const {
  // 26 is the 14-byte outer header plus the 12-byte inner one. Together with the length test
  // below, this keeps the reads of payload[0] to payload[11] in range.
  if (frame.size() < 26 || frame[0] != 0xA5) {
    SetError(error, "not a reply frame");
    return std::nullopt;
  }
  IpModuleReply reply;
  reply.frame = frame;
  reply.version = frame[1];
  reply.command = frame[2];
  const uint16_t length = netmsg::WordLEAt(frame, 4);
  std::copy_n(frame.begin() + 6, 6, reply.mac.begin());
  if (frame.size() != 14u + length) {
    SetError(error, "length field does not match the datagram");
    return std::nullopt;
  }
  const std::vector<uint8_t> payload(frame.begin() + 14, frame.end());
  if (netmsg::CRC16Update(payload, 0, length, 0xFFFF) != netmsg::WordLEAt(frame, 12)) {
    SetError(error, "CRC mismatch");
    return std::nullopt;
  }
  reply.marker = payload[0];
  reply.innerVersion = payload[1];
  reply.source = payload[2];
  reply.selector = payload[4];
  reply.selectorCopy = payload[5];
  reply.subCommand = payload[6];
  reply.extra = payload[7];
  const uint16_t plain = netmsg::WordLEAt(payload, 8);
  const uint16_t sum = netmsg::WordLEAt(payload, 10);
  netmsg::TNXMemoryStream data;
  data.Assign(std::vector<uint8_t>(payload.begin() + 12, payload.end()));
  // The adapter follows the selector in the reply, not the one in the options; the caller's key
  // has to suit it.
  auto adapter = netmsg::CreateCryptoAdapter(AdapterType(reply.selector));
  if (!adapter) {
    SetError(error, "unknown selector");
    return std::nullopt;
  }
  adapter->SetKey(key.data(), static_cast<int32_t>(key.size()));
  // A deciphered body shorter than its stated length would make the copy below read past the end.
  if (adapter->Decrypt(&data) < 0 || data.Size() < plain) {
    SetError(error, "cannot decipher");
    return std::nullopt;
  }
  reply.body.assign(data.Bytes().begin(), data.Bytes().begin() + plain);
  uint16_t computed = 0;
  for (uint8_t b : reply.body) computed = static_cast<uint16_t>(computed + b);
  // The CRC covers the enciphered bytes, so a wrong key passes it and normally shows up only here.
  if (computed != sum) {
    SetError(error, "sum mismatch");
    return std::nullopt;
  }
  // The cast to unsigned keeps a top byte of 0x80 or more from being shifted into the sign bit of
  // an int.
  if (reply.body.size() >= 4)
    reply.timeStamp = static_cast<int32_t>(reply.body[0] | (reply.body[1] << 8) |
                                           (reply.body[2] << 16) |
                                           (static_cast<uint32_t>(reply.body[3]) << 24));
  return reply;
}

// Version 1 ends after the two text fields, at 4 + 1 + 4 + 1 + 1 + 16 + 16 = 43 bytes; later
// versions add the serial numbers and the property. Account number bytes 12 34 56 78 go out as 34
// 12 78 56. Echo and AccountIdByte each lock the mutex, so the caller must not hold it.
std::vector<uint8_t> IpModuleSim::RegistrationInfoBody() const {
  const IpModuleSimOptions& o = impl_->options;
  std::vector<uint8_t> body;
  netmsg::AppendDWordLE(body, Echo());
  body.push_back(AccountIdByte());
  // Each 16-bit half of the account number travels byte-swapped.
  body.insert(body.end(), {o.accountNo[1], o.accountNo[0], o.accountNo[3], o.accountNo[2]});
  body.push_back(o.profileId);
  body.push_back(o.reportingFormat);
  PutText(body, o.moduleInfo);
  PutText(body, o.panelInfo);
  if (o.version > 1) {
    body.insert(body.end(), o.panelSerialNo.begin(), o.panelSerialNo.end());
    body.insert(body.end(), o.moduleSerialNo.begin(), o.moduleSerialNo.end());
    body.push_back(o.moduleProperty);
  }
  return body;
}

std::vector<uint8_t> IpModuleSim::LinkBody() const {
  const IpModuleSimOptions& o = impl_->options;
  std::vector<uint8_t> body;
  netmsg::AppendDWordLE(body, Echo());
  body.insert(body.end(), {o.moduleVersion, o.moduleRevision, o.panelVersion, o.panelRevision});
  return body;
}

// ---------------------------------------------------------------------------------------
// Exchanges

std::optional<IpModuleReply> IpModuleSim::SendAndOpen(const std::vector<uint8_t>& frame,
                                                      const std::vector<uint8_t>& key,
                                                      std::chrono::milliseconds timeout,
                                                      std::string* error) {
  if (!SendDatagram(frame)) {
    SetError(error, "send failed");
    return std::nullopt;
  }
  // Takes the oldest queued datagram, whichever frame it answers.
  const auto datagram = WaitDatagram(timeout);
  if (!datagram) {
    SetError(error, "no reply");
    return std::nullopt;
  }
  return OpenFrame(*datagram, key, error);
}

std::optional<IpModuleReply> IpModuleSim::Exchange(const std::vector<uint8_t>& frame,
                                                   const std::vector<uint8_t>& key,
                                                   std::chrono::milliseconds timeout,
                                                   std::string* error) {
  auto reply = SendAndOpen(frame, key, timeout, error);
  // The next body built from Echo() returns this time stamp to the receiver. On failure the echo
  // stays as it was.
  if (reply) SetEcho(reply->timeStamp);
  return reply;
}

// Usable once SendRegistrationInfo has stored the account key, which is empty before that. The
// body is built by the caller, so it already holds the echo from before this exchange.
std::optional<IpModuleReply> IpModuleSim::AccountExchange(uint8_t command, uint8_t subCommand,
                                                          const std::vector<uint8_t>& body,
                                                          std::chrono::milliseconds timeout,
                                                          std::string* error) {
  const std::string accountKey = AccountKey();
  const std::vector<uint8_t> key(accountKey.begin(), accountKey.end());
  return Exchange(BuildFrame(command, subCommand, body, impl_->options.selector, key), key,
                  timeout, error);
}

std::optional<IpModuleReply> IpModuleSim::RequestTransactionId(std::chrono::milliseconds timeout,
                                                               std::string* error) {
  const uint8_t selector = impl_->options.selector;
  std::vector<uint8_t> body;
  netmsg::AppendDWordLE(body, Echo());
  const auto key = PasswordKey(selector);
  auto reply = Exchange(BuildFrame(kCommandRegistration, 0x20, body, selector, key), key,
                        timeout, error);
  // Byte 4, after the time stamp, is the account id that RegistrationInfoBody sends back, so this
  // step has to precede SendRegistrationInfo. The lock is taken only after Exchange, which locks
  // the same non-recursive mutex in SetEcho.
  if (reply && reply->body.size() >= 5) {
    std::lock_guard lock(impl_->mutex);
    impl_->account_id = reply->body[4];
  }
  return reply;
}

std::optional<IpModuleReply> IpModuleSim::SendRegistrationInfo(std::chrono::milliseconds timeout,
                                                               std::string* error) {
  const uint8_t selector = impl_->options.selector;
  const auto key = PasswordKey(selector);
  auto reply = Exchange(BuildFrame(kCommandRegistration, 0x22, RegistrationInfoBody(),
                                          selector, key),
                        key, timeout, error);
  // The reply holds 4 bytes of time stamp, one byte not used here, 32 bytes of key (5 to 36) and 2
  // of status (37 and 38), 39 in all. A shorter one leaves the stored key and status unchanged.
  if (reply && reply->body.size() >= 39) {
    std::lock_guard lock(impl_->mutex);
    impl_->account_key.assign(reply->body.begin() + 5, reply->body.begin() + 37);
    impl_->status = netmsg::WordLEAt(reply->body, 37);
  }
  return reply;
}

std::optional<IpModuleReply> IpModuleSim::CompleteRegistration(std::chrono::milliseconds timeout,
                                                               std::string* error) {
  const uint8_t selector = impl_->options.selector;
  std::vector<uint8_t> body;
  netmsg::AppendDWordLE(body, Echo());
  body.push_back(0);
  // Still the password key; the account key received in the step before is used from
  // AccountExchange on.
  const auto key = PasswordKey(selector);
  return Exchange(BuildFrame(kCommandRegistration, 0x24, body, selector, key), key,
                  timeout, error);
}

std::optional<IpModuleReply> IpModuleSim::Link(std::chrono::milliseconds timeout,
                                               std::string* error) {
  return AccountExchange(kCommandLink, 0, LinkBody(), timeout, error);
}

// Runs the three steps in order, each echoing the time stamp of the reply before it, and stops at
// the first that gets no valid reply. The time-out applies to each step, so the whole call may
// take up to three times as long.
bool IpModuleSim::Register(std::chrono::milliseconds timeout, std::string* error) {
  if (!RequestTransactionId(timeout, error)) return false;
  if (!SendRegistrationInfo(timeout, error)) return false;
  if (RegistrationStatus() != 0) {
    SetError(error, "registration status " + std::to_string(RegistrationStatus()));
    return false;
  }
  return CompleteRegistration(timeout, error).has_value();
}

// ---------------------------------------------------------------------------------------
// SMS form

std::string IpModuleSim::WrapSMS(const std::vector<uint8_t>& frame) {
  // Base64 without '=' at the end, behind a three-character prefix: the bytes A5 02 give the
  // values 41, 16 and 8, so the text is "H6.pQI".
  std::string text = "H6.";
  uint32_t bits = 0;
  int count = 0;
  for (uint8_t b : frame) {
    // Old bits shifted out at the top do no harm, since only the lowest `count` bits are still to
    // be written.
    bits = (bits << 8) | b;
    count += 8;
    while (count >= 6) {
      count -= 6;
      text.push_back(kAlphabet[(bits >> count) & 0x3F]);
    }
  }
  // The last 2 or 4 bits are filled with zeros on the right to make a full character.
  if (count > 0) text.push_back(kAlphabet[(bits << (6 - count)) & 0x3F]);
  return text;
}

std::vector<uint8_t> IpModuleSim::UnwrapSMS(const std::string& text) {
  std::vector<uint8_t> out;
  // The prefix is skipped by length and not compared; shorter text gives an empty result.
  if (text.size() < 3) return out;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 3; i < text.size(); ++i) {
    const char* at = std::find(kAlphabet, kAlphabet + 64, text[i]);
    // Decoding ends at the first character outside the alphabet, such as '=' or a line break, and
    // keeps the bytes read so far.
    if (at == kAlphabet + 64) break;
    bits = ((bits << 6) | static_cast<uint32_t>(at - kAlphabet)) & 0xFFFFFF;
    count += 6;
    // Fill bits never make up a whole byte: "pQI" holds 18 bits, which give A5 02 and leave 2 bits
    // that are dropped.
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

}  // namespace peers
