/*
 * Hands out short-lived FTP logins for the folders of video events. OpenSession starts the server
 * from the settings and then registers a session with random credentials; Configure and Stop both
 * end the server first and the sessions after it. The data module drives this through the slots
 * that ConnectVideoFTPService fills, while the returned pointer serves the requests.
 */
#include "receiver/cms/video/video_ftp_service.h"

#include "foundation/helpers.h"
#include "platform/guid.h"
#include "receiver/cms/video/video_event_finder.h"
#include "receiver/datamodule/data_module.h"

namespace receiver {

namespace {

// A GUID's text without its braces: 36 upper-case hex digits and hyphens.
std::string GuidWithoutBraces() {
  // The text is 38 characters with its braces, so dropping the first and the last leaves 36.
  const std::string text = platform::GuidToString(platform::CreateGuid());
  return text.substr(1, text.size() - 2);
}

}  // namespace

// FSessions is declared before FServer, so it exists when the server receives it and is destroyed
// after the server.
TVideoFTPService::TVideoFTPService() : FSessions(kSessionLifeTime), FServer(FSessions) {}

TVideoFTPService::~TVideoFTPService() { Stop(); }

void TVideoFTPService::Configure() {
  FServer.Stop();
  FSessions.Clear();
}

int32_t TVideoFTPService::OpenSession(const THVXReceiverSettings& Settings, const std::string& RootDir,
                                      TFTPCredentials& Credentials) {
  if (!Settings.EnableFTPServer) return cms_video_result::kFTPServerUnavailable;
  if (Settings.FTPServerPort < 1 || Settings.FTPServerPort > 65535) {
    foundation::DebugOutput("FTP: the server port " + std::to_string(Settings.FTPServerPort) + " is not a port");
    return cms_video_result::kFTPServerUnavailable;
  }
  std::string error;
  if (!FServer.Start(Settings.SrvListeningAddress, static_cast<uint16_t>(Settings.FTPServerPort), &error)) {
    foundation::DebugOutput("FTP: the video FTP server cannot start: " + error);
    return cms_video_result::kFTPServerUnavailable;
  }
  Credentials.Host = Settings.SrvListeningAddress;
  Credentials.Port = Settings.FTPServerPort;
  Credentials.Username = GuidWithoutBraces();
  Credentials.Password = GuidWithoutBraces();
  // Added only after the server has started, so a failed start leaves no session behind.
  FSessions.AddSession(Credentials.Port, Credentials.Username, Credentials.Password, RootDir);
  return 0;
}

void TVideoFTPService::Stop() {
  FServer.Stop();
  FSessions.Clear();
}

std::shared_ptr<TVideoFTPService> ConnectVideoFTPService(TDMHalvionReceiver& DM) {
  auto service = std::make_shared<TVideoFTPService>();
  // Each slot holds its own shared pointer, so the service lives until the last slot and the
  // caller have let it go.
  DM.Slots.StartFTPSessionList = [service](TDMHalvionReceiver&) { service->Configure(); };
  DM.Slots.ConfigureFTPServer = [service](TDMHalvionReceiver&) { service->Configure(); };
  DM.Slots.FreeFTPSessionList = [service] { service->Stop(); };
  return service;
}

}  // namespace receiver
