// The panel-locating web service as the camera unit reaches it: its base address
// LocatingServiceURL (built at start-up from the site manager's setting or the
// installation's "LocatingService" section), its API key, and one POST to one of its paths.
// The camera unit's start and end (InitCameraUnit, FinishCameraUnit) also make and free the
// process-wide locating adapter.
//
// The requests carry the installer's name and password: the address is "HTTPS://" with the
// certificate checked, "HTTP://" only when the installation allows plain HTTP; without a
// host or an API key nothing is sent.
#pragma once

#include <stdexcept>
#include <string>

namespace panel {

// The service cannot be asked (no address, no API key, plain HTTP not allowed): nothing was
// sent.
class ELocatingServiceUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kLocatingServicePath = "/ws/v1_0/site.asmx";

// The service's base address; empty when no host is set up. Written at start-up and
// shutdown only (and by tests before any worker runs).
std::string LocatingServiceURL();
void SetLocatingServiceURL(const std::string& URL);
// "HTTPS://" (or "HTTP://" when plain HTTP is allowed) + Host + the service's path; empty
// for an empty host.
std::string BuildLocatingServiceURL(const std::string& Host, bool PlainHTTP);

// The installation's API key; ELocatingServiceUnavailable when there is none.
std::string RequireLocatingServiceKey();

// POSTs the JSON body to LocatingServiceURL + Path (5 s time-outs, one retry after 1 s) and
// returns the answer's body. ELocatingServiceUnavailable, sending nothing, when the address
// is missing or unusable or plain HTTP is not allowed; std::runtime_error with the failure's
// text when both attempts failed (also for an answer over 1 MiB).
std::string PostToLocatingService(const std::string& Path, const std::string& Body);

// The camera unit's start (program start, once the module main thread and the site
// services are registered): the map table, GlobalLocateIPModuleAdapter and
// LocatingServiceURL. Its end cancels and frees the adapter (joining its worker) and clears
// the address. Main thread.
void InitCameraUnit();
void FinishCameraUnit();

}  // namespace panel
