// The host's side of the records against stand-ins for the driver's exports: what a reader
// copies out of a fetched request, and what a reply carries while the export runs.
#include "receiver/cms/cms_host_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cms_host_records_test {

using namespace receiver;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);

// The driver's side: the array buffers of the last fetch (released by the next one, as the
// driver does) and what each export saw.
struct Driver {
  Bytes name;
  Bytes data;
  TCMSByteArray nameArray{};
  TCMSByteArray dataArray{};
  uint16_t announced = 0;  // the length field the fetch writes
  int32_t result = 0;
  int sends = 0;
  std::optional<uint32_t> sentLength;
  Bytes sentBytes;
  bool sentNull = false;
};
Driver fake;

const TCMSByteArray* Keep(Bytes& buffer, TCMSByteArray& array, const Bytes& bytes) {
  buffer = bytes;
  array = {static_cast<uint32_t>(buffer.size()), buffer.data()};
  return buffer.empty() ? nullptr : &array;
}

int32_t GetArea(uint32_t, TCMSAreaCommandRequestRecord* r) {
  r->operatorID = 7;
  r->accountNo = 4321;
  r->areaCommand = 1;
  r->areaArrayLength = fake.announced;
  r->areaArray = &fake.dataArray;
  return fake.result;
}

int32_t GetLogin(uint32_t, TCMSLoginRequestRecord* r) {
  r->encrypted = 1;
  r->encryptionType = 5;
  r->OperatorNameLength = static_cast<uint16_t>(fake.name.size());
  r->operatorName = fake.name.empty() ? nullptr : &fake.nameArray;
  r->dataLength = static_cast<uint16_t>(fake.data.size());
  r->data = fake.data.empty() ? nullptr : &fake.dataArray;
  return fake.result;
}

int32_t GetOperator(uint32_t, TCMSReceiverOperatorRequestRecord* r) {
  r->operatorID = 7;
  r->subCommand = 2;
  r->dataLength = fake.announced;
  r->data = fake.data.empty() ? nullptr : &fake.dataArray;
  return fake.result;
}

template <class Record, class Length>
int32_t Seen(const Record* r, Length length, const TCMSByteArray* array) {
  ++fake.sends;
  fake.sentLength = length;
  fake.sentNull = array == nullptr;
  fake.sentBytes = array != nullptr ? Bytes(array->Bytes, array->Bytes + array->Length) : Bytes{};
  return r->resultCode < 0 ? kFail : 0;
}
int32_t SendArea(const TCMSAreaCommandRequestReplyRecord* r) {
  return Seen(r, r->areaArrayLength, r->areaArray);
}
int32_t SendOperator(const TCMSReceiverOperatorRequestReplyRecord* r) {
  return Seen(r, r->dataLength, r->data);
}
int32_t SendLogin(const TCMSLoginRequestReplyRecord* r) {
  return Seen(r, r->operatorPasswordLength, r->operatorPassword);
}

class CMSHostRecords : public ::testing::Test {
 protected:
  void SetUp() override { fake = Driver{}; }
};

TEST_F(CMSHostRecords, BitMapsBecomeItemNumbers) {
  struct Case {
    Bytes map;
    std::vector<int32_t> items;
  };
  const Case cases[] = {
      {{0x05}, {1, 3}},
      {{0x00, 0x80}, {16}},
      {{0xFF}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {{0x00, 0x00, 0x01, 0x00}, {17}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CMSBitMapToItems(c.map), c.items);
}

TEST_F(CMSHostRecords, AReadRequestOwnsItsArrays) {
  struct Case {
    Bytes array;
    uint16_t announced;
    Bytes map;  // what the host takes
  };
  const Case cases[] = {
      {{0x05, 0x80}, 2, {0x05, 0x80}},
      {{0x05, 0x80, 0x01}, 2, {0x05, 0x80}},  // no more than the length field says
      {{0x05}, 4, {0x05}},                    // no more than the array holds
      {{}, 3, {}},
  };
  for (const Case& c : cases) {
    Keep(fake.data, fake.dataArray, c.array);
    fake.announced = c.announced;
    TCMSAreaRequest request;
    EXPECT_EQ(ReadCMSRequest(GetArea, 11, request), 0);
    // The driver releases the buffer at its next fetch; the copy stays.
    fake.data.assign(fake.data.size(), 0xEE);
    EXPECT_EQ(request.Map, c.map);
    EXPECT_EQ(request.Items, CMSBitMapToItems(c.map));
    EXPECT_EQ(+request.Fields.areaArray, nullptr);  // packed fields go by value
    EXPECT_EQ(+request.Fields.operatorID, 7);
    EXPECT_EQ(+request.Fields.accountNo, 4321u);
  }
  fake.result = kFail;
  TCMSAreaRequest request;
  EXPECT_EQ(ReadCMSRequest(GetArea, 11, request), kFail);
  EXPECT_EQ(ReadCMSRequest(static_cast<TCMSGetFn<TCMSAreaCommandRequestRecord>>(nullptr), 11, request),
            kFail);
}

TEST_F(CMSHostRecords, TheLoginNameIsDecodedAndTheProofKeptForTheCheck) {
  Keep(fake.name, fake.nameArray, {3, 0, 0, 0, 'o', 'p', 's'});
  Keep(fake.data, fake.dataArray, {0xAA, 0xBB});
  TCMSLoginRequest login;
  EXPECT_EQ(ReadCMSRequest(GetLogin, 1, login), 0);
  fake.name.assign(fake.name.size(), 0);
  fake.data.assign(fake.data.size(), 0);
  EXPECT_EQ(login.OperatorName, "ops");
  EXPECT_TRUE(login.Encrypted);
  EXPECT_EQ(login.EncryptionType, 5);
  const TCMSLoginRequestRecord* record = login.Record();
  EXPECT_EQ(+record->OperatorNameLength, 7);
  ASSERT_NE(+record->operatorName, nullptr);
  EXPECT_EQ(Bytes(record->operatorName->Bytes, record->operatorName->Bytes + 7),
            (Bytes{3, 0, 0, 0, 'o', 'p', 's'}));
  EXPECT_EQ(+record->dataLength, 2);
  ASSERT_NE(+record->data, nullptr);
  EXPECT_EQ(Bytes(record->data->Bytes, record->data->Bytes + 2), (Bytes{0xAA, 0xBB}));

  // A name that is not framed UTF-8 reads as no name.
  Keep(fake.name, fake.nameArray, {2, 0, 0, 0, 0xC3, 'x'});
  EXPECT_EQ(ReadCMSRequest(GetLogin, 2, login), 0);
  EXPECT_EQ(login.OperatorName, "");
  EXPECT_EQ(login.OperatorNameData.size(), 6u);
}

TEST_F(CMSHostRecords, APayloadRequestKeepsItsDataAndText) {
  Keep(fake.data, fake.dataArray, {5, 0, 0, 0, '<', 'R', '/', '>', ' '});
  fake.announced = 9;
  TCMSReceiverOperatorRequest request;
  EXPECT_EQ(ReadCMSRequest(GetOperator, 3, request), 0);
  fake.data.assign(fake.data.size(), 0);
  EXPECT_EQ(request.Text, "<R/> ");
  EXPECT_EQ(request.Data.size(), 9u);
  EXPECT_EQ(+request.Fields.data, nullptr);
  EXPECT_EQ(+request.Fields.subCommand, 2);

  Keep(fake.data, fake.dataArray, {9, 0, 0, 0, '<', 'R', '/', '>'});  // count too large
  fake.announced = 8;
  EXPECT_EQ(ReadCMSRequest(GetOperator, 4, request), 0);
  EXPECT_EQ(request.Text, "");
  EXPECT_EQ(request.Data.size(), 8u);
}

TEST_F(CMSHostRecords, RepliesCarryTheirArraysUntilTheExportReturns) {
  TCMSReceiverOperatorRequestReplyRecord reply{};
  reply.operatorID = 7;
  reply.subCommand = 2;
  reply.dataLength = 12345;  // set from the array, whatever the caller left here
  EXPECT_EQ(SendCMSReply(SendOperator, reply, std::string("abc")), 0);
  EXPECT_EQ(fake.sentLength, 7u);
  EXPECT_EQ(fake.sentBytes, (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));

  // An empty payload: length 0 and no array.
  EXPECT_EQ(SendCMSReply(SendOperator, reply, std::string()), 0);
  EXPECT_EQ(fake.sentLength, 0u);
  EXPECT_TRUE(fake.sentNull);

  // A failure result goes as the export answers it.
  reply.resultCode = static_cast<int32_t>(0x82002A00u);
  EXPECT_EQ(SendCMSReply(SendOperator, reply, std::string("x")), kFail);
  EXPECT_EQ(fake.sends, 3);

  TCMSLoginRequestReplyRecord login{};
  EXPECT_EQ(SendCMSReply(SendLogin, login, std::string("secret")), 0);
  EXPECT_EQ(fake.sentLength, 10u);
  EXPECT_EQ(fake.sentBytes, (Bytes{6, 0, 0, 0, 's', 'e', 'c', 'r', 'e', 't'}));
}

TEST_F(CMSHostRecords, ABitMapLongerThanItsSixteenBitFieldIsNotSent) {
  TCMSAreaCommandRequestReplyRecord reply{};
  EXPECT_EQ(SendCMSReply(SendArea, reply, Bytes(65535, 0x01)), 0);
  EXPECT_EQ(fake.sentLength, 65535u);
  EXPECT_EQ(fake.sentBytes.size(), 65535u);
  EXPECT_EQ(SendCMSReply(SendArea, reply, Bytes(65536, 0x01)), kFail);
  EXPECT_EQ(fake.sends, 1);  // the second was not sent
  EXPECT_EQ(SendCMSReply(SendArea, reply, Bytes{}), 0);
  EXPECT_EQ(fake.sentLength, 0u);
  EXPECT_TRUE(fake.sentNull);
  EXPECT_EQ(SendCMSReply(static_cast<TCMSSendFn<TCMSAreaCommandRequestReplyRecord>>(nullptr), reply,
                         Bytes{1}),
            kFail);
}

}  // namespace cms_host_records_test
