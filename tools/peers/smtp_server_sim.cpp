/*
 * Runs a scripted SMTP server on the loopback interface, so that a mail client can be tested
 * against chosen behaviour: silence, refused logins, a rejected message, a connection dropped in
 * the middle of the data, or an old TLS version. One thread runs the I/O context; the accept loop
 * gives each connection a session, which alternates between reading a line and writing a reply and
 * moves through modes for login and message data. Sessions write what they saw into lists shared
 * with the test's thread under one mutex, and the waiting calls sleep on a condition variable
 * signalled after those changes.
 */
#include "tools/peers/smtp_server_sim.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <array>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include "tools/peers/loopback_listener.h"
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace peers {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// Also used for the mechanism name after AUTH. Without a space find gives npos, so the whole line
// is taken; "auth PLAIN x" gives "AUTH".
std::string SmtpVerb(const std::string& line) {
  std::string verb = line.substr(0, line.find(' '));
  for (char& c : verb) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return verb;
}

// The argument after "MAIL FROM:" or "RCPT TO:", without the ESMTP parameters after it.
std::string SmtpPath(const std::string& line) {
  // "MAIL FROM:<x> SIZE=10" gives "<x>": the cut is made just after the first ">", which drops the
  // parameters. Without a ">" the rest of the line is kept as it stands, and without a colon the
  // path is empty.
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return {};
  std::string path = line.substr(colon + 1);
  const size_t close = path.find('>');
  if (close != std::string::npos) path.resize(close + 1);
  return path;
}

// Returns an empty string for input that is empty, not a multiple of four characters long or not
// decodable, so a caller can't tell these apart from an encoded empty value.
std::string SmtpBase64Decode(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() % 4 != 0) return {};
  // EVP_DecodeBlock writes three bytes for each four characters and counts padding as zero bytes,
  // so the length is corrected afterwards: "dXNlcg==" has 8 characters, decodes to 6 bytes, and
  // its two "=" bring that down to the 4 of "user".
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return {};
  size_t size = static_cast<size_t>(n);
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;  // the padding
  out.resize(size);
  return out;
}

}  // namespace

// Holds the state that the I/O thread and the test's thread share, together with the I/O objects.
// It lives on the heap behind the server object, so the references kept by sessions and by the
// thread stay good for as long as that object exists.
struct SmtpServerSim::Impl {
  explicit Impl(SmtpServerOptions o) : options(std::move(o)) {}

  SmtpServerOptions options;
  std::optional<ssl::context> tls;  // before the I/O objects: sessions still hold it while they go
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  uint16_t port = 0;
  std::string error;

  // Shared with the test's thread; guarded by `mutex`.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<SmtpConnection> connections;
  std::vector<SmtpMessage> messages;
  // Counted over all connections, not per session, so a script can name the second message whether
  // or not the client reconnects for it.
  int transactions = 0;  // MAIL commands so far: the script's message numbers

  // Changes one connection's record under the mutex, then wakes the waiting calls once the mutex
  // is free. The callback runs with the mutex held, so it must not call anything that takes it
  // again. Records are addressed by index because the vector may move its elements when another
  // connection is added; none is removed, so an index stays valid.
  template <class F>
  void Update(size_t index, F&& change) {
    {
      std::lock_guard lock(mutex);
      change(connections[index]);
    }
    changed.notify_all();
  }

  class Session;
  void Accept();
};

// One client connection. Its handlers all run on the single I/O thread and one operation is
// pending at a time, so its own fields need no lock. Each pending handler holds a shared pointer
// to the session, which therefore lasts until a handler returns without starting another
// operation.
class SmtpServerSim::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  // The TLS stream needs a context even when no certificate is configured, hence the stand-by one;
  // plain traffic goes through the stream's next layer.
  Session(Impl& impl, tcp::socket socket, size_t index)
      : impl_(impl), stream_(std::move(socket), impl.tls ? *impl.tls : Dummy()), index_(index) {}

  void Start() {
    // A silent server sends no greeting but keeps reading, because the read is what reports that
    // the client has closed.
    if (impl_.options.silent) {
      WaitForClose();
      return;
    }
    Reply("220 127.0.0.1 ESMTP simulated\r\n");
  }

 private:
  enum class Mode { Command, AuthPlain, AuthLoginUser, AuthLoginPassword, Data };

  // A context for sessions of a server without a certificate (never used for TLS).
  static ssl::context& Dummy() {
    static ssl::context context(ssl::context::tls_server);
    return context;
  }

  // The callable must be generic: it is compiled for both the TLS stream and the bare socket, and
  // the choice is made at run time for each operation.
  template <class F>
  void WithStream(F&& f) {
    if (tls_on_) {
      f(stream_);
    } else {
      f(stream_.next_layer());
    }
  }

  // Keeps the text in a member, since the buffer must outlive the asynchronous write. The next
  // step is chosen once the whole reply is written: close after QUIT, start the handshake after
  // STARTTLS, otherwise read the next line. Callers therefore set quit_ or starttls_ before
  // calling and must not start a read themselves.
  void Reply(std::string text) {
    out_ = std::move(text);
    WithStream([this](auto& s) {
      asio::async_write(s, asio::buffer(out_), [self = shared_from_this()](const boost::system::error_code& ec, size_t) {
        if (ec) {
          self->Closed();
          return;
        }
        if (self->quit_) {
          self->Close();
          return;
        }
        if (self->starttls_) {
          self->Handshake();
          return;
        }
        self->ReadLine();
      });
    });
  }

  void ReadLine() {
    WithStream([this](auto& s) {
      asio::async_read_until(s, in_, "\r\n", [self = shared_from_this()](const boost::system::error_code& ec, size_t n) {
        if (ec) {
          self->Closed();
          return;
        }
        // The count n includes the line end, which is cut off before the line is handled. Bytes
        // beyond n stay in the buffer for the next read, so several commands sent together are
        // handled one by one.
        std::string line(asio::buffers_begin(self->in_.data()), asio::buffers_begin(self->in_.data()) + n);
        self->in_.consume(n);
        self->Line(line.substr(0, line.size() - 2));
      });
    });
  }

  void Handshake() {
    starttls_ = false;
    // Drops whatever arrived in clear behind the STARTTLS line, so that it isn't taken for a
    // command sent inside TLS.
    in_.consume(in_.size());
    stream_.async_handshake(ssl::stream_base::server, [self = shared_from_this()](const boost::system::error_code& ec) {
      if (ec) {
        self->impl_.Update(self->index_, [](SmtpConnection& c) { c.handshake_failed = true; });
        self->Close();
        return;
      }
      self->tls_on_ = true;
      // A login made before the handshake doesn't carry over: both the session's flag and the
      // recorded one are cleared.
      self->authenticated_ = false;
      const std::string version = SSL_get_version(self->stream_.native_handle());
      self->impl_.Update(self->index_, [&](SmtpConnection& c) {
        c.tls = true;
        c.tls_version = version;
        c.authenticated = false;
      });
      self->ReadLine();
    });
  }

  void WaitForClose() {
    stream_.next_layer().async_read_some(asio::buffer(probe_),
                                         [self = shared_from_this()](const boost::system::error_code& ec, size_t) {
                                           if (ec) {
                                             self->Closed();
                                             return;
                                           }
                                           self->WaitForClose();
                                         });
  }

  // Socket errors are ignored because the peer may have gone already; the record is marked closed
  // either way.
  void Close() {
    boost::system::error_code ignored;
    stream_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.next_layer().close(ignored);
    Closed();
  }

  void Closed() {
    impl_.Update(index_, [](SmtpConnection& c) { c.closed = true; });
  }

  // In the login and data modes the line is an answer or content, not a command. Those branches
  // return before the verb is recorded, so credentials and message text don't enter the command
  // list.
  void Line(const std::string& line) {
    switch (mode_) {
      case Mode::Data: return DataLine(line);
      case Mode::AuthPlain: {
        const std::string plain = SmtpBase64Decode(line);
        // The decoded text has the form identity, NUL, user, NUL, password. For "\0user\0pw" first
        // is 0 and second is 5, so the user is the 4 characters from position 1 and the password
        // starts at position 6.
        const size_t first = plain.find('\0');
        const size_t second = first == std::string::npos ? first : plain.find('\0', first + 1);
        if (second == std::string::npos) return AuthResult("", "");
        return AuthResult(plain.substr(first + 1, second - first - 1), plain.substr(second + 1));
      }
      case Mode::AuthLoginUser:
        user_ = SmtpBase64Decode(line);
        mode_ = Mode::AuthLoginPassword;
        return Reply("334 UGFzc3dvcmQ6\r\n");
      case Mode::AuthLoginPassword: return AuthResult(user_, SmtpBase64Decode(line));
      case Mode::Command: break;
    }
    const std::string verb = SmtpVerb(line);
    impl_.Update(index_, [&](SmtpConnection& c) { c.commands.push_back(verb); });
    if (verb == "EHLO" || verb == "HELO") {
      Reset();
      std::string answer = "250-127.0.0.1 greets you\r\n";
      // Depends on the option alone, so a server with the offer but no certificate advertises
      // STARTTLS and then answers it with 454.
      if (impl_.options.offer_starttls && !tls_on_) answer += "250-STARTTLS\r\n";
      answer += "250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n";
      return Reply(answer);
    }
    if (verb == "STARTTLS") {
      if (!impl_.options.offer_starttls || !impl_.tls || tls_on_) return Reply("454 4.7.0 TLS not available\r\n");
      starttls_ = true;
      return Reply("220 2.0.0 Ready to start TLS\r\n");
    }
    if (verb == "AUTH") {
      const bool clear = !tls_on_;
      impl_.Update(index_, [&](SmtpConnection& c) {
        c.auth_seen = true;
        // Stays true once an AUTH came in clear, even if a later one on the same connection comes
        // over TLS.
        c.auth_in_clear = c.auth_in_clear || clear;
      });
      // Skips "AUTH " (5 characters). From "AUTH PLAIN abc" the rest is "PLAIN abc", the mechanism
      // "PLAIN" and the initial response "abc".
      std::string rest = line.size() > 5 ? line.substr(5) : std::string();
      const std::string mechanism = SmtpVerb(rest);
      const size_t space = rest.find(' ');
      const std::string initial = space == std::string::npos ? std::string() : rest.substr(space + 1);
      impl_.Update(index_, [&](SmtpConnection& c) { c.auth_mechanism = mechanism; });
      if (mechanism == "PLAIN") {
        mode_ = Mode::AuthPlain;
        // The mode is already set, so this call takes the initial response through the same branch
        // as a response sent on its own line.
        if (!initial.empty()) return Line(initial);
        return Reply("334 \r\n");
      }
      if (mechanism == "LOGIN") {
        if (!initial.empty()) {
          user_ = SmtpBase64Decode(initial);
          mode_ = Mode::AuthLoginPassword;
          return Reply("334 UGFzc3dvcmQ6\r\n");
        }
        mode_ = Mode::AuthLoginUser;
        return Reply("334 VXNlcm5hbWU6\r\n");
      }
      return Reply("504 5.5.4 Unrecognized authentication type\r\n");
    }
    if (verb == "MAIL") {
      Reset();
      {
        std::lock_guard lock(impl_.mutex);
        // Numbers start at 1, so an option value of 0 matches no message. Reset leaves the number
        // alone.
        number_ = ++impl_.transactions;
      }
      message_.mail_from = SmtpPath(line);
      in_transaction_ = true;
      return Reply("250 2.1.0 OK\r\n");
    }
    if (verb == "RCPT") {
      if (!in_transaction_) return Reply("503 5.5.1 MAIL first\r\n");
      // Refuses each recipient of the chosen message, so its list stays empty and a DATA that
      // follows gets 554.
      if (impl_.options.reject_message == number_) return Reply("550 5.1.1 Mailbox unavailable\r\n");
      message_.rcpt.push_back(SmtpPath(line));
      return Reply("250 2.1.5 OK\r\n");
    }
    if (verb == "DATA") {
      if (message_.rcpt.empty()) return Reply("554 5.5.1 No valid recipients\r\n");
      mode_ = Mode::Data;
      return Reply("354 End data with <CR><LF>.<CR><LF>\r\n");
    }
    if (verb == "RSET") {
      Reset();
      return Reply("250 2.0.0 OK\r\n");
    }
    if (verb == "NOOP") return Reply("250 2.0.0 OK\r\n");
    if (verb == "QUIT") {
      quit_ = true;
      return Reply("221 2.0.0 Bye\r\n");
    }
    return Reply("500 5.5.2 Command not recognized\r\n");
  }

  // Both mechanisms end here. The mode goes back to commands first, so the client can try again
  // after a 535.
  void AuthResult(const std::string& user, const std::string& password) {
    mode_ = Mode::Command;
    const SmtpServerOptions& o = impl_.options;
    if (o.refuse_auth || user != o.user || password != o.password) {
      return Reply("535 5.7.8 Authentication credentials invalid\r\n");
    }
    authenticated_ = true;
    impl_.Update(index_, [](SmtpConnection& c) { c.authenticated = true; });
    Reply("235 2.7.0 Authentication successful\r\n");
  }

  void DataLine(const std::string& line) {
    // Checked at the first line after the 354 answer, before anything is stored: the connection
    // ends without a reply and the message isn't recorded.
    if (impl_.options.drop_in_data == number_) {
      Close();
      return;
    }
    if (line == ".") {
      mode_ = Mode::Command;
      message_.tls = tls_on_;
      message_.authenticated = authenticated_;
      if (tls_on_) message_.tls_version = SSL_get_version(stream_.native_handle());
      {
        std::lock_guard lock(impl_.mutex);
        // Stored before the 250 goes out, so a client that has read the answer can already find
        // the message in the list.
        impl_.messages.push_back(message_);
      }
      impl_.changed.notify_all();
      Reset();
      return Reply("250 2.0.0 OK queued\r\n");
    }
    message_.raw += line + "\r\n";
    // The raw text keeps the lines as sent, while the content undoes dot stuffing: "..a" is kept
    // in raw and becomes ".a" here.
    message_.content += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
    // Data lines get no reply, so the next read is started here instead of by Reply.
    ReadLine();
  }

  // Forgets the unfinished message only; the login, the TLS state and the transaction number stay.
  void Reset() {
    message_ = SmtpMessage{};
    in_transaction_ = false;
  }

  Impl& impl_;
  ssl::stream<tcp::socket> stream_;
  const size_t index_;
  asio::streambuf in_;
  std::string out_;
  std::array<char, 256> probe_{};
  Mode mode_ = Mode::Command;
  bool tls_on_ = false;
  bool starttls_ = false;
  bool quit_ = false;
  bool authenticated_ = false;
  bool in_transaction_ = false;
  int number_ = 0;
  std::string user_;
  SmtpMessage message_;
};

void SmtpServerSim::Impl::Accept() {
  acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
    if (ec) return;  // closed
    size_t index = 0;
    {
      std::lock_guard lock(mutex);
      index = connections.size();
      // The record must exist before the session starts, since the session updates it by this
      // index.
      connections.emplace_back();
    }
    changed.notify_all();
    std::make_shared<Session>(*this, std::move(socket), index)->Start();
    // Each accept serves one connection, so the next one is asked for here; an error above ends
    // the loop.
    Accept();
  });
}

SmtpServerSim::SmtpServerSim(SmtpServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& d = *impl_;
  try {
    if (!d.options.certificate_file.empty()) {
      d.tls.emplace(ssl::context::tls_server);
      d.tls->use_certificate_chain_file(d.options.certificate_file);
      d.tls->use_private_key_file(d.options.key_file, ssl::context::pem);
      SSL_CTX* ctx = d.tls->native_handle();
      if (d.options.tls11_only) {
        // Without security level 0 OpenSSL 3 offers no TLS 1.1 at all, and a client that
        // would accept it could not be told from one that refuses it.
        SSL_CTX_set_security_level(ctx, 0);
        SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(ctx, TLS1_1_VERSION);
        SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION);
      }
    }
    d.port = ListenOnLoopback(d.acceptor);
  } catch (const std::exception& e) {
    // A failure to load the certificate or to listen isn't thrown on. The port stays 0, so
    // Listening gives false and Error gives the text, and no thread is started.
    d.error = e.what();
    return;
  }
  // Must come before the thread starts: run returns at once when the context has no work, and the
  // pending accept is that work.
  d.Accept();
  d.thread = std::thread([&d] { d.io.run(); });
}

SmtpServerSim::~SmtpServerSim() {
  // Stopping lets run return with operations still pending. The join comes before the members are
  // destroyed, so no handler runs on them; after a failed start there is no thread to join.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool SmtpServerSim::Listening() const { return impl_->port != 0; }
std::string SmtpServerSim::Error() const { return impl_->error; }
uint16_t SmtpServerSim::Port() const { return impl_->port; }

std::vector<SmtpMessage> SmtpServerSim::Messages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->messages;
}

std::vector<SmtpConnection> SmtpServerSim::Connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

// True after any AUTH command, including one that was refused or named an unknown mechanism.
bool SmtpServerSim::AuthSeen() const {
  std::lock_guard lock(impl_->mutex);
  for (const SmtpConnection& c : impl_->connections) {
    if (c.auth_seen) return true;
  }
  return false;
}

// The condition is checked before sleeping, so a count already reached returns at once; on timeout
// the result is the condition's value at that moment.
bool SmtpServerSim::WaitForMessages(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->messages.size() >= count; });
}

bool SmtpServerSim::WaitForConnections(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->connections.size() >= count; });
}

// Counts closed connections since the start, whichever side closed them.
bool SmtpServerSim::WaitForClosed(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] {
    size_t closed = 0;
    for (const SmtpConnection& c : impl_->connections) closed += c.closed ? 1 : 0;
    return closed >= count;
  });
}

}  // namespace peers
