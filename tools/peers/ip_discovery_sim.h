// A simulated IP module (or several) answering the LAN discovery request: it binds an address
// and port (SO_REUSEADDR set before the bind), records every datagram that reaches it (source
// and bytes), and answers each "halvionip?" to its sender with the scripted reply texts, one
// datagram per text. Faults: silence, a delay before the replies, and the reply texts below
// (a key without value, a second line, a 65,507-byte reply, several modules in one datagram,
// floods of modules with distinct MACs or without one).
//
// The simulator runs its own I/O thread (Boost.Asio, kept inside the .cpp); the header is
// plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace peers {

struct IpDiscoveryOptions {
  std::string bind_address = "127.0.0.1";  // "0.0.0.0" hears broadcasts
  uint16_t port = 0;                       // 0: an ephemeral port
  std::vector<std::string> replies;        // sent, in order, for each request
  bool silent = false;                     // records the requests, answers none
  std::chrono::milliseconds delay{0};      // before the replies to a request
};

struct IpDiscoveryRequest {
  std::string source_address;
  uint16_t source_port = 0;
  std::string bytes;
};

// One module's answer fields; DiscoveryReply writes every key, in this order.
struct DiscoveryModule {
  std::string mac, ip, netmask, dhcp, type, sitename, ver, portne, portweb, https, porthttps, sn, zonelabel, lang;
};

// "halvionip!mac=...&ip=...&...&lang=..." (the zone label's key is "Zonelabel").
std::string DiscoveryReply(const DiscoveryModule& module);
// The reply with "&" and a key after it, and nothing more.
std::string ReplyWithKeyWithoutValue(const DiscoveryModule& module, const std::string& key);
// Two replies on two lines of one datagram ("\r\n" between them).
std::string ReplyWithSecondLine(const DiscoveryModule& first, const DiscoveryModule& second);
// The reply padded to the largest UDP payload over IPv4, 65,507 bytes, through its site name.
std::string LargestReply(const DiscoveryModule& module);
// Several modules in one datagram, one after another.
std::string ModulesInOneDatagram(const std::vector<DiscoveryModule>& modules);
// `count` modules, `per_datagram` to a datagram: with distinct MACs (02-00-xx-xx-xx-xx), or
// without a "mac" key at all.
std::vector<std::string> FloodReplies(int count, int per_datagram, bool with_mac);

class IpDiscoverySim {
 public:
  // Binds at once; check Listening() / Error().
  explicit IpDiscoverySim(IpDiscoveryOptions options = {});
  ~IpDiscoverySim();  // stops the I/O thread
  IpDiscoverySim(const IpDiscoverySim&) = delete;
  IpDiscoverySim& operator=(const IpDiscoverySim&) = delete;

  bool Listening() const;
  std::string Error() const;
  uint16_t Port() const;

  // Replaces the script for the requests to come.
  void SetReplies(std::vector<std::string> replies);
  void SetSilent(bool silent);

  std::vector<IpDiscoveryRequest> Requests() const;
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  // Reply datagrams sent so far.
  size_t RepliesSent() const;
  bool WaitForRepliesSent(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
