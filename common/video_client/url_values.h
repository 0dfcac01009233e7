// Values inside the device addresses the client builds, and the checks that keep a value
// from a panel or device from changing where a request goes.
#pragma once

#include <string>
#include <string_view>

namespace receiver {

// A query value with only the bytes percent-encoded that would change the address's
// structure: '&', '#', '%', space, control characters and bytes above 127. Every other
// byte goes out as it is.
std::string EncodeUrlValue(std::string_view value);

// True when `url` parses as an address whose host is exactly `host` (compared without
// regard to case).
bool UrlNamesHost(const std::string& url, const std::string& host);

// Why a device address built from a port and a service path from a panel cannot be used
// (the path must begin with "/", the port lie in 1 to 65535); empty when it can.
std::string DeviceAddressProblem(int port, const std::string& path);

}  // namespace receiver
