// The EEPROM packet parser on its own: how images are cut into packets, what the batches
// carry, and how replies are merged, including replies that do not fit the images.
#include <gtest/gtest.h>

#include <vector>

#include "comm/parsers/eeprom_packet_parser.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0008_messages.h"

namespace comm::eeprom_packet_parser_test {

using Bytes = std::vector<uint8_t>;

// Each byte is 5 more than the one before, modulo 256: seed 1 gives 1, 6, 11. As 5 is odd, values
// repeat only after 256 bytes, so a copy from a wrong offset shows up. Seeds 1 and 2 differ at
// every position.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 5 * i);
  return b;
}

// Gives an image stream its bytes.
void SetImage(panel::TDSMemoryStream& image, const std::vector<uint8_t>& bytes) {
  // For an empty vector the stream stays as it was constructed, which is how the tests get an
  // image of length 0.
  if (!bytes.empty()) image.SetBytes(bytes);
}

// end is inclusive: 0 to 9 covers 10 bytes.
struct Interval {
  int32_t start, end;
  bool broadcast;
};

// A blockSize of 0 means the map has no packet size of its own, and Fill then goes by its
// argument.
std::unique_ptr<panel::TAddressIntervalList> Map(const std::vector<Interval>& intervals, int32_t blockSize = 0) {
  auto map = std::make_unique<panel::TAddressIntervalList>();
  map->BlockSize = blockSize;
  for (const Interval& i : intervals) map->AddAddressInterval(i.start, i.end, i.broadcast);
  return map;
}

// (address, size, broadcast) of each packet.
struct PacketShape {
  int64_t address;
  int32_t size;
  bool broadcast;
  // Lets EXPECT_EQ compare whole vectors of shapes, order included.
  bool operator==(const PacketShape&) const = default;
};

// Reduces the packets to where they lie and how they are sent, so the cutting is tested apart from
// the bytes.
std::vector<PacketShape> Shapes(const TEepromPacketList& list) {
  std::vector<PacketShape> out;
  for (int i = 0; i < list.Count(); ++i)
    out.push_back({list.Items(i)->Address, list.Items(i)->BlockSize, list.Items(i)->ToBroadcast});
  return out;
}

// listBlockSize goes into the map and blockSize to Fill. A nonzero listBlockSize wins unless
// ignoreListBlockSize is set.
struct FillCase {
  const char* name;
  size_t fileSize, deviceSize;
  std::vector<Interval> intervals;
  int32_t listBlockSize, blockSize;
  bool ignoreListBlockSize;
  std::vector<PacketShape> expected;
};

TEST(EepromPacketList, FillCutsTheImagesAsTheIntervalsAndBlockSizesSay) {
  // Packets start at the interval's start and step by the block size: 4 to 23 in steps of 16 gives
  // 4 and 20, the second reaching to 35. From -20 in steps of 8 the starts are -20, -12, -4, 4 and
  // 12; the negative ones are dropped whole, so bytes 0 to 3 go into no packet. The interval up to
  // 2147483647 needs the loop to stop at the image's end, before a 32-bit address could overflow.
  const std::vector<FillCase> cases = {
      {"an interval of 10 bytes with block size 16: one packet of 16", 64, 64, {{0, 9, true}}, 0, 16, false,
       {{0, 16, true}}},
      {"the last packet keeps its size past the interval's end", 64, 64, {{4, 23, false}}, 0, 16, false,
       {{4, 16, false}, {20, 16, false}}},
      {"the list's own block size unless ignored", 64, 64, {{0, 31, true}}, 8, 16, false,
       {{0, 8, true}, {8, 8, true}, {16, 8, true}, {24, 8, true}}},
      {"the list's block size ignored", 64, 64, {{0, 31, true}}, 8, 16, true, {{0, 16, true}, {16, 16, true}}},
      {"the packet size is at most the shorter image", 64, 12, {{0, 11, true}}, 0, 16, false, {{0, 12, true}}},
      {"no packet starts at or past the usable length", 32, 32, {{16, 79, true}}, 0, 16, false, {{16, 16, true}}},
      {"an interval wholly past the images gives nothing", 32, 32, {{64, 95, true}}, 0, 16, false, {}},
      {"without intervals the image is covered from address 0", 40, 40, {}, 0, 16, false,
       {{0, 16, true}, {16, 16, true}, {32, 16, true}}},
      {"an empty file image gives nothing", 0, 32, {{0, 15, true}}, 0, 16, false, {}},
      {"an empty device image gives nothing", 32, 0, {{0, 15, true}}, 0, 16, false, {}},
      {"a block size of 0 gives nothing", 32, 32, {{0, 15, true}}, 0, 0, true, {}},
      {"an interval ending before it starts gives nothing", 32, 32, {{8, 3, true}}, 0, 16, false, {}},
      {"an interval from a negative address: its packets from address 0 on", 32, 32, {{-20, 19, true}}, 0, 8, false,
       {{4, 8, true}, {12, 8, true}}},
      {"the widest interval in one-byte packets stops at the image's end", 4, 4, {{0, 2147483647, true}}, 0, 1,
       false, {{0, 1, true}, {1, 1, true}, {2, 1, true}, {3, 1, true}}},
  };
  for (const FillCase& c : cases) {
    auto map = Map(c.intervals, c.listBlockSize);
    panel::TDSMemoryStream file;
    SetImage(file, Pattern(c.fileSize, 1));
    panel::TDSMemoryStream device;
    SetImage(device, Pattern(c.deviceSize, 2));
    TEepromPacketList list;
    // Both images matter here: the shorter one sets the usable length, so 64 and 12 bytes give
    // packets of at most 12.
    list.Fill(map.get(), file, device, c.blockSize, c.ignoreListBlockSize);
    EXPECT_EQ(Shapes(list), c.expected) << c.name;
  }
}

TEST(EepromPacketList, APacketTakesTheImagesBytesAndZerosPastThem) {
  auto map = Map({{0, 9, true}});
  panel::TDSMemoryStream file;
  SetImage(file, Pattern(10, 1));
  panel::TDSMemoryStream device;
  SetImage(device, Pattern(10, 2));
  TEepromPacketList list;
  list.Fill(map.get(), file, device, 16, false);
  ASSERT_EQ(list.Count(), 1);
  // The packet is the usable length (10) long.
  EXPECT_EQ(list.Items(0)->FileData, Pattern(10, 1));
  EXPECT_EQ(list.Items(0)->DeviceData, Pattern(10, 2));

  // The second interval starts inside the 20-byte images but runs past them. Its packet keeps 16
  // bytes: 4 from the image at 16 to 19, then 12 zeros.
  auto longer = Map({{0, 15, true}, {16, 31, true}});
  panel::TDSMemoryStream f;
  SetImage(f, Pattern(20, 1));
  panel::TDSMemoryStream d;
  SetImage(d, Pattern(20, 1));
  // The list still holds the packet of the first Fill. A count of 2 afterwards shows that Fill
  // replaces the contents instead of adding to them.
  list.Fill(longer.get(), f, d, 16, false);
  ASSERT_EQ(list.Count(), 2);
  Bytes tail(16, 0);
  std::copy_n(Pattern(20, 1).begin() + 16, 4, tail.begin());
  EXPECT_EQ(list.Items(1)->FileData, tail);
  // The padding is zero on both sides, so it does not make equal images look different.
  EXPECT_FALSE(list.Items(1)->Different());
}

TEST(EepromParser, BatchesCarryEachFamilysPackets) {
  TPanelInfo info;
  // Two broadcast packets, at 0 and 16, and one at 32 that is not broadcast. The three packet
  // families below differ in which of these they take.
  auto map = Map({{0, 31, true}, {32, 47, false}});
  Bytes fileBytes = Pattern(64, 3);
  panel::TDSMemoryStream file;
  SetImage(file, fileBytes);
  panel::TDSMemoryStream device;
  SetImage(device, Pattern(64, 3));
  // XOR with 0xFF alters any value, so this byte is sure to differ. It lies in the packet at 32
  // and is the sole difference between the images.
  file.Memory()[40] ^= 0xFF;  // a change in the interval that is not broadcast

  netmsg::TNXBatchMessage b9;
  ASSERT_EQ(TNXEepromParser::ParseAll(&info, 7, map.get(), file, device, b9, false, 16), 0);
  ASSERT_EQ(b9.InMsgList.Count(), 2);  // broadcast packets only
  auto* w = dynamic_cast<netmsg::TNXPID0009_WriteMessage*>(b9.InMsgList.GetItems(1));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->BusAdd, 7);
  EXPECT_EQ(w->StartAdd, 16u);
  EXPECT_EQ(w->DataLength, 16);
  EXPECT_EQ(w->Data.Bytes(), Bytes(fileBytes.begin() + 16, fileBytes.begin() + 32));

  // Only-changes writes with identical broadcast packets: nothing.
  netmsg::TNXBatchMessage none;
  // The one change is at 40, outside the broadcast packets, so this family has nothing to write.
  // That is reported as E_FAIL with the batch left empty.
  EXPECT_EQ(TNXEepromParser::Parse(&info, true, 7, map.get(), file, device, none, 16), foundation::E_FAIL);
  EXPECT_EQ(none.InMsgList.Count(), 0);

  // A module programming block: the 16 bytes, then 16 zeros, DataSize 32.
  netmsg::TNXBatchMessage b4;
  ASSERT_EQ(TNXEepromParser::ParseAllPID0004(&info, 7, map.get(), file, device, b4, false, false, 16, 2), 0);
  // The packet at 32 is left out here too, although all packets are asked for.
  ASSERT_EQ(b4.InMsgList.Count(), 2);
  auto* w4 = dynamic_cast<netmsg::TNXPID0004_WriteSingleModuleProgrammingMessage*>(b4.InMsgList.GetItems(0));
  ASSERT_NE(w4, nullptr);
  Bytes expected(fileBytes.begin(), fileBytes.begin() + 16);
  expected.resize(32, 0);
  EXPECT_EQ(w4->Data.Bytes(), expected);
  EXPECT_EQ(w4->DataSize, 32u);
  // The shift is the last argument of the call, handed on to the message.
  EXPECT_EQ(w4->AddressShiftValue, 2);

  // Physical writes of the changes: the packet outside broadcast goes with a data map.
  netmsg::TNXBatchMessage bd;
  ASSERT_EQ(TNXEepromParser::ParsePhysical(&info, true, "0011223344556677", map.get(), file, device, bd, 16, false), 0);
  // Only the packet at 32 holds a change, so the two equal broadcast packets are not sent.
  ASSERT_EQ(bd.InMsgList.Count(), 1);
  auto* x = dynamic_cast<netmsg::TNXPID000D_WriteXPhysicalMessage*>(bd.InMsgList.GetItems(0));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->Address, 32u);
  EXPECT_EQ(x->DataMapSize, 8u);
  EXPECT_EQ(x->DataMap.Bytes(), Bytes(8, 0));
  EXPECT_EQ(x->SerialNo, "0011223344556677");
  // The comparison takes in the interval outside broadcast, since byte 40 alone makes the answer
  // 1.
  EXPECT_EQ(TNXEepromParser::EepromsAreDifferent(map.get(), file, device, 16), 1);
}

TEST(EepromParser, RestoreCopiesTheSourceInSixteenBytePacketsAndAnswersFalse) {
  auto map = Map({{0, 19, true}});
  panel::TDSMemoryStream source;
  SetImage(source, Pattern(40, 9));
  panel::TDSMemoryStream destination;
  SetImage(destination, Bytes(40, 0));
  // The answer is false even though the bytes are copied, so it cannot be read as a sign of
  // failure. The packets at 0 and 16 are copied whole, which carries the copy to byte 31, past the
  // interval's end at 19.
  EXPECT_FALSE(TNXEepromParser::RestoreEEPromData(map.get(), source, destination));
  Bytes expected(40, 0);
  std::copy_n(Pattern(40, 9).begin(), 32, expected.begin());  // two packets of 16
  EXPECT_EQ(destination.Bytes(), expected);
}

// ---- Read replies ----------------------------------------------------------------------------

std::unique_ptr<netmsg::TNXPID0009_ReadMessage> Reply9(uint32_t start, uint16_t length, const Bytes& data,
                                                       int32_t result = 0) {
  // length and data are set apart from each other, so a reply can claim more bytes than it
  // carries. A result of 0 stands for success in this family.
  auto m = std::make_unique<netmsg::TNXPID0009_ReadMessage>();
  m->StartAdd = start;
  m->DataLength = length;
  m->SetData(data);
  m->ResultCode = result;
  return m;
}

struct MergeCase {
  const char* name;
  uint8_t file, old, device;  // before; the device byte is the reply's
  uint8_t fileAfter;
  bool flagged;
};

TEST(EepromParser, TheReadMergeKeepsWhatTheUserChangedAndTakesTheDevicesElsewhere) {
  // The old image tells who changed a byte. File 1 equal to old 1 means the user left it, so the
  // device's 9 is taken. File 5 against old 1 is the user's change and stays. File 9 against old 1
  // is flagged as well, because the flag follows the difference from old, not from the reply.
  const std::vector<MergeCase> cases = {
      {"untouched: the device's byte", 1, 1, 9, 9, false},
      {"the user's change is kept and flagged", 5, 1, 9, 5, true},
      {"the user's change equal to the device's, still flagged", 9, 1, 9, 9, true},
  };
  for (const MergeCase& c : cases) {
    panel::TDSMemoryStream file;
    SetImage(file, Bytes(4, c.file));
    panel::TDSMemoryStream device;
    SetImage(device, Bytes(4, c.old));
    panel::TDSMemoryStream old;
    SetImage(old, Bytes(4, c.old));
    netmsg::TNXBatchMessage batch;
    batch.OutMsgList.Add(Reply9(0, 4, Bytes(4, c.device)));
    bool flagged = false;
    ASSERT_EQ(TNXEepromParser::UpdateFromReadOperation("", file, device, old, batch, flagged), 0) << c.name;
    EXPECT_EQ(file.Bytes(), Bytes(4, c.fileAfter)) << c.name;
    // The device image takes the reply's byte in all three cases, whatever becomes of the file.
    EXPECT_EQ(device.Bytes(), Bytes(4, c.device)) << c.name;
    EXPECT_EQ(flagged, c.flagged) << c.name;
  }
}

TEST(EepromParser, ReadAllProgressTakesBytesTheFileAlreadyHoldsIntoBothImages) {
  panel::TDSMemoryStream file;
  SetImage(file, Bytes{1, 5, 9});
  panel::TDSMemoryStream device;
  SetImage(device, Bytes{1, 1, 1});
  panel::TDSMemoryStream old;
  SetImage(old, Bytes{1, 1, 1});
  netmsg::TNXBatchProcessProgress progress;
  auto read = std::make_unique<netmsg::TNXPID000D_ReadPhysicalMessage>();
  read->Address = 0;
  // Position by position: file 1 equals old 1, so both become 7. File 5 differs from old 1 and
  // from the reply's 7, so both stay and the flag is raised. File 9 equals the reply, so old moves
  // up to 9.
  read->SetData({7, 7, 9});
  progress.Items.Add(std::move(read));
  bool flagged = false;
  ASSERT_EQ(TNXEepromParser::UpdateFromReadAllPhysicalOperation("", file, device, old, progress, flagged), 0);
  EXPECT_EQ(file.Bytes(), (Bytes{7, 5, 9}));  // 5: the user's; 9: already the device's
  EXPECT_EQ(old.Bytes(), (Bytes{7, 1, 9}));
  EXPECT_TRUE(flagged);

  // A failed inner read fails the whole progress.
  auto failed = std::make_unique<netmsg::TNXPID000D_ReadPhysicalMessage>();
  failed->SetData({3});
  failed->ResultCode = -5;
  // The good read is still in the list, so this shows that one failed item is enough to fail the
  // call.
  progress.Items.Add(std::move(failed));
  EXPECT_EQ(TNXEepromParser::UpdateFromReadAllPhysicalOperation("", file, device, old, progress, flagged),
            foundation::E_FAIL);
}

// taken is whether the call answers 0. deviceBytesChanged can be smaller than the reply when the
// image ends first.
struct ReplyFitCase {
  const char* name;
  uint32_t start;
  uint16_t length;
  size_t dataBytes;
  bool taken;
  size_t deviceBytesChanged;
};

TEST(EepromParser, RepliesAreTakenOnlyAsFarAsTheirDataAndTheDeviceImageReach) {
  // 28 + 8 is 36, so of that reply 4 bytes fit before 32. 0xFFFFFFF8 + 16 wraps to 8 in 32 bits,
  // which would look like an end inside the image, so the start has to be checked as well.
  const std::vector<ReplyFitCase> cases = {
      {"within the image", 8, 8, 8, true, 8},
      {"Data shorter than DataLength: skipped", 8, 8, 4, false, 0},
      {"reaching past the image: cut to end at it", 28, 8, 8, true, 4},
      {"starting at the image's end: skipped", 32, 8, 8, false, 0},
      {"far past the image (32-bit wrap): skipped", 0xFFFFFFF8u, 16, 16, false, 0},
  };
  for (const ReplyFitCase& c : cases) {
    panel::TDSMemoryStream file;
    SetImage(file, Bytes(32, 0));
    panel::TDSMemoryStream device;
    SetImage(device, Bytes(32, 0));
    panel::TDSMemoryStream old;
    netmsg::TNXBatchMessage batch;
    batch.OutMsgList.Add(Reply9(c.start, c.length, Bytes(c.dataBytes, 0xEE)));
    bool flagged = false;
    const HRESULT r = TNXEepromParser::UpdateFromReadOperation("", file, device, old, batch, flagged);
    EXPECT_EQ(r == 0, c.taken) << c.name;
    size_t changed = 0;
    for (uint8_t b : device.Bytes()) changed += b == 0xEE;
    EXPECT_EQ(changed, c.deviceBytesChanged) << c.name;
    // A reply that is cut must not make the image grow.
    EXPECT_EQ(device.Size(), 32) << c.name;
    if (!c.taken) {
      EXPECT_EQ(file.Bytes(), Bytes(32, 0)) << c.name;
    }
  }

  // Protocol 0004: BlockSize bytes; fewer in Data skips the reply.
  panel::TDSMemoryStream file;
  SetImage(file, Bytes(32, 0));
  panel::TDSMemoryStream device;
  SetImage(device, Bytes(32, 0));
  panel::TDSMemoryStream old;
  netmsg::TNXBatchMessage batch;
  auto short4 = std::make_unique<netmsg::TNXPID0004_ReadModuleProgrammingMessage>();
  short4->BlockStart = 0;
  // The message claims 32 bytes and carries 16. Taking the claim at its word would read past the
  // data, so nothing is stored, not even the 16 bytes present.
  short4->BlockSize = 32;
  short4->SetData(Bytes(16, 0xEE));
  batch.OutMsgList.Add(std::move(short4));
  bool flagged = false;
  EXPECT_EQ(TNXEepromParser::UpdateFromPID0004ReadOperation("", file, device, old, batch, flagged), foundation::E_FAIL);
  EXPECT_EQ(device.Bytes(), Bytes(32, 0));
}

TEST(EepromParser, TheMergeRunsOverTheLengthTheImagesShare) {
  panel::TDSMemoryStream file;
  // File 8, device 16 and old 4 bytes: the merge stops at 4, the shortest. The reply's 16 bytes
  // therefore change only the first four of the file, and old is not extended.
  SetImage(file, Bytes(8, 0));
  panel::TDSMemoryStream device;
  SetImage(device, Bytes(16, 0));
  panel::TDSMemoryStream old;
  SetImage(old, Bytes(4, 0));
  netmsg::TNXBatchMessage batch;
  batch.OutMsgList.Add(Reply9(0, 16, Bytes(16, 3)));
  bool flagged = false;
  ASSERT_EQ(TNXEepromParser::UpdateFromReadOperation("", file, device, old, batch, flagged), 0);
  EXPECT_EQ(file.Bytes(), (Bytes{3, 3, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(old.Size(), 4);
  EXPECT_FALSE(flagged);
}

TEST(EepromParser, PhysicalRepliesCountOnlyWithTheDevicesReadDoneResult) {
  // Here a result of 0 does not count, unlike in the replies above. The read is taken with
  // 0x02000D00.
  for (auto [result, taken] : std::vector<std::pair<int32_t, bool>>{{0x02000D00, true}, {0, false}}) {
    panel::TDSMemoryStream file;
    SetImage(file, Bytes(8, 0));
    panel::TDSMemoryStream device;
    SetImage(device, Bytes(8, 0));
    // old stays empty, and the file must still take the reply's 4 at address 2.
    panel::TDSMemoryStream old;
    netmsg::TNXBatchMessage batch;
    auto read = std::make_unique<netmsg::TNXPID000D_ReadPhysicalMessage>();
    read->Address = 2;
    read->SetData({4, 4});
    read->ResultCode = result;
    batch.OutMsgList.Add(std::move(read));
    bool flagged = false;
    EXPECT_EQ(TNXEepromParser::UpdateFromReadPhysicalOperation("", file, device, old, batch, flagged) == 0, taken);
    EXPECT_EQ(file.Memory()[2], taken ? 4 : 0);
  }
}

// ---- Write replies ----------------------------------------------------------------------------

TEST(EepromParser, WriteUpdatesCopyTheWrittenRangesIntoTheDeviceImage) {
  const Bytes fileBytes = Pattern(40, 1);
  {
    panel::TDSMemoryStream file;
    SetImage(file, fileBytes);
    panel::TDSMemoryStream device;
    SetImage(device, Bytes(40, 0));
    netmsg::TNXBatchMessage batch;
    auto write = std::make_unique<netmsg::TNXPID0004_WriteSingleModuleProgrammingMessage>();
    write->BlockStart = 16;
    // The message carries zeros while the device is expected to get the file's bytes: the reply
    // only names the range, and the data comes from the file image. 16 + 32 is 48, so the copy
    // stops at 40 after 24 bytes.
    write->SetData(Bytes(32, 0));
    write->DataSize = 32;
    batch.OutMsgList.Add(std::move(write));
    ASSERT_EQ(TNXEepromParser::UpdateFromPID0004WriteOperation("", file, device, batch), 0);
    Bytes expected(40, 0);
    std::copy(fileBytes.begin() + 16, fileBytes.end(), expected.begin() + 16);  // cut at 40
    EXPECT_EQ(device.Bytes(), expected);
  }
  {
    panel::TDSMemoryStream file;
    SetImage(file, fileBytes);
    panel::TDSMemoryStream device;
    SetImage(device, Bytes(40, 0));
    netmsg::TNXBatchMessage batch;
    auto past = std::make_unique<netmsg::TNXPID0009_WriteMessage>();
    // 36 + 8 is 44, past the 40 bytes. This family skips such a write whole instead of cutting it.
    past->StartAdd = 36;
    past->DataLength = 8;
    auto failedWrite = std::make_unique<netmsg::TNXPID0009_WriteMessage>();
    failedWrite->StartAdd = 0;
    failedWrite->DataLength = 8;
    // The range 0 to 7 would fit, so it is the result code alone that rules this write out. With
    // neither reply taken, the call fails.
    failedWrite->ResultCode = -1;
    batch.OutMsgList.Add(std::move(past));
    batch.OutMsgList.Add(std::move(failedWrite));
    EXPECT_EQ(TNXEepromParser::UpdateFromWriteOperation("", file, device, batch), foundation::E_FAIL);
    EXPECT_EQ(device.Bytes(), Bytes(40, 0));
  }
  {
    panel::TDSMemoryStream file;
    SetImage(file, fileBytes);
    panel::TDSMemoryStream device;
    SetImage(device, Pattern(40, 2));
    panel::TDSMemoryStream temp;
    netmsg::TNXPID000D_WritePhysicalMessage ack;
    ack.Address = 4;
    ack.SetData(Bytes(4, 0));
    // The order inside the call matters: the device's bytes 4 to 7 must reach temp before the
    // file's bytes overwrite them, or the former contents would be lost.
    ASSERT_EQ(TNXEepromParser::UpdateFromWritePhysicalOperationAcknowledged("", file, device, temp, &ack), 0);
    const Bytes kept = temp.Bytes(), deviceAfter = device.Bytes(), deviceBefore = Pattern(40, 2);
    EXPECT_EQ(Bytes(kept.begin() + 4, kept.begin() + 8), Bytes(deviceBefore.begin() + 4, deviceBefore.begin() + 8));
    EXPECT_EQ(Bytes(deviceAfter.begin() + 4, deviceAfter.begin() + 8), Bytes(fileBytes.begin() + 4, fileBytes.begin() + 8));
    // 38 + 4 is 42, past the image's end at 40, so this acknowledgement is refused.
    ack.Address = 38;
    EXPECT_EQ(TNXEepromParser::UpdateFromWritePhysicalOperationAcknowledged("", file, device, temp, &ack),
              foundation::E_FAIL);
  }
}

}  // namespace comm::eeprom_packet_parser_test
