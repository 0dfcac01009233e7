/*
 * Builds read and write bodies for records, takes replies into the groups' file, device and
 * temporary images, and uses block counters to find out which records changed. Group 0 of the
 * counter record holds a byte per record type at the position of its number; the other counter
 * groups hold a byte for one or more records. A counter reply goes into the device image first and
 * is then compared with the file image, which yields the records to read again. Once such a record
 * is read, UpdateBlockCounters copies its counter byte to the file image, so it no longer shows as
 * changed.
 */
#include "comm/parsers/record_type_parser.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

#include "comm/parsers/parser_images.h"
#include "comm/sites/sites.h"
#include "panel/record_types.h"

namespace comm {

using foundation::E_FAIL;
using panel::TDataStream;
using panel::TDataStreamList;
using panel::TDSMemoryStream;
using panel::TRecordTypeGroupList;
using panel::TRecordTypeList;
using panel::TSOperation;
using namespace parser_images;

namespace {

// Group ids travel as 16 bits, so ids from here up cannot be sent and are passed over when bodies
// and lists are built.
constexpr int32_t kSoftwareBase = 65536;
constexpr int32_t kBlockCounterRecordType = 23;
constexpr int32_t kModuleRecordType = 21;
constexpr int32_t kModuleProgrammingRecordType = 65557;
constexpr int32_t kFirstModuleCounterGroup = 109;
constexpr int32_t kLastModuleCounterGroup = 124;

// The consecutive block-counter groups that belong to one record type, both ends included.
struct TSection {
  int32_t recordType;
  int32_t first;
  int32_t last;  // -1: the last user group
};
// Record type 0 owns groups 1 to 6: six groups of 32 bytes with two records a byte make its 384
// records. Groups 109 to 124 stand under 65557 here, while GetBlockCounterSectionIndexFromGroupID
// assigns them to 21.
constexpr TSection kSections[] = {
    {0, 1, 6},      {1, 9, 10},     {2, 11, 11},     {3, 12, -1},     {4, 75, 78},     {5, 79, 79},
    {6, 83, 83},    {7, 84, 87},    {8, 88, 88},     {9, 89, 92},     {10, 93, 93},    {11, 94, 95},
    {12, 96, 96},   {13, 97, 97},   {18, 98, 99},    {19, 100, 103},  {20, 104, 107},  {21, 108, 108},
    {65557, 109, 124}, {22, 141, 144}, {25, 145, 145}, {26, 146, 146}, {27, 147, 147}, {28, 148, 148},
    {29, 149, 149}, {30, 150, 150}, {31, 151, 151},  {32, 152, 152},  {33, 247, 250},  {34, 251, 252},
};

const TSection* FindSection(int32_t RecordType) {
  for (const TSection& s : kSections)
    if (s.recordType == RecordType) return &s;
  return nullptr;
}

// The end of record type 3's section is asked for on each call because it comes from the panel
// module and not from the table.
int32_t LastOf(const TSection& s) { return s.last < 0 ? static_cast<int32_t>(panel::YClassLastUserGroup()) : s.last; }

// Read-request group ids per record type: runs of ids (record type, first, last), in order.
struct TReadRun {
  int32_t recordType;
  int32_t first;
  int32_t last;
};
// Ids are sent in table order, so record type 28 asks for 3, 0, 1. A gap is an id that is not
// requested: record type 5 leaves out 33 and 35.
constexpr TReadRun kReadRuns[] = {
    {0, 0, 12}, {0, 16, 16}, {1, 0, 10}, {1, 10, 10}, {2, 0, 4}, {2, 6, 6},
    {3, 0, 15}, {4, 0, 6}, {5, 0, 32}, {5, 34, 34}, {5, 36, 44}, {6, 0, 18},
    {7, 0, 5}, {8, 0, 12}, {9, 0, 8}, {10, 0, 4}, {10, 6, 7}, {11, 0, 4},
    {12, 0, 2}, {13, 0, 64}, {14, 0, 9}, {14, 12, 12}, {14, 17, 17}, {15, 0, 4},
    {16, 0, 1}, {17, 0, 15}, {18, 0, 0}, {19, 0, 0}, {20, 0, 0}, {21, 0, 5},
    {22, 0, 0}, {25, 0, 10}, {26, 0, 4}, {27, 0, 8}, {27, 11, 11}, {27, 13, 13},
    {28, 3, 3}, {28, 0, 1}, {29, 0, 67}, {30, 0, 66}, {31, 0, 4}, {32, 0, 2},
    {33, 0, 2}, {34, 0, 1},
};

// The read request's ids of a record type in order; false for record types without a table.
bool ReadTableIDs(const TNXRecordTypeParser& Parser, int32_t RecordType, std::vector<int32_t>& IDs) {
  IDs.clear();
  // The block-counter record has no run in the table; its ids come from the parser instance, so
  // they depend on the table size it was constructed with. This branch gives true even for an
  // empty id table.
  if (RecordType == kBlockCounterRecordType) {
    for (uint16_t id : Parser.BlockCounterGroupIDs()) IDs.push_back(id);
    return true;
  }
  for (const TReadRun& run : kReadRuns)
    if (run.recordType == RecordType)
      for (int32_t id = run.first; id <= run.last; ++id) IDs.push_back(id);
  return !IDs.empty();
}

void AddOnce(foundation::TIntegerList& List, int32_t Value) {
  if (List.IndexOf(Value) < 0) List.Add(Value);
}


// Rule of the counter-byte updates after a read (as the panel places a record, but for the
// macros' byte).
bool CounterPlaceAfterRead(int32_t RecordType, int32_t RecordNo, uint16_t& GroupID, int32_t& Index) {
  // Record type 34 is placed with two records a byte here, against sixteen in
  // GetGroupIDFromRecordType: record 20 gives byte 10 here and byte 1 there. Both agree on the
  // group, 251.
  if (RecordType == 34) {
    const TSection* s = FindSection(RecordType);
    GroupID = static_cast<uint16_t>(s->first + RecordNo / 32);
    Index = (RecordNo % 32) / 2;
    return true;
  }
  return TNXSolvantaRecordTypeParser::GetGroupIDFromRecordType(RecordType, RecordNo, GroupID, Index) >= 0;
}

}  // namespace

// ---- Base --------------------------------------------------------------------------------

TNXRecordTypeParser::TNXRecordTypeParser(int BlockCounterTableSize) {
  // Ids run from 1 to the table size, so a size of 3 gives 1, 2, 3. Group 0 is not part of the
  // list.
  for (int i = 0; i < BlockCounterTableSize; ++i) FBlockCounterGroupIDs.push_back(static_cast<uint16_t>(i + 1));
}

bool TNXRecordTypeParser::IsGroupIDTransferable(int32_t RecordType, int32_t GroupID) const {
  // Guards the read requests. Label groups drop out when FNoLabel is set; an id that is unknown
  // for the record type still passes, since the id tables are checked elsewhere.
  return !(FNoLabel && IsLabelGroupID(RecordType, GroupID));
}

bool TNXRecordTypeParser::IsGroupIDWritable(int32_t RecordType, int32_t RecordNo, int32_t GroupID) const {
  // Negative numbers must go before the casts below, as -1 would turn into 4294967295 and be
  // looked up as a real id.
  if (RecordType < 0 || GroupID < 0) return false;
  if (!panel::IsYClassGroupIDTracked(static_cast<uint32_t>(RecordType), static_cast<uint32_t>(RecordNo),
                                     static_cast<uint32_t>(GroupID)))
    return false;
  return !(FNoLabel && IsLabelGroupID(RecordType, GroupID));
}

bool TNXRecordTypeParser::IsLabelGroupID(int32_t RecordType, int32_t GroupID) {
  // Label ids depend on the record type, so the same number can be a label in one type and plain
  // data in another: 4 is a label in type 2 but not in type 4, where it is 5. Record type 3 has
  // three of them.
  switch (RecordType) {
    case 0: case 8: case 14: return GroupID == 12;
    case 1: case 25: return GroupID == 10;
    case 2: case 7: case 31: return GroupID == 4;
    case 3: return GroupID == 9 || GroupID == 14 || GroupID == 15;
    case 4: return GroupID == 5;
    case 5: return GroupID == 32;
    case 6: return GroupID == 18;
    case 9: return GroupID == 7;
    case 10: return GroupID == 6;
    case 11: return GroupID == 2;
    case 12: case 34: return GroupID == 1;
    case 13: return GroupID == 64;
    case 18: case 19: case 20: return GroupID == 0;
    case 26: case 28: return GroupID == 3;
    case 27: return GroupID == 11;
    case 29: case 30: return GroupID == 66;
    default: return false;
  }
}

bool TNXRecordTypeParser::AddGroupIDRange(int32_t Count, foundation::TIntegerList& GroupIDList, int32_t FirstGroupID) {
  for (int32_t i = 0; i < Count; ++i) GroupIDList.Add(FirstGroupID + i);
  // Tells whether the list holds anything at all, not whether this call added something: a Count
  // of 0 on a filled list still gives true.
  return GroupIDList.Count() > 0;
}

bool TNXRecordTypeParser::IsStreamDifferent(TDSMemoryStream* Stream1, TDSMemoryStream* Stream2) {
  // True means two filled streams of the same size with different bytes. A missing or empty
  // stream, or unequal sizes, gives false, so false does not prove equality. Once both streams
  // exist their positions are set to 0, whatever the result.
  if (!Stream1 || !Stream2) return false;
  Stream1->SetPosition(0);
  Stream2->SetPosition(0);
  if (Stream1->Size() == 0 || Stream2->Size() == 0 || Stream1->Size() != Stream2->Size()) return false;
  return !ImagesEqual(*Stream1, *Stream2);
}

// ---- Record-based family: tables -----------------------------------------------------------

int32_t TNXSolvantaRecordTypeParser::GetTotalItemsFromRecordType(int32_t RecordType) {
  switch (RecordType) {
    case 0: return 384;
    case 1: case 5: case 6: case 9: case 12: case 13: case 22: case 34: return 64;
    case 2: return 5;
    case 3: return static_cast<int32_t>(panel::YClassUserCount());
    case 4: case 7: case 19: case 20: return 256;
    case 8: case 29: return 8;
    case 10: case 26: case 27: return 32;
    case 11: return 69;
    case 14: case 15: case 16: case 17: case 23: return 1;
    case 18: return 65;
    case 21: return 511;
    case 24: case 33: return 1024;
    case 25: return 33;
    case 28: case 30: case 31: case 32: return 16;
    default: return 0;
  }
}

int32_t TNXSolvantaRecordTypeParser::GetHighestReadableItemNumberFromRecordType(int32_t RecordType) {
  // Where numbering starts at 1 the total is also the highest number, as with record type 0 and
  // its records 1 to 384. Record types 4, 6 and 7 start at 0, so they end one below their totals
  // of 256, 64 and 256.
  switch (RecordType) {
    case 4: case 7: return 255;
    case 6: return 63;
    case kModuleProgrammingRecordType: return 511;
    default: return GetTotalItemsFromRecordType(RecordType);
  }
}

int32_t TNXSolvantaRecordTypeParser::GetLowestReadableItemNumberFromRecordType(int32_t RecordType) {
  switch (RecordType) {
    case 3: case 4: case 6: case 7: case 13: case 21: case 23: case 25: return 0;
    default: return 1;
  }
}

bool TNXSolvantaRecordTypeParser::GetReadableRecordType(int32_t RecordType) {
  return (RecordType >= 0 && RecordType <= 22) || (RecordType >= 25 && RecordType <= 34);
}

bool TNXSolvantaRecordTypeParser::GetIsWritableDefault(int32_t RecordType, int32_t RecordNo) {
  return !(RecordType == 3 && RecordNo >= 3);
}

uint32_t TNXSolvantaRecordTypeParser::GetBlockCounterGroupIDLentgh(int32_t GroupID) {
  // A length of 0 means that there is no such counter group, and callers use it to skip the id.
  // Lengths follow from the records a byte covers: group 146 serves the 32 records of type 26 at
  // two a byte, hence 16 bytes.
  if (GroupID == 0) return 64;
  const int32_t lastUser = static_cast<int32_t>(panel::YClassLastUserGroup());
  // Has to come before the section loop: this group lies inside record type 3's section and would
  // otherwise get the general 32 bytes.
  if (GroupID == lastUser) return panel::YClassLastUserGroupLength();
  switch (GroupID) {
    case 11: case 148: case 149: return 8;
    case 88: return 4;
    case 95: return 35;
    case 99: case 145: return 33;
    case 146: case 147: case 150: case 151: case 152: case 251: case 252: return 16;
    default: break;
  }
  for (const TSection& s : kSections)
    if (GroupID >= s.first && GroupID <= LastOf(s)) return 32;
  return 0;
}

int32_t TNXSolvantaRecordTypeParser::GetBlockCounterNumberRecordByByte(int32_t RecordType) {
  // How many neighbouring records share one counter byte when changed bytes are turned back into
  // record numbers. For type 33 a group of 32 bytes thus covers 32 * 16 = 512 records.
  if (RecordType == kModuleRecordType) return 32;
  if (RecordType == 33) return 16;
  return 2;
}

int32_t TNXSolvantaRecordTypeParser::GetBlockCounterSectionIndexFromGroupID(int32_t GroupID) {
  // Groups 99 and the last user group do lie in sections of the table but are reported as -1 here;
  // PrepareReadDataFromChangedBlockCounter puts them back under 18 and 3 itself.
  if (GroupID == 0 || GroupID == 99 || GroupID == static_cast<int32_t>(panel::YClassLastUserGroup())) return -1;
  // Must precede the loop, which would find 65557 for these groups. The result also serves as a
  // byte position in group 0, and 21 is the position the module groups share.
  if (GroupID >= kFirstModuleCounterGroup && GroupID <= kLastModuleCounterGroup) return kModuleRecordType;
  for (const TSection& s : kSections)
    if (GroupID >= s.first && GroupID <= LastOf(s)) return s.recordType;
  return -1;
}

bool TNXSolvantaRecordTypeParser::SectionGroups(int32_t RecordType, int32_t& First, int32_t& Last) {
  const TSection* s = FindSection(RecordType);
  if (!s) return false;
  First = s->first;
  Last = LastOf(*s);
  return true;
}

HRESULT TNXSolvantaRecordTypeParser::GetGroupIDFromRecordType(int32_t RecordType, int32_t RecordNo, uint16_t& GroupID,
                                                              int32_t& Index) {
  // Record types 14 to 17 have no counter group of their own; their counters are bytes of group 0.
  // On failure GroupID and Index are left as the caller set them.
  const TSection* s = (RecordType >= 14 && RecordType <= 17) ? nullptr : FindSection(RecordType);
  if (!s || RecordNo < 0) return E_FAIL;
  const int32_t n = RecordNo, f = s->first;
  switch (RecordType) {
    case kModuleRecordType:
      if (n % 1024 == 0) {
        GroupID = static_cast<uint16_t>(f + n / 1024 - 1);
        Index = 31;
      } else {
        GroupID = static_cast<uint16_t>(f + n / 1024);
        Index = (n % 1024) / 32;
      }
      break;
    case 33:
      // Sixteen records a byte, 512 a group: record 600 lies in group 247 + 1 = 248 at byte 88 /
      // 16 = 5.
      GroupID = static_cast<uint16_t>(f + n / 512);
      Index = (n % 512) / 16;
      break;
    case 34:
      GroupID = static_cast<uint16_t>(f + n / 32);
      Index = (n % 32) / 16;
      break;
    case kModuleProgrammingRecordType:
      // One byte per record: record 40 lies in group 109 + 1 = 110 at byte 8.
      // UpdateModuleStatusListFromChangeBlockCounter reverses this placement.
      GroupID = static_cast<uint16_t>(f + n / 32);
      Index = n % 32;
      break;
    default:
      // Two records a byte, 64 a group: record 70 of type 4 lies in group 75 + 1 = 76 at byte 6 /
      // 2 = 3.
      GroupID = static_cast<uint16_t>(f + n / 64);
      Index = (n % 64) / 2;
      break;
  }
  return 0;
}

HRESULT TNXSolvantaRecordTypeParser::GetDSPositionFromRecordType(int32_t RecordType, int32_t DSLength, int32_t& Index) {
  // A record type's byte in group 0 sits at its own number. 65557 would lie far outside the group
  // and shares the byte of type 21. A position that DSLength does not reach is refused with an
  // Index of -1.
  const int32_t position = RecordType == kModuleProgrammingRecordType ? kModuleRecordType : RecordType;
  if (DSLength < 0 || position < 0 || position >= DSLength) {
    Index = -1;
    return E_FAIL;
  }
  Index = position;
  return 0;
}

void TNXSolvantaRecordTypeParser::CreateAllBlockCounters(TDataStreamList* DSL) const {
  if (!DSL) return;
  // Existing groups keep their size and bytes; missing ones are added with zeroed images, and ids
  // without a counter length are passed over. Calling it again therefore does no harm to counters
  // already read.
  for (int32_t id = GetStartBlockCounter(); id <= GetEndBlockCounter(); ++id) {
    const uint32_t length = GetBlockCounterGroupIDLentgh(id);
    if (length > 0) GroupOrCreate(*DSL, static_cast<uint32_t>(id), length);
  }
}

// ---- Request bodies ----------------------------------------------------------------------

bool TNXSolvantaRecordTypeParser::WriteGroupIDToStream(TDSMemoryStream* MS, int32_t RecordType,
                                                       const foundation::TIntegerList* GroupIDList,
                                                       TDataStreamList*) const {
  // Without a list the body gets the table's ids that IsGroupIDTransferable accepts. With a list
  // it gets the listed ids, in list order, that the table knows; the label switch is not consulted
  // for them. The body is emptied first, so a refused record type does not leave an old request
  // behind.
  if (!MS) return false;
  MS->Clear();
  std::vector<int32_t> ids;
  if (!ReadTableIDs(*this, RecordType, ids)) return false;
  if (!GroupIDList) {
    for (int32_t id : ids)
      if (IsGroupIDTransferable(RecordType, id)) PutGroupID(*MS, static_cast<uint32_t>(id));
    MS->SetPosition(0);
    return true;
  }
  bool any = false;
  for (int32_t id : GroupIDList->Values()) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
    PutGroupID(*MS, static_cast<uint32_t>(id));
    any = true;
  }
  MS->SetPosition(0);
  return any;
}

bool TNXSolvantaRecordTypeParser::WriteRAMStatusGroupIDToStream(TDSMemoryStream* MS, int32_t RecordType) {
  if (!MS) return false;
  // The body is group ids alone, two bytes each, low byte first: record type 21 gives 00 00 03 00
  // 04 00. A record type without status ids returns before the stream is cleared, so its old
  // content stays.
  std::vector<int32_t> ids;
  switch (RecordType) {
    case 0: ids = {2, 13, 17}; break;
    case 1: ids = {11}; break;
    case 2: case 10: case 15: ids = {5}; break;
    case 5: ids = {33}; break;
    case 14: ids = {11, 13, 14, 16}; break;
    case 21: ids = {0, 3, 4}; break;
    case 24: ids = {0}; break;
    default: return false;
  }
  MS->Clear();
  for (int32_t id : ids) PutGroupID(*MS, static_cast<uint32_t>(id));
  MS->SetPosition(0);
  return true;
}

void TNXSolvantaRecordTypeParser::WriteModuleStatusListGroupIDToStream(TDSMemoryStream* MS) {
  WriteRAMStatusGroupIDToStream(MS, kModuleRecordType);
}

bool TNXSolvantaRecordTypeParser::WriteGroupIDAndDataToStream(int32_t RecordType, TDataStreamList* DSL,
                                                              TDSMemoryStream* MS, bool OnlyChanges) const {
  // Sends the file image, that is, what the user edited. With OnlyChanges the choice rests on the
  // stored EepromAreDifferent flag, so that flag must be current before the call; nothing is
  // compared here.
  if (!DSL || !MS) return false;
  MS->Clear();
  bool any = false;
  for (const auto& group : DSL->List()) {
    const int32_t id = group->GroupID;
    if (id < 0 || id >= kSoftwareBase) continue;
    if (!IsGroupIDWritable(RecordType, DSL->RecordNo, id)) continue;
    panel::TEepromData* e = group->EepromData();
    if (OnlyChanges && !e->EepromAreDifferent) continue;
    const int64_t stored = e->FileData().Size();
    // An empty file image has no bytes to offer, so the group is left out of the body instead of
    // being sent with length 0.
    if (stored == 0) continue;
    // The smallest of three limits: the group's defined length, the bytes really stored, so the
    // copy does not read past the image, and 255, the most the length byte can express. A defined
    // length of 300 with 280 bytes stored sends 255.
    const int64_t length = std::min<int64_t>(
        {static_cast<int64_t>(panel::GetYClassGroupIDLength(static_cast<uint32_t>(RecordType),
                                                            static_cast<uint32_t>(id))),
         stored, 255});
    PutEntry(*MS, static_cast<uint32_t>(id), e->FileData().Memory(), static_cast<uint8_t>(length));
    any = true;
  }
  MS->SetPosition(0);
  return any;
}

bool TNXSolvantaRecordTypeParser::GetRecordNoListFromRecordType(int32_t RecordType,
                                                                foundation::TIntegerList& RecNoList) {
  // The numbers are appended, and the result reports whether the list holds anything, so entries
  // from before the call count too.
  const int32_t lowest = GetLowestReadableItemNumberFromRecordType(RecordType);
  const int32_t count = GetHighestReadableItemNumberFromRecordType(RecordType);
  for (int32_t i = 0; i < count; ++i) RecNoList.Add(lowest + i);
  return RecNoList.Count() > 0;
}

// ---- Changed-record lists ------------------------------------------------------------------

HRESULT TNXSolvantaRecordTypeParser::PrepareReadData(TSite* Site, TRecordTypeGroupList* RTGList,
                                                     panel::TSRecordTypeList* RTL) const {
  // Success means that at least one group id was newly listed. If the ids were in RTL already,
  // ListRecordRead adds none and the result is E_FAIL, although the entries have been set to
  // opRead.
  if (!Site || !RTGList || !RTL) return E_FAIL;
  bool added = false;
  for (const auto& rt : RTGList->List()) {
    const int32_t type = rt->RecordType;
    if (type < 0 || type >= kSoftwareBase || !GetReadableRecordType(type)) continue;
    panel::TSRecordType* entry = RTL->GetRecordType(type);
    entry->Operation = TSOperation::opRead;
    const int32_t lowest = GetLowestReadableItemNumberFromRecordType(type);
    const int32_t highest = GetHighestReadableItemNumberFromRecordType(type);
    // The range tests stand before the call because ListRecordRead changes the entry; a record
    // outside the readable range must not get into the list.
    for (const auto& rec : rt->List())
      if (rec->RecordNo >= lowest && rec->RecordNo <= highest && ListRecordRead(*entry, *rec)) added = true;
  }
  return added ? 0 : E_FAIL;
}

HRESULT TNXSolvantaRecordTypeParser::PrepareWriteData(TSite*, TRecordTypeGroupList* RTGList,
                                                      panel::TSRecordTypeList* RTL, bool OnlyChanges) const {
  // The record ranges here are the panel's tracked ones, not the readable ranges used by
  // PrepareReadData. The groups must also pass IsGroupIDWritable, as in
  // WriteGroupIDAndDataToStream. Existing entries of RTL are kept, and E_FAIL means that no group
  // qualified.
  if (!RTGList || !RTL) return E_FAIL;
  bool taken = false;
  for (const auto& rt : RTGList->List()) {
    const int32_t type = rt->RecordType;
    if (type < 0 || type >= kSoftwareBase || !panel::IsYClassRecordTypeTracked(static_cast<uint32_t>(type))) continue;
    const int32_t lowest = panel::GetYClassLowestRecordNo(static_cast<uint32_t>(type));
    const int32_t highest = panel::GetYClassHighestRecordNo(static_cast<uint32_t>(type));
    for (const auto& rec : rt->List()) {
      if (rec->RecordNo < lowest || rec->RecordNo > highest) continue;
      for (const auto& group : rec->List()) {
        const int32_t id = group->GroupID;
        if (id < 0 || id >= kSoftwareBase || !IsGroupIDWritable(type, rec->RecordNo, id)) continue;
        const bool different = group->EepromData()->EepromAreDifferent;
        if (OnlyChanges && !different) continue;
        ListGroupWrite(*RTL, type, rec->RecordNo, id, different);
        taken = true;
      }
    }
  }
  return taken ? 0 : E_FAIL;
}

HRESULT TNXSolvantaRecordTypeParser::PrepareReadDataFromChangedBlockCounter(TSite*, TDataStreamList* DSL,
                                                                            panel::TSRecordTypeList* RTL) const {
  // Turns differing counter bytes into record numbers. The device image holds the counters just
  // read and the file image those last accepted, so a byte that differs means that one of the
  // records it covers may have changed.
  if (!DSL || !RTL) return E_FAIL;
  bool marked = false;
  auto mark = [&](int32_t type, int32_t recordNo) {
    panel::TSRecordType* entry = RTL->GetRecordType(type);
    entry->Operation = TSOperation::opReadChangedBlockCounter;
    entry->GetRecordNo(recordNo)->Operation = TSOperation::opReadChangedBlockCounter;
    marked = true;
  };
  const int32_t lastUser = static_cast<int32_t>(panel::YClassLastUserGroup());
  for (const auto& group : DSL->List()) {
    const int32_t id = group->GroupID;
    int32_t section = GetBlockCounterSectionIndexFromGroupID(id);
    // Both groups come back as -1 from the section lookup although they carry counters, so their
    // record types are set by hand. Without this the test two lines on would drop them.
    if (id == 99) section = 18;
    if (id == lastUser) section = 3;
    if (id != 0 && section < 0) continue;
    panel::TEepromData* e = group->EepromData();
    TDSMemoryStream& device = e->DeviceData();
    TDSMemoryStream& file = e->FileData();
    if (device.Size() == 0) continue;
    // The comparison runs over the device's size, so the file image must reach as far. The added
    // bytes are zero, so a nonzero device counter there counts as changed.
    if (file.Size() < device.Size()) ResizeImage(file, device.Size());
    const int64_t size = device.Size();
    // In group 0 just the bytes of record types 14 to 17 are used, because these have no counter
    // groups that could show the change. Each of them has one record, number 1.
    if (id == 0) {
      for (int32_t type = 14; type <= 17; ++type)
        if (type < size && device.Memory()[type] != file.Memory()[type]) mark(type, 1);
      continue;
    }
    int32_t first = 0, last = 0;
    if (!SectionGroups(section, first, last)) continue;
    int32_t perGroup = 64;
    if (section == kModuleRecordType || section == 34) perGroup = 32;
    else if (section == 33) perGroup = 512;
    const int32_t perByte = GetBlockCounterNumberRecordByByte(section);
    const int32_t highest = GetHighestReadableItemNumberFromRecordType(section);
    // The first record number of the group. Group 76 of type 4 starts at 0 + (76 - 75) * 64 = 64,
    // and a change in its byte 3 marks 64 + 3 * 2 = 70 and 71. For group 248 of type 33 the start
    // is 1 + 512 = 513, and byte 0 covers 513 to 528.
    const int64_t base = static_cast<int64_t>(GetLowestReadableItemNumberFromRecordType(section)) +
                         static_cast<int64_t>(id - first) * perGroup;
    for (int64_t i = 0; i < size; ++i) {
      if (device.Memory()[i] == file.Memory()[i]) continue;
      for (int64_t k = 0; k < perByte; ++k) {
        const int64_t recordNo = base + i * perByte + k;
        // A group can have room for more records than the type has, so numbers beyond the highest
        // readable one are dropped.
        if (recordNo > highest || recordNo < 0) continue;
        // Record 0 is within the readable range of type 21 but is not asked for on a counter
        // change.
        if (section == kModuleRecordType && recordNo == 0) continue;
        mark(section, static_cast<int32_t>(recordNo));
      }
    }
  }
  return marked ? 0 : E_FAIL;
}

// ---- Replies and written bodies ------------------------------------------------------------

void TNXSolvantaRecordTypeParser::TakeCounterEntry(TPanelInfo* PanelInfo, TDataStreamList& DSL, TDataStream& Group,
                                                   const uint8_t* Data, uint8_t Length, int32_t Tag) const {
  // Needs the device image of the group to be written already, as the module update at the end
  // compares it with the file image.
  panel::TEepromData* e = Group.EepromData();
  // The reply states its own length; capping it at the group's counter length keeps a longer entry
  // from growing the file and temporary images. An unknown counter group has length 0 and writes
  // nothing here.
  const size_t n = std::min<size_t>(Length, GetBlockCounterGroupIDLentgh(Group.GroupID));
  // Tag 1 accepts the counters as the new baseline. With another Tag the file image stays behind,
  // and that gap is what later shows which records changed.
  if (Tag == 1) WriteAtStart(e->FileData(), Data, n);
  WriteAtStart(e->TempFileData(), Data, n);
  const int32_t section = GetBlockCounterSectionIndexFromGroupID(Group.GroupID);
  if (section >= 0) {
    if (TDataStream* global = DSL.GetDataStream(0)) {
      panel::TEepromData* g = global->EepromData();
      if (section < g->DeviceData().Size()) {
        // Writing byte section needs an image of section + 1 bytes, so position 21 needs at least
        // 22.
        if (g->TempFileData().Size() <= section) ResizeImage(g->TempFileData(), section + 1);
        g->TempFileData().Memory()[section] = g->DeviceData().Memory()[section];
      }
    }
  }
  if (PanelInfo && Group.GroupID >= kFirstModuleCounterGroup && Group.GroupID <= kLastModuleCounterGroup)
    UpdateModuleStatusListFromChangeBlockCounter(PanelInfo->ModuleStatusList, &Group);
}

void TNXSolvantaRecordTypeParser::RecomputeRecordDifferent(TDataStreamList& DSL) const {
  const int32_t type = RecordTypeOf(DSL);
  // For a record without owner or of an untracked type the flags stay as they were; they are not
  // cleared.
  if (type < 0 || !panel::IsYClassRecordTypeTracked(static_cast<uint32_t>(type))) return;
  const int32_t lowest = panel::GetYClassLowestRecordNo(static_cast<uint32_t>(type));
  const int32_t highest = panel::GetYClassHighestRecordNo(static_cast<uint32_t>(type));
  RecomputeRecordFlags(DSL, DSL.RecordNo >= lowest && DSL.RecordNo <= highest,
                       [&](int32_t id) { return IsGroupIDWritable(type, DSL.RecordNo, id); });
}

bool TNXSolvantaRecordTypeParser::UpdateFromReadRecordGroupIDAndDataFromStream(TSite* Site, uint32_t JobID,
                                                                               TDataStreamList* DSL,
                                                                               TDSMemoryStream* MS,
                                                                               int32_t Tag) const {
  if (!Site || !DSL || !MS) return false;
  TPanelInfo* info = Site->PanelInfo();
  // The job id decides how the reply is treated. Counters leave the file image alone unless Tag is
  // 1, so that changes can be found; ordinary record data replaces the file image too, and with it
  // edits in the bytes received.
  const bool counterRead = info && JobID == info->ChangedBlockCounterJobID;
  bool taken = false;
  for (const TGroupEntry& entry : ReplyEntries(*MS)) {
    // Creates an unknown group with the entry's length, so the first reply for it defines its
    // size.
    TDataStream* group = GroupOrCreate(*DSL, entry.GroupID, entry.Length);
    panel::TEepromData* e = group->EepromData();
    WriteAtStart(e->DeviceData(), entry.Data, entry.Length);
    if (counterRead) {
      TakeCounterEntry(info, *DSL, *group, entry.Data, entry.Length, Tag);
    } else {
      WriteAtStart(e->FileData(), entry.Data, entry.Length);
      e->EepromAreDifferent = false;
    }
    taken = true;
  }
  // Done once after the last entry, since the record's flag depends on its groups together. A
  // counter read has not touched the groups' flags, so there is nothing to gather.
  if (taken && !counterRead && DSL->Owner()) RecomputeRecordDifferent(*DSL);
  MS->SetPosition(0);
  return taken;
}

bool TNXSolvantaRecordTypeParser::UpdateFromWriteRecordGroupIDAndDataToStream(TSite* Site, uint32_t,
                                                                              TDataStreamList* DSL,
                                                                              TDSMemoryStream* MS) const {
  if (!DSL || !MS) return false;
  bool any = false;
  for (const TGroupEntry& entry : WrittenEntries(*MS)) {
    TDataStream* group = DSL->GetDataStream(entry.GroupID);
    // Written entries refer to groups the record already has; an unknown id is passed over, not
    // created.
    if (!group) continue;
    panel::TEepromData* e = group->EepromData();
    // The backup has to be taken before the next line overwrites the device image.
    // RestoreDeviceOnWriteOperationFailed copies it back if the write fails. No backup is made
    // when the device image is shorter than the entry.
    if (e->DeviceData().Size() >= entry.Length) CopyImage(e->TempFileData(), e->DeviceData());
    WriteAtStart(e->DeviceData(), entry.Data, entry.Length);
    // Group 0 keeps its file image, so its flag can remain set after the write, while other groups
    // agree with the device in the written bytes.
    if (entry.GroupID != 0) WriteAtStart(e->FileData(), entry.Data, entry.Length);
    RecomputeDifferent(*group);
    any = true;
  }
  // A record whose groups now agree with the panel is no longer different, nor is its
  // record type once none of its records is.
  if (any && DSL->Owner()) RecomputeRecordDifferent(*DSL);
  // Runs even when no entry matched a group. A null Site or a record without owner makes it do
  // nothing.
  MarkRecordWritten(Site, RecordTypeOf(*DSL), DSL->RecordNo);
  MS->SetPosition(0);
  return any;
}

// ---- Block counters ------------------------------------------------------------------------

bool TNXSolvantaRecordTypeParser::IsModuleFileProgrammingChanged(const monitoring::TModuleStatusList& List) {
  for (int i = 0; i < List.Count(); ++i) {
    const monitoring::TModuleStatus* status = List.Items(i);
    if (!status || !status->Programmed || !status->ProgrammingChanged) continue;
    std::string head = status->SerialNo.substr(0, 2);
    // Upper case makes "ff" and "FF" count alike. The cast to unsigned char is needed because
    // toupper is undefined for negative values other than EOF.
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Modules whose serial number starts with 00 or FF do not count as changed. An empty serial
    // number matches neither and does count.
    if (head != "00" && head != "FF") return true;
  }
  return false;
}

bool TNXSolvantaRecordTypeParser::IsBlockCountersAreDifferent(const TPanelInfo* PanelInfo,
                                                              TDataStreamList* DSL) const {
  if (!PanelInfo || !DSL) return false;
  for (int32_t id = GetStartBlockCounter(); id <= GetEndBlockCounter(); ++id) {
    if (GetBlockCounterGroupIDLentgh(id) == 0) continue;
    TDataStream* group = DSL->GetDataStream(id);
    if (!group) continue;
    const panel::TEepromData* e = group->EepromData();
    const TDSMemoryStream& file = e->FileData();
    const TDSMemoryStream& device = e->DeviceData();
    // Leaves out groups that were not read yet, and ensures that the loop over the file's size
    // below stays inside the device image.
    if (file.Size() == 0 || device.Size() == 0 || device.Size() < file.Size()) continue;
    // The counters of record type 1 do not take part in this comparison.
    if (id == 9 || id == 10) continue;
    if (id == 0) {
      // Of group 0 just byte 14 is compared; changes of record types with their own counter groups
      // are found in those groups.
      if (file.Size() > 14 && file.Memory()[14] != device.Memory()[14]) return true;
      continue;
    }
    // A differing module counter counts only if the status list also holds a programmed module
    // with changed programming. The status list must therefore be updated from the counters before
    // this call.
    if (id >= kFirstModuleCounterGroup && id <= kLastModuleCounterGroup &&
        !IsModuleFileProgrammingChanged(PanelInfo->ModuleStatusList))
      continue;
    for (int64_t i = 0; i < file.Size(); ++i)
      if (file.Memory()[i] != device.Memory()[i]) return true;
  }
  return false;
}

bool TNXSolvantaRecordTypeParser::UpdateBlockCounters(TRecordTypeGroupList* RTGList, int32_t RecordType,
                                                      int32_t RecordNo) const {
  // Called after a record was read: its new counter is accepted by copying the device byte into
  // the file image, so the next comparison does not list the record again.
  if (RecordNo > GetHighestReadableItemNumberFromRecordType(RecordType)) return false;
  TDataStreamList* counters = FindRecord(RTGList, kBlockCounterRecordType, 0);
  if (!counters) return false;
  auto copyByte = [](TDataStream* group, int64_t index) {
    if (!group || index < 0) return;
    panel::TEepromData* e = group->EepromData();
    TDSMemoryStream& file = e->FileData();
    const TDSMemoryStream& device = e->DeviceData();
    // Same conditions as in IsBlockCountersAreDifferent: with either image empty or the device
    // shorter than the file, nothing is copied.
    if (file.Size() == 0 || device.Size() == 0 || device.Size() < file.Size() || index >= file.Size()) return;
    file.Memory()[index] = device.Memory()[index];
  };
  // Their counter is the byte in group 0 itself, so there is no section to examine afterwards.
  if (RecordType >= 14 && RecordType <= 17) {
    copyByte(counters->GetDataStream(0), RecordType);
    return true;
  }
  uint16_t groupID = 0;
  int32_t index = 0;
  // Must run before the section is compared below, otherwise the record just read would itself
  // keep the section different.
  if (CounterPlaceAfterRead(RecordType, RecordNo, groupID, index)) copyByte(counters->GetDataStream(groupID), index);
  int32_t first = 0, last = 0;
  if (SectionGroups(RecordType, first, last)) {
    bool sectionDifferent = false;
    for (int32_t id = first; id <= last; ++id) {
      TDataStream* group = counters->GetDataStream(id);
      if (!group) continue;
      panel::TEepromData* e = group->EepromData();
      const int64_t length = GetBlockCounterGroupIDLentgh(id);
      // Both images get the defined counter length, because ImagesEqual treats unequal sizes as
      // different and the section would then never settle.
      ResizeImage(e->FileData(), length);
      ResizeImage(e->DeviceData(), length);
      if (!ImagesEqual(e->FileData(), e->DeviceData())) sectionDifferent = true;
    }
    // The byte in group 0 stands for the whole section and is accepted last. After record 70 of
    // type 4, byte 3 of group 76 is copied; byte 4 of group 0 follows only if groups 75 to 78
    // agree. A missing group does not prevent it.
    if (!sectionDifferent) copyByte(counters->GetDataStream(0), RecordType);
  }
  return true;
}

bool TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(int32_t RecordType, int32_t RecordNo,
                                                                       foundation::TIntegerList& GroupIDList) {
  int32_t first = 0, last = 0;
  if (!SectionGroups(RecordType, first, last)) return false;
  int32_t per = 64;
  if (RecordType == kModuleRecordType) per = 1024;
  else if (RecordType == 33) per = 256;
  else if (RecordType == kModuleProgrammingRecordType) per = 32;
  const int32_t group = first + RecordNo / per;
  // A group outside the section is not added, yet the result is still true: it says that the
  // record type has counters, not that the list grew. AddOnce lets several records of one group
  // lead to a single request.
  if (group >= first && group <= last) AddOnce(GroupIDList, group);
  return true;
}

void TNXSolvantaRecordTypeParser::AddChangedBlockCounterGroupIDFromRecordType(int32_t RecordType,
                                                                             foundation::TIntegerList& GroupIDList) {
  int32_t first = 0, last = 0;
  if (!SectionGroups(RecordType, first, last)) return;
  // The table gives type 21 just group 108; stretching the end to 124 requests the per-module
  // counters along with it.
  if (RecordType == kModuleRecordType) last = kLastModuleCounterGroup;
  for (int32_t id = first; id <= last; ++id) GroupIDList.Add(id);
}

bool TNXSolvantaRecordTypeParser::WriteChangedBlockCounterGroupIDToStream(
    TDSMemoryStream* MS, const foundation::TIntegerList& GlobalGroupIDList) const {
  if (!MS) return false;
  MS->Clear();
  // The list holds record types, that is, byte positions in group 0, not ids of the groups to
  // request. Section 4 becomes the ids 75 to 78, eight bytes of body.
  for (int32_t section : GlobalGroupIDList.Values()) {
    // Record types 14 to 17 are fully covered by group 0, and 23 and 24 have no entry in the
    // section table.
    if ((section >= 14 && section <= 17) || section == 23 || section == 24 || section > 34 || section < 0) continue;
    foundation::TIntegerList ids;
    AddChangedBlockCounterGroupIDFromRecordType(section, ids);
    for (int32_t id : ids.Values())
      if (IsGroupIDTransferable(section, id)) PutGroupID(*MS, static_cast<uint32_t>(id));
  }
  MS->SetPosition(0);
  return MS->Size() > 0;
}

void TNXSolvantaRecordTypeParser::UpdateModuleStatusListFromChangeBlockCounter(monitoring::TModuleStatusList& List,
                                                                              TDataStream* DS) {
  if (!DS || DS->GroupID < kFirstModuleCounterGroup || DS->GroupID > kLastModuleCounterGroup) return;
  panel::TEepromData* e = DS->EepromData();
  TDSMemoryStream& file = e->FileData();
  const TDSMemoryStream& device = e->DeviceData();
  // The device's size drives the loop, so the file image is extended with zeros; a nonzero device
  // byte there is taken as a change.
  if (file.Size() < device.Size()) ResizeImage(file, device.Size());
  for (int64_t i = 0; i < device.Size(); ++i) {
    // One byte per module address: byte 8 of group 110 is address 1 * 32 + 8 = 40. The sixteen
    // groups span 0 to 511, and address 0 is skipped.
    const int64_t address = static_cast<int64_t>(DS->GroupID - kFirstModuleCounterGroup) * 32 + i;
    if (address < 1 || address > 511) continue;
    monitoring::TModuleStatus* status = List.GetModule(static_cast<int32_t>(address));
    if (!status) continue;
    const uint8_t d = device.Memory()[i];
    // A device counter of 0 means the module is not programmed, and it is tested first so that two
    // zero bytes do not end in the equal case. Equal nonzero counters clear just the change mark
    // and leave Programmed as it was.
    if (d == 0) {
      status->Programmed = false;
      status->ProgrammingChanged = false;
    } else if (d == file.Memory()[i]) {
      status->ProgrammingChanged = false;
    } else {
      status->Programmed = true;
      status->ProgrammingChanged = true;
    }
  }
}

void TNXSolvantaRecordTypeParser::UpdateModuleListFromChangeBlockCounter(TRecordTypeGroupList* RTGList,
                                                                        monitoring::TModuleStatusList& List) {
  TDataStreamList* counters = FindRecord(RTGList, kBlockCounterRecordType, 0);
  if (!counters) return;
  // A counter group that does not exist is passed on as null, which the callee ignores.
  for (int32_t id = kFirstModuleCounterGroup; id <= kLastModuleCounterGroup; ++id)
    UpdateModuleStatusListFromChangeBlockCounter(List, counters->GetDataStream(id));
}

HRESULT TNXSolvantaRecordTypeParser::GetModuleListFromChangeBlockCounter(TRecordTypeGroupList* RTGList,
                                                                        foundation::TIntegerList& ModuleListRecordNo) {
  TDataStreamList* counters = FindRecord(RTGList, kBlockCounterRecordType, 0);
  TDataStream* changes = counters ? counters->GetDataStream(108) : nullptr;
  if (changes) {
    const TDSMemoryStream& device = changes->EepromData()->DeviceData();
    for (int64_t i = 0; i < device.Size(); ++i) {
      // Here the device byte alone decides, without comparison to the file image: any nonzero byte
      // selects its records.
      if (device.Memory()[i] == 0) continue;
      // A byte covers 32 records: byte 3 gives 96 to 127, byte 0 gives 1 to 31 because record 0 is
      // excluded.
      for (int64_t r = i * 32; r <= i * 32 + 31; ++r)
        if (r >= 1 && r <= 511) ModuleListRecordNo.Add(static_cast<int32_t>(r));
    }
  }
  return ModuleListRecordNo.Count() > 0 ? 0 : E_FAIL;
}

// ---- Versions ------------------------------------------------------------------------------

bool TNXSolvantaRecordTypeParserV1::IsGroupIDTransferable(int32_t RecordType, int32_t GroupID) const {
  // Of the ids 0 to 5 that the read table holds for type 21, this version requests 0 to 4 when no
  // explicit list is given.
  if (RecordType == kModuleRecordType && GroupID >= 5) return false;
  return TNXSolvantaRecordTypeParser::IsGroupIDTransferable(RecordType, GroupID);
}

bool TNXSolvantaRecordTypeParserV2::UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(
    TSite* Site, uint32_t, TDataStreamList* DSL, int32_t RecordType, int32_t RecordNo, uint8_t BlockCounterLevel1,
    uint8_t BlockCounterLevel2) const {
  // A write answered with new counters. Both levels go into the file and device images alike, so
  // the program's own write does not look like a foreign change at the next comparison. For record
  // 70 of type 4, level 1 goes to byte 4 of group 0 and level 2 to byte 3 of group 76.
  if (!DSL) return false;
  auto setByte = [](TDataStream* group, int64_t index, uint8_t value) {
    if (!group || index < 0) return;
    panel::TEepromData* e = group->EepromData();
    TDSMemoryStream& file = e->FileData();
    TDSMemoryStream& device = e->DeviceData();
    // Both images are written at the same index, so they must be filled and of equal size;
    // otherwise the group is left alone.
    if (file.Size() == 0 || file.Size() != device.Size() || index >= file.Size()) return;
    file.Memory()[index] = value;
    device.Memory()[index] = value;
    RecomputeDifferent(*group);
  };
  if (TDataStream* global = DSL->GetDataStream(0)) {
    int32_t position = 0;
    if (GetDSPositionFromRecordType(RecordType, static_cast<int32_t>(global->EepromData()->FileData().Size()),
                                    position) >= 0)
      setByte(global, position, BlockCounterLevel1);
  }
  uint16_t groupID = 0;
  int32_t index = 0;
  if (GetGroupIDFromRecordType(RecordType, RecordNo, groupID, index) >= 0)
    setByte(DSL->GetDataStream(groupID), index, BlockCounterLevel2);
  MarkRecordWritten(Site, RecordType, RecordNo);
  return true;
}

bool TNXSolvantaRecordTypeParserV2::UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(
    TSite* Site, uint32_t JobID, TDataStreamList* DSL, const netmsg::TNXPID0007_WriteWithBlockCounterMessage& Msg) const {
  return UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(Site, JobID, DSL, Msg.RecordType, Msg.RecordNoStart,
                                                                  Msg.BlockCounterLevel1, Msg.BlockCounterLevel2);
}

bool TNXSolvantaRecordTypeParserV2::UpdateDSLOnReadBlockCountersCompleted(TPanelInfo* PanelInfo, TDataStreamList* DSL,
                                                                         TDSMemoryStream* MS, int32_t Tag) const {
  if (!DSL || !MS) return false;
  bool taken = false;
  for (const TGroupEntry& entry : ReplyEntries(*MS)) {
    TDataStream* group = GroupOrCreate(*DSL, entry.GroupID, entry.Length);
    // Must precede TakeCounterEntry, which fills the other images but reads this one for the
    // position in group 0 and for the module states.
    WriteAtStart(group->EepromData()->DeviceData(), entry.Data, entry.Length);
    TakeCounterEntry(PanelInfo, *DSL, *group, entry.Data, entry.Length, Tag);
    taken = true;
  }
  MS->SetPosition(0);
  return taken;
}

bool TNXSolvantaRecordTypeParserV2::UpdateDSLOnReadRecordCompleted(TDataStreamList* DSL, TDSMemoryStream* MS,
                                                                  int32_t) const {
  if (!DSL || !MS) return false;
  bool taken = false;
  for (const TGroupEntry& entry : ReplyEntries(*MS)) {
    TDataStream* group = GroupOrCreate(*DSL, entry.GroupID, entry.Length);
    panel::TEepromData* e = group->EepromData();
    // Written first because the cases below compare against the new device data. With one-byte
    // images and a temporary byte of 5: file 5 and device 7 make file and temporary 7; file 6 and
    // device 7 leave the file at 6; file 6 and device 5 set the file back to 5. A newly created
    // group has equal zero images and takes the first case.
    WriteAtStart(e->DeviceData(), entry.Data, entry.Length);
    // The temporary image is the last state both sides shared: the file image untouched
    // since takes the panel's data; a panel that moved on leaves the file image as it is;
    // a panel that did not takes its data back into a file image that differs.
    if (ImagesEqual(e->FileData(), e->TempFileData())) {
      WriteAtStart(e->FileData(), entry.Data, entry.Length);
      WriteAtStart(e->TempFileData(), entry.Data, entry.Length);
      e->EepromAreDifferent = false;
    } else if (!ImagesEqual(e->DeviceData(), e->TempFileData())) {
      e->EepromAreDifferent = false;
    } else if (!ImagesEqual(e->FileData(), e->DeviceData())) {
      WriteAtStart(e->FileData(), entry.Data, entry.Length);
      WriteAtStart(e->TempFileData(), entry.Data, entry.Length);
      e->EepromAreDifferent = false;
    }
    taken = true;
  }
  if (taken && DSL->Owner()) RecomputeRecordDifferent(*DSL);
  MS->SetPosition(0);
  return taken;
}

bool TNXSolvantaRecordTypeParserV2::RestoreDeviceOnWriteOperationFailed(TSite* Site, uint32_t, TDataStreamList* DSL,
                                                                       TDSMemoryStream* MS) const {
  if (!DSL || !MS) return false;
  // MS must be the body that was sent; it serves to name the groups, while the bytes come from the
  // temporary image. That image is the backup UpdateFromWriteRecordGroupIDAndDataToStream made,
  // and the device image is replaced by it as a whole. The file image keeps the user's values.
  for (const TGroupEntry& entry : WrittenEntries(*MS))
    if (TDataStream* group = DSL->GetDataStream(entry.GroupID))
      CopyImage(group->EepromData()->DeviceData(), group->EepromData()->TempFileData());
  MarkRecordWritten(Site, RecordTypeOf(*DSL), DSL->RecordNo);
  MS->SetPosition(0);
  return true;
}

bool TNXSolvantaRecordTypeParserV2::UpdateBackupOnWriteOperationSucceeded(TSite* Site, uint32_t, TDataStreamList* DSL,
                                                                         TDSMemoryStream* MS) const {
  if (!DSL || !MS) return false;
  // The opposite direction of the restore: the device image, which already holds the written
  // bytes, becomes the new backup. From then on a restore would return to this state.
  for (const TGroupEntry& entry : WrittenEntries(*MS))
    if (TDataStream* group = DSL->GetDataStream(entry.GroupID))
      CopyImage(group->EepromData()->TempFileData(), group->EepromData()->DeviceData());
  MarkRecordWritten(Site, RecordTypeOf(*DSL), DSL->RecordNo);
  MS->SetPosition(0);
  return true;
}

}  // namespace comm
