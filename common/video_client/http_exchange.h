// One HTTP(S) exchange with a video device through libcurl: the request, where its answer
// goes, and how it ended. Used inside this folder only; libcurl stays in the .cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace receiver::video_http {

// A plain connection speaks http only; a TLS-capable one http and https. Redirects are
// followed within the same protocols.
enum class Connection { Plain, TlsCapable };

struct Request {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::string body;          // POST only
  std::string content_type;  // POST only
  std::vector<std::string> headers;  // extra "Name: value" lines
  Connection connection = Connection::Plain;
  long read_timeout_ms = 10000;  // no byte received for this long ends the exchange
  long connect_timeout_ms = 0;   // 0: libcurl's default
  // When not empty, the URL must name exactly this host, or nothing is sent.
  std::string required_host;
  // Called while the transfer runs with the bytes of the answer received so far (also
  // when nothing new arrived); false aborts the transfer.
  std::function<bool(int64_t received)> on_progress;
};

struct Result {
  bool ok = false;          // a complete answer with a 2xx status
  bool http_error = false;  // the device answered with an error status
  int status = 0;           // HTTP status of the last answer (0: none)
  std::string message;      // the failure: the status line, or libcurl's text
  // Headers of the last answer, names in lower case.
  std::map<std::string, std::string> headers;

  std::string Header(const std::string& lowerName) const;
};

// The answer's body into `body` (cleared first).
Result Perform(const Request& request, std::string& body);
// The answer's body into the file `path`, created or overwritten before the request is
// sent; the body of an error status is not written.
Result PerformToFile(const Request& request, const std::string& path);

}  // namespace receiver::video_http
