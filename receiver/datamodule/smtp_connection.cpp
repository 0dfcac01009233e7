/*
 * Sends mail texts one after another over a libcurl connection that is kept between calls. The
 * first Send checks the settings, builds the easy and multi handles and sets the options that stay
 * the same; each Send then sets sender, recipient and text and drives the transfer itself until it
 * is done, fails or is cancelled. Cancel may come from another thread: it raises FCancelled, which
 * the loop and the progress callback read, and wakes the poll. FWakeLock covers only the moments
 * when the handles are published, woken or freed.
 */
#include "receiver/datamodule/smtp_connection.h"

#include <curl/curl.h>

#include <algorithm>

namespace receiver {

namespace {

void SMTPGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void WipeSecret(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

// A host name or an IP address, nothing that would change the meaning of the URL.
bool IsPlainHost(const std::string& host) {
  // all_of answers true for an empty range, so the empty host needs its own test.
  if (host.empty()) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':';
  });
}

struct TMessageSource {
  const std::string* Text = nullptr;
  size_t Offset = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<TMessageSource*>(user);
  // The smaller of the room offered and the text left. With 20000 bytes of text and room for
  // 16384, the calls return 16384, then 3616, then 0, which ends the upload.
  const size_t n = std::min(size * count, source->Text->size() - source->Offset);
  std::copy_n(source->Text->data() + source->Offset, n, buffer);
  source->Offset += n;
  return n;
}

// A non-zero answer makes libcurl abort the transfer, so a cancel also takes effect inside
// curl_multi_perform.
int SMTPProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

struct TSMTPConnection::TCurl {
  CURL* Easy = nullptr;
  CURLM* Multi = nullptr;
  // Either handle can be null when creation failed halfway. The easy handle leaves the multi
  // handle before either is freed.
  ~TCurl() {
    if (Multi != nullptr && Easy != nullptr) curl_multi_remove_handle(Multi, Easy);
    if (Easy != nullptr) curl_easy_cleanup(Easy);
    if (Multi != nullptr) curl_multi_cleanup(Multi);  // closes the connection
  }
};

TSMTPConnection::TSMTPConnection(const TSMTPConnectionSettings& Settings) : FSettings(Settings) {}

TSMTPConnection::~TSMTPConnection() {
  {
    std::lock_guard lock(FWakeLock);
    FCurl.reset();
  }
  WipeSecret(FSettings.Password);
}

void TSMTPConnection::Cancel() {
  FCancelled = true;
  // The flag is set before the lock is taken. If the handles are not published yet there is
  // nothing to wake, and the loop in Send finds the flag after its first pass.
  std::lock_guard lock(FWakeLock);
  if (FCurl && FCurl->Multi != nullptr) curl_multi_wakeup(FCurl->Multi);
}

std::string TSMTPConnection::Send(const std::string& From, const std::string& Recipient, const std::string& Text) {
  if (FCancelled) return "Cancelled";
  if (!IsPlainHost(FSettings.Host)) return "The SMTP host is missing or not valid";
  if (FSettings.Port <= 0 || FSettings.Port > 65535) return "The SMTP port is not valid";
  if (!FCurl) {
    SMTPGlobalInit();
    // Held locally until every option is set, so an early return frees both handles and leaves
    // FCurl empty for the next Send to try again.
    auto handles = std::make_unique<TCurl>();
    handles->Easy = curl_easy_init();
    handles->Multi = curl_multi_init();
    if (handles->Easy == nullptr || handles->Multi == nullptr) return "Unable to start an SMTP exchange";
    CURL* c = handles->Easy;
    const bool ipv6 = FSettings.Host.find(':') != std::string::npos;
    const std::string url = "smtp://" + (ipv6 ? "[" + FSettings.Host + "]" : FSettings.Host) + ":" +
                            std::to_string(FSettings.Port);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);  // its lines would show the exchange
    const bool credentials = !FSettings.UserName.empty() || !FSettings.Password.empty();
    // The condition groups as (UseSSL || credentials). A user name alone therefore demands TLS
    // even with UseSSL off.
    curl_easy_setopt(c, CURLOPT_USE_SSL, FSettings.UseSSL || credentials ? static_cast<long>(CURLUSESSL_ALL)
                                                                         : static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, FSettings.VerifyCertificates ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, FSettings.VerifyCertificates ? 2L : 0L);
    if (FSettings.VerifyCertificates && !FSettings.CAFile.empty())
      curl_easy_setopt(c, CURLOPT_CAINFO, FSettings.CAFile.c_str());
    if (credentials) {
      curl_easy_setopt(c, CURLOPT_USERNAME, FSettings.UserName.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, FSettings.Password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, FSettings.ConnectTimeOutMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, FSettings.NoProgressTimeOutS);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, FSettings.NoProgressTimeOutS);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, SMTPProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &FCancelled);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
    std::lock_guard lock(FWakeLock);
    FCurl = std::move(handles);
  }

  CURL* c = FCurl->Easy;
  CURLM* multi = FCurl->Multi;
  const std::string from = "<" + From + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl keeps only the pointer to this list, so it must outlive the transfer; the option is
  // cleared before the list is freed.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
      curl_slist_append(nullptr, ("<" + Recipient + ">").c_str()), &curl_slist_free_all);
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  TMessageSource source{&Text, 0};
  curl_easy_setopt(c, CURLOPT_READDATA, &source);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(Text.size()));

  if (curl_multi_add_handle(multi, c) != CURLM_OK) return "Unable to start an SMTP exchange";
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) {
        result = msg->data.result;
        done = true;
      }
    }
    // Tested before the cancel flag, so a message that has already finished reports its own
    // result.
    if (done) break;
    if (FCancelled) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);  // Cancel wakes it at once
  }
  long reply = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
  // Taking the easy handle out lets the next Send add it again, while the multi handle keeps the
  // open connection.
  curl_multi_remove_handle(multi, c);
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
  curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
  if (result == CURLE_OK) return {};
  std::string failure = curl_easy_strerror(result);
  if (reply > 0) failure += " (SMTP reply " + std::to_string(reply) + ")";
  return failure;
}

}  // namespace receiver
