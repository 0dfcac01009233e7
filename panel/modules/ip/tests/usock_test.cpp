/*
 * These tests check how interface chains of getifaddrs' form become adapter lists, and how a
 * module's interface address is turned into an interface name. Hand-built chains give fixed input
 * for the order and joining of entries, while other tests read the machine's real interfaces and
 * so assert just what holds on any machine.
 */
#include "panel/modules/ip/usock.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "panel/modules/ip/ip_module_list.h"

namespace panel::usock_test {

// An interface chain of getifaddrs' form, built by hand.
class TChain {
 public:
  // The name is stored as a pointer, not copied, so it must outlive the chain; string literals do.
  // The MAC may have at most 8 bytes, the size of sll_addr.
  void Link(const char* name, int index, std::vector<uint8_t> mac) {
    sockaddr_ll& link = links_.emplace_back();
    link.sll_family = AF_PACKET;
    link.sll_ifindex = index;
    link.sll_halen = static_cast<unsigned char>(mac.size());
    std::copy(mac.begin(), mac.end(), link.sll_addr);
    Entry(name, reinterpret_cast<sockaddr*>(&link), nullptr);
  }
  void Ipv4(const char* name, const char* address, const char* mask) {
    sockaddr_in& a = addresses_.emplace_back();
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    // Adding the mask to the same deque leaves the reference to the address valid, which a vector
    // would not guarantee.
    sockaddr_in& m = addresses_.emplace_back();
    m.sin_family = AF_INET;
    inet_pton(AF_INET, mask, &m.sin_addr);
    Entry(name, reinterpret_cast<sockaddr*>(&a), reinterpret_cast<sockaddr*>(&m));
  }
  const ifaddrs* First() const { return entries_.empty() ? nullptr : &entries_.front(); }

 private:
  void Entry(const char* name, sockaddr* address, sockaddr* mask) {
    ifaddrs& e = entries_.emplace_back();
    e.ifa_name = const_cast<char*>(name);
    e.ifa_addr = address;
    e.ifa_netmask = mask;
    // The first entry has no predecessor to link. Each later one is hooked to the entry before it,
    // and its own ifa_next stays null as the end of the chain.
    if (entries_.size() > 1) entries_[entries_.size() - 2].ifa_next = &e;
  }
  std::deque<ifaddrs> entries_;  // a deque keeps the addresses of its elements
  std::deque<sockaddr_ll> links_;
  std::deque<sockaddr_in> addresses_;
};

TEST(USock, ListsTheInterfacesWithTheirFirstIpv4Address) {
  TChain chain;
  chain.Ipv4("eth0", "192.168.1.2", "255.255.255.0");
  chain.Link("wlan0", 3, {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  chain.Link("eth0", 2, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F});
  chain.Ipv4("eth0", "10.1.1.1", "255.0.0.0");
  tAdaptersInfoList list;
  ASSERT_EQ(AdaptersInfoFromChain(chain.First(), list), kAdaptersNoError);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].AdapterName, "eth0");
  EXPECT_EQ(list[0].Description, "eth0");
  EXPECT_EQ(list[0].Index, 2);
  EXPECT_EQ(list[0].MacAddress, "00-1A-2B-3C-4D-5F");
  EXPECT_EQ(list[0].IPAddress, "192.168.1.2");
  EXPECT_EQ(list[0].IPMask, "255.255.255.0");
  EXPECT_EQ(list[0].DHCPEnabled, 0);
  EXPECT_EQ(list[1].AdapterName, "wlan0");
  EXPECT_EQ(list[1].IPAddress, "");
}

TEST(USock, TheLANAddressesLeaveLoopbackOut) {
  // The machine's own interfaces: whatever they are, none of the addresses is a loopback one.
  for (const std::string& address : LocalLANAddresses()) {
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    EXPECT_NE(ntohl(parsed.s_addr) >> 24, 127u) << address;
  }
}

TEST(USock, NoAdapterGivesAnEmptyListAndAFailure) {
  // The list starts with one element, so finding it empty proves that the call cleared it.
  tAdaptersInfoList list(1);
  EXPECT_NE(AdaptersInfoFromChain(nullptr, list), 0);
  EXPECT_TRUE(list.empty());
}

// The system's loopback is always there.
TEST(USock, NamesTheInterfaceAModuleAnsweredOn) {
  tAdaptersInfoList list;
  ASSERT_EQ(GetAdaptersInfoList(list), 0);
  TIPModule module;
  EXPECT_EQ(module.GetNetworkInterfaceDescription(), "");
  module.NetworkInterfaceIpAddress = "127.0.0.1";
  EXPECT_EQ(module.GetNetworkInterfaceDescription(), "lo");
  const std::string values = module.GetPropertyValues();
  EXPECT_EQ(values.substr(0, 7), "Mac: \r\n");
  EXPECT_NE(values.find("\r\nNetwork Interface IP Address: 127.0.0.1\r\nNetwork Interface Description: lo\r\n"),
            std::string::npos);
  // This address lies in a range reserved for documentation, so no interface is expected to hold
  // it and the description must be empty.
  module.NetworkInterfaceIpAddress = "192.0.2.254";
  EXPECT_EQ(module.GetNetworkInterfaceDescription(), "");
}

}  // namespace panel::usock_test
