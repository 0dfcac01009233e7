/*
 * Cuts a pair of EEPROM images, the file's and the device's, into packets, queues them as read or
 * write messages, and takes the replies back into the images. TEepromPacketList::Fill does the
 * cutting, and the Parse methods add messages to a batch's in-list. After the batch has run, the
 * matching UpdateFrom method walks its out-list. Read data goes into the device image first and is
 * then merged into the file image, with the old device image telling edited bytes from untouched
 * ones. An accepted write copies the file's bytes into the device image, so the file image must
 * not change between building and updating.
 */
#include "comm/parsers/eeprom_packet_parser.h"

#include <algorithm>
#include <functional>

#include "comm/parsers/parser_images.h"
#include "comm/site_routines/site_routines.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0008_messages.h"

namespace comm {

using foundation::E_FAIL;
using netmsg::TNXCustomBatchMessage;
using netmsg::TNXCustomMessage;
using panel::TDSMemoryStream;

namespace {

constexpr HRESULT kPhysicalReadDone = 0x02000D00;
// Extra delay handed to Time for the PID0004 messages; the PID0009 and PID000D builders pass 0.
constexpr int32_t kModuleAddDelay = 300;

void Time(TNXCustomMessage& Msg, const TPanelInfo* PanelInfo, int32_t AddModuleDelay) {
  SetMessageRetryParams(&Msg, PanelInfo, 0, 0, AddModuleDelay);
}

void Log(const std::string& Text) { foundation::DebugOutput("EEPROM parser: " + Text); }

// Bytes of a reply to be taken into the device image at Address.
struct TReplyBlock {
  // Held as a signed 64-bit value so that WriteBlock can test it against the stream size without
  // mixing signed and unsigned arithmetic.
  int64_t Address = 0;
  std::vector<uint8_t> Bytes;
};

// The reply's block cut to the device image: E_FAIL (and a log line) for a block that
// starts outside it; a block that reaches past its end ends there.
bool WriteBlock(TDSMemoryStream& Device, const TReplyBlock& Block) {
  const int64_t size = Device.Size();
  // An empty block is dropped without a log line and does not count as written, so a batch of
  // empty replies ends in E_FAIL in MergeReplies.
  if (Block.Bytes.empty()) return false;
  if (Block.Address < 0 || Block.Address >= size) {
    Log("a reply at " + std::to_string(Block.Address) + " lies outside the device image of " + std::to_string(size) +
        " bytes: skipped");
    return false;
  }
  // In an image of 256 bytes, a 16-byte block at 250 gives min(16, 256 - 250) = 6 bytes. The check
  // above has ruled out a start at or past the end, so the count is at least 1.
  const int64_t count = std::min<int64_t>(static_cast<int64_t>(Block.Bytes.size()), size - Block.Address);
  std::copy(Block.Bytes.begin(), Block.Bytes.begin() + count, Device.Memory() + Block.Address);
  return true;
}

// Count bytes of the reply's Data at Address; false when Data holds fewer.
bool TakeData(const netmsg::TNXStreamMessage& Reply, int64_t Address, int64_t Count, TReplyBlock& Block) {
  std::vector<uint8_t> data;
  Reply.GetData(data);
  // Too little data rejects the whole block, while surplus data is cut off below: for a Count of
  // 16, a reply of 12 bytes is skipped and one of 20 bytes keeps its first 16.
  if (Count <= 0 || static_cast<int64_t>(data.size()) < Count) {
    Log(Reply.ClassName() + " at " + std::to_string(Address) + " holds " + std::to_string(data.size()) +
        " bytes of " + std::to_string(Count) + ": skipped");
    return false;
  }
  data.resize(static_cast<size_t>(Count));
  Block.Address = Address;
  Block.Bytes = std::move(data);
  return true;
}

// The common length of the images of the merge (an empty old device image counts as zeros).
int64_t MergeLength(const TDSMemoryStream& File, const TDSMemoryStream& Device, const TDSMemoryStream& Old) {
  // Taking the shortest length keeps the merge loops inside each buffer. An empty old image is
  // left out of the minimum, as it would otherwise reduce the merge to nothing.
  int64_t length = std::min(File.Size(), Device.Size());
  if (Old.Size() > 0) length = std::min(length, Old.Size());
  if (File.Size() != Device.Size() || (Old.Size() > 0 && Old.Size() != File.Size()))
    Log("images of different lengths (file " + std::to_string(File.Size()) + ", device " +
        std::to_string(Device.Size()) + ", old device " + std::to_string(Old.Size()) + "): merged over " +
        std::to_string(length) + " bytes");
  return length;
}

// Three-way merge, byte by byte. A file byte equal to the old device byte was not edited and takes
// the new device value; an edited byte stays and raises Different. With old 0x10 and device 0x30,
// a file byte 0x10 becomes 0x30, but 0x20 is kept and flagged. An edited byte is flagged even if
// the device now holds the same value. Different is only ever raised here, so the caller has to
// clear it first.
void MergeRead(TDSMemoryStream& File, const TDSMemoryStream& Device, const TDSMemoryStream& Old, bool& Different) {
  const int64_t length = MergeLength(File, Device, Old);
  const bool hasOld = Old.Size() > 0;
  for (int64_t i = 0; i < length; ++i) {
    const uint8_t old = hasOld ? Old.Memory()[i] : 0;
    if (File.Memory()[i] == old) {
      File.Memory()[i] = Device.Memory()[i];
    } else {
      Different = true;
    }
  }
}

// The read replies of the batch's out-list into the device image, then the merge.
HRESULT MergeReplies(TDSMemoryStream& File, TDSMemoryStream& Device, TDSMemoryStream& Old,
                     const TNXCustomBatchMessage& Batch, bool& Different,
                     const std::function<void(const TNXCustomMessage&, std::vector<TReplyBlock>&)>& Blocks) {
  // Cleared before anything can fail, so a caller that gets E_FAIL also finds the flag false.
  Different = false;
  // All blocks are gathered before the device image is touched. Blocks is the callback that picks
  // out the reply type it knows and appends what is usable; replies it does not recognise add
  // nothing.
  std::vector<TReplyBlock> blocks;
  for (int i = 0; i < Batch.OutMsgList.Count(); ++i)
    if (const TNXCustomMessage* reply = Batch.OutMsgList.GetItems(i)) Blocks(*reply, blocks);
  bool written = false;
  // Blocks are written in reply order, so where two overlap the later one wins. One block that
  // lands in the image is enough for success; the others may have been skipped.
  for (const TReplyBlock& block : blocks)
    if (WriteBlock(Device, block)) written = true;
  // With nothing written the merge must not run: it would compare the file with a device image
  // that this batch did not refresh.
  if (!written) return E_FAIL;
  MergeRead(File, Device, Old, Different);
  return 0;
}

// Takes whatever data the reply carries, with no comparison against a requested length as in
// TakeData. An empty reply still adds a block, which WriteBlock later drops.
void PhysicalBlock(const netmsg::TNXPID000D_ReadPhysicalMessage& Reply, std::vector<TReplyBlock>& Blocks) {
  TReplyBlock block;
  block.Address = Reply.Address;
  Reply.GetData(block.Bytes);
  Blocks.push_back(std::move(block));
}

// Copies the range's bytes from the file image into the device image when it lies within
// both; false otherwise.
bool CopyWritten(const TDSMemoryStream& File, TDSMemoryStream& Device, int64_t Address, int64_t Count) {
  // All or nothing: unlike WriteBlock, a range that crosses the end of either image is refused,
  // not shortened. Both images are checked because the same offsets are read from one and written
  // to the other.
  if (Count <= 0 || Address < 0 || Address + Count > File.Size() || Address + Count > Device.Size()) {
    Log("a written range at " + std::to_string(Address) + " of " + std::to_string(Count) +
        " bytes lies outside the images: skipped");
    return false;
  }
  std::copy(File.Memory() + Address, File.Memory() + Address + Count, Device.Memory() + Address);
  return true;
}

// Works on a copy, so the packet's own FileData keeps its length.
std::vector<uint8_t> WithTrailingZeros(const std::vector<uint8_t>& Bytes, size_t Zeros) {
  std::vector<uint8_t> out = Bytes;
  out.resize(out.size() + Zeros, 0);
  return out;
}

}  // namespace

// ---- Packets -------------------------------------------------------------------------------

TEepromPacket::TEepromPacket(int32_t aBlockSize, int64_t index, bool aToBroadcast)
    : FileData(static_cast<size_t>(std::max(aBlockSize, 0)), 0),
      DeviceData(static_cast<size_t>(std::max(aBlockSize, 0)), 0),
      Address(index),
      BlockSize(aBlockSize),
      ToBroadcast(aToBroadcast) {}

// Takes ownership of the packet and returns its index in the list.
int TEepromPacketList::Add(std::unique_ptr<TEepromPacket> Packet) {
  FItems.push_back(std::move(Packet));
  return Count() - 1;
}

// Rebuilds the list from scratch, cutting both images at the same addresses so that each packet
// holds the file's and the device's bytes side by side. The block size comes from the address list
// when it has one and the caller does not ignore it, otherwise from BlockSize.
void TEepromPacketList::Fill(const panel::TAddressIntervalList* AddressList, const TDSMemoryStream& EEpromFile,
                             const TDSMemoryStream& EEpromDevice, int32_t BlockSize, bool IgnoreAddressListBlockSize) {
  Clear();
  // The list stays empty for a missing image or a block size of zero or less. The methods that
  // build batches turn that into E_FAIL, and EepromsAreDifferent into 0.
  if (EEpromFile.Size() == 0 || EEpromDevice.Size() == 0 || BlockSize <= 0) return;
  // Just the part held by both images can be compared, so the shorter one sets the limit for
  // addresses and for the packet size.
  const int64_t usable = std::min(EEpromFile.Size(), EEpromDevice.Size());
  int64_t block = BlockSize;
  if (!IgnoreAddressListBlockSize && AddressList && AddressList->BlockSize > 0) block = AddressList->BlockSize;
  const int64_t packetSize = std::min(block, usable);

  // Needs an address from 0 up to, but not including, usable; the loops below see to that. Outside
  // this range the copy count or the source pointers would be invalid.
  auto addPacket = [&](int64_t address, bool toBroadcast) {
    auto packet = std::make_unique<TEepromPacket>(static_cast<int32_t>(packetSize), address, toBroadcast);
    // Packets have equal length even at the end of the images. With 100 usable bytes and packets
    // of 16, the one at 96 gets 4 real bytes, and its other 12 stay at the zeros set by the
    // constructor, in both buffers alike.
    const int64_t count = std::min(packetSize, usable - address);
    std::copy(EEpromFile.Memory() + address, EEpromFile.Memory() + address + count, packet->FileData.begin());
    std::copy(EEpromDevice.Memory() + address, EEpromDevice.Memory() + address + count, packet->DeviceData.begin());
    Add(std::move(packet));
  };

  // Without intervals the whole usable range is cut, and each packet is marked for broadcast so
  // that the PID0009 and PID0004 builders do not pass over it.
  if (!AddressList || AddressList->Count() == 0) {
    for (int64_t address = 0; address < usable; address += packetSize) addPacket(address, true);
    return;
  }
  for (int i = 0; i < AddressList->Count(); ++i) {
    const panel::TAddressInterval* interval = AddressList->GetItem(i);
    if (!interval) continue;
    // EndAddress is inclusive, hence the + 1: an interval from 0 to 99 is 100 bytes long. It is
    // widened to 64 bits before the subtraction so that the result cannot overflow. A reversed
    // interval gives zero or less and is skipped.
    const int64_t length = static_cast<int64_t>(interval->EndAddress) - interval->StartAddress + 1;
    if (length <= 0) continue;
    // Rounds up so that a partial block at the end still gets a packet: 100 bytes in blocks of 16
    // give (100 + 15) / 16 = 7. The seventh covers 96 to 111, so a packet may carry bytes past the
    // interval's end if the images hold them.
    const int64_t packets = (length + block - 1) / block;
    const int64_t start = interval->StartAddress;
    // Memory the images do not hold has nothing to transfer: the packets before address 0
    // and from the usable length on are not made.
    const int64_t first = start < 0 ? (-start + packetSize - 1) / packetSize : 0;
    for (int64_t k = first; k < packets; ++k) {
      const int64_t address = start + k * packetSize;
      // Addresses grow with k, so once one is past the images the rest of the interval is too.
      if (address >= usable) break;
      addPacket(address, interval->ToBroadcast);
    }
  }
}

// ---- Building the batches ----------------------------------------------------------------------

HRESULT TNXEepromParser::ParseAll(const TPanelInfo* PanelInfo, uint16_t BusAddress,
                                  const panel::TAddressIntervalList* AddressList, const TDSMemoryStream& EEpromFile,
                                  const TDSMemoryStream& EEpromDevice, TNXCustomBatchMessage& NXBatchMsg,
                                  bool ReadOperation, int32_t MaxBlockSize) {
  // The list's own block size is ignored here (the true passed to Fill), so MaxBlockSize alone
  // decides the packet length. It has to fit the 16-bit DataLength below.
  TEepromPacketList packets;
  packets.Fill(AddressList, EEpromFile, EEpromDevice, MaxBlockSize, true);
  for (int i = 0; i < packets.Count(); ++i) {
    const TEepromPacket& p = *packets.Items(i);
    // PID0009 messages are made just for broadcast packets; the physical builders handle the
    // others as well.
    if (!p.ToBroadcast) continue;
    std::unique_ptr<netmsg::TNXPID0009_Message> msg;
    if (ReadOperation) {
      msg = std::make_unique<netmsg::TNXPID0009_ReadMessage>();
    } else {
      msg = std::make_unique<netmsg::TNXPID0009_WriteMessage>();
      msg->SetData(p.FileData);
    }
    msg->BusAdd = BusAddress;
    msg->StartAdd = static_cast<uint32_t>(p.Address);
    msg->DataLength = static_cast<uint16_t>(p.BlockSize);
    Time(*msg, PanelInfo, 0);
    NXBatchMsg.InMsgList.Add(std::move(msg));
  }
  // Success depends on packets having been cut, not on messages having been queued: if no interval
  // is marked for broadcast, the result is 0 and the batch gains nothing.
  return packets.Count() > 0 ? 0 : E_FAIL;
}

HRESULT TNXEepromParser::ParseAllPID0004(const TPanelInfo* PanelInfo, uint16_t BusAddress,
                                         const panel::TAddressIntervalList* AddressList,
                                         const TDSMemoryStream& EEpromFile, const TDSMemoryStream& EEpromDevice,
                                         TNXCustomBatchMessage& NXBatchMsg, bool ReadOperation,
                                         bool OnWriteSendOnlyChanges, int32_t MaxBlockSize, uint8_t AddressShiftValue) {
  // Same cutting as in ParseAll, but the message fields are narrower: the bus address and the read
  // block size are cast to 8 bits, so a MaxBlockSize of 256 would arrive as 0.
  TEepromPacketList packets;
  packets.Fill(AddressList, EEpromFile, EEpromDevice, MaxBlockSize, true);
  for (int i = 0; i < packets.Count(); ++i) {
    const TEepromPacket& p = *packets.Items(i);
    if (!p.ToBroadcast) continue;
    if (ReadOperation) {
      auto msg = std::make_unique<netmsg::TNXPID0004_ReadModuleProgrammingMessage>();
      msg->BusAddress = static_cast<uint8_t>(BusAddress);
      msg->BlockStart = static_cast<uint32_t>(p.Address);
      msg->BlockSize = static_cast<uint8_t>(p.BlockSize);
      msg->AddressShiftValue = AddressShiftValue;
      Time(*msg, PanelInfo, kModuleAddDelay);
      NXBatchMsg.InMsgList.Add(std::move(msg));
      continue;
    }
    // The filter applies to writes alone, since reads have left the loop body above. If nothing
    // differs, the batch gains no message and the method still returns 0, because packets were
    // cut.
    if (OnWriteSendOnlyChanges && !p.Different()) continue;
    auto msg = std::make_unique<netmsg::TNXPID0004_WriteSingleModuleProgrammingMessage>();
    msg->BusAddress = static_cast<uint8_t>(BusAddress);
    msg->BlockStart = static_cast<uint32_t>(p.Address);
    msg->AddressShiftValue = AddressShiftValue;
    // The module takes 32-byte blocks: the packet's bytes, then 16 zeros.
    msg->SetData(WithTrailingZeros(p.FileData, 16));
    msg->DataSize = 32;
    Time(*msg, PanelInfo, kModuleAddDelay);
    NXBatchMsg.InMsgList.Add(std::move(msg));
  }
  return packets.Count() > 0 ? 0 : E_FAIL;
}

HRESULT TNXEepromParser::Parse(const TPanelInfo* PanelInfo, bool OnlyChanges, uint16_t BusAddress,
                               const panel::TAddressIntervalList* AddressList, const TDSMemoryStream& EEpromFile,
                               const TDSMemoryStream& EEpromDevice, TNXCustomBatchMessage& NXBatchMsg,
                               int32_t MaxBlockSize) {
  // The two modes report differently. A full write succeeds as soon as there are packets, while
  // the changes-only path below returns E_FAIL when no broadcast packet differs, so there E_FAIL
  // can simply mean that nothing needs sending.
  if (!OnlyChanges)
    return ParseAll(PanelInfo, BusAddress, AddressList, EEpromFile, EEpromDevice, NXBatchMsg, false, MaxBlockSize);
  TEepromPacketList packets;
  packets.Fill(AddressList, EEpromFile, EEpromDevice, MaxBlockSize, true);
  bool added = false;
  for (int i = 0; i < packets.Count(); ++i) {
    const TEepromPacket& p = *packets.Items(i);
    if (!p.ToBroadcast || !p.Different()) continue;
    auto msg = std::make_unique<netmsg::TNXPID0009_WriteMessage>();
    msg->BusAdd = BusAddress;
    msg->StartAdd = static_cast<uint32_t>(p.Address);
    msg->DataLength = static_cast<uint16_t>(p.BlockSize);
    // The whole packet is sent even if a single byte of it differs.
    msg->SetData(p.FileData);
    Time(*msg, PanelInfo, 0);
    NXBatchMsg.InMsgList.Add(std::move(msg));
    added = true;
  }
  return added ? 0 : E_FAIL;
}

namespace {

// Picks the message type by the packet's broadcast mark. A packet without it goes out as the
// WriteX variant with an 8-byte data map of zeros, and WriteToModule is not applied to it. Both
// are returned as a TNXPID000D_WritePhysicalMessage, which lets one reply handler serve both.
// SerialNo and the retry parameters are left for the caller to set.
std::unique_ptr<netmsg::TNXPID000D_WritePhysicalMessage> PhysicalWrite(const TEepromPacket& p, bool WriteToModule) {
  std::unique_ptr<netmsg::TNXPID000D_WritePhysicalMessage> msg;
  if (p.ToBroadcast) {
    msg = std::make_unique<netmsg::TNXPID000D_WritePhysicalMessage>();
    msg->WriteToModule = WriteToModule;
  } else {
    auto x = std::make_unique<netmsg::TNXPID000D_WriteXPhysicalMessage>();
    x->DataMapSize = 8;
    x->DataMap.Assign(std::vector<uint8_t>(8, 0));
    msg = std::move(x);
  }
  msg->Address = static_cast<uint32_t>(p.Address);
  msg->SetData(p.FileData);
  return msg;
}

}  // namespace

// Queues one message per packet, broadcast or not, addressed by serial number instead of bus
// address. The list's block size overrides MaxBlockSize unless IgnoreAddressListBlockSize is set.
HRESULT TNXEepromParser::ParsePhysicalAll(const TPanelInfo* PanelInfo, const std::string& SerialNo,
                                          const panel::TAddressIntervalList* AddressList,
                                          const TDSMemoryStream& EEpromFile, const TDSMemoryStream& EEpromDevice,
                                          TNXCustomBatchMessage& NXBatchMsg, bool ReadOperation, int32_t MaxBlockSize,
                                          bool WriteToModule, bool IgnoreAddressListBlockSize) {
  TEepromPacketList packets;
  packets.Fill(AddressList, EEpromFile, EEpromDevice, MaxBlockSize, IgnoreAddressListBlockSize);
  for (int i = 0; i < packets.Count(); ++i) {
    const TEepromPacket& p = *packets.Items(i);
    std::unique_ptr<netmsg::TNXPID000D_Message> msg;
    if (ReadOperation) {
      auto read = std::make_unique<netmsg::TNXPID000D_ReadPhysicalMessage>();
      read->Address = static_cast<uint32_t>(p.Address);
      read->Length = static_cast<uint32_t>(p.BlockSize);
      msg = std::move(read);
    } else {
      msg = PhysicalWrite(p, WriteToModule);
    }
    msg->SerialNo = SerialNo;
    Time(*msg, PanelInfo, 0);
    NXBatchMsg.InMsgList.Add(std::move(msg));
  }
  return packets.Count() > 0 ? 0 : E_FAIL;
}

HRESULT TNXEepromParser::ParsePhysical(const TPanelInfo* PanelInfo, bool OnlyChanges, const std::string& SerialNo,
                                       const panel::TAddressIntervalList* AddressList, const TDSMemoryStream& EEpromFile,
                                       const TDSMemoryStream& EEpromDevice, TNXCustomBatchMessage& NXBatchMsg,
                                       int32_t MaxBlockSize, bool WriteToModule) {
  if (!OnlyChanges)
    return ParsePhysicalAll(PanelInfo, SerialNo, AddressList, EEpromFile, EEpromDevice, NXBatchMsg, false,
                            MaxBlockSize, true, false);
  TEepromPacketList packets;
  packets.Fill(AddressList, EEpromFile, EEpromDevice, MaxBlockSize, false);
  // Tracks whether this call queued something, because the batch may already hold messages from
  // earlier calls and its count would not tell.
  bool added = false;
  for (int i = 0; i < packets.Count(); ++i) {
    const TEepromPacket& p = *packets.Items(i);
    if (!p.Different()) continue;
    auto msg = PhysicalWrite(p, WriteToModule);
    msg->SerialNo = SerialNo;
    Time(*msg, PanelInfo, 0);
    NXBatchMsg.InMsgList.Add(std::move(msg));
    added = true;
  }
  return added ? 0 : E_FAIL;
}

// Counts differing packets, not bytes: two changed bytes within one 16-byte packet count once.
// Blocks are cut as in ParsePhysical, with the list's block size first. A result of 0 also covers
// the case where either image is empty.
int TNXEepromParser::EepromsAreDifferent(const panel::TAddressIntervalList* AddressList,
                                         const TDSMemoryStream& EEpromFile, const TDSMemoryStream& EEpromDevice,
                                         int32_t MaxBlockSize) {
  TEepromPacketList packets;
  packets.Fill(AddressList, EEpromFile, EEpromDevice, MaxBlockSize, false);
  int count = 0;
  for (int i = 0; i < packets.Count(); ++i)
    if (packets.Items(i)->Different()) ++count;
  return count;
}

// Copies the listed ranges, or everything when there is no list, from the source into the
// destination. The source takes the file's place in Fill, so its bytes are in FileData. Packets
// are 16 bytes unless the list sets its own size. An exception is logged and ends the copying, and
// packets copied before it remain.
bool TNXEepromParser::RestoreEEPromData(const panel::TAddressIntervalList* AddressList,
                                        const TDSMemoryStream& EEpromSource, TDSMemoryStream& EEpromDestination) {
  try {
    TEepromPacketList packets;
    packets.Fill(AddressList, EEpromSource, EEpromDestination, 16, false);
    const int64_t size = EEpromDestination.Size();
    for (int i = 0; i < packets.Count(); ++i) {
      const TEepromPacket& p = *packets.Items(i);
      // FileData has full packet length even where the destination ends sooner: with a destination
      // of 100 bytes, the packet at 96 may write 4 of its 16 bytes.
      const int64_t count = std::min<int64_t>(static_cast<int64_t>(p.FileData.size()), size - p.Address);
      if (count <= 0) continue;
      std::copy(p.FileData.begin(), p.FileData.begin() + count, EEpromDestination.Memory() + p.Address);
    }
  } catch (const std::exception& e) {
    Log(std::string("restoring an image failed: ") + e.what());
  }
  return false;
}

// ---- Read replies ----------------------------------------------------------------------------------

HRESULT TNXEepromParser::UpdateFromReadOperation(const std::string&, TDSMemoryStream& EEpromFile,
                                                 TDSMemoryStream& EEpromDevice, TDSMemoryStream& OldEEpromDevice,
                                                 const TNXCustomBatchMessage& BatchMsg,
                                                 bool& AtLeastOneByteISDifferent) {
  return MergeReplies(EEpromFile, EEpromDevice, OldEEpromDevice, BatchMsg, AtLeastOneByteISDifferent,
                      [](const TNXCustomMessage& reply, std::vector<TReplyBlock>& blocks) {
                        // Failed replies and other message types are passed over without failing
                        // the batch. The address and length come from the reply itself, so the
                        // order of replies does not matter.
                        const auto* read = dynamic_cast<const netmsg::TNXPID0009_ReadMessage*>(&reply);
                        if (!read || read->ResultCode < 0) return;
                        TReplyBlock block;
                        if (TakeData(*read, read->StartAdd, read->DataLength, block)) blocks.push_back(std::move(block));
                      });
}

HRESULT TNXEepromParser::UpdateFromPID0004ReadOperation(const std::string&, TDSMemoryStream& EEpromFile,
                                                        TDSMemoryStream& EEpromDevice,
                                                        TDSMemoryStream& OldEEpromDevice,
                                                        const TNXCustomBatchMessage& BatchMsg,
                                                        bool& AtLeastOneByteISDifferent) {
  return MergeReplies(EEpromFile, EEpromDevice, OldEEpromDevice, BatchMsg, AtLeastOneByteISDifferent,
                      [](const TNXCustomMessage& reply, std::vector<TReplyBlock>& blocks) {
                        // Same rules as for PID0009, with the range given by BlockStart and
                        // BlockSize.
                        const auto* read = dynamic_cast<const netmsg::TNXPID0004_ReadModuleProgrammingMessage*>(&reply);
                        if (!read || read->ResultCode < 0) return;
                        TReplyBlock block;
                        if (TakeData(*read, read->BlockStart, read->BlockSize, block)) blocks.push_back(std::move(block));
                      });
}

HRESULT TNXEepromParser::UpdateFromReadPhysicalOperation(const std::string&, TDSMemoryStream& EEpromFile,
                                                         TDSMemoryStream& EEpromDevice,
                                                         TDSMemoryStream& OldEEpromDevice,
                                                         const TNXCustomBatchMessage& BatchMsg,
                                                         bool& AtLeastOneByteISDifferent) {
  return MergeReplies(EEpromFile, EEpromDevice, OldEEpromDevice, BatchMsg, AtLeastOneByteISDifferent,
                      [](const TNXCustomMessage& reply, std::vector<TReplyBlock>& blocks) {
                        // Stricter than the other read handlers: the result must equal
                        // kPhysicalReadDone exactly, so another non-negative code does not count
                        // as data.
                        const auto* read = dynamic_cast<const netmsg::TNXPID000D_ReadPhysicalMessage*>(&reply);
                        if (read && read->ResultCode == kPhysicalReadDone) PhysicalBlock(*read, blocks);
                      });
}

HRESULT TNXEepromParser::UpdateFromReadAllPhysicalOperation(const std::string&, TDSMemoryStream& EEpromFile,
                                                            TDSMemoryStream& EEpromDevice,
                                                            TDSMemoryStream& OldEEpromDevice,
                                                            const TNXCustomBatchMessage& BatchMsg,
                                                            bool& AtLeastOneByteISDifferent) {
  return MergeReplies(EEpromFile, EEpromDevice, OldEEpromDevice, BatchMsg, AtLeastOneByteISDifferent,
                      [](const TNXCustomMessage& reply, std::vector<TReplyBlock>& blocks) {
                        // The out-list entry is a container here, and the reads sit in its
                        // MsgList. A failed container is skipped whole, a failed read inside it by
                        // itself, and the remaining blocks are still merged.
                        const auto* all = dynamic_cast<const netmsg::TNXPID000D_ReadAllMessage*>(&reply);
                        if (!all || all->ResultCode < 0) return;
                        for (int k = 0; k < all->MsgList.Count(); ++k) {
                          const auto* read =
                              dynamic_cast<const netmsg::TNXPID000D_ReadPhysicalMessage*>(all->MsgList.GetItems(k));
                          if (read && read->ResultCode >= 0) PhysicalBlock(*read, blocks);
                        }
                      });
}

// Handles a progress message instead of a batch, with two differences from the overload above: a
// single failed read rejects the whole result, and the old device image is brought up to date
// along with the file.
HRESULT TNXEepromParser::UpdateFromReadAllPhysicalOperation(const std::string&, TDSMemoryStream& EEpromFile,
                                                            TDSMemoryStream& EEpromDevice,
                                                            TDSMemoryStream& OldEEpromDevice,
                                                            const netmsg::TNXBatchProcessProgress& NXReadAllMsg,
                                                            bool& AtLeastOneByteISDifferent) {
  AtLeastOneByteISDifferent = false;
  if (NXReadAllMsg.ResultCode < 0) return E_FAIL;
  std::vector<TReplyBlock> blocks;
  // Declared as a std::function because it calls itself for the contents of a ReadAll message. It
  // returns false at the first failed read; other message types are ignored and count as success.
  std::function<bool(const TNXCustomMessage&)> collect = [&](const TNXCustomMessage& item) {
    if (const auto* read = dynamic_cast<const netmsg::TNXPID000D_ReadPhysicalMessage*>(&item)) {
      if (read->ResultCode < 0) return false;
      PhysicalBlock(*read, blocks);
    } else if (const auto* all = dynamic_cast<const netmsg::TNXPID000D_ReadAllMessage*>(&item)) {
      for (int k = 0; k < all->MsgList.Count(); ++k)
        if (const TNXCustomMessage* inner = all->MsgList.GetItems(k); inner && !collect(*inner)) return false;
    }
    return true;
  };
  // Collecting is finished before the first WriteBlock, so a failed read leaves all three images
  // as they were.
  for (int i = 0; i < NXReadAllMsg.Items.Count(); ++i)
    if (const TNXCustomMessage* item = NXReadAllMsg.Items.GetItems(i); item && !collect(*item)) return E_FAIL;
  bool written = false;
  for (const TReplyBlock& block : blocks)
    if (WriteBlock(EEpromDevice, block)) written = true;
  if (!written) return E_FAIL;
  const int64_t length = MergeLength(EEpromFile, EEpromDevice, OldEEpromDevice);
  // MergeLength already limits the length to a non-empty old image, so this grows the image just
  // when it was empty. The pointers are fetched afterwards so that they refer to the resized
  // buffer.
  if (OldEEpromDevice.Size() < length) parser_images::ResizeImage(OldEEpromDevice, length);
  uint8_t* file = EEpromFile.Memory();
  uint8_t* old = OldEEpromDevice.Memory();
  const uint8_t* device = EEpromDevice.Memory();
  for (int64_t i = 0; i < length; ++i) {
    // Unlike MergeRead, an edit that the device already holds counts as settled. With old 0x10 and
    // file 0x20, a device byte of 0x20 moves old to 0x20 without a flag, while 0x30 leaves file
    // and old alone and raises the flag. Moving old along makes the next merge start from this
    // reading.
    if (file[i] == old[i] || (file[i] == device[i] && old[i] != device[i])) {
      file[i] = device[i];
      old[i] = device[i];
    } else {
      AtLeastOneByteISDifferent = true;
    }
  }
  return 0;
}

// ---- Write replies --------------------------------------------------------------------------------

HRESULT TNXEepromParser::UpdateFromWriteOperation(const std::string&, const TDSMemoryStream& EEpromFile,
                                                  TDSMemoryStream& EEpromDevice, const TNXCustomBatchMessage& BatchMsg) {
  // The bytes come from the file image, not from the reply, which supplies just the range. Null
  // entries and other types fail the dynamic_cast and are skipped, and one copied range is enough
  // for success.
  bool copied = false;
  for (int i = 0; i < BatchMsg.OutMsgList.Count(); ++i) {
    const auto* write = dynamic_cast<const netmsg::TNXPID0009_WriteMessage*>(BatchMsg.OutMsgList.GetItems(i));
    if (write && write->ResultCode >= 0 && CopyWritten(EEpromFile, EEpromDevice, write->StartAdd, write->DataLength))
      copied = true;
  }
  return copied ? 0 : E_FAIL;
}

HRESULT TNXEepromParser::UpdateFromPID0004WriteOperation(const std::string&, const TDSMemoryStream& EEpromFile,
                                                         TDSMemoryStream& EEpromDevice,
                                                         const TNXCustomBatchMessage& BatchMsg) {
  bool copied = false;
  const int64_t size = std::min(EEpromFile.Size(), EEpromDevice.Size());
  for (int i = 0; i < BatchMsg.OutMsgList.Count(); ++i) {
    const auto* write =
        dynamic_cast<const netmsg::TNXPID0004_WriteSingleModuleProgrammingMessage*>(BatchMsg.OutMsgList.GetItems(i));
    if (!write || write->ResultCode < 0) continue;
    const int64_t start = write->BlockStart;
    // The adjustment below is for full 32-byte blocks at the end: with images of 2048 bytes and a
    // start of 2032, 2032 + 32 passes the end and the count becomes 16. Without it CopyWritten
    // would refuse the range. Other sizes are passed on unchanged.
    int64_t count = write->DataSize;
    // A 32-byte block carries padding past the module's memory: it ends at the image.
    if (count == 32 && start < size && start + count > size) count = size - start;
    if (CopyWritten(EEpromFile, EEpromDevice, start, count)) copied = true;
  }
  return copied ? 0 : E_FAIL;
}

HRESULT TNXEepromParser::UpdateFromWritePhysicalOperation(const std::string&, const TDSMemoryStream& EEpromFile,
                                                          TDSMemoryStream& EEpromDevice,
                                                          const TNXCustomBatchMessage& BatchMsg) {
  bool copied = false;
  for (int i = 0; i < BatchMsg.OutMsgList.Count(); ++i) {
    // The cast also matches the WriteX messages made by PhysicalWrite, as they derive from this
    // type. The range length is the size of the data the message carries.
    const auto* write = dynamic_cast<const netmsg::TNXPID000D_WritePhysicalMessage*>(BatchMsg.OutMsgList.GetItems(i));
    if (write && write->ResultCode >= 0 && CopyWritten(EEpromFile, EEpromDevice, write->Address, write->Data.Size()))
      copied = true;
  }
  return copied ? 0 : E_FAIL;
}

// Takes in one acknowledged write at a time and keeps the device bytes it replaces in
// EEpromTempFile, at the same addresses. Any E_FAIL is returned before an image is changed.
HRESULT TNXEepromParser::UpdateFromWritePhysicalOperationAcknowledged(
    const std::string&, const TDSMemoryStream& EEpromFile, TDSMemoryStream& EEpromDevice,
    TDSMemoryStream& EEpromTempFile, const netmsg::TNXPID000D_WritePhysicalMessage* NXMsg) {
  if (!NXMsg || NXMsg->ResultCode < 0) return E_FAIL;
  const int64_t start = NXMsg->Address;
  const int64_t count = NXMsg->Data.Size();
  if (count <= 0 || start + count > EEpromFile.Size() || start + count > EEpromDevice.Size()) return E_FAIL;
  // The temporary image is grown when too short for this range and never shrunk, so ranges saved
  // by earlier calls keep their place.
  if (EEpromTempFile.Size() < start + count) parser_images::ResizeImage(EEpromTempFile, start + count);
  // This copy has to come before the next one, which overwrites the same device bytes; in the
  // other order the temporary image would receive the new values and the previous ones would be
  // lost.
  std::copy(EEpromDevice.Memory() + start, EEpromDevice.Memory() + start + count, EEpromTempFile.Memory() + start);
  std::copy(EEpromFile.Memory() + start, EEpromFile.Memory() + start + count, EEpromDevice.Memory() + start);
  return 0;
}

}  // namespace comm
