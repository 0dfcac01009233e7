/*
 * Moves bytes between message bodies and a group's images, and keeps the flags that say where the
 * images disagree. Bytes from a body are walked into entries and land in an image through
 * WriteAtStart; RecomputeDifferent then derives the group's flag, and RecomputeRecordFlags carries
 * it up to the record and its record type. The listing functions turn the same flags into entries
 * of the changed-record lists. Nothing is kept between calls.
 */
#include "comm/parsers/parser_images.h"

#include "comm/sites/sites.h"
#include "panel/data_stream_manager.h"
#include "panel/record_types.h"

#include <algorithm>
#include <cstring>

namespace comm::parser_images {

using panel::TDSMemoryStream;

namespace {

// Data points into the stream's own memory, so the entries are valid just while the stream lives
// and is not resized or cleared. The body 05 00 02 AA BB gives one entry: group 5, two bytes, AA
// and BB.
std::vector<TGroupEntry> WalkEntries(const TDSMemoryStream& MS, size_t MinimumLeft, bool StopAtZeroLength) {
  std::vector<TGroupEntry> entries;
  const uint8_t* body = MS.Memory();
  const size_t size = static_cast<size_t>(MS.Size());
  size_t at = 0;
  // The test for three bytes holds whatever MinimumLeft is, because the header is read without
  // further checks.
  while (size - at >= MinimumLeft && size - at >= 3) {
    TGroupEntry entry;
    entry.GroupID = static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
    entry.Length = body[at + 2];
    at += 3;
    if (StopAtZeroLength && entry.Length == 0) break;
    // Must come before the advance: at may not pass size, or the unsigned subtraction in the loop
    // condition would wrap to a huge value.
    if (size - at < entry.Length) break;
    entry.Data = body + at;
    at += entry.Length;
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

std::vector<TGroupEntry> ReplyEntries(const TDSMemoryStream& MS) { return WalkEntries(MS, 3, true); }
std::vector<TGroupEntry> WrittenEntries(const TDSMemoryStream& MS) { return WalkEntries(MS, 4, false); }

void PutGroupID(TDSMemoryStream& MS, uint32_t GroupID) {
  const uint8_t id[2] = {static_cast<uint8_t>(GroupID & 0xFF), static_cast<uint8_t>((GroupID >> 8) & 0xFF)};
  MS.Write(id, 2);
}

void PutEntry(TDSMemoryStream& MS, uint32_t GroupID, const uint8_t* Data, uint8_t Length) {
  PutGroupID(MS, GroupID);
  MS.Write(&Length, 1);
  if (Length) MS.Write(Data, Length);
}

// An image longer than Count keeps its old bytes behind the new ones; it is not cut down to the
// written length.
void WriteAtStart(TDSMemoryStream& Image, const uint8_t* Data, size_t Count) {
  if (Count == 0) return;
  if (Image.Size() < static_cast<int64_t>(Count)) Image.SetSize(static_cast<int64_t>(Count));
  std::memcpy(Image.Memory(), Data, Count);
  Image.SetPosition(0);
}

bool ImagesEqual(const TDSMemoryStream& A, const TDSMemoryStream& B) {
  if (A.Size() != B.Size()) return false;
  return A.Size() == 0 || std::memcmp(A.Memory(), B.Memory(), static_cast<size_t>(A.Size())) == 0;
}

bool ImagesEqualWithin(const TDSMemoryStream& A, const TDSMemoryStream& B, uint32_t Offset, uint32_t Length) {
  if (A.Size() != B.Size()) return false;
  // The sum is formed in 64 bits, since Offset + Length in 32 bits could wrap to a small end and
  // skip the comparison.
  const int64_t end = std::min<int64_t>(A.Size(), static_cast<int64_t>(Offset) + Length);
  for (int64_t i = Offset; i < end; ++i)
    if (A.Memory()[i] != B.Memory()[i]) return false;
  return true;
}

void CopyImage(TDSMemoryStream& To, const TDSMemoryStream& From) { To.CopyContent(From); }

void ResizeImage(TDSMemoryStream& Image, int64_t Size) {
  if (Image.Size() != Size) Image.SetSize(Size);
  Image.SetPosition(0);
}

void CopyBytes(TDSMemoryStream& To, const TDSMemoryStream& From, uint32_t Offset, uint32_t Length) {
  const int64_t end = std::min({To.Size(), From.Size(), static_cast<int64_t>(Offset) + Length});
  for (int64_t i = Offset; i < end; ++i) To.Memory()[i] = From.Memory()[i];
}

// The result is an int so that the -1 for outside cannot be confused with a stored 0xFF, which
// comes back as 255.
int ByteAt(const TDSMemoryStream& Image, int64_t Index) {
  if (Index < 0 || Index >= Image.Size()) return -1;
  return Image.Memory()[Index];
}

uint8_t UsedBits(const panel::TDataStream& Group) {
  for (const auto& item : Group.List())
    if (const auto* range = dynamic_cast<const panel::TAddressRange*>(item.get())) return range->BitsUsed;
  return 0;
}

void RecomputeDifferent(panel::TDataStream& Group) {
  panel::TEepromData* e = Group.EepromData();
  // Two empty images count as equal without a comparison; if just one is empty the decision is
  // left to EepromsAreEqual.
  if (e->FileData().Size() == 0 && e->DeviceData().Size() == 0) {
    e->EepromAreDifferent = false;
    return;
  }
  e->EepromAreDifferent = !panel::TEepromData::EepromsAreEqual(&e->FileData(), &e->DeviceData(), UsedBits(Group));
}

panel::TDataStream* GroupOrCreate(panel::TDataStreamList& Record, uint32_t GroupID, uint32_t Size) {
  // A group already present is returned as it is; Size matters only for a new one.
  if (panel::TDataStream* group = Record.GetDataStream(static_cast<int32_t>(GroupID))) return group;
  panel::TDataStream* group = panel::FindOrCreateGroup(Record, GroupID);
  panel::TEepromData* e = group->EepromData();
  e->SetFileEepromSize(Size, 0);
  e->SetDeviceEepromSize(Size, 0);
  e->SetTempFileEepromSize(Size, 0);
  return group;
}

panel::TDataStreamList* FindRecord(panel::TRecordTypeGroupList* RTGList, int32_t RecordType, int32_t RecordNo) {
  if (!RTGList) return nullptr;
  for (const auto& rt : RTGList->List()) {
    if (rt->RecordType != RecordType) continue;
    for (const auto& rec : rt->List())
      if (rec->RecordNo == RecordNo) return rec.get();
  }
  return nullptr;
}

bool ListRecordRead(panel::TSRecordType& Entry, const panel::TDataStreamList& Record) {
  panel::TSRecordNo* rn = Entry.GetRecordNo(Record.RecordNo);
  rn->Operation = panel::TSOperation::opRead;
  bool added = false;
  for (const auto& group : Record.List()) {
    // Tested before the id filter, so a group from 65536 up can mark the record changed although
    // its id is not listed.
    if (group->EepromData()->EepromAreDifferent) rn->Changed = true;
    if (group->GroupID < 0 || group->GroupID >= static_cast<int32_t>(panel::kSoftwareRecordBase)) continue;
    if (rn->GroupIDList().IndexOf(group->GroupID) >= 0) continue;
    rn->GroupIDList().Add(group->GroupID);
    added = true;
  }
  return added;
}

void ListGroupWrite(panel::TSRecordTypeList& RTL, int32_t RecordType, int32_t RecordNo, int32_t GroupID,
                    bool Different) {
  panel::TSRecordType* entry = RTL.GetRecordType(RecordType);
  entry->Operation = panel::TSOperation::opWrite;
  panel::TSRecordNo* rn = entry->GetRecordNo(RecordNo);
  rn->Operation = panel::TSOperation::opWrite;
  // The mark is only ever raised here: an equal group listed after a different one must not hide
  // the earlier difference.
  if (Different) rn->Changed = true;
  if (rn->GroupIDList().IndexOf(GroupID) < 0) rn->GroupIDList().Add(GroupID);
}

void MarkRecordWritten(TSite* Site, int32_t RecordType, int32_t RecordNo) {
  if (!Site || RecordType < 0) return;
  panel::TSRecordNo* rn = Site->RecordTypeList().GetRecordType(RecordType)->GetRecordNo(RecordNo);
  rn->Changed = false;
  rn->Operation = panel::TSOperation::opWrite;
}

// The record's own flag has to be settled first, because the record type's flag is gathered from
// its records' flags. A record out of range ends as not different, whatever its groups say.
void RecomputeRecordFlags(panel::TDataStreamList& Record, bool InRange, const std::function<bool(int32_t)>& Counts) {
  Record.Different = false;
  if (InRange) {
    for (const auto& group : Record.List()) {
      const int32_t id = group->GroupID;
      if (id < 0 || id >= static_cast<int32_t>(panel::kSoftwareRecordBase) || !Counts(id)) continue;
      if (group->EepromData()->EepromAreDifferent) {
        Record.Different = true;
        break;
      }
    }
  }
  panel::TRecordTypeList* owner = Record.Owner();
  if (!owner) return;
  bool different = Record.Different;
  for (const auto& rec : owner->List()) different = different || rec->Different;
  owner->Different = different;
}

}  // namespace comm::parser_images
