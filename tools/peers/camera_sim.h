// A simulated camera module (the CV47 model): its web API on 127.0.0.1 (an ephemeral port)
// over HTTP or HTTPS. It answers ping status (also "waiting for the receiver registration",
// 0x80180002), login, logout, session check, keep-alive status, the server-parameter read
// and write (the parameters version the writes carry, the UPnP status changing read by read)
// and the receiver registration (its result as set) over a parameter store and one session, records every request with its decoded JSON members, and follows a
// per-path script of faults: failed attempts (the connection closed without an answer),
// HTTP error statuses, answers that are no JSON or no JSON object, answers that stall until
// the client goes away, dropped connections after part of the answer, redirects and a
// 2 MiB answer.
//
// The newer model (CameraModel::CV48) speaks enciphered bodies instead: a session opened with
// the server password ("/app/session/request") hands out an id and a key of its own; every
// later body is deciphered with the key of the session its "Session-Id" header names, and
// every answer carries "result-code" and "result-message" headers and a body enciphered with
// the same key. It keeps one nested configuration document, the registration status, the
// UPnP status codes and the firmware address of the last upgrade request, and serves the
// websocket "/upgrade/status" on the same port (wss with HTTPS): it asks "Upgrade status",
// checks the "Session-Id: " answer against the sessions it opened and sends the scripted
// status texts, dropping the channel where the script says. Its faults: bad padding, short
// bodies and answers without "result-code".
//
// The simulator runs its own I/O thread; the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace peers {

struct CameraRequest {
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;                            // as received; the newer model: deciphered
  // The newer model: whether the body deciphered with the key its session (or the server
  // password) gives, and the session id it named.
  bool deciphered = false;
  std::string session_id;
  // The body's top-level members in their order: strings as their text, everything else
  // as its JSON text. Empty when the body is no JSON object.
  std::vector<std::pair<std::string, std::string>> members;
  // The text of a member ("" when absent).
  std::string Member(const std::string& name) const;
  bool Has(const std::string& name) const;
};

// The answer to one request.
struct CameraAnswer {
  enum class Kind { Normal, Fail, Status, NotJson, NotObject, Stall, Drop, Redirect, Huge, Body, BadPadding, Short, NoResultCode };
  Kind kind = Kind::Normal;
  int status = 200;
  std::string text;  // Redirect: the location; Body: the body

  static CameraAnswer Normal() { return {}; }
  // The connection is closed without an answer.
  static CameraAnswer Fail() { return {Kind::Fail, 0, {}}; }
  static CameraAnswer Status(int status) { return {Kind::Status, status, {}}; }
  static CameraAnswer NotJson() { return {Kind::NotJson, 200, {}}; }
  // Valid JSON that is no object (a list).
  static CameraAnswer NotObject() { return {Kind::NotObject, 200, {}}; }
  // The headers and half the normal body, then nothing until the client closes.
  static CameraAnswer Stall() { return {Kind::Stall, 200, {}}; }
  // The headers and half the normal body, then the connection closes.
  static CameraAnswer Drop() { return {Kind::Drop, 200, {}}; }
  static CameraAnswer Redirect(std::string location, int status = 307) { return {Kind::Redirect, status, std::move(location)}; }
  // A JSON object of 2 MiB.
  static CameraAnswer Huge() { return {Kind::Huge, 200, {}}; }
  // 200 with this body in place of the normal one.
  static CameraAnswer Body(std::string body) { return {Kind::Body, 200, std::move(body)}; }
  // The newer model: the normal answer's body enciphered with padding bytes that are wrong.
  static CameraAnswer BadPadding() { return {Kind::BadPadding, 200, {}}; }
  // The newer model: a body of 10 bytes (shorter than a vector), result-code 0.
  static CameraAnswer Short() { return {Kind::Short, 200, {}}; }
  // The newer model: the normal answer without its "result-code" header.
  static CameraAnswer NoResultCode() { return {Kind::NoResultCode, 200, {}}; }
};

enum class CameraModel { CV47, CV48 };

// What one upgrade-status channel sends after the session check, and whether it is then
// dropped (otherwise it stays open until the client closes it).
struct UpgradeChannelScript {
  std::vector<std::string> texts;
  bool drop = false;
};

struct CameraSimOptions {
  CameraModel model = CameraModel::CV47;
  std::string bind_address = "127.0.0.1";
  bool https = false;
  std::string certificate_file;  // PEM, for HTTPS
  std::string key_file;          // PEM, for HTTPS
  // What the camera accepts and hands out.
  std::string developer_key = "dev-key";
  std::string server_password = "server-password";
  std::string user_code = "1234";
  std::string session_key = "CAM-SESSION-1";
  std::string serial_number = "E0010000";
  int64_t parameters_version = 7;
  int64_t area_id = 2;
  // The ping status's answer: 0, or 0x80180002 (the camera waits for its receiver
  // registration), which carries ping_serial_number (absent when empty) and the
  // registration status below.
  int64_t ping_result = 0;
  std::string ping_serial_number = "E0010000";
  int64_t registration_status_code = 3;
  std::string registration_status_description = "Waiting for the receiver";
  // The receiver registration's answer.
  int64_t registration_result = 0;
  std::string registration_result_text = "Registration started";
  // The newer model: the session key's length in bytes (16: AES-128, 32: AES-256), the
  // registration status ("Hvnet"."Status") and the UPnP status codes it reports, and the
  // configuration document (empty: a camera with DHCP off on the wired side and on on Wi-Fi).
  size_t session_key_bytes = 32;
  int64_t hvnet_status = 0;
  int64_t upnp_wired = 2;
  int64_t upnp_wifi = 0;
  std::string config;
};

// 0x80180002 as the camera sends it: a signed 32-bit result code.
inline constexpr int64_t kCameraRegistrationPending = -2145910782;

class CameraSim {
 public:
  // Listens at once; check Listening() / Error().
  explicit CameraSim(CameraSimOptions options = {});
  ~CameraSim();  // stops the I/O thread and closes every connection
  CameraSim(const CameraSim&) = delete;
  CameraSim& operator=(const CameraSim&) = delete;

  bool Listening() const;
  std::string Error() const;
  uint16_t Port() const;

  // Answers for the next requests to `path`, in order; afterwards Normal again.
  void Script(const std::string& path, std::vector<CameraAnswer> answers);
  // The next `count` requests to `path` fail (the connection closes without an answer).
  void FailAttempts(const std::string& path, int count);

  // The parameter store, each value as its JSON text; "/app/serverconfig" writes it.
  std::map<std::string, std::string> Parameters() const;
  void SetParameter(const std::string& name, const std::string& jsonValue);
  // The wired interface's UPnP status texts the next parameter reads give ("eth0_UPnPStatus"),
  // one per read; the last one stays.
  void SetUPnPStatuses(std::vector<std::string> statuses);
  // The session the last login opened ("" after a logout).
  std::string OpenSession() const;

  // The newer model: the configuration document (JSON text) "/app/config/set" wrote last;
  // the key of a session it opened ("" for another id); the firmware address of the last
  // upgrade request; the upgrade channels, each taking the next script (the last one stays
  // for every later channel; none at all: nothing after the check); the answers to
  // "Upgrade status" in order.
  std::string Config() const;
  std::string SessionKeyOf(const std::string& id) const;
  size_t Sessions() const;
  std::string UpgradeUrl() const;
  void ScriptUpgradeChannels(std::vector<UpgradeChannelScript> scripts);
  std::vector<std::string> UpgradeChannelAnswers() const;
  size_t UpgradeChannels() const;
  bool WaitForUpgradeChannels(size_t count, std::chrono::milliseconds timeout) const;

  std::vector<CameraRequest> Requests() const;
  std::vector<CameraRequest> RequestsTo(const std::string& path) const;
  // Connections accepted so far (also those that sent nothing).
  size_t Connections() const;
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  // Stalled answers so far, and those whose client has closed the connection.
  bool WaitForStalled(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForStalledClosed(size_t count, std::chrono::milliseconds timeout) const;

  // The simulator's state and I/O (defined in the .cpp file).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
