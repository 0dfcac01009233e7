/*
 * Sends one POST to a camera through libcurl and returns the body and headers of a 2xx answer;
 * everything else ends in an exception. CameraExchange checks headers and address, then gives each
 * hop its own handle, whose callbacks collect headers and body and watch for a stop or a silent
 * connection. Redirects are judged by comparing origins before the next hop is sent. The time-outs
 * are shared by the process behind a lock and copied once per exchange, so a change affects later
 * exchanges.
 */
#include "panel/modules/camera/camera_http.h"

#include "panel/modules/camera/camera_threads.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace panel {

namespace {

std::mutex& TimingsLock() {
  static std::mutex lock;
  return lock;
}

TCameraHttpTimings& Timings() {
  static TCameraHttpTimings timings;
  return timings;
}

bool IsDottedIPv4(const std::string& Host) {
  int parts = 0;
  size_t i = 0;
  // The bound includes the end of the text, so a trailing dot leads to one more, empty part and is
  // refused: "1.2.3." fails at the test for j == i.
  while (i <= Host.size()) {
    size_t j = i;
    int value = 0;
    while (j < Host.size() && Host[j] >= '0' && Host[j] <= '9') {
      value = value * 10 + (Host[j] - '0');
      // Refuses a fourth digit as well as a part above 255, which also keeps value far from
      // overflowing. "256" and "0001" both fail here.
      if (j - i >= 3 || value > 255) return false;
      ++j;
    }
    if (j == i) return false;
    ++parts;
    if (j == Host.size()) break;
    if (Host[j] != '.') return false;
    i = j + 1;
  }
  return parts == 4;
}

bool IsHostName(const std::string& Host) {
  if (Host.size() > 253) return false;
  size_t label = 0;
  for (size_t i = 0; i < Host.size(); ++i) {
    const char c = Host[i];
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-') return false;
    if (c == '-' && label == 0) return false;
    if (++label > 63) return false;
  }
  // An empty name or one ending in a dot leaves label at 0 and is refused.
  return label > 0;
}

bool AllDigitsAndDots(const std::string& Host) {
  for (char c : Host)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  return true;
}

void GlobalInit() {
  static std::once_flag once;
  // Workers can start their first requests at the same moment; call_once makes them wait for a
  // single initialisation.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks of one hop share with CameraExchange. A callback can do no more than abort
// the transfer, so TooLong and TimedOut record why.
struct TExchange {
  std::string Body;
  bool TooLong = false;
  bool TimedOut = false;
  const std::function<bool()>* Stop = nullptr;
  // The read time-out: no byte in either direction for this long ends the exchange.
  std::chrono::milliseconds Idle{0};
  // Before the first byte: the connection may take its own time-out.
  std::chrono::milliseconds FirstIdle{0};
  // No real count equals -1, so the first progress call registers as a change and starts the idle
  // clock, even with 0 bytes moved.
  curl_off_t LastBytes = -1;
  std::chrono::steady_clock::time_point LastChange = std::chrono::steady_clock::now();
};

// One header line of the answer: "Name: value" kept with the name in lower case (a new
// status line, after a redirect or a 100 Continue, starts over).
size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
  auto* headers = static_cast<std::map<std::string, std::string>*>(User);
  const size_t bytes = Size * Count;
  std::string line(Data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();
    return bytes;
  }
  const size_t colon = line.find(':');
  // Lines without a colon, such as the blank one that ends the headers, are skipped. The full
  // count must still be returned, or libcurl fails the transfer.
  if (colon == std::string::npos) return bytes;
  std::string name = line.substr(0, colon);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t begin = colon + 1;
  size_t end = line.size();
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' ')) --end;
  (*headers)[name] = line.substr(begin, end - begin);
  return bytes;
}

size_t OnWrite(char* Data, size_t Size, size_t Count, void* User) {
  auto* x = static_cast<TExchange*>(User);
  const size_t bytes = Size * Count;
  // Checked before appending, so Body never grows past the limit; an answer of exactly 1048576
  // bytes still fits. Returning 0 for a chunk makes libcurl end the transfer with a write error.
  if (x->Body.size() + bytes > kCameraMaxAnswerBytes) {
    x->TooLong = true;
    return 0;
  }
  x->Body.append(Data, bytes);
  return bytes;
}

// libcurl calls this during the transfer and about once a second while nothing moves, so a stop or
// a time-out can be noticed that much late. A non-zero return aborts the exchange.
int OnProgress(void* User, curl_off_t, curl_off_t Received, curl_off_t, curl_off_t Sent) {
  auto* x = static_cast<TExchange*>(User);
  if (*x->Stop && (*x->Stop)()) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (Received + Sent != x->LastBytes) {
    x->LastBytes = Received + Sent;
    x->LastChange = now;
  } else if (now - x->LastChange >= (x->LastBytes > 0 ? x->Idle : x->FirstIdle)) {
    x->TimedOut = true;
    return 1;
  }
  return 0;
}

struct TCurlDeleter {
  void operator()(CURL* Curl) const { curl_easy_cleanup(Curl); }
};
struct TListDeleter {
  void operator()(curl_slist* List) const { curl_slist_free_all(List); }
};
struct TUrlDeleter {
  void operator()(CURLU* Url) const { curl_url_cleanup(Url); }
};

// Scheme, host and port of an absolute address, lower-cased by libcurl; false when it
// cannot be read.
bool OriginOf(const std::string& Url, std::string& Origin) {
  std::unique_ptr<CURLU, TUrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, Url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  const bool ok = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                  curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                  curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    std::string text = std::string(scheme) + "://" + host + ":" + port;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Origin = std::move(text);
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  return ok;
}

}  // namespace

TCameraHttpTimings CameraHttpTimings() {
  std::lock_guard lock(TimingsLock());
  return Timings();
}

void SetCameraHttpTimings(const TCameraHttpTimings& Value) {
  std::lock_guard lock(TimingsLock());
  Timings() = Value;
}

void CheckCameraAddress(const std::string& Host, int32_t Port) {
  if (Host.empty()) throw ECameraAddressError(ECameraAddressError::TKind::NoHost);
  if (Port <= 0) throw ECameraAddressError(ECameraAddressError::TKind::NoPort);
  const bool hostOk = AllDigitsAndDots(Host) ? IsDottedIPv4(Host) : IsHostName(Host);
  if (!hostOk || Port > 65535) throw ECameraAddressError(ECameraAddressError::TKind::Unparsable);
}

std::string CameraPost(const TCameraPost& Request) { return CameraExchange(Request).Body; }

TCameraReply CameraExchange(const TCameraPost& Request) {
  // Refused before anything is sent, since a line break would let one value add header lines of
  // its own.
  for (const auto& [name, value] : Request.Headers)
    if ((name + value).find_first_of("\r\n") != std::string::npos)
      throw std::runtime_error("A request header holds a line break");
  // Must come before the address is built: it keeps characters such as "/", "@" or ":" in Host
  // from changing where the request goes.
  CheckCameraAddress(Request.Host, Request.Port);
  GlobalInit();
  const TCameraHttpTimings timings = CameraHttpTimings();
  std::string url = std::string(Request.Https ? "https" : "http") + "://" + Request.Host + ":" +
                    std::to_string(Request.Port) + Request.Path;
  std::string origin;
  if (!OriginOf(url, origin)) throw ECameraAddressError(ECameraAddressError::TKind::Unparsable);

  // Redirects are followed here, each only within the camera's own origin.
  for (int hop = 0; hop <= 5; ++hop) {
    // Handle, header list and exchange state are new for each hop, so the time-outs and the size
    // limit start over, and the body is posted again. The loop allows the first request and five
    // redirects.
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) throw std::runtime_error("Unable to start an HTTP exchange");
    CURL* c = curl.get();
    TExchange x;
    x.Stop = &Request.Stop;
    x.Idle = std::chrono::milliseconds(Request.ReadTimeoutMs);
    // With a read time-out of 2000 ms and a connect time-out of 5000 ms, silence is borne for 5000
    // ms before the first byte and for 2000 ms after it.
    x.FirstIdle = std::chrono::milliseconds(std::max(Request.ReadTimeoutMs, timings.ConnectMs));
    char errorText[CURL_ERROR_SIZE] = {};
    const char* protocol = Request.Https ? "https" : "http";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocol);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which doesn't work with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Cameras are reached directly, never through a proxy named in the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timings.ConnectMs));
    if (!Request.BindAddress.empty()) {
      // The "host!" prefix makes libcurl take the text as an address, not as an interface name.
      // libcurl copies string options, so bind may end with this block.
      const std::string bind = "host!" + Request.BindAddress;
      curl_easy_setopt(c, CURLOPT_INTERFACE, bind.c_str());
    }
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, Request.VerifyCertificates ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, Request.VerifyCertificates ? 2L : 0L);
    if (Request.VerifyCertificates && !Request.CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, Request.CAFile.c_str());
    curl_slist* raw = curl_slist_append(nullptr, ("Content-Type: " + Request.ContentType).c_str());
    // A name without a value removes the header libcurl would add for larger bodies, and with it
    // the wait for a 100 Continue.
    raw = curl_slist_append(raw, "Expect:");
    for (const auto& [name, value] : Request.Headers) raw = curl_slist_append(raw, (name + ": " + value).c_str());
    std::map<std::string, std::string> answerHeaders;
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &answerHeaders);
    std::unique_ptr<curl_slist, TListDeleter> headers(raw);
    // libcurl keeps the pointer and doesn't copy the list, so the list has to live until the
    // transfer is done.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, raw);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // The body isn't copied either. Its size is set explicitly because enciphered bytes may hold
    // zeros, where a string length would stop.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, Request.Body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Request.Body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
    // Progress calls are off by default; without this neither Stop nor the idle time-out would
    // work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &x);

    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
      // The flags go first: a time-out also ends as CURLE_ABORTED_BY_CALLBACK and would be
      // reported as a stop.
      if (x.TooLong) throw std::runtime_error("The answer is longer than 1 MiB");
      if (x.TimedOut) throw std::runtime_error("Read timed out");
      if (code == CURLE_ABORTED_BY_CALLBACK) throw std::runtime_error("The request was stopped");
      throw std::runtime_error(errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(code));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status <= 399) {
      char* location = nullptr;
      // libcurl gives the target as an absolute address even when Location is relative. The text
      // belongs to the handle, so it is copied before the handle goes. A 3xx without a target is
      // refused like a foreign one.
      curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
      std::string target = location ? location : "";
      std::string targetOrigin;
      if (target.empty() || !OriginOf(target, targetOrigin) || targetOrigin != origin)
        throw std::runtime_error("HTTP/1.1 " + std::to_string(status) + ": redirect to another address refused");
      url = std::move(target);
      continue;
    }
    if (status < 200 || status > 299) throw std::runtime_error("HTTP/1.1 " + std::to_string(status));
    return TCameraReply{std::move(x.Body), std::move(answerHeaders)};
  }
  throw std::runtime_error("Too many redirects");
}

}  // namespace panel
