// Process-wide settings of the library's channels: the local address listeners bind to,
// the receive buffer asked for datagram sockets, the device path behind each numbered
// serial port, the locating service that WAN address registrations go to, and whether panel
// links may reach peers beyond this host. Each is read from the
// environment when first asked for and may be replaced by the hn_set_* calls of hn_manager.h.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace halvion_network {

class ChannelSettings {
 public:
  // The one set of the process; never destroyed.
  static ChannelSettings& Instance();

  // Dotted IPv4 address that listeners whose configuration names no address of their own
  // (0.0.0.0 or none) bind to; empty means all addresses. Environment: HN_BIND_ADDRESS.
  std::string BindAddress();
  // False when `address` is neither empty nor a dotted IPv4 address.
  bool SetBindAddress(const std::string& address);

  // Bytes of kernel receive buffer asked for each datagram socket; 0 keeps the kernel's
  // default. Environment: HN_RECEIVE_BUFFER (decimal bytes), default kDefaultReceiveBuffer.
  static constexpr int32_t kDefaultReceiveBuffer = 4 << 20;
  static constexpr int32_t kMaxReceiveBuffer = 1 << 30;
  int32_t ReceiveBuffer();
  // False for a value below 0 or above kMaxReceiveBuffer.
  bool SetReceiveBuffer(int32_t bytes);

  // Device path of serial port `number` (1, 2, ...): the path set by SetSerialPortPath,
  // else HN_SERIAL_PORT_<number> from the environment, else /dev/ttyS<number - 1>.
  // Empty for a number below 1.
  std::string SerialPortPath(int32_t number);
  // An empty path drops the override of that number. False for a number below 1.
  bool SetSerialPortPath(int32_t number, const std::string& path);

  // "a.b.c.d:port" of the locating service, empty when there is none.
  // Environment: HN_LOCATING_SERVICE.
  std::string LocatingService();
  // False when `service` is neither empty nor a dotted IPv4 address, ':' and a port of 1
  // to 65535. A numeric address needs no name look-up, which could hold up a delete.
  bool SetLocatingService(const std::string& service);

  // Whether a panel link may connect to, or take a connection from, an address that is not
  // a loopback address. Its frames travel in clear (IP-module and login passwords among
  // them), so it stays on this host unless HN_PANEL_REMOTE=1 or the call below allow more.
  bool PanelRemoteAllowed();
  void SetPanelRemoteAllowed(bool allowed);

 private:
  ChannelSettings();

  std::mutex mutex_;  // guards everything below
  std::string bindAddress_;
  int32_t receiveBuffer_ = kDefaultReceiveBuffer;
  std::unordered_map<int32_t, std::string> serialPaths_;
  std::string locatingService_;
  bool panelRemoteAllowed_ = false;
};

// Splits "host:port"; empty when the text is not of that form.
std::optional<std::pair<std::string, uint16_t>> SplitHostPort(const std::string& text);
// True for "a.b.c.d:port" (dotted IPv4, port 1 to 65535).
bool IsLocatingService(const std::string& text);
// True for a dotted IPv4 address of four decimal numbers 0-255.
bool IsDottedIPv4(const std::string& text);
// The value of a decimal number of at most 18 digits, empty for any other text.
std::optional<int64_t> DecimalNumber(const std::string& text);

}  // namespace halvion_network
