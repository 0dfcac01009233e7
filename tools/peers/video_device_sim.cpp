/*
 * Plays the device on loopback from one I/O thread, while a test's thread scripts and watches it.
 * Impl::Handle records each request, takes the next scripted answer for its path, asks Route what
 * the device would say, and merges the two into a Reply: raw bytes plus what follows them (a rest,
 * a drop or a stall). One mutex guards the files, scripts, requests and stall counters shared by
 * both threads; a condition variable wakes the WaitFor calls. An accept must be pending before the
 * thread starts, and the thread is joined before Impl is destroyed.
 */
#include "tools/peers/video_device_sim.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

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

// POSIX leaves this declaration to the program; MakeTestCertificate passes it on so that the
// openssl child inherits the environment.
extern char** environ;

namespace peers {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;

VideoDeviceAnswer VideoDeviceAnswer::Normal(std::vector<std::pair<std::string, std::string>> headers) {
  VideoDeviceAnswer a;
  a.headers = std::move(headers);
  return a;
}
VideoDeviceAnswer VideoDeviceAnswer::Status(int status, std::string body) {
  VideoDeviceAnswer a;
  a.kind = Kind::Status;
  a.status = status;
  a.body = std::move(body);
  return a;
}
VideoDeviceAnswer VideoDeviceAnswer::Body(std::string body) {
  VideoDeviceAnswer a;
  a.kind = Kind::Body;
  a.body = std::move(body);
  return a;
}
// The count is not checked here. Handle limits it to the length of the normal body, which is not
// known until the request arrives.
VideoDeviceAnswer VideoDeviceAnswer::DropAfter(size_t bytes) {
  VideoDeviceAnswer a;
  a.kind = Kind::Drop;
  a.body_bytes_sent = bytes;
  return a;
}
VideoDeviceAnswer VideoDeviceAnswer::StallAfter(size_t bytes) {
  VideoDeviceAnswer a;
  a.kind = Kind::Stall;
  a.body_bytes_sent = bytes;
  return a;
}
// The pause travels in `delay`, but Handle treats it differently for this kind: the first bytes go
// out at once and the wait comes before the rest.
VideoDeviceAnswer VideoDeviceAnswer::PauseAfter(size_t bytes, std::chrono::milliseconds pause) {
  VideoDeviceAnswer a;
  a.kind = Kind::Pause;
  a.body_bytes_sent = bytes;
  a.delay = pause;
  return a;
}

// The kind stays Normal, so Handle sends the device's own answer and just holds it back.
VideoDeviceAnswer VideoDeviceAnswer::Delayed(std::chrono::milliseconds delay) {
  VideoDeviceAnswer a;
  a.delay = delay;
  return a;
}

VideoDeviceAnswer VideoDeviceAnswer::Redirect(std::string location, int status) {
  VideoDeviceAnswer a;
  a.kind = Kind::Redirect;
  a.status = status;
  a.location = std::move(location);
  return a;
}

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a signed char above 0x7F would give.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Turns "a%2Fb" into "a/b". A '%' without two hex digits after it, as in "50%" or "%4", is copied
// unchanged, and so is '+', which does not become a space.
std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The same call enciphers and deciphers, since XOR undoes itself. The key repeats: with a
// three-byte key, data byte 3 meets key byte 0 again. The early return for an empty key also
// avoids a modulo by zero.
std::string Xor(std::string data, const std::string& key) {
  if (key.empty()) return data;
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(data[i] ^ key[i % key.size()]);
  return data;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

using Reply = http_peer::Reply;

}  // namespace

// The acceptor is built from `io`, so `io` must stay declared before it: members are constructed
// in this order and destroyed in reverse.
struct VideoDeviceSim::Impl {
  explicit Impl(VideoDeviceOptions o) : options(std::move(o)) {}

  VideoDeviceOptions options;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  // Stays empty for plain HTTP; the constructor fills it when `https` is set.
  std::optional<ssl::context> tls;
  std::thread thread;
  // Remains 0 until the listener is up, which is what Listening() tests.
  uint16_t port = 0;
  std::string error;

  // Shared with the test's thread; guarded by `mutex`.
  mutable std::mutex mutex;
  // Mutable, like the mutex, so that the const WaitFor calls can wait on it.
  mutable std::condition_variable changed;
  // A vector rather than a map, because the item list must keep the order of the AddFile calls.
  std::vector<std::pair<std::string, std::string>> files;
  std::map<std::string, std::deque<VideoDeviceAnswer>> scripts;
  std::vector<VideoDeviceRequest> requests;
  size_t stalled = 0;
  size_t stalled_closed = 0;

  void Accept() { http_peer::AcceptLoop(acceptor, tls, *this); }
  void OnAccepted() {}
  void OnStallClosed() {
    {
      std::lock_guard lock(mutex);
      ++stalled_closed;
    }
    // Notified after the lock is released, so that a woken waiter does not block on the mutex at
    // once.
    changed.notify_all();
  }

  // Content-Length states the full body size even when fewer bytes are written. A 100-byte body
  // with `body_bytes` 40 announces 100 and carries 40, which lets the client notice that a dropped
  // or stalled answer is incomplete.
  static std::string Build(int status, const std::string& content_type, const std::string& body,
                           const std::vector<std::pair<std::string, std::string>>& headers, size_t body_bytes) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (!content_type.empty()) out += "Content-Type: " + content_type + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += body.substr(0, body_bytes);
    return out;
  }

  static std::string JsonText(const Json& js) { return js.dump(); }

  // The caller must hold the mutex. If a name was added twice, the first file is served.
  std::optional<std::string> FileBytes(const std::string& name) const {
    for (const auto& [file, bytes] : files) {
      if (file == name) return bytes;
    }
    return std::nullopt;
  }

  // The device's own answer to a request: status, content type, body, extra headers.
  struct Normal {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };

  // Works out the answer without changing any state; Handle calls it with the mutex held, which
  // protects `files`. Device-level refusals keep HTTP status 200 and put a negative ResultCode in
  // the body, or in a header for enciphered streams. A request that matches no branch gets 404.
  Normal Route(const VideoDeviceRequest& r) const {
    Normal n;
    // With exceptions off, an empty or malformed body gives a discarded value. It is not an
    // object, so `text` returns an empty string for every key instead of failing.
    const Json body = Json::parse(r.body, nullptr, false);
    auto text = [&](const char* key) {
      if (body.is_object() && body.contains(key) && body[key].is_string()) return body[key].get<std::string>();
      return std::string();
    };
    const Json invalid_session = {{"ResultCode", -3}, {"ResultStr", "Invalid session"}};
    const std::string& key = options.session_key;

    // A missing or non-string field reads as empty, so it is refused unless the option it is
    // compared with is empty too.
    if (r.path == "/app/login") {
      if (text("DeveloperKey") == options.developer_key && text("ServerPassword") == options.server_password &&
          text("UserCode") == options.user_code) {
        n.body = JsonText({{"ResultCode", 0}, {"sessionKey", key}, {"ResultStr", "OK"}});
      } else {
        n.body = JsonText({{"ResultCode", -2}, {"ResultStr", "Invalid credentials"}});
      }
      return n;
    }
    if (r.path == "/app/logout") {
      n.body = JsonText(text("SessionKey") == key ? Json{{"ResultCode", 0}, {"ResultStr", "OK"}} : invalid_session);
      return n;
    }
    if (r.path == "/fil/getitemlist") {
      if (text("SessionKey") != key) {
        n.body = JsonText(invalid_session);
        return n;
      }
      // Made an array explicitly so that an empty list is written as [] and not as null.
      Json items = Json::array();
      // A missing or non-integer ItemsCount counts as 0 and gives an empty list. The limit is
      // tested before each item is added: with three files and ItemsCount 2, the first two are
      // listed.
      int64_t wanted = body.is_object() && body.contains("ItemsCount") && body["ItemsCount"].is_number_integer()
                           ? body["ItemsCount"].get<int64_t>()
                           : 0;
      for (const auto& [name, bytes] : files) {
        if (static_cast<int64_t>(items.size()) >= wanted) break;
        items.push_back({{"Downloadable", true}, {"Size", bytes.size()}, {"Name", name}});
      }
      n.body = JsonText({{"ResultCode", 0}, {"Items", items}});
      return n;
    }
    // The Url is fixed text, not taken from the options. A test that replaces `vod_paths` must
    // keep "/vod/play" in it if its client is to follow this answer.
    if (r.path == "/fil/playback") {
      n.body = JsonText(text("SessionKey") == key
                            ? Json{{"ResultCode", 0x20700000}, {"ResultStr", "OK"}, {"Url", "/vod/play"}}
                            : invalid_session);
      return n;
    }
    if (r.path == "/fil/downloaditem" || r.path == options.download_path) {
      const bool is_get = r.method == "GET";
      const auto query = [&](const char* k) {
        const auto it = r.query.find(k);
        return it == r.query.end() ? std::string() : it->second;
      };
      // A GET carries the session in the query, other methods in the JSON body. The file name
      // follows the same split on the download path, whereas "/fil/downloaditem" reads ItemId from
      // the body whatever the method.
      const std::string session = is_get ? query("sid") : text("SessionKey");
      const std::string name = r.path == "/fil/downloaditem" ? text("ItemId") : is_get ? query("filename") : text("FileName");
      if (session != key) {
        n.body = JsonText(invalid_session);
        return n;
      }
      const auto bytes = FileBytes(name);
      if (!bytes) {
        n.body = JsonText({{"ResultCode", -4}, {"ResultStr", "File not found"}});
        return n;
      }
      // The content type changes only once the file is found, so the refusals above still go out
      // as JSON and a client can tell them from file data.
      n.content_type = "application/octet-stream";
      n.body = *bytes;
      return n;
    }
    for (const std::string& vod : options.vod_paths) {
      if (r.path != vod) continue;
      const auto sid = r.headers.find("session-id");
      // The session-id header is what marks a POST as enciphered; without it the body is read as
      // plain JSON below. Handle has put header names in lower case, so this lookup works for any
      // spelling.
      if (r.method == "POST" && sid != r.headers.end()) {  // enciphered
        // The deciphered body must be exactly "{}". With the default key "k3y" that is the two
        // bytes 0x10 0x4E: '{' (0x7B) XOR 'k' (0x6B), and '}' (0x7D) XOR '3' (0x33).
        const std::string plain = Xor(r.body, options.stream_cipher_key);
        n.content_type = "application/octet-stream";
        if (sid->second != key || plain != "{}") {
          n.headers = {{"result-code", "-3"}, {"result-message", "Invalid session"}};
          return n;
        }
        n.headers = {{"result-code", "0"}, {"result-message", "OK"}};
        n.body = Xor(options.playlist, options.stream_cipher_key);
        return n;
      }
      std::string session;
      if (r.method == "GET") {
        const auto it = r.query.find("sid");
        if (it != r.query.end()) session = it->second;
      } else {
        session = text("SessionKey");
        // A stop request is answered before the session is compared, so it succeeds with any
        // session key.
        if (body.is_object() && body.value("Action", 0) == 2) {
          n.body = JsonText({{"ResultCode", 0}, {"ResultStr", "Stopped"}});
          return n;
        }
      }
      if (session != key) {
        n.body = JsonText(invalid_session);
        return n;
      }
      n.content_type = "application/vnd.apple.mpegurl";
      n.body = options.playlist;
      return n;
    }
    // No session is asked for here or for the segments below. A POST to either falls through to
    // the 404.
    if (r.path == options.variant_path && r.method != "POST") {
      n.content_type = "application/vnd.apple.mpegurl";
      n.body = options.variant_playlist;
      return n;
    }
    if (const auto segment = options.segments.find(r.path); segment != options.segments.end() && r.method != "POST") {
      n.content_type = "video/mp2t";
      n.body = segment->second;
      return n;
    }
    n.status = 404;
    n.body = JsonText({{"ResultCode", -1}, {"ResultStr", "Not found"}});
    return n;
  }

  // Splits the request into its parts, then chooses the answer under the lock. The Reply describes
  // what to send and when; nothing is written here.
  Reply Handle(const http::request<http::string_body>& req) {
    VideoDeviceRequest r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    const size_t q = r.target.find('?');
    r.path = r.target.substr(0, q);
    if (q != std::string::npos) {
      std::string_view rest = std::string_view(r.target).substr(q + 1);
      // Each turn takes one pair up to the next '&'. "sid=SK-0001&guid" gives sid "SK-0001" and
      // guid with an empty value. Splitting comes before decoding, so an encoded %26 or %3D stays
      // inside its value. A repeated name keeps its last value.
      while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const size_t eq = pair.find('=');
        r.query[PercentDecode(pair.substr(0, eq))] =
            eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
      }
    }
    // A header that occurs more than once keeps its last value.
    for (const auto& field : req) r.headers[Lower(std::string(field.name_string()))] = std::string(field.value());
    r.body = req.body();

    // One lock covers recording the request, taking its scripted answer and reading the files, so
    // a Script or AddFile call falls wholly before or after this request.
    std::unique_lock lock(mutex);
    requests.push_back(r);
    VideoDeviceAnswer answer;
    auto script = scripts.find(r.path);
    // Scripts are looked up by path without the query. When the queue is empty or absent, the
    // default answer, of kind Normal, stands.
    if (script != scripts.end() && !script->second.empty()) {
      answer = std::move(script->second.front());
      script->second.pop_front();
    }
    // Worked out even when the script replaces it, since Drop, Stall and Pause cut this body.
    const Normal normal = Route(r);
    Reply reply;
    if (answer.kind != VideoDeviceAnswer::Kind::Pause) reply.delay = answer.delay;
    switch (answer.kind) {
      case VideoDeviceAnswer::Kind::Normal: {
        auto headers = normal.headers;
        // Scripted headers are appended, not merged: one with the name of an existing header is
        // sent as a second line.
        headers.insert(headers.end(), answer.headers.begin(), answer.headers.end());
        reply.bytes = Build(normal.status, normal.content_type, normal.body, headers, normal.body.size());
        break;
      }
      case VideoDeviceAnswer::Kind::Status:
        reply.bytes = Build(answer.status, "application/json", answer.body, answer.headers, answer.body.size());
        break;
      case VideoDeviceAnswer::Kind::Body:
        reply.bytes = Build(200, "application/json", answer.body, answer.headers, answer.body.size());
        break;
      case VideoDeviceAnswer::Kind::Drop:
      case VideoDeviceAnswer::Kind::Stall:
        // The limit lets a script ask for more than there is: DropAfter(1000) on a 60-byte body
        // sends all 60 bytes and then drops.
        reply.bytes = Build(normal.status, normal.content_type, normal.body, normal.headers,
                            std::min(answer.body_bytes_sent, normal.body.size()));
        if (answer.kind == VideoDeviceAnswer::Kind::Drop) {
          reply.after = Reply::After::Drop;
        } else {
          reply.after = Reply::After::Stall;
          // Counted when the answer is chosen, before its bytes are written, so WaitForStalled can
          // return before the client has received them.
          ++stalled;
        }
        break;
      case VideoDeviceAnswer::Kind::Pause: {
        // The body is split in two under one Content-Length. PauseAfter(10) on 25 bytes announces
        // 25, sends 10, and leaves 15 for after the pause.
        const size_t first = std::min(answer.body_bytes_sent, normal.body.size());
        reply.bytes = Build(normal.status, normal.content_type, normal.body, normal.headers, first);
        reply.rest = normal.body.substr(first);
        reply.pause = answer.delay;
        break;
      }
      case VideoDeviceAnswer::Kind::Redirect: {
        auto headers = answer.headers;
        headers.emplace_back("Location", answer.location);
        reply.bytes = Build(answer.status, "text/plain", "", headers, 0);
        break;
      }
    }
    lock.unlock();
    changed.notify_all();
    return reply;
  }
};

// A failure while loading the certificate or opening the listener is kept in `error` instead of
// being thrown. The port then stays 0 and no thread is started.
VideoDeviceSim::VideoDeviceSim(VideoDeviceOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& d = *impl_;
  try {
    if (d.options.https) {
      d.tls.emplace(ssl::context::tls_server);
      d.tls->use_certificate_chain_file(d.options.certificate_file);
      d.tls->use_private_key_file(d.options.key_file, ssl::context::pem);
    }
    if (d.options.segments.empty()) {
      // Two segments of distinct bytes, large enough to pass a relay in several pieces.
      const std::string folder = d.options.variant_path.substr(0, d.options.variant_path.rfind('/') + 1);
      // The lengths are 150000 and 150007 bytes and the seeds differ, so a mix-up of the two
      // shows. The bytes come from a fixed generator with 32-bit wraparound and are the same on
      // every run. The top byte is used because the low bits of such a generator repeat after
      // short cycles.
      for (int s = 0; s < 2; ++s) {
        std::string bytes(150000 + 7 * s, '\0');
        uint32_t x = 0x9E3779B9u + static_cast<uint32_t>(s);
        for (char& c : bytes) {
          x = x * 1664525u + 1013904223u;
          c = static_cast<char>(x >> 24);
        }
        // With the default variant path the keys are "/hls/360p_256/segment0.ts" and "segment1.ts"
        // in the same folder, which are the names the default variant playlist gives.
        d.options.segments[folder + "segment" + std::to_string(s) + ".ts"] = std::move(bytes);
      }
    }
    d.port = ListenOnLoopback(d.acceptor, d.options.bind_address.c_str());
  } catch (const std::exception& e) {
    d.error = e.what();
    return;
  }
  // Comes before the thread because io.run() returns at once when no work is pending.
  d.Accept();
  // The reference stays valid because Impl lives on the heap until the destructor has joined this
  // thread.
  d.thread = std::thread([&d] { d.io.run(); });
}

// Joining before `impl_` is released keeps handlers from running on destroyed members. After a
// failed start there is no thread, hence the joinable() test.
VideoDeviceSim::~VideoDeviceSim() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool VideoDeviceSim::Listening() const { return impl_->port != 0; }
std::string VideoDeviceSim::Error() const { return impl_->error; }
uint16_t VideoDeviceSim::Port() const { return impl_->port; }

std::string VideoDeviceSim::BaseUrl() const {
  return std::string(impl_->options.https ? "https" : "http") + "://" + impl_->options.bind_address + ":" + std::to_string(impl_->port);
}

void VideoDeviceSim::AddFile(const std::string& name, std::string bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->files.emplace_back(name, std::move(bytes));
}

// Answers are added behind those still waiting for this path; earlier ones are not replaced.
void VideoDeviceSim::Script(const std::string& path, std::vector<VideoDeviceAnswer> answers) {
  std::lock_guard lock(impl_->mutex);
  auto& queue = impl_->scripts[path];
  for (auto& answer : answers) queue.push_back(std::move(answer));
}

// Returns a copy, which stays valid while the I/O thread adds further requests.
std::vector<VideoDeviceRequest> VideoDeviceSim::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<VideoDeviceRequest> VideoDeviceSim::RequestsTo(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<VideoDeviceRequest> out;
  for (const auto& r : impl_->requests) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

// The count is a total since construction, not since this call, so it returns true at once when
// the number is already reached. False means that the time ran out.
bool VideoDeviceSim::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

bool VideoDeviceSim::WaitForStalled(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->stalled >= count; });
}

bool VideoDeviceSim::WaitForStalledClosed(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->stalled_closed >= count; });
}

bool MakeTestCertificate(const std::string& folder, const std::string& name, std::string* certificate_file,
                         std::string* key_file, std::string* error) {
  const std::string cert = folder + "/" + name + ".crt";
  const std::string key = folder + "/" + name + ".key";
  std::vector<std::string> args = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                                   "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                   "subjectAltName=IP:127.0.0.1"};
  // These pointers refer to the strings in `args`, which must not be changed or resized before the
  // spawn. The closing null ends the list, as exec requires.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The error comes back as the return value, not in errno. Where a failed exec is noticed only in
  // the child, it exits with 127, which the exit status test below catches.
  const int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = "cannot start openssl";
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait; it is then repeated, so that the child is reaped and its
  // status is real.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = "openssl failed";
    return false;
  }
  if (certificate_file) *certificate_file = cert;
  if (key_file) *key_file = key;
  return true;
}

}  // namespace peers
