/*
 * Resolves a host to an IPv4 address, sends it one echo request and polls until the matching reply
 * arrives or the time runs out. A host that cannot be resolved, a failed send and a timeout all
 * give E_FAIL; a socket that cannot be opened throws. A small owner object holds the descriptor,
 * so it is closed on every way out.
 */
#include "panel/modules/camera/icmp_ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace panel {

namespace {

constexpr int32_t kPingE_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int kPingTimeoutMs = 2000;
constexpr size_t kPingDataBytes = 56;

// A numeric address needs no lookup. Otherwise the first result is used, and the AF_INET hint
// makes the cast to sockaddr_in valid. The lookup runs before the 2 s deadline is set, so its time
// is extra.
bool ResolveIPv4(const std::string& Host, in_addr& Address) {
  if (inet_pton(AF_INET, Host.c_str(), &Address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(Host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  Address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

class TSocket {
 public:
  explicit TSocket(int Fd) : fd(Fd) {}
  ~TSocket() {
    if (fd >= 0) ::close(fd);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int fd;
};

}  // namespace

int32_t PingHostAddress(const std::string& Host) {
  in_addr address{};
  if (Host.empty() || !ResolveIPv4(Host, address)) return kPingE_FAIL;
  TSocket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (socket.fd < 0) {
    if (errno == EACCES || errno == EPERM)
      throw std::runtime_error(
          "The system refuses ICMP echo to this user: its group lies outside net.ipv4.ping_group_range");
    throw std::runtime_error(std::string("Unable to open an ICMP socket: ") + std::strerror(errno));
  }
  unsigned char packet[sizeof(icmphdr) + kPingDataBytes] = {};
  auto* header = reinterpret_cast<icmphdr*>(packet);
  header->type = ICMP_ECHO;
  header->code = 0;
  header->un.echo.sequence = htons(1);  // the kernel sets the identifier and the checksum
  for (size_t i = 0; i < kPingDataBytes; ++i) packet[sizeof(icmphdr) + i] = static_cast<unsigned char>(i);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = address;
  if (::sendto(socket.fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
    return kPingE_FAIL;
  // The deadline is fixed once, so an interrupted poll or an unrelated packet cannot prolong the
  // wait: a stray packet after 500 ms leaves 1500 ms for the next poll.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPingTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return kPingE_FAIL;
    pollfd in{socket.fd, POLLIN, 0};
    const int ready = ::poll(&in, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return kPingE_FAIL;
    unsigned char reply[512];
    const ssize_t n = ::recv(socket.fd, reply, sizeof reply, 0);
    // The cast keeps the comparison signed; against an unsigned size, a recv result of -1 would
    // pass as a huge length.
    if (n < static_cast<ssize_t>(sizeof(icmphdr))) continue;
    const auto* answer = reinterpret_cast<const icmphdr*>(reply);
    if (answer->type == ICMP_ECHOREPLY && answer->un.echo.sequence == htons(1)) return 0;
  }
}

}  // namespace panel
