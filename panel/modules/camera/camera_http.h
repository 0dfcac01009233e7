// One POST exchange with a camera's web server through libcurl, and the checks around it:
// the address the module holds, the time-outs, redirects and the size of the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace panel {

// Time-outs of a camera request and the pause before its one retry. The requests use the
// defaults; tests and benchmarks shorten them.
struct TCameraHttpTimings {
  uint32_t ConnectMs = 5000;
  uint32_t ReadMs = 5000;
  // The receiver registration waits longer for its answer.
  uint32_t LongReadMs = 40000;
  uint32_t RetryDelayMs = 1000;
  // The UPnP poll: the pause between its requests and how long it goes on.
  uint32_t UPnPPollMs = 5000;
  uint32_t UPnPPollLimitMs = 35000;
  // The newer model's registration: the pause between its status reads and how long it
  // waits for the camera to report it registered.
  uint32_t RegistrationPollMs = 5000;
  uint32_t RegistrationPollLimitMs = 60000;
  // The newer model's firmware upgrade: how often a dropped status channel is reopened, and
  // how long opening it may take.
  uint32_t UpgradeRetryMs = 5000;
  uint32_t UpgradeConnectMs = 5000;
};
TCameraHttpTimings CameraHttpTimings();
void SetCameraHttpTimings(const TCameraHttpTimings& Timings);

// The largest answer a request takes; a longer one fails the POST.
inline constexpr size_t kCameraMaxAnswerBytes = 1u << 20;

// Throws ECameraAddressError unless Host is a dotted IPv4 address or a host name (letters,
// digits, "-" and ".") and Port lies from 1 to 65535: an empty host has no host, a port
// below 1 no port, anything else cannot be parsed.
void CheckCameraAddress(const std::string& Host, int32_t Port);

struct TCameraPost {
  bool Https = false;
  std::string Host;
  int32_t Port = 0;
  std::string Path;
  std::string Body;  // UTF-8 JSON text, or the enciphered bytes of the newer model
  std::string ContentType = "application/json";
  // Further request headers (name, value); a value with a line break is refused.
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string BindAddress;  // local address to bind; empty: none
  uint32_t ReadTimeoutMs = 5000;
  bool VerifyCertificates = true;
  std::string CAFile;
  // Looked at while the exchange runs: true ends it at once.
  std::function<bool()> Stop;
};

// One exchange, following redirects only to the same scheme, host and port. The answer's
// body when it has a 2xx status; throws std::runtime_error with the failure's text
// otherwise (the text never holds the body or the address's query).
std::string CameraPost(const TCameraPost& Request);

// The answer with its headers (names in lower case; the last of a repeated name).
struct TCameraReply {
  std::string Body;
  std::map<std::string, std::string> Headers;
};
TCameraReply CameraExchange(const TCameraPost& Request);

}  // namespace panel
