// One ICMP echo to a host, as the camera module's address check sends it: through an
// unprivileged ICMP datagram socket (no raw socket, no extra rights), 56 bytes of data, a
// reply awaited up to 2 s.
#pragma once

#include <cstdint>
#include <string>

namespace panel {

// 0 when an echo reply came back, E_FAIL when none did (or Host names no IPv4 address).
// Throws std::runtime_error when the system refuses the socket: the user's group lies
// outside net.ipv4.ping_group_range.
int32_t PingHostAddress(const std::string& Host);

}  // namespace panel
