// The central station's video-files request (the driver's thread message 1336): the stored
// video-verification event it names gets an FTP session of its own, whose host, port, user
// name and password go back in the "FTPSession" document. The request must come from the
// operator that holds the central station's session (else 0x82002A02).
#pragma once

#include <cstdint>
#include <memory>

#include "receiver/cms/cms_host_records.h"
#include "receiver/datamodule/sm_thread.h"

namespace receiver {

class TDMHalvionReceiver;
class TVideoFTPService;

struct TCMSVideoFilesCalls {
  TCMSGetFn<TCMSVideoFilesCommandRequestRecord> GetVideoFiles = nullptr;
  TCMSSendFn<TCMSVideoFilesCommandRequestReplyRecord> SendVideoFiles = nullptr;
};

// The exports of the linked libHVNET.so.
const TCMSVideoFilesCalls& LinkedCMSVideoFilesCalls();

class TCMSVideoFilesHandler {
 public:
  TCMSVideoFilesHandler(TDMHalvionReceiver& DM, std::shared_ptr<TVideoFTPService> FTP,
                        const TCMSVideoFilesCalls& Calls = LinkedCMSVideoFilesCalls());
  // True when Msg was the video-files request (answered here).
  bool Handle(const TDMMessage& Msg);
  // The reply's result and document for one request (sends nothing).
  int32_t Answer(const TCMSVideoFilesCommandRequestRecord& Request, std::string& Document);

 private:
  TDMHalvionReceiver& FDM;
  std::shared_ptr<TVideoFTPService> FFTP;
  TCMSVideoFilesCalls FCalls;
};

// The video FTP service in the data module's slots, and the video-files request ahead of
// the handlers already in Slots.CMSRequest.
void ConnectCMSVideoFiles(TDMHalvionReceiver& DM, const TCMSVideoFilesCalls& Calls = LinkedCMSVideoFilesCalls());

}  // namespace receiver
