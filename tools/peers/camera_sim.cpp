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
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

namespace peers {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using Json = nlohmann::ordered_json;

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
    default: return "Status";
  }
}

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

}  // namespace

struct CameraSim::Impl {
  explicit Impl(CameraSimOptions o) : options(std::move(o)) {
    for (auto& [name, value] : FactoryParameters()) parameters.emplace_back(name, value);
  }

  CameraSimOptions options;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<ssl::context> tls;
  std::thread thread;
  uint16_t port = 0;
  std::string error;

  // Shared with the test's thread; guarded by `mutex`.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, std::deque<CameraAnswer>> scripts;
  std::vector<CameraRequest> requests;
  std::vector<std::pair<std::string, Json>> parameters;
  std::string open_session;
  std::deque<std::string> upnp_statuses;
  int64_t version = 0;
  size_t connections = 0;
  size_t stalled = 0;
  size_t stalled_closed = 0;

  void Accept() { http_peer::AcceptLoop(acceptor, tls, *this); }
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

  Json ParameterList() const {
    Json list = Json::array();
    for (const auto& [name, value] : parameters) list.push_back({{"ParamName", name}, {"ParamValue", value}});
    return list;
  }

  // The camera's own answer (guarded by `mutex`).
  Json Route(const CameraRequest& r, const Json& body) {
    auto text = [&](const char* key) {
      if (body.is_object() && body.contains(key) && body[key].is_string()) return body[key].get<std::string>();
      return std::string();
    };
    const bool session_ok = !open_session.empty() && text("SessionKey") == open_session;
    const Json invalid_session = {{"ResultCode", -3}, {"ResultStr", "Invalid session"}};
    if (r.path == "/app/pingstatus") {
      if (text("DeveloperKey") != options.developer_key) return {{"ResultCode", -2}, {"ResultStr", "Invalid key"}};
      if (options.ping_result == kCameraRegistrationPending) {
        Json answer = {{"ResultCode", options.ping_result}, {"ResultStr", "Waiting for registration"}};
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
      open_session = options.session_key;
      return {{"ResultCode", 0},
              {"ResultStr", "Login successful"},
              {"sessionKey", open_session},
              {"ServerParametersVersion", version},
              {"AreaId", options.area_id}};
    }
    if (!session_ok) return invalid_session;
    if (r.path == "/app/logout") {
      open_session.clear();
      return {{"ResultCode", 0}, {"ResultStr", "Logout successful"}};
    }
    if (r.path == "/app/sessionexists") return {{"ResultCode", 0}, {"ResultStr", "Session exists"}};
    if (r.path == "/app/getstatus") return {{"ResultCode", 0}, {"ResultStr", "Get status request successful"}};
    if (r.path == "/app/getserverparams") {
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
          if (!item.is_object() || !item.contains("ParamName") || !item["ParamName"].is_string()) continue;
          const std::string name = item["ParamName"].get<std::string>();
          bool found = false;
          for (auto& [key, value] : parameters) {
            if (key == name) {
              value = item.value("ParamValue", Json());
              found = true;
            }
          }
          if (!found) parameters.emplace_back(name, item.value("ParamValue", Json()));
        }
      }
      if (body.contains("ServerParametersVersion") && body["ServerParametersVersion"].is_number_integer())
        version = body["ServerParametersVersion"].get<int64_t>();
      return {{"ResultCode", 0}, {"ResultStr", "Configuration saved"}};
    }
    if (r.path == "/app/initreceiverregistration")
      return {{"ResultCode", options.registration_result}, {"ResultStr", options.registration_result_text}};
    return {{"ResultCode", -1}, {"ResultStr", "Unknown request"}};
  }

  Reply Handle(const http::request<http::string_body>& req) {
    CameraRequest r;
    const std::string target(req.target());
    r.path = target.substr(0, target.find('?'));
    for (const auto& field : req) r.headers[LowerText(std::string(field.name_string()))] = std::string(field.value());
    r.body = req.body();
    const Json body = Json::parse(r.body, nullptr, false);
    if (body.is_object()) {
      for (auto it = body.begin(); it != body.end(); ++it)
        r.members.emplace_back(it.key(), it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
    }

    std::unique_lock lock(mutex);
    requests.push_back(r);
    CameraAnswer answer;
    auto script = scripts.find(r.path);
    if (script != scripts.end() && !script->second.empty()) {
      answer = std::move(script->second.front());
      script->second.pop_front();
    }
    // A failed attempt: no answer, the connection closes.
    Reply reply;
    if (answer.kind != CameraAnswer::Kind::Fail) {
      const std::string normal = answer.kind == CameraAnswer::Kind::Normal || answer.kind == CameraAnswer::Kind::Stall ||
                                         answer.kind == CameraAnswer::Kind::Drop
                                     ? Route(r, body).dump()
                                     : std::string();
      switch (answer.kind) {
        case CameraAnswer::Kind::Fail:
        case CameraAnswer::Kind::Normal: reply.bytes = BuildAnswer(200, normal); break;
        case CameraAnswer::Kind::Status:
          reply.bytes = BuildAnswer(answer.status, R"({"ResultCode":-1,"ResultStr":"Error"})");
          break;
        case CameraAnswer::Kind::NotJson: reply.bytes = BuildAnswer(200, "<html>busy</html>"); break;
        case CameraAnswer::Kind::NotObject: reply.bytes = BuildAnswer(200, "[1,2,3]"); break;
        case CameraAnswer::Kind::Body: reply.bytes = BuildAnswer(200, answer.text); break;
        case CameraAnswer::Kind::Stall:
          reply.bytes = BuildAnswer(200, normal, normal.size() / 2, {});
          reply.after = Reply::After::Stall;
          ++stalled;
          break;
        case CameraAnswer::Kind::Drop: reply.bytes = BuildAnswer(200, normal, normal.size() / 2, {}); break;
        case CameraAnswer::Kind::Redirect:
          reply.bytes = BuildAnswer(answer.status, "", 0, {{"Location", answer.text}});
          break;
        case CameraAnswer::Kind::Huge: {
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
  d.Accept();
  d.thread = std::thread([&d] { d.io.run(); });
}

CameraSim::~CameraSim() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool CameraSim::Listening() const { return impl_->port != 0; }
std::string CameraSim::Error() const { return impl_->error; }
uint16_t CameraSim::Port() const { return impl_->port; }

void CameraSim::Script(const std::string& path, std::vector<CameraAnswer> answers) {
  std::lock_guard lock(impl_->mutex);
  auto& queue = impl_->scripts[path];
  for (auto& answer : answers) queue.push_back(std::move(answer));
}

void CameraSim::FailAttempts(const std::string& path, int count) {
  Script(path, std::vector<CameraAnswer>(static_cast<size_t>(std::max(count, 0)), CameraAnswer::Fail()));
}

std::map<std::string, std::string> CameraSim::Parameters() const {
  std::lock_guard lock(impl_->mutex);
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : impl_->parameters) out[name] = value.dump();
  return out;
}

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
  impl_->upnp_statuses.assign(statuses.begin(), statuses.end());
}

std::string CameraSim::OpenSession() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->open_session;
}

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
