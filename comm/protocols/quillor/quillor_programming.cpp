// Reading and writing the programming of the Quillor panels: full and group transfers cut
// into PID0004 messages, the completions that take the replies into the device image and
// merge them into the file image and the record store, and the reset to defaults.
//
// Panel ids and PC passwords that a write puts into the panel go to the account and its
// event only: nothing here logs them.
#include <algorithm>
#include <cstring>
#include <set>
#include <typeinfo>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/record_types.h"

namespace comm {

namespace qdt = quillor_data_type;
using namespace netmsg;

namespace {

// Equals two 64 KB chunks, so addresses inside it give a chunk byte of 0 or 1.
// ProcessVariableWrite uses it as the upper bound for replies.
constexpr uint32_t kOlaImageSize = 131072;
// User u starts at 3056 + 10 * u, so user 3 has 3086 to 3095.
constexpr uint32_t kOlaUserOptions = 3056;   // 10 bytes per user
// User u starts at 32768 + 4 * u, so user 3 has 32780 to 32783.
constexpr uint32_t kOlaUserCards = 32768;    // 4 bytes per user
constexpr uint32_t kOlaPCPassword = 14776;   // 14776-14779
constexpr uint32_t kYPanelId = 2560;         // 2560-2563
// Start of eight 32-byte blocks, 3854 to 4109. Sending one of them in Write37All calls for a
// keypad zone update message after them.
constexpr uint32_t kYKeypadZoneRun = 3854;
// The group that a full read is narrowed to when the panel info asks for the minimum programming.
constexpr uint32_t kYMinimumGroup = 8192;

// The vector is a copy, so later changes to the stream do not show in it. A stream without memory
// gives an empty vector.
std::vector<uint8_t> Bytes(const panel::TDSMemoryStream& MS) {
  const uint8_t* p = MS.Memory();
  return p ? std::vector<uint8_t>(p, p + MS.Size()) : std::vector<uint8_t>{};
}

// Writes the whole of Data or nothing: a block that would pass the end of the stream is dropped,
// and the stream is not enlarged. The caller is not told, so code that needs to know tests the
// range itself.
void Put(panel::TDSMemoryStream& MS, uint64_t Address, const std::vector<uint8_t>& Data) {
  if (Data.empty() || Address + Data.size() > static_cast<uint64_t>(MS.Size())) return;
  std::memcpy(MS.Memory() + Address, Data.data(), Data.size());
}

// Returns fewer bytes than asked when the range passes the end: from a stream of 100 bytes,
// address 90 and count 16 give 10 bytes. Callers that need a fixed length pad the result.
std::vector<uint8_t> Slice(const panel::TDSMemoryStream& MS, uint64_t Address, uint64_t Count) {
  std::vector<uint8_t> out;
  const uint64_t size = static_cast<uint64_t>(MS.Size());
  for (uint64_t i = Address; i < Address + Count && i < size; ++i) out.push_back(MS.Memory()[i]);
  return out;
}

// Turns a group address into the item number shown with the transfer's progress. Two addresses may
// share an item, as 48 and 49 do, and a group not listed gives 0.
uint8_t VariableItemID(uint32_t Group) {
  switch (Group) {
    case 32: return 3;
    case 48: case 49: return 1;
    case 64: case 65: return 2;
    case 80: return 4;
    case 96: return 11;
    case 112: case 113: return 12;
    case 128: return 6;
    case 144: return 13;
    case 160: return 14;
    case 208: case 209: return 5;
    case 224: return 16;
    default: return 0;
  }
}

// The same mapping for the 37-byte class, whose group addresses differ. The minimum group 8192 is
// not listed and so gives 0.
uint8_t YClassItemID(uint32_t Group) {
  switch (Group) {
    case 256: return 10;
    case 512: return 3;
    case 768: return 1;
    case 1024: return 2;
    case 1280: return 4;
    case 1536: return 6;
    case 1792: return 5;
    case 2048: return 7;
    case 2304: return 8;
    case 4096: return 9;
    default: return 0;
  }
}

// Two bytes become four upper-case digits, high nibble first: 0x1A and 0x2B give "1A2B".
std::string HexDigits(uint8_t A, uint8_t B) {
  static const char kHex[] = "0123456789ABCDEF";
  return {kHex[A >> 4], kHex[A & 15], kHex[B >> 4], kHex[B & 15]};
}

// Gives null for a null panel as well as for a panel of another class, so one test covers both.
panel::TVentrimaPanel_OLA889_V150* Ola150(panel::THalvion_Panel* Panel) {
  return dynamic_cast<panel::TVentrimaPanel_OLA889_V150*>(Panel);
}

bool IsFailure(const TNXCustomMessage& Msg) { return Msg.ResultCode < 0; }

// A reply as a programming read: the exact class (every reply of a read batch) without a
// search of the class tree, any descendant as usual.
TNXPID0004_ReadCPProgrammingMessage* AsProgrammingRead(TNXCustomMessage* Msg) {
  if (Msg && typeid(*Msg) == typeid(TNXPID0004_ReadCPProgrammingMessage))
    return static_cast<TNXPID0004_ReadCPProgrammingMessage*>(Msg);
  return dynamic_cast<TNXPID0004_ReadCPProgrammingMessage*>(Msg);
}

// A module's reply carries addresses in the module's own memory. ProcessVariableRead uses this
// test to keep such data out of the panel's device image.
bool IsModuleRead(const TNXPID0004_ReadCPProgrammingMessage& Msg) {
  return typeid(Msg) != typeid(TNXPID0004_ReadCPProgrammingMessage) &&
         dynamic_cast<const TNXPID0004_ReadModuleProgrammingMessage*>(&Msg) != nullptr;
}

// The groups GroupAddressID + each item of List.
std::vector<uint32_t> ItemGroups(uint32_t GroupAddressID, const foundation::TIntegerList& List) {
  // Items are offsets from the group address: 48 with the items 0 and 1 gives 48 and 49. Order and
  // duplicates are kept as they are in the list.
  std::vector<uint32_t> groups;
  for (int i = 0; i < List.Count(); ++i) groups.push_back(GroupAddressID + static_cast<uint32_t>(List[i]));
  return groups;
}

}  // namespace

// ---- Merges ------------------------------------------------------------------------------

size_t QuillorMergeLength(const std::vector<uint8_t>& File, const std::vector<uint8_t>& Old,
                          const std::vector<uint8_t>& Device) {
  // An empty old image sets no limit of its own. File 100, old 0 and device 80 give 80, and the
  // difference in size is logged but does not stop the merge.
  const size_t n = std::min({File.size(), Device.size(), Old.empty() ? File.size() : Old.size()});
  if (File.size() != Device.size() || (!Old.empty() && Old.size() != File.size())) {
    foundation::DebugOutput("Quillor merge: images of " + std::to_string(File.size()) + ", " +
                         std::to_string(Old.size()) + " and " + std::to_string(Device.size()) +
                         " bytes; merged over " + std::to_string(n));
  }
  return n;
}

namespace {

// The merge over raw images (the vector form below and the reads' completions share it).
void MergeBytes(uint8_t* File, size_t FileSize, const uint8_t* Old, size_t OldSize, const uint8_t* Device,
                size_t DeviceSize, size_t First, size_t End, bool Overwrite, bool& Conflict) {
  // The length is worked out here again, so the function stays inside all three buffers whatever
  // range it is given.
  const size_t n = std::min({FileSize, DeviceSize, OldSize == 0 ? FileSize : OldSize});
  End = std::min(End, n);
  // Covers an empty range and one that starts past the shared length. Without it End - First would
  // wrap to a huge size in the copy below.
  if (First >= End) return;
  // This path leaves Conflict alone: offline changes are replaced without being reported.
  if (Overwrite) {
    // Every byte that differs takes the device's value: the range becomes the device's.
    std::memcpy(File + First, Device + First, End - First);
    return;
  }
  // Sixteen bytes at a time: a byte still as it was in the old device image takes the
  // device's value; one changed offline (file differs from old) that also differs from the
  // device is a conflict and keeps its value. An empty old image counts as zeros.
  using Lanes = int8_t __attribute__((vector_size(16)));
  const Lanes zeros = {};
  Lanes conflicts = zeros;
  size_t i = First;
  for (; i + 16 <= End; i += 16) {
    // The bytes are loaded and stored with memcpy, so the images need no 16-byte alignment.
    Lanes f, d, o = zeros;
    std::memcpy(&f, File + i, 16);
    std::memcpy(&d, Device + i, 16);
    if (OldSize != 0) std::memcpy(&o, Old + i, 16);
    // A vector comparison gives all ones in the lanes that match and zeros in the others, which
    // makes the result usable as a mask.
    const Lanes same = f == o;
    // With old 5, file 7 and device 9 the lane is a conflict and the file keeps 7. File 5 would
    // take the 9. File 7 against device 7 is no conflict, since both sides already agree.
    conflicts |= (f != d) & ~same;
    f = (d & same) | (f & ~same);
    std::memcpy(File + i, &f, 16);
  }
  bool conflict = false;
  for (int k = 0; k < 16; ++k) conflict = conflict || conflicts[k] != 0;
  // The up to 15 bytes left over follow the same rule one at a time.
  for (; i < End; ++i) {
    const uint8_t f = File[i], d = Device[i], o = OldSize == 0 ? 0 : Old[i];
    if (f == o)
      File[i] = d;
    else if (f != d)
      conflict = true;
  }
  // Set but not cleared here, so a caller can run several ranges with one flag and learn whether
  // one of them had a conflict.
  if (conflict) Conflict = true;
}

}  // namespace

void QuillorMergeRange(std::vector<uint8_t>& File, const std::vector<uint8_t>& Old,
                       const std::vector<uint8_t>& Device, size_t First, size_t End, bool Overwrite, bool& Conflict) {
  // Called for its message about unequal sizes; the returned length is not needed because
  // MergeBytes works it out itself.
  QuillorMergeLength(File, Old, Device);
  MergeBytes(File.data(), File.size(), Old.data(), Old.size(), Device.data(), Device.size(), First, End, Overwrite,
             Conflict);
}

// ---- Cutting -----------------------------------------------------------------------------

void TQuillorCOMProtocol::AddReadRange(TNXBatchMessage& Batch, TPanelInfo* PanelInfo, uint32_t StartAdd,
                                       uint32_t EndAdd) const {
  // EndAdd is the last address of the range, not the one after it. A range that ends before it
  // starts adds no message.
  if (EndAdd < StartAdd) return;
  if (IsVariable()) {
    // Held in 64 bits because the full range of 32-bit addresses has a length that does not fit in
    // 32. The addresses 100 to 229 are 130 bytes and are cut into 64 at 100, 64 at 164 and 2 at
    // 228.
    uint64_t remaining = uint64_t{EndAdd} - StartAdd + 1;
    uint32_t address = StartAdd;
    while (remaining > 0) {
      const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(64, remaining));
      auto read = std::make_unique<TNXPID0004_ReadCPProgrammingMessage>();
      Std(read.get(), PanelInfo);
      // The chunk byte is taken from the block's first address, so 65600 gives 1. BlockStart is
      // assigned the address without removing the chunk.
      read->EEProm64KChunk = static_cast<uint8_t>(address >> 16);
      read->BlockStart = address;
      read->BlockSize = static_cast<uint8_t>(size);
      Batch.InMsgList.Add(std::move(read));
      address += size;
      remaining -= size;
    }
    return;
  }
  // This class is read in whole blocks of 32 bytes, so the range is rounded up: equal start and
  // end give one full block, and 0 to 32 gives two. NXPanelReadAllData names its blocks that way,
  // by the start address alone.
  const uint32_t count = ((EndAdd - StartAdd) >> 5) + 1;
  for (uint32_t i = 0; i < count; ++i) {
    auto read = std::make_unique<TNXPID0004_ReadCPProgrammingMessage>();
    Std(read.get(), PanelInfo);
    read->EEProm64KChunk = 0;
    read->BlockStart = StartAdd + 32 * i;
    read->BlockSize = 32;
    Batch.InMsgList.Add(std::move(read));
  }
}

void TQuillorCOMProtocol::AddReadGroup(TNXBatchMessage& Batch, TPanelInfo* PanelInfo,
                                       const panel::TPanelAddressList& Group) const {
  for (int i = 0; i < Group.Count(); ++i) {
    const panel::TPanelAddressRange* r = Group.GetItem(i);
    AddReadRange(Batch, PanelInfo, r->StartAdd, r->EndAdd);
  }
}

// Keeps the device image as it is before a read, as the base the read completions merge against.
// It has to run before the batch is queued. With no image the old copy is left empty, which the
// merge treats as zeros.
void TQuillorCOMProtocol::CopyDeviceToOld(TPanelInfo* PanelInfo) const {
  panel::TEEpromManager* images = fPanelRef ? fPanelRef->EEpromManager() : nullptr;
  PanelInfo->OldEeepromDevice.Clear();
  if (!images) return;
  const panel::TDSMemoryStream& device = images->EEpromDevice();
  if (device.Size() > 0) PanelInfo->OldEeepromDevice.Write(device.Memory(), device.Size());
  PanelInfo->OldEeepromDevice.SetPosition(0);
}

// Wraps a panel batch with its progress entry and queues it. A negative GroupForItemID, as full
// transfers pass, leaves the entry's item number alone.
HRESULT TQuillorCOMProtocol::QueueProgramming(TPanelInfo* PanelInfo, TNXBatchMessage& Batch, uint32_t JobID,
                                              uint32_t DataType, bool LastMsg, int32_t GroupForItemID) {
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, PanelInfo);
  if (GroupForItemID >= 0 && transfer.Count() > 0) {
    const uint32_t g = static_cast<uint32_t>(GroupForItemID);
    // The item number goes on the last entry of the list that was just filled.
    SetTransferInfoItemID(transfer.GetItems(transfer.Count() - 1), IsVariable() ? VariableItemID(g) : YClassItemID(g));
  }
  uint32_t job = JobID;
  return SiteWriteMessage(fOwner, &Batch, job, true, DataType, LastMsg, &transfer, false, false);
}

// ---- Reading -----------------------------------------------------------------------------

HRESULT TQuillorCOMProtocol::NXPanelPrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool) {
  // Fills RTL with the record types a read may offer. The two families take their list from
  // different places: the panel's own pseudo record types, or a list built by GetAllRecordType.
  if (!PanelInfo || !RTL || !fPanelRef) return E_FAIL;
  if (IsVariable()) {
    auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA*>(fPanelRef);
    if (!ola) return E_FAIL;
    return TNXOlaClassRecordTypeParser().PrepareReadData(&ola->OLA_PseudoRecordTypeList(), RTL,
                                                         static_cast<int32_t>(PanelInfo->ProductID)) >= 0
               ? 0
               : E_FAIL;
  }
  panel::TRecordTypeGroupList list;
  GetAllRecordType(PanelInfo, &list);
  return TNXYClassRecordTypeParser().PrepareReadData(&list, RTL);
}

// Queues a read of the whole panel. It cuts the address lists into messages after keeping the old
// device image, and leaves flags behind that tell the completion how to merge. With nothing to
// read the result is E_FAIL.
HRESULT TQuillorCOMProtocol::NXPanelReadAllData(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL,
                                                bool DoGetNextJobIDNumber, bool MooreData, bool Overwrite) {
  if (!PanelInfo || !fPanelRef) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  // This path leaves before the job ID is renewed, so ReadGroups takes a new one just when JobID
  // is zero.
  if (!IsVariable() && PanelInfo->ReadMinimunPanelProgramming) return NXPanelReadDataGroup(PanelInfo, JobID, kYMinimumGroup);
  if (DoGetNextJobIDNumber || JobID == 0) JobID = NewJobID();
  TNXBatchMessage batch;
  HRESULT result = E_FAIL;
  if (IsVariable()) {
    // Reading drops the full write that a reset to defaults had asked for; NXPanelPrepareWriteData
    // would otherwise still turn OnlyChanges off.
    fResetPanelToDefault = false;
    CopyDeviceToOld(PanelInfo);
    // For this panel class the addresses come from the record types in RTL, so a null RTL or a
    // failing parser leaves the batch empty. Other variable panels use the group table of the
    // panel object.
    if (auto* ola = Ola150(fPanelRef)) {
      panel::TPanelGroupAddressList groups;
      if (RTL && TNXOlaClassRecordTypeParser().FillTransferAddresslistFromDS(&ola->OLA_PseudoRecordTypeList(), RTL,
                                                                             groups, false) >= 0) {
        for (int g = 0; g < groups.Count(); ++g) AddReadGroup(batch, PanelInfo, *groups.GetItem(g));
      }
    } else if (panel::TPanelGroupAddressList* own = fPanelRef->TransferGroupAddressList()) {
      for (int g = 0; g < own->Count(); ++g) AddReadGroup(batch, PanelInfo, *own->GetItem(g));
    }
    if (batch.InMsgList.Count() > 0) {
      // Not marked as the last message, because the zone transmitters' reads follow under the same
      // job.
      result = QueueProgramming(PanelInfo, batch, JobID, qdt::kRead, false, -1);
      NXModuleReadDataForZoneTxSerialNo(PanelInfo, JobID);
    }
    // With MooreData the caller has more to queue under this ID, so the job stays open.
    if (!MooreData) sm.NXEndOfJob(PanelInfo, JobID);
    fResyncBlockCounters = true;
    // Remembered until the replies arrive: ProcessVariableRead merges with this value and clears
    // it once it has succeeded.
    fOverwriteOfflineProgramming = Overwrite;
    return result;
  }
  // The counterpart of fResetPanelToDefault for this class: a read cancels the pending forced
  // write.
  fPanelForceWrite = false;
  CopyDeviceToOld(PanelInfo);
  // Equal start and end ask for one 32-byte block each. The 110 blocks start at 16, 48 and so on
  // up to 3504, and the last one ends at 3535.
  for (uint32_t i = 0; i < 110; ++i) AddReadRange(batch, PanelInfo, 16 + 32 * i, 16 + 32 * i);
  AddReadRange(batch, PanelInfo, 3496, 3496);
  for (uint32_t i = 0; i < 8; ++i) AddReadRange(batch, PanelInfo, kYKeypadZoneRun + 32 * i, kYKeypadZoneRun + 32 * i);
  for (uint32_t a : {4056u, 4240u, 4256u}) AddReadRange(batch, PanelInfo, a, a);
  // Eleven blocks from 7840, the last one covering 8160 to 8191.
  for (uint32_t i = 0; i < 11; ++i) AddReadRange(batch, PanelInfo, 7840 + 32 * i, 7840 + 32 * i);
  if (fPanelSupportsCustomZones) AddReadRange(batch, PanelInfo, 3634, 3634);
  result = QueueProgramming(PanelInfo, batch, JobID, qdt::kRead, true, -1);
  if (!MooreData) sm.NXEndOfJob(PanelInfo, JobID);
  fResyncBlockCounters = true;
  return result;
}

// Serves the single group and the item list. A single group that the table lacks is an error,
// while missing groups in a list are passed over. The job is ended here even when the batch stayed
// empty.
HRESULT TQuillorCOMProtocol::ReadGroups(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                        const std::vector<uint32_t>& Groups, bool Single) {
  if (!PanelInfo || !fPanelRef || !fPanelRef->TransferGroupAddressList()) return E_FAIL;
  panel::TPanelGroupAddressList& table = *fPanelRef->TransferGroupAddressList();
  if (Single && !table.Exists(GroupAddressID)) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  if (IsVariable())
    fResetPanelToDefault = false;
  else
    fPanelForceWrite = false;
  // Has to precede the queuing below, since the replies are merged against this copy.
  CopyDeviceToOld(PanelInfo);
  TNXBatchMessage batch;
  for (uint32_t g : Groups)
    if (const panel::TPanelAddressList* list = table.Exists(g)) AddReadGroup(batch, PanelInfo, *list);
  HRESULT result = E_FAIL;
  if (batch.InMsgList.Count() > 0) {
    // Groups 48 and 49 also bring in the zone transmitters' areas, so the panel's batch is then
    // not the last message of the job.
    const bool zones = IsVariable() && (GroupAddressID == 48 || GroupAddressID == 49);
    result = QueueProgramming(PanelInfo, batch, JobID, qdt::kRead, !zones, static_cast<int32_t>(GroupAddressID));
    if (zones) NXModuleReadDataForZoneTxSerialNo(PanelInfo, JobID);
    // A group read that was queued takes the panel's values over offline changes in the pages it
    // merges. A failed queuing leaves the flag as it was.
    if (IsVariable() && result >= 0) fOverwriteOfflineProgramming = true;
  }
  GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  fResyncBlockCounters = true;
  return result;
}

HRESULT TQuillorCOMProtocol::NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) {
  return ReadGroups(PanelInfo, JobID, GroupAddressID, {GroupAddressID}, true);
}

// The item is an offset, so group 48 with item 1 reads group 49, and the sum itself has to be in
// the table.
HRESULT TQuillorCOMProtocol::NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                                  uint32_t GroupItemID) {
  return NXPanelReadDataGroup(PanelInfo, JobID, GroupAddressID + GroupItemID);
}

HRESULT TQuillorCOMProtocol::NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                                  foundation::TIntegerList* GroupItemIDList) {
  if (!GroupItemIDList) return E_FAIL;
  // The base address still goes along with the list: it picks the progress item and decides
  // whether zone transmitters are read too.
  return ReadGroups(PanelInfo, JobID, GroupAddressID, ItemGroups(GroupAddressID, *GroupItemIDList), false);
}

HRESULT TQuillorCOMProtocol::NXProcess_PanelReadBatch(uint32_t JobID, TNXBatchMessage* BatchMsg,
                                                      bool UpdateBlockCounters) {
  // Both handlers use Info(), fPanelRef and its EEPROM manager without testing them, so the tests
  // here are their precondition.
  if (!BatchMsg || !Info() || !fPanelRef || !fPanelRef->EEpromManager()) return E_FAIL;
  return IsVariable() ? ProcessVariableRead(JobID, *BatchMsg, UpdateBlockCounters)
                      : Process37Read(JobID, *BatchMsg, UpdateBlockCounters);
}

void TQuillorCOMProtocol::SaveAndFill(TPanelInfo* PanelInfo) {
  IEngineSiteManager& sm = GetSiteManager();
  // The fill goes before the save, so whatever it changes in the panel is part of what is saved.
  sm.FillPanelProgramming(PanelInfo);
  sm.DBSavePanel(fOwner ? fOwner->Account() : nullptr, PanelInfo, fPanelRef, false, false);
}

// Stores a whole image as record 0, group 0 of the image record type. Any DataType other than
// dtFile takes the device image. The panel, its images and its record store must exist.
void TQuillorCOMProtocol::StoreImageRecord(panel::TDataType DataType) {
  panel::TEEpromManager& images = *fPanelRef->EEpromManager();
  const panel::TDSMemoryStream& image =
      DataType == panel::TDataType::dtFile ? images.EEpromFile() : images.EEpromDevice();
  fPanelRef->DSMan()->SetRecord(static_cast<uint32_t>(fTraits.ImageRecordType), 0, 0, Bytes(image), DataType);
}

// Copies each usable reply into the device image, merges the counter pages it touches into the
// file image, then stores both images and tells the listeners. Without UpdateBlockCounters there
// are no counter pages, so only the device image changes.
HRESULT TQuillorCOMProtocol::ProcessVariableRead(uint32_t JobID, TNXBatchMessage& Batch, bool UpdateBlockCounters) {
  TPanelInfo* info = Info();
  IEngineSiteManager& sm = GetSiteManager();
  panel::TEEpromManager& images = *fPanelRef->EEpromManager();
  panel::TDSMemoryStream& device = images.EEpromDevice();
  panel::TDSMemoryStream& file = images.EEpromFile();
  const uint64_t deviceSize = static_cast<uint64_t>(device.Size());
  TNXOlaClassRecordTypeParser parser;
  panel::TDataStreamList* counters = CounterRecord(false);
  auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA*>(fPanelRef);
  TNXCustomMessageList& out = Batch.OutMsgList;
  // Batches of more than 100 replies show a wait message. It is closed right after the loop, ahead
  // of the early return for a batch without usable replies.
  const bool wait = out.Count() > 100;
  if (wait) sm.ShowWaitMsg(317, 0);
  const foundation::TMemoryStream& oldImage = info->OldEeepromDevice;
  const uint8_t* old = oldImage.Memory();
  const size_t oldSize = old ? static_cast<size_t>(oldImage.Size()) : 0;
  // The counters' 256-byte pages in address order. A page is merged whole the first time a
  // reply touches it; after that only the bytes each later reply brings can differ from the
  // page's last merge, so only they are merged again: the same result as merging the whole
  // page after every reply, without going over it again and again.
  struct CounterPage {
    uint32_t start;
    panel::TDataStream* group;
    bool taken;
  };
  // The pointers refer to groups in the record store, so that list must not be changed while the
  // replies are processed.
  std::vector<CounterPage> counterPages;
  if (UpdateBlockCounters && counters) {
    counterPages.reserve(static_cast<size_t>(counters->Count()));
    for (int k = 0; k < counters->Count(); ++k) {
      panel::TDataStream* group = counters->Items(k);
      // CounterStart is called just for group numbers from 1 to kCounterCount; other groups, such
      // as the image in group 0, own no counter page.
      if (group->GroupID >= 1 && group->GroupID <= TNXOlaClassRecordTypeParser::kCounterCount)
        counterPages.push_back({TNXOlaClassRecordTypeParser::CounterStart(group->GroupID), group, false});
    }
    // The order is needed by the binary search below and puts groups that share a page next to
    // each other, which the merged test relies on.
    std::stable_sort(counterPages.begin(), counterPages.end(),
                     [](const CounterPage& a, const CounterPage& b) { return a.start < b.start; });
  }
  if (file.Size() != device.Size() || (oldSize != 0 && oldSize != static_cast<size_t>(file.Size())))
    foundation::DebugOutput("Quillor merge: images of " + std::to_string(file.Size()) + ", " +
                            std::to_string(oldSize) + " and " + std::to_string(device.Size()) +
                            " bytes; merged over the length they share");
  HRESULT result = E_FAIL;
  for (int i = 0; i < out.Count(); ++i) {
    TNXPID0004_ReadCPProgrammingMessage* reply = AsProgrammingRead(out.GetItems(i));
    // Failed replies and module data are passed over, and the batch still succeeds if another
    // reply is usable.
    if (!reply || IsModuleRead(*reply) || IsFailure(*reply)) continue;
    const std::vector<uint8_t>& data = reply->Data.Bytes();
    const uint64_t start = reply->BlockStart;
    const uint64_t end = start + data.size();
    // End is the address after the last byte. A reply that would pass the end of the device image
    // is dropped whole.
    if (data.empty() || end > deviceSize) continue;
    // The device image has to be updated first, because the merges below read the new values from
    // it.
    std::memcpy(device.Memory() + start, data.data(), data.size());
    // In overwrite mode the records in the range just read are no longer marked as different. The
    // parser takes an inclusive range, hence end - 1.
    if (fOverwriteOfflineProgramming && ola)
      parser.UpdateDSEEpromAreDifferentFromAddressRange(&ola->OLA_PseudoRecordTypeList(), reply->BlockStart,
                                                        static_cast<uint32_t>(end - 1), false);
    // The counters whose pages the reply touches take their device value, as the parser's
    // counter update does, and those pages are merged.
    auto page = std::lower_bound(counterPages.begin(), counterPages.end(), start,
                                 [](const CounterPage& p, uint64_t a) { return uint64_t{p.start} + 256 <= a; });
    bool conflict = false;
    // The search gives the first page that ends after start. A reply of 64 bytes at 1000 ends at
    // 1064, so pages starting at 768 and 1024 are both visited.
    for (uint32_t merged = UINT32_MAX; page != counterPages.end() && page->start < end; ++page) {
      const bool whole = !page->taken;
      if (whole) {
        page->group->EepromData()->FileData().CopyContent(page->group->EepromData()->DeviceData());
        page->group->EepromData()->EepromAreDifferent = false;
        page->taken = true;
      }
      // A second group with the same page start has had its own counter updated above; the page
      // itself is merged once per reply.
      if (page->start == merged) continue;
      merged = page->start;
      // On its first touch the page at 768 is merged from 768 up to 1024. A later reply that
      // starts at 1000 has just 1000 up to 1024 merged.
      const size_t first = whole ? page->start : static_cast<size_t>(std::max<uint64_t>(page->start, start));
      const size_t last = whole ? size_t{page->start} + 256 : static_cast<size_t>(std::min<uint64_t>(uint64_t{page->start} + 256, end));
      MergeBytes(file.Memory(), static_cast<size_t>(file.Size()), old, oldSize, device.Memory(),
                 static_cast<size_t>(device.Size()), first, last, fOverwriteOfflineProgramming, conflict);
    }
    result = 0;
  }
  if (wait) sm.CloseWaitMsg();
  if (result < 0) return E_FAIL;
  panel::TDataStreamManager* dsm = fPanelRef->DSMan();
  // Images are stored and announced when counters are wanted and the image record exists.
  // Completion of the job is reported further down in either case.
  if (UpdateBlockCounters && dsm && dsm->GetRecordDSL(TNXOlaClassRecordTypeParser::kRecordType, 0)) {
    // The images pass through one buffer of the thread's, kept from one read to the next: a
    // fresh 131,072-byte buffer each time costs more than the copy itself.
    thread_local std::vector<uint8_t> image;
    image.assign(file.Memory(), file.Memory() + file.Size());
    dsm->SetRecord(TNXOlaClassRecordTypeParser::kRecordType, 0, 0, image, panel::TDataType::dtFile);
    // The record's file data keeps the merged file image: the device's bytes go to the
    // device data only, so changes made offline stay in the store as in the image.
    image.assign(device.Memory(), device.Memory() + device.Size());
    dsm->SetRecord(TNXOlaClassRecordTypeParser::kRecordType, 0, 0, image, panel::TDataType::dtDeviceOnly);
    SaveAndFill(info);
    sm.RaiseReloadEeproms(fPanelRef->PanelGUID(), file, device);
    info->BlockCounterChanged = false;
    // The comparison runs after the store has both images, and the upload button is switched off
    // when no counter differs any more.
    if (!NXIsPanelBlockCountersAreDifferent(info)) sm.RaiseUpdateUploadButton(info, false);
    NotifyPanelBlockCounterChanged(info);
    fResyncBlockCounters = false;
    if (fPanelRef->OnUpdateFileEepromProgramming) fPanelRef->OnUpdateFileEepromProgramming(fPanelRef);
  }
  sm.RaiseJobCompletedInitSender(JobID);
  // Overwriting holds for one read: the next one sets the flag again if it wants it.
  fOverwriteOfflineProgramming = false;
  return 0;
}

// Unlike the variable panels' handler, this one first copies all replies into the device image and
// then merges the whole image in one go.
HRESULT TQuillorCOMProtocol::Process37Read(uint32_t JobID, TNXBatchMessage& Batch, bool UpdateBlockCounters) {
  TPanelInfo* info = Info();
  IEngineSiteManager& sm = GetSiteManager();
  panel::TEEpromManager& images = *fPanelRef->EEpromManager();
  panel::TDSMemoryStream& device = images.EEpromDevice();
  panel::TDSMemoryStream& file = images.EEpromFile();
  const uint64_t deviceSize = static_cast<uint64_t>(device.Size());
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  HRESULT result = E_FAIL;
  TNXCustomMessageList& out = Batch.OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    TNXPID0004_ReadCPProgrammingMessage* reply = AsProgrammingRead(out.GetItems(i));
    if (!reply || IsFailure(*reply)) continue;
    const std::vector<uint8_t>& data = reply->Data.Bytes();
    if (data.empty()) continue;
    if (uint64_t{reply->BlockStart} + data.size() <= deviceSize && data.size() <= deviceSize) {
      std::memcpy(device.Memory() + reply->BlockStart, data.data(), data.size());
      result = 0;
    }
    // The panel's serial number sits 28 bytes into the block at 4168, which is address 4196, or at
    // the start of the block at 3666. The bytes 0x12, 0x34, 0x56, 0x78 give "12345678".
    if (reply->BlockStart == 4168 || reply->BlockStart == 3666) {
      // The serial number's four bytes are taken only when the reply holds them.
      const size_t at = reply->BlockStart == 4168 ? 28 : 0;
      if (data.size() >= at + 4) {
        info->SerialNo = HexDigits(data[at], data[at + 1]) + HexDigits(data[at + 2], data[at + 3]);
        sm.RaiseSetPanelInfo(account, info);
        sm.SaveAccount(account);
        fPanelRef->SetPanelSerialNo(info->SerialNo);
      }
    }
  }
  // No reply fitted the device image, so there is nothing to merge and the file image stays
  // untouched.
  if (result < 0) return E_FAIL;
  // The merge runs in place in the file image, over the length the three images share.
  const foundation::TMemoryStream& oldImage = info->OldEeepromDevice;
  const uint8_t* old = oldImage.Memory();
  const size_t oldSize = old ? static_cast<size_t>(oldImage.Size()) : 0;
  const size_t fileSize = static_cast<size_t>(file.Size());
  if (UpdateBlockCounters) {
    // Told before the file image takes the merge, as when the merge ran on a copy.
    info->BlockCounterChanged = false;
    NotifyPanelBlockCounterChanged(info);
    fResyncBlockCounters = false;
  }
  bool conflict = false;
  // Keeps fileSize - 1 below from wrapping when the file image is empty.
  if (fileSize > 0) {
    if (static_cast<uint64_t>(fileSize) != deviceSize || (oldSize != 0 && oldSize != fileSize))
      foundation::DebugOutput("Quillor merge: images of " + std::to_string(fileSize) + ", " +
                              std::to_string(oldSize) + " and " + std::to_string(deviceSize) + " bytes; merged over " +
                              std::to_string(std::min({fileSize, static_cast<size_t>(deviceSize),
                                                       oldSize == 0 ? fileSize : oldSize})));
    // The end is exclusive, so the image's last byte is left out of the merge. It holds the
    // counter and is handled separately below.
    MergeBytes(file.Memory(), fileSize, old, oldSize, device.Memory(), static_cast<size_t>(deviceSize), 0,
               fileSize - 1, false, conflict);
  }
  // The counter byte takes the device's value without a conflict test, provided the device image
  // is long enough to have that byte.
  if (UpdateBlockCounters && fileSize > 0 && fileSize <= deviceSize)
    file.Memory()[fileSize - 1] = device.Memory()[fileSize - 1];
  bool overridden = false;
  // The listener decides through overridden what becomes of a conflict. If it is set, the whole
  // file image is replaced by the device image; otherwise the bytes changed offline stay.
  if (UpdateBlockCounters && conflict) {
    sm.RaisePanelOverrideOffLineProgramming(info, overridden);
    if (overridden) {
      file.CopyContent(device);
      StoreImageRecord(panel::TDataType::dtFile);
    }
  }
  // Group 0 holds the complete images. Both vectors are built once before the loop, after the
  // merge and a possible override have settled the file image.
  if (panel::TDataStreamList* record = fPanelRef->DSMan()->GetRecordDSL(TNXYClassRecordTypeParser::kRecordType, 0)) {
    const std::vector<uint8_t> fileBytes = Bytes(file), deviceBytes = Bytes(device);
    for (int i = 0; i < record->Count(); ++i) {
      panel::TDataStream* ds = record->Items(i);
      if (ds->GroupID != 0) continue;
      ds->EepromData()->SetFileEeprom(fileBytes);
      ds->EepromData()->SetDeviceEeprom(deviceBytes);
    }
    SaveAndFill(info);
  }
  sm.RaiseReloadEeproms(fPanelRef->PanelGUID(), file, device);
  sm.RaiseJobCompletedInitSender(JobID);
  // After an override the file image equals the device image, so there is nothing left to
  // download.
  if (UpdateBlockCounters && conflict && overridden) sm.RaiseUpdateDownloadButton(info, false);
  return 0;
}

// Takes one read reply straight into the image record, without the merge that the batch handlers
// make. It fails when the record is missing or the parser does not take the reply.
HRESULT TQuillorCOMProtocol::NXProcess_RecordReadMessage(uint32_t JobID, TNXCustomMessage* NXMsg) {
  auto* read = dynamic_cast<TNXPID0004_ReadCPProgrammingMessage*>(NXMsg);
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!read || !dsm) return E_FAIL;
  panel::TDataStreamList* record = dsm->GetRecordDSL(static_cast<uint32_t>(fTraits.ImageRecordType), 0);
  if (!record) return E_FAIL;
  bool taken = false;
  if (IsVariable())
    taken = TNXOlaClassRecordTypeParser().UpdateFromReadRecordGroupIDAndDataFromStream(record, *read);
  else
    taken = TNXYClassRecordTypeParser().UpdateFromReadRecordGroupIDAndDataFromStream(record, *read);
  if (!taken) return E_FAIL;
  if (!IsVariable()) NXIsPanelBlockCountersAreDifferent(Info());
  return 0;
}

// ---- Writing -----------------------------------------------------------------------------

HRESULT TQuillorCOMProtocol::NXPanelPrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                     bool OnlyChanges, bool IncludeModules) {
  // Fills RTL with the record types that have something to write. For the variable panels a reset
  // to defaults, and for the 37-byte class a forced write, widens OnlyChanges to everything.
  if (!PanelInfo || !RTL || !fPanelRef || !fPanelRef->DSMan()) return E_FAIL;
  panel::TDataStreamManager& dsm = *fPanelRef->DSMan();
  const auto product = static_cast<int32_t>(PanelInfo->ProductID);
  if (IsVariable()) {
    if (fResetPanelToDefault) OnlyChanges = false;
    if (auto* ola = Ola150(fPanelRef)) {
      const HRESULT r =
          TNXOlaClassRecordTypeParser().PrepareWriteDataEx(&ola->OLA_PseudoRecordTypeList(), RTL, OnlyChanges, product);
      // Changed tells about the panel's own records; the modules checked next do not affect it.
      dsm.Changed = r >= 0;
      HRESULT m = E_FAIL;
      if (IncludeModules) m = GetSiteManager().NXModulePrepareWriteData(PanelInfo, RTL, true);
      // One of the two is enough: a panel without changes still succeeds when a module has
      // something to write.
      return (r >= 0 || m >= 0) ? 0 : E_FAIL;
    }
    panel::TRecordTypeGroupList list;
    GetAllRecordType(PanelInfo, &list);
    const HRESULT r = TNXOlaClassRecordTypeParser().PrepareWriteData(&list, RTL, OnlyChanges, product);
    dsm.Changed = r >= 0;
    return r;
  }
  if (fPanelForceWrite) OnlyChanges = false;
  panel::TRecordTypeGroupList list;
  GetAllRecordType(PanelInfo, &list);
  // A negative result is taken as nothing to write, so the store is marked unchanged as well as
  // the call failing.
  if (TNXYClassRecordTypeParser().PrepareWriteData(&list, RTL, OnlyChanges) < 0) {
    dsm.Changed = false;
    return E_FAIL;
  }
  return 0;
}

HRESULT TQuillorCOMProtocol::NXValidateWriteAllData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL) {
  // Validation is the normal preparation limited to changes, so it fills RTL and updates the
  // store's Changed flag in the same way.
  return NXPanelPrepareWriteData(PanelInfo, RTL, true, IsVariable());
}

void TQuillorCOMProtocol::AddVariableWriteGroup(TNXBatchMessage& Batch, TPanelInfo* PanelInfo,
                                                const panel::TPanelAddressList& Group, int32_t (&LabelCounters)[5],
                                                bool FullWrite) const {
  // Cuts one address list into messages in two passes, users first and then labels and plain
  // blocks. The data comes from the file image. LabelCounters belongs to the caller, so label
  // numbers can run on from one list to the next.
  const panel::TDSMemoryStream& file = fPanelRef->EEpromManager()->EEpromFile();
  // Users first, in runs of consecutive numbers, at most four to a message.
  std::set<int32_t> users;
  for (int i = 0; i < Group.Count(); ++i) {
    const panel::TPanelAddressRange* r = Group.GetItem(i);
    if (r->Command != panel::cmdUserOptions || r->EndAdd < r->StartAdd) continue;
    // Each 10 addresses stand for one user, counted from MsgID. A range 3106 to 3135 with MsgID 5
    // gives (29 / 10) + 1 = 3 users: 5, 6 and 7.
    for (uint32_t k = 0; k <= (r->EndAdd - r->StartAdd) / 10; ++k) users.insert(r->MsgID + static_cast<int32_t>(k));
  }
  std::vector<int32_t> sorted(users.begin(), users.end());
  // Users 1, 2, 3, 4, 5 and 9 go out as 1-4, 5 and 9: the first run ends at the limit of four, the
  // second at the gap.
  for (size_t i = 0; i < sorted.size();) {
    size_t n = 1;
    while (i + n < sorted.size() && n < 4 && sorted[i + n] == sorted[i + n - 1] + 1) ++n;
    auto user = std::make_unique<TNXPID0004_UserProgrammingMessage>();
    SetMessageRetryParams(user.get(), PanelInfo, 0, 0, FullWrite ? 0 : 80);
    // Added on top of the value in the message, so it has to come after the retry parameters are
    // set.
    user->DelayBetweenReadAndWrite += 50;
    user->StartAt = sorted[i];
    user->Count = static_cast<uint8_t>(n);
    // Each user takes 15 bytes, 10 of options and 5 of card, so a full message has 60.
    std::vector<uint8_t> data;
    for (size_t k = 0; k < n; ++k) {
      const auto u = static_cast<uint64_t>(sorted[i + k]);
      std::vector<uint8_t> options = Slice(file, kOlaUserOptions + 10 * u, 10);
      std::vector<uint8_t> card = Slice(file, kOlaUserCards + 4 * u, 5);
      // A slice cut short by the end of the image is padded with zeros. Without that the following
      // users in the message would shift out of their 15-byte places.
      options.resize(10, 0);
      card.resize(5, 0);
      data.insert(data.end(), options.begin(), options.end());
      data.insert(data.end(), card.begin(), card.end());
    }
    user->SetData(data);
    Batch.InMsgList.Add(std::move(user));
    i += n;
  }
  for (int i = 0; i < Group.Count(); ++i) {
    const panel::TPanelAddressRange* r = Group.GetItem(i);
    if (r->Command == panel::cmdUserOptions || r->EndAdd < r->StartAdd) continue;
    if (r->Command >= panel::cmdUserLabel && r->Command <= panel::cmdModuleLabel) {
      // The counters are indexed by command, so Command - 1 must lie between 0 and 4 for the label
      // commands.
      int32_t& counter = LabelCounters[r->Command - 1];
      // A range with its own number sets the count for later ranges without one: after MsgID 10, a
      // range of 32 bytes with MsgID 0 gets the labels 11 and 12.
      if (r->MsgID != 0) counter = r->MsgID + 1;
      // A 64-bit address cannot wrap when EndAdd lies near the top of the 32-bit range. Each label
      // is sent as 16 bytes from its start.
      for (uint64_t a = r->StartAdd; a <= r->EndAdd; a += 16) {
        auto label = std::make_unique<TNXPID0004_BroadcastLabelsMessage>();
        SetMessageRetryParams(label.get(), PanelInfo, 0, 0, 300);
        label->Area = 0;
        label->EEProm64KChunk = static_cast<uint8_t>(a >> 16);
        label->LabelType = static_cast<uint8_t>(r->Command - 1);
        label->LabelId = static_cast<uint16_t>(r->MsgID != 0 ? r->MsgID : counter++);
        label->BlockStart = static_cast<uint32_t>(a);
        label->SetData(Slice(file, a, 16));
        Batch.InMsgList.Add(std::move(label));
      }
      continue;
    }
    for (uint64_t a = r->StartAdd; a <= r->EndAdd; a += 64) {
      auto write = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
      SetMessageRetryParams(write.get(), PanelInfo, 0, 0, 80);
      write->EEProm64KChunk = static_cast<uint8_t>(a >> 16);
      write->BlockStart = static_cast<uint32_t>(a);
      // The last block is shortened to the end of the range: 0 to 99 is sent as 64 and then 36
      // bytes.
      write->SetData(Slice(file, a, std::min<uint64_t>(64, uint64_t{r->EndAdd} - a + 1)));
      Batch.InMsgList.Add(std::move(write));
    }
  }
}

// Builds the panel's batch and one batch for each selected module first, and queues them together
// at the end. That way the last one is known and can be marked so.
HRESULT TQuillorCOMProtocol::WriteVariableAll(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges,
                                              panel::TSRecordTypeList* RTL) {
  auto* ola = Ola150(fPanelRef);
  if (!ola) return E_FAIL;
  std::vector<std::unique_ptr<TNXBatchMessage>> batches;
  std::vector<std::unique_ptr<progress::TComTransferInfoList>> transfers;
  // A list that begins with a module record is taken to have no panel part, and goes straight on
  // to the modules.
  if (RTL && RTL->Count() > 0 && !dynamic_cast<panel::TSModuleRecordType*>(RTL->GetItems(0))) {
    panel::TPanelGroupAddressList groups;
    if (TNXOlaClassRecordTypeParser().FillTransferAddresslistFromDS(&ola->OLA_PseudoRecordTypeList(), RTL, groups,
                                                                    true) >= 0 &&
        groups.Count() > 0) {
      auto batch = std::make_unique<TNXBatchMessage>();
      int32_t counters[5] = {0, 0, 0, 0, 0};
      AddVariableWriteGroup(*batch, PanelInfo, *groups.GetItem(0), counters, true);
      auto transfer = std::make_unique<progress::TComTransferInfoList>();
      AddComTransferInfo(transfer.get(), PanelInfo);
      if (batch->InMsgList.Count() > 0) {
        // The counter request is added after the test for an empty batch; added earlier, it would
        // make a batch with nothing to write look full. ProcessVariableWrite looks for its reply.
        NXPanelReadGlobalChangeBlockCounter(PanelInfo, JobID, batch.get(), true, false);
        batches.push_back(std::move(batch));
        transfers.push_back(std::move(transfer));
      }
    }
  }
  if (RTL) {
    IEngineSiteManager& sm = GetSiteManager();
    for (int i = 0; i < RTL->Count(); ++i) {
      auto* m = dynamic_cast<panel::TSModuleRecordType*>(RTL->GetItems(i));
      if (!m || !m->Selected) continue;
      panel::TModuleInfo* mi = PanelInfo->ModuleInfoList.GetModuleInfo(m->SerialNo);
      if (!mi) continue;
      panel::TPanelModule* module = sm.DBGetPanelModule(fOwner ? fOwner->Account() : nullptr, mi);
      monitoring::TModuleStatus* status = PanelInfo->ModuleStatusList.GetModule(mi->SerialNo);
      if (!module || !status) continue;
      const panel::TModulesStatus& st = status->Status();
      // Stricter than the single module's write: a module that is not assigned, or whose status
      // shows an all-zero serial number, is passed over even when its status is OK.
      if (!st.Contains(panel::TModule_Status::msOK) || st.Contains(panel::TModule_Status::msNotAssigned) ||
          status->SerialNo == "00000000" || status->SerialNo != mi->SerialNo)
        continue;
      auto batch = std::make_unique<TNXBatchMessage>();
      // All batches are queued with the write data type, so this tag is what lets
      // ProcessVariableWrite hand a module's replies to the module handler.
      batch->Tag = static_cast<int32_t>(qdt::kModuleWrite);
      panel::TEEpromManager& images = module->EepromManager();
      const HRESULT parsed = TNXEepromParser::ParseAllPID0004(
          PanelInfo, static_cast<uint16_t>(status->BusAddress), &module->AddressList(), images.EEpromFile(),
          images.EEpromDevice(), *batch, false, OnlyChanges, 16, GetModuleAddressShift(mi->ProductID, true));
      // Refreshed before the test for an empty batch, so the flag is also right for a module that
      // needs no transfer.
      mi->Changed = TNXEepromParser::EepromsAreDifferent(&module->AddressList(), images.EEpromFile(),
                                                         images.EEpromDevice(), 16);
      if (batch->InMsgList.Count() == 0) continue;
      mi->BusAddress = status->BusAddress;
      auto transfer = std::make_unique<progress::TComTransferInfoList>();
      // After a failed parse the list stays empty, but it is still stored below: batches and
      // transfers share one index and must have equal length.
      if (parsed >= 0) AddComTransferInfo(transfer.get(), mi);
      batches.push_back(std::move(batch));
      transfers.push_back(std::move(transfer));
    }
  }
  if (batches.empty()) return E_FAIL;
  for (size_t i = 0; i < batches.size(); ++i) {
    uint32_t job = JobID;
    // The result of each single message is not looked at; once there is a batch, the call returns
    // 0.
    SiteWriteMessage(fOwner, batches[i].get(), job, true, qdt::kWrite, i + 1 == batches.size(), transfers[i].get(),
                     false, false);
  }
  GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  return 0;
}

bool TQuillorCOMProtocol::AddMasked37Write(TNXBatchMessage& Batch, TPanelInfo* PanelInfo,
                                           const std::vector<uint8_t>& File, const std::vector<uint8_t>& Device,
                                           uint32_t Start, bool Force) const {
  // Compares one 32-byte frame and builds its data and mask side by side. Returns whether a
  // message was added, which Write37All uses to decide on the keypad zone update.
  bool differs = false;
  std::vector<uint8_t> data;
  std::vector<uint8_t> mask;
  for (uint32_t i = Start; i < Start + 32; ++i) {
    // A position past the end of the file image is sent as 0. One missing from either image counts
    // as equal, so it cannot cause a write by itself.
    const uint8_t fb = i < File.size() ? File[i] : 0;
    const bool same = i < File.size() && i < Device.size() ? File[i] == Device[i] : true;
    if (i < File.size() && i < Device.size() && !same) differs = true;
    data.push_back(fb);
    // Each data byte has four mask bytes, lowest first, so 32 bytes need 128. An equal byte gives
    // FF FF FF FF; a differing file byte 0x12 gives 12 00 00 00.
    const uint32_t value = same ? 0xFFFFFFFFu : fb;
    for (int k = 0; k < 4; ++k) mask.push_back(static_cast<uint8_t>(value >> (8 * k)));
  }
  if (!Force && !differs) return false;
  auto write = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
  Std(write.get(), PanelInfo);
  write->EEProm64KChunk = 0;
  write->BlockStart = Start;
  write->SetData(data);
  // A normal write has the panel read first and carries the mask. A forced write sends the frame
  // as it is, equal bytes included.
  if (!Force) {
    write->FlowOptions.Include(TNXMessageFlowOption::moPreemptiveRead);
    write->DataMaskSize = 128;
    write->DataMask.Assign(mask);
  }
  Batch.InMsgList.Add(std::move(write));
  return true;
}

HRESULT TQuillorCOMProtocol::Write37All(TPanelInfo* PanelInfo, uint32_t& JobID, bool ForcePanelWrite) {
  // Set by ResetPanelDataToDefault and used up here, so one reset leads to one forced write.
  if (fPanelForceWrite) {
    fPanelForceWrite = false;
    fPanelForcetoUpdateFileBlockCounter = true;
    ForcePanelWrite = true;
  }
  const panel::TEEpromManager& images = *fPanelRef->EEpromManager();
  const std::vector<uint8_t> f = Bytes(images.EEpromFile());
  const std::vector<uint8_t> d = Bytes(images.EEpromDevice());
  TNXBatchMessage batch;
  bool keypadRunSent = false;
  auto frame = [&](uint32_t start) { return AddMasked37Write(batch, PanelInfo, f, d, start, ForcePanelWrite); };
  // The two runs together cover the addresses 16 to 3567 in frames of 32 bytes.
  for (uint32_t i = 0; i < 79; ++i) frame(16 + 32 * i);
  for (uint32_t i = 0; i < 33; ++i) frame(2512 + 32 * i);
  for (uint32_t i = 0; i < 8; ++i)
    if (frame(kYKeypadZoneRun + 32 * i)) keypadRunSent = true;
  // The update goes into the same batch behind the keypad zone frames, and is left out when none
  // of them was sent.
  if (keypadRunSent) {
    auto update = std::make_unique<TNXPID0004_UpdateBusKeypadZoneMessage>();
    Std(update.get(), PanelInfo);
    batch.InMsgList.Add(std::move(update));
  }
  for (uint32_t a : {4056u, 4240u, 4256u}) frame(a);
  // This run starts one byte lower than the one that is read: its last frame covers 8159 to 8190.
  for (uint32_t i = 0; i < 11; ++i) frame(7839 + 32 * i);
  if (fPanelSupportsCustomZones) frame(3634);
  // Nothing differs from the device, so the file image is stored and saved without a transfer. The
  // caller sees E_FAIL although the save was made.
  if (batch.InMsgList.Count() == 0) {
    StoreImageRecord(panel::TDataType::dtFile);
    SaveAndFill(PanelInfo);
    return E_FAIL;
  }
  // Placed after all the writes. Process37Write takes the reply to this message as a success of
  // its own.
  auto action = std::make_unique<TNXPID0004_BusActionMessage>();
  Std(action.get(), PanelInfo);
  action->BusAction = 128;
  batch.InMsgList.Add(std::move(action));
  NXPanelReadGlobalChangeBlockCounter(PanelInfo, JobID, &batch, true, false);
  QueueProgramming(PanelInfo, batch, JobID, qdt::kWrite, true, -1);
  GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  return 0;
}

HRESULT TQuillorCOMProtocol::NXPanelWriteAllData(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges,
                                                 panel::TSRecordTypeList* RTL, bool DoGetNextJobIDNumber, bool,
                                                 bool ForcePanelWrite, bool, bool) {
  if (!PanelInfo || !fPanelRef || !fPanelRef->EEpromManager()) return E_FAIL;
  // The ID is settled before the families part, so neither of the two write routines has to make
  // one.
  if (DoGetNextJobIDNumber || JobID == 0) JobID = NewJobID();
  if (!IsVariable()) return Write37All(PanelInfo, JobID, ForcePanelWrite);
  // The pending reset is used up by this write. The second flag stays set until
  // ProcessVariableWrite has gone through the replies.
  if (ForcePanelWrite || fResetPanelToDefault) {
    fResetPanelToDefault = false;
    fPanelForcetoUpdateFileBlockCounter = true;
  }
  return WriteVariableAll(PanelInfo, JobID, OnlyChanges, RTL);
}

// Writes groups without comparing images, so the chosen ranges are sent in full. As with the
// reads, an unknown single group is an error and unknown groups in a list are passed over.
HRESULT TQuillorCOMProtocol::WriteGroups(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                         const std::vector<uint32_t>& Groups, bool Single) {
  if (!PanelInfo || !fPanelRef || !fPanelRef->TransferGroupAddressList() || !fPanelRef->EEpromManager())
    return E_FAIL;
  panel::TPanelGroupAddressList& table = *fPanelRef->TransferGroupAddressList();
  if (!IsVariable()) fPanelForceWrite = false;
  if (Single && !table.Exists(GroupAddressID)) return E_FAIL;
  TNXBatchMessage batch;
  IEngineSiteManager& sm = GetSiteManager();
  if (IsVariable()) {
    // Shared by all groups of this call, so label numbering continues from one group to the next.
    int32_t counters[5] = {0, 0, 0, 0, 0};
    for (uint32_t g : Groups)
      if (const panel::TPanelAddressList* list = table.Exists(g))
        AddVariableWriteGroup(batch, PanelInfo, *list, counters, false);
    fResetPanelToDefault = false;
    // Returning here leaves JobID untouched, because a new ID is taken only when there is
    // something to send.
    if (batch.InMsgList.Count() == 0) return E_FAIL;
    if (JobID == 0) JobID = NewJobID();
    NXPanelReadGlobalChangeBlockCounter(PanelInfo, JobID, &batch, true, false);
    // As with reading, these two zone groups are followed by the zone transmitters' areas, so the
    // panel's batch is not marked as the last.
    const bool zones = GroupAddressID == 48 || GroupAddressID == 49;
    QueueProgramming(PanelInfo, batch, JobID, qdt::kWrite, !zones, static_cast<int32_t>(GroupAddressID));
    if (zones) NXModuleWriteDataForZoneTxSerialNo(PanelInfo, JobID);
    sm.NXEndOfJob(PanelInfo, JobID);
    return 0;
  }
  const panel::TDSMemoryStream& file = fPanelRef->EEpromManager()->EEpromFile();
  bool keypad = false;
  for (uint32_t g : Groups) {
    const panel::TPanelAddressList* list = table.Exists(g);
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      const panel::TPanelAddressRange* r = list->GetItem(i);
      if (r->EndAdd < r->StartAdd) continue;
      // Whole blocks of 32 again: 3937 to 4027 gives 90 / 32 + 1 = 3 blocks, at 3937, 3969 and
      // 4001.
      for (uint32_t k = 0; k <= (r->EndAdd - r->StartAdd) / 32; ++k) {
        auto write = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
        Std(write.get(), PanelInfo);
        write->EEProm64KChunk = 0;
        write->BlockStart = r->StartAdd + 32 * k;
        write->SetData(Slice(file, write->BlockStart, 32));
        write->FlowOptions.Include(TNXMessageFlowOption::moPreemptiveRead);
        write->DataMaskSize = 128;
        // All zeros, where AddMasked37Write puts FF over equal bytes: no byte of the block is
        // singled out as unchanged.
        write->DataMask.Assign(std::vector<uint8_t>(128, 0));
        batch.InMsgList.Add(std::move(write));
        // The range that starts at 3937 holds the keypad zones, so writing it calls for the update
        // message below.
        if (r->StartAdd == 3937) keypad = true;
      }
    }
  }
  if (keypad) {
    auto update = std::make_unique<TNXPID0004_UpdateBusKeypadZoneMessage>();
    Std(update.get(), PanelInfo);
    batch.InMsgList.Add(std::move(update));
  }
  // With no message to send the file image is stored and saved, and the call counts as a success,
  // unlike in Write37All.
  if (batch.InMsgList.Count() == 0) {
    StoreImageRecord(panel::TDataType::dtFile);
    SaveAndFill(PanelInfo);
    return 0;
  }
  if (JobID == 0) JobID = NewJobID();
  auto action = std::make_unique<TNXPID0004_BusActionMessage>();
  Std(action.get(), PanelInfo);
  action->BusAction = 128;
  batch.InMsgList.Add(std::move(action));
  NXPanelReadGlobalChangeBlockCounter(PanelInfo, JobID, &batch, true, false);
  QueueProgramming(PanelInfo, batch, JobID, qdt::kWrite, true, static_cast<int32_t>(GroupAddressID));
  sm.NXEndOfJob(PanelInfo, JobID);
  return 0;
}

HRESULT TQuillorCOMProtocol::NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) {
  return WriteGroups(PanelInfo, JobID, GroupAddressID, {GroupAddressID}, true);
}

HRESULT TQuillorCOMProtocol::NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                                   uint32_t GroupItemID) {
  return NXPanelWriteDataGroup(PanelInfo, JobID, GroupAddressID + GroupItemID);
}

HRESULT TQuillorCOMProtocol::NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                                   foundation::TIntegerList* GroupItemIDList) {
  if (!GroupItemIDList) return E_FAIL;
  // The base address picks the progress item and the zone handling, while the sums decide what is
  // written.
  return WriteGroups(PanelInfo, JobID, GroupAddressID, ItemGroups(GroupAddressID, *GroupItemIDList), false);
}

// Takes four bytes at Address: the first two become Password1 and the next two Password2, as four
// characters each. Without an account, or with an image too short, nothing changes.
void TQuillorCOMProtocol::TakePasswords(const std::vector<uint8_t>& Image, uint32_t Address, bool ZeroBlankSwap) {
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  if (!account || Image.size() < size_t{Address} + 4) return;
  auto text = [&](size_t at) {
    std::string s = HexDigits(Image[at], Image[at + 1]);
    // In this form a digit 0 stands for a blank and A for zero, so the bytes 0x1A and 0x20 read
    // "1A20" and become "102 ". Both replacements are made in one step, so a new '0' is not turned
    // into a blank.
    if (ZeroBlankSwap)
      for (char& c : s) c = c == '0' ? ' ' : (c == 'A' ? '0' : c);
    return s;
  };
  account->Password1 = text(Address);
  account->Password2 = text(Address + 2);
  IEngineSiteManager& sm = GetSiteManager();
  // The account already holds the new values when the event and the change notice go out.
  sm.RaiseUpdateAccountPanelIDPCPsswdAfterWrite(account->ItemNo, account->Password1, account->Password2);
  sm.AccountChanged(account);
}

HRESULT TQuillorCOMProtocol::NXProcess_PanelWriteBatch(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg || !Info() || !fPanelRef || !fPanelRef->EEpromManager()) return E_FAIL;
  return IsVariable() ? ProcessVariableWrite(JobID, *BatchMsg) : Process37Write(JobID, *BatchMsg);
}

// Takes the write replies into the device image, since the panel now holds those bytes. The file
// image needs no change: it is where the data came from.
HRESULT TQuillorCOMProtocol::ProcessVariableWrite(uint32_t JobID, TNXBatchMessage& Batch) {
  // WriteVariableAll sets this tag on its module batches, which arrive here along with the panel's
  // own.
  if (Batch.Tag == static_cast<int32_t>(qdt::kModuleWrite)) return NXProcess_ModuleRawWriteMessage(JobID, &Batch);
  TPanelInfo* info = Info();
  panel::TEEpromManager& images = *fPanelRef->EEpromManager();
  panel::TDSMemoryStream& device = images.EEpromDevice();
  // Replies are bounded by the real size of the device image as well as by the size of the class's
  // image, whichever is smaller.
  const uint64_t limit = std::min<uint64_t>(kOlaImageSize, static_cast<uint64_t>(device.Size()));
  HRESULT result = E_FAIL;
  TNXCustomMessageList& out = Batch.OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    TNXCustomMessage* reply = out.GetItems(i);
    if (auto* counters = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(reply)) {
      // The tag tells the counter handler that these counters follow a write of our own. A counter
      // reply alone does not make the batch a success.
      counters->Tag = kCountersAfterOwnWrite;
      NXProcess_BlockCounter(JobID, counters, qdt::kBlockCounter);
      continue;
    }
    if (!reply || IsFailure(*reply)) continue;
    std::vector<uint8_t> data;
    if (auto* write = dynamic_cast<TNXPID0004_WriteCPProgrammingMessage*>(reply)) {
      write->GetData(data);
      const uint64_t start = write->BlockStart;
      if (!data.empty() && start + data.size() <= limit) {
        Put(device, start, data);
        // The password is taken when the block covers all four bytes. A block of 64 at 14720 ends
        // at 14784 and does; one that starts at 14778 does not.
        if (start <= kOlaPCPassword && start + data.size() >= kOlaPCPassword + 4)
          TakePasswords(Bytes(device), kOlaPCPassword, false);
      }
      result = 0;
    } else if (auto* label = dynamic_cast<TNXPID0004_BroadcastLabelsMessage*>(reply)) {
      label->GetData(data);
      if (uint64_t{label->BlockStart} + data.size() <= limit) Put(device, label->BlockStart, data);
      result = 0;
    } else if (auto* user = dynamic_cast<TNXPID0004_UserProgrammingMessage*>(reply)) {
      user->GetData(data);
      // A user is taken only when the reply holds its 15 bytes and its addresses lie in the
      // image: the count alone is not trusted.
      for (size_t k = 0; k < user->Count && data.size() >= 15 * (k + 1); ++k) {
        const uint64_t u = static_cast<uint64_t>(user->StartAt) + k;
        // The first user whose addresses do not fit ends the loop; the users stored before it
        // stay.
        if (user->StartAt < 0 || kOlaUserOptions + 10 * u + 10 > limit || kOlaUserCards + 4 * u + 4 > limit) break;
        // For the second user in a message the options are bytes 15 to 24 and the card 25 to 28.
        // Byte 29 is not stored, because cards lie four bytes apart and it would fall on the next
        // user's card.
        Put(device, kOlaUserOptions + 10 * u, std::vector<uint8_t>(data.begin() + 15 * k, data.begin() + 15 * k + 10));
        Put(device, kOlaUserCards + 4 * u,
            std::vector<uint8_t>(data.begin() + 15 * k + 10, data.begin() + 15 * k + 14));
      }
      result = 0;
    }
  }
  // Cleared ahead of the result test, so a failed batch ends the forced update too.
  fPanelForcetoUpdateFileBlockCounter = false;
  if (result < 0) return E_FAIL;
  // Group 0 of the image record takes both images whole and is marked as no longer different.
  if (panel::TDataStreamList* record =
          fPanelRef->DSMan()->GetRecordDSL(TNXOlaClassRecordTypeParser::kRecordType, 0)) {
    for (int i = 0; i < record->Count(); ++i) {
      panel::TDataStream* ds = record->Items(i);
      if (ds->GroupID != 0) continue;
      ds->EepromData()->SetFileEeprom(Bytes(images.EEpromFile()));
      ds->EepromData()->SetDeviceEeprom(Bytes(device));
      ds->EepromData()->EepromAreDifferent = false;
    }
  }
  IEngineSiteManager& sm = GetSiteManager();
  sm.DBSavePanel(fOwner ? fOwner->Account() : nullptr, info, fPanelRef, false, false);
  sm.RaiseReloadEeproms(fPanelRef->PanelGUID(), images.EEpromFile(), device);
  sm.RaiseWriteJobCompleted(JobID);
  sm.RaisePanelUpdate(info);
  return 0;
}

// Here a written block goes into the file image as well as the device image, so both agree on
// those bytes afterwards. The counter replies are held back until the record is up to date.
HRESULT TQuillorCOMProtocol::Process37Write(uint32_t JobID, TNXBatchMessage& Batch) {
  TPanelInfo* info = Info();
  panel::TEEpromManager& images = *fPanelRef->EEpromManager();
  panel::TDSMemoryStream& device = images.EEpromDevice();
  panel::TDSMemoryStream& file = images.EEpromFile();
  // Each block is written to both images, so the shorter one sets the bound.
  const uint64_t limit = std::min(static_cast<uint64_t>(device.Size()), static_cast<uint64_t>(file.Size()));
  HRESULT result = E_FAIL;
  TNXCustomMessageList& out = Batch.OutMsgList;
  // The counter replies are taken once the written bytes are in the image record, whose last
  // byte they update.
  std::vector<TNXPID0004_GetAllBlockCounters*> counterReplies;
  for (int i = 0; i < out.Count(); ++i) {
    TNXCustomMessage* reply = out.GetItems(i);
    if (auto* counters = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(reply)) {
      counterReplies.push_back(counters);
      continue;
    }
    // The reply to the closing bus action is enough for success, even if no write reply was
    // usable.
    if (dynamic_cast<TNXPID0004_BusActionMessage*>(reply)) {
      result = 0;
      continue;
    }
    auto* write = dynamic_cast<TNXPID0004_WriteCPProgrammingMessage*>(reply);
    if (!write || IsFailure(*write)) continue;
    std::vector<uint8_t> data;
    write->GetData(data);
    const uint64_t start = write->BlockStart;
    if (data.empty() || start + data.size() > limit) continue;
    Put(file, start, data);
    Put(device, start, data);
    // The panel ID bytes are taken from the updated device image, in the form with blanks and
    // zeros exchanged.
    if (start <= kYPanelId && start + data.size() >= kYPanelId + 4) TakePasswords(Bytes(device), kYPanelId, true);
    result = 0;
  }
  auto takeCounters = [&] {
    for (TNXPID0004_GetAllBlockCounters* counters : counterReplies) {
      counters->Tag = kCountersAfterOwnWrite;
      NXProcess_BlockCounter(JobID, counters, qdt::kBlockCounter);
    }
  };
  // The counters are taken on this path too, although nothing is stored or announced.
  if (result < 0) {
    takeCounters();
    return E_FAIL;
  }
  if (panel::TDataStreamList* record = fPanelRef->DSMan()->GetRecordDSL(TNXYClassRecordTypeParser::kRecordType, 0)) {
    for (int i = 0; i < record->Count(); ++i) {
      panel::TDataStream* ds = record->Items(i);
      if (ds->GroupID != 0) continue;
      panel::TEepromData* e = ds->EepromData();
      // The record's counter byte is the counters' own: the written bytes go around it.
      std::vector<uint8_t> f = Bytes(file), d = Bytes(device);
      const std::vector<uint8_t> oldF = Bytes(e->FileData()), oldD = Bytes(e->DeviceData());
      // The old last byte is kept when the sizes match, so putting in the whole image does not
      // undo the record's counter. With another size there is no matching byte to keep.
      if (!f.empty() && oldF.size() == f.size()) f.back() = oldF.back();
      if (!d.empty() && oldD.size() == d.size()) d.back() = oldD.back();
      e->SetFileEeprom(f);
      e->SetDeviceEeprom(d);
      e->EepromAreDifferent = false;
    }
  }
  // Comes after the images are set and before the save, so the save includes what the counters
  // changed.
  takeCounters();
  SaveAndFill(info);
  IEngineSiteManager& sm = GetSiteManager();
  sm.RaiseReloadEeproms(fPanelRef->PanelGUID(), file, device);
  sm.RaiseWriteJobCompleted(JobID);
  return 0;
}

// Single write replies need no work of their own here; the batch handler stores what was written.
HRESULT TQuillorCOMProtocol::NXProcess_RecordWriteMessage(uint32_t, TNXCustomMessage*) { return 0; }

HRESULT TQuillorCOMProtocol::NXPanelWriteAllProgramming(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                        bool DoGetNextJobIDNumber, bool) {
  if (!PanelInfo) return E_FAIL;
  // A zero ID without the request is not lost: NXPanelWriteAllData takes a new one when it finds
  // zero.
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  if (!IsVariable()) {
    // This class compares images instead of record types, so it needs no list. The forced write
    // sends all frames.
    const HRESULT r = NXPanelWriteAllData(PanelInfo, JobID, false, nullptr, false, true, true, false, false);
    PanelInfo->SystemConnectionOption = TSystemConnectionOption::co_StandardConnection;
    return r;
  }
  auto* ola = Ola150(fPanelRef);
  if (!ola) {
    PanelInfo->SystemConnectionOption = TSystemConnectionOption::co_StandardConnection;
    return E_FAIL;
  }
  panel::TSRecordTypeList rtl;
  // OnlyChanges is false, so the list is prepared for a full write whether or not records differ.
  if (TNXOlaClassRecordTypeParser().PrepareWriteDataEx(&ola->OLA_PseudoRecordTypeList(), &rtl, false,
                                                       static_cast<int32_t>(PanelInfo->ProductID)) < 0)
    return E_FAIL;
  return NXPanelWriteAllData(PanelInfo, JobID, false, &rtl, false, true, true, false, false);
}

HRESULT TQuillorCOMProtocol::NXPanelRecoverProgramming(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                       bool DoGetNextJobIDNumber) {
  if (!PanelInfo) return E_FAIL;
  const HRESULT r = NXPanelWriteAllProgramming(PanelInfo, JobID, DoGetNextJobIDNumber, true);
  // Set here again because the variable panels' normal path above does not set the connection
  // option back itself.
  PanelInfo->SystemConnectionOption = TSystemConnectionOption::co_StandardConnection;
  return r;
}

// ---- Defaults ----------------------------------------------------------------------------

namespace {

// Every (record type, record, group) of the store, taken before any of them is written.
struct TGroupKey {
  uint32_t RecordType, RecordNo, GroupID;
};

// The keys are plain numbers, not pointers into the store, so they stay usable while the callers'
// loops write the records.
std::vector<TGroupKey> AllGroups(panel::TDataStreamManager& DSM) {
  std::vector<TGroupKey> keys;
  panel::TRecordTypeGroupList& rtg = DSM.RTGList();
  for (int t = 0; t < rtg.Count(); ++t) {
    panel::TRecordTypeList* type = rtg.Items(t);
    for (int r = 0; r < type->Count(); ++r) {
      panel::TDataStreamList* record = type->Items(r);
      for (int g = 0; g < record->Count(); ++g)
        keys.push_back({static_cast<uint32_t>(type->RecordType), static_cast<uint32_t>(record->RecordNo),
                        static_cast<uint32_t>(record->Items(g)->GroupID)});
    }
  }
  return keys;
}

}  // namespace

// Puts the defaults into the file data of each group and leaves the device data alone. Nothing is
// sent: the flag set at the end makes the next write a full one.
HRESULT TQuillorCOMProtocol::ResetPanelDataToDefault(TPanelInfo* PanelInfo) {
  if (!PanelInfo || !fPanelRef || !fPanelRef->DSMan()) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  sm.ShowResetWait(fOwner ? fOwner->Account() : nullptr);
  panel::TDataStreamManager& dsm = *fPanelRef->DSMan();
  auto* vu = dynamic_cast<panel::TVentrimaPanel_VU*>(fPanelRef);
  auto* wq = dynamic_cast<panel::TWQ_RT_BasePanel*>(fPanelRef);
  // A copy taken before the loop, so the bytes kept below come from one unchanged image.
  const std::vector<uint8_t> device =
      fPanelRef->EEpromManager() ? Bytes(fPanelRef->EEpromManager()->EEpromDevice()) : std::vector<uint8_t>{};
  for (const TGroupKey& k : AllGroups(dsm)) {
    // The group length depends on the record type alone for the variable panels, and on the group
    // number too for the 37-byte class.
    const uint32_t length =
        IsVariable() ? panel::GetOLAGroupIDLength(k.RecordType) : panel::GetYClassGroupIDLength(k.RecordType, k.GroupID);
    panel::TDynArray defaults;
    dsm.GetRecordDefault(k.RecordType, k.RecordNo, k.GroupID, defaults, length);
    if (vu) {
      vu->SetFileOnly(true);
      vu->SetDefaultLoaded(false);
    } else if (wq) {
      wq->SetFileOnly(true);
      wq->SetDefaultLoaded(false);
    }
    if (!IsVariable() && k.RecordType == static_cast<uint32_t>(TNXYClassRecordTypeParser::kRecordType) &&
        !defaults.empty()) {
      // The panel's global counter and its keypad zones stay as the panel has them.
      if (!device.empty() && device.size() == defaults.size()) defaults.back() = device.back();
      // Both ends are included, 91 bytes in all, and the size tests stop the copy early when
      // either image is shorter.
      for (size_t i = 3937; i <= 4027 && i < defaults.size() && i < device.size(); ++i) defaults[i] = device[i];
    }
    dsm.SetRecord(k.RecordType, k.RecordNo, k.GroupID, defaults, panel::TDataType::dtFile);
  }
  if (IsVariable()) {
    if (auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA*>(fPanelRef)) {
      // At most eight zones: a panel with 6 zones gets inputs 1 to 6, each under the panel's own
      // serial number. This runs after the loop, which would otherwise overwrite it with the
      // defaults.
      const int32_t zones = std::min(fPanelRef->ZoneCount(), 8);
      for (int32_t z = 1; z <= zones; ++z) {
        ola->SetZoneSerialNo(static_cast<uint32_t>(z), fPanelRef->PanelSerialNo());
        ola->SetZoneInputNo(static_cast<uint32_t>(z), z);
      }
    }
  }
  sm.FillPanelProgramming(PanelInfo);
  // Each family has its own flag for this; the next write uses it up, and reading the panel
  // cancels it.
  if (IsVariable())
    fResetPanelToDefault = true;
  else
    fPanelForceWrite = true;
  sm.HideResetWait();
  return 0;
}

// The reverse of ResetPanelDataToDefault: the device data is set to the defaults and the file data
// stays, for the panel's records and for the modules.
HRESULT TQuillorCOMProtocol::ResetAllDevicesDataToDefault(TPanelInfo* PanelInfo) {
  if (!PanelInfo || !fPanelRef || !fPanelRef->DSMan()) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  for (int i = 0; i < PanelInfo->ModuleInfoList.Count(); ++i) {
    panel::TModuleInfo* mi = PanelInfo->ModuleInfoList.GetItems(i);
    if (!mi) continue;
    panel::TPanelModule* module = mi->LinkedModule();
    // The module already linked to the info is preferred; the database is asked when there is
    // none, and a module found in neither place is passed over.
    if (!module) module = sm.DBGetPanelModule(account, mi);
    if (!module) continue;
    panel::TDSMemoryStream defaults;
    sm.GetModuleDefaultEEprom(module, defaults);
    panel::TEEpromManager& images = module->EepromManager();
    // An empty default image leaves the module's device image as it is, and the comparison below
    // still runs.
    if (defaults.Size() > 0) images.EEpromDevice().CopyContent(defaults);
    // Worked out after the device image was replaced, so the flag shows whether the module's
    // programming differs from the defaults.
    mi->Changed = TNXEepromParser::EepromsAreDifferent(&module->AddressList(), images.EEpromFile(),
                                                       images.EEpromDevice(), 16);
    sm.NotifyModuleInfoDataChanged(PanelInfo, mi);
  }
  panel::TDataStreamManager& dsm = *fPanelRef->DSMan();
  for (const TGroupKey& k : AllGroups(dsm)) {
    const uint32_t length =
        IsVariable() ? panel::GetOLAGroupIDLength(k.RecordType) : panel::GetYClassGroupIDLength(k.RecordType, k.GroupID);
    panel::TDynArray defaults;
    dsm.GetRecordDefault(k.RecordType, k.RecordNo, k.GroupID, defaults, length);
    // Storing to the device data alone keeps the programming done offline.
    dsm.SetRecord(k.RecordType, k.RecordNo, k.GroupID, defaults, panel::TDataType::dtDeviceOnly);
  }
  sm.RaiseResetAllDevicesDataToDefault(account);
  return 0;
}

}  // namespace comm
