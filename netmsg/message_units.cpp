/*
 * Enters message, progress, list and cipher-adapter classes in the class registry, so that they
 * can be found by class name. RegisterNetmsgUnits is the entry point: its first call runs one
 * routine per unit in a fixed order, and later calls do nothing. The routines defined here pass
 * their classes as template arguments to Register, which hands the class information of each to
 * RegisterClass.
 */
#include "netmsg/message_units.h"

#include "netmsg/channel_messages.h"
#include "netmsg/crypto_adapters.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/service_messages.h"

#include <mutex>

namespace netmsg {

namespace {

// The fold over the comma operator makes one RegisterClass call per type, from left to right. A
// listed type without a StaticClassInfo function does not compile.
template <class... T>
void Register() {
  (RegisterClass(T::StaticClassInfo()), ...);
}

}  // namespace

void RegisterNetmsgUnits() {
  static std::once_flag once;
  // A thread that arrives during the first call waits for it, so no caller returns with half the
  // units registered. If a routine throws, the flag stays unset and the next call starts again
  // from the first routine. No routine here may call RegisterNetmsgUnits: entering call_once again
  // on the same flag deadlocks.
  std::call_once(once, [] {
    RegisterMessagesUnit();
    RegisterDebugMessagesUnit();
    RegisterChannelMessagesUnit();
    RegisterReportingMessagesUnit();
    RegisterPID0010Unit();
    RegisterPID0001Unit();
    RegisterPID0021Unit();
    RegisterPID000FUnit();
    RegisterPID0032Unit();
    RegisterSmallFamiliesUnit();
    RegisterPID000CUnit();
    RegisterPID0028Unit();
    RegisterPID00A5Unit();
    RegisterPID002AUnit();
    RegisterPID0008Unit();
    RegisterPID0009Unit();
    RegisterPID000DUnit();
    RegisterPID0020Unit();
    RegisterPID0025Unit();
    RegisterIPModuleUnit();
    RegisterPID0000Unit();
    RegisterPID0003Unit();
    RegisterPID0004Unit();
    RegisterPID0007Unit();
    RegisterCryptoAdaptersUnit();
  });
}

// The list refers to each class's StaticClassInfo, so a class is registered even when no other
// code names it.
void RegisterMessagesUnit() {
  Register<TNXCustomMessage, TNXCustomMessageList, TNXCustomAssyncResult, TNXCustomProgress,
           TNXCustomBatchProgress, TNXBatchTransferProgress, TNXBatchProcessProgress,
           TNXMonitoringMessage, TNXActionMessage, TNXConfigMessage, TNXConfigPanelMessage,
           TNXConfigSelectStackMessage, TNXConfigSelectStack_V2_Message, TNXBatchMessage,
           TNXCancelMessage, TNXCancelMsgMessage, TNXCancelAllMessage, TNXAssyncTaskMessage,
           TNXLocaraMessage, TNXQueryDNSMessage, TNXBroadcastMessage, TNXIPConfigMessage,
           TNXLocaraRegisterMessage, TNXDetectHalvionDevice, TNXNotifyMessage,
           TNXNotifyErrorMessage, TNXNotifyTasksPendingMessage>();
}

void RegisterDebugMessagesUnit() {
  Register<TNXDebugMessage, TNXDebugODSMessage, TNXDebugFileMessage, TNXDebugSocketMessage,
           TNXDebugApplicationDelegateMessage, TNXDebugChannelMessage, TNXDebugConfigMessage>();
}

void RegisterChannelMessagesUnit() {
  Register<TNXChannel_Message, TNXChannel_Progress, TNXChannel_ConnectMessage,
           TNXChannel_ConnectSerialMessage, TNXChannel_ConnectGPRSModemMessage,
           TNXChannel_ModemConnectMessage, TNXChannel_SerialBaudrateSelectMessage,
           TNXChannel_ConnectSocketMessage, TNXChannel_AcceptIncomingSocketConnectionMessage,
           TNXChannel_ConnectGPRSSocketMessage, TNXChannel_ListenSocketMessage,
           TNXChannel_SocketClosedMessage, TNXChannel_SwitchServerMode,
           TNXChannel_DisconnectMessage, TNXChannel_RawCommandMessage, TNXChannel_ModemMessage,
           TNXChannel_ModemConfigureMessage, TNXChannel_ModemRequestMessage,
           TNXChannel_ModemSetCommandModeMessage, TNXChannel_ModemHangupMessage,
           TNXChannel_ModemDialMessage, TNXChannel_ModemWaitForCallMessage,
           TNXChannel_ModemRingDetected, TNXChannel_ServerMessage>();
}

// The handler registered under 0x0011 ignores its argument and returns an empty string for every
// code.
void RegisterReportingMessagesUnit() {
  Register<TNXPID0011_Message, TNXPID0011_ConfigureProtocol, TNXPID0011_ConfigureOutputProtocol,
           TNXPID0011_SMSMessage, TNXPID0011_ConfigureSMSProtocol, TNXPID0011_RawMessage>();
  // The protocol's codes are named by the base message, which names none.
  RegisterResultCodeErrorString(0x0011, [](HRESULT) { return std::string(); });
}

void RegisterCryptoAdaptersUnit() {
  Register<TNXCryptoAdapter, TNXCryptoAdapter_RC4, TNXCryptoAdapter_RC4_MD5, TNXCryptoAdapter_AES,
           TNXCryptoAdapter_AES_128_ECB, TNXCryptoAdapter_AES_192_ECB,
           TNXCryptoAdapter_AES_256_ECB, TNXCryptoAdapter_AES_CBC, TNXCryptoAdapter_AES_HVX,
           TNXCryptoAdapter_HVX_FSE>();
}

}  // namespace netmsg
