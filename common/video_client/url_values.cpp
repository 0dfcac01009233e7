/*
 * Prepares and checks the parts of device addresses. Query values are escaped byte by byte, a
 * finished address is parsed with libcurl to compare its host, and port and path are checked
 * before an address is built from them. The functions share no state and report failure through
 * their return values.
 */
#include "common/video_client/url_values.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace receiver {

std::string EncodeUrlValue(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // '%' is escaped as well, so a value that looks escaped arrives literally: "a&b%26" becomes
    // "a%26b%2526".
    if (c == '&' || c == '#' || c == '%' || c == ' ' || c < 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool UrlNamesHost(const std::string& url, const std::string& host) {
  struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
  };
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* part = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK || part == nullptr) return false;
  // The host is copied because libcurl allocated the text and it has to be released with
  // curl_free.
  const std::string found(part);
  curl_free(part);
  // No user name or password may stand before the host either.
  for (const CURLUPart p : {CURLUPART_USER, CURLUPART_PASSWORD}) {
    char* extra = nullptr;
    if (curl_url_get(parsed.get(), p, &extra, 0) == CURLUE_OK) {
      curl_free(extra);
      return false;
    }
  }
  // Comparing sizes first rules out a host that merely begins with the expected one, and lets the
  // loop index both strings.
  if (found.size() != host.size()) return false;
  for (size_t i = 0; i < found.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(found[i])) != std::tolower(static_cast<unsigned char>(host[i]))) {
      return false;
    }
  }
  return true;
}

std::string DeviceAddressProblem(int port, const std::string& path) {
  if (port < 1 || port > 65535) return "Invalid port " + std::to_string(port) + " of the device";
  if (path.empty() || path[0] != '/') return "Invalid service path \"" + path + "\" of the device";
  return {};
}

}  // namespace receiver
