/*
 * Runs a scripted HTTP or HTTPS peer on one background thread, so that a test can drive a client
 * against it and then look at what arrived. The constructor binds the port, arms the accept loop
 * and only then starts the thread that runs `io`. A request is parsed into a CameraRequest,
 * recorded, paired with the next scripted answer for its path and, where that answer calls for it,
 * routed against the simulated state; the result is a block of raw response bytes. Websocket
 * upgrades leave this path through TakeOver and continue in an UpgradeChannelSession. The I/O
 * thread changes the state under one mutex and signals one condition variable, on which the
 * WaitFor methods block.
 */
#include "tools/peers/camera_sim.h"

#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <array>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include "tools/peers/http_peer_session.h"
#include "tools/peers/loopback_listener.h"
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>
#include <thread>

namespace peers {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using Json = nlohmann::ordered_json;

// Returns the first match. A member that is present but holds an empty string gives the same
// result as an absent one; Has tells the two apart.
std::string CameraRequest::Member(const std::string& name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return value;
  }
  return {};
}

bool CameraRequest::Has(const std::string& name) const {
  for (const auto& member : members) {
    if (member.first == name) return true;
  }
  return false;
}

namespace {

std::string LowerText(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A scripted status outside this list still gives a well-formed status line, with "Status" as
    // the phrase.
    default: return "Status";
  }
}

// Content-Length announces the whole body while only the first `bodyBytes` are written, which is
// how truncated answers are made. With a body of 100 bytes and bodyBytes 50, the client is told
// 100 and receives 50.
std::string BuildAnswer(int status, const std::string& body, size_t bodyBytes,
                        const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
  out += "Content-Type: application/json\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  out += body.substr(0, bodyBytes);
  return out;
}

std::string BuildAnswer(int status, const std::string& body) { return BuildAnswer(status, body, body.size(), {}); }

// The parameters a camera holds after a factory reset, as JSON texts.
std::vector<std::pair<std::string, Json>> FactoryParameters() {
  // A list rather than a map, because parameter reads report the entries in this order. The entry
  // "eth0_UPnPStatus" has to exist for the scripted UPnP statuses to show, since they overwrite an
  // entry and do not add one.
  return {{"PIRLedON", true},           {"PIRSensitivity", 2},         {"PIRSecurityLevel", 0},
          {"PIRReset", 0},              {"InstallerEmailAddress", ""}, {"InstallerPhoneNumber", ""},
          {"InstallerName", ""},        {"CMSPhoneNumber", ""},        {"CMSName", ""},
          {"CMSEmailAddress", ""},      {"ReportingEnabled", false},   {"ReceiverIPAddress", "0.0.0.0"},
          {"ReceiverIPPort", 0},        {"ReceiverPassword", ""},      {"ReceiverAccountNo", ""},
          {"ReceiverProfileID", 255},   {"PreferedInterface", 0},      {"eth0_UPnPEnabled", false},
          {"eth0_UPnPStatus", ""},      {"eth0_UPnPStatusCode", -1},   {"eth0_DataPort", 0},
          {"eth0_HTTPPort", 80},        {"eth0_HTTPSPort", 443},       {"eth0_DHCPEnabled", true},
          {"eth0_IPAddress", "0.0.0.0"}, {"eth0_Gateway", ""},         {"eth0_Netmask", "255.255.255.255"},
          {"eth0_SiteName", ""},        {"PollHLC", false},            {"eth0_PrimaryDNS", ""},
          {"eth0_SecondaryDNS", ""}};
}

using Reply = http_peer::Reply;

// ---- the newer model's cipher, as the camera does it ----

// The key padded to 16 or 32 bytes with bytes that carry the count added.
std::string CameraKey(const std::string& key) {
  // Keys may have at most 32 bytes. The 15 characters of "server-password" get one byte of value 1
  // to reach 16; a 20-byte key gets twelve bytes of value 12 to reach 32; a key of exactly 16 or
  // 32 bytes stays as it is.
  const size_t size = key.size() <= 16 ? 16 : 32;
  std::string padded = key;
  padded.append(size - key.size(), static_cast<char>(size - key.size()));
  return padded;
}

// Expects the key after CameraKey has padded it, so that its size is either 16 or 32.
const EVP_CIPHER* CipherFor(const std::string& key) { return key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(); }

// Vector and ciphertext; `bad_padding` appends a block of zero bytes in place of the padding.
std::string Encipher(const std::string& key_text, const std::string& plain, bool bad_padding = false) {
  const std::string key = CameraKey(key_text);
  std::string vector(16, '\0');
  // A fresh random vector for each message makes equal texts encipher differently. It goes in
  // front of the ciphertext because the receiver needs it to decipher.
  RAND_bytes(reinterpret_cast<unsigned char*>(vector.data()), 16);
  std::string input = plain;
  // Fills up to the next block boundary, or adds a whole block when already on one: 20 bytes get
  // 12 zeros, 32 bytes get 16. A final zero byte is no valid padding count, so the receiver's
  // padding check fails.
  if (bad_padding) input.append(16 - input.size() % 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, CipherFor(key), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(vector.data()));
  // Without this OpenSSL would append a correct padding block after the zeros and the fault would
  // disappear. With padding off the input must be a multiple of 16 bytes, which the append above
  // ensures.
  if (bad_padding) EVP_CIPHER_CTX_set_padding(ctx, 0);
  // Regular padding adds between 1 and 16 bytes, so one spare block is enough; the resize below
  // cuts the string to the bytes really written.
  std::string out(input.size() + 16, '\0');
  int n = 0;
  int last = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n + last));
  return vector + out;
}

std::optional<std::string> Decipher(const std::string& key_text, const std::string& data) {
  // The shortest valid message is 32 bytes: the 16-byte vector and one cipher block, since even an
  // empty text is padded to a full block.
  if (data.size() < 32 || data.size() % 16 != 0) return std::nullopt;
  const std::string key = CameraKey(key_text);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, CipherFor(key), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(data.data()));
  std::string out(data.size(), '\0');
  int n = 0;
  int last = 0;
  // Deciphering starts after the 16 bytes of the vector. The final call checks the padding, and
  // that is where a wrong key normally shows.
  const bool ok = EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                                    reinterpret_cast<const unsigned char*>(data.data()) + 16,
                                    static_cast<int>(data.size() - 16)) == 1 &&
                  EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last) == 1;
  // Freed before the result is looked at, so that both the failing and the succeeding path release
  // it.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(static_cast<size_t>(n + last));
  return out;
}

std::string Base64(const std::string& bytes) {
  // Four characters for every three bytes begun, plus one for the terminating NUL that
  // EVP_EncodeBlock writes. A 32-byte key needs 44 + 1, and the resize drops the NUL again.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// A camera with DHCP off on its wired side and on for Wi-Fi.
Json DefaultConfig() {
  return Json::parse(R"({
    "Cms": {"Email": "cms@example.net", "Name": "Central", "Phone": "555-0100", "Timestamp": 0},
    "Installer": {"Email": "inst@example.net", "Name": "Installer", "Phone": "555-0101", "Timestamp": 0},
    "Hvnet": {"Receiver": {"AccountNo": 43981, "Address": "10.1.2.3", "Password": "rcv-secret", "Port": 7700,
                           "ProfileId": 3},
              "Reporting": {"Enabled": true}},
    "Network": {
      "Wired": {"DHCP": {"Enabled": false}, "DNS": {"Primary": "10.0.0.53", "Secondary": "10.0.0.54"},
                "IPv4": {"Address": "192.168.1.20", "Gateway": "192.168.1.1", "Netmask": "255.255.255.0"},
                "UPnP": {"Enabled": true}, "WebService": {"Port": 8080}},
      "Wifi": [{"DHCP": {"Enabled": true}, "Passphrase": "wifi-secret", "SSID": "Halvion",
                "UPnP": {"Enabled": false}, "WebService": {"Port": 80}}]},
    "System": {"SiteName": "Shop", "Timestamp": 0},
    "Hlc": {"Polling": {"Enabled": true}}
  })");
}

}  // namespace

// The state behind CameraSim and the callbacks of the accept loop. `options`, `port` and `error`
// are set before the I/O thread starts and are read without the lock; the members after `mutex`
// need it once the thread runs.
struct CameraSim::Impl {
  explicit Impl(CameraSimOptions o) : options(std::move(o)) {
    for (auto& [name, value] : FactoryParameters()) parameters.emplace_back(name, value);
    // Parsing with exceptions off means that malformed text gives a discarded JSON value here and
    // does not throw.
    config = options.config.empty() ? DefaultConfig() : Json::parse(options.config, nullptr, false);
  }

  CameraSimOptions options;
  // Declared before the acceptor, which uses it, so that the acceptor is destroyed first.
  asio::io_context io;
  tcp::acceptor acceptor{io};
  // Stays empty for plain HTTP; the constructor fills it only when `https` is set.
  std::optional<ssl::context> tls;
  std::thread thread;
  // Zero means that setup did not finish; Listening() relies on this.
  uint16_t port = 0;
  std::string error;

  // Shared with the test's thread; guarded by `mutex`.
  mutable std::mutex mutex;
  // One variable serves all waits: each waiter tests its own counter again after waking, so a
  // signal meant for another does no harm.
  mutable std::condition_variable changed;
  // Answers still to be given, by path without the query string. An empty queue means a normal
  // answer.
  std::map<std::string, std::deque<CameraAnswer>> scripts;
  std::vector<CameraRequest> requests;
  std::vector<std::pair<std::string, Json>> parameters;
  // The older model has one session at most; the empty string stands for none.
  std::string open_session;
  std::deque<std::string> upnp_statuses;
  int64_t version = 0;
  size_t connections = 0;
  // Counts answers made to stall, at the moment they are built; `stalled_closed` follows when
  // OnStallClosed is called.
  size_t stalled = 0;
  size_t stalled_closed = 0;
  // The newer model.
  std::map<std::string, std::string> sessions;  // id -> key
  Json config;
  std::string upgrade_url;
  std::deque<UpgradeChannelScript> channel_scripts;
  std::vector<std::string> channel_answers;
  size_t channels = 0;

  void Accept() { http_peer::AcceptLoop(acceptor, tls, *this); }
  // The newer model's upgrade channel takes the connection over from the HTTP session.
  bool WantsTakeOver(const http::request<http::string_body>& req) const {
    // The target is compared whole, so "/upgrade/status?x=1" is not taken over. No lock is needed,
    // because `options` no longer changes once the thread runs.
    return options.model == CameraModel::CV48 && boost::beast::websocket::is_upgrade(req) &&
           req.target() == "/upgrade/status";
  }
  template <class Stream>
  void TakeOver(Stream&& stream, http::request<http::string_body> request);
  // The inner block releases the mutex before the signal, so that a woken waiter does not run
  // straight into a held lock. OnStallClosed does the same.
  void OnAccepted() {
    {
      std::lock_guard lock(mutex);
      ++connections;
    }
    changed.notify_all();
  }
  void OnStallClosed() {
    {
      std::lock_guard lock(mutex);
      ++stalled_closed;
    }
    changed.notify_all();
  }

  // The caller holds `mutex`; Route calls this while Handle has it locked.
  Json ParameterList() const {
    Json list = Json::array();
    for (const auto& [name, value] : parameters) list.push_back({{"ParamName", name}, {"ParamValue", value}});
    return list;
  }

  // The camera's own answer (guarded by `mutex`).
  Json Route(const CameraRequest& r, const Json& body) {
    // Gives "" for a body that is no object, an absent member or a value that is no string. A
    // UserCode sent as the number 1234 therefore does not match the option "1234".
    auto text = [&](const char* key) {
      if (body.is_object() && body.contains(key) && body[key].is_string()) return body[key].get<std::string>();
      return std::string();
    };
    // The first test matters while no session is open: without it, a request that carries no
    // SessionKey would compare "" with "" and pass.
    const bool session_ok = !open_session.empty() && text("SessionKey") == open_session;
    const Json invalid_session = {{"ResultCode", -3}, {"ResultStr", "Invalid session"}};
    if (r.path == "/app/pingstatus") {
      if (text("DeveloperKey") != options.developer_key) return {{"ResultCode", -2}, {"ResultStr", "Invalid key"}};
      if (options.ping_result == kCameraRegistrationPending) {
        Json answer = {{"ResultCode", options.ping_result}, {"ResultStr", "Waiting for registration"}};
        // An empty option leaves the member out altogether, so that a client can be tested against
        // an answer without a serial number.
        if (!options.ping_serial_number.empty()) answer["SerialNumber"] = options.ping_serial_number;
        answer["ReceiverRegistrationStatusCode"] = options.registration_status_code;
        answer["ReceiverRegistrationStatusDescription"] = options.registration_status_description;
        return answer;
      }
      return {{"ResultCode", options.ping_result}, {"ResultStr", "OK"}, {"SerialNumber", options.serial_number}};
    }
    if (r.path == "/app/login") {
      if (text("DeveloperKey") != options.developer_key || text("ServerPassword") != options.server_password ||
          text("UserCode") != options.user_code) {
        return {{"ResultCode", -2}, {"ResultStr", "Invalid credentials"}};
      }
      // Each login hands out the same configured key, so a key from an earlier login stays valid
      // after a later one and becomes invalid on logout.
      open_session = options.session_key;
      return {{"ResultCode", 0},
              {"ResultStr", "Login successful"},
              {"sessionKey", open_session},
              {"ServerParametersVersion", version},
              {"AreaId", options.area_id}};
    }
    // The paths below need the open session. An unknown path without one is therefore answered
    // with -3, and only with a valid session with -1.
    if (!session_ok) return invalid_session;
    if (r.path == "/app/logout") {
      open_session.clear();
      return {{"ResultCode", 0}, {"ResultStr", "Logout successful"}};
    }
    if (r.path == "/app/sessionexists") return {{"ResultCode", 0}, {"ResultStr", "Session exists"}};
    if (r.path == "/app/getstatus") return {{"ResultCode", 0}, {"ResultStr", "Get status request successful"}};
    if (r.path == "/app/getserverparams") {
      // Each read takes one status and the last is kept. After "A", "B" the first read reports A,
      // the second B, and so does the third. The value is written into the store, so Parameters()
      // shows it too.
      if (!upnp_statuses.empty()) {
        for (auto& [name, value] : parameters)
          if (name == "eth0_UPnPStatus") value = upnp_statuses.front();
        if (upnp_statuses.size() > 1) upnp_statuses.pop_front();
      }
      return {{"ResultCode", 0},
              {"ResultStr", "OK"},
              {"Server", {{"ServerParametersVersion", version}, {"ConfigurationParams", ParameterList()}}}};
    }
    if (r.path == "/app/serverconfig") {
      if (body.contains("Params") && body["Params"].is_array()) {
        for (const auto& item : body["Params"]) {
          // A malformed entry is skipped on its own; the entries around it are still applied.
          if (!item.is_object() || !item.contains("ParamName") || !item["ParamName"].is_string()) continue;
          const std::string name = item["ParamName"].get<std::string>();
          bool found = false;
          for (auto& [key, value] : parameters) {
            if (key == name) {
              // An entry without "ParamValue" stores JSON null.
              value = item.value("ParamValue", Json());
              found = true;
            }
          }
          // A name the store does not know is added at the end instead of being refused.
          if (!found) parameters.emplace_back(name, item.value("ParamValue", Json()));
        }
      }
      // The camera adopts the version the client sends and reports it in later logins and
      // parameter reads. A version that is absent or no integer leaves the old one in place.
      if (body.contains("ServerParametersVersion") && body["ServerParametersVersion"].is_number_integer())
        version = body["ServerParametersVersion"].get<int64_t>();
      return {{"ResultCode", 0}, {"ResultStr", "Configuration saved"}};
    }
    if (r.path == "/app/initreceiverregistration")
      return {{"ResultCode", options.registration_result}, {"ResultStr", options.registration_result_text}};
    return {{"ResultCode", -1}, {"ResultStr", "Unknown request"}};
  }

  // Path and headers of a request.
  static CameraRequest RequestHead(const http::request<http::string_body>& req) {
    // Header names are lowered so that lookups such as "session-id" work however the client spells
    // them; when a header is repeated, its last value stays. Without a '?', find gives npos and
    // the whole target becomes the path.
    CameraRequest r;
    const std::string target(req.target());
    r.path = target.substr(0, target.find('?'));
    for (const auto& field : req) r.headers[LowerText(std::string(field.name_string()))] = std::string(field.value());
    return r;
  }

  // The body's members, and the body parsed.
  static Json ReadMembers(CameraRequest& r) {
    // Does not throw on bad input: a body that is no JSON gives a discarded value, which is no
    // object, so `members` stays empty. The body {"A":"x","B":5} gives the pairs A, x and B, 5,
    // both as text.
    Json body = Json::parse(r.body, nullptr, false);
    if (body.is_object()) {
      for (auto it = body.begin(); it != body.end(); ++it)
        r.members.emplace_back(it.key(), it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
    }
    return body;
  }

  // Records the request and takes the next scripted answer for its path (`mutex` held).
  CameraAnswer Record(const CameraRequest& r) {
    // Recorded before the answer is chosen, so that attempts scripted to fail also appear in
    // Requests() and count for WaitForRequests.
    requests.push_back(r);
    CameraAnswer answer;
    auto script = scripts.find(r.path);
    if (script != scripts.end() && !script->second.empty()) {
      answer = std::move(script->second.front());
      script->second.pop_front();
    }
    return answer;
  }

  // The newer model's answer: result code and message, and the reply object (none: no body).
  struct Cv48Answer {
    int64_t code = 0;
    std::string message = "OK";
    // No value sends an empty body, as for keep-alive. An empty JSON object, as for logout, is
    // sent as the enciphered text "{}".
    std::optional<Json> reply;
  };

  // Runs with `mutex` held, after HandleCv48 has tried to decipher the body. Error codes travel in
  // the "result-code" header, and failures carry no body.
  Cv48Answer RouteCv48(const CameraRequest& r, const Json& body) {
    auto fail = [](int64_t code, const char* message) { return Cv48Answer{code, message, std::nullopt}; };
    if (r.path == "/app/session/request") {
      if (!r.deciphered) return fail(-2, "Invalid password");
      // Ids run S1, S2 and so on. They stay unique because sessions are not removed from the map,
      // not even by a logout; erasing entries would need another way of numbering.
      const std::string id = "S" + std::to_string(sessions.size() + 1);
      std::string key(options.session_key_bytes, '\0');
      RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size()));
      sessions[id] = key;
      // The new key is raw bytes, hence the Base64. This reply is still enciphered with the server
      // password, as the client cannot know the session key yet.
      return {0, "OK", Json{{"Session", {{"Id", id}, {"Key", Base64(key)}}}}};
    }
    if (r.path == "/app/ping") return {0, "OK", Json{{"Module", {{"SerialNumber", options.serial_number}}}}};
    // Order decides the code: an unknown session gives -3 even though its body could not be read
    // either, and -4 is left for a known session with an unreadable body. Session request and ping
    // are handled above because they need no session.
    if (!sessions.count(r.session_id)) return fail(-3, "Invalid session");
    if (!r.deciphered) return fail(-4, "Body not readable");
    if (r.path == "/app/login") {
      const Json* user = body.is_object() && body.contains("User") ? &body["User"] : nullptr;
      if (!user || !user->is_object() || user->value("Code", std::string()) != options.user_code)
        return fail(-2, "Invalid user code");
      return {0, "Login successful", Json{{"Module", {{"Assignment", {{"Area", {{"Id", options.area_id}}}}}}}}};
    }
    if (r.path == "/app/logout") return {0, "OK", Json::object()};
    if (r.path == "/app/session/keepalive") return {0, "OK", std::nullopt};
    if (r.path == "/app/hvnet/status/get") return {0, "OK", Json{{"Hvnet", {{"Status", options.hvnet_status}}}}};
    if (r.path == "/app/upnp/status/get")
      return {0, "OK", Json{{"UPnP", {{"Status", {{"Wired", options.upnp_wired}, {"Wifi", options.upnp_wifi}}}}}}};
    if (r.path == "/app/config/get") return {0, "OK", config};
    if (r.path == "/app/config/set") {
      if (!body.is_object()) return fail(-5, "No configuration");
      // Replaces the whole document and merges nothing, so parts the client leaves out are gone
      // from the next read.
      config = body;
      return {0, "Configuration saved", std::nullopt};
    }
    if (r.path == "/app/hvnet/register") return {0, "Registration started", std::nullopt};
    if (r.path == "/app/upgrade") {
      upgrade_url = body.is_object() ? body.value("Url", std::string()) : std::string();
      return {0, "Upgrade started", std::nullopt};
    }
    return fail(-1, "Unknown request");
  }

  // Picks the key, deciphers, records, routes and enciphers the reply with the same key. Scripted
  // kinds that are not tested for here, such as Stall or Redirect, give the normal answer.
  Reply HandleCv48(const http::request<http::string_body>& req) {
    CameraRequest r = RequestHead(req);
    const auto id = r.headers.find("session-id");
    if (id != r.headers.end()) r.session_id = id->second;

    // Taken before deciphering, because the key comes from `sessions`, and held until the reply is
    // built, so that the test thread sees a request together with its effects.
    std::unique_lock lock(mutex);
    // These two paths come before any session exists, so the server password is their key.
    const bool with_password = r.path == "/app/session/request" || r.path == "/app/ping";
    const auto session = sessions.find(r.session_id);
    const std::string key = with_password ? options.server_password
                                          : (session != sessions.end() ? session->second : std::string());
    // An empty body has nothing to decipher and counts as readable, which lets requests without a
    // body, such as keep-alive, pass the check in RouteCv48.
    if (req.body().empty()) {
      r.deciphered = true;
    } else if (with_password || session != sessions.end()) {
      // On failure `r.body` stays empty and `deciphered` false; the raw bytes are not kept in the
      // record.
      if (auto plain = Decipher(key, req.body())) {
        r.deciphered = true;
        r.body = *plain;
      }
    }
    const Json body = ReadMembers(r);
    CameraAnswer answer = Record(r);
    Reply reply;
    // Returns before routing, so a failed attempt is recorded but leaves sessions and
    // configuration untouched.
    if (answer.kind == CameraAnswer::Kind::Fail) {
      lock.unlock();
      changed.notify_all();
      return reply;
    }
    const Cv48Answer routed = RouteCv48(r, body);
    std::string bytes;
    // The padding fault needs a reply to work on; an answer without a body goes out unchanged.
    if (routed.reply) bytes = Encipher(key, routed.reply->dump(), answer.kind == CameraAnswer::Kind::BadPadding);
    // Replaces whatever body there was, even none. Ten bytes cannot hold the 16-byte vector, so
    // the client has to notice this before it deciphers.
    if (answer.kind == CameraAnswer::Kind::Short) bytes = std::string(10, '\x5A');
    int status = 200;
    // Only the status line changes: the request has been routed, and its result headers and body
    // are still sent.
    if (answer.kind == CameraAnswer::Kind::Status) status = answer.status;
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
    out += "Content-Type: application/octet-stream\r\n";
    out += "Content-Length: " + std::to_string(bytes.size()) + "\r\n";
    out += "Connection: close\r\n";
    if (answer.kind != CameraAnswer::Kind::NoResultCode) out += "result-code: " + std::to_string(routed.code) + "\r\n";
    out += "result-message: " + routed.message + "\r\n\r\n";
    out += bytes;
    reply.bytes = std::move(out);
    lock.unlock();
    changed.notify_all();
    return reply;
  }

  // An upgrade channel opened: the script it follows.
  UpgradeChannelScript OnChannel() {
    std::lock_guard lock(mutex);
    ++channels;
    changed.notify_all();
    if (channel_scripts.empty()) return {};
    // The last script stays for every later channel: a camera tells each listener its state.
    UpgradeChannelScript script = channel_scripts.front();
    if (channel_scripts.size() > 1) channel_scripts.pop_front();
    return script;
  }

  // The answer to "Upgrade status": true when it names a session this camera opened.
  bool OnChannelAnswer(const std::string& text) {
    // The answer is stored before it is checked, so rejected ones can be inspected too. rfind at
    // position 0 is a test for the prefix: "Session-Id: S1" leaves "S1", which must match an id
    // exactly.
    std::lock_guard lock(mutex);
    channel_answers.push_back(text);
    changed.notify_all();
    const std::string prefix = "Session-Id: ";
    return text.rfind(prefix, 0) == 0 && sessions.count(text.substr(prefix.size())) > 0;
  }

  Reply Handle(const http::request<http::string_body>& req) {
    if (options.model == CameraModel::CV48) return HandleCv48(req);
    CameraRequest r = RequestHead(req);
    r.body = req.body();
    // The older model's body is plain text, so it is parsed before the lock is taken; only the
    // local `r` is touched.
    const Json body = ReadMembers(r);

    std::unique_lock lock(mutex);
    CameraAnswer answer = Record(r);
    // A failed attempt: no answer, the connection closes.
    Reply reply;
    if (answer.kind != CameraAnswer::Kind::Fail) {
      // Route changes state, so it runs only for these kinds. A login scripted to answer 500 opens
      // no session, whereas a stalled or dropped login does open one although the client gets only
      // half the answer.
      const std::string normal = answer.kind == CameraAnswer::Kind::Normal || answer.kind == CameraAnswer::Kind::Stall ||
                                         answer.kind == CameraAnswer::Kind::Drop
                                     ? Route(r, body).dump()
                                     : std::string();
      switch (answer.kind) {
        case CameraAnswer::Kind::Fail:
        // The newer model's faults: the older one answers as usual.
        case CameraAnswer::Kind::BadPadding:
        case CameraAnswer::Kind::Short:
        case CameraAnswer::Kind::NoResultCode:
        case CameraAnswer::Kind::Normal: reply.bytes = BuildAnswer(200, normal); break;
        case CameraAnswer::Kind::Status:
          reply.bytes = BuildAnswer(answer.status, R"({"ResultCode":-1,"ResultStr":"Error"})");
          break;
        case CameraAnswer::Kind::NotJson: reply.bytes = BuildAnswer(200, "<html>busy</html>"); break;
        case CameraAnswer::Kind::NotObject: reply.bytes = BuildAnswer(200, "[1,2,3]"); break;
        case CameraAnswer::Kind::Body: reply.bytes = BuildAnswer(200, answer.text); break;
        case CameraAnswer::Kind::Stall:
          // Same bytes as for Drop; what differs is `after`, which asks for the connection to stay
          // open instead of being closed.
          reply.bytes = BuildAnswer(200, normal, normal.size() / 2, {});
          reply.after = Reply::After::Stall;
          ++stalled;
          break;
        case CameraAnswer::Kind::Drop: reply.bytes = BuildAnswer(200, normal, normal.size() / 2, {}); break;
        case CameraAnswer::Kind::Redirect:
          // A redirect has an empty body with Content-Length 0; its target travels in the Location
          // header.
          reply.bytes = BuildAnswer(answer.status, "", 0, {{"Location", answer.text}});
          break;
        case CameraAnswer::Kind::Huge: {
          // The filler alone is 2 << 20 = 2,097,152 characters, so the body is slightly larger
          // than 2 MiB. It is valid JSON with result code 0, so its size is the only thing unusual
          // about it.
          const std::string huge =
              R"({"ResultCode":0,"ResultStr":")" + std::string(2u << 20, 'x') + R"("})";
          reply.bytes = BuildAnswer(200, huge);
          break;
        }
      }
    }
    lock.unlock();
    changed.notify_all();
    return reply;
  }
};

namespace {

namespace websocket = boost::beast::websocket;

// One upgrade-status channel: the question, the session check, the scripted texts.
template <class Stream>
class UpgradeChannelSession : public std::enable_shared_from_this<UpgradeChannelSession<Stream>> {
 public:
  // The object must be held by a shared_ptr, as each handler captures one. It lives as long as an
  // operation is pending and ends when a handler returns without starting another.
  UpgradeChannelSession(CameraSim::Impl& owner, Stream stream) : owner_(owner), ws_(std::move(stream)) {}

  void Start(http::request<http::string_body> request) {
    // The HTTP session has already read the upgrade request, so it is passed in and not read from
    // the stream again.
    ws_.async_accept(request, [self = this->shared_from_this()](const beast::error_code& ec) {
      if (ec) return;
      // Fetched after the handshake, so that a failed one neither counts as a channel nor uses up
      // a script.
      self->script_ = self->owner_.OnChannel();
      self->Write("Upgrade status", [self] { self->ReadAnswer(); });
    });
  }

 private:
  void Write(std::string text, std::function<void()> then) {
    // async_write does not copy its buffer, so the text has to live in a member until the write
    // completes. This allows one write at a time; the next starts from `then`, which runs only
    // after success.
    text_ = std::move(text);
    ws_.text(true);
    ws_.async_write(asio::buffer(text_), [self = this->shared_from_this(), then](const beast::error_code& ec, size_t) {
      if (!ec) then();
    });
  }

  void ReadAnswer() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
      if (ec) return;
      const std::string answer = beast::buffers_to_string(self->buffer_.data());
      // async_read appends to the buffer. Without this the next message would arrive with the old
      // one still in front of it.
      self->buffer_.consume(self->buffer_.size());
      if (!self->owner_.OnChannelAnswer(answer)) return self->Drop();
      self->SendNext();
    });
  }

  // Sends one text per completed write. With texts "a", "b" and `drop` set, the client gets a,
  // then b, and then loses the connection.
  void SendNext() {
    if (next_ < script_.texts.size()) {
      Write(script_.texts[next_++], [self = this->shared_from_this()] { self->SendNext(); });
      return;
    }
    if (script_.drop) return Drop();
    WaitForClient();
  }

  // The pending read keeps the session alive and notices when the client goes away. Messages that
  // arrive meanwhile are discarded.
  void WaitForClient() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
      self->buffer_.consume(self->buffer_.size());
      if (!ec) self->WaitForClient();
    });
  }

  // Closes the TCP socket directly without a websocket close frame, so the client sees a lost
  // connection and no orderly end. Errors are ignored because the peer may already be gone.
  void Drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  CameraSim::Impl& owner_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  UpgradeChannelScript script_;
  // Index of the next entry of `script_.texts` to send.
  size_t next_ = 0;
  std::string text_;
};

}  // namespace

// Defined here and not inside Impl because it needs the complete UpgradeChannelSession, which in
// turn uses Impl.
template <class Stream>
void CameraSim::Impl::TakeOver(Stream&& stream, http::request<http::string_body> request) {
  // A deadline still set on the stream would otherwise cut off a channel that is idle while it
  // waits for the client.
  beast::get_lowest_layer(stream).expires_never();
  std::make_shared<UpgradeChannelSession<std::decay_t<Stream>>>(*this, std::move(stream))->Start(std::move(request));
}

// Does not throw when the certificates or the port fail: the message goes to `error`, `port` stays
// 0 and no thread is started, so callers have to check Listening().
CameraSim::CameraSim(CameraSimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& d = *impl_;
  d.version = d.options.parameters_version;
  try {
    if (d.options.https) {
      d.tls.emplace(ssl::context::tls_server);
      d.tls->use_certificate_chain_file(d.options.certificate_file);
      d.tls->use_private_key_file(d.options.key_file, ssl::context::pem);
    }
    d.port = ListenOnLoopback(d.acceptor, d.options.bind_address.c_str());
  } catch (const std::exception& e) {
    d.error = e.what();
    return;
  }
  // Must come before the thread starts: io.run() returns at once when there is no pending work,
  // and nothing would then be served.
  d.Accept();
  d.thread = std::thread([&d] { d.io.run(); });
}

CameraSim::~CameraSim() {
  // Stop first, then join, so that no handler still runs when the Impl is destroyed. After a
  // failed setup there is no thread, hence the joinable() test.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool CameraSim::Listening() const { return impl_->port != 0; }
std::string CameraSim::Error() const { return impl_->error; }
uint16_t CameraSim::Port() const { return impl_->port; }

// Adds to answers still waiting for the path and does not replace them. The path must come without
// a query string, as request paths are cut at the '?'.
void CameraSim::Script(const std::string& path, std::vector<CameraAnswer> answers) {
  std::lock_guard lock(impl_->mutex);
  auto& queue = impl_->scripts[path];
  for (auto& answer : answers) queue.push_back(std::move(answer));
}

void CameraSim::FailAttempts(const std::string& path, int count) {
  // The lower bound of 0 matters: a negative count cast to size_t would become an enormous vector
  // size.
  Script(path, std::vector<CameraAnswer>(static_cast<size_t>(std::max(count, 0)), CameraAnswer::Fail()));
}

std::map<std::string, std::string> CameraSim::Parameters() const {
  std::lock_guard lock(impl_->mutex);
  std::map<std::string, std::string> out;
  // Values are JSON text, so a string keeps its quotes: the number 80 reads as 80, the string as
  // "80" with the quotation marks.
  for (const auto& [name, value] : impl_->parameters) out[name] = value.dump();
  return out;
}

// Takes JSON text, so a string value must bring its own quotes. The parameters version does not
// change with it.
void CameraSim::SetParameter(const std::string& name, const std::string& jsonValue) {
  std::lock_guard lock(impl_->mutex);
  const Json value = Json::parse(jsonValue, nullptr, false);
  for (auto& [key, held] : impl_->parameters) {
    if (key == name) {
      held = value;
      return;
    }
  }
  impl_->parameters.emplace_back(name, value);
}

void CameraSim::SetUPnPStatuses(std::vector<std::string> statuses) {
  std::lock_guard lock(impl_->mutex);
  // Replaces statuses still waiting, unlike Script. An empty list ends the sequence, and the store
  // keeps the value reported last.
  impl_->upnp_statuses.assign(statuses.begin(), statuses.end());
}

std::string CameraSim::OpenSession() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->open_session;
}

std::string CameraSim::Config() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->config.dump();
}

// Gives the raw key bytes, not the Base64 form the client received.
std::string CameraSim::SessionKeyOf(const std::string& id) const {
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->sessions.find(id);
  return it == impl_->sessions.end() ? std::string() : it->second;
}

size_t CameraSim::Sessions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sessions.size();
}

std::string CameraSim::UpgradeUrl() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrade_url;
}

// Appends to the queue. If an earlier script A is the only one left and B is added, the next
// channel still gets A, and the one after it B.
void CameraSim::ScriptUpgradeChannels(std::vector<UpgradeChannelScript> scripts) {
  std::lock_guard lock(impl_->mutex);
  for (auto& script : scripts) impl_->channel_scripts.push_back(std::move(script));
}

std::vector<std::string> CameraSim::UpgradeChannelAnswers() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->channel_answers;
}

size_t CameraSim::UpgradeChannels() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->channels;
}

// The condition is tested before waiting, so it returns at once if the count was reached earlier.
// Counts run from construction and are not reset; false means that the timeout passed first.
bool CameraSim::WaitForUpgradeChannels(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->channels >= count; });
}

// Returns a copy, so the caller can go through it without the lock while further requests arrive.
std::vector<CameraRequest> CameraSim::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<CameraRequest> CameraSim::RequestsTo(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<CameraRequest> out;
  for (const auto& r : impl_->requests) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

size_t CameraSim::Connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

bool CameraSim::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // The handlers signal after routing and release the lock only then, so the effects of the
  // counted requests are visible once this returns true. The client may not have received the
  // answer yet.
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

bool CameraSim::WaitForStalled(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->stalled >= count; });
}

bool CameraSim::WaitForStalledClosed(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->stalled_closed >= count; });
}

}  // namespace peers
