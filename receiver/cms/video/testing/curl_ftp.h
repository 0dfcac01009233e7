// libcurl's FTP client as the tests' central station uses it: one passive-mode transfer
// (PASV, or EPSV when asked) with a user name and password.
#pragma once

#include <curl/curl.h>

#include <string>

namespace curl_ftp {

inline size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

struct TResult {
  CURLcode code = CURLE_OK;
  std::string body;
};

// Url: "ftp://host:port/path" (a path ending in "/" lists the folder; NamesOnly: NLST).
inline TResult Get(const std::string& Url, const std::string& User, const std::string& Password,
                   bool NamesOnly = false, bool Extended = false) {
  TResult r;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, Url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, User.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, Extended ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  if (NamesOnly) curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
  r.code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return r;
}

inline std::string Url(const std::string& Host, int Port, const std::string& Path) {
  return "ftp://" + Host + ":" + std::to_string(Port) + "/" + Path;
}

}  // namespace curl_ftp
