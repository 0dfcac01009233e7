#pragma once
// What the protocols of the PID0004 panels (the Quillor panels and the LP896 communicator)
// do alike: the login messages, the IP module's connect, the check of an identification, the
// panel's update once identified, the heartbeat and the raw keep-alive.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/site_info/site_info.h"
#include "foundation/helpers.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_messages.h"

namespace panel {
class THalvion_Panel;
}

namespace comm {

class TSite;
class IEngineSiteManager;
class TCOMProtocol;

// The connection parameters of a login: the installer's panel id and PC password, or the
// user's code.
std::unique_ptr<netmsg::TNXPID0004_ConfigureConnectionParams> MakeLoginParams(int32_t Source,
                                                                              const std::string& Password1,
                                                                              const std::string& Password2,
                                                                              bool Installer);
// The installer's login, or the user's with the code Password1 (the modem response is the caller's).
std::unique_ptr<netmsg::TNXPID0004_LoginMessage> MakeLoginMessage(const std::string& Password1, bool Installer);

// The IP module's (or the GPRS communicator's) connect from the stored parameters, which
// remember the login mode.
template <typename T>
std::unique_ptr<T> IPModuleConnect(netmsg::TNXQP903_ConnectMessage& Stored, bool Installer) {
  Stored.InstallerMode = Installer;
  auto connect = std::make_unique<T>();
  connect->Assign(Stored);
  connect->UserName.clear();
  connect->Password = Stored.Password;
  connect->Encrypted = true;
  connect->EncryptionType = 1;
  return connect;
}

// Checks an identification and keeps what it reports in Info's temporary information:
// false (nothing kept) for no family, no firmware version or a serial number that is not
// eight characters other than eight zeros. Serial receives the first eight characters.
bool TakeIdentification(TPanelInfo& Info, const netmsg::TNXPID0004_PanelDescriptor& D, std::string& Serial);

// An identification reply at the start of a connection: the first bank's upload is no longer
// running, and an identification TakeIdentification refuses ends the connection (its job id
// cleared, the protocol's disconnection only, Status 0). True when the panel was identified.
bool AcceptIdentification(TCOMProtocol& Protocol, TPanelInfo& Info, const netmsg::TNXPID0004_PanelDescriptor& D,
                          std::string& Serial, int32_t& Status);

// An identified panel accepted: its name and serial number told, the account saved, and the
// panel object given the charset, product, serial number and versions of Info.
void ApplyIdentifiedPanel(IEngineSiteManager& SM, TAccount* Account, TPanelInfo& Info,
                          panel::THalvion_Panel& Panel);

// Once the job JobID that reads the whole panel ends, the panel object takes the serial
// number and versions of Info (when there is one) and the site manager fills the programming.
void FillPanelAfterRead(IEngineSiteManager& SM, TPanelInfo& Info, panel::THalvion_Panel* Panel, uint32_t JobID);

// Sends Msg as the heartbeat, or else the batch Build fills (which keeps its GUID in Info),
// as the job JobID (0: a new job id taken once the heartbeat is ready to go).
foundation::HRESULT SendHeartBeat(TSite* Site, TPanelInfo& Info, netmsg::TNXCustomMessage* Msg,
                                  const std::function<void(netmsg::TNXBatchMessage&)>& Build, uint32_t JobID);

// The panel's time reply (a TNXPID0004_SetPanelTimeMessage, seconds 0) into Info's
// CurrentDateTime and the site manager's OnPanelDateTimeChanged; a date that does not exist
// is taken as 1 January 2000 01:01:01.001. E_FAIL for anything else or without Info.
foundation::HRESULT TakePanelTimeReply(TPanelInfo* Info, netmsg::TNXCustomMessage* Msg);

// Sends Frame raw on the link, once, as a keep-alive of data type DataType.
void SendKeepAliveFrame(TSite* Site, TPanelInfo* Info, const std::vector<uint8_t>& Frame, uint32_t DataType);

}  // namespace comm
