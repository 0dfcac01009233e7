// The connection side of the simulated web services (the video device, the camera): the TLS
// handshake when asked, one request read (bodies up to 1 MiB), the owner's answer written
// after its delay, in one piece or in two with a pause between, then the connection closed,
// or held until the client leaves (a stalled answer). Included by the peers' .cpp files only.
//
// The owner gives `Reply Handle(const http::request<http::string_body>&)`, called on the I/O
// thread, `void OnAccepted()` and `void OnStallClosed()`; and, to take a connection over
// after its request (a websocket upgrade), `bool WantsTakeOver(request)` and
// `TakeOver(Stream&&, request)`.
#pragma once

#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <array>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace peers::http_peer {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;

// The bytes of one answer (none: the connection closes without one), and what happens
// after they are written.
struct Reply {
  std::string bytes;
  enum class After { Close, Drop, Stall } after = After::Close;
  std::chrono::milliseconds delay{0};
  // A paused answer: these bytes follow `pause` after the first ones.
  std::string rest;
  std::chrono::milliseconds pause{0};
};

template <class Owner, class Stream>
class Session : public std::enable_shared_from_this<Session<Owner, Stream>> {
 public:
  template <class... Args>
  explicit Session(Owner& owner, Args&&... args) : owner_(owner), stream_(std::forward<Args>(args)...) {}

  void Start() {
    if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](const beast::error_code& ec) {
        if (!ec) self->Read();
      });
    } else {
      Read();
    }
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->body_limit(1 << 20);
    http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
      if (!ec) self->Answer();
    });
  }

  void Answer() {
    if constexpr (requires(Owner& o, Stream& s, http::request<http::string_body> r) {
                    o.WantsTakeOver(r);
                    o.TakeOver(std::move(s), std::move(r));
                  }) {
      if (owner_.WantsTakeOver(parser_->get())) {
        owner_.TakeOver(std::move(stream_), parser_->release());
        return;
      }
    }
    reply_ = owner_.Handle(parser_->get());
    if (reply_.delay.count() > 0) {
      delay_.emplace(stream_.get_executor(), reply_.delay);
      delay_->async_wait([self = this->shared_from_this()](const beast::error_code& ec) {
        if (!ec) self->Write();
      });
      return;
    }
    Write();
  }

  void Write() {
    asio::async_write(stream_, asio::buffer(reply_.bytes), [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
      if (ec) return;
      if (!self->reply_.rest.empty()) {
        self->WriteRestLater();
      } else if (self->reply_.after == Reply::After::Stall) {
        self->WaitForClient();
      } else {
        self->Close();
      }
    });
  }

  void WriteRestLater() {
    delay_.emplace(stream_.get_executor(), reply_.pause);
    delay_->async_wait([self = this->shared_from_this()](const beast::error_code& ec) {
      if (ec) return;
      self->reply_.bytes = std::move(self->reply_.rest);
      self->reply_.rest.clear();
      self->Write();
    });
  }

  // A stalled answer: read until the client closes the connection.
  void WaitForClient() {
    stream_.async_read_some(asio::buffer(probe_), [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
      if (!ec) {
        self->WaitForClient();
        return;
      }
      self->owner_.OnStallClosed();
    });
  }

  void Close() {
    beast::error_code ignored;
    auto& socket = beast::get_lowest_layer(stream_).socket();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  Owner& owner_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Reply reply_;
  std::optional<asio::steady_timer> delay_;
  std::array<char, 256> probe_{};
};

// Accepts connections until the acceptor closes, each in a session of its own (TLS when
// `tls` holds a context).
template <class Owner>
void AcceptLoop(tcp::acceptor& acceptor, std::optional<ssl::context>& tls, Owner& owner) {
  acceptor.async_accept([&acceptor, &tls, &owner](const beast::error_code& ec, tcp::socket socket) {
    if (ec) return;  // closed
    owner.OnAccepted();
    if (tls) {
      std::make_shared<Session<Owner, beast::ssl_stream<beast::tcp_stream>>>(owner, std::move(socket), *tls)->Start();
    } else {
      std::make_shared<Session<Owner, beast::tcp_stream>>(owner, std::move(socket))->Start();
    }
    AcceptLoop(acceptor, tls, owner);
  });
}

}  // namespace peers::http_peer
