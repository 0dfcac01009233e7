// libcurl's HTTP client as the tests' central-station player uses the live-video proxy: one
// request through a proxy, plain or by CONNECT.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace curl_http_proxy {

inline size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

struct TFetch {
  CURLcode code = CURLE_OK;
  long status = 0;  // the answer's, or the proxy's answer to CONNECT when that failed
  std::string body;
};

// Url through Proxy ("http://host:port"; empty: directly); Tunnel: by CONNECT.
inline TFetch Fetch(const std::string& Proxy, const std::string& Url, const std::string& Method = "GET",
                    bool Tunnel = false, const std::vector<std::string>& Headers = {}) {
  TFetch r;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const std::string& h : Headers) headers = curl_slist_append(headers, h.c_str());
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_URL, Url.c_str());
  if (Proxy.empty()) {
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  } else {
    curl_easy_setopt(curl, CURLOPT_PROXY, Proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  if (Tunnel) curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
  if (Method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (Method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "{}");
  r.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, Tunnel ? CURLINFO_HTTP_CONNECTCODE : CURLINFO_RESPONSE_CODE, &r.status);
  if (Tunnel && r.code == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  return r;
}

inline std::string Url(const std::string& Host, uint16_t Port, const std::string& Path) {
  return "http://" + Host + ":" + std::to_string(Port) + Path;
}

}  // namespace curl_http_proxy
