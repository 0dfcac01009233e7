// The simulated locating service, two faces: the line face below, and the web face
// (LocatingWebServiceSim) further down.
//
// A simulated locating service on 127.0.0.1 (an ephemeral port): one line in, one line back
// per TCP connection. "QUERY <site id>" is answered "OK <a.b.c.d> <port>" for a site it was
// given, else "NOSITE"; "REGISTER <address> <port>" is answered "OK" and kept. A scripted
// answer replaces the next answers (a malformed one, an address that is not IPv4, a port out
// of range) and silence keeps the connection open without a word. Every line is recorded.
// The simulator runs its own thread; the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace peers {

class LocatingServiceSim {
 public:
  LocatingServiceSim();
  ~LocatingServiceSim();  // closes the listener and joins the thread
  LocatingServiceSim(const LocatingServiceSim&) = delete;
  LocatingServiceSim& operator=(const LocatingServiceSim&) = delete;

  // Listens on 127.0.0.1; false with the reason.
  bool Start(std::string* error = nullptr);
  uint16_t Port() const;
  // "127.0.0.1:<port>", as the library's locating-service setting takes it.
  std::string Address() const;

  // Where a site is.
  void AddSite(const std::string& siteId, const std::string& address, uint16_t port);
  // The answer line to every request from now on (without its line end); empty: the
  // service's own answers again.
  void ScriptAnswer(const std::string& line);
  void SetSilent(bool silent);

  std::vector<std::string> Lines() const;  // every request line, without its line end
  bool WaitForLines(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The locating service's web face (the maker's panel-locating service) on 127.0.0.1, over
// HTTP or HTTPS (Boost.Beast on OpenSSL): POSTs of JSON bodies under "/ws/v1_0/site.asmx" to
// "/GetPanelRegisteredModules" (the modules registered per panel serial number),
// "/UnregisterModule" (a registered module's MAC address) and "/GetInfoInstaller" (an
// installer's sites with their modules). It checks the API key ("key", -3) and the
// installer's name and password ("user", -4), records every request with its JSON members,
// and follows a per-path script: a result code of its own (-3 to -32, with the service's
// text), a reply without "d", a reply that is no JSON, a stall until the client leaves, a
// connection closed without an answer.
struct LocatingWebRequest {
  std::string path;  // the part after "/ws/v1_0/site.asmx"
  std::string body;
  // The body's top-level members in their order: strings as their text, everything else as
  // its JSON text.
  std::vector<std::pair<std::string, std::string>> members;
  std::string Member(const std::string& name) const;
};

struct LocatingWebAnswer {
  enum class Kind { Normal, ResultCode, NoD, NotJson, Stall, Fail };
  Kind kind = Kind::Normal;
  int64_t code = 0;
  static LocatingWebAnswer Normal() { return {}; }
  // The request's result is this code with the service's text for it.
  static LocatingWebAnswer ResultCode(int64_t code) { return {Kind::ResultCode, code}; }
  static LocatingWebAnswer NoD() { return {Kind::NoD, 0}; }
  static LocatingWebAnswer NotJson() { return {Kind::NotJson, 0}; }
  static LocatingWebAnswer Stall() { return {Kind::Stall, 0}; }
  static LocatingWebAnswer Fail() { return {Kind::Fail, 0}; }
};

struct LocatingWebServiceOptions {
  bool https = false;
  std::string certificate_file;  // PEM, for HTTPS
  std::string key_file;          // PEM, for HTTPS
  std::string api_key = "5D1C0E3A-7B42-4F86-9A1D-2C3B4A5F6E70";
};

// The service's text for one of its result codes ("" for another code).
std::string LocatingServiceText(int64_t code);

class LocatingWebServiceSim {
 public:
  // Listens at once; check Listening() / Error().
  explicit LocatingWebServiceSim(LocatingWebServiceOptions options = {});
  ~LocatingWebServiceSim();  // stops the I/O thread and closes every connection
  LocatingWebServiceSim(const LocatingWebServiceSim&) = delete;
  LocatingWebServiceSim& operator=(const LocatingWebServiceSim&) = delete;

  bool Listening() const;
  std::string Error() const;
  uint16_t Port() const;
  // "127.0.0.1:<port>", the host of the service's address.
  std::string Host() const;

  // A module registered for a panel (serial numbers as given, compared as they are).
  void AddPanelModule(const std::string& panelSerial, const std::string& moduleSerial, const std::string& ipAddress,
                      int64_t httpPort, int64_t httpsPort);
  // An installer and the sites of the account, in order, each with its module serials.
  void AddInstaller(const std::string& username, const std::string& password);
  void AddSite(const std::string& username, const std::string& siteId, std::vector<std::string> moduleSerials);
  // A module's MAC address that "/UnregisterModule" knows (-21 for any other).
  void AddRegisteredMac(const std::string& mac);
  std::vector<std::string> RegisteredMacs() const;

  // Answers for the next requests to `path` ("/GetInfoInstaller" and so on), in order.
  void Script(const std::string& path, std::vector<LocatingWebAnswer> answers);

  std::vector<LocatingWebRequest> Requests() const;
  size_t Connections() const;
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForStalled(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
