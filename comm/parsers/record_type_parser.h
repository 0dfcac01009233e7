// The record-type parsers: between a record-based panel's programming image (its data
// stream: record types, records, groups with their file, device and temporary images) and
// the bodies of the record messages that read and write it. A parser knows, for one panel
// family, which record types and records exist, which groups travel and are written, how a
// body lays out group data, and how the panel's block counters (per-group change counters)
// map onto records. A protocol makes a parser for one operation and frees it after.
//
// Bodies (little-endian): a read request is a list of 16-bit group ids; a write request and
// a read reply are entries of a 16-bit group id, a length byte and that many bytes. Replies
// come from the panel: entries are taken while whole. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "comm/site_info/site_info.h"
#include "foundation/helpers.h"
#include "foundation/integer_list.h"
#include "monitoring/model/module_status.h"
#include "netmsg/pid0007_messages.h"
#include "panel/changed_records/changed_records.h"
#include "panel/data_stream.h"
#include "panel/ds_memory_stream.h"

namespace comm {

class TSite;
using foundation::HRESULT;

class TNXRecordTypeParser {
 public:
  // The table of group ids of a full block-counter request belongs to the parser: entry i
  // holds i + 1, BlockCounterTableSize entries.
  explicit TNXRecordTypeParser(int BlockCounterTableSize = 260);
  virtual ~TNXRecordTypeParser() = default;
  TNXRecordTypeParser(const TNXRecordTypeParser&) = delete;
  TNXRecordTypeParser& operator=(const TNXRecordTypeParser&) = delete;

  // Labels are not transferred (the site manager's no-label setting).
  bool FNoLabel = false;

  // True unless labels stay behind and the group is the record type's label group.
  virtual bool IsGroupIDTransferable(int32_t RecordType, int32_t GroupID) const;
  // The record-based family's writability rule, and no label group while labels stay behind.
  bool IsGroupIDWritable(int32_t RecordType, int32_t RecordNo, int32_t GroupID) const;
  static bool IsLabelGroupID(int32_t RecordType, int32_t GroupID);
  // Appends FirstGroupID .. FirstGroupID + Count - 1; true when the list then holds any id.
  static bool AddGroupIDRange(int32_t Count, foundation::TIntegerList& GroupIDList, int32_t FirstGroupID);
  // True only when both exist and are non-empty, of the same size, and differ somewhere;
  // streams of different sizes count as not different. Both positions end at 0.
  static bool IsStreamDifferent(panel::TDSMemoryStream* Stream1, panel::TDSMemoryStream* Stream2);

  const std::vector<uint16_t>& BlockCounterGroupIDs() const { return FBlockCounterGroupIDs; }

 private:
  std::vector<uint16_t> FBlockCounterGroupIDs;
};

// The record-based (Solvanta) family. Record types as the panel model numbers them; the
// block counters are record type 23, record 0: group 0 holds one global counter byte per
// record type, each other group the counters of one record type's records (its section).
class TNXSolvantaRecordTypeParser : public TNXRecordTypeParser {
 public:
  TNXSolvantaRecordTypeParser() : TNXSolvantaRecordTypeParser(260) {}

  static int32_t GetTotalItemsFromRecordType(int32_t RecordType);
  static int32_t GetHighestReadableItemNumberFromRecordType(int32_t RecordType);
  static int32_t GetLowestReadableItemNumberFromRecordType(int32_t RecordType);
  static bool GetReadableRecordType(int32_t RecordType);
  static bool GetIsWritableDefault(int32_t RecordType, int32_t RecordNo);
  static int32_t GetStartBlockCounter() { return 0; }
  static int32_t GetEndBlockCounter() { return 252; }
  // Byte length of a block-counter group; 0 for no such group.
  static uint32_t GetBlockCounterGroupIDLentgh(int32_t GroupID);
  static int32_t GetBlockCounterNumberRecordByByte(int32_t RecordType);
  // The record type whose counters the group holds; -1 for group 0, group 99, the last user
  // group and groups of no section.
  static int32_t GetBlockCounterSectionIndexFromGroupID(int32_t GroupID);
  // The counter group and byte of one record. E_FAIL for record types 14-17 and unknown ones.
  static HRESULT GetGroupIDFromRecordType(int32_t RecordType, int32_t RecordNo, uint16_t& GroupID, int32_t& Index);
  // The record type's global byte in group 0 (21 for the modules' programming records).
  static HRESULT GetDSPositionFromRecordType(int32_t RecordType, int32_t DSLength, int32_t& Index);

  void CreateAllBlockCounters(panel::TDataStreamList* DSL) const;

  // Read requests.
  bool WriteGroupIDToStream(panel::TDSMemoryStream* MS, int32_t RecordType, const foundation::TIntegerList* GroupIDList,
                            panel::TDataStreamList* DSL) const;
  static bool WriteRAMStatusGroupIDToStream(panel::TDSMemoryStream* MS, int32_t RecordType);
  static void WriteModuleStatusListGroupIDToStream(panel::TDSMemoryStream* MS);
  // One record's group data: every group below 65536 that is writable and (OnlyChanges)
  // different. An entry's length is the smaller of the group's defined length and its stored
  // size, at most 255; a group stored empty is left out.
  virtual bool WriteGroupIDAndDataToStream(int32_t RecordType, panel::TDataStreamList* DSL,
                                           panel::TDSMemoryStream* MS, bool OnlyChanges) const;
  static bool GetRecordNoListFromRecordType(int32_t RecordType, foundation::TIntegerList& RecNoList);

  // The changed-record list of a transfer.
  HRESULT PrepareReadData(TSite* Site, panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL) const;
  HRESULT PrepareWriteData(TSite* Site, panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL,
                           bool OnlyChanges) const;
  // DSL: the block-counter record after a counter read; marks the records whose counter byte
  // moved.
  HRESULT PrepareReadDataFromChangedBlockCounter(TSite* Site, panel::TDataStreamList* DSL,
                                                 panel::TSRecordTypeList* RTL) const;

  // A completed read of the record DSL (the block-counter record when JobID is the panel
  // information's counter job).
  bool UpdateFromReadRecordGroupIDAndDataFromStream(TSite* Site, uint32_t JobID, panel::TDataStreamList* DSL,
                                                    panel::TDSMemoryStream* MS, int32_t Tag) const;
  // A completed write of the record DSL with the body MS.
  bool UpdateFromWriteRecordGroupIDAndDataToStream(TSite* Site, uint32_t JobID, panel::TDataStreamList* DSL,
                                                   panel::TDSMemoryStream* MS) const;

  // Block counters (DSL: the block-counter record).
  bool IsBlockCountersAreDifferent(const TPanelInfo* PanelInfo, panel::TDataStreamList* DSL) const;
  static bool IsModuleFileProgrammingChanged(const monitoring::TModuleStatusList& ModuleStatusList);
  bool UpdateBlockCounters(panel::TRecordTypeGroupList* RTGList, int32_t RecordType, int32_t RecordNo) const;
  static bool UpdateChangedBlockCounterGroupIDList(int32_t RecordType, int32_t RecordNo,
                                                   foundation::TIntegerList& GroupIDList);
  static void AddChangedBlockCounterGroupIDFromRecordType(int32_t RecordType, foundation::TIntegerList& GroupIDList);
  // The counter groups of the record types (sections) listed.
  bool WriteChangedBlockCounterGroupIDToStream(panel::TDSMemoryStream* MS,
                                               const foundation::TIntegerList& GlobalGroupIDList) const;

  // Module counters: groups 109-124, one byte per bus address; group 108, one byte per 32
  // module records.
  static void UpdateModuleStatusListFromChangeBlockCounter(monitoring::TModuleStatusList& MStatusList,
                                                           panel::TDataStream* DS);
  static void UpdateModuleListFromChangeBlockCounter(panel::TRecordTypeGroupList* RTGList,
                                                     monitoring::TModuleStatusList& MStatusList);
  static HRESULT GetModuleListFromChangeBlockCounter(panel::TRecordTypeGroupList* RTGList,
                                                     foundation::TIntegerList& ModuleListRecordNo);

  // The first and last counter group of a record type's section (the users' ends at the last
  // user group); false for record types without one.
  static bool SectionGroups(int32_t RecordType, int32_t& First, int32_t& Last);

 protected:
  explicit TNXSolvantaRecordTypeParser(int BlockCounterTableSize) : TNXRecordTypeParser(BlockCounterTableSize) {}
  // The step of a counter read that takes one entry into the block-counter record.
  void TakeCounterEntry(TPanelInfo* PanelInfo, panel::TDataStreamList& DSL, panel::TDataStream& Group, const uint8_t* Data,
                        uint8_t Length, int32_t Tag) const;
  // The record's and its record type's different flags from its groups.
  void RecomputeRecordDifferent(panel::TDataStreamList& DSL) const;
};

// Protocol version 1: record type 21 carries its groups 5 and above no more.
class TNXSolvantaRecordTypeParserV1 : public TNXSolvantaRecordTypeParser {
 public:
  TNXSolvantaRecordTypeParserV1() : TNXSolvantaRecordTypeParser(260) {}
  bool IsGroupIDTransferable(int32_t RecordType, int32_t GroupID) const override;
};

// Protocol version 2: writes carry the block counters; the device image is backed up in the
// temporary image while a write is under way.
class TNXSolvantaRecordTypeParserV2 : public TNXSolvantaRecordTypeParser {
 public:
  TNXSolvantaRecordTypeParserV2() : TNXSolvantaRecordTypeParser(260) {}

  // DSL: the block-counter record; sets the record type's global byte and the record's byte.
  bool UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(TSite* Site, uint32_t JobID,
                                                                panel::TDataStreamList* DSL, int32_t RecordType,
                                                                int32_t RecordNo, uint8_t BlockCounterLevel1,
                                                                uint8_t BlockCounterLevel2) const;
  bool UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(
      TSite* Site, uint32_t JobID, panel::TDataStreamList* DSL,
      const netmsg::TNXPID0007_WriteWithBlockCounterMessage& Msg) const;
  bool UpdateDSLOnReadBlockCountersCompleted(TPanelInfo* PanelInfo, panel::TDataStreamList* DSL,
                                             panel::TDSMemoryStream* MS, int32_t Tag) const;
  bool UpdateDSLOnReadRecordCompleted(panel::TDataStreamList* DSL, panel::TDSMemoryStream* MS, int32_t Tag) const;
  bool RestoreDeviceOnWriteOperationFailed(TSite* Site, uint32_t JobID, panel::TDataStreamList* DSL,
                                           panel::TDSMemoryStream* MS) const;
  bool UpdateBackupOnWriteOperationSucceeded(TSite* Site, uint32_t JobID, panel::TDataStreamList* DSL,
                                             panel::TDSMemoryStream* MS) const;
};

}  // namespace comm
