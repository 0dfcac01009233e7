/*
 * Holds the channel settings of the process in one shared object and checks the texts they are
 * given in. Initial values come from environment variables when the object is first asked for;
 * setters can replace them later. The getters and setters take the same mutex and getters return
 * copies, so a caller's value does not change under it. A setter that refuses its argument returns
 * false and leaves the old value in place.
 */
#include "halvion_network/settings.h"

#include <cstdlib>
#include <string>

#include "platform/serial_ports.h"

namespace halvion_network {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

bool IsDottedIPv4(const std::string& text) {
  int octets = 0;
  size_t i = 0;
  // Running up to and including size() gives a trailing dot one more pass: "1.2.3." finds no
  // digits there and fails.
  while (i <= text.size()) {
    size_t digits = 0;
    unsigned value = 0;
    // Three digits at most keep the value within 999, so it cannot overflow; leading zeros pass,
    // as in "010", read as decimal 10.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    ++octets;
    if (i == text.size()) break;
    if (text[i] != '.' || octets == 4) return false;
    ++i;
  }
  return octets == 4;
}

std::optional<int64_t> DecimalNumber(const std::string& text) {
  // Eighteen digits always fit in int64_t, so the loop needs no overflow check. A sign or a space
  // is refused too.
  if (text.empty() || text.size() > 18) return {};
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return {};
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::pair<std::string, uint16_t>> SplitHostPort(const std::string& text) {
  // The last colon separates the port, so "a:b:80" gives host "a:b" and port 80.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return {};
  const std::string host = text.substr(0, colon);
  const std::string portText = text.substr(colon + 1);
  // Five digits reach 99999 at most, which cannot overflow before the range check below.
  if (portText.size() > 5) return {};
  unsigned port = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') return {};
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port == 0 || port > 65535) return {};
  for (char c : host) {
    if (static_cast<unsigned char>(c) <= ' ') return {};  // no spaces or control bytes
  }
  return std::make_pair(host, static_cast<uint16_t>(port));
}

bool IsLocatingService(const std::string& text) {
  const auto parts = SplitHostPort(text);
  return parts && IsDottedIPv4(parts->first);
}

ChannelSettings& ChannelSettings::Instance() {
  // Allocated once and never deleted, so code running during process exit can still use it.
  static ChannelSettings& settings = *new ChannelSettings;
  return settings;
}

ChannelSettings::ChannelSettings() {
  // Malformed values in the environment are ignored, as if they were not set.
  const std::string bind = Environment("HN_BIND_ADDRESS");
  if (IsDottedIPv4(bind)) bindAddress_ = bind;
  const auto buffer = DecimalNumber(Environment("HN_RECEIVE_BUFFER"));
  // DecimalNumber yields no negatives, so only the upper bound is tested, before the value is
  // narrowed.
  if (buffer && *buffer <= kMaxReceiveBuffer) receiveBuffer_ = static_cast<int32_t>(*buffer);
  const std::string service = Environment("HN_LOCATING_SERVICE");
  if (IsLocatingService(service)) locatingService_ = service;
  panelRemoteAllowed_ = Environment("HN_PANEL_REMOTE") == "1";
}

std::string ChannelSettings::BindAddress() {
  std::lock_guard lock(mutex_);
  return bindAddress_;
}

bool ChannelSettings::SetBindAddress(const std::string& address) {
  // An empty address is accepted and clears the setting.
  if (!address.empty() && !IsDottedIPv4(address)) return false;
  std::lock_guard lock(mutex_);
  bindAddress_ = address;
  return true;
}

int32_t ChannelSettings::ReceiveBuffer() {
  std::lock_guard lock(mutex_);
  return receiveBuffer_;
}

bool ChannelSettings::SetReceiveBuffer(int32_t bytes) {
  if (bytes < 0 || bytes > kMaxReceiveBuffer) return false;
  std::lock_guard lock(mutex_);
  receiveBuffer_ = bytes;
  return true;
}

std::string ChannelSettings::SerialPortPath(int32_t number) {
  if (number < 1) return {};
  {
    std::lock_guard lock(mutex_);
    auto it = serialPaths_.find(number);
    if (it != serialPaths_.end()) return it->second;
  }
  // Without a path set for this number the platform's device name is used, asked for after the
  // lock is released.
  return platform::SerialPortDevice(number);
}

bool ChannelSettings::SetSerialPortPath(int32_t number, const std::string& path) {
  if (number < 1) return false;
  std::lock_guard lock(mutex_);
  // An empty path removes the override, so SerialPortPath falls back to the platform's name again.
  if (path.empty()) {
    serialPaths_.erase(number);
  } else {
    serialPaths_[number] = path;
  }
  return true;
}

std::string ChannelSettings::LocatingService() {
  std::lock_guard lock(mutex_);
  return locatingService_;
}

bool ChannelSettings::SetLocatingService(const std::string& service) {
  if (!service.empty() && !IsLocatingService(service)) return false;
  std::lock_guard lock(mutex_);
  locatingService_ = service;
  return true;
}

bool ChannelSettings::PanelRemoteAllowed() {
  std::lock_guard lock(mutex_);
  return panelRemoteAllowed_;
}

void ChannelSettings::SetPanelRemoteAllowed(bool allowed) {
  std::lock_guard lock(mutex_);
  panelRemoteAllowed_ = allowed;
}

}  // namespace halvion_network
