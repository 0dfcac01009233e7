// The data module's video FTP service: the session list and the server. The driver
// configuration stops the server and ends every session; the first video-files request
// after it opens a session and starts the server on the receiver's listening address
// (SrvListeningAddress) and FTPServerPort.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "receiver/cms/video/ftp_server.h"
#include "receiver/cms/video/ftp_sessions.h"

namespace receiver {

class TDMHalvionReceiver;
class THVXReceiverSettings;

struct TFTPCredentials {
  std::string Host;
  int32_t Port = 0;
  std::string Username;
  std::string Password;
};

class TVideoFTPService {
 public:
  static constexpr int32_t kSessionLifeTime = 300;  // ticks of one second

  TVideoFTPService();
  ~TVideoFTPService();

  THVXFTPSessionList& Sessions() { return FSessions; }
  TVideoFTPServer& Server() { return FServer; }

  // The configuration's step: the server stops and every session ends.
  void Configure();
  // A session whose root is RootDir, with a user name and a password of their own (two
  // random GUIDs), and the server listening. 0 with Credentials filled; 0x82002A15 when the
  // FTP server is off in the settings or cannot listen (logged).
  int32_t OpenSession(const THVXReceiverSettings& Settings, const std::string& RootDir, TFTPCredentials& Credentials);
  // The stop: the server's thread joined, the sessions freed.
  void Stop();

 private:
  THVXFTPSessionList FSessions;
  TVideoFTPServer FServer;
};

// The service in the data module's slots (StartFTPSessionList, ConfigureFTPServer,
// FreeFTPSessionList); the slots own it. Returned for the video-files request.
std::shared_ptr<TVideoFTPService> ConnectVideoFTPService(TDMHalvionReceiver& DM);

}  // namespace receiver
