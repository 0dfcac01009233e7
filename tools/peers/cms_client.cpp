/*
 * Plays the client side of a length-prefixed message protocol over one blocking TCP socket.
 * Outgoing messages pass through Frame into SendBytes; incoming ones come through ReadExactly into
 * Receive, which rebuilds the message object. All socket work shares the single descriptor fd_,
 * where -1 means no connection and makes the loops stop at once. ConnectTcp must succeed before
 * anything can be sent or received. LoginProof and PayloadText touch no socket: they only build or
 * read length-prefixed byte blocks.
 */
#include "tools/peers/cms_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/ansi_text.h"
#include "netmsg/crypto_adapters.h"
#include "netmsg/memory_stream.h"

namespace peers {

namespace {

// The receiver reads at most this much message stream per frame.
constexpr uint32_t kMaxFrame = 1u << 20;

// Shifts instead of copying memory, so the byte order does not depend on the host: 258 gives 02 01
// 00 00.
std::vector<uint8_t> Le32(uint32_t n) {
  return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
          static_cast<uint8_t>(n >> 24)};
}

}  // namespace

CmsClient::~CmsClient() { Close(); }

// Drops an earlier connection first, even if the new attempt then fails. The descriptor is stored
// in fd_ only after connect succeeds, so Connected() never reports a half-made connection.
bool CmsClient::ConnectTcp(const std::string& host, uint16_t port, std::string* error) {
  Close();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) {
    if (error) *error = "not an IPv4 address: " + host;
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    // The errno text is taken before close, which could overwrite errno.
    if (error) *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void CmsClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// An empty result can only mean failure, since even an empty stream would give the four length
// bytes. Send relies on this.
std::vector<uint8_t> CmsClient::Frame(netmsg::TNXCustomMessage& message) {
  netmsg::TNXMemoryStream stream;
  if (netmsg::MessageToStream(&message, &stream) < 0) return {};
  const std::vector<uint8_t>& bytes = stream.Bytes();
  std::vector<uint8_t> frame = Le32(static_cast<uint32_t>(bytes.size()));
  frame.insert(frame.end(), bytes.begin(), bytes.end());
  return frame;
}

bool CmsClient::SendBytes(const std::vector<uint8_t>& bytes) {
  size_t written = 0;
  while (fd_ >= 0 && written < bytes.size()) {
    // send may take only part of the data, so the loop resumes at `written`. MSG_NOSIGNAL turns a
    // write to a closed peer into an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return fd_ >= 0;
}

bool CmsClient::Send(netmsg::TNXCustomMessage& message) {
  const std::vector<uint8_t> frame = Frame(message);
  return !frame.empty() && SendBytes(frame);
}

// Works against one absolute deadline, so a peer that trickles bytes cannot stretch the wait. A
// time-out midway loses the bytes already taken, and the next read then starts inside a frame.
bool CmsClient::ReadExactly(uint8_t* out, size_t count,
                            std::chrono::steady_clock::time_point deadline) {
  size_t got = 0;
  while (fd_ >= 0 && got < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd_, out + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return got == count;
}

std::unique_ptr<netmsg::TNXCustomMessage> CmsClient::Receive(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  uint8_t length[4];
  if (!ReadExactly(length, 4, deadline)) return nullptr;
  // The top byte is widened to unsigned before its shift, as a value of 128 or more would not fit
  // a signed int. Bytes 00 01 00 00 give 256.
  const uint32_t n = length[0] | (length[1] << 8) | (length[2] << 16) |
                     (static_cast<uint32_t>(length[3]) << 24);
  // Checked before the buffer is allocated, so a bad length cannot ask for up to 4 GiB.
  if (n == 0 || n > kMaxFrame) return nullptr;
  std::vector<uint8_t> bytes(n);
  if (!ReadExactly(bytes.data(), n, deadline)) return nullptr;
  netmsg::TNXMemoryStream stream;
  stream.Assign(bytes);
  // Decoding reads from the stream's position, so it is set to the start of the frame.
  stream.SetPosition(0);
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  try {
    if (netmsg::StreamToMessage(message, &stream) < 0) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return message;
}

// Reads and throws away whatever still arrives, because the end of the stream shows only after the
// pending bytes are consumed. Messages not yet received are lost. fd_ itself stays open until
// Close.
bool CmsClient::WaitForClosed(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    uint8_t buffer[512];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return true;  // closed (or failed): nothing more will come
  }
  return true;
}

std::vector<uint8_t> CmsClient::LoginProof(const std::string& password, bool encrypted,
                                           uint8_t encryptionType) {
  netmsg::TNXMemoryStream proof;
  // The length goes in front before enciphering, so it is enciphered along with the text. For "ab"
  // the plain block is 02 00 00 00 61 62.
  std::vector<uint8_t> bytes = Le32(static_cast<uint32_t>(password.size()));
  bytes.resize(4 + password.size());
  std::copy(password.begin(), password.end(), bytes.begin() + 4);
  proof.Assign(bytes);
  if (encrypted) {
    std::unique_ptr<netmsg::TNXCryptoAdapter> adapter = netmsg::CreateCryptoAdapter(encryptionType);
    if (!adapter) return {};
    adapter->SetKey(foundation::ToAnsi(password).str());
    if (adapter->Encrypt(&proof) < 0) return {};
  }
  return proof.Bytes();
}

std::string CmsClient::PayloadText(const std::vector<uint8_t>& data) {
  if (data.size() < 4) return {};
  const uint32_t n = data[0] | (data[1] << 8) | (data[2] << 16) |
                     (static_cast<uint32_t>(data[3]) << 24);
  // The size check above keeps this subtraction from wrapping. Bytes beyond the count are ignored:
  // a count of 2 in a 10-byte block returns bytes 4 and 5.
  if (n > data.size() - 4) return {};
  return std::string(data.begin() + 4, data.begin() + 4 + n);
}

}  // namespace peers
