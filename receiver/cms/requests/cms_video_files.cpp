/*
 * Answers a request for one stored video event by opening an FTP session on the event's directory
 * and returning its login data. Handle reads the request, lets Answer work out the result and
 * document, and sends both back. ConnectCMSVideoFiles puts the handler in front of whatever the
 * request slot already holds, and messages of other kinds travel on to that.
 */
#include "receiver/cms/requests/cms_video_files.h"

#include <exception>
#include <string>

#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "foundation/helpers.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/cms/video/video_event_finder.h"
#include "receiver/cms/video/video_ftp_service.h"
#include "receiver/datamodule/data_module.h"

namespace receiver {

const TCMSVideoFilesCalls& LinkedCMSVideoFilesCalls() {
  static const TCMSVideoFilesCalls calls{::CMSGetVideoFilesCommandRequest, ::CMSSendVideoFilesCommandRequestReply};
  return calls;
}

TCMSVideoFilesHandler::TCMSVideoFilesHandler(TDMHalvionReceiver& DM, std::shared_ptr<TVideoFTPService> FTP,
                                             const TCMSVideoFilesCalls& Calls)
    : FDM(DM), FFTP(std::move(FTP)), FCalls(Calls) {
  InitCMSXml();
}

int32_t TCMSVideoFilesHandler::Answer(const TCMSVideoFilesCommandRequestRecord& Request, std::string& Document) {
  TCMSxml out(cms_root::kFTPSession);
  // Set before the checks, so each refusal below returns an "FTPSession" document without login
  // data.
  Document = out.GetText();
  const int32_t session = FDM.CMSSessionOperatorID();
  // The sign test keeps a request with operator -1 from matching the -1 that means no session.
  if (session < 0 || Request.operatorID != session) return cms_result::kInvalidSession;
  const THVXReceiverSettings& settings = *FDM.HVXReceiverSettings();
  if (!settings.EnableFTPServer) return cms_video_result::kFTPServerUnavailable;
  TFoundVideoEvent found;
  const int32_t result = FindVideoEvent(FDM, Request.accountNo, Request.zoneNo, Request.datetime, found);
  if (result != 0) return result;
  TFTPCredentials credentials;
  // Opened last, so a request refused by the checks above leaves no FTP session behind.
  const int32_t opened = FFTP->OpenSession(settings, found.RootDir, credentials);
  if (opened != 0) return opened;
  out.WriteString(cms_section::kFTPClient, cms_key::kHost, credentials.Host);
  out.WriteInteger(cms_section::kFTPClient, cms_key::kPort, credentials.Port);
  out.WriteString(cms_section::kFTPClient, cms_key::kUsername, credentials.Username);
  out.WriteString(cms_section::kFTPClient, cms_key::kPassword, credentials.Password);
  // Taken again, since the text stored at the start was made before the login data was written.
  Document = out.GetText();
  return cms_result::kDone;
}

bool TCMSVideoFilesHandler::Handle(const TDMMessage& Msg) {
  if (Msg.message != WM_CMSVideoFilesCommandRequest) return false;
  TCMSVideoFilesCommandRequestRecord request{};
  // True although nothing is sent: the message belongs to this handler and must not travel on.
  if (!FCalls.GetVideoFiles || FCalls.GetVideoFiles(static_cast<uint32_t>(Msg.wParam), &request) != 0) return true;
  TCMSVideoFilesCommandRequestReplyRecord reply{};
  // The reply repeats the fields that identify the request, also when it is refused.
  reply.operatorID = request.operatorID;
  reply.accountNo = request.accountNo;
  reply.zoneNo = request.zoneNo;
  reply.datetime = request.datetime;
  std::string document;
  // Nothing raised here may reach the host thread's hand-over.
  try {
    reply.resultCode = Answer(request, document);
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string("CMS: the video-files request failed: ") + e.what());
    reply.resultCode = cms_result::kFailure;
    // Drops whatever Answer had stored, so this failure goes out with an empty text.
    document.clear();
  }
  // A try block of its own, so the reply is still attempted after Answer has failed.
  try {
    SendCMSReply(FCalls.SendVideoFiles, reply, document);
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string("CMS: the video-files reply could not be sent: ") + e.what());
  }
  return true;
}

void ConnectCMSVideoFiles(TDMHalvionReceiver& DM, const TCMSVideoFilesCalls& Calls) {
  auto handler = std::make_shared<TCMSVideoFilesHandler>(DM, ConnectVideoFTPService(DM), Calls);
  // Saved before the slot is overwritten. It may be empty, which is why the lambda tests next
  // before calling it.
  auto next = std::move(DM.Slots.CMSRequest);
  DM.Slots.CMSRequest = [handler, next](TDMHalvionReceiver& Module, const TDMMessage& Msg) {
    if (!handler->Handle(Msg) && next) next(Module, Msg);
  };
}

}  // namespace receiver
