/*
 * Moves panel programming between EEPROM images, wire streams and the lists of records to read or
 * write. Each group keeps a file image, from which write entries are taken, and a device image,
 * against which it is compared; EepromAreDifferent carries the result to the changes-only paths.
 * The YClass and LP896 parsers share a base that asks them for lengths, record limits and
 * comparison rules. The OLA parser instead uses numbered counter groups over address ranges: a
 * changed counter leads, through a pseudo record tree, to the groups to read again.
 */
#include "comm/parsers/eeprom_image_parsers.h"

#include <algorithm>
#include <vector>

#include "comm/parsers/parser_images.h"
#include "common/records/text_routines.h"
#include "panel/record_types.h"

namespace comm {

using foundation::E_FAIL;
using panel::TAddressRange;
using panel::TDataStream;
using panel::TDataStreamList;
using panel::TDSMemoryStream;
using panel::TRecordTypeGroupList;
using panel::TSOperation;
using namespace parser_images;

namespace {

constexpr auto kSoftwareGroupBase = static_cast<int32_t>(panel::kSoftwareRecordBase);
constexpr uint32_t kSingleImageSize = 8192;
constexpr uint32_t kOlaSecondCounterBase = 86416;  // 0x15190: where counters 161-208 begin
constexpr int64_t kTransferTableSize = 131072;

// The group's address range, none asked into being.
const TAddressRange* FindRange(const TDataStream& Group) {
  for (const auto& item : Group.List())
    if (const auto* range = dynamic_cast<const TAddressRange*>(item.get())) return range;
  return nullptr;
}

// Low byte first, and just the lower 16 bits of the value: 8192 goes out as 00 20. Callers have to
// limit larger values themselves, as the entry length below does with 0xFFFF.
void PutLe16(TDSMemoryStream& MS, uint32_t Value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)};
  MS.Write(bytes, 2);
}

// A read reply's block into group 0 of the record: the bytes at the reply's start address in
// the device and the file image, when the block lies within the device image.
bool TakeImageBlock(TDataStreamList& DSL, uint32_t ImageSize,
                    const netmsg::TNXPID0004_ReadCPProgrammingMessage& Msg) {
  std::vector<uint8_t> data;
  Msg.GetData(data);
  if (data.empty()) return false;
  // The image as it stands, or as it will be made.
  TDataStream* existing = DSL.GetDataStream(0);
  // The limit is the size the image has or would get, and it is checked before GroupOrCreate runs,
  // so a refused reply adds no group. With an 8192-byte image, 192 bytes at 8000 end at 8192 and
  // fit; 193 bytes do not.
  const int64_t imageSize =
      existing ? existing->EepromData()->DeviceData().Size() : static_cast<int64_t>(ImageSize);
  // Worked out in 64 bits, so that a large start address plus the length cannot wrap round and
  // pass the check.
  const int64_t start = Msg.BlockStart;
  const int64_t end = start + static_cast<int64_t>(data.size());
  if (end > imageSize) {
    foundation::DebugOutput("EEPROM image reply at " + std::to_string(start) + " of " + std::to_string(data.size()) +
                            " bytes lies past the image of " + std::to_string(imageSize) + " bytes: skipped");
    return false;
  }
  panel::TEepromData* e = GroupOrCreate(DSL, 0, ImageSize)->EepromData();
  TDSMemoryStream& device = e->DeviceData();
  TDSMemoryStream& file = e->FileData();
  // The file image may be shorter than the device image, or still empty. It is grown first because
  // the copy below writes at the same offset in both without a check of its own.
  if (file.Size() < device.Size()) ResizeImage(file, device.Size());
  std::copy(data.begin(), data.end(), device.Memory() + start);
  std::copy(data.begin(), data.end(), file.Memory() + start);
  e->EepromAreDifferent = false;
  return true;
}

// The read request of a single-image family: its one group id, the record type's own.
bool WriteImageGroupID(const TNXRecordTypeParser& Parser, TDSMemoryStream* MS, int32_t RecordType,
                       int32_t ImageRecordType, const foundation::TIntegerList* GroupIDList) {
  // The stream is emptied before the record type is tested, so a refusal leaves no old request in
  // it. An id that is in the caller's list is written without asking IsGroupIDTransferable;
  // without a list, or when the id is not in it, that rule decides.
  if (!MS) return false;
  MS->Clear();
  if (RecordType != ImageRecordType) return false;
  const bool listed = GroupIDList && GroupIDList->IndexOf(ImageRecordType) >= 0;
  if (!listed && !Parser.IsGroupIDTransferable(RecordType, ImageRecordType)) return false;
  PutGroupID(*MS, static_cast<uint32_t>(ImageRecordType));
  MS->SetPosition(0);
  return true;
}

// For every 0 in the list: group ids 0 and 1, each when transferable.
bool WriteCounterGroupIDs(const TNXRecordTypeParser& Parser, TDSMemoryStream* MS,
                          const foundation::TIntegerList& GlobalGroupIDList) {
  // Duplicates are kept: with both groups transferable, the list 0, 5, 0 gives the ids 0, 1, 0, 1,
  // as 5 is passed over. A list without a 0 leaves the stream empty and gives false, so the caller
  // knows there is nothing to ask for.
  if (!MS) return false;
  MS->Clear();
  for (int32_t id : GlobalGroupIDList.Values()) {
    if (id != 0) continue;
    for (int32_t g : {0, 1})
      if (Parser.IsGroupIDTransferable(0, g)) PutGroupID(*MS, static_cast<uint32_t>(g));
  }
  MS->SetPosition(0);
  return MS->Size() > 0;
}

}  // namespace

// ---- YClass and LP896 ------------------------------------------------------------------------

void TNXSingleImageRecordTypeParser::CreateAllBlockCounters(TDataStreamList* DSL) const {
  // A record that already has group 0 is left as it is, so images read earlier are not replaced.
  if (!DSL || DSL->GetDataStream(0)) return;
  GroupOrCreate(*DSL, static_cast<uint32_t>(FRecordType), kSingleImageSize);
}

bool TNXSingleImageRecordTypeParser::WriteGroupIDToStream(TDSMemoryStream* MS, int32_t RecordType,
                                                          const foundation::TIntegerList* GroupIDList) const {
  return WriteImageGroupID(*this, MS, RecordType, FRecordType, GroupIDList);
}

bool TNXSingleImageRecordTypeParser::WriteChangedBlockCounterGroupIDToStream(
    TDSMemoryStream* MS, const foundation::TIntegerList& GlobalGroupIDList) const {
  return WriteCounterGroupIDs(*this, MS, GlobalGroupIDList);
}

// Writes one entry per group taken: id and length as 16-bit values, then that many bytes of the
// file image. The device image plays no part in what is sent.
bool TNXSingleImageRecordTypeParser::WriteGroupIDAndDataToStream(int32_t RecordType, TDataStreamList* DSL,
                                                                 TDSMemoryStream* MS, bool OnlyChanges) const {
  if (!DSL || !MS) return false;
  MS->Clear();
  bool any = false;
  for (const auto& group : DSL->List()) {
    const int32_t id = group->GroupID;
    if (id < 0 || id >= kSoftwareGroupBase || !IsGroupIDWritable(RecordType, DSL->RecordNo, id)) continue;
    panel::TEepromData* e = group->EepromData();
    // The flag is used as it stands and not worked out again here. A changes-only write therefore
    // relies on the flag having been brought up to date first, as PrepareWriteData does.
    if (OnlyChanges && !e->EepromAreDifferent) continue;
    const uint32_t defined = GroupLength(RecordType, id);
    if (defined == 0) continue;
    // The shortest of three limits wins: the defined length, the bytes the file image holds and
    // the 16-bit length field. A defined 8192 with a file image of 100 bytes gives an entry of 100
    // bytes. An empty file image still gives an entry, with length 0 and no data.
    const int64_t n = std::min<int64_t>({static_cast<int64_t>(defined), e->FileData().Size(), 0xFFFF});
    PutLe16(*MS, static_cast<uint32_t>(id));
    PutLe16(*MS, static_cast<uint32_t>(n));
    if (n > 0) MS->Write(e->FileData().Memory(), n);
    any = true;
  }
  MS->SetPosition(0);
  return any;
}

// Refreshes the record's Different flag after its groups have changed. A record whose type cannot
// be told is left untouched, whereas an untracked type has its flag cleared, together with that of
// its owner if it has one.
void TNXSingleImageRecordTypeParser::RecomputeRecordDifferent(TDataStreamList& DSL) const {
  const int32_t type = RecordTypeOf(DSL);
  if (type < 0) return;
  if (!RecordTypeTracked(type)) {
    // A record type that is not tracked keeps no different flag.
    DSL.Different = false;
    if (DSL.Owner()) DSL.Owner()->Different = false;
    return;
  }
  RecomputeRecordFlags(DSL, DSL.RecordNo >= LowestRecordNo(type) && DSL.RecordNo <= HighestRecordNo(type),
                       [&](int32_t id) { return IsGroupIDWritable(type, DSL.RecordNo, id); });
}

bool TNXSingleImageRecordTypeParser::UpdateFromReadRecordGroupIDAndDataFromStream(
    TDataStreamList* DSL, const netmsg::TNXPID0004_ReadCPProgrammingMessage& Msg) const {
  if (!DSL || !TakeImageBlock(*DSL, kSingleImageSize, Msg)) return false;
  RecomputeRecordDifferent(*DSL);
  return true;
}

HRESULT TNXSingleImageRecordTypeParser::PrepareReadData(TRecordTypeGroupList* RTGList,
                                                        panel::TSRecordTypeList* RTL) const {
  if (!RTGList || !RTL) return E_FAIL;
  bool added = false;
  for (const auto& rt : RTGList->List()) {
    if (rt->RecordType != FRecordType) continue;
    panel::TSRecordType* entry = RTL->GetRecordType(FRecordType);
    // The entry is marked for reading before any record is accepted, so it can stay in `RTL`
    // without records. The result tells the difference: E_FAIL when no record was listed.
    entry->Operation = TSOperation::opRead;
    for (const auto& rec : rt->List())
      if (rec->RecordNo >= LowestRecordNo(FRecordType) && rec->RecordNo <= HighestRecordNo(FRecordType) &&
          ListRecordRead(*entry, *rec))
        added = true;
  }
  return added ? 0 : E_FAIL;
}

// Walks down through record type, record and group to list what to write. Untracked types, record
// numbers outside their limits and groups that are not writable drop out on the way; E_FAIL means
// that nothing was left to write.
HRESULT TNXSingleImageRecordTypeParser::PrepareWriteData(TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL,
                                                         bool OnlyChanges) const {
  if (!RTGList || !RTL) return E_FAIL;
  bool taken = false;
  for (const auto& rt : RTGList->List()) {
    const int32_t type = rt->RecordType;
    if (type < 0 || type >= kSoftwareGroupBase || !RecordTypeTracked(type)) continue;
    for (const auto& rec : rt->List()) {
      if (rec->RecordNo < LowestRecordNo(type) || rec->RecordNo > HighestRecordNo(type)) continue;
      for (const auto& group : rec->List()) {
        const int32_t id = group->GroupID;
        if (id < 0 || id >= kSoftwareGroupBase || !IsGroupIDWritable(type, rec->RecordNo, id)) continue;
        // Compared afresh from the two images, so an edit made since the last read is noticed and
        // an outdated flag does not decide. It has to come before the flag is read in the next
        // line.
        RecomputeGroupDifferent(*group);
        const bool different = group->EepromData()->EepromAreDifferent;
        if (OnlyChanges && !different) continue;
        ListGroupWrite(*RTL, type, rec->RecordNo, id, different);
        taken = true;
      }
    }
  }
  return taken ? 0 : E_FAIL;
}

HRESULT TNXSingleImageRecordTypeParser::PrepareReadDataFromChangedBlockCounter(const TPanelInfo* PanelInfo,
                                                                               TDataStreamList* DSL,
                                                                               panel::TSRecordTypeList* RTL) const {
  if (!DSL || !RTL) return E_FAIL;
  bool marked = false;
  for (const auto& group : DSL->List())
    if (group->GroupID == 0 && UpdateRTLFromChangeBlockCounter(PanelInfo, FRecordType, group.get(), RTL) == 0)
      marked = true;
  return marked ? 0 : E_FAIL;
}

// Marks record 0 of the record type for reading again when the panel's change counter calls for
// it. E_FAIL covers both missing input and an unchanged counter, so it is an answer here and not
// necessarily an error.
HRESULT TNXSingleImageRecordTypeParser::UpdateRTLFromChangeBlockCounter(const TPanelInfo* PanelInfo,
                                                                        int32_t AffectedRecordType, TDataStream* DS,
                                                                        panel::TSRecordTypeList* RTL) const {
  if (!DS || !RTL) return E_FAIL;
  panel::TEepromData* e = DS->EepromData();
  TDSMemoryStream& device = e->DeviceData();
  TDSMemoryStream& file = e->FileData();
  if (device.Size() == 0) return E_FAIL;
  // Makes the file image at least as long as the device image, because the counter is read at the
  // same index in both.
  if (file.Size() < device.Size()) ResizeImage(file, device.Size());
  // A negative index means that the image has no counter to look at. The record is then marked
  // without a comparison, as it is for early panels.
  const int64_t at = CounterIndex(device.Size());
  if (at >= 0 && !EarlyPanelAlwaysChanged(PanelInfo)) {
    const uint8_t counter = device.Memory()[at];
    // Equal counters mean no change, except when they are 0, which does not count as proof. Device
    // 5 and file 5 end here; 6 and 5 go on to mark the record, and so do 0 and 0.
    if (counter == file.Memory()[at] && counter != 0) return E_FAIL;
  }
  panel::TSRecordType* entry = RTL->GetRecordType(AffectedRecordType);
  entry->Operation = TSOperation::opReadChangedBlockCounter;
  entry->GetRecordNo(0)->Operation = TSOperation::opReadChangedBlockCounter;
  return 0;
}

uint32_t TNXYClassRecordTypeParser::GroupLength(int32_t RecordType, int32_t GroupID) const {
  return panel::GetYClassGroupIDLength(static_cast<uint32_t>(RecordType), static_cast<uint32_t>(GroupID));
}

bool TNXYClassRecordTypeParser::EarlyPanelAlwaysChanged(const TPanelInfo* PanelInfo) const {
  // Without panel information the panel is not treated as early, so its counter is compared as
  // usual.
  return PanelInfo && receiver::IsPanelVersionBelow4144(static_cast<uint16_t>(PanelInfo->ProductID),
                                                               PanelInfo->Version, PanelInfo->Revision);
}

void TNXYClassRecordTypeParser::RecomputeGroupDifferent(TDataStream& Group) const {
  // The last byte is the panel's change counter, not programming.
  panel::TEepromData* e = Group.EepromData();
  const int64_t fileSize = e->FileData().Size();
  const int64_t deviceSize = e->DeviceData().Size();
  // Images that are empty or of unequal size count as not different, so a group of which just one
  // side is known is not offered by a changes-only write. The test also keeps `fileSize - 1` from
  // going negative below.
  if (fileSize == 0 || fileSize != deviceSize) {
    e->EepromAreDifferent = false;
    return;
  }
  // With 8192 bytes on both sides, bytes 0 to 8190 are compared and 8191 is left out.
  e->EepromAreDifferent = !std::equal(e->FileData().Memory(), e->FileData().Memory() + fileSize - 1,
                                      e->DeviceData().Memory());
}

bool TNXYClassRecordTypeParser::RecordTypeTracked(int32_t RecordType) const {
  // The sign is tested before the cast: -1 would otherwise become 4294967295 and be looked up as a
  // record type.
  return RecordType >= 0 && panel::IsYClassRecordTypeTracked(static_cast<uint32_t>(RecordType));
}
int32_t TNXYClassRecordTypeParser::LowestRecordNo(int32_t RecordType) const {
  return panel::GetYClassLowestRecordNo(static_cast<uint32_t>(RecordType));
}
int32_t TNXYClassRecordTypeParser::HighestRecordNo(int32_t RecordType) const {
  return panel::GetYClassHighestRecordNo(static_cast<uint32_t>(RecordType));
}

// Each image's last byte is found from its own size, so images of different lengths are compared
// too. `PanelInfo` has to be there but does not influence the answer.
bool TNXYClassRecordTypeParser::IsBlockCountersAreDifferent(const TPanelInfo* PanelInfo, TDataStreamList* DSL) const {
  if (!PanelInfo || !DSL) return false;
  TDataStream* group = DSL->GetDataStream(0);
  if (!group) return false;
  const panel::TEepromData* e = group->EepromData();
  const int fileLast = ByteAt(e->FileData(), e->FileData().Size() - 1);
  const int deviceLast = ByteAt(e->DeviceData(), e->DeviceData().Size() - 1);
  return fileLast != deviceLast;
}

uint32_t TNXLP896ClassRecordTypeParser::GroupLength(int32_t RecordType, int32_t GroupID) const {
  return panel::GetLP896GroupIDLength(static_cast<uint32_t>(RecordType), static_cast<uint32_t>(GroupID));
}

void TNXLP896ClassRecordTypeParser::RecomputeGroupDifferent(TDataStream& Group) const {
  // Only these windows of the image hold programming.
  static constexpr std::pair<uint32_t, uint32_t> kWindows[] = {{50, 383}, {449, 399}, {852, 132}, {1196, 3}};
  panel::TEepromData* e = Group.EepromData();
  bool different = false;
  // The windows are bytes 50-432, 449-847, 852-983 and 1196-1198. A change at byte 440 falls
  // between two of them and does not count; nor does one at byte 33, the counter that
  // IsBlockCountersAreDifferent reads. One window that differs is enough.
  for (const auto& [offset, length] : kWindows)
    if (!ImagesEqualWithin(e->FileData(), e->DeviceData(), offset, length)) different = true;
  e->EepromAreDifferent = different;
}

bool TNXLP896ClassRecordTypeParser::RecordTypeTracked(int32_t RecordType) const {
  return RecordType >= 0 && panel::IsLP896RecordTypeTracked(static_cast<uint32_t>(RecordType));
}
int32_t TNXLP896ClassRecordTypeParser::LowestRecordNo(int32_t RecordType) const {
  return panel::GetLP896LowestRecordNo(static_cast<uint32_t>(RecordType));
}
int32_t TNXLP896ClassRecordTypeParser::HighestRecordNo(int32_t RecordType) const {
  return panel::GetLP896HighestRecordNo(static_cast<uint32_t>(RecordType));
}

bool TNXLP896ClassRecordTypeParser::IsBlockCountersAreDifferent(TDataStreamList* DSL) const {
  if (!DSL) return false;
  TDataStream* group = DSL->GetDataStream(0);
  if (!group) return false;
  const panel::TEepromData* e = group->EepromData();
  const int64_t size = e->FileData().Size();
  // Index 33 exists from a size of 34 bytes up, and images of different sizes are not compared at
  // all. Both cases answer false, unlike the YClass check, which takes each image at its own
  // length.
  if (size != e->DeviceData().Size() || size <= 33) return false;
  return e->FileData().Memory()[33] != e->DeviceData().Memory()[33];
}

// ---- OLA ---------------------------------------------------------------------------------------

bool TNXOlaClassRecordTypeParser::GetIsWritableDefault(int32_t RecordType, int32_t) {
  return (RecordType >= 30 && RecordType <= 68) || RecordType == kRecordType;
}

bool TNXOlaClassRecordTypeParser::GetRTIsWritableDefault(int32_t RecordType) {
  return (RecordType >= 30 && RecordType <= 67) || RecordType == kRecordType;
}

// `GroupID` must be at least 1, as 0 would wrap to a huge address. The counters lie 256 addresses
// apart in two runs: 1 starts at 0, 2 at 256 and 160 at 40704; 161 opens the second run at 86416,
// which puts 208 at 98448.
uint32_t TNXOlaClassRecordTypeParser::CounterStart(int32_t GroupID) {
  if (GroupID <= 160) return static_cast<uint32_t>(GroupID - 1) * 256;
  return static_cast<uint32_t>(GroupID - 161) * 256 + kOlaSecondCounterBase;
}

// Each counter is a group with a one-byte image and the 256 addresses it watches. The range end is
// inclusive, so counter 2 covers 256 to 511. Running this again sets the same ranges on the groups
// that are already there.
void TNXOlaClassRecordTypeParser::CreateAllBlockCounters(TDataStreamList* DSL) const {
  if (!DSL) return;
  for (int32_t g = 1; g <= kCounterCount; ++g) {
    TDataStream* group = GroupOrCreate(*DSL, static_cast<uint32_t>(g), 1);
    TAddressRange* range = group->AddressRange();
    range->RangeStart = CounterStart(g);
    range->RangeEnd = range->RangeStart + 255;
  }
}

bool TNXOlaClassRecordTypeParser::WriteGroupIDToStream(TDSMemoryStream* MS, int32_t RecordType,
                                                       const foundation::TIntegerList* GroupIDList) const {
  return WriteImageGroupID(*this, MS, RecordType, kRecordType, GroupIDList);
}

bool TNXOlaClassRecordTypeParser::WriteChangedBlockCounterGroupIDToStream(
    TDSMemoryStream* MS, const foundation::TIntegerList& GlobalGroupIDList) const {
  return WriteCounterGroupIDs(*this, MS, GlobalGroupIDList);
}

bool TNXOlaClassRecordTypeParser::WriteGroupIDAndDataToStream(int32_t RecordType, TDataStreamList* DSL,
                                                              const foundation::TIntegerList* GroupIDList,
                                                              TDSMemoryStream* MS, bool OnlyChanges) const {
  if (!DSL || !MS) return false;
  MS->Clear();
  const bool byList = GroupIDList && GroupIDList->Count() > 0;
  bool any = false;
  for (const auto& group : DSL->List()) {
    const int32_t id = group->GroupID;
    if (id < 0 || id >= kSoftwareGroupBase) continue;
    panel::TEepromData* e = group->EepromData();
    // A list with entries decides alone: a listed group is written even when it has not changed,
    // and OnlyChanges has no say. An empty list counts as none.
    if (byList ? GroupIDList->IndexOf(id) < 0 : (OnlyChanges && !e->EepromAreDifferent)) continue;
    const TAddressRange* range = FindRange(*group);
    // The entry's length field is one byte: the range's length is taken in 8 bits.
    const auto rangeLength = static_cast<uint8_t>(range ? range->RangeEnd - range->RangeStart + 1 : 0);
    // A range of 100 to 119 gives 20, and a file image of 12 bytes cuts that to 12. A range of 256
    // addresses becomes 0 in 8 bits, so its group is left out below, as is one without a range.
    const auto n = static_cast<uint8_t>(std::min<int64_t>(rangeLength, e->FileData().Size()));
    if (n == 0) {
      foundation::DebugOutput("record type " + std::to_string(RecordType) + " record " +
                              std::to_string(DSL->RecordNo) + " group " + std::to_string(id) +
                              " has no length to write: left out");
      continue;
    }
    PutEntry(*MS, static_cast<uint32_t>(id), e->FileData().Memory(), n);
    any = true;
  }
  MS->SetPosition(0);
  return any;
}

void TNXOlaClassRecordTypeParser::RecomputeRecordDifferent(TDataStreamList& DSL, int32_t ProductID) const {
  const int32_t type = RecordTypeOf(DSL);
  if (type < 0) return;
  if (!panel::IsOLARecordTypeTracked(static_cast<uint32_t>(type))) {
    DSL.Different = false;
    if (DSL.Owner()) DSL.Owner()->Different = false;
    return;
  }
  const bool inRange = DSL.RecordNo >= panel::GetOLALowestRecordNo(static_cast<uint32_t>(type)) &&
                       DSL.RecordNo <= panel::GetOLAHighestRecordNo(static_cast<uint32_t>(type), ProductID);
  RecomputeRecordFlags(DSL, inRange, [&](int32_t id) {
    return panel::IsOLAGroupIDTracked(static_cast<uint32_t>(type), static_cast<uint32_t>(DSL.RecordNo),
                                      static_cast<uint32_t>(id));
  });
}

bool TNXOlaClassRecordTypeParser::UpdateFromReadRecordGroupIDAndDataFromStream(
    TDataStreamList* DSL, const netmsg::TNXPID0004_ReadCPProgrammingMessage& Msg) const {
  if (!DSL || !TakeImageBlock(*DSL, kImageSize, Msg)) return false;
  // No product id is passed in here, so the highest record number is the one for product 0.
  RecomputeRecordDifferent(*DSL, 0);
  return true;
}

HRESULT TNXOlaClassRecordTypeParser::PrepareReadData(TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL,
                                                     int32_t ProductID) const {
  if (!RTGList || !RTL) return E_FAIL;
  bool added = false;
  for (const auto& rt : RTGList->List()) {
    const int32_t type = rt->RecordType;
    if (type < 0 || !panel::IsOLARecordType(static_cast<uint32_t>(type))) continue;
    panel::TSRecordType* entry = RTL->GetRecordType(type);
    entry->Operation = TSOperation::opRead;
    const int32_t lowest = panel::GetOLALowestRecordNo(static_cast<uint32_t>(type));
    const int32_t highest = panel::GetOLAHighestRecordNo(static_cast<uint32_t>(type), ProductID);
    for (const auto& rec : rt->List())
      if (rec->RecordNo >= lowest && rec->RecordNo <= highest && ListRecordRead(*entry, *rec)) added = true;
  }
  return added ? 0 : E_FAIL;
}

// Serves both write preparations, and `FilterGroups` is the difference. With it, untracked groups
// are dropped and ListGroupWrite makes the entry; without it, every group id from 0 up to the
// software base is a candidate and the entry is made here.
HRESULT TNXOlaClassRecordTypeParser::ListWrites(TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL,
                                                bool OnlyChanges, int32_t ProductID, bool FilterGroups) const {
  if (!RTGList || !RTL) return E_FAIL;
  bool taken = false;
  for (const auto& rt : RTGList->List()) {
    const int32_t type = rt->RecordType;
    if (type < 0 || !panel::IsOLARecordTypeTracked(static_cast<uint32_t>(type))) continue;
    const int32_t lowest = panel::GetOLALowestRecordNo(static_cast<uint32_t>(type));
    const int32_t highest = panel::GetOLAHighestRecordNo(static_cast<uint32_t>(type), ProductID);
    for (const auto& rec : rt->List()) {
      if (rec->RecordNo < lowest || rec->RecordNo > highest) continue;
      for (const auto& group : rec->List()) {
        const int32_t id = group->GroupID;
        if (id < 0 || id >= kSoftwareGroupBase) continue;
        if (FilterGroups && !panel::IsOLAGroupIDTracked(static_cast<uint32_t>(type),
                                                        static_cast<uint32_t>(rec->RecordNo),
                                                        static_cast<uint32_t>(id)))
          continue;
        // The flag is taken as it stands; unlike PrepareWriteData of the single-image parser, this
        // does not compare the images first.
        const bool different = group->EepromData()->EepromAreDifferent;
        if (OnlyChanges && !different) continue;
        if (FilterGroups) {
          ListGroupWrite(*RTL, type, rec->RecordNo, id, different);
          taken = true;
          continue;
        }
        panel::TSRecordType* entry = RTL->GetRecordType(type);
        entry->Operation = TSOperation::opWrite;
        panel::TSRecordNo* rn = entry->GetRecordNo(rec->RecordNo);
        rn->Operation = TSOperation::opWrite;
        rn->Changed = different;
        // A group goes into the list once. Since just a new one counts as taken, a second call on
        // the same lists gives E_FAIL from this branch.
        if (rn->GroupIDList().IndexOf(id) < 0) {
          rn->GroupIDList().Add(id);
          taken = true;
        }
      }
    }
  }
  return taken ? 0 : E_FAIL;
}

HRESULT TNXOlaClassRecordTypeParser::PrepareWriteData(TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL,
                                                      bool OnlyChanges, int32_t ProductID) const {
  return ListWrites(RTGList, RTL, OnlyChanges, ProductID, true);
}

HRESULT TNXOlaClassRecordTypeParser::PrepareWriteDataEx(TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL,
                                                        bool OnlyChanges, int32_t ProductID) const {
  return ListWrites(RTGList, RTL, OnlyChanges, ProductID, false);
}

bool TNXOlaClassRecordTypeParser::IsBlockCountersAreDifferent(TDataStreamList* DSL) const {
  if (!DSL) return false;
  const int32_t count = DSL->Count();
  // One pass over the list: the first group of each number 1 to count decides, as a look-up
  // of each number would find it.
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  for (const auto& group : DSL->List()) {
    const int32_t g = group->GroupID;
    // An id above the number of groups is ignored, as a look-up from 1 to the count would not
    // reach it. With the ids 1, 1 and 2 the second 1 is ignored as well, even if it differs.
    if (g < 1 || g > count || seen[static_cast<size_t>(g)]) continue;
    seen[static_cast<size_t>(g)] = true;
    if (group->EepromData()->EepromAreDifferent) return true;
  }
  return false;
}

void TNXOlaClassRecordTypeParser::UpdateBlockCounters(uint32_t DataBlockStart, uint32_t DataBlockSize,
                                                      TDataStreamList* DSL, TDataStreamList& ResultDSL) const {
  if (!DSL) return;
  const int64_t blockStart = DataBlockStart;
  const int64_t blockEnd = blockStart + DataBlockSize;  // exclusive
  for (const auto& group : DSL->List()) {
    if (group->GroupID < 1 || group->GroupID > kCounterCount) continue;
    const TAddressRange* range = FindRange(*group);
    if (!range) continue;
    const int64_t first = range->RangeStart;
    const int64_t last = range->RangeEnd;
    // Three overlaps are counted: the block lies inside the range, the range's last address lies
    // in the block, the block starts before the range and reaches into it. Several can hold at
    // once. For the range 256-511, a block of 10 bytes at 300 gives 1, and 400 bytes at 200 give
    // 2, as they cover the whole range.
    const int cases = static_cast<int>(blockStart >= first && blockEnd - 1 <= last) +
                      static_cast<int>(last >= blockStart && last < blockEnd) +
                      static_cast<int>(blockStart < first && blockEnd > first);
    if (cases == 0) continue;
    panel::TEepromData* e = group->EepromData();
    CopyImage(e->FileData(), e->DeviceData());
    e->EepromAreDifferent = false;
    // One copy for each overlap counted above, so `ResultDSL` can hold the same counter twice. The
    // copies belong to that list and are separate from the group.
    for (int i = 0; i < cases; ++i) {
      auto copy = std::make_unique<TDataStream>();
      copy->Assign(*group);
      ResultDSL.Add(std::move(copy));
    }
  }
}

HRESULT TNXOlaClassRecordTypeParser::PrepareReadDataFromChangedBlockCounter(TDataStreamList* DSL,
                                                                            panel::TSRecordTypeList* RTL,
                                                                            TRecordTypeGroupList* PseudoRTGList) const {
  if (!DSL || !RTL || !PseudoRTGList) return E_FAIL;
  // These counters do not lead to reading anything again, even when their groups are flagged as
  // different.
  auto excluded = [](int32_t g) {
    return g == 107 || (g >= 115 && g <= 121) || (g >= 145 && g <= 160) || g == 208;
  };
  bool marked = false;
  for (const auto& group : DSL->List()) {
    if (!group->EepromData()->EepromAreDifferent || excluded(group->GroupID)) continue;
    if (UpdateRTLFromChangeBlockCounter(group.get(), RTL, PseudoRTGList) == 0) marked = true;
  }
  return marked ? 0 : E_FAIL;
}

HRESULT TNXOlaClassRecordTypeParser::UpdateRTLFromChangeBlockCounter(TDataStream* DS, panel::TSRecordTypeList* RTL,
                                                                     TRecordTypeGroupList* PseudoRTGList) const {
  if (!DS || !RTL || !PseudoRTGList || DS->EepromData()->DeviceData().Size() == 0) return E_FAIL;
  // The counter's group id is its number, and the pseudo tree tells which groups depend on it. A
  // group there names a low and a high counter, and a match with either is enough.
  const auto counter = static_cast<uint32_t>(DS->GroupID);
  bool listed = false;
  for (const auto& rt : PseudoRTGList->List()) {
    for (const auto& rec : rt->List()) {
      for (const auto& group : rec->List()) {
        const TAddressRange* range = FindRange(*group);
        if (!range || (range->LoBlockCounterId != counter && range->HiBlockCounterId != counter)) continue;
        panel::TSRecordType* entry = RTL->GetRecordType(rt->RecordType);
        entry->Operation = TSOperation::opReadChangedBlockCounter;
        panel::TSRecordNo* rn = entry->GetRecordNo(rec->RecordNo);
        rn->Operation = TSOperation::opReadChangedBlockCounter;
        rn->Changed = true;
        // For a group under counters 3 and 4, counter 3 lists it and succeeds; counter 4 then
        // finds it there and, with nothing else to add, gives E_FAIL.
        // PrepareReadDataFromChangedBlockCounter keeps the first success.
        if (rn->GroupIDList().IndexOf(group->GroupID) < 0) {
          rn->GroupIDList().Add(group->GroupID);
          listed = true;
        }
      }
    }
  }
  return listed ? 0 : E_FAIL;
}

HRESULT TNXOlaClassRecordTypeParser::UpdateDSEEpromAreDifferentFromAddressRange(TRecordTypeGroupList* PseudoRTGList,
                                                                               uint32_t BlockStart, uint32_t BlockEnd,
                                                                               bool Value) const {
  if (!PseudoRTGList) return E_FAIL;
  bool set = false;
  for (const auto& rt : PseudoRTGList->List())
    for (const auto& rec : rt->List())
      for (const auto& group : rec->List()) {
        const TAddressRange* range = FindRange(*group);
        // Both bounds are inclusive and a range must lie wholly between them. For the block
        // 100-199, the range 120-199 gets the new value and 190-210 keeps its own.
        if (!range || range->RangeStart < BlockStart || range->RangeEnd > BlockEnd) continue;
        group->EepromData()->EepromAreDifferent = Value;
        set = true;
      }
  return set ? 0 : E_FAIL;
}

// Fills LabelType and MsgID of `DataRange`, also when the answer is false: such a range is left
// with type 0 and the record number less one. RangeStart must be set beforehand, as several types
// take the number from it.
bool TNXOlaClassRecordTypeParser::IsRecordLabelOrUserProg(int32_t RecordType, int32_t TSRecordNo, int32_t FGID,
                                                          TAddressRange& DataRange) {
  DataRange.MsgID = TSRecordNo - 1;
  DataRange.LabelType = 0;
  const uint32_t start = DataRange.RangeStart;
  // The differences are unsigned and divided by shifting, as the panel numbers its labels.
  auto id = [&](uint32_t base) { return static_cast<int32_t>((start - base) >> 4); };
  switch (RecordType) {
    case 31:
      DataRange.LabelType = 2;
      // Labels are 16 addresses apart, in two runs numbered on without a gap: 1072 gives 0, 1088
      // gives 1, and 2607, the last address of the first run, gives 95. The second run starts at
      // 25335 with 96.
      DataRange.MsgID = start >= 2608 ? id(25335) + 96 : id(1072);
      return true;
    case 37:
      DataRange.LabelType = 6;
      return true;
    case 40:
      DataRange.LabelType = 3;
      DataRange.MsgID = id(13404);
      return true;
    case 52:
      DataRange.LabelType = 4;
      return true;
    case 59:
      DataRange.LabelType = 1;
      // Again two runs: 15943 gives 0 and 20038 gives 255, and the second run goes on at 86416
      // with 256.
      DataRange.MsgID = start > 20038 ? id(kOlaSecondCounterBase) + 256 : id(15943);
      return true;
    case 60:
      if (FGID != 0) return false;
      DataRange.LabelType = 5;
      DataRange.MsgID = id(20039);
      return true;
    default:
      return false;
  }
}

// Works in two passes. The selected groups are first spread over a table with one entry per
// address; the table is then read from the start and neighbouring addresses are joined into
// ranges. Overlapping or unordered groups thus end up as ordered ranges that do not overlap.
HRESULT TNXOlaClassRecordTypeParser::FillTransferAddresslistFromDS(TRecordTypeGroupList* PseudoRecordTypeList,
                                                                   panel::TSRecordTypeList* RTL,
                                                                   panel::TPanelGroupAddressList& TransferAddressListGroup,
                                                                   bool WriteOperation) const {
  if (!PseudoRecordTypeList || !RTL) return E_FAIL;
  struct TEntry {
    int32_t labelType = 0;
    int32_t msgID = 0;
    uint32_t used = 0;
  };
  std::vector<TEntry> table(static_cast<size_t>(kTransferTableSize));
  for (int i = 0; i < RTL->Count(); ++i) {
    const auto* entry = dynamic_cast<const panel::TSRecordType*>(RTL->GetItems(i));
    if (!entry) continue;
    const panel::TRecordTypeList* pseudoType = nullptr;
    for (const auto& rt : PseudoRecordTypeList->List())
      if (rt->RecordType == entry->RecordType) pseudoType = rt.get();
    if (!pseudoType) continue;
    for (int k = 0; k < entry->RecordNoList().Count(); ++k) {
      const panel::TSRecordNo* rn = entry->RecordNoList().GetItems(k);
      if (!rn || !rn->Selected) continue;
      const TDataStreamList* record = nullptr;
      for (const auto& rec : pseudoType->List())
        if (rec->RecordNo == rn->RecordNo) record = rec.get();
      if (!record) continue;
      for (int32_t gid : rn->GroupIDList().Values()) {
        if (WriteOperation && !panel::IsOLAGroupIDTracked(static_cast<uint32_t>(entry->RecordType),
                                                          static_cast<uint32_t>(rn->RecordNo),
                                                          static_cast<uint32_t>(gid)))
          continue;
        TDataStream* group = record->GetDataStream(gid);
        const TAddressRange* found = group ? FindRange(*group) : nullptr;
        if (!found) continue;
        // A copy, because the next call changes LabelType and MsgID and the pseudo tree has to
        // keep its own values. The answer of that call is not needed, as both fields are set in
        // either case.
        TAddressRange range;
        range.Assign(*found);
        IsRecordLabelOrUserProg(entry->RecordType, rn->RecordNo, gid, range);
        const int64_t first = range.RangeStart;
        int64_t last = range.RangeEnd;
        if (last >= kTransferTableSize) {
          foundation::DebugOutput("record type " + std::to_string(entry->RecordType) + " record " +
                                  std::to_string(rn->RecordNo) + " group " + std::to_string(gid) + " range " +
                                  std::to_string(first) + "-" + std::to_string(last) +
                                  " reaches past the transfer table: the addresses past it are skipped");
          // A range that begins past the table now has `last` below `first`, so the loop does not
          // run for it.
          last = kTransferTableSize - 1;
        }
        for (int64_t a = first; a <= last; ++a) {
          TEntry& t = table[static_cast<size_t>(a)];
          // Groups that share an address add up their bits, while label type and number come from
          // the last one. An address counts as wanted once the sum is not 0.
          t.used += range.BitsUsed;
          t.labelType = range.LabelType;
          t.msgID = range.MsgID;
        }
      }
    }
  }

  // The new group is added before it is known whether any address is wanted, so it stays empty
  // when the result is E_FAIL.
  panel::TPanelAddressList* list = TransferAddressListGroup.AddGroup(static_cast<uint32_t>(TransferAddressListGroup.Count()));
  bool added = false;
  int64_t a = 0;
  while (a < kTransferTableSize) {
    const TEntry& t = table[static_cast<size_t>(a)];
    if (t.used == 0) {
      ++a;
      continue;
    }
    const int64_t first = a;
    const int32_t type = t.labelType;
    int64_t end = a + 1;  // exclusive
    auto usedAt = [&](int64_t i) { return i < kTransferTableSize && table[static_cast<size_t>(i)].used != 0; };
    if (type >= 1 && type <= 5) {
      if (WriteOperation) {
        // A label is written whole: 16 addresses from the first wanted one, whether or not all of
        // them were marked. Two labels at 1072-1103 therefore give 1072-1087 and 1088-1103 when
        // writing, but a single range 1072-1103 when reading.
        end = std::min<int64_t>(first + 16, kTransferTableSize);
      } else {
        // Reading also joins neighbouring labels of different types from 1 to 5; the range keeps
        // the type and number of its first address.
        while (usedAt(end) && table[static_cast<size_t>(end)].labelType >= 1 &&
               table[static_cast<size_t>(end)].labelType <= 5)
          ++end;
      }
    } else if (type == 6) {
      while (end < kTransferTableSize && table[static_cast<size_t>(end)].labelType == 6) ++end;
    } else {
      while (usedAt(end) && table[static_cast<size_t>(end)].labelType == type) ++end;
    }
    list->AddRange(static_cast<uint32_t>(first), static_cast<uint32_t>(end - 1), static_cast<panel::TCommand>(type),
                   t.msgID);
    added = true;
    // `end` is at least one past `a`, so the scan moves on each time.
    a = end;
  }
  return added ? 0 : E_FAIL;
}

}  // namespace comm
