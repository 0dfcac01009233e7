#include "common/video_client/http_exchange.h"

#include <fcntl.h>
#include <unistd.h>

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/video_client/client_settings.h"
#include "common/video_client/url_values.h"

namespace receiver::video_http {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string TrimLine(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

// Where the answer's body goes.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool Write(const char* data, size_t size) = 0;
};

class StringSink : public Sink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  bool Write(const char* data, size_t size) override {
    out_.append(data, size);
    return true;
  }

 private:
  std::string& out_;
};

class FileSink : public Sink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  bool Write(const char* data, size_t size) override {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// State shared with libcurl's callbacks during one exchange.
struct Exchange {
  const Request* request = nullptr;
  Sink* sink = nullptr;
  std::string status_line;
  int status = 0;
  std::map<std::string, std::string> headers;
  bool write_failed = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::string line = TrimLine(std::string_view(data, size * count));
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer (after a redirect or an interim 100): its headers replace the last.
    x->status_line = line;
    x->headers.clear();
    x->status = 0;
    const size_t space = line.find(' ');
    if (space != std::string::npos) x->status = std::atoi(line.c_str() + space + 1);
    return size * count;
  }
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    x->headers[Lower(TrimLine(std::string_view(line).substr(0, colon)))] =
        TrimLine(std::string_view(line).substr(colon + 1));
  }
  return size * count;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  if (x->status < 200 || x->status > 299) return bytes;  // an error answer's body is dropped
  if (!x->sink->Write(data, bytes)) {
    x->write_failed = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* x = static_cast<Exchange*>(user);
  if (!x->request->on_progress) return 0;
  return x->request->on_progress(static_cast<int64_t>(received)) ? 0 : 1;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

Result Run(const Request& request, Sink& sink) {
  GlobalInit();
  Result result;
  if (!request.required_host.empty() && !UrlNamesHost(request.url, request.required_host)) {
    // The address itself stays out of the text: its query may hold the session key.
    result.message = "Refused address: it does not name the device " + request.required_host;
    return result;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    result.message = "Unable to start an HTTP exchange";
    return result;
  }
  CURL* c = curl.get();
  Exchange x;
  x.request = &request;
  x.sink = &sink;
  char error_text[CURL_ERROR_SIZE] = {};

  const char* protocols = request.connection == Connection::Plain ? "http" : "http,https";
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Devices are reached directly, never through a proxy named in the environment.
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  // The read time-out: the exchange ends when less than one byte per second arrives for
  // that long.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, (request.read_timeout_ms + 999) / 1000);
  if (request.connect_timeout_ms > 0) {
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
  }

  const TOQ50PTlsSettings tls = OQ50PTlsSettings();
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, tls.VerifyCertificates ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, tls.VerifyCertificates ? 2L : 0L);
  if (tls.VerifyCertificates && !tls.CAFile.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, tls.CAFile.c_str());
  }

  curl_slist* raw_headers = nullptr;
  for (const std::string& header : request.headers) raw_headers = curl_slist_append(raw_headers, header.c_str());
  if (request.method == "POST") {
    if (!request.content_type.empty()) {
      raw_headers = curl_slist_append(raw_headers, ("Content-Type: " + request.content_type).c_str());
    }
    raw_headers = curl_slist_append(raw_headers, "Expect:");  // send the body at once
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  std::unique_ptr<curl_slist, SlistDeleter> header_list(raw_headers);
  if (raw_headers != nullptr) curl_easy_setopt(c, CURLOPT_HTTPHEADER, raw_headers);

  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &x);

  const CURLcode code = curl_easy_perform(c);
  result.headers = std::move(x.headers);
  result.status = x.status;
  if (code != CURLE_OK) {
    if (x.write_failed) {
      result.message = "Unable to write the answer";
    } else if (error_text[0] != '\0') {
      result.message = TrimLine(error_text);
    } else {
      result.message = curl_easy_strerror(code);
    }
    return result;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  result.status = static_cast<int>(status);
  if (status < 200 || status > 299) {
    result.http_error = true;
    result.message = x.status_line.empty() ? "HTTP status " + std::to_string(status) : x.status_line;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

std::string Result::Header(const std::string& lowerName) const {
  const auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

Result Perform(const Request& request, std::string& body) {
  body.clear();
  StringSink sink(body);
  return Run(request, sink);
}

Result PerformToFile(const Request& request, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Result result;
    result.message = "Cannot create file \"" + path + "\". " + std::strerror(errno);
    return result;
  }
  FileSink sink(fd);
  Result result = Run(request, sink);
  ::close(fd);
  return result;
}

}  // namespace receiver::video_http
