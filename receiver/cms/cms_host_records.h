// The host's side of the central-station (CMS) records (driver/exports/cms_records.h): taking
// a queued request into memory of its own, and sending a reply whose arrays it owns.
//
// Requests: the driver keeps a fetched request's arrays only until the next CMSGet... of
// the same kind, so ReadCMSRequest copies them at once. It never reads more of an array
// than the array holds or than the length field beside it announces; the login name and
// the payloads are decoded with CMSDataToStr, and the area, zone, output and door bit maps
// turned into item numbers (bit 0 of byte 0 is item 1).
//
// Replies: SendCMSReply fills the reply's array and the length field beside it from the
// same bytes, keeps both alive until the CMSSend... export returns, and returns what the
// export returns. An empty payload goes as length 0 and a null array. An array longer than
// its length field can count (the 16-bit fields of the bit-map replies) is refused with
// E_FAIL and nothing is sent.
//
// The exports are passed in (the program passes the driver's functions, tests the loaded
// library's), so this unit does not link the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/exports/cms_records.h"

namespace receiver {

template <class Record>
using TCMSGetFn = int32_t (*)(uint32_t MsgNumber, Record* Request);
template <class Record>
using TCMSSendFn = int32_t (*)(const Record* Reply);

// The bytes of a request's array: at most what the array holds and what LengthField says.
std::vector<uint8_t> CMSArrayBytes(const TCMSByteArray* Array, uint32_t LengthField);
// The item numbers set in a bit map (bit k of byte b is item 8*b+k+1), ascending.
std::vector<int32_t> CMSBitMapToItems(const std::vector<uint8_t>& Map);

// Requests, copied -------------------------------------------------------------------------

struct TCMSLoginRequest {
  bool Encrypted = false;
  uint8_t EncryptionType = 0;
  std::vector<uint8_t> OperatorNameData;  // framed, as fetched
  std::string OperatorName;               // decoded; empty when the array holds no text
  std::vector<uint8_t> Data;              // the login proof
  // A request record over this object's copies, for CMSIsPasswordLoginRequestValid; valid
  // while this object lives and is not changed.
  const TCMSLoginRequestRecord* Record() const;

 private:
  mutable TCMSByteArray fName{};
  mutable TCMSByteArray fData{};
  mutable TCMSLoginRequestRecord fRecord{};
};

// A bit-map command: the record's other fields, its map and the items set in it.
template <class Record>
struct TCMSItemRequest {
  Record Fields{};  // as fetched, with the array reference cleared
  std::vector<uint8_t> Map;
  std::vector<int32_t> Items;
};
using TCMSAreaRequest = TCMSItemRequest<TCMSAreaCommandRequestRecord>;
using TCMSZoneRequest = TCMSItemRequest<TCMSZoneCommandRequestRecord>;
using TCMSPGMRequest = TCMSItemRequest<TCMSPGMCommandRequestRecord>;
using TCMSDoorRequest = TCMSItemRequest<TCMSDoorCommandRequestRecord>;

// A request with a payload: the record's other fields, the framed data and its text.
template <class Record>
struct TCMSPayloadRequest {
  Record Fields{};  // as fetched, with the data reference cleared
  std::vector<uint8_t> Data;
  std::string Text;  // decoded; empty when the data holds no text
};
using TCMSWritePanelInfoRequest = TCMSPayloadRequest<TCMSWritePanelInfoCommandRequestRecord>;
using TCMSPanelUserRequest = TCMSPayloadRequest<TCMSPanelUserRequestRecord>;
using TCMSReceiverOperatorRequest = TCMSPayloadRequest<TCMSReceiverOperatorRequestRecord>;
using TCMSReceiverSettingsRequest = TCMSPayloadRequest<TCMSReceiverSettingsRequestRecord>;
using TCMSReceiverProfileRequest = TCMSPayloadRequest<TCMSReceiverProfileRequestRecord>;
using TCMSReceiverAccountRequest = TCMSPayloadRequest<TCMSReceiverAccountRequestRecord>;

// Fetches request MsgNumber with Get and copies it into Request (cleared first). Returns
// Get's result (E_FAIL without Get); what Get filled is copied in either case.
int32_t ReadCMSRequest(TCMSGetFn<TCMSLoginRequestRecord> Get, uint32_t MsgNumber,
                       TCMSLoginRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSAreaCommandRequestRecord> Get, uint32_t MsgNumber,
                       TCMSAreaRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSZoneCommandRequestRecord> Get, uint32_t MsgNumber,
                       TCMSZoneRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSPGMCommandRequestRecord> Get, uint32_t MsgNumber,
                       TCMSPGMRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSDoorCommandRequestRecord> Get, uint32_t MsgNumber,
                       TCMSDoorRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSWritePanelInfoCommandRequestRecord> Get, uint32_t MsgNumber,
                       TCMSWritePanelInfoRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSPanelUserRequestRecord> Get, uint32_t MsgNumber,
                       TCMSPanelUserRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSReceiverOperatorRequestRecord> Get, uint32_t MsgNumber,
                       TCMSReceiverOperatorRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSReceiverSettingsRequestRecord> Get, uint32_t MsgNumber,
                       TCMSReceiverSettingsRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSReceiverProfileRequestRecord> Get, uint32_t MsgNumber,
                       TCMSReceiverProfileRequest& Request);
int32_t ReadCMSRequest(TCMSGetFn<TCMSReceiverAccountRequestRecord> Get, uint32_t MsgNumber,
                       TCMSReceiverAccountRequest& Request);

// Replies ----------------------------------------------------------------------------------

// The reply with Bytes as its array (a bit map, or data already framed), the rest of the
// record as given.
#define HRVS_CMS_REPLY_WITH_BYTES(Record) \
  int32_t SendCMSReply(TCMSSendFn<Record> Send, Record Reply, const std::vector<uint8_t>& Bytes);
// The reply with Text framed (StrToCMSData) as its array.
#define HRVS_CMS_REPLY_WITH_TEXT(Record) \
  int32_t SendCMSReply(TCMSSendFn<Record> Send, Record Reply, const std::string& Text);

HRVS_CMS_REPLY_WITH_BYTES(TCMSAreaCommandRequestReplyRecord)
HRVS_CMS_REPLY_WITH_BYTES(TCMSZoneCommandRequestReplyRecord)
HRVS_CMS_REPLY_WITH_BYTES(TCMSPGMCommandRequestReplyRecord)
HRVS_CMS_REPLY_WITH_BYTES(TCMSDoorCommandRequestReplyRecord)
// Text: the operator's password.
HRVS_CMS_REPLY_WITH_TEXT(TCMSLoginRequestReplyRecord)
// Text: the payload document's text.
#define HRVS_CMS_PAYLOAD_REPLY(Record) \
  HRVS_CMS_REPLY_WITH_BYTES(Record)    \
  HRVS_CMS_REPLY_WITH_TEXT(Record)
HRVS_CMS_PAYLOAD_REPLY(TCMSConnectRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSLiveStreamingCommandRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSVideoFilesCommandRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSReadPanelInfoCommandRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSWritePanelInfoCommandRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSPanelUserRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSReceiverOperatorRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSReceiverSettingsRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSReceiverProfileRequestReplyRecord)
HRVS_CMS_PAYLOAD_REPLY(TCMSReceiverAccountRequestReplyRecord)

#undef HRVS_CMS_PAYLOAD_REPLY
#undef HRVS_CMS_REPLY_WITH_TEXT
#undef HRVS_CMS_REPLY_WITH_BYTES

}  // namespace receiver
