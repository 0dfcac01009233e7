// A simulated SMTP server on 127.0.0.1 (an ephemeral port) for the receiver's notification
// e-mails: EHLO (offering STARTTLS, AUTH PLAIN LOGIN and 8BITMIME), STARTTLS, AUTH PLAIN and
// AUTH LOGIN, MAIL, RCPT, DATA, RSET, NOOP and QUIT. It records every connection (whether and
// which TLS was on, the AUTH seen) and every message (envelope, the raw DATA bytes and the
// content with the dot-stuffing undone), and follows a script: no STARTTLS, a TLS 1.1-only
// server, AUTH refused, 550 to the RCPT of the n-th message, silence, a connection dropped
// inside DATA.
//
// The simulator runs its own I/O thread (Boost.Asio on OpenSSL); the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace peers {

struct SmtpServerOptions {
  std::string certificate_file;  // PEM (e.g. from MakeTestCertificate); needed for STARTTLS
  std::string key_file;          // PEM
  bool offer_starttls = true;
  // The server speaks TLS 1.1 and nothing newer. It lowers its own OpenSSL security level
  // to 0 so that it really offers TLS 1.1 (the system's default refuses it on both sides).
  bool tls11_only = false;
  // The credentials AUTH accepts; anything else gets 535.
  std::string user = "user";
  std::string password = "secret";
  bool refuse_auth = false;  // every AUTH gets 535
  // 1-based number of the message (counted over the server's life) whose RCPT gets 550; 0: none.
  int reject_message = 0;
  // 1-based number of the message inside whose DATA the connection is dropped; 0: none.
  int drop_in_data = 0;
  bool silent = false;  // accepts connections and never says a word
};

struct SmtpConnection {
  bool tls = false;          // STARTTLS completed
  std::string tls_version;   // e.g. "TLSv1.3"
  bool handshake_failed = false;
  bool auth_seen = false;    // any AUTH command
  bool auth_in_clear = false;  // an AUTH command before TLS was on
  bool authenticated = false;
  std::string auth_mechanism;
  std::vector<std::string> commands;  // command verbs in order (arguments left out)
  bool closed = false;
};

struct SmtpMessage {
  std::string mail_from;            // the MAIL FROM argument, e.g. "<a@b>"
  std::vector<std::string> rcpt;    // the RCPT TO arguments
  std::string raw;                  // the DATA bytes as sent, without the final ".\r\n"
  std::string content;              // the same with the dot-stuffing undone
  bool tls = false;
  std::string tls_version;
  bool authenticated = false;
};

class SmtpServerSim {
 public:
  // Listens at once; check Listening() / Error().
  explicit SmtpServerSim(SmtpServerOptions options = {});
  ~SmtpServerSim();  // stops the I/O thread and closes every connection
  SmtpServerSim(const SmtpServerSim&) = delete;
  SmtpServerSim& operator=(const SmtpServerSim&) = delete;

  bool Listening() const;
  std::string Error() const;
  uint16_t Port() const;

  std::vector<SmtpMessage> Messages() const;  // accepted messages (250 after DATA)
  std::vector<SmtpConnection> Connections() const;
  // True when any connection sent AUTH.
  bool AuthSeen() const;

  bool WaitForMessages(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForConnections(size_t count, std::chrono::milliseconds timeout) const;
  // Waits until `count` connections were closed (by either side).
  bool WaitForClosed(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
