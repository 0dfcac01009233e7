// Request and reply records of the central-station (CMS) exports. The host fetches each
// queued request with its CMSGet... export, which fills a request record, and answers with
// the matching CMSSend... export, which reads a reply record.
//
// Every record is packed (no padding, little-endian integers, Booleans one byte, date-times
// doubles counting days from 1899-12-30). A byte-array field is one native pointer to a
// counted buffer (TCMSByteArray) or null for an empty array; on a 64-bit build each such
// field takes 8 bytes, so the record is 4 bytes longer per array than its 32-bit layout.
// The field order is the same on both.
//
// Who owns the arrays:
//  - Request records (filled by CMSGet...): the driver allocates each array and keeps it,
//    unchanged, until the next CMSGet... export of the same kind, or until the driver is
//    freed. The host reads (or copies) it before then and never frees it.
//  - Reply records (read by CMSSend...): the host owns its arrays; the driver reads them
//    during the call only and keeps nothing.
// Where the driver needs an array's length it takes it from the array itself (Length), not
// from the length field beside it.
//
// Texts in arrays (the operator's name in a login request, the password in a login reply,
// the CMS payloads) are "sized UTF-8": a 4-byte little-endian count of the UTF-8 bytes that
// follow, then the bytes; the array's Length includes the 4 count bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// A counted byte buffer: Length bytes at Bytes (Bytes may be null when Length is 0).
struct TCMSByteArray {
  uint32_t Length;
  const uint8_t* Bytes;
};

// ---- Requests (filled by the driver) -------------------------------------------------------

struct TCMSLoginRequestRecord {
  uint8_t encrypted;               // Boolean
  uint8_t encryptionType;
  uint16_t OperatorNameLength;     // bytes in operatorName
  const TCMSByteArray* operatorName;  // sized UTF-8 login name
  uint16_t dataLength;
  const TCMSByteArray* data;       // the login proof as received (for CMSIsPasswordLoginRequestValid)
};

struct TCMSLogoutRequestRecord {
  int32_t resultCode;  // 0x82002A10 when the driver ends the session itself
  int32_t operatorID;
};

struct TCMSConnectRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
};

struct TCMSDisconnectRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
};

struct TCMSAreaCommandRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint8_t areaCommand;
  uint16_t areaArrayLength;
  const TCMSByteArray* areaArray;
};

struct TCMSZoneCommandRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint8_t zoneCommand;
  uint16_t zoneArrayLength;
  const TCMSByteArray* zoneArray;
};

struct TCMSPGMCommandRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint16_t deviceID;
  uint8_t PGMCommand;
  uint16_t PGMArrayLength;
  const TCMSByteArray* PGMArray;
};

struct TCMSDoorCommandRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint16_t deviceID;  // left 0 by the driver
  uint8_t doorCommand;
  uint16_t doorTimer;
  uint16_t doorArrayLength;
  const TCMSByteArray* doorArray;
};

struct TCMSLiveStreamingCommandRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint16_t deviceID;  // left 0 by the driver
  uint16_t zoneNo;
  double datetime;
};

struct TCMSVideoFilesCommandRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint16_t deviceID;  // left 0 by the driver
  uint16_t zoneNo;
  double datetime;
};

struct TCMSReadPanelInfoCommandRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint32_t recordType;
};

struct TCMSWritePanelInfoCommandRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint32_t recordType;
  uint32_t dataLength;
  const TCMSByteArray* data;
};

struct TCMSPanelUserRequestRecord {
  int32_t operatorID;
  uint32_t accountNo;
  uint8_t subCommand;
  uint32_t dataLength;
  const TCMSByteArray* data;
};

// The four receiver requests share one layout.
struct TCMSReceiverRequestRecord {
  int32_t operatorID;
  uint8_t subCommand;
  uint32_t dataLength;
  const TCMSByteArray* data;
};
struct TCMSReceiverOperatorRequestRecord : TCMSReceiverRequestRecord {};
struct TCMSReceiverSettingsRequestRecord : TCMSReceiverRequestRecord {};
struct TCMSReceiverProfileRequestRecord : TCMSReceiverRequestRecord {};
struct TCMSReceiverAccountRequestRecord : TCMSReceiverRequestRecord {};

// ---- Replies (filled by the host) ----------------------------------------------------------

struct TCMSLoginRequestReplyRecord {
  int32_t resultCode;
  uint32_t sessionTimeout;  // milliseconds
  int32_t operatorID;
  uint32_t operatorPasswordLength;
  const TCMSByteArray* operatorPassword;  // sized UTF-8; sent only with a resultCode not negative
};

struct TCMSLogoutRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
};

struct TCMSConnectRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint32_t dataLength;
  const TCMSByteArray* data;
};

struct TCMSDisconnectRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
};

struct TCMSAreaCommandRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint8_t areaCommand;
  uint16_t areaArrayLength;
  const TCMSByteArray* areaArray;
};

struct TCMSZoneCommandRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint8_t zoneCommand;
  uint16_t zoneArrayLength;
  const TCMSByteArray* zoneArray;
};

struct TCMSPGMCommandRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint16_t deviceID;
  uint8_t PGMCommand;
  uint16_t PGMArrayLength;
  const TCMSByteArray* PGMArray;
};

struct TCMSDoorCommandRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint16_t deviceID;  // not taken by the driver
  uint8_t doorCommand;
  uint16_t doorTimer;
  uint16_t doorArrayLength;
  const TCMSByteArray* doorArray;
};

struct TCMSLiveStreamingCommandRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint16_t deviceID;  // not taken by the driver
  uint16_t zoneNo;
  double datetime;
  uint32_t dataLength;
  const TCMSByteArray* data;
};

struct TCMSVideoFilesCommandRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint16_t deviceID;  // not taken by the driver
  uint16_t zoneNo;
  double datetime;
  uint32_t dataLength;
  const TCMSByteArray* data;
};

struct TCMSReadPanelInfoCommandRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint32_t recordType;
  uint32_t dataLength;
  const TCMSByteArray* data;
};

struct TCMSWritePanelInfoCommandRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint32_t recordType;
  uint32_t dataLength;
  const TCMSByteArray* data;
};

struct TCMSPanelUserRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint32_t accountNo;
  uint8_t subCommand;
  uint32_t dataLength;
  const TCMSByteArray* data;
};

struct TCMSReceiverRequestReplyRecord {
  int32_t resultCode;
  int32_t operatorID;
  uint8_t subCommand;
  uint32_t dataLength;
  const TCMSByteArray* data;
};
struct TCMSReceiverOperatorRequestReplyRecord : TCMSReceiverRequestReplyRecord {};
struct TCMSReceiverSettingsRequestReplyRecord : TCMSReceiverRequestReplyRecord {};
struct TCMSReceiverProfileRequestReplyRecord : TCMSReceiverRequestReplyRecord {};
struct TCMSReceiverAccountRequestReplyRecord : TCMSReceiverRequestReplyRecord {};

#pragma pack(pop)

// Sizes: the 32-bit layout plus the growth of each array reference.
constexpr size_t kCMSArrayGrowth = sizeof(void*) - 4;
static_assert(sizeof(TCMSByteArray) == 4 + sizeof(void*));
static_assert(sizeof(TCMSLoginRequestRecord) == 14 + 2 * kCMSArrayGrowth);
static_assert(sizeof(TCMSLogoutRequestRecord) == 8);
static_assert(sizeof(TCMSConnectRequestRecord) == 8);
static_assert(sizeof(TCMSDisconnectRequestRecord) == 8);
static_assert(sizeof(TCMSAreaCommandRequestRecord) == 15 + kCMSArrayGrowth);
static_assert(sizeof(TCMSZoneCommandRequestRecord) == 15 + kCMSArrayGrowth);
static_assert(sizeof(TCMSPGMCommandRequestRecord) == 17 + kCMSArrayGrowth);
static_assert(sizeof(TCMSDoorCommandRequestRecord) == 19 + kCMSArrayGrowth);
static_assert(sizeof(TCMSLiveStreamingCommandRequestRecord) == 20);
static_assert(sizeof(TCMSVideoFilesCommandRequestRecord) == 20);
static_assert(sizeof(TCMSReadPanelInfoCommandRequestRecord) == 12);
static_assert(sizeof(TCMSWritePanelInfoCommandRequestRecord) == 20 + kCMSArrayGrowth);
static_assert(sizeof(TCMSPanelUserRequestRecord) == 17 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReceiverOperatorRequestRecord) == 13 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReceiverSettingsRequestRecord) == 13 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReceiverProfileRequestRecord) == 13 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReceiverAccountRequestRecord) == 13 + kCMSArrayGrowth);
static_assert(sizeof(TCMSLoginRequestReplyRecord) == 20 + kCMSArrayGrowth);
static_assert(sizeof(TCMSLogoutRequestReplyRecord) == 8);
static_assert(sizeof(TCMSConnectRequestReplyRecord) == 20 + kCMSArrayGrowth);
static_assert(sizeof(TCMSDisconnectRequestReplyRecord) == 12);
static_assert(sizeof(TCMSAreaCommandRequestReplyRecord) == 19 + kCMSArrayGrowth);
static_assert(sizeof(TCMSZoneCommandRequestReplyRecord) == 19 + kCMSArrayGrowth);
static_assert(sizeof(TCMSPGMCommandRequestReplyRecord) == 21 + kCMSArrayGrowth);
static_assert(sizeof(TCMSDoorCommandRequestReplyRecord) == 23 + kCMSArrayGrowth);
static_assert(sizeof(TCMSLiveStreamingCommandRequestReplyRecord) == 32 + kCMSArrayGrowth);
static_assert(sizeof(TCMSVideoFilesCommandRequestReplyRecord) == 32 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReadPanelInfoCommandRequestReplyRecord) == 24 + kCMSArrayGrowth);
static_assert(sizeof(TCMSWritePanelInfoCommandRequestReplyRecord) == 24 + kCMSArrayGrowth);
static_assert(sizeof(TCMSPanelUserRequestReplyRecord) == 21 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReceiverOperatorRequestReplyRecord) == 17 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReceiverSettingsRequestReplyRecord) == 17 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReceiverProfileRequestReplyRecord) == 17 + kCMSArrayGrowth);
static_assert(sizeof(TCMSReceiverAccountRequestReplyRecord) == 17 + kCMSArrayGrowth);
