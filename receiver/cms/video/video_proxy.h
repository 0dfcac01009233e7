// The receiver's HTTP proxy for live video: the central station reaches a video-verification
// device's stream through it. It is no open proxy: it forwards only to known devices, the
// last IP address of an account outside the recycle bin with a stored video-verification
// event, at the web port of that event's description.
//
// Accepted: GET and HEAD with an absolute-form "http://" target whose host is a literal IPv4
// address (no name is resolved) and whose address and port are a known device; CONNECT to a
// known device's "address:port" (devices served over HTTPS). An unknown target gets 403,
// any other method 405; nothing reaches the target then. User-info, hop-by-hop and Proxy-*
// headers are not forwarded; redirects of the device pass back to the client unfollowed.
// Bodies are relayed in chunks of kChunkBytes, never held whole. One request per connection.
//
// One io_context thread, owned by the proxy, runs the listener and every connection; Stop
// closes every socket and joins it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace receiver {

class TDMHalvionReceiver;
class THVXReceiverSettings;

// Whether Address (dotted IPv4 text) and Port are a known video device. Called on the
// proxy's thread.
using TKnownVideoDevice = std::function<bool(const std::string& Address, uint16_t Port)>;

// A forwardable target: the literal IPv4 address, the port and the origin-form path.
struct TProxyTarget {
  std::string Address;
  uint16_t Port = 0;
  std::string Path;  // "/..." with the query; "/" when the target has none
};

// "http://a.b.c.d[:port][/path]" (scheme case-insensitive); false for another scheme, a
// host name, user-info, an IPv6 literal, a bad port or a fragment.
bool ParseProxyTarget(std::string_view Target, TProxyTarget& Out);
// CONNECT's "a.b.c.d:port"; false for anything else.
bool ParseConnectTarget(std::string_view Target, TProxyTarget& Out);

class TVideoProxyServer {
 public:
  static constexpr int kMaxConnections = 32;
  static constexpr size_t kHeaderLimit = 16 * 1024;
  static constexpr size_t kChunkBytes = 16 * 1024;
  static constexpr std::chrono::seconds kClientTimeout{30};
  static constexpr std::chrono::seconds kDeviceTimeout{30};
  static constexpr std::chrono::seconds kTunnelIdleTimeout{300};

  explicit TVideoProxyServer(TKnownVideoDevice Known);
  ~TVideoProxyServer();
  TVideoProxyServer(const TVideoProxyServer&) = delete;
  TVideoProxyServer& operator=(const TVideoProxyServer&) = delete;

  // Listens on Address (an IP address, not a name) and Port (0: any free port) and starts
  // the thread. False, with Error, when it cannot listen. A running proxy is stopped first.
  bool Start(const std::string& Address, uint16_t Port, std::string* Error = nullptr);
  // Closes the listener and every connection and joins the thread. Nothing when stopped.
  void Stop();
  bool Active() const;
  // The port listened on (0 when stopped).
  uint16_t Port() const;
  // "HTTP://<bound address>:<port>", the live-streaming reply's "Proxy"/"URL"; empty when
  // stopped.
  std::string URL() const;
  // Connections open now.
  int Connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// The driver configuration's step: the proxy stops; when EnableProxyServer is set it is
// started on SrvListeningAddress and ProxyServerPort (a failure is logged). True when it
// runs afterwards.
bool ConfigureVideoProxy(TVideoProxyServer& Proxy, const THVXReceiverSettings& Settings);

// The known-device rule over the data module's lists, under ReceiverListsLock.
bool IsKnownVideoDevice(TDMHalvionReceiver& DM, const std::string& Address, uint16_t Port);

// The proxy in the data module's slots: ConfigureProxyServer (re)starts it from the
// settings; StopLiveStreamingTask stops it and joins its thread before the lists are freed.
std::shared_ptr<TVideoProxyServer> ConnectVideoProxy(TDMHalvionReceiver& DM);

}  // namespace receiver
