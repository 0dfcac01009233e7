/*
 * Builds the login messages for a panel, checks and takes over the identification it answers with,
 * and sends heartbeats and keep-alive frames to its site. An identification first goes into
 * TemporaryInfo; ApplyIdentifiedPanel works from the main fields of the panel information, which
 * must be filled by then. It passes them to the site manager and then to the panel object. A panel
 * read asked for earlier is started once the job it waits for is reported.
 */
#include "comm/site_routines/pid0004_routines.h"

#include <algorithm>

#include "comm/events/job_id.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocol/com_protocol.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/channel_messages.h"
#include "netmsg/memory_stream.h"
#include "netmsg/pid0004_control_messages.h"
#include "panel/panel_base.h"
#include "platform/clock.h"

namespace comm {

using namespace netmsg;

// Password1 changes its meaning with the mode: for an installer it is the panel id and Password2
// the PC password, for an end user it is the user code and Password2 is not used.
std::unique_ptr<TNXPID0004_ConfigureConnectionParams> MakeLoginParams(int32_t Source, const std::string& Password1,
                                                                      const std::string& Password2, bool Installer) {
  auto params = std::make_unique<TNXPID0004_ConfigureConnectionParams>();
  params->SourceID = Source;
  if (Installer) {
    params->LoginMode = TNXLoginMode::lmInstaller;
    params->PanelId = Password1;
    params->PCPassword = Password2;
  } else {
    params->LoginMode = TNXLoginMode::lmEndUser;
    params->LoggedUserCode = Password1;
  }
  return params;
}

// Password1 goes only into the end user's message; the installer's is returned as constructed.
std::unique_ptr<TNXPID0004_LoginMessage> MakeLoginMessage(const std::string& Password1, bool Installer) {
  if (Installer) return std::make_unique<TNXPID0004_InstallerLoginMessage>();
  auto endUser = std::make_unique<TNXPID0004_EndUserLoginMessage>();
  endUser->PCUserCode = Password1;
  return endUser;
}

// Serial is set even when the identification is refused, but Info changes only when it is
// accepted. A version of 0.0.0 is refused, as is family 0.
bool TakeIdentification(TPanelInfo& Info, const TNXPID0004_PanelDescriptor& D, std::string& Serial) {
  // A serial number shorter than eight characters identifies no panel, like eight zeros.
  Serial = D.SerialNo.substr(0, std::min<size_t>(D.SerialNo.size(), 8));
  const bool valid = D.FamilyID != 0 && Serial.size() == 8 && Serial != "00000000" &&
                     !(D.FirmVersion == 0 && D.FirmRevision == 0 && D.FirmBuild == 0);
  if (!valid) return false;
  TTemporaryInfo& t = Info.TemporaryInfo;
  // The family is the high byte: family 2 with product 5 gives 2 * 256 + 5 = 517.
  t.ProductID = uint32_t{D.FamilyID} * 256 + D.ProductID;
  t.SerialNo = Serial;
  t.Version = D.FirmVersion;
  t.Revision = D.FirmRevision;
  t.Build = D.FirmBuild;
  t.BootVersion = D.BootVersion;
  t.BootRevision = D.BootRevision;
  t.BootBuild = D.BootBuild;
  t.HardwareVersion = D.HardwareVersion;
  t.HardwareRevision = D.HardwareRevision;
  t.HardwareBuild = D.HardwareBuild;
  return true;
}

// On refusal it clears the connect job, disconnects and sets Status to 0. On success Status is
// left as the caller had it.
bool AcceptIdentification(TCOMProtocol& Protocol, TPanelInfo& Info, const TNXPID0004_PanelDescriptor& D,
                          std::string& Serial, int32_t& Status) {
  Info.UploadingBufferedEventsBank[0] = false;
  if (TakeIdentification(Info, D, Serial)) return true;
  Info.ConnectJobID = 0;
  Protocol.NXDisconnect(&Info, TSMDisconnectionSequence::csDisconnectOnly);
  Status = 0;
  return false;
}

void ApplyIdentifiedPanel(IEngineSiteManager& SM, TAccount* Account, TPanelInfo& Info, panel::THalvion_Panel& Panel) {
  if (std::string name = SM.GetPanelNameFromProducID(Info.ProductID); !name.empty()) Info.Name = name;
  // Read before SetPanelSerialNo below overwrites it; afterwards the change could no longer be
  // noticed.
  const std::string previous = Panel.PanelSerialNo();
  if (previous != Info.SerialNo) SM.RaisePanelSerialNoChanged(&Info, previous);
  SM.RaiseSetPanelInfo(Account, &Info);
  SM.SaveAccount(Account);
  SM.AccountChanged(Account);
  Panel.UpdateCharsetMap(Info.LCDCharSet, static_cast<uint8_t>(Info.LanguageID()));
  Panel.SetProductID(Info.ProductID);
  Panel.SetPanelSerialNo(Info.SerialNo);
  Panel.SetVersion(Info.Version);
  Panel.SetRevision(Info.Revision);
  Panel.SetBuild(static_cast<uint32_t>(Info.Build));
}

void FillPanelAfterRead(IEngineSiteManager& SM, TPanelInfo& Info, panel::THalvion_Panel* Panel, uint32_t JobID) {
  // A JobID of 0 never matches, since 0 in CallFillThePanel means that nothing is waiting.
  if (Info.CallFillThePanel == 0 || Info.CallFillThePanel != JobID) return;
  // Cleared before the filling starts, so a further report of the same job does not start it
  // again.
  Info.CallFillThePanel = 0;
  if (Panel) {
    Panel->SetPanelSerialNo(Info.SerialNo);
    Panel->SetVersion(Info.Version);
    Panel->SetRevision(Info.Revision);
    Panel->SetBuild(static_cast<uint32_t>(Info.Build));
  }
  SM.FillPanelProgramming(&Info);
}

// Sends Msg if there is one; otherwise Build fills a batch and must be callable. An empty batch is
// not sent and gives E_FAIL. A JobID of 0 asks for a new one.
HRESULT SendHeartBeat(TSite* Site, TPanelInfo& Info, TNXCustomMessage* Msg,
                      const std::function<void(TNXBatchMessage&)>& Build, uint32_t JobID) {
  using foundation::E_FAIL;
  TCommunicationManager* manager = GetCommunicationManager();
  TNXMemoryStream stream;
  if (Msg) {
    if (MessageToStream(Msg, &stream) != 0) return E_FAIL;
    // Writing leaves the position at the end, so it goes back to the start for the reader.
    stream.SetPosition(0);
    return manager->HeartBeatMessage(Site, stream, JobID ? JobID : NewJobID());
  }
  TNXBatchMessage batch;
  Build(batch);
  if (batch.InMsgList.Count() == 0 || MessageToStream(&batch, &stream) != 0) return E_FAIL;
  stream.SetPosition(0);
  // The link hands the GUID on with the heartbeat: it is the panel information's first.
  Info.FHeartBeatMsgGuid = batch.GUID();
  return manager->HeartBeatMessage(Site, stream, JobID ? JobID : NewJobID());
}

void SendKeepAliveFrame(TSite* Site, TPanelInfo* Info, const std::vector<uint8_t>& Frame, uint32_t DataType) {
  auto raw = std::make_unique<TNXChannel_RawCommandMessage>();
  raw->Data.Write(Frame.data(), static_cast<int64_t>(Frame.size()));
  raw->Data.SetPosition(0);
  SetMessageRetryParams(raw.get(), Info, 0, 0, 0);
  // A keep-alive is sent once and not repeated. These zeros come after SetMessageRetryParams so
  // that they replace whatever it set.
  raw->RetryCount = 0;
  raw->RetryCountMax = 0;
  raw->RetryTimeout = 0;
  uint32_t jobID = NewJobID();
  SiteWriteMessage(Site, raw.get(), jobID, false, DataType, true, nullptr, false, false);
}

foundation::HRESULT TakePanelTimeReply(TPanelInfo* Info, netmsg::TNXCustomMessage* Msg) {
  auto* time = dynamic_cast<netmsg::TNXPID0004_SetPanelTimeMessage*>(Msg);
  if (!time || !Info) return foundation::E_FAIL;
  platform::DateTime dt = 0;
  // Seconds are taken as 0. Values that form no date, such as month 13, give the fixed time
  // 2000-01-01 01:01:01.001 instead of an error, and the change is still announced.
  if (!platform::TryEncodeDateTime(time->Year, time->Month, time->Day, time->Hour, time->Minute, 0, 0, dt))
    dt = platform::EncodeDateTime(2000, 1, 1, 1, 1, 1, 1);
  Info->CurrentDateTime = dt;
  GetSiteManager().RaisePanelDateTimeChanged(Info, dt);
  return 0;
}

}  // namespace comm
