/*
 * Runs a websocket client on its own I/O thread and lets other threads drive it through posted
 * work. Connect posts a task that closes the current connection, creates a new one and starts it,
 * then blocks on a promise. The connection resolves, connects, does the TLS handshake if asked and
 * the websocket handshake, each step starting the next, and then keeps reading. Every connection's
 * callbacks carry the generation number it was created under, so late events of a replaced one are
 * ignored.
 */
#include "panel/modules/camera/upgrade_channel.h"

#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace panel {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// One connection, driven on the I/O thread only.
class IConnection {
 public:
  virtual ~IConnection() = default;
  virtual void Start() = 0;
  virtual void Send(std::string Text) = 0;
  // Ends the connection without reporting it as dropped.
  virtual void Close() = 0;
};

// These are called on the I/O thread, from the completion handlers of the connection.
struct TConnectionEvents {
  std::function<void(bool Open)> Done;  // once, when the handshakes ended
  std::function<void(const std::string&)> Text;
  std::function<void()> Dropped;  // the open connection went away
};

// Next is the layer under the websocket, plain TCP or TLS. Each pending operation holds a shared
// pointer to the connection, so it outlives the owner's release until its last handler has run.
template <class Next>
class TConnection : public IConnection, public std::enable_shared_from_this<TConnection<Next>> {
  static constexpr bool kTls = std::is_same_v<Next, beast::ssl_stream<beast::tcp_stream>>;

 public:
  TConnection(asio::io_context& Io, std::shared_ptr<ssl::context> Context, TUpgradeChannelTarget Target,
              TConnectionEvents Events)
      : FContext(std::move(Context)),
        FTarget(std::move(Target)),
        FEvents(std::move(Events)),
        FResolver(Io),
        FWs(MakeStream(Io, FContext)) {}

  void Start() override {
    FResolver.async_resolve(FTarget.Host, std::to_string(FTarget.Port),
                            [self = this->shared_from_this()](const beast::error_code& ec, tcp::resolver::results_type results) {
                              if (ec) return self->Finish(false);
                              self->ConnectTo(results);
                            });
  }

  void Send(std::string Text) override {
    // Text sent before the handshake ends or after closing is discarded, not kept for later.
    if (!FOpen) return;
    FQueue.push_back(std::move(Text));
    // A websocket stream allows one write at a time. The front of the queue is the message being
    // written, so only the push that makes the size 1 starts a write; later ones are picked up
    // when it completes.
    if (FQueue.size() == 1) WriteNext();
  }

  void Close() override {
    // Set before the socket is closed, because closing makes pending operations fail and Dropped
    // must then find the flag and stay silent.
    FClosed = true;
    FOpen = false;
    beast::error_code ignored;
    FResolver.cancel();
    beast::get_lowest_layer(FWs).socket().close(ignored);
  }

 private:
  static websocket::stream<Next> MakeStream(asio::io_context& Io, const std::shared_ptr<ssl::context>& Context) {
    if constexpr (kTls) {
      return websocket::stream<Next>(Io, *Context);
    } else {
      return websocket::stream<Next>(Io);
    }
  }

  void ConnectTo(const tcp::resolver::results_type& Results) {
    // Cancelling cannot recall a resolve result that is already queued, so a connection closed
    // meanwhile is stopped here.
    if (FClosed) return Finish(false);
    auto& lowest = beast::get_lowest_layer(FWs);
    // This one deadline covers the TCP connect and, with TLS, its handshake too. It is lifted in
    // Handshake.
    lowest.expires_after(std::chrono::milliseconds(FTarget.TimeoutMs));
    lowest.async_connect(Results, [self = this->shared_from_this()](const beast::error_code& ec, const tcp::endpoint&) {
      if (ec) return self->Finish(false);
      if constexpr (kTls) {
        self->TlsHandshake();
      } else {
        self->Handshake();
      }
    });
  }

  void TlsHandshake() {
    if constexpr (kTls) {
      auto& tls = FWs.next_layer();
      beast::error_code ec;
      // Parsing only tells the two kinds of host apart: ec stays clear for a numeric address and
      // is set for a name.
      asio::ip::make_address(FTarget.Host, ec);
      // A host name goes out as the server name; an address is matched in the certificate.
      if (ec && !SSL_set_tlsext_host_name(tls.native_handle(), FTarget.Host.c_str())) return Finish(false);
      if (FTarget.VerifyCertificates) tls.set_verify_callback(ssl::host_name_verification(FTarget.Host));
      tls.async_handshake(ssl::stream_base::client, [self = this->shared_from_this()](const beast::error_code& e) {
        if (e) return self->Finish(false);
        self->Handshake();
      });
    }
  }

  void Handshake() {
    if (FClosed) return Finish(false);
    // The websocket layer has its own timer. Left in place, the TCP deadline would cut an open
    // channel once it passed.
    beast::get_lowest_layer(FWs).expires_never();
    // Only the handshake is timed. There is no idle limit and no keep-alive ping, so a silent
    // channel stays open.
    websocket::stream_base::timeout timeouts{std::chrono::milliseconds(FTarget.TimeoutMs), websocket::stream_base::none(),
                                             false};
    FWs.set_option(timeouts);
    FWs.read_message_max(kUpgradeChannelMaxMessageBytes);
    FWs.text(true);
    const std::string host = FTarget.Host + ":" + std::to_string(FTarget.Port);
    FWs.async_handshake(host, FTarget.Resource, [self = this->shared_from_this()](const beast::error_code& ec) {
      if (ec) return self->Finish(false);
      self->FOpen = true;
      // Done comes before the first read, so the channel already counts as open when the first
      // text reaches the handler.
      self->Finish(true);
      self->Read();
    });
  }

  void Finish(bool Open) {
    if (!Open) {
      beast::error_code ignored;
      beast::get_lowest_layer(FWs).socket().close(ignored);
    }
    // Emptying Done before the call keeps it to one use; it fulfils a promise, which would throw
    // if set twice.
    if (auto done = std::exchange(FEvents.Done, nullptr)) done(Open);
  }

  void Read() {
    FWs.async_read(FBuffer, [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
      if (ec) return self->Dropped();
      std::string text = beast::buffers_to_string(self->FBuffer.data());
      // The buffer must be emptied, or the next message would be appended to this one.
      self->FBuffer.consume(self->FBuffer.size());
      if (self->FClosed) return;
      self->FEvents.Text(text);
      self->Read();
    });
  }

  void WriteNext() {
    // The write refers to the queued string without copying it, so the string is removed only in
    // the completion handler.
    FWs.async_write(asio::buffer(FQueue.front()), [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
      self->FQueue.pop_front();
      if (ec) return self->Dropped();
      if (!self->FQueue.empty()) self->WriteNext();
    });
  }

  void Dropped() {
    // A read and a write can both fail on one broken connection. The first failure closes it, and
    // the second returns here, so the drop is reported once.
    if (FClosed) return;
    Close();
    FEvents.Dropped();
  }

  // Declared before FWs because members are initialised in this order and the stream is built from
  // the context.
  std::shared_ptr<ssl::context> FContext;
  TUpgradeChannelTarget FTarget;
  TConnectionEvents FEvents;
  tcp::resolver FResolver;
  websocket::stream<Next> FWs;
  beast::flat_buffer FBuffer;
  std::deque<std::string> FQueue;
  bool FOpen = false;
  bool FClosed = false;
};

// With verification off, no authorities are loaded and CAFile is not read. Otherwise an unreadable
// CAFile throws, which Connect turns into a failed attempt.
std::shared_ptr<ssl::context> ClientContext(const TUpgradeChannelTarget& Target) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  if (!Target.VerifyCertificates) {
    context->set_verify_mode(ssl::verify_none);
    return context;
  }
  context->set_verify_mode(ssl::verify_peer);
  context->set_default_verify_paths();
  if (!Target.CAFile.empty()) context->load_verify_file(Target.CAFile);
  return context;
}

}  // namespace

struct TUpgradeChannel::TImpl {
  asio::io_context Io;
  // Keeps Io.run from returning while no connection has work pending.
  asio::executor_work_guard<asio::io_context::executor_type> Work{Io.get_executor()};
  std::thread Thread;
  std::mutex ConnectLock;  // one Connect or Disconnect at a time
  // Not recursive, so a handler must not call SetHandlers or DetachHandlers itself.
  std::mutex HandlerLock;  // held while a handler runs
  TTextHandler OnText;
  TDisconnectHandler OnDisconnect;
  std::atomic<bool> Open{false};
  // I/O thread only.
  std::shared_ptr<IConnection> Current;
  uint64_t Generation = 0;

  bool OnIoThread() const { return Thread.get_id() == std::this_thread::get_id(); }

  // Runs Fn on the I/O thread and waits for it.
  void RunOnIo(const std::function<void()>& Fn) {
    // Posting and waiting from the I/O thread would wait for itself forever, so Fn runs directly
    // there.
    if (OnIoThread()) return Fn();
    std::promise<void> ran;
    std::future<void> waited = ran.get_future();
    asio::post(Io, [&] {
      Fn();
      ran.set_value();
    });
    waited.wait();
  }

  void CloseCurrent() {
    // If generation 3 is current, this makes it 4, and callbacks created with 3 no longer match.
    ++Generation;
    Open = false;
    if (Current) Current->Close();
    Current.reset();
  }

  void Deliver(const std::string& Text) {
    std::lock_guard lock(HandlerLock);
    if (OnText) OnText(Text);
  }

  void Dropped(uint64_t Of) {
    if (Of != Generation) return;
    Open = false;
    std::lock_guard lock(HandlerLock);
    if (OnDisconnect) OnDisconnect();
  }
};

TUpgradeChannel::TUpgradeChannel() : FImpl(std::make_unique<TImpl>()) {
  FImpl->Thread = std::thread([impl = FImpl.get()] { impl->Io.run(); });
}

// Handlers go first so that closing cannot start one. The thread is joined before FImpl is freed,
// since it uses the members until then; a handler must therefore never destroy the channel.
TUpgradeChannel::~TUpgradeChannel() {
  DetachHandlers();
  Disconnect();
  FImpl->Work.reset();
  FImpl->Io.stop();
  FImpl->Thread.join();
}

void TUpgradeChannel::SetHandlers(TTextHandler OnText, TDisconnectHandler OnDisconnect) {
  std::lock_guard lock(FImpl->HandlerLock);
  FImpl->OnText = std::move(OnText);
  FImpl->OnDisconnect = std::move(OnDisconnect);
}

void TUpgradeChannel::DetachHandlers() { SetHandlers(nullptr, nullptr); }

bool TUpgradeChannel::Connect(const TUpgradeChannelTarget& Target) {
  TImpl& d = *FImpl;
  // Waiting below would block the very thread that has to produce the result.
  if (d.OnIoThread()) return false;
  std::lock_guard lock(d.ConnectLock);
  std::promise<bool> result;
  std::future<bool> opened = result.get_future();
  asio::post(d.Io, [&d, &result, Target] {
    d.CloseCurrent();
    // Read after CloseCurrent has raised the number, so it belongs to the new connection.
    const uint64_t generation = d.Generation;
    TConnectionEvents events;
    events.Done = [&d, &result, generation](bool open) {
      if (open && generation == d.Generation) d.Open = true;
      result.set_value(open && generation == d.Generation);
    };
    events.Text = [&d, generation](const std::string& text) {
      if (generation == d.Generation) d.Deliver(text);
    };
    events.Dropped = [&d, generation] { d.Dropped(generation); };
    try {
      if (Target.Tls) {
        d.Current = std::make_shared<TConnection<beast::ssl_stream<beast::tcp_stream>>>(d.Io, ClientContext(Target),
                                                                                        Target, std::move(events));
      } else {
        d.Current = std::make_shared<TConnection<beast::tcp_stream>>(d.Io, nullptr, Target, std::move(events));
      }
    } catch (const std::exception&) {
      // An authority file that cannot be read: no connection.
      result.set_value(false);
      return;
    }
    d.Current->Start();
  });
  return opened.get();
}

void TUpgradeChannel::Disconnect() {
  TImpl& d = *FImpl;
  std::lock_guard lock(d.ConnectLock);
  d.RunOnIo([&d] { d.CloseCurrent(); });
}

bool TUpgradeChannel::Connected() const { return FImpl->Open.load(); }

bool TUpgradeChannel::SendText(const std::string& Text) {
  TImpl& d = *FImpl;
  // A quick check for the caller. The state may change before the posted task runs, so it is
  // tested again there, and true means queued, not sent.
  if (!d.Open) return false;
  asio::post(d.Io, [&d, Text] {
    if (d.Current && d.Open) d.Current->Send(Text);
  });
  return true;
}

}  // namespace panel
