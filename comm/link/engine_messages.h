// The thread messages of the communication engine, in one place: what the network library
// posts to the thread that owns a manager, what a site's link posts to the communication
// manager (wParam its thread id; the manager relays them with the site instead), what a link
// posts to a registered progress window, and the step codes of the connection and
// disconnection sequences (lParam of kLinkStep). The manager and the site manager act on
// these numbers; they are a fixed part of the interface between the engine and both.
#pragma once

#include <cstdint>

namespace comm::engine_messages {

// ---- From the network library to the thread that owns a manager (lParam: the number of
// the message concerned, unless said otherwise).
inline constexpr uint32_t kLibNotice8102 = 0x8102;
inline constexpr uint32_t kLibNotice8110 = 0x8110;
inline constexpr uint32_t kLibMsgStarted = 0x8111;
inline constexpr uint32_t kLibMsgRetried = 0x8112;
inline constexpr uint32_t kLibMsgProgress = 0x8113;
inline constexpr uint32_t kLibMsgFailed = 0x8114;
inline constexpr uint32_t kLibMsgCompleted = 0x8115;  // WM_HN_MANAGER_MSG_COMPLETED
inline constexpr uint32_t kLibConnectionLost = 0x8118;
inline constexpr uint32_t kLibNotice8120 = 0x8120;
inline constexpr uint32_t kLibMsgArrived = 0x8122;   // fetched with hn_manager_event
inline constexpr uint32_t kLibHeartBeatTick = 0x8123;
inline constexpr uint32_t kLibIPModuleTick = 0x8124;  // while an IP-module disconnect waits
inline constexpr uint32_t kLibConnectionLost2 = 0x8125;
inline constexpr uint32_t kLibConnectionLost3 = 0x8126;
inline constexpr uint32_t kLibNotice8127 = 0x8127;
inline constexpr uint32_t kLibBytesSent = 0x8140;      // lParam: byte count
inline constexpr uint32_t kLibBytesReceived = 0x8141;  // lParam: byte count

// ---- Posted by a link to itself: set the event whose handle is in wParam, on the link's
// own thread.
inline constexpr uint32_t kLinkWakeRequest = 0xB001;

// ---- Posted by a link to the manager (wParam: the link's thread id).
inline constexpr uint32_t kLinkStep = 0xA002;  // lParam: a step code (below); relayed to the window
inline constexpr uint32_t kLinkZoneStatus = 0xA003;
inline constexpr uint32_t kLinkVirtualInputStatus = 0xA004;
inline constexpr uint32_t kLinkPGMStatus = 0xA005;
inline constexpr uint32_t kLinkOutputStatus = 0xA007;
inline constexpr uint32_t kLinkMacroStatus = 0xA009;
inline constexpr uint32_t kLinkDoorStatus = 0xA00A;
inline constexpr uint32_t kLinkAreaStatus = 0xA00B;
inline constexpr uint32_t kLinkAreaFireDelay = 0xA00C;
inline constexpr uint32_t kLinkAreaExitDelay = 0xA00D;
inline constexpr uint32_t kLinkAreaEntryDelay = 0xA00E;
inline constexpr uint32_t kLinkSupplyStatus = 0xA00F;
inline constexpr uint32_t kLinkModuleStatus = 0xA010;
inline constexpr uint32_t kLinkModuleProgress = 0xA011;
inline constexpr uint32_t kLinkNewModule = 0xA012;
inline constexpr uint32_t kLinkModuleDeleted = 0xA013;
inline constexpr uint32_t kLinkModuleListUploaded = 0xA014;
inline constexpr uint32_t kLinkNewLiveEvents = 0xA015;
inline constexpr uint32_t kLinkNewBufferedEvents = 0xA016;
inline constexpr uint32_t kLinkBytesSent = 0xA017;      // relayed to the window
inline constexpr uint32_t kLinkBytesReceived = 0xA018;  // relayed to the window
inline constexpr uint32_t kLinkMsgRetried = 0xA019;     // lParam: message number
inline constexpr uint32_t kLinkNotifyEvent = 0xA01B;
inline constexpr uint32_t kLinkAUXStatus = 0xA01C;
inline constexpr uint32_t kLinkGlobalTroubles = 0xA01D;  // 1 group .. 7 IP
inline constexpr uint32_t kLinkModulesLoaded = 0xA01E;
inline constexpr uint32_t kLinkIgnoredEvents = 0xA01F;
inline constexpr uint32_t kLinkPanelWriteProgress = 0xA020;
inline constexpr uint32_t kLinkModuleFlagsReset = 0xA021;
inline constexpr uint32_t kLinkSignalStrength = 0xA022;
inline constexpr uint32_t kLinkOutputStatusEx = 0xA023;
inline constexpr uint32_t kLinkPanelStatus = 0xA024;
inline constexpr uint32_t kLinkPGMOptions = 0xA025;
inline constexpr uint32_t kLinkPGMTime = 0xA026;
inline constexpr uint32_t kLinkPanelEventStatus = 0xA027;
inline constexpr uint32_t kLinkWebPageConnect = 0xA106;
inline constexpr uint32_t kLinkWebPageDisconnect = 0xA107;
inline constexpr uint32_t kLinkLibraryCallFailed = 0xA200;  // lParam: a kCall* below
inline constexpr uint32_t kLinkJobResult = 0xA300;          // lParam: message number
inline constexpr uint32_t kLinkPID0007ReadStored = 0xA308;
inline constexpr uint32_t kLinkPID0007WriteStored = 0xA309;
inline constexpr uint32_t kLinkDebugSocketStored = 0xA30A;
inline constexpr uint32_t kLinkDebugChannelArrived = 0xA30B;
inline constexpr uint32_t kLinkStatusBatchParsed = 0xA30C;
inline constexpr uint32_t kLinkPID0009ReadStored = 0xA317;
inline constexpr uint32_t kLinkRegisterStored = 0xA318;
inline constexpr uint32_t kLinkUnregisterStored = 0xA319;
inline constexpr uint32_t kLinkTokenAcquirePushed = 0xA31A;
inline constexpr uint32_t kLinkTokenAcquireAnswered = 0xA31B;
inline constexpr uint32_t kLinkTokenReleased = 0xA31D;
inline constexpr uint32_t kLinkPanelCommandStored = 0xA31E;
inline constexpr uint32_t kLinkModuleBeginFailed = 0xA321;
inline constexpr uint32_t kLinkModuleEndFailed = 0xA324;
inline constexpr uint32_t kLinkModuleFileOpen = 0xA325;  // not relayed
inline constexpr uint32_t kLinkModuleDeleteStored = 0xA326;
inline constexpr uint32_t kLinkBufferedEventStored = 0xA331;
inline constexpr uint32_t kLinkBatchProcessProgress = 0xA338;
inline constexpr uint32_t kLinkBatchTransferFinished = 0xA339;
inline constexpr uint32_t kLinkModuleJobDone = 0xA340;
inline constexpr uint32_t kLinkLibraryError = 0xA341;
inline constexpr uint32_t kLinkRefreshBatchParsed = 0xA342;
inline constexpr uint32_t kLinkPanelDateTime = 0xA345;
inline constexpr uint32_t kRequestResult = 0xA346;       // from a request link; lParam: message number
inline constexpr uint32_t kRequestUnrequested = 0xA347;  // from a request link; lParam: message number
inline constexpr uint32_t kLinkFirmwareStartStored = 0xA349;
inline constexpr uint32_t kLinkFirmwareCancelStored = 0xA34A;
inline constexpr uint32_t kLinkAreaDelayedDisarm = 0xA34B;

// lParam of kLinkLibraryCallFailed: the call into the library that failed.
inline constexpr intptr_t kCallCreateManager = 0;
inline constexpr intptr_t kCallDeleteManager = 1;
inline constexpr intptr_t kCallPush = 2;
inline constexpr intptr_t kCallPop = 3;
inline constexpr intptr_t kCallEvent = 6;

// ---- Posted by a link to its registered progress window.
inline constexpr uint32_t kWindowJobTaken = 0xA01A;  // wParam job id; sent, waiting at most 2000 ms
inline constexpr uint32_t kWindowJobPending = 0xA301;
inline constexpr uint32_t kWindowJobStarted = 0xA302;
inline constexpr uint32_t kWindowJobProgress = 0xA303;  // lParam percent
inline constexpr uint32_t kWindowJobRetry = 0xA304;
inline constexpr uint32_t kWindowJobDone = 0xA305;
inline constexpr uint32_t kWindowJobDoneWithError = 0xA306;
inline constexpr uint32_t kWindowJobFailed = 0xA307;
inline constexpr uint32_t kWindowJobFailedAndDone = 0xA343;

// ---- Step codes: lParam of kLinkStep.
namespace step {
// Channel and panel steps: pushed, done, failed, retried.
inline constexpr int32_t kDNSDone = 0, kDNSPushed = 1, kDNSFailed = 2, kDNSRetried = 3;
inline constexpr int32_t kSocketDone = 4, kSocketPushed = 5, kSocketFailed = 6, kSocketRetried = 7;
inline constexpr int32_t kIPModuleDone = 8, kIPModulePushed = 9, kIPModuleFailed = 10, kIPModuleRetried = 11;
inline constexpr int32_t kModemConnectDone = 12, kModemConnectPushed = 13, kModemConnectFailed = 14,
                         kModemConnectRetried = 15;
inline constexpr int32_t kSerialDone = 16, kSerialPushed = 17, kSerialFailed = 18, kSerialRetried = 19;
inline constexpr int32_t kIdentifyDone = 20, kIdentifyPushed = 21, kIdentifyFailed = 22, kIdentifyRetried = 23;
inline constexpr int32_t kLoginDone = 24, kLoginPushed = 25, kLoginFailed = 26, kLoginRetried = 27;
inline constexpr int32_t kCancelAllDone = 28, kCancelAllPushed = 29, kCancelAllFailed = 30;
inline constexpr int32_t kLogoutDone = 32, kLogoutPushed = 33, kLogoutFailed = 34;
inline constexpr int32_t kChannelDisconnectDone = 36, kChannelDisconnectPushed = 37,
                         kChannelDisconnectFailed = 38;
inline constexpr int32_t kIPModuleDisconnectDone = 40, kIPModuleDisconnectPushed = 41,
                         kIPModuleDisconnectFailed = 42;
inline constexpr int32_t kModulesListed = 44, kModuleListRequested = 45, kModuleListFailed = 46,
                         kModuleListRetried = 47;
inline constexpr int32_t kRegisterLiveDone = 48, kRegisterLivePushed = 49, kRegisterLiveFailed = 50;
inline constexpr int32_t kBlockCounterLoaded = 52, kBlockCounterRequested = 53, kBlockCounterFailed = 54;
inline constexpr int32_t kListenDone = 60, kListenPushed = 61, kListenRetried = 62, kListenFailed = 63;
inline constexpr int32_t kIncomingConnection = 65;
inline constexpr int32_t kSwitchServerModeFailed = 66;
inline constexpr int32_t kPushFailed = 1000;
inline constexpr int32_t kConnectionLost = 1001;
inline constexpr int32_t kLibraryNotResponding = 1002;
inline constexpr int32_t kConfigPanelPushed = 1100, kConfigPanelDone = 1101, kConfigPanelFailed = 1102;
inline constexpr int32_t kSelectStackPushed = 1103, kSelectStackDone = 1104, kSelectStackFailed = 1105;
inline constexpr int32_t kInitiatePushed = 1106, kInitiateDone = 1107, kInitiateFailed = 1108;
inline constexpr int32_t kPanelLoginPushed = 1110, kPanelLoginDone = 1111, kPanelLoginFailed = 1112;
inline constexpr int32_t kModuleStatusListParsed = 1113, kModuleStatusListRequested = 1114,
                         kMonitoringFailed = 1115;
inline constexpr int32_t kModuleStatusListLoaded = 1117, kReadModuleProgrammingPushed = 1118;
inline constexpr int32_t kTerminatePushed = 1121, kTerminateDone = 1122, kTerminateFailed = 1123;
inline constexpr int32_t kConnectionParamsPushed = 1125, kConnectionParamsDone = 1126,
                         kConnectionParamsFailed = 1127;
inline constexpr int32_t kModuleLoadingSkipped = 1128;
inline constexpr int32_t kModuleListParsed1132 = 1132;
inline constexpr int32_t kModemConfigureDone = 2000, kModemConfigurePushed = 2001, kModemConfigureFailed = 2002,
                         kModemConfigureRetried = 2003;
inline constexpr int32_t kModemDialDone = 2004, kModemDialPushed = 2005, kModemDialFailed = 2006,
                         kModemDialRetried = 2007;
inline constexpr int32_t kModemHangupDone = 2008, kModemHangupPushed = 2009, kModemHangupFailed = 2010;
inline constexpr int32_t kModemCommandModeDone = 2012, kModemCommandModePushed = 2013,
                         kModemCommandModeFailed = 2014;
inline constexpr int32_t kModemRing = 2016;
inline constexpr int32_t kModemWaitForCallDone = 2017;
inline constexpr int32_t kDetectDone = 3000, kDetectPushed = 3001, kDetectFailed = 3002, kDetectNoAnswer = 3003;
inline constexpr int32_t kPIDListPushed = 3004, kPIDListDone = 3006, kPIDListFailed = 3007;
}  // namespace step

}  // namespace comm::engine_messages
