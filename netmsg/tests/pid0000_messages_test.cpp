// Control messages (protocol 0000): streams, the raw identify answer, the identify batch
// and the family's result-code names.
#include "netmsg/pid0000_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid0000_messages_test {

using namespace testing;  // NOLINT

// The round-trip test covers only the names listed here, so a new message class of this family has
// to be added.
const std::vector<std::string> kClasses = {
    "TNXPID0000_Message",          "TNXPID0000_ErrorMessage",
    "TNXPID0000_IdentifyMessage",  "TNXPID0000_PIDListMessage",
    "TNXPID0000_IPCallBackRequestMessage", "TNXPID0000_IdentifyBatchMessage"};

TEST(PID0000, EveryClassRoundTrips) {
  int seed = 0;
  for (const std::string& name : kClasses) {
    // ExtraData and PIDList are not property records but raw bytes after the property list, so
    // they get their content here. A class that matches neither cast is left as it is.
    CheckRoundTrip(name, ++seed, [](TNXCustomMessage& msg) {
      if (auto* identify = dynamic_cast<TNXPID0000_IdentifyMessage*>(&msg))
        identify->Descriptor.ExtraData.Assign({0xE1, 0xE2});
      if (auto* list = dynamic_cast<TNXPID0000_PIDListMessage*>(&msg))
        list->PIDList.Assign({0x00, 0x03, 0x00, 0x07});
    });
  }
  // The descriptor is not a message and is missing from the list above, but it must still be found
  // by name.
  EXPECT_NE(FindClass("TNXPID0000_ModuleDescriptor"), nullptr);
  TNXPID0000_ErrorMessage error;
  EXPECT_NE(dynamic_cast<INXPID0000_Message*>(&error), nullptr);
  EXPECT_TRUE(error.ExpectACK());
  EXPECT_TRUE(error.ExpectAnswer());
}

TEST(PID0000, DefaultStreams) {
  TNXPID0000_ErrorMessage error;
  // 128 does not fit a signed byte and takes the two-byte form 0x03 80 00; the last zero ends the
  // property list. Only the end of the stream is compared, so records written before RetryCustom
  // are not pinned here.
  EXPECT_TRUE(EndsWith(ToStream(error), B({Name("RetryCustom"), 0x08, Name("ErrorCode"), 0x03, 0x80, 0x00, 0x00})));

  TNXPID0000_IPCallBackRequestMessage callBack;
  EXPECT_TRUE(EndsWith(ToStream(callBack), B({Name("RetryCustom"), 0x08, RecInt("IPPort", 0), 0x00})));

  // Descriptor fields as nested records (empty texts left out), then ExtraData's count.
  TNXPID0000_IdentifyMessage identify;
  const Bytes descriptor = Cat({
      RecInt("Descriptor.FamilyID", 0), RecInt("Descriptor.ProductID", 0),
      RecInt("Descriptor.BootVersion", 0), RecInt("Descriptor.BootRevision", 0),
      RecInt("Descriptor.BootBuild", 0), RecInt("Descriptor.FirmVersion", 0),
      RecInt("Descriptor.FirmRevision", 0), RecInt("Descriptor.FirmBuild", 0),
      RecInt("Descriptor.HardwareVersion", 0), RecInt("Descriptor.HardwareRevision", 0),
      RecInt("Descriptor.HardwareBuild", 0), RecInt("Descriptor.ManufacturedDate", 0),
      RecInt("Descriptor.InterPacketDelay", 0), RecInt("Descriptor.ModuleCommTimeout", 0),
      RecIdent("Descriptor.ApplicationType", "appModuleBootLoader"),
      RecInt("Descriptor.BootEncryptionID", 0), RecInt("Descriptor.BootDate", 0),
      RecInt("Descriptor.BootMonth", 0), RecInt("Descriptor.BootYear", 0),
      RecInt("Descriptor.BootCentury", 0), RecInt("Descriptor.ProcessorID", 0),
      RecInt("Descriptor.CheckSumID", 0), RecInt("Descriptor.CompatibilityID", 0),
      RecInt("Descriptor.RadicalCompatibilityID", 0), RecInt("Descriptor.ExtraDataType", 0)});
  // The first zero ends the property list. What follows is the count as an integer value, 0x02 00,
  // and with three bytes in ExtraData it becomes 0x02 03 followed by the bare bytes.
  EXPECT_TRUE(EndsWith(ToStream(identify), Cat({B({Name("RetryCustom"), 0x08}), descriptor, B({0x00, 0x02, 0x00})})));
  identify.Descriptor.ExtraData.Assign({9, 8, 7});
  EXPECT_TRUE(EndsWith(ToStream(identify), B({0x00, 0x02, 0x03, 9, 8, 7})));

  // An empty PID list streams the count 0 and no bytes, and reads back empty.
  TNXPID0000_PIDListMessage list;
  const Bytes empty = ToStream(list);
  EXPECT_TRUE(EndsWith(empty, B({Name("RetryCustom"), 0x08, 0x00, 0x02, 0x00})));
  auto back = FromBytes(empty);
  ASSERT_TRUE(back);
  EXPECT_TRUE(static_cast<TNXPID0000_PIDListMessage&>(*back).PIDList.Empty());
  list.PIDList.Assign({0x00, 0x04});
  EXPECT_TRUE(EndsWith(ToStream(list), B({0x00, 0x02, 0x02, 0x00, 0x04})));
}

Bytes RawAnswer() {
  // Offsets matter to the cuts below: the serial fills bytes 4 to 11, the version block starts at
  // 12, the application type is byte 24, the name fills 36 to 41, the extra type is 42, its length
  // 43, and the data starts at 44. Numbers of two bytes have the low byte first, so 0x34 0x12 is
  // 0x1234.
  return B({0x34, 0x12,                                      // FamilyID 0x1234
            0x02, 0x01,                                      // ProductID 0x0102
            0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70,  // serial
            1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,           // versions .. ModuleCommTimeout
            1,                                               // ApplicationType: firmware
            14, 15, 16, 17, 18, 19, 20,                      // BootEncryptionID .. CheckSumID
            0xCD, 0xAB, 0x01, 0xEF,                          // compatibility ids
            0x41, 0x42, 0x00, 0x43, 0x00, 0x00,              // "AB C  "
            0x05, 0x02, 0xAA, 0xBB});                        // extra type, length, bytes
}

TEST(PID0000, RawIdentifyAnswer) {
  TNXMemoryStream raw;
  raw.Assign(RawAnswer());
  TNXPID0000_ModuleDescriptor d;
  d.LoadFromStream(raw);
  EXPECT_EQ(d.FamilyID, 0x1234);
  EXPECT_EQ(d.ProductID, 0x0102);
  // The eight serial bytes become 16 hexadecimal digits in upper case, in the order received.
  EXPECT_EQ(d.SerialNo, "001A2B3C4D5E6F70");
  EXPECT_EQ(d.BootVersion, 1);
  EXPECT_EQ(d.ModuleCommTimeout, 12);
  EXPECT_EQ(d.ApplicationType, TNXPID0000_ModuleApplicationType::appModuleFirmware);
  EXPECT_EQ(d.BootEncryptionID, 14);
  EXPECT_EQ(d.CheckSumID, 20);
  EXPECT_EQ(d.CompatibilityID, 0xABCD);
  EXPECT_EQ(d.RadicalCompatibilityID, 0xEF01);
  // Zero bytes in the name turn into spaces, in the middle as well as at the end, so the text is
  // always six characters when the name is whole.
  EXPECT_EQ(d.ProductionName, "AB C  ");
  EXPECT_EQ(d.ExtraDataType, 5);
  EXPECT_EQ(d.ExtraData.Bytes(), (Bytes{0xAA, 0xBB}));

  // Whatever byte a device answers as its application type reaches the other side of the
  // message stream unchanged.
  for (const uint8_t appType : {0, 1, 2, 3, 127, 128, 254, 255}) {
    SCOPED_TRACE(int{appType});
    Bytes bytes = RawAnswer();
    // Byte 24 is the application type. Values without a name must survive too, and from 128 on
    // they need a longer integer form in the message stream.
    bytes[24] = appType;
    TNXMemoryStream answer;
    answer.Assign(bytes);
    TNXPID0000_IdentifyMessage identify;
    identify.Descriptor.LoadFromStream(answer);
    auto back = FromBytes(ToStream(identify));
    ASSERT_TRUE(back);
    const auto& got = static_cast<TNXPID0000_IdentifyMessage&>(*back).Descriptor;
    EXPECT_EQ(static_cast<uint8_t>(got.ApplicationType), appType);
    EXPECT_EQ(got.BootEncryptionID, 14);  // the fields after it are in place
    EXPECT_EQ(got.ProductionName, "AB C  ");
  }

  // Cut answers fill the fields before the cut and keep the rest.
  struct Cut {
    size_t size;
    const char* serial;
    uint8_t bootVersion;
    const char* name;
    size_t extra;
  };
  // 12 bytes end exactly after the serial, so BootVersion keeps 99, while 11 leave the serial one
  // byte short. 41 bytes are one short of the whole name. 44 include the length byte 2 but none of
  // the data it announces.
  const Cut cuts[] = {
      {12, "001A2B3C4D5E6F70", 99, "old", 1},  // up to the serial
      {11, "old", 99, "old", 1},               // serial not whole: kept
      {41, "001A2B3C4D5E6F70", 1, "old", 1},   // name not whole: kept
      {44, "001A2B3C4D5E6F70", 1, "AB C  ", 0},  // extra length 2, no bytes: cleared first
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.size);
    TNXPID0000_ModuleDescriptor old;
    old.SerialNo = "old";
    old.ProductionName = "old";
    old.BootVersion = 99;
    // One byte beforehand tells the outcomes apart: size 1 means the old content was kept, size 0
    // means it was cleared.
    old.ExtraData.Assign({0x55});
    Bytes bytes = RawAnswer();
    bytes.resize(c.size);
    TNXMemoryStream s;
    s.Assign(bytes);
    // A stream that ends before the extra-data length is accepted quietly. Once a length has been
    // read, missing data raises EReadError, and by then ExtraData is already cleared while the
    // earlier fields hold their new values.
    if (c.size == 44) {
      EXPECT_THROW(old.LoadFromStream(s), EReadError);
    } else {
      old.LoadFromStream(s);
    }
    EXPECT_EQ(old.SerialNo, c.serial);
    EXPECT_EQ(old.BootVersion, c.bootVersion);
    EXPECT_EQ(old.ProductionName, c.name);
    EXPECT_EQ(old.ExtraData.Size(), static_cast<int64_t>(c.extra));
  }

  // An extra-data length of 0 leaves ExtraData empty, and the identify stream ends with
  // the count 0.
  Bytes zero = RawAnswer();
  // Keeps the answer through the length byte at 43 and sets that byte to 0.
  zero.resize(44);
  zero[43] = 0;
  TNXMemoryStream s;
  s.Assign(zero);
  TNXPID0000_IdentifyMessage identify;
  // Filled beforehand so that an answer without extra data has something to clear.
  identify.Descriptor.ExtraData.Assign({1});
  identify.Descriptor.LoadFromStream(s);
  EXPECT_TRUE(identify.Descriptor.ExtraData.Empty());
  EXPECT_TRUE(EndsWith(ToStream(identify), B({RecInt("Descriptor.ExtraDataType", 5), 0x00, 0x02, 0x00})));
}

TEST(PID0000, AssignAndBatch) {
  TNXPID0000_IdentifyMessage source;
  source.Descriptor.SerialNo = "0011223344556677";
  source.Descriptor.ExtraData.Assign({1, 2, 3});
  TNXPID0000_IdentifyMessage target;
  // Longer than the source on purpose: leftover bytes after Assign would show.
  target.Descriptor.ExtraData.Assign({9, 9, 9, 9, 9});
  target.Assign(source);
  EXPECT_EQ(target.Descriptor.SerialNo, "0011223344556677");
  EXPECT_EQ(target.Descriptor.ExtraData.Bytes(), (Bytes{1, 2, 3}));

  TNXPID0000_ModuleDescriptor descriptor;
  TNXPID0000_ErrorMessage stranger;
  EXPECT_THROW(descriptor.Assign(stranger), foundation::Exception);

  TNXPID0000_IdentifyBatchMessage batch;
  // The constructor puts both requests into the batch, identify first and the PID list second.
  ASSERT_EQ(batch.InMsgList.Count(), 2);
  EXPECT_EQ(batch.InMsgList.GetItems(0)->ClassName(), "TNXPID0000_IdentifyMessage");
  EXPECT_EQ(batch.InMsgList.GetItems(1)->ClassName(), "TNXPID0000_PIDListMessage");
  EXPECT_EQ(batch.GetIdentify(), nullptr);
  EXPECT_EQ(batch.GetPIDList(), nullptr);
  // The getters return null until their item has been processed. Taking, preparing and processing
  // the first item makes GetIdentify return that same object, while the PID list is still null
  // because its item has not had its turn.
  TNXCustomMessage* first = batch.ItemGetNext();
  batch.ItemPrepare(first);
  batch.ItemProcess(first);
  EXPECT_EQ(batch.GetIdentify(), first);
  EXPECT_EQ(batch.GetPIDList(), nullptr);

  // Read back, the batch holds the streamed items rather than its constructor's.
  TNXPID0000_IdentifyBatchMessage empty;
  // A batch created on reading starts with the two items of its constructor, so the count 0 below
  // shows that loading replaces them instead of adding to them.
  empty.InMsgList.Clear();
  auto back = FromBytes(ToStream(empty));
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<TNXPID0000_IdentifyBatchMessage&>(*back).InMsgList.Count(), 0);
}

TEST(PID0000, ErrorStrings) {
  // The names form two runs, one from 0x82000000 and one from 0x82000080. The codes just past the
  // end of each run, and the one just before the second, give an empty text. So does 0x02000000,
  // which differs from the first code only in the top bit, the failure bit of an HRESULT.
  const std::pair<uint32_t, const char*> cases[] = {
      {0x82000000, "E_PID0000_GENERAL_ERROR"},
      {0x82000006, "E_PID0000_INVALID_DST"},
      {0x82000007, ""},
      {0x8200007F, ""},
      {0x82000080, "E_PID0000_GENERAL_FAILURE"},
      {0x82000086, "E_PID0000_INVALID_SEQUENCE_ID_RECEIVED"},
      {0x8200008A, "E_PID0000_DECRYPTION_FAILURE"},
      {0x8200008C, "E_PID0000_HOST_IS_BUSY"},
      {0x8200008D, "E_PID0000_DECRYPTION_FAIL"},
      {0x8200008E, ""},
      {0x02000000, ""},
      {0x00000000, ""},
  };
  TNXPID0000_Message msg;
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(code)), name) << std::hex << code;
    // The message's method and the free function have to agree on every code, including those
    // without a name.
    EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(code)), name) << std::hex << code;
  }
}

}  // namespace pid0000_messages_test
}  // namespace netmsg
