// The record-type parser of the record-based wireless panel (WQ1550). Its groups take their
// lengths from the family's record constants, some groups are split into sub-groups merged
// one by one, the panel's compatibility level picks layouts, and one global counter byte per
// record type stands in group 0 of the block-counter record (record type 28, record 1).
#pragma once

#include <functional>

#include "comm/parsers/record_type_parser.h"

namespace comm {

class TNXWQ1550RecordTypeParserV1 : public TNXRecordTypeParser {
 public:
  // Whether the panel's compatibility level is at least Major.Minor (the panel's own
  // IsPanelCompatibilityGreaterOrEqual); a parser without one answers no.
  using TCompatibility = std::function<bool(uint16_t Major, uint16_t Minor)>;
  explicit TNXWQ1550RecordTypeParserV1(TCompatibility Compatibility);

  static constexpr int32_t kBlockCounterRecordType = 28;
  static constexpr int32_t kBlockCounterRecordNo = 1;

  void CreateAllBlockCounters(panel::TDataStreamList* DSL) const;
  static bool GetRecordNoListFromRecordType(int32_t RecordType, foundation::TIntegerList& RecNoList);
  static bool GetIsWritableDefault(int32_t, int32_t) { return true; }
  static int32_t GetBlockCounterNumberRecordByByte(int32_t) { return 0; }
  static int32_t GetBlockCounterSectionIndexFromGroupID(int32_t) { return 0; }
  static bool GetReadableRecordType(int32_t) { return false; }
  static bool GetRTIsWritableDefault(int32_t) { return false; }
  // The highest record written: the highest item, none for the record types 30-37.
  static int32_t GetHighestWriteItemNo(int32_t RecordType);

  bool IsBlockCountersAreDifferent(const TPanelInfo* PanelInfo, panel::TDataStreamList* DSL) const;

  // The read request; every id written gets its temporary image set to a copy of its file
  // image (Overwrite) or device image, the baseline the reply is merged against.
  bool WriteGroupIDToStream(panel::TDSMemoryStream* MS, int32_t RecordType, const foundation::TIntegerList* GroupIDList,
                            panel::TDataStreamList* DSL, bool Overwrite) const;
  bool WriteRAMStatusGroupIDToStream(panel::TDSMemoryStream* MS, int32_t RecordType) const;
  // One record's data: the groups of GroupIDList (given and not empty), else every group or
  // (OnlyChanges) the different ones.
  bool WriteGroupIDAndDataToStream(int32_t RecordType, panel::TDataStreamList* DSL,
                                   const foundation::TIntegerList* GroupIDList, panel::TDSMemoryStream* MS,
                                   bool OnlyChanges, bool WriteOperation) const;

  HRESULT PrepareReadData(panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL) const;
  HRESULT PrepareWriteData(TSite* Site, panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL,
                           bool OnlyChanges) const;
  // DSL: the block-counter record.
  HRESULT PrepareReadDataFromChangedBlockCounter(panel::TDataStreamList* DSL, panel::TSRecordTypeList* RTL) const;
  bool UpdateBlockCounters(panel::TRecordTypeGroupList* RTGList, int32_t RecordType) const;
  // DSL: the block-counter record.
  bool UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(TSite* Site, uint32_t JobID,
                                                                panel::TDataStreamList* DSL, int32_t RecordType,
                                                                int32_t RecordNo, uint8_t BlockCounterLevel1,
                                                                uint8_t BlockCounterLevel2) const;
  bool UpdateFromReadRecordGroupIDAndDataFromStream(TSite* Site, uint32_t JobID, panel::TDataStreamList* DSL,
                                                    panel::TDSMemoryStream* MS, int32_t Tag) const;
  bool UpdateFromWriteRecordGroupIDAndDataToStream(TSite* Site, uint32_t JobID, int32_t RecordType,
                                                   panel::TDataStreamList* DSL, panel::TDSMemoryStream* MS) const;

  // The operations of the record-based family this panel has no use for: nothing, false.
  static bool UpdateChangedBlockCounterGroupIDList(int32_t, int32_t, foundation::TIntegerList&) { return false; }
  static bool UpdateDSLOnReadBlockCountersCompleted(TPanelInfo*, panel::TDataStreamList*, panel::TDSMemoryStream*,
                                                    int32_t) {
    return false;
  }
  static bool UpdateDSLOnReadRecordCompleted(panel::TDataStreamList*, panel::TDSMemoryStream*, int32_t) {
    return false;
  }
  static bool RestoreDeviceOnWriteOperationFailed(TSite*, uint32_t, panel::TDataStreamList*, panel::TDSMemoryStream*) {
    return false;
  }
  static bool UpdateBackupOnWriteOperationSucceeded(TSite*, uint32_t, panel::TDataStreamList*,
                                                    panel::TDSMemoryStream*) {
    return false;
  }
  static bool UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(
      TSite*, uint32_t, panel::TDataStreamList*, const netmsg::TNXPID0007_WriteWithBlockCounterMessage&) {
    return false;
  }

 private:
  bool Compatible(uint16_t Major, uint16_t Minor) const { return FCompatibility && FCompatibility(Major, Minor); }
  // The sub-group merge of one group; true when every sub-group was taken.
  static bool MergeSubGroups(int32_t RecordType, panel::TDataStream& Group);
  void RecomputeRecordDifferent(panel::TDataStreamList& DSL) const;

  TCompatibility FCompatibility;
};

}  // namespace comm
