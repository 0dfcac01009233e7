/*
 * Keeps the locating service's base address behind a mutex and sends requests to it. The address
 * is one process-wide string: InitCameraUnit composes it, FinishCameraUnit empties it, and
 * PostToLocatingService takes a copy for each request, splits it and checks it before anything
 * goes out. The key and the certificate settings come from LocatingServiceDefaults on each call.
 * Until InitCameraUnit or SetLocatingServiceURL has set an address, requests are refused.
 */
#include "panel/modules/camera/locating_service.h"

#include "panel/modules/camera/camera_defaults.h"
#include "panel/modules/camera/camera_http.h"
#include "panel/modules/camera/camera_threads.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/locate_adapter.h"
#include "panel/modules/module_site_services.h"

#include "foundation/helpers.h"

#include <cctype>
#include <mutex>

namespace panel {

namespace {

// Function-local statics are made on first use, so the lock and the address exist even for a
// caller that runs during static initialization.
std::mutex& URLLock() {
  static std::mutex lock;
  return lock;
}

// Hands out a bare reference: hold URLLock for as long as it is used.
std::string& CurrentURL() {
  static std::string url;
  return url;
}

// "HTTP://" or "HTTPS://" (any letter case), host, an optional ":port", then the path.
bool SplitServiceURL(const std::string& URL, bool& Https, std::string& Host, int32_t& Port, std::string& Path) {
  std::string scheme;
  const size_t mark = URL.find("://");
  if (mark == std::string::npos) return false;
  for (size_t i = 0; i < mark; ++i) scheme += static_cast<char>(std::toupper(static_cast<unsigned char>(URL[i])));
  if (scheme == "HTTPS") {
    Https = true;
  } else if (scheme == "HTTP") {
    Https = false;
  } else {
    return false;
  }
  const size_t hostStart = mark + 3;
  const size_t pathStart = URL.find('/', hostStart);
  const std::string authority = URL.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
  Path = pathStart == std::string::npos ? std::string() : URL.substr(pathStart);
  const size_t colon = authority.rfind(':');
  // Without a colon the length is npos, so the whole authority is the host; "locate.example:8443"
  // gives the host "locate.example" and the port 8443.
  Host = authority.substr(0, colon);
  Port = Https ? 443 : 80;
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    // At most five digits keep std::stoi from overflowing. A value such as 99999 still passes
    // here; the caller hands host and port on to CheckCameraAddress.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
      if (c < '0' || c > '9') return false;
    Port = std::stoi(port);
  }
  return !Host.empty();
}

}  // namespace

std::string LocatingServiceURL() {
  std::lock_guard lock(URLLock());
  return CurrentURL();
}

void SetLocatingServiceURL(const std::string& URL) {
  std::lock_guard lock(URLLock());
  CurrentURL() = URL;
}

std::string BuildLocatingServiceURL(const std::string& Host, bool PlainHTTP) {
  if (Host.empty()) return {};
  return std::string(PlainHTTP ? "HTTP://" : "HTTPS://") + Host + kLocatingServicePath;
}

std::string RequireLocatingServiceKey() {
  std::string key = LocatingServiceDefaults().ApiKey;
  if (key.empty()) throw ELocatingServiceUnavailable("The locating service is not set up: it has no API key");
  return key;
}

std::string PostToLocatingService(const std::string& Path, const std::string& Body) {
  const std::string url = LocatingServiceURL();
  if (url.empty()) throw ELocatingServiceUnavailable("The locating service is not set up: it has no host");
  const TLocatingServiceDefaults defaults = LocatingServiceDefaults();
  TCameraPost post;
  std::string basePath;
  if (!SplitServiceURL(url, post.Https, post.Host, post.Port, basePath))
    throw ELocatingServiceUnavailable("The locating service's address is unusable: " + url);
  try {
    // Its exception is turned into ELocatingServiceUnavailable so that callers can tell a refused
    // address from a failed transfer.
    CheckCameraAddress(post.Host, post.Port);
  } catch (const std::exception&) {
    throw ELocatingServiceUnavailable("The locating service's address is unusable: " + url);
  }
  // The installer's name and password travel in the body.
  if (!post.Https && !defaults.AllowPlainHTTP)
    throw ELocatingServiceUnavailable("Plain HTTP to the locating service is refused: the installer's password would travel in clear");
  const TCameraHttpTimings timings = CameraHttpTimings();
  // The address's own path comes first: "/UnregisterModule" goes out as
  // "/ws/v1_0/site.asmx/UnregisterModule".
  post.Path = basePath + Path;
  post.Body = Body;
  post.ReadTimeoutMs = timings.ReadMs;
  post.VerifyCertificates = true;
  post.CAFile = defaults.CAFile;
  post.Stop = [] { return TThreadListEx::CurrentTerminated(); };
  try {
    return CameraPost(post);
  } catch (const std::exception&) {
    // Any std::exception from the first attempt leads here and its text is dropped, so the service
    // may get the same body twice. A false return means the thread was told to end: no second
    // attempt.
    if (!TThreadListEx::SleepUnlessTerminated(timings.RetryDelayMs)) throw std::runtime_error("The request was stopped");
  }
  return CameraPost(post);
}

// ---- the camera unit's start and end ------------------------------------------------------------

void InitCameraUnit() {
  CV47ModuleMapTable();
  // A failure is only logged and the start goes on, so the global adapter can be null;
  // FinishCameraUnit therefore tests the pointer.
  try {
    SetGlobalLocateIPModuleAdapter(std::make_unique<TLocateIPModuleAdapter>());
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string("The IP module locating adapter could not start: ") + e.what());
  }
  const TLocatingServiceDefaults defaults = LocatingServiceDefaults();
  std::string host;
  // A zero result counts even with an empty host: the address is then empty, with no fall-back to
  // defaults.Host.
  if (ModuleSiteServices().ReadLocatingServiceHost(host) != 0) host = defaults.Host;
  SetLocatingServiceURL(BuildLocatingServiceURL(host, defaults.AllowPlainHTTP));
}

void FinishCameraUnit() {
  if (TLocateIPModuleAdapter* adapter = GlobalLocateIPModuleAdapter()) {
    // The handlers go first, so that nothing CancelAll sets off can call them.
    adapter->OnLocateIPModule = nullptr;
    adapter->OnLocateDone = nullptr;
    adapter->OnIpModuleStopListening = nullptr;
    adapter->CancelAll();
  }
  SetGlobalLocateIPModuleAdapter(nullptr);
  SetLocatingServiceURL({});
}

}  // namespace panel
