// One connection to the SMTP server through libcurl (kept inside the .cpp): the first message
// opens it (STARTTLS, AUTH), the next ones go over it. TLS is 1.2 or newer; the server's
// certificate and host name are verified unless the installation turned that off.
// STARTTLS is required when UseSSL is set and whenever a user name or password is given,
// so that no password travels in clear; otherwise it is used when the server offers it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace receiver {

struct TSMTPConnectionSettings {
  std::string Host;
  int32_t Port = 25;
  std::string UserName;
  std::string Password;  // wiped when the connection is freed
  bool UseSSL = true;
  bool VerifyCertificates = true;
  std::string CAFile;  // empty: the system's authorities
  long ConnectTimeOutMs = 10000;   // the connection, greeting, STARTTLS and AUTH
  long NoProgressTimeOutS = 10;    // no answer or no byte moved for this long fails
};

class TSMTPConnection {
 public:
  explicit TSMTPConnection(const TSMTPConnectionSettings& Settings);  // the caller wipes its password
  ~TSMTPConnection();
  TSMTPConnection(const TSMTPConnection&) = delete;
  TSMTPConnection& operator=(const TSMTPConnection&) = delete;

  // Sends one message (the whole text with CR LF line ends) from `From` to `Recipient`,
  // both checked addresses. Empty when the server took it, else the failure: libcurl's
  // text of the error and the server's last reply code; never a secret.
  std::string Send(const std::string& From, const std::string& Recipient, const std::string& Text);

  // Any thread: the exchange in progress stops at once and every later Send fails.
  void Cancel();
  bool Cancelled() const { return FCancelled.load(); }

 private:
  struct TCurl;
  TSMTPConnectionSettings FSettings;
  std::unique_ptr<TCurl> FCurl;
  std::atomic<bool> FCancelled{false};
  std::mutex FWakeLock;  // guards the multi handle against Cancel while it is created or freed
};

}  // namespace receiver
