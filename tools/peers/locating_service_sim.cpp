/*
 * Runs two loopback servers that answer site and module queries from tables the caller fills: a
 * line protocol over TCP, and a JSON service over HTTP or HTTPS. In the first, one thread accepts
 * a connection, reads a line, answers and closes before it accepts the next. In the second, an
 * io_context thread runs the sessions; Handle records each request, takes a queued scripted answer
 * if there is one, and lets Route work out the result. Each server guards its tables and records
 * with a mutex and signals a condition variable, so callers can wait until a request was seen.
 */
#include "tools/peers/locating_service_sim.h"

#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include "tools/peers/http_peer_session.h"
#include "tools/peers/loopback_listener.h"
#include "tools/peers/peer_errors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

namespace peers {

namespace {

// Characters past this length are read but dropped, so a longer line is cut to its first 256
// characters and still answered.
constexpr size_t kServiceMaxLine = 256;
// Applies to each byte, not to the whole line: the wait starts afresh after every character.
constexpr int kLineWaitMs = 5000;

}  // namespace

// Start sets the descriptors and the port before the thread begins, so the thread reads them
// without a lock. The members after the mutex are shared with callers and need it while the thread
// runs.
struct LocatingServiceSim::Impl {
  int listener = -1;
  int wake[2] = {-1, -1};
  uint16_t port = 0;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, std::string> sites;  // site id -> "a.b.c.d port"
  std::string scripted;
  bool silent = false;
  std::vector<std::string> lines;
  std::vector<int> silenced;  // connections kept open without an answer

  void Run() {
    for (;;) {
      pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        // A signal can interrupt poll with no event pending; waiting again keeps the server alive.
        if (errno == EINTR) continue;
        return;
      }
      // Tested before the listener, so a quit request wins over connections still waiting to be
      // accepted.
      if (fds[1].revents != 0) return;
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) Serve(fd);
      }
    }
  }

  // Handles one connection on the accepting thread, so others wait in the listen backlog
  // meanwhile. Takes ownership of fd: it is closed here, or kept in `silenced` until destruction.
  void Serve(int fd) {
    std::string line;
    for (;;) {
      pollfd in{fd, POLLIN, 0};
      // A time-out, like the end of the stream below, ends the line early. What has arrived by
      // then is recorded and answered; a client that sends nothing leaves an empty line in the
      // record.
      if (::poll(&in, 1, kLineWaitMs) != 1) break;
      char c = 0;
      if (::read(fd, &c, 1) != 1) break;
      if (c == '\n') break;
      if (c != '\r' && line.size() < kServiceMaxLine) line.push_back(c);
    }
    std::string answer;
    bool quiet = false;
    {
      std::lock_guard lock(mutex);
      lines.push_back(line);
      quiet = silent;
      // A scripted answer overrides the rules below for any line and stays in force until it is
      // replaced; an empty one brings the rules back.
      if (!scripted.empty()) {
        answer = scripted;
      } else if (line.rfind("QUERY ", 0) == 0) {
        const auto at = sites.find(line.substr(6));
        answer = at == sites.end() ? "NOSITE" : "OK " + at->second;
      } else if (line.rfind("REGISTER ", 0) == 0) {
        answer = "OK";
      } else {
        answer = "ERROR";
      }
      if (quiet) silenced.push_back(fd);
    }
    // The line is announced before the answer is written, so WaitForLines can return while the
    // client is still waiting for its answer.
    changed.notify_all();
    if (quiet) return;
    answer += "\r\n";
    (void)!::write(fd, answer.data(), answer.size());
    ::close(fd);
  }
};

LocatingServiceSim::LocatingServiceSim() : impl_(std::make_unique<Impl>()) {}

// The byte in the pipe wakes the thread from its endless poll. The join has to come before the
// closing, since the thread uses these descriptors and adds to `silenced`; after it no lock is
// needed. If Start failed there is no thread, and only the descriptors that were opened get
// closed.
LocatingServiceSim::~LocatingServiceSim() {
  Impl& m = *impl_;
  if (m.thread.joinable()) {
    const char quit = 'Q';
    (void)!::write(m.wake[1], &quit, 1);
    m.thread.join();
  }
  for (int fd : m.silenced) ::close(fd);
  for (int* fd : {&m.listener, &m.wake[0], &m.wake[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// The port in `at` is left 0, so the system picks a free one and getsockname reads it back. The
// thread starts last, once the listener and the pipe exist. Call it once per object: assigning to
// a std::thread that is still joinable terminates the program.
bool LocatingServiceSim::Start(std::string* error) {
  Impl& m = *impl_;
  m.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
  socklen_t length = sizeof at;
  if (m.listener < 0 || ::bind(m.listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(m.listener, 8) != 0 || ::getsockname(m.listener, reinterpret_cast<sockaddr*>(&at), &length) != 0 ||
      ::pipe(m.wake) != 0) {
    SetError(error, std::string("locating service: ") + std::strerror(errno));
    return false;
  }
  m.port = ntohs(at.sin_port);
  m.thread = std::thread([&m] { m.Run(); });
  return true;
}

uint16_t LocatingServiceSim::Port() const { return impl_->port; }

std::string LocatingServiceSim::Address() const { return "127.0.0.1:" + std::to_string(impl_->port); }

// Stores the text exactly as it follows "OK " in an answer. Adding the same id again replaces its
// address.
void LocatingServiceSim::AddSite(const std::string& siteId, const std::string& address, uint16_t port) {
  std::lock_guard lock(impl_->mutex);
  impl_->sites[siteId] = address + " " + std::to_string(port);
}

void LocatingServiceSim::ScriptAnswer(const std::string& line) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripted = line;
}

void LocatingServiceSim::SetSilent(bool silent) {
  std::lock_guard lock(impl_->mutex);
  impl_->silent = silent;
}

std::vector<std::string> LocatingServiceSim::Lines() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lines;
}

bool LocatingServiceSim::WaitForLines(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->lines.size() >= count; });
}

}  // namespace peers

// ---- the web face ---------------------------------------------------------------------------------

namespace peers {

namespace {

using LocatingJson = nlohmann::ordered_json;
constexpr const char* kLocatingBasePath = "/ws/v1_0/site.asmx";

// Content-Length always states the full body, while only the first `bodyBytes` bytes are appended.
// With a body of 40 and `bodyBytes` of 20, the client is told 40 and gets 20.
std::string LocatingHttpAnswer(const std::string& body, size_t bodyBytes) {
  std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  out += body.substr(0, bodyBytes);
  return out;
}

}  // namespace

// An unlisted code gives an empty text, so a scripted code outside this table is sent with an
// empty message.
std::string LocatingServiceText(int64_t code) {
  switch (code) {
    case -3: return "Invalid developer key";
    case -4: return "Invalid installer name or password";
    case -5: return "Operation not allowed";
    case -10: return "Site already registered";
    case -11: return "Site not found";
    case -20: return "Module already registered";
    case -21: return "Module not found";
    case -22: return "Module name already exists in database";
    case -30: return "Another panel serial number is assigned to this site";
    case -31: return "Missing panel serial number";
    case -32: return "Panel serial number not found";
    default: return {};
  }
}

// Returns the first match. An absent member and one holding an empty string look the same to the
// caller.
std::string LocatingWebRequest::Member(const std::string& name) const {
  for (const auto& [key, value] : members)
    if (key == name) return value;
  return {};
}

// `io` is declared before `acceptor`, which is constructed from it. The members after the mutex
// are shared between the I/O thread and the callers.
struct LocatingWebServiceSim::Impl {
  struct PanelModule {
    std::string panel, serial, ip;
    int64_t http = 0, https = 0;
  };
  struct Site {
    std::string user, id;
    std::vector<std::string> modules;
  };

  explicit Impl(LocatingWebServiceOptions o) : options(std::move(o)) {}

  LocatingWebServiceOptions options;
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor{io};
  std::optional<boost::asio::ssl::context> tls;
  std::thread thread;
  uint16_t port = 0;
  std::string error;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<PanelModule> panel_modules;
  std::map<std::string, std::string> installers;  // name -> password
  std::vector<Site> sites;
  std::vector<std::string> macs;
  std::map<std::string, std::deque<LocatingWebAnswer>> scripts;
  std::vector<LocatingWebRequest> requests;
  size_t connections = 0;
  size_t stalled = 0;

  void OnAccepted() {
    {
      std::lock_guard lock(mutex);
      ++connections;
    }
    changed.notify_all();
  }
  // `stalled` counts the stalls begun and is never lowered, so the end of one changes nothing
  // here.
  void OnStallClosed() {}

  // The service's own answer (under `mutex`); a scripted code replaces the request's result.
  LocatingJson Route(const std::string& path, const LocatingJson& body, bool scripted, int64_t scriptedCode) {
    const auto text = [](const LocatingJson& object, const char* key) {
      if (object.is_object() && object.contains(key) && object[key].is_string()) return object[key].get<std::string>();
      return std::string();
    };
    int64_t code = 0;
    // The key is judged first, and later checks run only while the code is still 0; a request with
    // both a wrong key and a wrong password therefore gets -3, not -4.
    if (text(body, "key") != options.api_key) code = -3;
    const LocatingJson user = body.is_object() && body.contains("user") ? body["user"] : LocatingJson();
    const std::string name = text(user, "username");
    // The count test comes first because operator[] would otherwise add an empty entry for an
    // unknown name.
    const bool userOk = installers.count(name) != 0 && installers[name] == text(user, "password");
    // Answered ahead of the installer check, so this request needs the key but no user.
    if (path == "/GetPanelRegisteredModules") {
      if (scripted) code = scriptedCode;
      if (code < 0) return {{"ResultCode", code}, {"ResultStr", LocatingServiceText(code)}};
      LocatingJson d = LocatingJson::array();
      if (body.contains("panelSerialNumbers") && body["panelSerialNumbers"].is_array()) {
        for (const auto& serial : body["panelSerialNumbers"]) {
          if (!serial.is_string()) continue;
          // Each serial asked for gets its own entry, in request order; one without modules has an
          // empty list, and values that are not strings are skipped.
          LocatingJson modules = LocatingJson::array();
          for (const PanelModule& m : panel_modules) {
            if (m.panel == serial.get<std::string>())
              modules.push_back({{"SerialNumber", m.serial}, {"IpAddress", m.ip}, {"HttpPort", m.http}, {"HttpsPort", m.https}});
          }
          d.push_back({{"PanelSerialNumber", serial}, {"Modules", modules}});
        }
      }
      return {{"ResultCode", 0}, {"ResultStr", "OK"}, {"d", d}};
    }
    if (code == 0 && !userOk) code = -4;
    if (path == "/UnregisterModule") {
      if (code == 0) {
        const std::string mac = text(body, "macAddress");
        // Only the first match is erased, so a MAC added twice needs two requests to disappear.
        const auto at = std::find(macs.begin(), macs.end(), mac);
        if (at == macs.end()) {
          code = -21;
        } else {
          macs.erase(at);
        }
      }
      // Applied after the removal: a scripted code changes what the client is told, not what
      // happened to the list.
      if (scripted) code = scriptedCode;
      return {{"d", {{"ResultCode", code}, {"Message", code < 0 ? LocatingServiceText(code) : "Module unregistered"}}}};
    }
    if (path == "/GetInfoInstaller") {
      if (scripted) code = scriptedCode;
      LocatingJson d = LocatingJson::array();
      // Here a failure travels as the single element of "d", whereas the panel query above reports
      // it at the top level without "d".
      if (code < 0) {
        d.push_back({{"ResultCode", code}, {"Message", LocatingServiceText(code)}});
        return {{"d", d}};
      }
      for (const Site& site : sites) {
        if (site.user != name) continue;
        LocatingJson modules = LocatingJson::array();
        for (const std::string& serial : site.modules) modules.push_back({{"SerialNumber", serial}});
        d.push_back({{"ResultCode", 0}, {"Message", "OK"}, {"ID", site.id}, {"Modules", modules}});
      }
      return {{"d", d}};
    }
    return {{"ResultCode", -5}, {"ResultStr", LocatingServiceText(-5)}};
  }

  http_peer::Reply Handle(const boost::beast::http::request<boost::beast::http::string_body>& req) {
    LocatingWebRequest r;
    std::string target(req.target());
    // Cuts the query string, then the base path: "/ws/v1_0/site.asmx/UnregisterModule?x=1" becomes
    // "/UnregisterModule", the form that Route compares and the scripts are keyed by.
    target = target.substr(0, target.find('?'));
    r.path = target.rfind(kLocatingBasePath, 0) == 0 ? target.substr(std::string(kLocatingBasePath).size()) : target;
    r.body = req.body();
    // With exceptions turned off, malformed text gives a discarded value, which is not an object;
    // the request is still recorded, with no members.
    const LocatingJson body = LocatingJson::parse(r.body, nullptr, false);
    if (body.is_object()) {
      for (auto it = body.begin(); it != body.end(); ++it)
        r.members.emplace_back(it.key(), it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
    }
    std::unique_lock lock(mutex);
    requests.push_back(r);
    LocatingWebAnswer answer;
    auto script = scripts.find(r.path);
    // Each request uses up one queued answer for its path; when none is left, the
    // default-constructed answer applies.
    if (script != scripts.end() && !script->second.empty()) {
      answer = script->second.front();
      script->second.pop_front();
    }
    http_peer::Reply reply;
    switch (answer.kind) {
      case LocatingWebAnswer::Kind::Fail: break;
      // 24 is the full length of this text (6 + 11 + 7), so the body is complete and only its
      // content is not JSON.
      case LocatingWebAnswer::Kind::NotJson: reply.bytes = LocatingHttpAnswer("<html>maintenance</html>", 24); break;
      case LocatingWebAnswer::Kind::NoD: {
        const std::string text = LocatingJson{{"ResultCode", 0}, {"ResultStr", "OK"}}.dump();
        reply.bytes = LocatingHttpAnswer(text, text.size());
        break;
      }
      case LocatingWebAnswer::Kind::Stall: {
        const std::string text = Route(r.path, body, false, 0).dump();
        // The header promises the whole text but half of it is sent, which leaves the client
        // waiting for the rest.
        reply.bytes = LocatingHttpAnswer(text, text.size() / 2);
        reply.after = http_peer::Reply::After::Stall;
        ++stalled;
        break;
      }
      case LocatingWebAnswer::Kind::Normal:
      case LocatingWebAnswer::Kind::ResultCode: {
        const std::string text =
            Route(r.path, body, answer.kind == LocatingWebAnswer::Kind::ResultCode, answer.code).dump();
        reply.bytes = LocatingHttpAnswer(text, text.size());
        break;
      }
    }
    lock.unlock();
    changed.notify_all();
    return reply;
  }
};

// A failure to load the certificate or to listen is kept in `error` instead of thrown; the port
// then stays 0, which Listening reports, and no thread is started.
LocatingWebServiceSim::LocatingWebServiceSim(LocatingWebServiceOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& d = *impl_;
  try {
    if (d.options.https) {
      d.tls.emplace(boost::asio::ssl::context::tls_server);
      d.tls->use_certificate_chain_file(d.options.certificate_file);
      d.tls->use_private_key_file(d.options.key_file, boost::asio::ssl::context::pem);
    }
    d.port = ListenOnLoopback(d.acceptor);
  } catch (const std::exception& e) {
    d.error = e.what();
    return;
  }
  // The loop is set up before the thread starts because run() returns as soon as the context has
  // no work.
  http_peer::AcceptLoop(d.acceptor, d.tls, d);
  d.thread = std::thread([&d] { d.io.run(); });
}

// The thread holds a reference to Impl, so it must be joined before the members go away. Stopping
// the context ends run() even with connections still open.
LocatingWebServiceSim::~LocatingWebServiceSim() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool LocatingWebServiceSim::Listening() const { return impl_->port != 0; }
std::string LocatingWebServiceSim::Error() const { return impl_->error; }
uint16_t LocatingWebServiceSim::Port() const { return impl_->port; }
std::string LocatingWebServiceSim::Host() const { return "127.0.0.1:" + std::to_string(impl_->port); }

void LocatingWebServiceSim::AddPanelModule(const std::string& panelSerial, const std::string& moduleSerial,
                                           const std::string& ipAddress, int64_t httpPort, int64_t httpsPort) {
  std::lock_guard lock(impl_->mutex);
  impl_->panel_modules.push_back({panelSerial, moduleSerial, ipAddress, httpPort, httpsPort});
}

void LocatingWebServiceSim::AddInstaller(const std::string& username, const std::string& password) {
  std::lock_guard lock(impl_->mutex);
  impl_->installers[username] = password;
}

// Sites are appended without a check for duplicates; the same id added twice is listed twice for
// that user.
void LocatingWebServiceSim::AddSite(const std::string& username, const std::string& siteId,
                                    std::vector<std::string> moduleSerials) {
  std::lock_guard lock(impl_->mutex);
  impl_->sites.push_back({username, siteId, std::move(moduleSerials)});
}

void LocatingWebServiceSim::AddRegisteredMac(const std::string& mac) {
  std::lock_guard lock(impl_->mutex);
  impl_->macs.push_back(mac);
}

std::vector<std::string> LocatingWebServiceSim::RegisteredMacs() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->macs;
}

// Adds to the answers still queued for the path and does not replace them. The path is given
// without the base path, such as "/GetInfoInstaller".
void LocatingWebServiceSim::Script(const std::string& path, std::vector<LocatingWebAnswer> answers) {
  std::lock_guard lock(impl_->mutex);
  for (auto& answer : answers) impl_->scripts[path].push_back(answer);
}

std::vector<LocatingWebRequest> LocatingWebServiceSim::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

size_t LocatingWebServiceSim::Connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

// Counts all requests since construction, not those since the call; returns false if the count is
// not reached in time.
bool LocatingWebServiceSim::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

// True once the stalled reply has been prepared, which can be before its bytes reach the client.
bool LocatingWebServiceSim::WaitForStalled(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->stalled >= count; });
}

}  // namespace peers
