// The panel model's way to the record-based programming image: groups of records read and
// written as byte arrays by record type, record number (or GUID) and group id, in the file,
// device or temp-file image; a second image with the family's default values; the
// "Different" flags of groups, records and record types (where the program's file image
// disagrees with what the panel holds); the text dump of an image; and the worker that
// saves an image record type by record type.
//
// The family rules (tracked record types and groups, record-number ranges, default
// records) come from record_types.h, chosen by ProductId. Used on the main thread only.
#pragma once

#include "foundation/streams.h"
#include "panel/data_stream.h"
#include "panel/record_types.h"
#include "platform/guid.h"

#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <type_traits>

namespace panel {

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t S_FALSE = 1;
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

// Where a pseudo record's group lies in its image group: its address range's first and last
// byte and the bits it uses, as a caller that made the group or indexes it holds them.
struct TPseudoRange {
  uint32_t Start = 0;
  uint32_t End = 0;
  uint8_t BitsUsed = 0;
};

class TDataStreamManager {
 public:
  // The owner (the panel) is passed as Sender to every event; it is not owned.
  using TDSRecordTypeEvent =
      std::function<void(void* Sender, TDSMemoryStream& MS, uint32_t RecordType, bool& aResult)>;
  using TDSRecordsDefaultEvent = std::function<void(void* Sender, TDSMemoryStream& MS, bool& aResult)>;
  using TNotifyEvent = std::function<void(void* Sender)>;
  using TDSDataStreamEvent = std::function<void(void* Sender, TDataStreamList& DSL, uint32_t RecordType,
                                                uint32_t RecordNo, bool& aResult)>;

  explicit TDataStreamManager(void* Owner) : FOwner(Owner) {}
  TDataStreamManager(const TDataStreamManager&) = delete;
  TDataStreamManager& operator=(const TDataStreamManager&) = delete;

  TRecordTypeGroupList& RTGList() { return FRTGList; }
  TRecordTypeGroupList& RTGDefaultList() { return FRTGDefaultList; }
  void* Owner() const { return FOwner; }

  int32_t ProductId = -1;
  bool UseFileEeprom = true;
  TDataType InternalDataType = TDataType::dtFile;
  bool Changed = false;
  // While set, every SetRecord and DeleteRecordNo writes nothing and answers E_FAIL (label
  // paddings included): a reader of the device image for display leaves the store as it is.
  bool WritesHeld = false;

  // Fills MS with one stored record type (TRecordTypeList::SaveToStream form).
  TDSRecordTypeEvent OnLoadRecordType;
  // Fills MS with the default image (TRecordTypeGroupList::SaveToStream form).
  TDSRecordsDefaultEvent OnGetRecordsDefault;
  // After a write that leaves a record type different.
  TNotifyEvent OnDataDifferent;
  // Hooks of the owner's site link; no operation here calls them.
  TDSDataStreamEvent OnGetDataStream;
  TDSDataStreamEvent OnSetDataStream;

  // ---- Reading a group. DA ends with exactly DALength bytes. A missing group is created
  // with its three images DALength bytes of DefaultByteValue and the answer is E_FAIL (DA
  // gets nothing from it); the next read of it answers S_OK: the families get their
  // defaults this way. Found (when given): the group read, null when it was created.
  int32_t GetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TDynArray& DA,
                    uint32_t DALength, uint8_t DefaultByteValue, TDataType DataType, TDataStream** Found = nullptr);
  int32_t GetRecord(uint32_t RecordType, const platform::Guid& Guid, uint32_t RecordNo, uint32_t GroupID,
                    TDynArray& DA, uint32_t DALength, uint8_t DefaultByteValue, TDataType DataType);
  // The group's extra data, written at Stream's position.
  int32_t GetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, foundation::TStream* Stream);
  // A one-byte flag group: S_OK for 1, S_FALSE for 0, E_FAIL otherwise.
  int32_t GetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID);
  // The read above without its copy where it can: View gets the first DALength bytes of the
  // group's image in place when the group is there and its image holds that many (DALength
  // above 0), the record made when missing as a read makes it; false otherwise, View left as
  // it was. The view holds until the store is next written. Group (when given) gets the group
  // viewed.
  bool ViewRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength, TDataType DataType,
                  std::span<const uint8_t>& View, TDataStream** Group = nullptr);
  // ViewRecord of a group of the held record straight from the record the hold found, the
  // group's length as RetrieveRecordGroupView takes it from the family's table (noted per
  // record type); false, View left as it was, whenever that cannot be told here (no hold on
  // that record, the record not found yet or reshaped since, a group id or record type past
  // the noted ones, the group or its bytes missing, a table length shorter than DALength):
  // the caller then reads as before. Group (when given) gets the group viewed.
  bool ViewHeldGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                     std::span<const uint8_t>& View, TDataStream** Group = nullptr) {
    if (!FHeld.Active || FHeld.RecordType != RecordType || FHeld.RecordNo != RecordNo || !FHeld.Record ||
        GroupID >= kNotedLengths || RecordType >= kPanelIdLimit || !HeldRecordCurrent())
      return false;
    uint32_t length = FNotedLengths[GroupID];
    if (FNotedLengthsType != RecordType || FNotedLengthsProduct != ProductId || length == kLengthUnknown)
      length = NoteGroupLength(RecordType, GroupID);
    if (length < DALength || length == 0) return false;
    TDataStream* group = FHeld.Record->GetDataStream(static_cast<int32_t>(GroupID));
    if (!group) return false;
    const TDSMemoryStream* image = ImageOf(*group->EepromData(), InternalDataType, UseFileEeprom);
    if (!image || image->Size() < static_cast<int64_t>(length)) return false;
    View = std::span<const uint8_t>(image->Memory(), length);
    if (Group) *Group = group;
    return true;
  }
  // Record types and group ids of the panel itself: the family's tables give their lengths.
  static constexpr uint32_t kPanelIdLimit = 65536;
  // The image a read of DataType gives: the file image (the temp-file image when the store
  // uses no file image) or the device image; none for the other data types.
  static const TDSMemoryStream* ImageOf(const TEepromData& e, TDataType DataType, bool UseFileEeprom) {
    switch (DataType) {
      case TDataType::dtFile:
        return UseFileEeprom ? &e.FileData() : &e.TempFileData();
      case TDataType::dtDevice:
        return &e.DeviceData();
      default:
        return nullptr;
    }
  }
  TDataStreamList* GetRecordDSL(uint32_t RecordType, uint32_t RecordNo);
  // The record when the store holds it (its record type loaded first), else null: nothing is
  // created.
  TDataStreamList* FindRecordDSL(uint32_t RecordType, uint32_t RecordNo);

 private:
  // The record of the live TRecordHold (Active) and, once found, where it was found.
  struct THeldRecord {
    bool Active = false;
    uint32_t RecordType = 0;
    uint32_t RecordNo = 0;
    TRecordTypeList* Type = nullptr;  // null until found
    TDataStreamList* Record = nullptr;
    uint32_t TypesReshapes = 0;    // FRTGList.Reshapes() when found
    uint32_t RecordsReshapes = 0;  // Type->Reshapes() when found
  };
  // The family's tracking of a record type as a write to a held record last asked it, taken
  // again by the writes to held records while the record type, the product and the YClass
  // user count (which sets the users' highest record) are those it was asked with: a writer
  // of a list holds its records one after another, all of one record type, and asks once.
  struct THeldTracking {
    bool Known = false;
    uint32_t RecordType = 0;
    int32_t ProductId = 0;
    uint32_t UserCount = 0;
    TRecordTypeTracking Tracking;
  };

 public:
  // ---- A record held. While a TRecordHold lives, the reads and writes of groups of its
  // record by number (GetRecord and SetRecord of a byte array, the label padding, the mirrors of
  // pseudo records into it) find its
  // record type and record once, instead of at each call: a reader of a record's fields one
  // after another reads them in one walk. The hold notes its record at its start when the
  // store holds it already (its record type loaded, the record where a read would find it
  // first); otherwise the first read or write finds it. They answer and store what
  // they would without it. The record found is taken again only while neither the image's
  // record types nor its record type's records were reshaped since (Reshapes: a removal, an
  // insertion before others, a clear, a record reading or taking over a number) and both
  // still carry the numbers asked for; otherwise it is found again. A hold makes nothing by
  // itself. Holds nest: an inner one on the same record leaves the outer one as it is (the
  // record stays found); an inner one on another record gives the outer one back, as it had
  // found its record, when it ends (taken again only as above). A write to the held record
  // asks the family's tracking tables of its record type once too (and not again for the
  // holds of other records of that record type that follow). DSMan may be null.
  class TRecordHold {
   public:
    TRecordHold(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo);
    ~TRecordHold();
    TRecordHold(const TRecordHold&) = delete;
    TRecordHold& operator=(const TRecordHold&) = delete;

   private:
    // Null when there is nothing to give back (no manager, or the outer hold's record).
    TDataStreamManager* FDSMan;
    // The hold this one replaced.
    THeldRecord FOuter;
  };

  // ---- Writing a group.
  // The main write, keeping the Different flags and Changed; fires OnDataDifferent when
  // the record type is left different. Does not load the record type.
  int32_t SetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const TDynArray& DA,
                    TDataType DataType);
  // By GUID and number; changes no flag. dtFileAndDevice writes the file and device images.
  int32_t SetRecord(uint32_t RecordType, const platform::Guid& Guid, uint32_t RecordNo, uint32_t GroupID,
                    const TDynArray& DA, TDataType DataType);
  // A group as read from the panel and accepted: file image FA, device image DA, every flag
  // on the way and Changed cleared. E_FAIL, nothing written, when the group does not exist.
  int32_t SetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const TDynArray& FA,
                    const TDynArray& DA);
  // The group's extra data becomes the whole of Stream.
  int32_t SetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, foundation::TStream* Stream);
  // The same with the stream's bytes given straight: the group's extra data is left as the
  // stream form leaves it (those bytes, position 0); bytes it holds already are not copied.
  int32_t SetRecordExtraData(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                             std::span<const uint8_t> Bytes);
  int32_t SetRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, bool Value);
  int32_t DeleteRecordNo(uint32_t RecordType, uint32_t RecordNo);

  // ---- The default image (asked of the owner once).
  int32_t GetRecordDefault(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TDynArray& DA,
                           uint32_t DALength);
  int32_t GetRecordDefault(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, foundation::TStream* Stream);
  int32_t SetRecordDefault(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const TDynArray& DA);

  // ---- Pseudo records: groups whose address-range item describes a slice of one group.
  int32_t SetRecordDataBlockFromPseudoRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                             TDataStream* PseudoRecordDS, std::span<const uint8_t> DA,
                                             TDataType DataType);
  // The same for a group whose address range the caller holds as Range (a record view's index):
  // the range object is not read.
  int32_t SetRecordDataBlockFromPseudoRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                             TDataStream* PseudoRecordDS, const TPseudoRange& Range,
                                             std::span<const uint8_t> DA, TDataType DataType);
  bool IsPseudoRecordDS_EepromAreDifferent(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                           TDataStream* PseudoRecordDS);
  // The same for every group of PseudoRecordDSs in turn, with the record looked up once: the
  // flags, Changed and the OnDataDifferent calls end as the single calls leave them. A group
  // whose bytes agree gets its image item (holding the flag) only when it has one already:
  // a missing one reads as not different. False when the record has no such group.
  // The first NewRanges.size() groups are new ones holding their address range alone, made with
  // these bounds (a record view's build): they are compared by the bounds, and a group is read
  // only when its bytes differ (the groups of a build are no longer in the cache).
  bool ArePseudoRecordDSs_EepromDifferent(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                          std::span<TDataStream* const> PseudoRecordDSs,
                                          std::span<const TPseudoRange> NewRanges = {});

  // One text line per group holding a non-empty image of the kind (dtFile: file image,
  // dtDevice/dtDeviceOnly: device image), last group first, CR LF. The dump holds user
  // codes and passwords: the file is written with mode 0600 through a temporary file. No
  // line, no file. Raises foundation::EStreamError when the file cannot be written.
  void DumpRecordsToFile(const TRecordTypeGroupList& aRTGList, TDataType DataType, const std::string& FileName) const;

  // Writes a label padded with blanks to DALength when it is shorter than DALength.
  void SetNewLabelFormatWithBlancs(const std::string& Value, uint32_t RecordType, uint32_t RecordNo,
                                   uint32_t GroupID, TDynArray& DA, int32_t DALength);
  // The blank padding of a label group after it was read, image by image: the file image's
  // label (the temp-file image's when the store uses no file image) and the device image's,
  // each up to its first zero byte without trailing characters 0 to 32, padded with blanks to
  // DALength and written back into its own image only when that changes its bytes; so alike
  // images stay alike and an offline edit stays different. A label of DALength characters or
  // more stays as it is; so does a group the store lacks. DefaultLabel: the label was read
  // from the default image because the store lacked the group (just created, both images
  // alike): that label, padded, goes into both images.
  void PadLabelWithBlancs(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, int32_t DALength,
                          const TDynArray* DefaultLabel = nullptr);
  // The same on Group, that record's group as a read has just found it (no second lookup).
  void PadLabelWithBlancs(TDataStream& Group, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                          int32_t DALength, const TDynArray* DefaultLabel = nullptr);
  // A label's extent in Bytes, judged once for the text and the padding: End, up to the first
  // zero byte without trailing characters 0 to 32; Padded, no zero byte and every character the
  // trim passed a blank.
  struct TLabelExtent {
    const uint8_t* Bytes = nullptr;
    size_t Count = 0;
    size_t End = 0;
    bool Padded = false;
  };
  // The place of the first zero byte of Count bytes at Bytes, or Count: eight bytes at a time
  // in place, since a label is a few dozen bytes and the library's search costs a call each.
  static size_t FirstZeroByte(const uint8_t* Bytes, size_t Count) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little)
      for (uint64_t word = 0; i + 8 <= Count; i += 8) {
        std::memcpy(&word, Bytes + i, 8);
        // The lowest marked byte is the first zero byte (a borrow reaches only bytes above it).
        if (const uint64_t marks = (word - kOnes) & ~word & kHighs)
          return i + static_cast<size_t>(std::countr_zero(marks)) / 8;
      }
    for (; i < Count; ++i)
      if (Bytes[i] == 0) return i;
    return Count;
  }
  static TLabelExtent LabelExtent(std::span<const uint8_t> Bytes) {
    TLabelExtent x{Bytes.data(), Bytes.size(), 0, false};
    if (Bytes.empty()) return x;
    const size_t zero = FirstZeroByte(x.Bytes, x.Count);
    size_t end = zero;
    bool blanks = zero == x.Count;
    // A stored label is blank-padded to its group's length: the blanks are passed eight at a time.
    constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
    for (uint64_t word = 0; end >= 8; end -= 8) {
      std::memcpy(&word, x.Bytes + end - 8, 8);
      if (word != kEightBlanks) break;
    }
    while (end > 0 && x.Bytes[end - 1] <= 32) blanks = x.Bytes[--end] == 32 && blanks;
    x.End = end;
    x.Padded = blanks;
    return x;
  }
  // The same padding with Known, the extent of the first DALength bytes of one of the group's
  // images as a reader of it has just judged it (that image is not judged again). Inline for
  // the common case of a fill, which writes nothing: images alike and Known padded already.
  void PadLabelWithBlancs(TDataStream& Group, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                          int32_t DALength, const TLabelExtent& Known) {
    if (DALength <= 0) return;
    if (Known.Padded && UseFileEeprom && static_cast<size_t>(DALength) == Known.Count) {
      const TEepromData& e = *Group.EepromData();
      // PadLabelImages judges alike images by the one Known judged, which then stays as it is.
      const TDSMemoryStream& image = Known.Bytes == e.DeviceData().Memory() ? e.DeviceData() : e.FileData();
      if (e.ImagesAlike() && Known.Bytes == image.Memory() && static_cast<size_t>(image.Size()) >= Known.Count)
        return;
    }
    PadLabelImages(Group, RecordType, RecordNo, GroupID, DALength, &Known);
  }

  // ---- Byte-array conversions.
  static void GuidToDynArray(const platform::Guid& Guid, TDynArray& A);
  static platform::Guid DynArrayToGuid(std::span<const uint8_t> A);
  static void StringToDynArray(const std::string& S, TDynArray& A, int32_t MaxArrayLength);
  static void NullTerminatedStringToDynArray(const std::string& S, TDynArray& A, int32_t MaxArrayLength);
  static std::string DynArrayToString(std::span<const uint8_t> A);
  static void WideStringToDynArray(const std::u16string& S, TDynArray& A);
  static std::u16string DynArrayToWideString(const TDynArray& A);

 private:
  // Finds the record type, or creates it and asks the owner for its stored form once. A
  // stored form that fails to read raises the reader's error; the record type keeps what
  // was read.
  TRecordTypeList* LoadRecordType(uint32_t RecordType);
  // The padding of both images of PadLabelWithBlancs (no default label), DALength above 0.
  void PadLabelImages(TDataStream& Group, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                      int32_t DALength, const TLabelExtent* Known);
  // The record type when the image holds it already, else null: nothing is loaded. The
  // record type last found is taken again while the image's record types were not reshaped
  // since and it still carries that number (reads and holds ask one record type in runs).
  TRecordTypeList* LoadedRecordType(uint32_t RecordType) const;
  // The held record noted when the store holds it where GetDataStreamList looks first (at its
  // number, give or take two); nothing is loaded or made.
  void NoteHeldRecord();
  // The record (made when missing) and its record type (Type), from the hold when it holds
  // that record.
  TDataStreamList* RecordOf(uint32_t RecordType, uint32_t RecordNo, TRecordTypeList*& Type);
  // The record the hold found is still the one asked for: neither the image's record types
  // nor its record type's records were reshaped since, and both carry the numbers held.
  bool HeldRecordCurrent() const {
    return FHeld.TypesReshapes == FRTGList.Reshapes() && FHeld.RecordsReshapes == FHeld.Type->Reshapes() &&
           FHeld.Type->RecordType == static_cast<int32_t>(FHeld.RecordType) &&
           FHeld.Record->RecordNo == static_cast<int32_t>(FHeld.RecordNo);
  }
  // RecordOf for a writer that has checked whether the hold is on its record (`held`): the
  // record and its record type straight from the hold while it is current, without a call.
  TDataStreamList* RecordOfHeld(bool held, uint32_t RecordType, uint32_t RecordNo, TRecordTypeList*& Type) {
    if (held && FHeld.Record && HeldRecordCurrent()) {
      Type = FHeld.Type;
      return FHeld.Record;
    }
    return RecordOf(RecordType, RecordNo, Type);
  }
  // The family's table length of a panel group below kNotedLengths, noted for the record type
  // (the notes of another record type or product dropped first).
  uint32_t NoteGroupLength(uint32_t RecordType, uint32_t GroupID);
  // The family's tracking of the record type (GetRecordTypeTracking), for a held record from
  // FHeldTracking when that was asked it for the same product and user count.
  TRecordTypeTracking TrackingOf(uint32_t RecordType, uint32_t RecordNo);
  bool HeldTrackingCurrent(uint32_t RecordType) const {
    return FHeldTracking.Known && FHeldTracking.RecordType == RecordType && FHeldTracking.ProductId == ProductId &&
           FHeldTracking.UserCount == YClassUserCount();
  }
  void LoadDefaults();
  void RecomputeRecordFlags(TRecordTypeList& rt, TDataStreamList& rec, const TRecordTypeTracking& Tracking,
                            uint32_t RecordType, uint32_t RecordNo);

  void* FOwner;
  THeldRecord FHeld;
  THeldTracking FHeldTracking;
  mutable TRecordTypeList* FLastType = nullptr;
  mutable uint32_t FLastTypeReshapes = 0;  // FRTGList.Reshapes() when FLastType was found
  // The table lengths of the groups of one record type for one product, as the held reads
  // by view ask them (a group's read of a record after another's asks the same ones).
  static constexpr uint32_t kNotedLengths = 64;
  static constexpr uint32_t kLengthUnknown = 0xFFFFFFFFu;
  uint32_t FNotedLengthsType = kLengthUnknown;
  int32_t FNotedLengthsProduct = 0;
  uint32_t FNotedLengths[kNotedLengths] = {};
  TRecordTypeGroupList FRTGList;
  TRecordTypeGroupList FRTGDefaultList;
};

// The group of a record (not created) and the group created when missing.
TDataStream* FindOrCreateGroup(TDataStreamList& record, uint32_t GroupID);

// True when the serial text has 6 or 8 characters and its last six are not all '0'.
bool IsSerialNoSet(const std::string& Serial);

// Reads one group of a record of the record-based panels. Where record type and group id
// are panel ones, the group's length comes from the tables of the manager's product (the
// OLA tables for an OLA product, the YClass tables otherwise) and a larger DALength gives
// false. IsDefaultValue reads from the default image (after storing DefaultByteValue as
// the group's first byte there when it is not 0). Otherwise the current image is read
// with the manager's InternalDataType; when the group was missing and DefaultByteValue is
// 0, the default image is read and, where the family says so, stored into the current
// image. True when DA holds a byte; an exception inside gives false.
bool RetrieveRecordGroup(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                         uint32_t DALength, TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                         bool IsDefaultValue);

// A family's rules for that read: the table length of a panel group (0 for one the table
// does not know), and the data type with which bytes read from the default image are stored
// back into the current image (false: not stored).
struct TRecordGroupRules {
  uint32_t (*GroupLength)(uint32_t RecordType, uint32_t GroupID);
  bool (*DefaultDataType)(uint32_t RecordType, uint32_t RecordNo, TDataType& DataType);
};
// The same read with a family's rules, the current image read with DataType. Found (when
// given): the current image's group when the read found it there, else null.
bool RetrieveRecordGroup(const TRecordGroupRules& Rules, TDataStreamManager* DSMan, uint32_t RecordType,
                         uint32_t RecordNo, uint32_t GroupID, uint32_t DALength, TDynArray& DA,
                         bool& DefaultRecordFound, uint8_t DefaultByteValue, bool IsDefaultValue, TDataType DataType,
                         TDataStream** Found = nullptr);
// RetrieveRecordGroup (DefaultByteValue 0) for a reader that only decodes the bytes: View
// gets them, in place in the current image when the group is there holding the table's
// length (ViewRecord), else from Spare, which the read fills as it fills DA. The view holds
// until the store is next written: it is decoded before anything else is read or written.
// A read of a group of the held record goes straight to it (ViewHeldGroup).
bool RetrieveRecordGroupViewFound(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo,
                                  uint32_t GroupID, uint32_t DALength, std::span<const uint8_t>& View,
                                  TDynArray& Spare, bool& DefaultRecordFound, bool IsDefaultValue);
inline bool RetrieveRecordGroupView(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo,
                                    uint32_t GroupID, uint32_t DALength, std::span<const uint8_t>& View,
                                    TDynArray& Spare, bool& DefaultRecordFound, bool IsDefaultValue) {
  if (DSMan && !IsDefaultValue && DSMan->ViewHeldGroup(RecordType, RecordNo, GroupID, DALength, View)) {
    DefaultRecordFound = false;
    return true;
  }
  return RetrieveRecordGroupViewFound(DSMan, RecordType, RecordNo, GroupID, DALength, View, Spare,
                                      DefaultRecordFound, IsDefaultValue);
}
// A label or name group: RetrieveRecordGroup (DefaultByteValue 0), then, from the current
// image (not IsDefaultValue), the store's blank padding of the group (PadLabelWithBlancs, from
// the label read when it came from the default image), judged on the group the read found
// when it found one.
bool RetrieveLabelGroup(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                        uint32_t DALength, TDynArray& DA, bool& DefaultRecordFound, bool IsDefaultValue);
// The read of RetrieveLabelGroupView: the group's bytes in place in the current image (View,
// with the group in Group: the caller decodes them, then pads the group), or RetrieveLabelGroup
// into Copy (padded already), or nothing.
enum class TLabelGroupRead : uint8_t { None, Viewed, Copied };
TLabelGroupRead ReadLabelGroup(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                               uint32_t DALength, bool& DefaultRecordFound, bool IsDefaultValue,
                               std::span<const uint8_t>& View, TDataStream*& Group, TDynArray& Copy);
// RetrieveLabelGroup for a reader that only decodes the label: Decode(std::span<const uint8_t>)
// gets the bytes DA would get (with their label's end, LabelExtent, as a second argument when
// it takes one), in place in the current image when the group is there holding the table's
// length (ViewRecord), before the padding (which may rewrite the image); else a copy, after
// it. A template: every label of every list is read through it, and a std::function around
// the decode cost a call through it (and its set-up) per label.
template <class F>
bool RetrieveLabelGroupView(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                            uint32_t DALength, bool& DefaultRecordFound, bool IsDefaultValue, F&& Decode) {
  constexpr bool kTakesEnd = std::is_invocable_v<F, std::span<const uint8_t>, size_t>;
  std::span<const uint8_t> view;
  TDataStream* group = nullptr;
  TDynArray copy;
  switch (ReadLabelGroup(DSMan, RecordType, RecordNo, GroupID, DALength, DefaultRecordFound, IsDefaultValue, view,
                         group, copy)) {
    case TLabelGroupRead::Viewed: {
      // The text and the padding judge the bytes read once.
      const TDataStreamManager::TLabelExtent extent = TDataStreamManager::LabelExtent(view);
      if constexpr (kTakesEnd)
        Decode(view, extent.End);
      else
        Decode(view);
      DSMan->PadLabelWithBlancs(*group, RecordType, RecordNo, GroupID, static_cast<int32_t>(DALength), extent);
      return true;
    }
    case TLabelGroupRead::Copied: {
      const std::span<const uint8_t> bytes(copy);
      if constexpr (kTakesEnd)
        Decode(bytes, TDataStreamManager::LabelExtent(bytes).End);
      else
        Decode(bytes);
      return true;
    }
    case TLabelGroupRead::None:
      break;
  }
  return false;
}

// Walks the record types of an image and hands each to its owner for saving. Each call
// runs on the main thread through the executor given at creation (which queues a task to
// the main thread's loop); the worker waits for it. The creator owns the worker: Stop()
// (from any thread, the main thread included) ends it and joins; a call still queued is
// cancelled, so stopping from the main thread never waits on itself. The destructor stops.
class TDSMSaveThread {
 public:
  using TMainThreadExecutor = std::function<void(std::function<void()> task)>;
  using TDSRecordTypeExEvent = std::function<void(void* Sender, int32_t Index, bool& aResult)>;

  TDSMSaveThread(int32_t TotalItem, void* aOwner, TMainThreadExecutor Executor);
  ~TDSMSaveThread();
  TDSMSaveThread(const TDSMSaveThread&) = delete;
  TDSMSaveThread& operator=(const TDSMSaveThread&) = delete;

  // Assigned before Start. OnTerminate is queued to the main thread when the walk ends.
  TDSRecordTypeExEvent OnSaveRecordType;
  std::function<void(void* Sender)> OnTerminate;

  void Start();
  void Stop();
  bool Terminated() const { return FTerminated.load(); }
  int32_t CurrentItem() const { return FCurrentItem.load(); }
  int32_t TotalItem() const { return FTotalItem; }

 private:
  struct Call;
  void Run();
  bool Synchronize(int32_t Index);

  int32_t FTotalItem;
  void* FOwner;
  TMainThreadExecutor FExecutor;
  std::atomic<bool> FTerminated{false};
  std::atomic<int32_t> FCurrentItem{-1};
  std::mutex FMutex;
  std::shared_ptr<Call> FPending;
  std::thread FThread;
};

}  // namespace panel
