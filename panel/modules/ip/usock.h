// The computer's network adapters with their first IPv4 address, as the IP module list names
// the interface on which a module answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ifaddrs;

namespace panel {

struct tAdaptersInfo {
  std::string AdapterName;
  std::string Description;  // Linux keeps none: the interface name
  std::string MacAddress;   // MacAddressToText of the link-layer address
  int32_t Index = 0;
  // Linux does not tell whether an address came from DHCP: always 0.
  int32_t DHCPEnabled = 0;
  std::string IPAddress;  // the first IPv4 address; empty when the interface has none
  std::string IPMask;     // its mask
};
using tAdaptersInfoList = std::vector<tAdaptersInfo>;

// Results of GetAdaptersInfoList, in the values the other platform's adapter query answers.
inline constexpr int32_t kAdaptersNoError = 0;
inline constexpr int32_t kAdaptersNotSupported = 50;  // the adapters cannot be listed
inline constexpr int32_t kAdaptersNoData = 232;       // no adapter

// Empties the list, then lists every interface the system reports, in index order. 0 when
// there is at least one; kAdaptersNoData (list empty) when there is none; kAdaptersNotSupported
// when the system cannot list them.
int32_t GetAdaptersInfoList(tAdaptersInfoList& List);
// The same from an interface chain of getifaddrs' form (the tests hand in their own).
int32_t AdaptersInfoFromChain(const ifaddrs* Chain, tAdaptersInfoList& List);

// The IPv4 addresses of the interfaces that are up, loopback left out, as dotted texts in the
// system's order; empty when there are none or they cannot be listed.
std::vector<std::string> LocalLANAddresses();

// "00-00-00-00-00-00" for Length 0; otherwise the first Length bytes (at most 8) as two
// upper-case hexadecimal digits each, joined by "-".
std::string MacAddressToText(const uint8_t* Address, size_t Length);

}  // namespace panel
