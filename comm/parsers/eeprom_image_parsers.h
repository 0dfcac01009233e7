// The record-type parsers of the three panel families that keep their programming as one
// EEPROM image rather than as records: the wired and wireless panels of the legacy 37-byte
// protocol (YClass: record type 4096, an 8192-byte image), the access panels of the
// variable-length protocol (OLA: record type 4352, a 131072-byte image with 208 block
// counters) and the communicator (LP896: record type 4608, an 8192-byte image). The image is
// group 0 of the record type's record; read replies are EEPROM blocks (start address and
// bytes) rather than group entries. Main thread only.
#pragma once

#include <cstdint>

#include "comm/parsers/record_type_parser.h"
#include "netmsg/pid0004_messages.h"
#include "panel/transfer_groups.h"

namespace comm {

// What YClass and LP896 share: one image, one counter byte inside it.
class TNXSingleImageRecordTypeParser : public TNXRecordTypeParser {
 public:
  int32_t ImageRecordType() const { return FRecordType; }

  static int32_t GetBlockCounterSectionIndexFromGroupID(int32_t) { return 0; }
  static int32_t GetTotalItemsFromRecordType(int32_t) { return 0; }
  // 8192 for group 0, else 0.
  static uint32_t GetBlockCounterGroupIDLentgh(int32_t GroupID) { return GroupID == 0 ? 8192 : 0; }
  bool GetIsWritableDefault(int32_t RecordType, int32_t) const { return RecordType == FRecordType; }
  bool GetRTIsWritableDefault(int32_t RecordType) const { return RecordType == FRecordType; }

  // Unless the record already holds group 0: the image group (id the record type) with
  // 8192-byte file, temporary and device images.
  void CreateAllBlockCounters(panel::TDataStreamList* DSL) const;
  // The record type's one group id (when transferable, or when GroupIDList names it).
  bool WriteGroupIDToStream(panel::TDSMemoryStream* MS, int32_t RecordType,
                            const foundation::TIntegerList* GroupIDList) const;
  // For every 0 in the list: group ids 0 and 1, each when transferable. True when MS is not empty.
  bool WriteChangedBlockCounterGroupIDToStream(panel::TDSMemoryStream* MS,
                                               const foundation::TIntegerList& GlobalGroupIDList) const;
  // Per writable group below 65536 ((OnlyChanges) different, of a defined length L): a 16-bit
  // group id, a 16-bit length n and n bytes of the file image from its start, n the smaller
  // of L and the stored size.
  bool WriteGroupIDAndDataToStream(int32_t RecordType, panel::TDataStreamList* DSL, panel::TDSMemoryStream* MS,
                                   bool OnlyChanges) const;
  // A read reply: its bytes at its start address into the device and the file image of group
  // 0 (created when missing), different flag cleared, record flags recomputed. A block that
  // does not lie within the image is skipped and logged. False when nothing was taken.
  bool UpdateFromReadRecordGroupIDAndDataFromStream(panel::TDataStreamList* DSL,
                                                    const netmsg::TNXPID0004_ReadCPProgrammingMessage& Msg) const;
  // The record type's records in range, opRead.
  HRESULT PrepareReadData(panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL) const;
  // Each group's different flag recomputed by the family's comparison, then the groups to
  // write listed.
  HRESULT PrepareWriteData(panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL, bool OnlyChanges) const;
  // For every group 0 of the list: UpdateRTLFromChangeBlockCounter; 0 when one succeeded.
  HRESULT PrepareReadDataFromChangedBlockCounter(const TPanelInfo* PanelInfo, panel::TDataStreamList* DSL,
                                                 panel::TSRecordTypeList* RTL) const;
  // E_FAIL for an empty device image, or when the counter byte is equal in both images and
  // not 0 (except where EarlyPanelAlwaysChanged says so); else the affected record type and
  // its record 0 are marked opReadChangedBlockCounter and the answer is 0.
  HRESULT UpdateRTLFromChangeBlockCounter(const TPanelInfo* PanelInfo, int32_t AffectedRecordType,
                                          panel::TDataStream* DS, panel::TSRecordTypeList* RTL) const;

 protected:
  explicit TNXSingleImageRecordTypeParser(int32_t RecordType, int BlockCounterTableSize)
      : TNXRecordTypeParser(BlockCounterTableSize), FRecordType(RecordType) {}
  // The defined length of a group of the record type.
  virtual uint32_t GroupLength(int32_t RecordType, int32_t GroupID) const = 0;
  // The index of the counter byte in an image of that size; -1 when it has none.
  virtual int64_t CounterIndex(int64_t ImageSize) const = 0;
  virtual bool EarlyPanelAlwaysChanged(const TPanelInfo*) const { return false; }
  // The group's different flag before a write.
  virtual void RecomputeGroupDifferent(panel::TDataStream& Group) const = 0;
  virtual bool RecordTypeTracked(int32_t RecordType) const = 0;
  virtual int32_t LowestRecordNo(int32_t RecordType) const = 0;
  virtual int32_t HighestRecordNo(int32_t RecordType) const = 0;

 private:
  void RecomputeRecordDifferent(panel::TDataStreamList& DSL) const;
  int32_t FRecordType;
};

// The wired and wireless panels of the legacy 37-byte protocol.
class TNXYClassRecordTypeParser : public TNXSingleImageRecordTypeParser {
 public:
  static constexpr int32_t kRecordType = 4096;
  TNXYClassRecordTypeParser() : TNXSingleImageRecordTypeParser(kRecordType, 1) {}

  static int32_t GetBlockCounterNumberRecordByByte(int32_t RecordType) { return RecordType == kRecordType ? 8192 : 1; }
  static int32_t GetStartBlockCounter() { return 0; }
  static int32_t GetEndBlockCounter() { return 1; }
  static int32_t GetLowestReadableItemNumberFromRecordType(int32_t RecordType) { return RecordType == kRecordType ? 0 : 1; }
  static int32_t GetHighestReadableItemNumberFromRecordType(int32_t RecordType) { return RecordType == kRecordType ? 1 : 0; }
  static bool GetReadableRecordType(int32_t RecordType) { return RecordType == kRecordType; }

  // The last byte of group 0 differs between file and device (false without panel
  // information or group 0).
  bool IsBlockCountersAreDifferent(const TPanelInfo* PanelInfo, panel::TDataStreamList* DSL) const;

 protected:
  uint32_t GroupLength(int32_t RecordType, int32_t GroupID) const override;
  int64_t CounterIndex(int64_t ImageSize) const override { return ImageSize - 1; }
  bool EarlyPanelAlwaysChanged(const TPanelInfo* PanelInfo) const override;
  void RecomputeGroupDifferent(panel::TDataStream& Group) const override;
  bool RecordTypeTracked(int32_t RecordType) const override;
  int32_t LowestRecordNo(int32_t RecordType) const override;
  int32_t HighestRecordNo(int32_t RecordType) const override;
};

// The communicator.
class TNXLP896ClassRecordTypeParser : public TNXSingleImageRecordTypeParser {
 public:
  static constexpr int32_t kRecordType = 4608;
  TNXLP896ClassRecordTypeParser() : TNXSingleImageRecordTypeParser(kRecordType, 260) {}

  // File and device images of group 0 of the same length above 33 bytes that differ at byte 33.
  bool IsBlockCountersAreDifferent(panel::TDataStreamList* DSL) const;

 protected:
  uint32_t GroupLength(int32_t RecordType, int32_t GroupID) const override;
  int64_t CounterIndex(int64_t ImageSize) const override { return ImageSize > 33 ? 33 : -1; }
  void RecomputeGroupDifferent(panel::TDataStream& Group) const override;
  bool RecordTypeTracked(int32_t RecordType) const override;
  int32_t LowestRecordNo(int32_t RecordType) const override;
  int32_t HighestRecordNo(int32_t RecordType) const override;
};

// The access panels of the variable-length protocol. Their block counters are groups 1-208
// of record 1 of record type 29, each a one-byte image with the address range it covers.
class TNXOlaClassRecordTypeParser : public TNXRecordTypeParser {
 public:
  static constexpr int32_t kRecordType = 4352;
  static constexpr uint32_t kImageSize = 131072;
  static constexpr int32_t kCounterCount = 208;
  TNXOlaClassRecordTypeParser() : TNXRecordTypeParser(260) {}

  static bool GetIsWritableDefault(int32_t RecordType, int32_t RecordNo);
  static bool GetRTIsWritableDefault(int32_t RecordType);
  static int32_t GetBlockCounterSectionIndexFromGroupID(int32_t) { return 0; }
  static int32_t GetTotalItemsFromRecordType(int32_t) { return 0; }
  // The image addresses counter group g covers (g of 1-208): its first address.
  static uint32_t CounterStart(int32_t GroupID);

  // Groups 1-208: missing ones created with one-byte images, each one's range set.
  void CreateAllBlockCounters(panel::TDataStreamList* DSL) const;
  bool WriteGroupIDToStream(panel::TDSMemoryStream* MS, int32_t RecordType,
                            const foundation::TIntegerList* GroupIDList) const;
  bool WriteChangedBlockCounterGroupIDToStream(panel::TDSMemoryStream* MS,
                                               const foundation::TIntegerList& GlobalGroupIDList) const;
  // Per group below 65536 (those of a non-empty GroupIDList, else all, or the different
  // ones with OnlyChanges): a 16-bit group id, an 8-bit length (its range's length taken in
  // 8 bits, cut to the stored size) and that many file-image bytes. A group whose length
  // comes out 0 is left out (and logged).
  bool WriteGroupIDAndDataToStream(int32_t RecordType, panel::TDataStreamList* DSL,
                                   const foundation::TIntegerList* GroupIDList, panel::TDSMemoryStream* MS,
                                   bool OnlyChanges) const;
  // As the single-image families, with a 131072-byte image.
  bool UpdateFromReadRecordGroupIDAndDataFromStream(panel::TDataStreamList* DSL,
                                                    const netmsg::TNXPID0004_ReadCPProgrammingMessage& Msg) const;
  HRESULT PrepareReadData(panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL, int32_t ProductID) const;
  // Groups filtered by IsOLAGroupIDTracked, no recomputation.
  HRESULT PrepareWriteData(panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL, bool OnlyChanges,
                           int32_t ProductID) const;
  // Without the group filter; the record's changed flag takes the last group's different
  // flag; 0 only when a group id was newly listed.
  HRESULT PrepareWriteDataEx(panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL, bool OnlyChanges,
                             int32_t ProductID) const;

  // DSL: the counter record.
  bool IsBlockCountersAreDifferent(panel::TDataStreamList* DSL) const;
  // Every counter whose range overlaps [start, start + size): the device counter taken into
  // the file image, different cleared, a copy appended to ResultDSL per overlap case.
  void UpdateBlockCounters(uint32_t DataBlockStart, uint32_t DataBlockSize, panel::TDataStreamList* DSL,
                           panel::TDataStreamList& ResultDSL) const;
  // PseudoRTGList: the panel's pseudo records (groups with their address ranges).
  HRESULT PrepareReadDataFromChangedBlockCounter(panel::TDataStreamList* DSL, panel::TSRecordTypeList* RTL,
                                                 panel::TRecordTypeGroupList* PseudoRTGList) const;
  HRESULT UpdateRTLFromChangeBlockCounter(panel::TDataStream* DS, panel::TSRecordTypeList* RTL,
                                          panel::TRecordTypeGroupList* PseudoRTGList) const;
  HRESULT UpdateDSEEpromAreDifferentFromAddressRange(panel::TRecordTypeGroupList* PseudoRTGList, uint32_t BlockStart,
                                                     uint32_t BlockEnd, bool Value) const;
  // Label type and message id of a group's range (message id record number - 1, label type
  // 0 by default); true for the label and user-programming kinds.
  static bool IsRecordLabelOrUserProg(int32_t RecordType, int32_t TSRecordNo, int32_t FGID,
                                      panel::TAddressRange& DataRange);
  // The transfer groups of the selected records of RTL: one address list appended to
  // TransferAddressListGroup, its ranges as the image's addresses run.
  HRESULT FillTransferAddresslistFromDS(panel::TRecordTypeGroupList* PseudoRecordTypeList,
                                        panel::TSRecordTypeList* RTL,
                                        panel::TPanelGroupAddressList& TransferAddressListGroup,
                                        bool WriteOperation) const;

 private:
  void RecomputeRecordDifferent(panel::TDataStreamList& DSL, int32_t ProductID) const;
  HRESULT ListWrites(panel::TRecordTypeGroupList* RTGList, panel::TSRecordTypeList* RTL, bool OnlyChanges,
                     int32_t ProductID, bool FilterGroups) const;
};

}  // namespace comm
