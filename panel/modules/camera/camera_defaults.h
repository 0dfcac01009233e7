// What every camera module starts with that must not be built into the program: the
// developer key, user code and server password of the login, the receiver password and the
// Wi-Fi pass phrase; and how the camera's web server may be reached (plain HTTP allowed or
// not, certificate checks, further authorities). Read once from the section "CameraDefaults"
// of the settings folder's "PanelDefaults.ini" (mode 0600, written by the setup). Without it
// the secrets are empty, plain HTTP is refused and certificates are checked. No secret ever
// goes into a log line or an error text.
#pragma once

#include <string>

namespace panel {

struct TCameraDefaults {
  std::string DeveloperKey;
  std::string UserCode;
  std::string ServerPassword;
  std::string ReceiverPassword;
  std::string WLan0PassPhrase;
  // Requests carry the user code, the passwords and the session key: over plain HTTP only
  // when the installation says so.
  bool AllowPlainHTTP = false;
  // HTTPS: the camera's certificate must be signed by a trusted authority (the system's, or
  // those of CAFile) and name the address asked for.
  bool VerifyCertificates = true;
  std::string CAFile;
};

inline constexpr const char* kCameraDefaultsSection = "CameraDefaults";

// The panel-locating web service: its API key and host are the installation's, never built
// in; empty means the service is not used. Section "LocatingService" of the same file.
// Requests carry the installer's name and password: over HTTPS with the certificate checked
// (the system's authorities and those of CAFile), over plain HTTP only with AllowPlainHTTP.
struct TLocatingServiceDefaults {
  std::string ApiKey;
  // "host" or "host:port"; the site manager's setting file comes first.
  std::string Host;
  bool AllowPlainHTTP = false;
  std::string CAFile;
};

inline constexpr const char* kLocatingServiceSection = "LocatingService";

// The section in a defaults file; false (and `out` at its start values) when the file or
// the section is missing or unreadable.
bool ReadCameraDefaults(const std::string& FileName, TCameraDefaults& out);
bool ReadLocatingServiceDefaults(const std::string& FileName, TLocatingServiceDefaults& out);
// Start-up: reads the file (the panel defaults' file when none is given); warns once when it
// cannot. Tests call it with a file of their own.
void InitCameraDefaults();
void InitCameraDefaults(const std::string& FileName);
// A copy of the defaults (any thread); read on first use when InitCameraDefaults has not run.
TCameraDefaults CameraDefaults();
// The locating service's section, read with the camera defaults.
TLocatingServiceDefaults LocatingServiceDefaults();

}  // namespace panel
