// Thread messages that the driver posts to its host thread (the id given to
// InitHVNETDriver / InitHVNETDriverEx). Each carries two values, wParam and lParam; the host
// then fetches the data with the matching export. The host program includes this header.
#pragma once

#include <stdint.h>

constexpr uint32_t HVNET_WM_USER = 0x0400;

// Accounts --------------------------------------------------------------------------------
// wParam account id (0 when the panel has no account); lParam the registration result,
// 0x82001111 without an account, 0x02001111 loaded from the account file, 0x02001114 /
// 0x02001115 imported new / replacing an existing account.
constexpr uint32_t WM_AccountRegistration = HVNET_WM_USER + 102;     // 1126
// The same for a registration over a GPRS modem (SMS).
constexpr uint32_t WM_AccountRegistrationSMS = HVNET_WM_USER + 116;  // 1140
// A link (poll) request: wParam account id (0 unknown); lParam the result or 0x82001121.
constexpr uint32_t WM_AccountLink = HVNET_WM_USER + 104;     // 1128
constexpr uint32_t WM_AccountLinkSMS = HVNET_WM_USER + 120;  // 1144
// An account update handled, or InitAccountUpdate failed: wParam account id; lParam the
// result, 0x82001131 / 0x82001111 without an account, 0x82001132 without the profile.
constexpr uint32_t WM_AccountUpdate = HVNET_WM_USER + 103;  // 1127
// An account was removed: wParam account id; lParam 0x02001151.
constexpr uint32_t WM_AccountUnregistered = HVNET_WM_USER + 106;  // 1130
// An imported account took its profile's timings: wParam account id; lParam 0 or E_FAIL.
constexpr uint32_t WM_AccountProfileUpdate = HVNET_WM_USER + 134;  // 1158
// An imported account duplicates an existing one; the import waits for the answer.
constexpr uint32_t WM_ImportAccountExists = HVNET_WM_USER + 131;  // 1155
// Import progress: wParam the line number from 1; lParam the total number of lines.
constexpr uint32_t WM_ImportProgress = HVNET_WM_USER + 132;  // 1156
// An import ended (also when cancelled): wParam the number of accounts imported.
constexpr uint32_t WM_ImportDone = HVNET_WM_USER + 133;  // 1157
// A load of the account file or an import read at least one account.
constexpr uint32_t WM_AccountsLoaded = HVNET_WM_USER + 158;  // 1182

// Events ----------------------------------------------------------------------------------
// A new event entered the host-event list: wParam event id; lParam its TEventStatus.
constexpr uint32_t WM_NewEvent = HVNET_WM_USER + 105;     // 1129, IP account or receiver event
constexpr uint32_t WM_NewSMSEvent = HVNET_WM_USER + 119;  // 1143, SMS account
// The reporting status of a known event changed: wParam event id; lParam 0.
constexpr uint32_t WM_EventStatusChanged = HVNET_WM_USER + 153;  // 1177

// Channels --------------------------------------------------------------------------------
// A channel was configured: wParam its library manager id (0 when none); lParam 0 nothing
// configured, 1 a new channel, 2 an existing channel updated.
constexpr uint32_t WM_OutputDeviceConfigured = HVNET_WM_USER + 122;  // 1146
constexpr uint32_t WM_CMSDeviceConfigured = HVNET_WM_USER + 150;     // 1174
constexpr uint32_t WM_WANConfigured = HVNET_WM_USER + 123;           // 1147
constexpr uint32_t WM_GPRSModemConfigured = HVNET_WM_USER + 124;     // 1148
// Channel answers: wParam a port (IP port or serial port), lParam the result code.
constexpr uint32_t WM_WANListening = HVNET_WM_USER + 100;            // 1124
constexpr uint32_t WM_WANDisconnected = HVNET_WM_USER + 101;         // 1125
constexpr uint32_t WM_GPRSModemConnected = HVNET_WM_USER + 107;      // 1131
constexpr uint32_t WM_GPRSModemDisconnected = HVNET_WM_USER + 108;   // 1132
constexpr uint32_t WM_GPRSModemConfigResult = HVNET_WM_USER + 109;   // 1133, wParam 0
// wParam the modem's index in the driver's modem list; lParam the signal strength.
constexpr uint32_t WM_GPRSSignalStrength = HVNET_WM_USER + 113;      // 1137
constexpr uint32_t WM_OutputConnected = HVNET_WM_USER + 110;         // 1134
constexpr uint32_t WM_OutputListening = HVNET_WM_USER + 159;         // 1183
constexpr uint32_t WM_OutputDisconnected = HVNET_WM_USER + 118;      // 1142
constexpr uint32_t WM_OutputSocketClosed = HVNET_WM_USER + 154;      // 1178, output or CMS
constexpr uint32_t WM_CMSConnected = HVNET_WM_USER + 151;            // 1175
constexpr uint32_t WM_CMSDisconnected = HVNET_WM_USER + 152;         // 1176
// Transmit and receive activity, with the network library's wParam and lParam.
constexpr uint32_t WM_ChannelTransmit = HVNET_WM_USER + 111;  // 1135
constexpr uint32_t WM_ChannelReceive = HVNET_WM_USER + 112;   // 1136

// Video files of video-verification events --------------------------------------------------
// wParam the event id in all three.
constexpr uint32_t WM_VideoDownloadProgress = HVNET_WM_USER + 155;  // 1179, lParam percent
constexpr uint32_t WM_VideoDownloadDone = HVNET_WM_USER + 156;  // 1180, file index or -1: all
constexpr uint32_t WM_VideoDownloadFailed = HVNET_WM_USER + 157;  // 1181, lParam result code

// Central-station (CMS) requests ------------------------------------------------------------
// wParam the request's message number (pass it to the matching CMSGet... export); lParam the
// library manager id of the CMS channel.
constexpr uint32_t WM_CMSLoginRequest = HVNET_WM_USER + 300;               // 1324
constexpr uint32_t WM_CMSLogoutRequest = HVNET_WM_USER + 301;              // 1325
constexpr uint32_t WM_CMSConnectRequest = HVNET_WM_USER + 302;             // 1326
constexpr uint32_t WM_CMSDisconnectRequest = HVNET_WM_USER + 303;          // 1327
constexpr uint32_t WM_CMSAreaCommandRequest = HVNET_WM_USER + 304;         // 1328
constexpr uint32_t WM_CMSZoneCommandRequest = HVNET_WM_USER + 305;         // 1329
constexpr uint32_t WM_CMSPGMCommandRequest = HVNET_WM_USER + 306;          // 1330
constexpr uint32_t WM_CMSReadPanelInfoRequest = HVNET_WM_USER + 307;       // 1331
constexpr uint32_t WM_CMSWritePanelInfoRequest = HVNET_WM_USER + 308;      // 1332
// WM_USER + 309 is not used.
constexpr uint32_t WM_CMSDoorCommandRequest = HVNET_WM_USER + 310;         // 1334
constexpr uint32_t WM_CMSLiveStreamingCommandRequest = HVNET_WM_USER + 311;  // 1335
constexpr uint32_t WM_CMSVideoFilesCommandRequest = HVNET_WM_USER + 312;   // 1336
constexpr uint32_t WM_CMSPanelUserRequest = HVNET_WM_USER + 313;           // 1337
constexpr uint32_t WM_CMSReceiverOperatorRequest = HVNET_WM_USER + 314;    // 1338
constexpr uint32_t WM_CMSReceiverSettingsRequest = HVNET_WM_USER + 315;    // 1339
constexpr uint32_t WM_CMSReceiverProfileRequest = HVNET_WM_USER + 316;     // 1340
constexpr uint32_t WM_CMSReceiverAccountRequest = HVNET_WM_USER + 317;     // 1341

// Numbers the host program keeps for its own use: the driver never posts them.
constexpr uint32_t HVNET_HOST_RESERVED_FIRST = HVNET_WM_USER + 125;  // 1149
constexpr uint32_t HVNET_HOST_RESERVED_LAST = HVNET_WM_USER + 130;   // 1154

// Host thread id with which transmit and receive activity is not forwarded.
constexpr uint32_t HVNET_NO_ACTIVITY_THREAD = 0xFFFFFFFFu;
