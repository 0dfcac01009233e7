// A simulated video-verification device: the web service of a panel's OQ50P on 127.0.0.1
// (an ephemeral port), over HTTP or HTTPS. It answers the login, logout, item-list,
// download, playback and stream requests of the receiver's video client, records every
// request, and follows a per-path script of faults: error statuses, short error answers,
// answers cut off by a dropped connection, answers that stall until the client goes away,
// and redirects.
//
// The simulator runs its own I/O thread; the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace peers {

struct VideoDeviceRequest {
  std::string method;
  std::string target;  // path and query as received
  std::string path;
  std::map<std::string, std::string> query;    // percent-decoded values
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// The answer to one request.
struct VideoDeviceAnswer {
  enum class Kind { Normal, Status, Body, Drop, Stall, Pause, Redirect };
  Kind kind = Kind::Normal;
  int status = 200;
  std::string body;
  std::string location;
  size_t body_bytes_sent = 0;  // Drop, Stall and Pause: bytes of the normal body written first
  std::vector<std::pair<std::string, std::string>> headers;  // added to the answer
  std::chrono::milliseconds delay{0};  // the answer waits this long before it is written (Pause: its rest)

  // What the device would answer anyway (with `headers` added).
  static VideoDeviceAnswer Normal(std::vector<std::pair<std::string, std::string>> headers = {});
  // An error status with an optional body.
  static VideoDeviceAnswer Status(int status, std::string body = {});
  // 200 with this body in place of the normal one (e.g. a short JSON error answer).
  static VideoDeviceAnswer Body(std::string body);
  // The normal answer's headers and its first `bytes` body bytes, then the connection closes.
  static VideoDeviceAnswer DropAfter(size_t bytes);
  // The same, then nothing more until the client closes the connection.
  static VideoDeviceAnswer StallAfter(size_t bytes);
  // The same, then the rest of the body after `pause` (a transfer that halts part-way).
  static VideoDeviceAnswer PauseAfter(size_t bytes, std::chrono::milliseconds pause);
  static VideoDeviceAnswer Redirect(std::string location, int status = 302);
  // The normal answer, written only after `delay` (a slow device).
  static VideoDeviceAnswer Delayed(std::chrono::milliseconds delay);
};

struct VideoDeviceOptions {
  // The loopback address listened on: 127.0.0.2 stands for a second device.
  std::string bind_address = "127.0.0.1";
  bool https = false;
  std::string certificate_file;  // PEM, for HTTPS
  std::string key_file;          // PEM, for HTTPS
  // The credentials the device accepts and the session key it hands out.
  std::string developer_key = "dev-key";
  std::string server_password = "server-password";
  std::string user_code = "1234";
  std::string session_key = "SK-0001";
  // The download service (GET with sid/guid/filename, or POST with a JSON body).
  std::string download_path = "/recording/download";
  // Stream services (GET with sid, POST with a JSON body, or POST enciphered).
  std::vector<std::string> vod_paths = {"/hls/vod.m3u8", "/vod/play"};
  std::string playlist =
      "#EXTM3U\n"
      "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=64000\n"
      "180p/index.m3u8\n"
      "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=256000\n"
      "360p_256/index.m3u8\n"
      "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=512000\n"
      "360p_512/index.m3u8\n"
      "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=6000000\n"
      "720p/index.m3u8\n";
  // A variant playlist of the live stream with its two segments, served by path without a
  // session (as a player fetches them). The segments are filled when left empty.
  std::string variant_path = "/hls/360p_256/index.m3u8";
  std::string variant_playlist =
      "#EXTM3U\n"
      "#EXT-X-VERSION:3\n"
      "#EXT-X-TARGETDURATION:2\n"
      "#EXT-X-MEDIA-SEQUENCE:0\n"
      "#EXTINF:2.0,\n"
      "segment0.ts\n"
      "#EXTINF:2.0,\n"
      "segment1.ts\n";
  std::map<std::string, std::string> segments;  // path ("/hls/360p_256/segment0.ts") and bytes
  // Enciphered stream requests: body and answer XOR-ed with this key.
  std::string stream_cipher_key = "k3y";
};

class VideoDeviceSim {
 public:
  // Listens at once; check Listening() / Error().
  explicit VideoDeviceSim(VideoDeviceOptions options = {});
  ~VideoDeviceSim();  // stops the I/O thread and closes every connection
  VideoDeviceSim(const VideoDeviceSim&) = delete;
  VideoDeviceSim& operator=(const VideoDeviceSim&) = delete;

  bool Listening() const;
  std::string Error() const;
  uint16_t Port() const;
  // "http://<bind address>:<port>" or "https://...".
  std::string BaseUrl() const;

  // A recorded file, served by its name on the device; the item list and the single
  // download use the files in the order added.
  void AddFile(const std::string& name, std::string bytes);
  // Answers for the next requests to `path`, in order; afterwards Normal again.
  void Script(const std::string& path, std::vector<VideoDeviceAnswer> answers);

  std::vector<VideoDeviceRequest> Requests() const;
  std::vector<VideoDeviceRequest> RequestsTo(const std::string& path) const;
  // Waits until `count` requests arrived in all.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  // Stalled answers so far, and those whose client has closed the connection.
  bool WaitForStalled(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForStalledClosed(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Makes a self-signed certificate for 127.0.0.1 (an "IP:127.0.0.1" subject alternative
// name) with the openssl tool: "<folder>/<name>.crt" and "<folder>/<name>.key".
bool MakeTestCertificate(const std::string& folder, const std::string& name, std::string* certificate_file,
                         std::string* key_file, std::string* error = nullptr);

}  // namespace peers
