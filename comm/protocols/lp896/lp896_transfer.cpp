// The communicator's image transfers: full and group reads in 64-byte blocks merged with
// the offline edits, full writes of the differing blocks with their byte masks, group
// writes, the one-byte change counter at 33, the heartbeat's status reads, and the reset of
// the image to its defaults.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/manager/communication_manager.h"
#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/lp896/lp896_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/lp896/lp896_panel.h"
#include "panel/options/lp896_settings.h"

namespace comm {

namespace ldt = lp896_data_type;
using namespace netmsg;

namespace {

// Transfers are cut into 64-byte blocks. The full-write table below also uses shorter sizes where
// a run of programming ends inside a block.
constexpr uint32_t kBlock = 64;
constexpr uint32_t kModuleInfoStart = 1152;
// The 44 bytes taken from 1152 end at 1195, right before the second programming range at 1196.
// ProcessReadReply cuts a longer reply at 1152 to this length, so that its tail cannot overwrite
// 1196 to 1198 or the bytes after them.
constexpr uint32_t kModuleInfoTaken = 44;
constexpr int32_t kPriority = 2;

// The programming compared between the images and merged after a full read (both ends
// included).
struct TLP896Range {
  uint32_t First, Last;
};
// The gap from 1152 to 1195 is the module information, which is reported by the communicator and
// so takes no part in the comparison or the merge. The change counter at 33 also lies outside and
// is handled on its own.
constexpr TLP896Range kProgrammingRanges[] = {{50, 1151}, {1196, 1198}};

// The blocks a full write compares, in order: start, count, size.
struct TLP896WriteBlocks {
  uint32_t Start, Count, Size;
};
// The runs cover 50 to 432, 449 to 847, 852 to 983 and 1196 to 1198. For example {50, 5, 64} ends
// at 50 + 5 * 64 - 1 = 369 and the 63-byte block follows at 370. A difference in a gap, such as
// 433 to 448, is not sent by a full write.
constexpr TLP896WriteBlocks kWriteBlocks[] = {{50, 5, 64}, {370, 1, 63}, {449, 6, 64}, {833, 1, 15},
                                              {852, 2, 64}, {980, 1, 4},  {1196, 1, 3}};

// Copies the whole stream whatever its current position. A stream without memory gives an empty
// vector, which callers catch through their size checks.
std::vector<uint8_t> ToBytes(const panel::TDSMemoryStream& MS) {
  const uint8_t* p = MS.Memory();
  return p ? std::vector<uint8_t>(p, p + MS.Size()) : std::vector<uint8_t>{};
}

// Replaces the stream's content and length. The copy is skipped for an empty image, where the
// stream may have no memory to point to, and the position goes back to 0 so that the next reader
// starts at the first byte.
void PutBytes(panel::TDSMemoryStream& MS, const std::vector<uint8_t>& Bytes) {
  MS.SetSize(static_cast<int64_t>(Bytes.size()));
  if (!Bytes.empty()) std::memcpy(MS.Memory(), Bytes.data(), Bytes.size());
  MS.SetPosition(0);
}

// The reply's bytes fit the image at its start.
bool Fits(uint32_t Start, size_t Size, size_t ImageSize) {
  // The sum is made in 64 bits so that a start near the top of the 32-bit range cannot wrap and
  // pass. A 64-byte reply at 1152 needs an image of at least 1216 bytes. An empty reply does not
  // fit.
  return Size > 0 && Size <= ImageSize && uint64_t{Start} + Size <= ImageSize;
}

// Gives four uppercase hex digits, high nibble first: 0x12 and 0xAF become "12AF".
std::string HexPair(uint8_t A, uint8_t B) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t v : {A, B}) {
    s.push_back(kHex[v >> 4]);
    s.push_back(kHex[v & 0x0F]);
  }
  return s;
}

// Sets the address fields and nothing else. The callers still have to pass the message through Std
// before adding it to a batch.
std::unique_ptr<TNXPID0004_ReadCPProgrammingMessage> BlockRead(uint32_t Start, uint8_t Size) {
  auto read = std::make_unique<TNXPID0004_ReadCPProgrammingMessage>();
  read->EEProm64KChunk = 0;
  read->BlockStart = Start;
  read->BlockSize = Size;
  return read;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The images

panel::TDataStreamList* TLP896CommProtocolV1::ImageRecord() const {
  // Record 0 of the image's record type, or null without a panel or a stream manager. Callers
  // treat null as a failure.
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  return dsm ? dsm->GetRecordDSL(kLP896RecordType, 0) : nullptr;
}

// Returns a copy, as DeviceImage does. Changes made to it take effect only once they are handed
// back through SetFileImage.
std::vector<uint8_t> TLP896CommProtocolV1::FileImage() const {
  return fPanelRef ? ToBytes(fPanelRef->EEpromManager()->EEpromFile()) : std::vector<uint8_t>{};
}

std::vector<uint8_t> TLP896CommProtocolV1::DeviceImage() const {
  return fPanelRef ? ToBytes(fPanelRef->EEpromManager()->EEpromDevice()) : std::vector<uint8_t>{};
}

void TLP896CommProtocolV1::SetFileImage(const std::vector<uint8_t>& Image) const {
  if (fPanelRef) PutBytes(fPanelRef->EEpromManager()->EEpromFile(), Image);
}

void TLP896CommProtocolV1::SetDeviceImage(const std::vector<uint8_t>& Image) const {
  if (fPanelRef) PutBytes(fPanelRef->EEpromManager()->EEpromDevice(), Image);
}

// Copies the images into group 0 of each record of the image's type. A null argument leaves that
// side as it is, and the difference flag is recomputed only when both sides are given, since one
// alone cannot tell.
void TLP896CommProtocolV1::SetImageGroups(const std::vector<uint8_t>* File, const std::vector<uint8_t>* Device) const {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return;
  bool isNew = false;
  panel::TRecordTypeList* type = dsm->RTGList().GetRecordTypeList(kLP896RecordType, isNew);
  if (!type) return;
  for (int r = 0; r < type->Count(); ++r) {
    panel::TDataStreamList* record = type->Items(r);
    panel::TDataStream* group = record ? record->GetDataStream(0) : nullptr;
    if (!group) continue;
    panel::TEepromData* e = group->EepromData();
    if (File) e->SetFileEeprom(*File);
    if (Device) e->SetDeviceEeprom(*Device);
    if (File && Device) e->EepromAreDifferent = *File != *Device;
  }
}

void TLP896CommProtocolV1::RaiseReloadEeproms() const {
  if (!fPanelRef) return;
  panel::TEEpromManager& m = *fPanelRef->EEpromManager();
  GetSiteManager().RaiseReloadEeproms(fPanelRef->PanelGUID(), m.EEpromFile(), m.EEpromDevice());
}

void TLP896CommProtocolV1::RaiseUpdateFileEepromProgramming() const {
  if (fPanelRef && fPanelRef->OnUpdateFileEepromProgramming) fPanelRef->OnUpdateFileEepromProgramming(fPanelRef);
}

// The panel's programming is filled in before the save, so the order of the two calls matters.
void TLP896CommProtocolV1::SavePanel(TPanelInfo* PanelInfo) const {
  IEngineSiteManager& sm = GetSiteManager();
  sm.FillPanelProgramming(PanelInfo);
  sm.DBSavePanel(Account(), PanelInfo, fPanelRef, false, false);
}

// ---------------------------------------------------------------------------------------
// Preparation

HRESULT TLP896CommProtocolV1::NXPanelPrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool) {
  if (!PanelInfo || !RTL) return E_FAIL;
  panel::TRecordTypeGroupList all;
  if (GetAllRecordTypes(PanelInfo, &all) < 0) return E_FAIL;
  return TNXLP896ClassRecordTypeParser().PrepareReadData(&all, RTL) < 0 ? E_FAIL : 0;
}

HRESULT TLP896CommProtocolV1::NXPanelPrepareReadDataFromChangedBlockCounter(TPanelInfo* PanelInfo,
                                                                            panel::TSRecordTypeList* RTL, bool) {
  panel::TDataStreamList* record = ImageRecord();
  if (!PanelInfo || !RTL || !record) return E_FAIL;
  return TNXLP896ClassRecordTypeParser().PrepareReadDataFromChangedBlockCounter(PanelInfo, record, RTL);
}

HRESULT TLP896CommProtocolV1::NXPanelPrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                      bool OnlyChanges, bool) {
  if (!PanelInfo || !RTL) return E_FAIL;
  panel::TRecordTypeGroupList all;
  if (GetAllRecordTypes(PanelInfo, &all) < 0) return E_FAIL;
  // A pending forced write overrides OnlyChanges, so that unchanged data is prepared as well. The
  // flag is not cleared here; NXPanelWriteAllData does that when it uses it.
  if (TNXLP896ClassRecordTypeParser().PrepareWriteData(&all, RTL, fPanelForceWrite ? false : OnlyChanges) < 0) {
    if (fPanelRef) fPanelRef->DSMan()->Changed = false;
    return E_FAIL;
  }
  return 0;
}

// Validation is a preparation limited to the changes, unless a forced write is pending, which
// widens it to all data.
HRESULT TLP896CommProtocolV1::NXValidateWriteAllData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL) {
  return NXPanelPrepareWriteData(PanelInfo, RTL, true, false);
}

// ---------------------------------------------------------------------------------------
// Reads

HRESULT TLP896CommProtocolV1::QueueTransfer(TPanelInfo* PanelInfo, uint32_t JobID, TNXBatchMessage& Batch,
                                            uint32_t DataType, int ItemID) {
  // An empty batch is refused, so a group without a usable range ends in E_FAIL instead of an
  // empty job.
  if (Batch.InMsgList.Count() == 0) return E_FAIL;
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, PanelInfo);
  // A negative ItemID leaves the transfer entry without an item. Full transfers pass -1, group
  // transfers the value from GroupItemID.
  if (ItemID >= 0 && transfer.Count() > 0) SetTransferInfoItemID(transfer.Last(), static_cast<uint8_t>(ItemID));
  uint32_t job = JobID;
  return SiteWriteMessage(fOwner, &Batch, job, true, DataType, true, &transfer, false, false);
}

// Queues the reads and returns; the data arrives later and is applied by ProcessReadReply. The
// members set here carry the state that the reply handling needs.
HRESULT TLP896CommProtocolV1::NXPanelReadAllData(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList*,
                                                 bool DoGetNextJobIDNumber, bool MooreData, bool Overwrite) {
  if (!PanelInfo || !fPanelRef) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  fPanelForceWrite = false;
  // The device image as it was before the read is the baseline of the merge: a file byte that
  // still equals it was not edited offline. It has to be taken before a reply changes the device
  // image.
  fOldEepromDevice = DeviceImage();
  TNXBatchMessage batch;
  // Starts run 50, 114 and so on up to 1138, which makes 18 blocks covering 50 to 1201. That takes
  // in both programming ranges and the module information between them.
  for (uint32_t start = 50; start <= 1138; start += kBlock) {
    auto read = BlockRead(start, kBlock);
    Std(read.get(), PanelInfo);
    batch.InMsgList.Add(std::move(read));
  }
  if (GetSiteManager().IsLoadBufferedEvent()) {
    // These 96 blocks cover 2048 to 8191 and are read only when the site manager asks for the
    // buffered events.
    for (uint32_t start = 2048; start <= 8128; start += kBlock) {
      auto read = BlockRead(start, kBlock);
      Std(read.get(), PanelInfo);
      batch.InMsgList.Add(std::move(read));
    }
  }
  const HRESULT result = QueueTransfer(PanelInfo, JobID, batch, ldt::kRead, -1);
  // With MooreData set the job stays open, so that the caller can add further messages under the
  // same JobID.
  if (!MooreData) GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  // Kept until the replies arrive, where it decides whether a conflict with offline edits is
  // settled in favour of the communicator.
  fOverwriteOfflineProgramming = Overwrite;
  fResyncBlockCounters = true;
  return result < 0 ? result : 0;
}

namespace {
// Maps the address group to the item number shown with the transfer: 16 gives 2, 32 gives 10, and
// other groups give 0.
int GroupItemID(uint32_t GroupAddressID) { return GroupAddressID == 16 ? 2 : GroupAddressID == 32 ? 10 : 0; }

// The successful reply of an image read (not of the counter read) with its data in Data, or null.
TNXPID0004_ReadCPProgrammingMessage* ImageReadReply(TNXCustomMessage* Msg, std::vector<uint8_t>& Data) {
  auto* read = dynamic_cast<TNXPID0004_ReadCPProgrammingMessage*>(Msg);
  // A counter reply can also pass the cast to the read message, so it is excluded here. Otherwise
  // its counter byte would be applied as ordinary image data.
  if (!read || dynamic_cast<TNXPID0004_GetAllBlockCounters*>(read) || read->ResultCode < 0) return nullptr;
  read->GetData(Data);
  return read;
}
}  // namespace

// Reads the address ranges of one transfer group. A JobID of 0 asks for a new one; another value
// is used as given. An unknown group fails before a job number is drawn.
HRESULT TLP896CommProtocolV1::NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) {
  if (!PanelInfo || !fPanelRef) return E_FAIL;
  panel::TPanelAddressList* group = fPanelRef->TransferGroupAddressList()->Exists(GroupAddressID);
  if (!group) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  fPanelForceWrite = false;
  fOldEepromDevice = DeviceImage();
  TNXBatchMessage batch;
  for (int i = 0; i < group->Count(); ++i) {
    const panel::TPanelAddressRange* range = group->GetItem(i);
    if (!range || range->EndAdd < range->StartAdd) continue;
    // Whole blocks, even where the range ends inside one.
    const uint32_t blocks = (range->EndAdd - range->StartAdd) / kBlock + 1;
    // A range of 100 to 163 gives 63 / 64 + 1 = 1 block. A range of 100 to 164 gives 2, and the
    // second one reads on to 227.
    for (uint32_t b = 0; b < blocks; ++b) {
      auto read = BlockRead(range->StartAdd + b * kBlock, kBlock);
      Std(read.get(), PanelInfo);
      batch.InMsgList.Add(std::move(read));
    }
  }
  const HRESULT result = QueueTransfer(PanelInfo, JobID, batch, ldt::kRead, GroupItemID(GroupAddressID));
  GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  fResyncBlockCounters = true;
  return result < 0 ? result : 0;
}

// ---------------------------------------------------------------------------------------
// Writes

HRESULT TLP896CommProtocolV1::NXPanelWriteAllData(TPanelInfo* PanelInfo, uint32_t& JobID, bool,
                                                  panel::TSRecordTypeList*, bool DoGetNextJobIDNumber, bool, bool,
                                                  bool, bool) {
  // Compares the file image with the device image block by block and queues the blocks that
  // differ, or all blocks in the table when forced. The images are left alone here;
  // ProcessWriteReply updates them once the communicator has answered.
  if (!PanelInfo || !fPanelRef) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  bool forced = false;
  // The force request is used up by this write. It is passed on as
  // fPanelForcetoUpdateFileBlockCounter, which makes the counter reply of this job bring the file
  // image in line with the device image.
  if (fPanelForceWrite) {
    fPanelForceWrite = false;
    fPanelForcetoUpdateFileBlockCounter = true;
    forced = true;
  }
  const std::vector<uint8_t> file = FileImage();
  const std::vector<uint8_t> device = DeviceImage();
  TNXBatchMessage batch;
  for (const TLP896WriteBlocks& run : kWriteBlocks) {
    for (uint32_t b = 0; b < run.Count; ++b) {
      const uint32_t start = run.Start + b * run.Size;
      // A block that reaches past the end of the file image is left out whole, since there is no
      // data to fill it.
      if (uint64_t{start} + run.Size > file.size()) continue;
      // Entries stay -1 where the images agree and take the file's value where they differ. If
      // byte 60 is 0x12 in the file and 0x34 in the device image, the block at 50 gets 18 in entry
      // 10 and -1 in the others.
      std::vector<int32_t> mask(run.Size, -1);
      bool differs = false;
      if (!forced) {
        for (uint32_t i = 0; i < run.Size; ++i) {
          const size_t at = start + i;
          // Bytes past the end of a shorter device image do not count as different, so with an
          // empty device image an unforced write finds nothing to send.
          if (at < file.size() && at < device.size() && file[at] != device[at]) {
            mask[i] = file[at];
            differs = true;
          }
        }
        if (!differs) continue;
      }
      auto write = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
      Std(write.get(), PanelInfo);
      write->EEProm64KChunk = 0;
      write->BlockStart = start;
      // The data holds the complete block even when one byte differs; the changed positions are
      // told by the mask alone.
      write->SetData(std::vector<uint8_t>(file.begin() + start, file.begin() + start + run.Size));
      if (!forced) {
        write->FlowOptions.Include(TNXMessageFlowOption::moPreemptiveRead);
        write->DataMask.Clear();
        // Each entry takes four bytes, so a 63-byte block has a mask of 252 bytes. The stream is
        // then rewound for its reader.
        for (int32_t m : mask) write->DataMask.Write(&m, 4);
        write->DataMask.SetPosition(0);
      }
      batch.InMsgList.Add(std::move(write));
    }
  }
  if (batch.InMsgList.Count() > 0) {
    uint32_t job = JobID;
    // The counter read is added behind the writes in the same batch, so its reply carries the
    // counter as it stands after them. A copy of the job number is passed because the method takes
    // it by reference.
    NXPanelReadGlobalChangeBlockCounter(PanelInfo, job, &batch, true, false);
    QueueTransfer(PanelInfo, JobID, batch, ldt::kWrite, -1);
    GetSiteManager().NXEndOfJob(PanelInfo, JobID);
    return 0;
  }
  // With nothing to send no job is queued. The file image is still stored in its record and the
  // panel saved, so that the offline state is kept.
  fPanelRef->DSMan()->SetRecord(kLP896RecordType, 0, 0, file, panel::TDataType::dtFile);
  SavePanel(PanelInfo);
  return 0;
}

// Sends the group's blocks without comparing them with the device image. Unlike the full write it
// adds no counter read, so the counter in the images is not refreshed by this job.
HRESULT TLP896CommProtocolV1::NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) {
  if (!PanelInfo || !fPanelRef) return E_FAIL;
  panel::TPanelAddressList* group = fPanelRef->TransferGroupAddressList()->Exists(GroupAddressID);
  if (!group) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  fPanelForceWrite = false;
  const std::vector<uint8_t> file = FileImage();
  TNXBatchMessage batch;
  for (int i = 0; i < group->Count(); ++i) {
    const panel::TPanelAddressRange* range = group->GetItem(i);
    if (!range || range->EndAdd < range->StartAdd) continue;
    const uint32_t blocks = (range->EndAdd - range->StartAdd) / kBlock + 1;
    for (uint32_t b = 0; b < blocks; ++b) {
      const uint32_t start = range->StartAdd + b * kBlock;
      // Blocks that would run past the file image are skipped. If that leaves the batch empty, the
      // method falls through to the plain save below.
      if (uint64_t{start} + kBlock > file.size()) continue;
      auto write = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
      Std(write.get(), PanelInfo);
      write->EEProm64KChunk = 0;
      write->BlockStart = start;
      write->SetData(std::vector<uint8_t>(file.begin() + start, file.begin() + start + kBlock));
      write->FlowOptions.Include(TNXMessageFlowOption::moPreemptiveRead);
      // An all-zero mask writes every byte.
      write->DataMask.Clear();
      const int32_t zero = 0;
      // One four-byte entry for each byte of the block, 256 bytes in all.
      for (uint32_t k = 0; k < kBlock; ++k) write->DataMask.Write(&zero, 4);
      write->DataMask.SetPosition(0);
      batch.InMsgList.Add(std::move(write));
    }
  }
  if (batch.InMsgList.Count() > 0) {
    QueueTransfer(PanelInfo, JobID, batch, ldt::kWrite, GroupItemID(GroupAddressID));
    GetSiteManager().NXEndOfJob(PanelInfo, JobID);
    return 0;
  }
  fPanelRef->DSMan()->SetRecord(kLP896RecordType, 0, 0, file, panel::TDataType::dtFile);
  SavePanel(PanelInfo);
  return 0;
}

HRESULT TLP896CommProtocolV1::NXPanelWriteAllProgramming(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                         bool DoGetNextJobIDNumber, bool WriteToModule) {
  if (!PanelInfo) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  // Has to be set before the call, because NXPanelWriteAllData reads it and clears it again. The
  // job number is already settled here, so the call is told not to draw another one.
  fPanelForceWrite = true;
  const HRESULT result = NXPanelWriteAllData(PanelInfo, JobID, false, nullptr, false, WriteToModule, true, false, false);
  // The connection option goes back to standard whether or not the write was queued.
  PanelInfo->SystemConnectionOption = TSystemConnectionOption::co_StandardConnection;
  return result;
}

// Recovery is the same forced write of the file image.
HRESULT TLP896CommProtocolV1::NXPanelRecoverProgramming(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                        bool DoGetNextJobIDNumber) {
  return NXPanelWriteAllProgramming(PanelInfo, JobID, DoGetNextJobIDNumber, false);
}

// ---------------------------------------------------------------------------------------
// Counter and module-status reads

HRESULT TLP896CommProtocolV1::NXPanelReadGlobalChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                                  TNXBatchMessage* BatchMsg, bool, bool PassThrough) {
  // Asks for the single counter byte. With a batch the message is only added and the caller sends
  // it; without one it goes out as a job of its own.
  if (!PanelInfo) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  auto counter = std::make_unique<TNXPID0004_GetAllBlockCounters>();
  Std(counter.get(), PanelInfo);
  counter->Priority = kPriority;
  counter->Tag = kLP896CounterTag;
  counter->EEProm64KChunk = 0;
  counter->BlockStart = kLP896CounterAddress;
  counter->BlockSize = 1;
  counter->IgnoreFixedResultLength = true;
  if (BatchMsg) {
    BatchMsg->InMsgList.Add(std::move(counter));
    PanelInfo->ChangedBlockCounterJobID = JobID;
    return 0;
  }
  TNXBatchMessage batch;
  batch.InMsgList.Add(std::move(counter));
  const HRESULT result =
      SiteWriteMessage(fOwner, &batch, JobID, true, ldt::kBlockCounter, true, nullptr, PassThrough, false);
  // The job number is remembered only when the message was accepted, so a failed attempt leaves
  // the earlier one in place.
  if (result >= 0) PanelInfo->ChangedBlockCounterJobID = JobID;
  return result;
}

// Reads the block at 1152. When added to a caller's batch it records the job number but raises no
// status change and does not set LoadingModuleList.
HRESULT TLP896CommProtocolV1::NXPanelReadModuleStatusList(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                          TNXBatchMessage* BatchMsg, bool) {
  if (!PanelInfo) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  auto read = BlockRead(kModuleInfoStart, kBlock);
  Std(read.get(), PanelInfo);
  if (BatchMsg) {
    BatchMsg->InMsgList.Add(std::move(read));
    PanelInfo->ModuleStatusListJobID = JobID;
    return 0;
  }
  TNXBatchMessage batch;
  batch.InMsgList.Add(std::move(read));
  const HRESULT result =
      SiteWriteMessage(fOwner, &batch, JobID, true, ldt::kModuleStatusList, true, nullptr, false, false);
  if (result >= 0) {
    PanelInfo->ModuleStatusListJobID = JobID;
    PanelInfo->LoadingModuleList = true;
    GetSiteManager().NXComStatusChanged(PanelInfo, {288}, 3, 0, 1, 0, JobID);
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Replies

HRESULT TLP896CommProtocolV1::NXProcess_BlockCounter(TNXBlockCounterNotifyMsg*, panel::TDataType) { return 0; }

// Takes the new counter into the device image and decides whether the programming was changed by
// someone else. The file's counter stands for the last known state, so a mismatch between the two
// is the sign of a foreign change.
HRESULT TLP896CommProtocolV1::NXProcess_BlockCounter(uint32_t, TNXCustomMessage* NXMsg, uint32_t) {
  auto* reply = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(NXMsg);
  TPanelInfo* info = Info();
  if (!reply || !info || !fPanelRef) return E_FAIL;
  std::vector<uint8_t> data;
  reply->GetData(data);
  std::vector<uint8_t> F = FileImage();
  std::vector<uint8_t> D = DeviceImage();
  // Only a reply of the counter read and images that hold the counter are taken.
  if (data.empty() || F.size() <= kLP896CounterAddress || D.size() <= kLP896CounterAddress) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  // Must be worked out before the new counter goes into D, as it asks whether the images agreed
  // until now.
  const bool same = F[kLP896CounterAddress] == D[kLP896CounterAddress] || fPanelForcetoUpdateFileBlockCounter;
  // After a forced write the file image first takes over the device image. ProcessWriteReply runs
  // this before it copies the written blocks, which then go into both images.
  if (fPanelForcetoUpdateFileBlockCounter) {
    std::copy_n(D.begin(), std::min(D.size(), F.size()), F.begin());
    SetFileImage(F);
    sm.RaiseUpdateUploadButton(info, false);
  }
  fPanelForcetoUpdateFileBlockCounter = false;
  const uint8_t counter = data.back();
  const bool ownWrite = reply->Tag == kLP896CountersAfterOwnWrite;
  D[kLP896CounterAddress] = counter;
  SetDeviceImage(D);
  // The file's counter follows only if the images agreed before our own write. With 5 in both and
  // a reply of 6, both become 6 and no change is reported. With 5 in the file and 6 in the device
  // image, a reply of 7 leaves the file at 5, and the earlier foreign change stays visible.
  if (ownWrite && same) {
    F[kLP896CounterAddress] = counter;
    SetFileImage(F);
  }
  bool counterChanged = false, differs = false;
  if (F.size() <= kLP896ImageSize) {
    // A file counter of 0 is reported as changed even if the device has 0 too.
    counterChanged = F[kLP896CounterAddress] == 0 || D[kLP896CounterAddress] != F[kLP896CounterAddress];
    // The search ends at the first difference, and the size checks keep it inside the shorter
    // image.
    for (const TLP896Range& r : kProgrammingRanges)
      for (uint32_t i = r.First; i <= r.Last && i < F.size() && i < D.size() && !differs; ++i) differs = F[i] != D[i];
  }
  // A null file argument leaves the file side of the groups and their difference flag untouched.
  SetImageGroups(ownWrite && same ? &F : nullptr, &D);
  if (differs && !ownWrite) fPanelRef->DSMan()->SetRecord(kLP896RecordType, 0, 0, F, panel::TDataType::dtFile);
  if (counterChanged) {
    info->BlockCounterChanged = true;
    NotifyPanelBlockCounterChanged(info);
  } else {
    info->BlockCounterChanged = false;
  }
  RaiseUpdateFileEepromProgramming();
  return 0;
}

// Images that are not both of full size cannot be compared and count as not different.
bool TLP896CommProtocolV1::NXIsPanelBlockCountersAreDifferent(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return false;
  const std::vector<uint8_t> F = FileImage();
  const std::vector<uint8_t> D = DeviceImage();
  return F.size() == kLP896ImageSize && D.size() == kLP896ImageSize && F[kLP896CounterAddress] != D[kLP896CounterAddress];
}

// Works once after a read has been queued, then clears its own request. Here the device image
// takes the file's counter, so the two agree without a change to the file image; the merge in
// ProcessReadReply goes the other way.
HRESULT TLP896CommProtocolV1::NXRestoreBlockCounters(TPanelInfo* PanelInfo) {
  if (!fResyncBlockCounters) return 0;
  std::vector<uint8_t> F = FileImage();
  std::vector<uint8_t> D = DeviceImage();
  if (F.size() > kLP896CounterAddress && D.size() > kLP896CounterAddress) {
    D[kLP896CounterAddress] = F[kLP896CounterAddress];
    SetDeviceImage(D);
    SetImageGroups(nullptr, &D);
  }
  if (PanelInfo) PanelInfo->BlockCounterChanged = false;
  fResyncBlockCounters = false;
  return 0;
}

HRESULT TLP896CommProtocolV1::NXProcess_RecordReadMessage(uint32_t, TNXCustomMessage* NXMsg) {
  auto* read = dynamic_cast<TNXPID0004_ReadCPProgrammingMessage*>(NXMsg);
  panel::TDataStreamList* record = ImageRecord();
  if (!read || !record) return E_FAIL;
  return TNXLP896ClassRecordTypeParser().UpdateFromReadRecordGroupIDAndDataFromStream(record, *read) ? 0 : E_FAIL;
}

HRESULT TLP896CommProtocolV1::NXProcess_RecordWriteMessage(uint32_t, TNXCustomMessage*) { return 0; }

// Lays the successful replies over the device image. Without Merge the file image takes the same
// bytes and the module descriptions are updated; with Merge the file image is combined with the
// offline edits, saved and announced.
void TLP896CommProtocolV1::ProcessReadReply(uint32_t JobID, TNXBatchMessage& Batch, bool Merge, bool Resync) {
  TPanelInfo* info = Info();
  if (!info || !fPanelRef) return;
  IEngineSiteManager& sm = GetSiteManager();
  std::vector<uint8_t> F = FileImage();
  std::vector<uint8_t> D = DeviceImage();
  bool applied = false;
  TNXCustomMessageList& out = Batch.OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    std::vector<uint8_t> data;
    TNXPID0004_ReadCPProgrammingMessage* read = ImageReadReply(out.GetItems(i), data);
    if (!read) continue;
    if (!Fits(read->BlockStart, data.size(), D.size())) {
      if (!data.empty()) foundation::DebugOutput("LP896: a read reply past the image was left out");
      continue;
    }
    // Of the module-information block only the module information and the MAC addresses.
    if (read->BlockStart == kModuleInfoStart && data.size() > kModuleInfoTaken) data.resize(kModuleInfoTaken);
    std::copy(data.begin(), data.end(), D.begin() + read->BlockStart);
    // In a merge the file image must stay untouched at this point, as its old bytes are needed to
    // recognise the offline edits.
    if (!Merge && Fits(read->BlockStart, data.size(), F.size()))
      std::copy(data.begin(), data.end(), F.begin() + read->BlockStart);
    applied = true;
  }
  // If no reply could be used, neither image is stored and no event is raised.
  if (!applied) return;
  SetDeviceImage(D);
  if (!Merge) {
    SetFileImage(F);
    auto* lp896 = dynamic_cast<panel::TLP896Panel*>(fPanelRef);
    if (!lp896) return;
    // The list is filled from the panel and gets no image as argument, so both images have to be
    // stored first.
    lp896->FillModuleInfoList();
    // The account's module descriptions follow the MAC addresses the communicator reports.
    TAccount* account = Account();
    panel::TLP896ModuleInfoList* modules = lp896->ModuleInfoList();
    if (!modules || !account) return;
    for (int i = 0; i < modules->Count(); ++i) {
      panel::TLP896ModuleInfo* m = modules->GetItem(i);
      if (!m) continue;
      panel::TModuleInfo* stored = info->ModuleInfoList.GetModuleInfo(m->SerialNumber());
      // Modules are matched by serial number. Those unknown to the account or with the same MAC
      // address are passed over, so that saving and the event happen on a real change.
      if (!stored || stored->MacAddress == m->MacAddress()) continue;
      stored->MacAddress = m->MacAddress();
      sm.StoreModuleInfo(account, stored);
      sm.RaiseModuleInfoChanged(account, stored);
    }
    return;
  }
  std::vector<uint8_t> O = fOldEepromDevice;
  // Without an earlier device image the baseline is all zeros: a file byte of 0 counts as unedited
  // and takes the communicator's value, while another value that differs from it counts as an
  // offline edit.
  if (O.empty()) O.assign(F.size(), 0);
  bool conflict = false;
  for (const TLP896Range& r : kProgrammingRanges) {
    for (uint32_t i = r.First; i <= r.Last && i < F.size() && i < D.size(); ++i) {
      if (D[i] == F[i]) continue;
      // With a baseline of 10, a file byte of 10 and a device byte of 20, the file becomes 20.
      // With a file byte of 15 it stays 15 and a conflict is noted. Bytes beyond the baseline are
      // treated as edited.
      if (i < O.size() && F[i] == O[i])
        F[i] = D[i];  // not edited offline: the communicator's value
      else
        conflict = true;  // edited offline: the operator's value stays
    }
  }
  // The file takes the communicator's counter, because its changes have just been merged in.
  // Without this the next counter check would report them as a new change.
  if (Resync && F.size() > kLP896CounterAddress && D.size() > kLP896CounterAddress) {
    F[kLP896CounterAddress] = D[kLP896CounterAddress];
    info->BlockCounterChanged = false;
    NotifyPanelBlockCounterChanged(info);
    fResyncBlockCounters = false;
  }
  SetFileImage(F);
  // Offline edits are dropped only when there is a real conflict, the read resynchronises and the
  // caller of the full read asked for it. The file image then becomes a full copy of the device
  // image, beyond the programming ranges too.
  const bool overwrite = conflict && Resync && fOverwriteOfflineProgramming;
  if (overwrite) {
    F = D;
    SetFileImage(F);
    fPanelRef->DSMan()->SetRecord(kLP896RecordType, 0, 0, F, panel::TDataType::dtFile);
  }
  SetImageGroups(&F, &D);
  SavePanel(info);
  RaiseReloadEeproms();
  RaiseUpdateFileEepromProgramming();
  sm.RaiseJobCompletedInitSender(JobID);
  if (overwrite) sm.RaiseUpdateDownloadButton(info, false);
  // The permission to overwrite applies to one merge and must not carry over to the next read.
  fOverwriteOfflineProgramming = false;
}

// Works in two passes over the replies: first the counter, then the written blocks. Afterwards it
// saves the panel and takes over connection settings that the write may have changed.
void TLP896CommProtocolV1::ProcessWriteReply(uint32_t JobID, TNXBatchMessage& Batch) {
  TPanelInfo* info = Info();
  if (!info || !fPanelRef) return;
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = Account();
  bool counterTaken = false, applied = false;
  TNXCustomMessageList& out = Batch.OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    if (auto* counter = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(out.GetItems(i))) {
      // The tag tells NXProcess_BlockCounter that the new value comes from our own write, so that
      // it is not taken for a foreign change.
      counter->Tag = kLP896CountersAfterOwnWrite;
      if (NXProcess_BlockCounter(JobID, counter, ldt::kBlockCounter) >= 0) counterTaken = true;
    }
  }
  for (int i = 0; i < out.Count(); ++i) {
    auto* write = dynamic_cast<TNXPID0004_WriteCPProgrammingMessage*>(out.GetItems(i));
    if (!write || write->ResultCode < 0) continue;
    std::vector<uint8_t> data;
    write->GetData(data);
    // Fetched anew for each reply, since the counter pass and the earlier blocks have already
    // stored changes in the images.
    std::vector<uint8_t> F = FileImage();
    std::vector<uint8_t> D = DeviceImage();
    if (!Fits(write->BlockStart, data.size(), D.size()) || !Fits(write->BlockStart, data.size(), F.size())) continue;
    std::copy(data.begin(), data.end(), F.begin() + write->BlockStart);
    std::copy(data.begin(), data.end(), D.begin() + write->BlockStart);
    SetFileImage(F);
    SetDeviceImage(D);
    applied = true;
    // True only for a block that holds all of 53 to 56. The first block of a full write does, as
    // it covers 50 to 113.
    if (account && write->BlockStart <= 53 && write->BlockStart + data.size() > 56) {
      // The panel ID and PC password now in the communicator become the account's.
      account->Password1 = HexPair(D[53], D[54]);
      account->Password2 = HexPair(D[55], D[56]);
      sm.RaiseUpdateAccountPanelIDPCPsswdAfterWrite(account->ItemNo, account->Password1, account->Password2);
      sm.AccountChanged(account);
    }
  }
  // Without a usable counter or an accepted block there is nothing to save or announce.
  if (!counterTaken && !applied) return;
  const std::vector<uint8_t> F = FileImage();
  const std::vector<uint8_t> D = DeviceImage();
  SetImageGroups(&F, &D);
  SavePanel(info);
  if (auto* lp896 = dynamic_cast<panel::TLP896Panel*>(fPanelRef)) {
    if (panel::TLP896PanelSetting* s = lp896->PanelSettings()) {
      // With DHCP on, or with an all-zero address, the address used to connect stays as it was.
      // Ports of 0 are passed over in the same way below.
      if (!s->DHCPEnabled() && s->IPAddress() != "000.000.000.000") info->ConnectSocketParams().Address = s->IPAddress();
      if (s->SoftwarePort() != 0) info->ConnectSocketParams().Port = s->SoftwarePort();
      if (s->GPRSSoftwarePort() != 0) info->ConnectGPRSParams().Port = s->GPRSSoftwarePort();
      std::string password = s->GPRSModulePassword();
      // Trailing blanks go first. For a password of blanks alone the search returns npos, and npos
      // + 1 is 0, so the whole string is erased and the stored password is kept.
      password.erase(password.find_last_not_of(" \t\r\n") + 1);
      password.erase(0, password.find_first_not_of(" \t\r\n"));
      if (!password.empty()) info->ConnectMDXParams().Password = password;
      sm.DBSavePanelConnectionParams(info);
    }
  }
  RaiseReloadEeproms();
  sm.RaiseWriteJobCompleted(JobID);
  sm.RaisePanelUpdate(info);
}

// Puts the heartbeat's replies into both images alike, so the bytes read cannot show up as a
// difference. There is no merge here and the panel is not saved.
void TLP896CommProtocolV1::ApplyHeartBeatReads(uint32_t, TNXBatchMessage& Batch) {
  if (!fPanelRef) return;
  std::vector<uint8_t> F = FileImage();
  std::vector<uint8_t> D = DeviceImage();
  bool applied = false;
  TNXCustomMessageList& out = Batch.OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    std::vector<uint8_t> data;
    TNXPID0004_ReadCPProgrammingMessage* read = ImageReadReply(out.GetItems(i), data);
    if (!read) continue;
    // A reply has to fit both images; one that fits a single image is left out, so the two stay in
    // step.
    if (!Fits(read->BlockStart, data.size(), D.size()) || !Fits(read->BlockStart, data.size(), F.size())) continue;
    std::copy(data.begin(), data.end(), F.begin() + read->BlockStart);
    std::copy(data.begin(), data.end(), D.begin() + read->BlockStart);
    applied = true;
  }
  if (!applied) return;
  SetFileImage(F);
  SetDeviceImage(D);
  if (auto* lp896 = dynamic_cast<panel::TLP896Panel*>(fPanelRef)) lp896->FillCommunicationModuleSatus();
  RaiseReloadEeproms();
}

// ---------------------------------------------------------------------------------------
// Reset to defaults

HRESULT TLP896CommProtocolV1::ResetPanelDataToDefault(TPanelInfo* PanelInfo) {
  // Replaces the file image of each record with its defaults and leaves the device image alone.
  // Nothing is sent from here.
  if (!PanelInfo || !fPanelRef) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  sm.ShowWaitNotice(foundation::TranslateConst(464, "Please Wait..."),
                 foundation::TranslateConst(486, "Reseting Account:") + " " + PanelInfo->Name);
  const std::vector<uint8_t> device = DeviceImage();
  // The communicator's counter is carried into the default image, so the reset does not look like
  // a foreign change at the next counter check. Without a device image that reaches it, 0 is used.
  const uint8_t counter = device.size() > kLP896CounterAddress ? device[kLP896CounterAddress] : 0;
  panel::TDataStreamManager* dsm = fPanelRef->DSMan();
  bool isNew = false;
  panel::TRecordTypeList* type = dsm->RTGList().GetRecordTypeList(kLP896RecordType, isNew);
  auto* lp896 = dynamic_cast<panel::TLP896Panel*>(fPanelRef);
  for (int r = 0; type && r < type->Count(); ++r) {
    panel::TDataStreamList* record = type->Items(r);
    if (!record || !record->GetDataStream(0)) continue;
    panel::TDynArray image;
    dsm->GetRecordDefault(kLP896RecordType, static_cast<uint32_t>(record->RecordNo), 0, image, kLP896ImageSize);
    // Brings the defaults to the exact image size, padded with zeros if short, so that the
    // counter's position exists in the next step.
    image.resize(kLP896ImageSize, 0);
    image[kLP896CounterAddress] = counter;
    if (lp896) {
      // Both settings are made before SetRecord stores the defaults, and are repeated for each
      // record.
      lp896->SetFileOnly(true);
      lp896->SetDefaultLoaded(false);
    }
    dsm->SetRecord(kLP896RecordType, static_cast<uint32_t>(record->RecordNo), 0, image, panel::TDataType::dtFile);
  }
  sm.FillPanelProgramming(PanelInfo);
  fResetPanelToDefault = true;
  // Makes the next full write send the table's blocks without comparing them. A read or a group
  // write queued before it clears the request.
  fPanelForceWrite = true;
  sm.CloseWaitMsg();
  return 0;
}

}  // namespace comm
