/*
 * Relays HTTP between a player and video devices that a supplied rule knows, on one thread of its
 * own. The server accepts a socket and hands it to a connection object, which reads one request
 * head, checks method and target, connects to the device and then either relays a single answer
 * chunk by chunk or pumps bytes both ways for CONNECT. Connections keep themselves alive through
 * their pending handlers and share the rule and a counter with the server. Stop must end the
 * thread before anything the rule reads is freed; ConnectVideoProxy arranges this through the data
 * module's slots.
 */
#include "receiver/cms/video/video_proxy.h"

#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "common/records/account_text.h"
#include "foundation/helpers.h"
#include "receiver/cms/video/video_event_finder.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace proxy_asio = boost::asio;
namespace proxy_beast = boost::beast;
namespace proxy_http = boost::beast::http;
using proxy_tcp = boost::asio::ip::tcp;

namespace {

// The view refers to the same characters without copying them, so it is valid only as long as the
// message that holds them.
std::string_view ProxyView(proxy_beast::string_view Text) { return {Text.data(), Text.size()}; }

// Folds ASCII letters only, by adding 32 ('A' is 65, 'a' is 97), so the result does not depend on
// the locale.
bool ProxyIEquals(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    const char a = (A[i] >= 'A' && A[i] <= 'Z') ? static_cast<char>(A[i] + 32) : A[i];
    const char b = (B[i] >= 'A' && B[i] <= 'Z') ? static_cast<char>(B[i] + 32) : B[i];
    if (a != b) return false;
  }
  return true;
}

// "a.b.c.d" with four decimal parts of 0 to 255 and no leading zeros beyond a single 0.
bool ProxyDottedIPv4(std::string_view Text) {
  int parts = 0;
  size_t i = 0;
  while (true) {
    size_t start = i;
    int value = 0;
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
      value = value * 10 + (Text[i] - '0');
      // Tested for each digit, which also keeps value small: "256" fails at its third digit, and
      // "0000" at its fourth because three are already taken.
      if (value > 255 || i - start >= 3) return false;
      ++i;
    }
    // Refuses an empty part, as in "10..0.5", and a leading zero, as in "010". Some readers take
    // the latter as octal, so one text could mean two addresses.
    if (i == start || (i - start > 1 && Text[start] == '0')) return false;
    ++parts;
    // The end of the text is accepted only right after the fourth part: "10.0.5" ends with three,
    // and a dot after the fourth is refused below.
    if (i == Text.size()) return parts == 4;
    if (Text[i] != '.' || parts == 4) return false;
    ++i;
  }
}

// "a.b.c.d" or "a.b.c.d:port" into Out; DefaultPort when no port is given (0: required).
bool ProxyHostPort(std::string_view Authority, uint16_t DefaultPort, TProxyTarget& Out) {
  const size_t colon = Authority.find(':');
  const std::string_view host = Authority.substr(0, colon);
  if (!ProxyDottedIPv4(host)) return false;
  uint32_t port = DefaultPort;
  if (colon != std::string_view::npos) {
    const std::string_view digits = Authority.substr(colon + 1);
    // Five digits are at most 99999, which cannot overflow. The range check below then refuses
    // values such as 65536.
    if (digits.empty() || digits.size() > 5) return false;
    port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      port = port * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  // This also refuses a missing port when DefaultPort is 0. Out is written only after this check,
  // so a failure leaves it untouched.
  if (port < 1 || port > 65535) return false;
  Out.Address = std::string(host);
  Out.Port = static_cast<uint16_t>(port);
  return true;
}

// These headers concern one hop or are written anew: Host is set again for the device, and
// Transfer-Encoding returns when an answer is sent chunked. The prefix test covers
// Proxy-Authorization, Proxy-Connection and the like, so credentials meant for the proxy do not
// reach the device.
bool ProxyDroppedHeader(std::string_view Name) {
  static constexpr std::string_view kDropped[] = {"connection", "keep-alive", "te",      "trailer",
                                                  "transfer-encoding", "upgrade", "host"};
  for (std::string_view d : kDropped)
    if (ProxyIEquals(Name, d)) return true;
  return Name.size() >= 6 && ProxyIEquals(Name.substr(0, 6), "proxy-");
}

// The names a Connection header lists are hop-by-hop too.
void ProxyEraseHopByHop(proxy_http::fields& Fields) {
  // The names are copied before anything is erased: they are views into the Connection field, and
  // erasing during the first loop would invalidate its iterator.
  std::vector<std::string> listed;
  for (const auto& f : Fields)
    if (ProxyIEquals(ProxyView(f.name_string()), "connection"))
      for (const auto& token : proxy_http::token_list(f.value())) listed.emplace_back(token);
  for (const std::string& name : listed) Fields.erase(proxy_beast::string_view(name.data(), name.size()));
  for (auto it = Fields.begin(); it != Fields.end();)
    it = ProxyDroppedHeader(ProxyView(it->name_string())) ? Fields.erase(it) : std::next(it);
}

// Held by the server and by each connection through shared pointers, so a connection can lower the
// counter whenever it ends. The counter is atomic because the proxy's thread changes it while the
// owner's thread may read it.
struct TProxyShared {
  TKnownVideoDevice Known;
  std::atomic<int> Connections{0};
};

// One client connection and the device connection made for it. No list holds these objects: each
// pending handler keeps a shared pointer, and when a handler returns without starting another
// operation, the object and its two sockets go. All handlers run on the proxy's single thread, so
// the members need no lock.
class TProxyConnection : public std::enable_shared_from_this<TProxyConnection> {
 public:
  // The device stream uses the client's executor, so handlers of both run on the same thread.
  TProxyConnection(proxy_tcp::socket Socket, std::shared_ptr<TProxyShared> Shared)
      : FClient(std::move(Socket)), FDevice(FClient.get_executor()), FShared(std::move(Shared)) {
    ++FShared->Connections;
  }
  // The counter falls before the members close their sockets, so a client that sees the close
  // finds its place already free.
  ~TProxyConnection() { --FShared->Connections; }

  // Must be called on an object already owned by a shared pointer, since shared_from_this needs
  // one; hence it is not part of the constructor. If the head is too long, malformed or late, no
  // answer is sent: the handler drops the last pointer and the socket closes.
  void Run() {
    FRequest.emplace();
    FRequest->header_limit(TVideoProxyServer::kHeaderLimit);
    FClient.expires_after(TVideoProxyServer::kClientTimeout);
    proxy_http::async_read_header(FClient, FClientBuffer, *FRequest,
                                  [self = shared_from_this()](proxy_beast::error_code ec, size_t) {
                                    if (!ec) self->OnRequest();
                                  });
  }

 private:
  // The decision for the one request of this connection. No connection to a device is attempted
  // until method and target have passed.
  void OnRequest() {
    const auto& req = FRequest->get();
    const proxy_http::verb method = req.method();
    TProxyTarget target;
    if (method == proxy_http::verb::connect) {
      if (!ParseConnectTarget(ProxyView(req.target()), target) || !Known(target)) return Refuse(proxy_http::status::forbidden);
      return Connect(target, true);
    }
    if (method != proxy_http::verb::get && method != proxy_http::verb::head)
      return Refuse(proxy_http::status::method_not_allowed);
    if (!ParseProxyTarget(ProxyView(req.target()), target) || !Known(target)) return Refuse(proxy_http::status::forbidden);
    // GET and HEAD carry no body here; one announced would be relayed unread.
    if (!FRequest->is_done()) return Refuse(proxy_http::status::bad_request);
    FOut.method(method);
    FOut.target(target.Path);
    FOut.version(11);
    // insert keeps several fields of the same name, where set would leave only the last of them.
    for (const auto& f : req) FOut.insert(f.name_string(), f.value());
    ProxyEraseHopByHop(FOut.base());
    FOut.set(proxy_http::field::host, target.Address + ":" + std::to_string(target.Port));
    // Also after the erasing, which would remove the Connection field this writes. The device is
    // asked to close after its single answer.
    FOut.keep_alive(false);
    FHead = method == proxy_http::verb::head;
    Connect(target, false);
  }

  // An empty rule knows no device, and a rule that throws counts as a refusal. Without the catch
  // the exception would leave io_context::run on the proxy's thread and end the process.
  bool Known(const TProxyTarget& Target) const {
    try {
      return FShared->Known && FShared->Known(Target.Address, Target.Port);
    } catch (...) {
      return false;
    }
  }

  // Answers with an empty body and closes. The response is held by the handler, because
  // async_write only refers to it until the write is complete.
  void Refuse(proxy_http::status Status) {
    auto res = std::make_shared<proxy_http::response<proxy_http::string_body>>(Status, 11);
    res->keep_alive(false);
    if (Status == proxy_http::status::method_not_allowed) res->set(proxy_http::field::allow, "GET, HEAD, CONNECT");
    res->prepare_payload();
    FClient.expires_after(TVideoProxyServer::kClientTimeout);
    proxy_http::async_write(FClient, *res, [self = shared_from_this(), res](proxy_beast::error_code, size_t) {
      self->CloseBoth();
    });
  }

  // Opens the device side for both ways of relaying. The address is parsed as a literal again and
  // no name is looked up. Target is used only before this returns; the handler captures nothing of
  // it. A refused or timed-out connect gives the client 502.
  void Connect(const TProxyTarget& Target, bool Tunnel) {
    boost::system::error_code ec;
    const auto address = proxy_asio::ip::make_address_v4(Target.Address, ec);
    if (ec) return Refuse(proxy_http::status::forbidden);
    FDevice.expires_after(TVideoProxyServer::kDeviceTimeout);
    FDevice.async_connect(proxy_tcp::endpoint(address, Target.Port),
                          [self = shared_from_this(), Tunnel](proxy_beast::error_code ec) {
                            if (ec) {
                              foundation::DebugOutput("Proxy: the device cannot be reached: " + ec.message());
                              return self->Refuse(proxy_http::status::bad_gateway);
                            }
                            if (Tunnel)
                              self->StartTunnel();
                            else
                              self->SendRequest();
                          });
  }

  // FOut and the parser are members because the operations refer to them after this method has
  // returned. Until the device's header has arrived nothing was sent to the client, so each
  // failure up to here can still be answered with 502.
  void SendRequest() {
    FDevice.expires_after(TVideoProxyServer::kDeviceTimeout);
    proxy_http::async_write(FDevice, FOut, [self = shared_from_this()](proxy_beast::error_code ec, size_t) {
      if (ec) {
        foundation::DebugOutput("Proxy: the request did not reach the device: " + ec.message());
        return self->Refuse(proxy_http::status::bad_gateway);
      }
      self->FResponse.emplace();
      self->FResponse->header_limit(TVideoProxyServer::kHeaderLimit);
      // The parser's default limit for a response body would break off a long segment. The body
      // passes through in chunks, so its full size takes up no memory here.
      self->FResponse->body_limit((std::numeric_limits<std::uint64_t>::max)());
      // The answer to a HEAD may state a Content-Length without a body following. Without skip the
      // parser would wait for those bytes.
      if (self->FHead) self->FResponse->skip(true);
      self->FDevice.expires_after(TVideoProxyServer::kDeviceTimeout);
      proxy_http::async_read_header(self->FDevice, self->FDeviceBuffer, *self->FResponse,
                                    [self](proxy_beast::error_code ec, size_t) {
                                      if (ec) {
                                        foundation::DebugOutput("Proxy: no answer from the device: " + ec.message());
                                        return self->Refuse(proxy_http::status::bad_gateway);
                                      }
                                      self->SendResponseHeader();
                                    });
    });
  }

  // Turns the device's header into the client's. The framing has to be settled here, since the
  // serializer fixes it when the header goes out.
  void SendResponseHeader() {
    auto& res = FResponse->get();
    const bool chunked = FResponse->chunked();
    ProxyEraseHopByHop(res.base());
    // A body of unknown length, chunked or ended by the device closing, goes to the client
    // chunked, so that the client can tell a complete answer from a cut one. A known length keeps
    // its Content-Length. For HEAD the header says chunked if the device's did, and no body
    // follows.
    if (!FHead && !FResponse->is_done() && !FResponse->content_length()) res.chunked(true);
    else if (FHead && chunked) res.chunked(true);
    res.keep_alive(false);
    // No data yet, with more telling the serializer whether a body will follow. RelayChunk fills
    // in the same fields later.
    res.body().data = nullptr;
    res.body().more = !FHead && !FResponse->is_done();
    // The serializer refers to the message inside FResponse, so FResponse must not be replaced
    // while it is in use.
    FSerializer.emplace(res);
    FClient.expires_after(TVideoProxyServer::kClientTimeout);
    proxy_http::async_write_header(FClient, *FSerializer, [self = shared_from_this()](proxy_beast::error_code ec, size_t) {
      if (ec || self->FHead) return self->CloseBoth();
      self->RelayChunk();
    });
  }

  // One chunk from the device, then to the client, until the body ends.
  void RelayChunk() {
    auto& body = FResponse->get().body();
    // Reached when the answer was already complete with its header, for example with a length of
    // 0. The empty last piece lets the serializer finish.
    if (FResponse->is_done()) {
      body.data = nullptr;
      body.size = 0;
      body.more = false;
      return WriteChunk();
    }
    // data and size describe the free space offered to the parser. It moves both forward as it
    // writes.
    body.data = FChunk.data();
    body.size = FChunk.size();
    FDevice.expires_after(TVideoProxyServer::kDeviceTimeout);
    proxy_http::async_read(FDevice, FDeviceBuffer, *FResponse,
                           [self = shared_from_this()](proxy_beast::error_code ec, size_t) {
                             // need_buffer only says that the chunk is full, which is the normal
                             // end of a read in the middle of a body.
                             if (ec == proxy_http::error::need_buffer) ec = {};
                             if (ec) return self->CloseBoth();  // the client sees a cut answer
                             auto& b = self->FResponse->get().body();
                             // size now holds the space left over, so the difference is what
                             // arrived: of a 1000-byte chunk with 300 left, 700 are sent on. data
                             // is set back to the start, because the parser has moved it.
                             b.size = self->FChunk.size() - b.size;
                             b.data = self->FChunk.data();
                             b.more = !self->FResponse->is_done();
                             self->WriteChunk();
                           });
  }

  // Writes the current chunk and only then asks for the next. With one chunk under way at a time,
  // a slow client holds back reading from the device and FChunk is not overwritten while it is
  // being sent.
  void WriteChunk() {
    FClient.expires_after(TVideoProxyServer::kClientTimeout);
    proxy_http::async_write(FClient, *FSerializer, [self = shared_from_this()](proxy_beast::error_code ec, size_t) {
      // Here need_buffer means that the chunk is out and the serializer expects another. When it
      // is done, the connection closes, as one connection serves one request.
      if (ec == proxy_http::error::need_buffer) ec = {};
      if (ec || self->FSerializer->is_done()) return self->CloseBoth();
      self->RelayChunk();
    });
  }

  void StartTunnel() {
    // Static, because the write goes on after this method has returned and only refers to the
    // text.
    static constexpr std::string_view kEstablished = "HTTP/1.1 200 Connection established\r\n\r\n";
    FClient.expires_after(TVideoProxyServer::kClientTimeout);
    proxy_asio::async_write(FClient, proxy_asio::buffer(kEstablished.data(), kEstablished.size()),
                            [self = shared_from_this()](proxy_beast::error_code ec, size_t) {
                              if (ec) return self->CloseBoth();
                              // Bytes the client sent after its request head go first.
                              if (self->FClientBuffer.size() > 0) {
                                self->FDevice.expires_after(TVideoProxyServer::kTunnelIdleTimeout);
                                proxy_asio::async_write(self->FDevice, self->FClientBuffer.data(),
                                                        [self](proxy_beast::error_code ec, size_t) {
                                                          if (ec) return self->CloseBoth();
                                                          self->FClientBuffer.consume(self->FClientBuffer.size());
                                                          self->Pump(self->FClient, self->FDevice, self->FUp);
                                                        });
                              } else {
                                self->Pump(self->FClient, self->FDevice, self->FUp);
                              }
                              // The direction from the device does not depend on those first bytes
                              // and starts at once.
                              self->Pump(self->FDevice, self->FClient, self->FDown);
                            });
  }

  // One direction of the tunnel: read some, write all of it, start again. The references are to
  // members, which self keeps alive. The two directions run side by side, so each needs its own
  // buffer. An end or error in either one closes both, so a tunnel does not stay half open.
  void Pump(proxy_beast::tcp_stream& From, proxy_beast::tcp_stream& To, std::array<char, 16 * 1024>& Buffer) {
    From.expires_after(TVideoProxyServer::kTunnelIdleTimeout);
    From.async_read_some(proxy_asio::buffer(Buffer), [self = shared_from_this(), &From, &To, &Buffer](
                                                        proxy_beast::error_code ec, size_t n) {
      if (ec) return self->CloseBoth();
      To.expires_after(TVideoProxyServer::kTunnelIdleTimeout);
      proxy_asio::async_write(To, proxy_asio::buffer(Buffer.data(), n),
                              [self, &From, &To, &Buffer](proxy_beast::error_code ec, size_t) {
                                if (ec) return self->CloseBoth();
                                self->Pump(From, To, Buffer);
                              });
    });
  }

  // Closing cancels what is still pending on either stream. Those handlers then run with an error
  // and may come here again, where a second close changes nothing.
  void CloseBoth() {
    boost::system::error_code ignored;
    FClient.socket().shutdown(proxy_tcp::socket::shutdown_both, ignored);
    FClient.close();
    FDevice.close();
  }

  proxy_beast::tcp_stream FClient;
  proxy_beast::tcp_stream FDevice;
  std::shared_ptr<TProxyShared> FShared;
  // May hold bytes that came after the request head; StartTunnel passes them on.
  proxy_beast::flat_buffer FClientBuffer;
  // Kept across all reads of one answer, since the header read can already take in the start of
  // the body.
  proxy_beast::flat_buffer FDeviceBuffer;
  std::optional<proxy_http::request_parser<proxy_http::empty_body>> FRequest;
  proxy_http::request<proxy_http::empty_body> FOut;
  std::optional<proxy_http::response_parser<proxy_http::buffer_body>> FResponse;
  // Declared after FResponse, whose message it refers to, so it is destroyed first.
  std::optional<proxy_http::response_serializer<proxy_http::buffer_body>> FSerializer;
  bool FHead = false;
  std::array<char, TVideoProxyServer::kChunkBytes> FChunk{};
  std::array<char, 16 * 1024> FUp{};
  std::array<char, 16 * 1024> FDown{};
};

}  // namespace

bool ParseProxyTarget(std::string_view Target, TProxyTarget& Out) {
  static constexpr std::string_view kScheme = "http://";
  if (Target.size() < kScheme.size() || !ProxyIEquals(Target.substr(0, kScheme.size()), kScheme)) return false;
  const std::string_view rest = Target.substr(kScheme.size());
  // The authority ends at the first of these characters, so an '@' or ':' in the path or query is
  // not taken for part of it.
  const size_t end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return false;  // user-info
  TProxyTarget parsed;
  if (!ProxyHostPort(authority, 80, parsed)) return false;
  std::string_view path = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  // A fragment is meant for the client alone and has no place in a request target.
  if (path.find('#') != std::string_view::npos) return false;
  parsed.Path = path.empty() ? "/" : path.front() == '?' ? "/" + std::string(path) : std::string(path);
  Out = std::move(parsed);
  return true;
}

// The port must be written out. The default of 0 passed below has no valid meaning as a port.
bool ParseConnectTarget(std::string_view Target, TProxyTarget& Out) {
  if (Target.find(':') == std::string_view::npos) return false;
  TProxyTarget parsed;
  if (!ProxyHostPort(Target, 0, parsed)) return false;
  Out = std::move(parsed);
  return true;
}

// The acceptor is declared after the context it uses and is therefore destroyed before it.
struct TVideoProxyServer::Impl {
  std::shared_ptr<TProxyShared> Shared = std::make_shared<TProxyShared>();
  std::unique_ptr<proxy_asio::io_context> Io;
  std::unique_ptr<proxy_tcp::acceptor> Acceptor;
  std::thread Thread;
  std::atomic<uint16_t> Port{0};
  std::string Address;  // the bound address; set and read on the owner's thread

  void Accept() {
    Acceptor->async_accept([this](boost::system::error_code ec, proxy_tcp::socket socket) {
      // Ends the chain of accepts when the acceptor is cancelled or closed. Other errors fall
      // through to the next Accept, so a single failed accept does not end the listening.
      if (ec == proxy_asio::error::operation_aborted || !Acceptor->is_open()) return;
      if (!ec) {
        // A client over the limit is closed without a connection object, so it neither counts nor
        // gets an answer.
        if (Shared->Connections.load() >= kMaxConnections) {
          boost::system::error_code ignored;
          socket.close(ignored);
        } else {
          // The temporary pointer is gone after this statement; the read started by Run holds the
          // connection from then on.
          std::make_shared<TProxyConnection>(std::move(socket), Shared)->Run();
        }
      }
      Accept();
    });
  }
};

TVideoProxyServer::TVideoProxyServer(TKnownVideoDevice Known) : FImpl(std::make_unique<Impl>()) {
  FImpl->Shared->Known = std::move(Known);
}

TVideoProxyServer::~TVideoProxyServer() { Stop(); }

// Replaces a running server, if there is one. An address that cannot be parsed or a port in use
// throws inside the block and is returned as false with the message in Error, leaving the server
// stopped.
bool TVideoProxyServer::Start(const std::string& Address, uint16_t Port, std::string* Error) {
  Stop();
  Impl& d = *FImpl;
  try {
    d.Io = std::make_unique<proxy_asio::io_context>(1);
    d.Acceptor = std::make_unique<proxy_tcp::acceptor>(*d.Io);
    const proxy_tcp::endpoint endpoint(proxy_asio::ip::make_address(Address), Port);
    d.Acceptor->open(endpoint.protocol());
    // Set before bind, where it takes effect. It lets the same port be opened again soon after a
    // Stop, while old connections still linger in the system.
    d.Acceptor->set_option(proxy_asio::socket_base::reuse_address(true));
    d.Acceptor->bind(endpoint);
    d.Acceptor->listen();
    // Read back from the socket, because a Port of 0 makes the system choose one.
    d.Port = d.Acceptor->local_endpoint().port();
    d.Address = d.Acceptor->local_endpoint().address().to_string();
  } catch (const std::exception& e) {
    if (Error) *Error = e.what();
    d.Acceptor.reset();
    d.Io.reset();
    d.Port = 0;
    return false;
  }
  // The first accept is queued before the thread starts, since run() returns at once when the
  // context has no work.
  d.Accept();
  d.Thread = std::thread([io = d.Io.get()] { io->run(); });
  return true;
}

// Blocks until the handler now running has finished; after it returns, the rule is not called
// again. The caller must not hold ReceiverListsLock, for which IsKnownVideoDevice may be waiting
// on the proxy's thread, and must not be that thread itself. Calling it on a stopped server does
// nothing.
void TVideoProxyServer::Stop() {
  Impl& d = *FImpl;
  if (!d.Io) return;
  d.Io->stop();
  if (d.Thread.joinable()) d.Thread.join();
  d.Acceptor.reset();
  // Destroying the context frees every connection with its pending operations.
  d.Io.reset();
  d.Port = 0;
  d.Address.clear();
}

// The port doubles as the running flag: it is set once the socket listens and is 0 after Stop or a
// failed Start.
bool TVideoProxyServer::Active() const { return FImpl->Port.load() != 0; }
uint16_t TVideoProxyServer::Port() const { return FImpl->Port.load(); }
std::string TVideoProxyServer::URL() const {
  const uint16_t port = FImpl->Port.load();
  return port == 0 ? std::string() : "HTTP://" + FImpl->Address + ":" + std::to_string(port);
}
int TVideoProxyServer::Connections() const { return FImpl->Shared->Connections.load(); }

// Stops first in every case, so switching the proxy off or giving a port out of range also ends
// one that is running. True means that it now listens.
bool ConfigureVideoProxy(TVideoProxyServer& Proxy, const THVXReceiverSettings& Settings) {
  Proxy.Stop();
  if (!Settings.EnableProxyServer) return false;
  if (Settings.ProxyServerPort < 1 || Settings.ProxyServerPort > 65535) {
    foundation::DebugOutput("Proxy: the proxy port " + std::to_string(Settings.ProxyServerPort) + " is not a port");
    return false;
  }
  std::string error;
  if (!Proxy.Start(Settings.SrvListeningAddress, static_cast<uint16_t>(Settings.ProxyServerPort), &error)) {
    foundation::DebugOutput("Proxy: the video proxy cannot start: " + error);
    return false;
  }
  return true;
}

// The rule asked on the proxy's thread for each request, hence the lock over the whole search. A
// device is known when one video event has this web port and belongs to an account that is not
// deleted and whose last address is this one. An event that fails a check is only passed over,
// since a later one may fit.
bool IsKnownVideoDevice(TDMHalvionReceiver& DM, const std::string& Address, uint16_t Port) {
  std::lock_guard lock(ReceiverListsLock);
  THVXReceiverEventList* events = DM.HVXReceiverEventList();
  if (events == nullptr) return false;
  for (int i = 0; i < events->Count(); ++i) {
    THVXReceiverEvent* event = events->Item(i);
    if (event == nullptr || !event->IsOQ50PEvent) continue;
    const THVXOQ50P& video = event->HVXOQ50P();
    if (video.WebPort() != Port) continue;
    uint32_t number = 0;
    if (!VideoAccountNumber(video.AccountNo(), number)) continue;
    const THVXReceiverAccount* account = DM.GetAccountNo(static_cast<int32_t>(number), event->ReceivedFrom);
    if (account == nullptr || account->AccountStatus == tasDeleted) continue;
    const foundation::TMemoryStream& ip = account->AccountLastIPAddress();
    // Fewer than four bytes are no IPv4 address, so an account without a stored address matches
    // nothing.
    if (ip.Size() < 4 || IPBytesToStr(ip.Memory(), 3) != Address) continue;
    return true;
  }
  return false;
}

// The rule keeps a reference to DM, so the module must outlive the running proxy. The slots and
// the caller share ownership of the server.
std::shared_ptr<TVideoProxyServer> ConnectVideoProxy(TDMHalvionReceiver& DM) {
  auto proxy = std::make_shared<TVideoProxyServer>(
      [&DM](const std::string& Address, uint16_t Port) { return IsKnownVideoDevice(DM, Address, Port); });
  DM.Slots.ConfigureProxyServer = [proxy](TDMHalvionReceiver& Module) {
    if (const THVXReceiverSettings* settings = Module.HVXReceiverSettings())
      ConfigureVideoProxy(*proxy, *settings);
    else
      proxy->Stop();
  };
  // The proxy's thread reads the lists: it ends with the live-streaming work, before they go.
  auto previous = std::move(DM.Slots.StopLiveStreamingTask);
  // The handler installed earlier is kept and called after the proxy has stopped. It must be in
  // the slot before this function runs; one assigned later would replace this step.
  DM.Slots.StopLiveStreamingTask = [proxy, previous] {
    proxy->Stop();
    if (previous) previous();
  };
  return proxy;
}

}  // namespace receiver
