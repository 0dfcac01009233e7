/*
 * Translates between the packed records exchanged with a host through function pointers and
 * request and reply values that own their bytes. On the way in, a Get function fills a record, its
 * array is copied out, and the copy is decoded into item numbers or text. On the way out, bytes or
 * framed text are attached to a copy of the reply record, which is handed to a Send function.
 * Macros stamp out one overload per record type around a few shared templates. A null function
 * pointer gives E_FAIL, and otherwise the host's own result is passed back.
 */
#include "receiver/cms/cms_host_records.h"

#include <algorithm>
#include <limits>

#include "common/records/cms_data.h"
#include "foundation/helpers.h"

namespace receiver {

// Two lengths describe the same array, and the smaller one wins: an array of 10 bytes with a
// length field of 4 yields 4 bytes. The result is a copy, so it stays valid after the host's
// memory is gone. A null array or null bytes give an empty result.
std::vector<uint8_t> CMSArrayBytes(const TCMSByteArray* Array, uint32_t LengthField) {
  if (Array == nullptr || Array->Bytes == nullptr) return {};
  const uint32_t held = Array->Length;  // a packed field: read by value, never by reference
  const uint32_t count = std::min(held, LengthField);
  return std::vector<uint8_t>(Array->Bytes, Array->Bytes + count);
}

// Items count from 1, lowest bit first: the bytes 0x05 0x80 give items 1, 3 and 16, the last being
// 8 * 1 + 7 + 1. The list is ascending and free of duplicates.
std::vector<int32_t> CMSBitMapToItems(const std::vector<uint8_t>& Map) {
  std::vector<int32_t> items;
  for (size_t b = 0; b < Map.size(); ++b)
    for (int k = 0; k < 8; ++k)
      if (Map[b] & (1u << k)) items.push_back(static_cast<int32_t>(8 * b + static_cast<size_t>(k) + 1));
  return items;
}

// ---------------------------------------------------------------------------------------
// Requests

const TCMSLoginRequestRecord* TCMSLoginRequest::Record() const {
  // The record points into this object, so it is usable only while the object lives and its byte
  // vectors stay unchanged. Each call rewrites the same members despite the const, so two threads
  // must not call it on one object at once. The name is taken from OperatorNameData; OperatorName
  // is not looked at.
  fName = {static_cast<uint32_t>(OperatorNameData.size()), OperatorNameData.data()};
  fData = {static_cast<uint32_t>(Data.size()), Data.data()};
  fRecord = {};
  fRecord.encrypted = Encrypted ? 1 : 0;
  fRecord.encryptionType = EncryptionType;
  fRecord.OperatorNameLength = static_cast<uint16_t>(OperatorNameData.size());
  fRecord.operatorName = OperatorNameData.empty() ? nullptr : &fName;
  fRecord.dataLength = static_cast<uint16_t>(Data.size());
  fRecord.data = Data.empty() ? nullptr : &fData;
  return &fRecord;
}

// The request is reset first, so a null Get leaves no values from an earlier read. The record
// starts zeroed and is unpacked whatever Get returns, so callers must check the result before
// relying on the fields.
int32_t ReadCMSRequest(TCMSGetFn<TCMSLoginRequestRecord> Get, uint32_t MsgNumber,
                       TCMSLoginRequest& Request) {
  Request = TCMSLoginRequest{};
  if (Get == nullptr) return foundation::E_FAIL;
  TCMSLoginRequestRecord record{};
  const int32_t result = Get(MsgNumber, &record);
  Request.Encrypted = record.encrypted != 0;
  Request.EncryptionType = record.encryptionType;
  Request.OperatorNameData = CMSArrayBytes(record.operatorName, record.OperatorNameLength);
  if (!Request.OperatorNameData.empty()) CMSDataToStr(Request.OperatorNameData, Request.OperatorName);
  Request.Data = CMSArrayBytes(record.data, record.dataLength);
  return result;
}

namespace {

// The array of each request kind that has one: its bytes, and the record without it.
#define CMS_REQUEST_ARRAY(Record, LengthField, ArrayField)   \
  std::vector<uint8_t> TakeArray(Record& record) {           \
    std::vector<uint8_t> bytes = CMSArrayBytes(record.ArrayField, record.LengthField); \
    record.ArrayField = nullptr;                             \
    return bytes;                                            \
  }
// The overloads share one name so that the templates below can pick the right array by record
// type. Clearing the pointer keeps the host's address out of the stored fields. The length field
// stays as received and can exceed the number of bytes copied, so use the size of the vector
// instead.
CMS_REQUEST_ARRAY(TCMSAreaCommandRequestRecord, areaArrayLength, areaArray)
CMS_REQUEST_ARRAY(TCMSZoneCommandRequestRecord, zoneArrayLength, zoneArray)
CMS_REQUEST_ARRAY(TCMSPGMCommandRequestRecord, PGMArrayLength, PGMArray)
CMS_REQUEST_ARRAY(TCMSDoorCommandRequestRecord, doorArrayLength, doorArray)
CMS_REQUEST_ARRAY(TCMSWritePanelInfoCommandRequestRecord, dataLength, data)
CMS_REQUEST_ARRAY(TCMSPanelUserRequestRecord, dataLength, data)
CMS_REQUEST_ARRAY(TCMSReceiverRequestRecord, dataLength, data)
#undef CMS_REQUEST_ARRAY

template <class Record>
int32_t ReadItems(TCMSGetFn<Record> Get, uint32_t MsgNumber, TCMSItemRequest<Record>& Request) {
  Request = TCMSItemRequest<Record>{};
  if (Get == nullptr) return foundation::E_FAIL;
  // Get fills the fields in place, so for a moment they hold the host's pointer; TakeArray must
  // run before the request is handed back.
  const int32_t result = Get(MsgNumber, &Request.Fields);
  Request.Map = TakeArray(Request.Fields);
  Request.Items = CMSBitMapToItems(Request.Map);
  return result;
}

// Works like ReadItems, but treats the array as framed text. The raw bytes are kept beside the
// decoded text, and an empty array leaves the text empty without calling the decoder.
template <class Record>
int32_t ReadPayload(TCMSGetFn<Record> Get, uint32_t MsgNumber, TCMSPayloadRequest<Record>& Request) {
  Request = TCMSPayloadRequest<Record>{};
  if (Get == nullptr) return foundation::E_FAIL;
  const int32_t result = Get(MsgNumber, &Request.Fields);
  Request.Data = TakeArray(Request.Fields);
  if (!Request.Data.empty()) CMSDataToStr(Request.Data, Request.Text);
  return result;
}

}  // namespace

// The record type is taken from the request's Fields member, so the Get function and the request
// cannot be mismatched. A new kind of request needs a line below and a TakeArray overload that
// accepts its record.
#define CMS_READ(Request, Read)                                                          \
  int32_t ReadCMSRequest(TCMSGetFn<decltype(Request::Fields)> Get, uint32_t MsgNumber, \
                         Request& Out) {                                                 \
    return Read(Get, MsgNumber, Out);                                                    \
  }
CMS_READ(TCMSAreaRequest, ReadItems)
CMS_READ(TCMSZoneRequest, ReadItems)
CMS_READ(TCMSPGMRequest, ReadItems)
CMS_READ(TCMSDoorRequest, ReadItems)
CMS_READ(TCMSWritePanelInfoRequest, ReadPayload)
CMS_READ(TCMSPanelUserRequest, ReadPayload)
CMS_READ(TCMSReceiverOperatorRequest, ReadPayload)
CMS_READ(TCMSReceiverSettingsRequest, ReadPayload)
CMS_READ(TCMSReceiverProfileRequest, ReadPayload)
CMS_READ(TCMSReceiverAccountRequest, ReadPayload)
#undef CMS_READ

// ---------------------------------------------------------------------------------------
// Replies

namespace {

// Sends Reply with Bytes as its array; the array and the bytes outlive the call to Send.
template <class Record, class Attach>
int32_t SendWithArray(TCMSSendFn<Record> Send, Record& Reply, const std::vector<uint8_t>& Bytes,
                      uint64_t MaxLength, Attach attach) {
  // Too many bytes are refused before anything is sent, since the cast to the length field would
  // cut the number down: in a 16-bit field, 65536 would become 0.
  if (Send == nullptr || Bytes.size() > MaxLength) return foundation::E_FAIL;
  // This header lives on the stack, so the receiver of the reply must copy what it needs before
  // Send returns. An empty vector is sent as length 0 with a null pointer.
  const TCMSByteArray array{static_cast<uint32_t>(Bytes.size()), Bytes.data()};
  attach(Reply, static_cast<uint32_t>(Bytes.size()), Bytes.empty() ? nullptr : &array);
  return Send(&Reply);
}

}  // namespace

// Reply is taken by value, so the caller's record is untouched, and whatever it held in the length
// and array fields is overwritten. The size limit follows from the declared type of the length
// field.
#define CMS_REPLY_WITH_BYTES(Record, LengthField, ArrayField)                                \
  int32_t SendCMSReply(TCMSSendFn<Record> Send, Record Reply,                              \
                       const std::vector<uint8_t>& Bytes) {                                \
    using Length = decltype(Reply.LengthField);                                            \
    return SendWithArray(Send, Reply, Bytes, std::numeric_limits<Length>::max(),           \
                         [](Record& r, uint32_t n, const TCMSByteArray* a) {               \
                           r.LengthField = static_cast<Length>(n);                         \
                           r.ArrayField = a;                                               \
                         });                                                               \
  }
// Hands the framed bytes to the byte overload, which must already be declared for the same record.
// The size limit therefore applies to the framed form, not to the length of the text.
#define CMS_REPLY_WITH_TEXT(Record)                                                     \
  int32_t SendCMSReply(TCMSSendFn<Record> Send, Record Reply, const std::string& Text) { \
    std::vector<uint8_t> bytes;                                                         \
    StrToCMSData(Text, bytes); /* an empty text: no bytes */                            \
    return SendCMSReply(Send, Reply, bytes);                                            \
  }

CMS_REPLY_WITH_BYTES(TCMSAreaCommandRequestReplyRecord, areaArrayLength, areaArray)
CMS_REPLY_WITH_BYTES(TCMSZoneCommandRequestReplyRecord, zoneArrayLength, zoneArray)
CMS_REPLY_WITH_BYTES(TCMSPGMCommandRequestReplyRecord, PGMArrayLength, PGMArray)
CMS_REPLY_WITH_BYTES(TCMSDoorCommandRequestReplyRecord, doorArrayLength, doorArray)

namespace {
// The login reply's array is only ever a framed text.
CMS_REPLY_WITH_BYTES(TCMSLoginRequestReplyRecord, operatorPasswordLength, operatorPassword)
}  // namespace
// Stands outside the unnamed namespace so that other files can call it, while the byte overload it
// relies on stays private to this one.
CMS_REPLY_WITH_TEXT(TCMSLoginRequestReplyRecord)

#define CMS_PAYLOAD_REPLY(Record)                  \
  CMS_REPLY_WITH_BYTES(Record, dataLength, data) \
  CMS_REPLY_WITH_TEXT(Record)
CMS_PAYLOAD_REPLY(TCMSConnectRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSLiveStreamingCommandRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSVideoFilesCommandRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSReadPanelInfoCommandRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSWritePanelInfoCommandRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSPanelUserRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSReceiverOperatorRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSReceiverSettingsRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSReceiverProfileRequestReplyRecord)
CMS_PAYLOAD_REPLY(TCMSReceiverAccountRequestReplyRecord)
#undef CMS_PAYLOAD_REPLY
#undef CMS_REPLY_WITH_TEXT
#undef CMS_REPLY_WITH_BYTES

}  // namespace receiver
