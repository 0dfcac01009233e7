// TWQ1550Panel: the record-based wireless panel (products 45397, 45412 and 45413). Its
// programming lives only as records of the panel's record store: every attribute of every
// object is bound to a record type, a record number, a group and, for part of a group, a
// sub-group (TSubGIDInfo: low byte the offset, high byte the count). The model objects are
// filled from the records (FillThePanel, the group fillers) and every change made through
// the panel's writers goes back into the file image, from which the protocol sends it.
//
// Making and freeing. The constructor prepares the language state, the two report-code
// lists, the empty transfer pages and the output group lists; CreateModelObjects makes the
// model objects; AfterCreateModelObjects loads the LCD character map, sets the serial-number
// byte order and builds the ten transfer pages. FreeModelObjects frees only the panel's own
// objects (the zone, user, output and area lists are the base's).
//
// Model fields. Each object a group filler can stand in for is reached through a pointer
// that names the panel's own object; a group filler points it at the caller's object for
// the length of one reading and a guard puts it back, with the EEPROM manager's file type
// and the image that record reads address, on every exit. Nothing owns the caller's object.
//
// Main thread only, no locks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "panel/changed_records/changed_records.h"
#include "panel/options/option_types.h"
#include "panel/panel_base.h"
#include "platform/clock.h"

namespace panel {

class TWQ_PGMEventList;
class TWQ1550_PGMGroupList;
class TWQ1550ZoneDefinitionTemplateList;
class TWQ1550DoorBellList;
class TWQWirelessModuleList;
class TRemoteControlList;
class TWQ1550PanelTiming;
class TWQ1550SystemOptions;
class TWQ1550HoldQPath;
class TWQ1550SiteName;
class TWQ1550PersonalReportingList;
class TWQ1550CentralStationReceiversSetting;
class TWQ1550SIMCardList;
class TWQ1550PersonalReporting;
class TWQ1550PersonalEventGroupSelectionA;
class TWQ1550PersonalEventGroupSelectionB;
class TCommReportingAccountList;
class TPanel_IPReceiverList;
class TPanel_SMSReceiverList;
class TWQ1550UserReportCodeslist;
class TWQ1550ZoneReportCodeslist;
class TWQ1550ZoneReportCode;
class TWQ1550PartitionOptions;
class TWQ1550GeneralOptionsA;
class TMGPanicOptions;
class TWQ1550GeneralOptionsC;
class TWQ1550GeneralOptionsD;
class TWQ1550ArmingDisarmingOptions;
class TWQ1550ZoneOptionsA;
class TWQ1550ZoneOptionsB;
class TWQ1550DialerOptionsA;
class TWQ1550DialerOptionsB;
class TWQ1550DialerOptionsC;
class TWQWirelessKeypad;
class TWQWirelessRepeater;
class TWQWirelessSiren;
class TWQWirelessModule;
class TWQ1550RemoteControl;
class TWQRemoteOptions;
class TPanelRemoteControl;
class TWQ1550CodeOptions;
class TWQ1550UserReportCode;
class TWQ1550Zone;
class TWQ1550DoorBell;
class TWQ1550_PGM;
class TWQ_PGMEvent;
class TWQZoneOptions;
class TWQRTKeyswitchOptions;
class TWQ1550ZoneDefinitionTemplate;
enum class TWQZonePartition : uint8_t;
enum class TWQ1550PGMDurationAlarm : uint8_t;
enum class TWQ1550PGMDurationZone : uint8_t;
enum class TWQ1550PGMDurationRemote : uint8_t;
enum class TWQ1550PGMDurationCustom : uint8_t;
enum class TWQ1550PGMRemoteButton : uint8_t;

// The byte options of the system options with their group and offset in record 23.
#define HRVS_WQ1550_OPTION_BYTES(X)   \
  X(EN50131FTCTimer, 8, 0)            \
  X(KeypadLockoutDuration, 8, 2)      \
  X(KeypadLockoutNbOfAttempts, 8, 1)  \
  X(TroubleShutdown, 8, 3)            \
  X(PanicShutdown, 8, 4)

// The plain byte timings with their group and offset in record 23, in writing order.
#define HRVS_WQ1550_TIMING_BYTES(X)                \
  X(EntryDelay1, 2, 0)                             \
  X(EntryDelay2, 2, 1)                             \
  X(ZoneShutdownCounter, 2, 4)                     \
  X(DuozoneDelay, 2, 2)                            \
  X(ClosingDelinquencyDelay, 2, 6)                 \
  X(AutoTestReport, 4, 6)                          \
  X(RingCounter, 4, 0)                             \
  X(RecentClosingDelay, 2, 3)                      \
  X(RemoteLockDelay, 2, 5)                         \
  X(PowerFailureReportDelay, 2, 7)                 \
  X(FlexInstantDelayHoldQ, 2, 8)                   \
  X(ReArmDelayHoldQ, 2, 9)                         \
  X(EntryDelaySong, 3, 0)                          \
  X(ExitDelaySong, 3, 1)                           \
  X(AnsweringMachineOverrideDelay, 4, 1)           \
  X(TLMFailureDelay, 4, 2)                         \
  X(DelayBeforeAlarmTransmission, 4, 3)            \
  X(DelayBetweenLandlineDiallingAttempts, 4, 4)

enum class TWQ1550_GSM_SignalStrength : uint8_t { gssNoSignal, gssWeakSignal, gssGoodSignal, gssExcellentSignal };
enum class TWQ1550RAMPanelStatus : uint8_t { rpsPanelTroubleStatus, rpsPanelTime, rpsSupply, rpsGSMSignalStrength };
// Bit n: TWQ1550RAMPanelStatus n is polled.
using TWQ1550PollingRAMPanelStatus = uint8_t;
enum class TWQ1550RFType : uint8_t { rftUnknown, rft433MHz, rft868MHz };
// Asks the owner to have live values read; only the sign of the answer counts.
using TWQ1550ReadStatusEvent = std::function<int32_t(THalvion_Panel* Sender)>;
// A run of bytes inside a group: low byte the offset, high byte the count.
using TSubGIDInfo = uint16_t;

// The program's own records of the panel's language and radio band (record number 1).
inline constexpr uint32_t kWQ1550LanguageRecordType = 0x12100;
inline constexpr uint32_t kWQ1550LanguageGroup = 0x12100;
inline constexpr uint32_t kWQ1550AudioGroup = 0x12101;
inline constexpr uint32_t kWQ1550RFTypeRecordType = 0x12200;
inline constexpr uint32_t kWQ1550RFTypeGroup = 0x12200;
// The language whose labels are GB2312 pairs.
inline constexpr uint8_t kWQ1550ChineseLanguage = 19;

// The group read of the family. Where record type and group are the panel's own (below
// 65536) the group's table length is used, and a DALength above it gives false with DA
// untouched; pseudo records keep the caller's length. IsDefaultValue reads the default image
// (after storing DefaultByteValue there as the first byte when it is not 0). Otherwise the
// image DataType is read; a group it lacks, with DefaultByteValue 0, is read from the default
// image and those bytes are stored back with dtFileAndDevice. True when DA holds a byte; any
// exception gives false.
bool RetrieveWQ1550RecordGroup(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                               uint32_t DALength, TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                               bool IsDefaultValue, TDataType DataType);

// Two-bit enumerations are stored with the bits of their ordinal crossed over the pair: the
// lower bit holds ordinal div 2, the higher ordinal mod 2. The swap is its own inverse: it
// encodes an ordinal (0 to 3) and decodes a stored pair.
uint8_t CrossWQ1550BitPair(uint8_t Bits);

// The serial number of a wireless transmitter: two record bytes shown as six decimal digits,
// three per byte with leading zeros. Reversed (the panel's normal order) puts byte 1's digits
// first. Six zero digits are the free serial: no transmitter is enrolled.
inline constexpr const char* kWQ1550FreeSerial = "000000";
std::string WQ1550SerialText(uint8_t Byte0, uint8_t Byte1, bool Reversed);
// The two record bytes (byte 0 first) of a serial text. A text that is not six characters
// long gives the free serial's bytes; a half above 255 keeps its low 8 bits. A six-character
// text whose halves are not decimal numbers raises foundation::EConvertError, so that the
// caller can refuse it before any object takes it.
std::array<uint8_t, 2> WQ1550SerialBytes(const std::string& Text, bool Reversed);

// A user, installer or maintenance code in its three record bytes: two digits a byte, the
// first in the high nibble; the digit 0 is stored as the nibble 0xA and the nibble 0 means
// no digit. Trailing characters up to the blank are dropped and only the first six
// characters are packed; any character that is no hexadecimal digit counts 0 ("A" packs like
// "0").
std::array<uint8_t, 3> PackWQ1550Code(const std::string& Code);
// The code text of three record bytes: nibble 0 adds nothing, 0xA adds "0", any other its
// decimal number (11 to 15 two characters). Cut to the six characters a user code holds.
std::string WQ1550CodeText(std::span<const uint8_t> Bytes);

// A report code as two upper-case hexadecimal digits, as an operator types it.
std::string WQ1550ReportCodeText(uint8_t Code);

// A telephone number in its 16 record bytes: 32 digit codes, two a byte, the first in the
// high nibble ("1".."9" 1-9, "0" 10, "*" 11, "#" 12, "P" 13, "+" 14, a blank 0). Only the
// first 32 characters are coded. A character outside that table raises foundation::Exception
// with the text "ConvertSpecialphoneNumberKeyToByteForWQ1550".
std::array<uint8_t, 16> WQ1550PhoneNumberBytes(const std::string& Number);
// The number of telephone record bytes: each code's character (0 a blank, 15 the text
// "15"), trailing blanks removed.
std::string WQ1550PhoneNumberText(std::span<const uint8_t> Bytes);
// A receiver password in its 16 record bytes, two digits a byte, high nibble first: a blank
// 0, "0" 10, "1".."9" 1-9, "A" 10 (0 in the SMS variant), any other character 0. Only the
// first 32 characters are coded. Never raises: the text is a secret.
std::array<uint8_t, 16> WQ1550PasswordBytes(const std::string& Password, bool SMSVariant);
// The password of its record bytes: 0 a blank, 1-9 the digit, 10 "0", 11-15 nothing;
// trailing blanks removed.
std::string WQ1550PasswordText(std::span<const uint8_t> Bytes);

// Item n (1-based) of a list when it is a T; null outside the list or for a null list.
template <class T, class List>
T* WQ1550ItemAt(List* Items, int32_t No) {
  if (!Items || No < 1 || No > Items->Count()) return nullptr;
  return dynamic_cast<T*>(Items->GetItem(No - 1));
}
// Visits every item of a list that is a T (nothing for a null list).
template <class T, class List, class Visit>
void ForEachWQ1550Item(List* Items, Visit&& F) {
  if (!Items) return;
  for (int i = 0; i < Items->Count(); ++i)
    if (auto* item = dynamic_cast<T*>(Items->GetItem(i))) F(*item);
}

// The name of a language id (the default-label file's section): "English" above 28.
std::string GetLanguageName(uint32_t LanguageID);

class TWQ1550Panel : public THalvion_Panel {
  NX_CLASS(TWQ1550Panel, THalvion_Panel)

 public:
  // Use CreatePanelObject or the factory: the constructor alone does not make the model.
  TWQ1550Panel();
  ~TWQ1550Panel() override;

  // ---- Record access (see the head of the file).
  // One whole group from the image FDSMDataType names.
  bool RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength, TDynArray& DA,
                      bool& DefaultRecordFound, uint8_t DefaultByteValue, bool IsDefaultValue) override;
  // The group, and the sub-group's bytes in DAValues (count bytes; a byte the group does not
  // hold reads 0). The result is the group read's.
  bool RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TSubGIDInfo SubGroupID,
                      uint32_t DALength, TDynArray& DA, TDynArray& DAValues, bool& DefaultRecordFound,
                      uint8_t DefaultByteValue, bool IsDefaultValue);
  // DAValues into DA at the sub-group's place (only bytes both hold), then DA into the file
  // image.
  void SetRecordEx(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TSubGIDInfo SubGroupID, TDynArray& DA,
                   TDynArray& DAValues);
  // The readers' and writers' forms: the table length, FDefaultRecordFound, fill byte 0.
  bool ReadGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TDynArray& DA);
  bool ReadSubGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TSubGIDInfo SubGroupID, TDynArray& DA,
                    TDynArray& DAValues);
  // A whole group into the file image.
  void WriteGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const TDynArray& DA);
  // One byte of a group; false when the group cannot be read.
  bool ReadRecordByte(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint8_t Offset, uint8_t& Value);
  // Reads the group and, when it reads, stores Patch(the byte) at Offset; false when the
  // group cannot be read (nothing is written then).
  bool PatchRecordByte(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint8_t Offset,
                       const std::function<uint8_t(uint8_t)>& Patch);
  // A label group decoded into Label (and, outside the Chinese language, LCDLabel); false,
  // both untouched, when the group cannot be read.
  bool ReadLabelGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, std::u16string& Label,
                      std::string& LCDLabel);
  // Codes Label into a label group (the stored group read first with ReadFirst, else a fresh
  // one) and stores it. The coded bytes as the LCD text, or nothing when nothing was stored
  // (the group did not read or the label does not code).
  std::optional<std::string> WriteLabelGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                             const std::u16string& Label, bool ReadFirst);
  // The serial text of bytes 0-1 of group 0 in the panel's byte order; false when the group
  // cannot be read.
  bool ReadSerialNo(uint32_t RecordType, uint32_t RecordNo, std::string& SerialNo);
  // Bytes 0-1 of group 0, when the group reads.
  void WriteSerialBytes(uint32_t RecordType, uint32_t RecordNo, const std::array<uint8_t, 2>& Bytes);

  // True when the radical id is the panel's and its compatibility id at least CompatibilityID.
  bool IsPanelCompatibilityGreaterOrEqual(uint16_t RadicalCompatibilityID, uint16_t CompatibilityID) const;
  // 1 zones, 3 door bells, 7 users, 26 areas; null for any other record type.
  foundation::THalvionObjectList* GetPanelUsedRecNoList(uint32_t RecordType) override;
  // This family has no serial numbers behind event group ids: always empty.
  std::string GetSerialNoFromGroupId(uint32_t EventId, uint32_t GroupID, uint32_t SubGroupId) override;

  // ---- Filling.
  void FillThePanel() override;
  // The group fillers: fill the caller's object or list from the image DataType, starting
  // from a copy of the panel's own when InitializeObject. Nothing for a null object.
  void FillSystemOptions(TWQ1550SystemOptions* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillPartitionList(TPartitionList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillCustomZoneList(TWQ1550ZoneDefinitionTemplateList* Value, TEEpromFileType DataType, bool InitializeObject);
  // The template list is not used.
  void FillZoneList(TZoneList* Value, TWQ1550ZoneDefinitionTemplateList* TemplateList, TEEpromFileType DataType,
                    bool InitializeObject);
  void FillZoneReportCodeList(TWQ1550ZoneReportCodeslist* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillDoorBellList(TWQ1550DoorBellList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillHoldQPath(TWQ1550HoldQPath* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillRemoteControlList(TRemoteControlList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillUserList(TUserlist* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillArmDisarmReportCodeList(TWQ1550UserReportCodeslist* Value, TEEpromFileType DataType,
                                   bool InitializeObject);
  void FillPGMList(TPGMList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillWirelessRepeaterList(TWQWirelessModuleList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillWirelessKeypadList(TWQWirelessModuleList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillWirelessSirenList(TWQWirelessModuleList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillWQ1550PanelTiming(TWQ1550PanelTiming* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillSiteName(TWQ1550SiteName* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillPersonalReportingList(TWQ1550PersonalReportingList* Value, TEEpromFileType DataType,
                                 bool InitializeObject);
  void FillCentralStationReceiversSetting(TWQ1550CentralStationReceiversSetting* Value, TEEpromFileType DataType,
                                          bool InitializeObject);
  void FillDaylightSavingsCountry(TWQ1550SystemOptions* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillSpecialAlarmReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillSpecialArmingReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                       bool InitializeObject);
  void FillSpecialDisarmingReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                          bool InitializeObject);
  void FillSpecialSystemReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                       bool InitializeObject);
  void FillTroubleReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType, bool InitializeObject);
  void FillTroubleRestoreReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                        bool InitializeObject);
  void FillWirelessKeypadTroubleRestoreReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                      bool InitializeObject);
  void FillWirelessOutputTroubleRestoreReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                      bool InitializeObject);
  void FillWirelessRepeaterTroubleRestoreReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                        bool InitializeObject);
  void FillWirelessSirenTroubleRestoreReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                     bool InitializeObject);
  void FillZoneTroubleRestoreReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                            bool InitializeObject);

  // ---- Small overrides of the base.
  // The base routing, then types 11 to 16 to the family's own lists.
  void UpdateSpecialReportingCodeList(TSpecialReportCodesList* SourceList) override;
  THardwareInputList* GetHardwareInputList() const override;
  // From a list marked changed: for every index both lists have, the input speed through
  // SetInputSpeed, then name, ATZ flag and input number. Nothing from an unchanged list.
  void SetHardwareInputList(THardwareInputList* Value) override;
  // Only area 2 may be deleted.
  bool CanDeletePartition(TBasePanelPartition* Partition) override;
  bool PanelSupportsDoorbells() override { return true; }

  // ---- Languages, code pages and labels.
  void SetLanguageID(uint8_t Value);
  uint8_t AudioID() const { return FAudioID; }
  void SetAudioID(uint8_t Value);
  TWQ1550RFType RFType() const { return FRFType; }
  void SetRFType(TWQ1550RFType Value);
  uint8_t LCDCharSet() const { return FLCDCharSet; }
  void SetLCDCharSet(uint8_t Value);
  uint16_t LanguageCodePage() const { return CodePage(); }
  const std::string& LanguageName() const { return FLanguageName; }
  const std::string& LanguageNameLabel() const { return FLanguageNameLabel; }
  // Also reloads the charset map for the new product.
  void SetProductID(uint32_t Value) override;
  // The map and code page of that charset and language for the panel's product; neither
  // the charset nor the language is stored.
  void UpdateCharsetMap(uint8_t LCDCharset, uint8_t LanguageID) override;
  // The language, voice language and radio band from their records.
  void FillLanguageInfo();
  // Default labels of the panel's language from the default-label file into the model and
  // the records (dtFile with FileOnly, else dtFileAndDevice; Chinese always dtFile).
  void LoadDefaultLabels(bool FileOnly);
  // The label of the panel's language: the lookup has no labels, so always empty.
  std::string GetLanguageNameLabel(uint8_t SoftwareCharset) const;

  // The label codec of every reader and writer of a label. Encoding fills all of Bytes
  // (16 bytes, 32 for the site name); false, nothing to write, when the GB2312 conversion
  // fails.
  bool EncodeLabel(const std::u16string& Label, std::span<uint8_t> Bytes) const;
  // Decoding: with EmptyFirst the label is cleared first; the label is taken from the bytes
  // in the Chinese language and on products 45397 and 45412 (then true), else it keeps what
  // it held. Outside the Chinese language LCDLabel (when given) receives the 8-bit text.
  bool DecodeLabel(std::span<const uint8_t> Bytes, std::u16string& Label, bool EmptyFirst,
                   std::string* LCDLabel = nullptr) const;

  // ---- Model objects.
  TZoneList* GetZoneList() const override { return FZones; }
  TUserlist* GetUserList() const override { return FUsers; }
  TPGMList* GetPGMList() const override { return FPGMs; }
  TPartitionList* GetPartitionList() const override { return FPartitions; }
  TSpecialReportCodesList* GetSpecialSystemReportCodeslist() const override { return FSpecialSystemReportCodeslist; }
  TSpecialReportCodesList* GetSpecialArmingReportCodeslist() const override { return FSpecialArmingReportCodeslist; }
  TSpecialReportCodesList* GetSpecialDisarmingReportCodeslist() const override {
    return FSpecialDisarmingReportCodeslist;
  }
  TSpecialReportCodesList* GetSpecialAlarmReportCodeslist() const override { return FSpecialAlarmReportCodeslist; }
  TSpecialReportCodesList* GetTroubleReportCodeslist() const override { return FTroubleReportCodeslist; }
  TSpecialReportCodesList* GetTroubleRestoreReportCodeslist() const override {
    return FTroubleRestoreReportCodeslist;
  }
  TWQ_PGMEventList* PGMEventList() const { return FPGMEventList.get(); }
  TWQ1550_PGMGroupList* PGMActivationGroupList() const { return FPGMActivationGroupList.get(); }
  TWQ1550_PGMGroupList* PGMDeactivationGroupList() const { return FPGMDeactivationGroupList.get(); }
  TWQ1550ZoneDefinitionTemplateList* ZoneDefinitionTemplateList() const { return FZoneDefinitionTemplateList; }
  TWQ1550DoorBellList* DoorBellList() const { return FDoorBellList; }
  TWQWirelessModuleList* WirelessSirenList() const { return FWirelessSirenList; }
  TWQWirelessModuleList* WirelessRepeaterList() const { return FWirelessRepeaterList; }
  TWQWirelessModuleList* WirelessKeypadList() const { return FWirelessKeypadList; }
  TRemoteControlList* RemoteControlList() const { return FRemoteControlList; }
  TWQ1550PanelTiming* PanelTiming() const { return FPanelTiming; }
  TWQ1550SystemOptions* SysOptions() const { return FSysOptions; }
  TWQ1550HoldQPath* HoldQPath() const { return FHoldQPath; }
  TWQ1550SiteName* SiteName() const { return FSiteName; }
  TWQ1550PersonalReportingList* PersonalReportingList() const { return FPersonalReportingList; }
  TWQ1550CentralStationReceiversSetting* CentralStationReceiversSetting() const {
    return FCentralStationReceiversSetting;
  }
  TWQ1550UserReportCodeslist* UserReportCodeslist() const { return FUserReportCodeslist; }
  TWQ1550ZoneReportCodeslist* ZoneReportCodeslist() const { return FZoneReportCodeslist; }
  // Never made: always null.
  TSpecialReportCodesList* RemoteReportCodeslist() const { return FRemoteReportCodesList; }
  TSpecialReportCodesList* ZoneTroubleRestoreReportCodesList() const { return FZoneTroubleRestoreReportCodesList; }
  TSpecialReportCodesList* WirelessOutputTroubleRestoreReportCodesList() const {
    return FWirelessOutputTroubleRestoreReportCodesList;
  }
  TSpecialReportCodesList* WirelessKeypadTroubleRestoreReportCodesList() const {
    return FWirelessKeypadTroubleRestoreReportCodesList;
  }
  TSpecialReportCodesList* WirelessRepeaterTroubleRestoreReportCodesList() const {
    return FWirelessRepeaterTroubleRestoreReportCodesList;
  }
  TSpecialReportCodesList* WirelessSirenTroubleRestoreReportCodesList() const {
    return FWirelessSirenTroubleRestoreReportCodesList;
  }
  TSRecordTypeListGroup* TransferRTGList() const { return FTransferRTGList.get(); }
  TDataType DSMDataType() const { return FDSMDataType; }
  bool IsReversed() const { return FIsReversed; }
  int32_t NbrHoldQ() const { return FNbrHoldQ; }
  bool AutoDetected = false;

  // ---- Wireless module slots (four keypads, repeaters and sirens, each slot 1 to 4).
  // Free slots of the list of a module product id (0xA519 keypads, 0xA51A repeaters,
  // 0xA549 sirens); -1 for any other id.
  int32_t GetAvailableModuleCount(uint16_t ModuleID) override;
  // Books the module into the first free slot of its list; false for another product id or
  // a full list (nothing changes).
  bool AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                        uint16_t ProductID) override;
  // Releases the first slot holding the GUID (keypads, repeaters, then sirens); the serial
  // number is not used. True when a slot was released.
  bool DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID);
  // A keypad, repeater or siren object takes the slot with its serial number and GUID, or is
  // booked into a free slot; other objects are ignored.
  void FillPanelModule(TPanelModule* Sender) override;
  // The slot with the object's GUID takes the object through the setter of its kind; then
  // the whole list is stored in its pseudo-record group.
  void UpdatePanelModule(TPanelModule* Sender) override;
  // The lists as streamed lists in record 0x11000 (one group each); true when stored.
  bool SaveKeypadList();
  bool SaveRepeaterList();
  bool SaveSirenList();
  // Each slot takes back only ModuleStrGUID from its stored list (by WQModuleID); nothing
  // changes when the group cannot be loaded.
  void LoadKeypadGUIDs();
  void LoadRepeaterGUIDs();
  void LoadSirenGUIDs();
  // The module information of the account takes the module's label (only a different one,
  // then OnUpdateModuleInfo).
  void UpdateModuleInfoLabel(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                             const std::u16string& Label);

  // ---- On-board terminals (PGMs 1 and 2, zone inputs 1 and 2) and signal strengths.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  bool ShowPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override;
  bool IsOnBoardInput(int32_t InputNo) override;
  // Zones 1 and 2 follow the terminals' use (the given list, or the panel's own for null);
  // OnUpdateZoneList once when either changed.
  virtual void SyncOnBoardZones(TZoneList* List);
  // One value per item in item order; only the items both the list and the panel's list
  // have are visited. OnUpdateSignalStrength with RFType when any item changed.
  void UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) override;

  // ---- GSM status (the protocol's live values and the programmed presence).
  void Update_GSM_SignalStrength(uint8_t Value);
  // Each missing flag counts only where the matching part is programmed present.
  void Update_GSM_and_SIM_Card_Status(bool GSMMissingModule, bool GSMMissingSimCard1, bool GSMMissingSimCard2);
  void ConnectionStatusChanged() override;
  // The presence flags from record 22 group 14 byte 0 (bits 0 to 2); unchanged on a failed read.
  void FillGSMModulePresence();

  // ---- Areas, zone areas, installer lock and code.
  // Writers take the area number (1 or 2); nothing for 0, a number beyond the list or an
  // unchanged value.
  void SetPartitionExitDelay(int32_t PartitionNo, uint32_t Value) override;
  void SetPartitionBellCutOffTime(int32_t PartitionNo, uint32_t Value) override;
  void SetAreaNoMovementTimer(int32_t PartitionNo, uint8_t Value);
  // Hour and minute are stored (seconds dropped).
  void SetAreaAutoArmingTime(int32_t PartitionNo, platform::DateTime Value);
  // Only from options marked changed.
  void SetAreaOptions(int32_t PartitionNo, const TWQ1550PartitionOptions* Value);
  // The label (UTF-8) in a fresh 16-byte group through the label codec.
  void SetPartitionLabel(int32_t PartitionNo, const std::string& Value) override;
  void SetAreaLabel(int32_t PartitionNo, const std::u16string& Value);
  // The stored area of a zone (the stored byte - 1), 0 when the read fails.
  TWQZonePartition GetZonePartition(int32_t ZoneNo);
  // Stores the zone's area, then area 2 is active exactly while some zone is in it.
  void SetZonePartition(int32_t ZoneNo, TWQZonePartition Value);
  void SetInstallerLock(uint8_t Value) override;
  // The installer's code: up to six digits, two per byte, a 0 digit as nibble 0xA and no
  // digit as nibble 0. The code is a secret: it never reaches a log or an error text.
  void SetInstallerCode(const std::string& Code) override;

  // ---- Zones (record type 1), their report codes and the zone definition templates (record
  // type 4). Writers take the zone or template number (1-based) and do nothing for 0, a
  // number beyond the list or an unchanged value.
  // Zones 1 and 2 of the list follow the on-board terminals, then every zone both lists have
  // goes to SetZone; then the panel's zones are unmarked.
  void SetZoneList(TZoneList* Value) override;
  // One edited TWQ1550Zone marked changed: label, definition, options, area, serial, module
  // GUID, input number and keyswitch options, each only where it differs. IsDefault has no
  // effect. A serial text that does not convert raises out of it (see SetZoneSerialNo).
  void SetZone(TPanelZone* tmpZone, bool IsDefault) override;
  // The label (UTF-8) coded into a fresh group 1.
  void SetZoneLabel(int32_t ZoneNo, const std::string& Value) override;
  void SetZoneLabel(int32_t ZoneNo, const std::u16string& Value);
  // The zone keeps the text; a text that is not six characters long is stored as the free
  // serial. A six-character text that is not two decimal halves raises
  // foundation::EConvertError before the zone or the record changes.
  void SetZoneSerialNo(int32_t Index, const std::string& SerialNo, bool Reversed);
  void SetZoneDefinition(int32_t Index, uint8_t Value);
  // Only from options marked changed; byte 4 rebuilt from them.
  void SetZoneOptions(int32_t Index, const TWQZoneOptions* Value);
  // Only from options marked changed, and only for a keyswitch zone (definition 25 or 26).
  void SetZoneKeyswitchOptions(int32_t Index, const TWQRTKeyswitchOptions* Value);
  // Model only.
  void SetZoneInputNo(int32_t Index, uint32_t Value);
  void SetZoneModuleGuid(int32_t Index, const platform::Guid& Value);
  // Group 6 of the zone; 0 when it cannot be read.
  uint8_t GetZoneSignalStrength(int32_t Index);
  // Code: one or two hexadecimal digits (a single digit is the low nibble; any other
  // character counts 0).
  void SetZoneAlarmReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneAlarmRestoreReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneTamperReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneTamperRestoreReportCode(int32_t Index, const std::string& Code) override;
  // Every item marked changed: its four codes through the four writers.
  void SetZoneReportCodeslist(TWQ1550ZoneReportCodeslist* Value);
  TWQ1550ZoneReportCodeslist* GetZoneReportCodeslist() const { return FZoneReportCodeslist; }
  // Every template both lists have and marked changed goes to SetZoneDefinitionTemplate.
  void SetZoneDefinitionTemplateList(TWQ1550ZoneDefinitionTemplateList* Value);
  void SetZoneDefinitionTemplate(const TWQ1550ZoneDefinitionTemplate* Value);
  // The stored byte is read first; only when it reads and the value differs from the
  // template's do the template and the byte change.
  void SetTemplateDisarmed(int32_t Index, uint8_t Value);
  void SetTemplateStay(int32_t Index, uint8_t Value);
  void SetTemplateSleep(int32_t Index, uint8_t Value);
  void SetTemplateFull(int32_t Index, uint8_t Value);

  // ---- Door bells (record type 3, records 1 and 2).
  // Every door bell both lists have and marked changed goes to SetDoorBell.
  void SetDoorBellList(TWQ1550DoorBellList* Value);
  // Label, serial and chime number of a door bell marked changed.
  void SetDoorBell(TWQ1550DoorBell* Value);
  // The stored group is read first.
  void SetDoorBellLabel(int32_t DoorBellNo, const std::u16string& Value);
  // As SetZoneSerialNo.
  void SetDoorBellSerialNo(int32_t Index, const std::string& SerialNo, bool Reversed);
  // The door bell keeps the number; byte 5 takes its low byte.
  void SetDoorBellChimeNo(int32_t Index, int32_t Value);
  uint8_t GetDoorBellSignalStrength(int32_t Index);

  // ---- PGMs (record type 5, records 1 to 8). Writers take the PGM number and do nothing
  // for 0, a number beyond the list or (unless said) an unchanged value.
  // Every PGM both lists have and marked changed goes to SetPGM; then the panel's PGMs are
  // unmarked.
  void SetPGMList(TPGMList* Value) override;
  // One edited TWQ1550_PGM marked changed. Its events, base time and timer are written
  // before its programming option normalises it, so what the normaliser changes in them
  // reaches the record with the next SetPGM of that PGM.
  void SetPGM(TPanel_PGM* tmpPgm, bool IsDefault) override;
  void SetPGMLabel(int32_t PGMID, const std::string& Value) override;
  void SetPGMLabel(int32_t PGMID, const std::u16string& Value);
  // Only from an event marked changed (no comparison).
  void SetPGMActivationEvent(int32_t Index, const TWQ_PGMEvent* Value);
  void SetPGMDeactivationEvent(int32_t Index, const TWQ_PGMEvent* Value);
  // 0 clears, 1 sets the bit; other values leave it.
  void SetPGMBaseTime(int32_t Index, uint8_t Value);
  void SetPGMRemoteBaseTime(int32_t Index, uint8_t Value);
  void SetPGMTimer(int32_t Index, uint8_t Value);
  // Normalises Source first, then the panel PGM takes its option and byte 2 its low nibble.
  void SetPGMProgrammingOption(TPanel_PGM* Source);
  void SetPGMDurationAlarm(int32_t Index, TWQ1550PGMDurationAlarm Value);
  void SetPGMDurationZone(int32_t Index, TWQ1550PGMDurationZone Value);
  // Byte 2 bit 7, then the remote delay and remote base time the duration implies.
  void SetPGMDurationRemote(int32_t Index, TWQ1550PGMDurationRemote Value);
  // Model only: the custom duration reaches the record through the timer and base time.
  void SetPGMDurationCustom(int32_t Index, TWQ1550PGMDurationCustom Value);
  void SetPGMConsoleSupervision(int32_t Index, bool Value);
  void SetPGMRFSupervision(int32_t Index, bool Value);
  void SetPGMVoiceControl(int32_t Index, bool Value);
  void SetPGMRemoteButton(int32_t Index, TWQ1550PGMRemoteButton Value);
  // No comparison: the byte is written whenever the group reads.
  void SetPGMDelayRemote(int32_t Index, uint8_t Value);
  // The group is read first; an index at or above the count is ignored.
  void SetPGMZoneAssignment(int32_t Index, int32_t ZoneIndex, bool Value);
  void SetPGMUserAssignment(int32_t Index, int32_t UserIndex, bool Value);
  // The PGM keeps the value; bytes 20 and 23 take it, or 3 when it is above 3.
  void SetPGMAreaAssignment(int32_t Index, uint8_t Value);
  // As SetZoneSerialNo; a PGM whose serial becomes the free serial raises
  // OnDeleteStandAlonePGM before the two zero bytes are written.
  void SetPGMSerialNo(int32_t Index, const std::string& SerialNo, bool Reversed);
  // PGMs 1 and 2 with the free serial take the panel's serial, GUID and their own relay
  // number (the given list, or the panel's for null); OnUpdatePGMList once when any changed.
  void SyncOnBoardPGMs(TPGMList* List);
  // Clears what the PGM's programming option does not use, through the PGM's setters.
  static void NormalizePGMProgramming(TWQ1550_PGM& PGM);
  uint8_t GetPGMSignalStrength(int32_t Index);

  // ---- Users (record type 7, records 1 to 16; record type 25 record 1 for the installer and
  // the maintenance user) and their report codes. ItemIndex is the position in the user list
  // (0 the system master, 1 to 15 the users, 16 the installer, 17 the maintenance user);
  // writers do nothing for a position outside the list or an unchanged value. Codes, login
  // names and passwords are secrets: nothing here logs them or puts them in an error text.
  // Every position both lists have whose user is marked changed goes to SetUser; then the
  // panel's users are unmarked.
  void SetUserList(TUserlist* Value) override;
  // The installer: code, lock and login pair; the maintenance user: code and login pair; the
  // system master and the users: label, code, code options and login pair. IsDefault has no
  // effect.
  void SetUser(TPanelUser* tmpUser, bool IsDefault) override;
  // The system master's and the users' label (the installer's and the maintenance user's
  // labels are never written).
  void SetUserLabel(int32_t ItemIndex, const std::string& Value) override;
  void SetUserLabel(int32_t ItemIndex, const std::u16string& Value);
  // Not the installer's (see SetInstallerCode). The user takes the code before the bytes are
  // written, so a code the user refuses leaves the record as it was.
  void SetUserCode(int32_t ItemIndex, const std::string& Code) override;
  // From options marked changed: the panel user takes a copy and byte 3 of group 4 is rebuilt.
  virtual void SetUserCodeOptions(int32_t ItemIndex, const TWQ1550CodeOptions* Value);
  // Coded like a label (GB2312 in the Chinese language, else the LCD bytes of the product)
  // into their 16 bytes; read back through the matching decoder.
  void SetUserLoginName(int32_t ItemIndex, const std::u16string& Name);
  void SetUserLoginPassword(int32_t ItemIndex, const std::u16string& Password);
  // Index: the user number 1 to 16; Code: hexadecimal text.
  void SetUserArmingReportCode(int32_t Index, const std::string& Code) override;
  void SetUserDisarmingReportCode(int32_t Index, const std::string& Code) override;
  // Both codes of one item marked changed.
  void SetUserReportCodes(const TWQ1550UserReportCode* Value);
  // Every item marked changed through SetUserReportCodes.
  void SetUserReportCodeslist(TWQ1550UserReportCodeslist* Value);
  TWQ1550UserReportCodeslist* GetUserReportCodeslist() const { return FUserReportCodeslist; }

  // ---- Remote controls (record type 7 group 0 of users 1 to 16; item n of the list is the
  // remote of user n, item 0 is not used). Index: the remote's number 1 to 16.
  // Every item but 0 marked changed goes to SetRemoteControl; then the panel's list unmarked.
  void SetRemoteControlList(TRemoteControlList* Value);
  TRemoteControlList* GetRemoteControlList() const { return FRemoteControlList; }
  // Serial, type (model only), buttons and options of a remote marked changed.
  void SetRemoteControl(TWQ1550RemoteControl* Value);
  // As SetZoneSerialNo.
  void SetRemoteSerialNo(int32_t Index, const std::string& SerialNo, bool Reversed);
  // Model only: byte 7 is never written.
  void SetRemoteType(int32_t Index, const TPanelRemoteControl* Value);
  // Bytes 2-5 from the nine buttons of Value (ButtonD in byte 3 for rtKLQ4, else ButtonBC).
  void SetRemoteButtons(int32_t Index, const TWQ1550RemoteControl* Value);
  // From options marked changed: byte 6 rebuilt.
  void SetRemoteOptions(int32_t Index, const TWQRemoteOptions* Value);

  // ---- Wireless keypads (record types 9 and 10, HoldQ zones in records 2 to 5 of type 24),
  // repeaters (11 and 12) and sirens (13 and 14), four of each. RecordNo is the device's
  // number (1 to 4); writers do nothing outside the list or for an unchanged value.
  TWQWirelessModuleList* GetWirelessKeypadList() const { return FWirelessKeypadList; }
  TWQWirelessModuleList* GetWirelessRepeaterList() const { return FWirelessRepeaterList; }
  TWQWirelessModuleList* GetWirelessSirenList() const { return FWirelessSirenList; }
  // Every item marked changed through the device's setter (the sirens: only the positions
  // both lists have).
  void SetWirelessKeypadList(TWQWirelessModuleList* Value);
  void SetWirelessRepeaterList(TWQWirelessModuleList* Value);
  void SetWirelessSirenList(TWQWirelessModuleList* Value);
  void SetRFKeypadLabel(uint32_t RecordNo, const std::u16string& Value);
  void SetRFRepeaterLabel(uint32_t RecordNo, const std::u16string& Value);
  void SetRFSirenLabel(uint32_t RecordNo, const std::u16string& Value);
  // As SetZoneSerialNo.
  void SetWirelessKeypadSerialNo(uint32_t RecordNo, const std::string& SerialNo, bool Reversed);
  void SetWirelessRepeaterSerialNo(uint32_t RecordNo, const std::string& SerialNo, bool Reversed);
  void SetWirelessSirenSerialNo(uint32_t RecordNo, const std::string& SerialNo, bool Reversed);
  // Bit RecordNo - 1 of the kind's one-byte group.
  void SetWirelessKeypadSupervision(uint32_t RecordNo, bool Value);
  void SetWirelessRepeaterSupervision(uint32_t RecordNo, bool Value);
  void SetWirelessSirenSupervision(uint32_t RecordNo, bool Value);
  // Zones[n - 1] is the zone of slot n; only the slots both Zones and the keypad have, inside
  // the 4-byte group.
  void SetWirelessKeypadHoldQZones(uint32_t RecordNo, std::span<const uint8_t> Zones);
  // Bit b of Flags[i] is the flag of index i * 8 + b; only the bytes inside the sub-group are
  // rebuilt, and only flags below the repeater's count are set.
  void SetRepeaterKeypadMessages(uint32_t RecordNo, std::span<const uint8_t> Flags);
  void SetRepeaterZoneMessages(uint32_t RecordNo, std::span<const uint8_t> Flags);
  void SetRepeaterPGMMessages(uint32_t RecordNo, std::span<const uint8_t> Flags);
  // The raw strength byte; 0 when the group cannot be read (the siren's needs four bytes).
  uint8_t GetWirelessKeypadSignalStrength(uint32_t RecordNo);
  uint8_t GetWirelessRepeaterSignalStrength(uint32_t RecordNo);
  uint8_t GetWirelessSirenSignalStrength(uint32_t RecordNo);
  // The three kinds' strengths, then OnUpdateSignalStrength (rf_Keypad) when the panel is
  // marked changed.
  void FillRFSignalStrength();
  void FillRFKeypadStrength();
  void FillRFRepeaterStrength();
  void FillRFSirenStrength();

  // ---- Partitions and the HoldQ path.
  // Each position both lists have: a changed item through SetPartition. Then the panel's
  // list is unmarked.
  void SetPartitionList(TPartitionList* Value) override;
  // One edited area (a TWQ1550Partition marked changed); area 2's Used flag drives
  // AreaEnabled. IsDefault has no effect.
  void SetPartition(TBasePanelPartition* tmpPartition, bool IsDefault) override;
  // Each changed zone of the path into its byte of record 24 group 0 (only indexes both
  // paths and the 4-byte group have).
  virtual void SetHoldQPath(TWQ1550HoldQPath* Value);

  // ---- System options (record 23, record 1: groups 1, 6, 8 and 9).
  // Nothing for an object not marked changed; else every group writer and byte writer.
  void SetSystemOptionsGroup(TWQ1550SystemOptions* Value);
  TWQ1550SystemOptions* GetSystemOptions() const { return FSysOptions; }
  // Group writers take an edited group (nothing unless marked changed); readers fill the
  // panel's own object (or the caller's, through FillSystemOptions).
  virtual void SetGeneralOptionsA(const TWQ1550GeneralOptionsA* Value);
  virtual void FillGeneralOptionsA();
  virtual void SetAutoTimeSetGSM(bool Value);
  // Bit 7 of the byte comes from the panel's own AutoTimeSetGSM.
  virtual void SetGeneralOptionsB(const TMGPanicOptions* Value);
  virtual void FillGeneralOptionsB();
  virtual void SetGeneralOptionsC(const TWQ1550GeneralOptionsC* Value);
  virtual void FillGeneralOptionsC();
  virtual void FillGeneralOptionsD();
  virtual void SetGeneralOptionsD(const TWQ1550GeneralOptionsD* Value);
  virtual void SetArmingDisarmingOptions(const TWQ1550ArmingDisarmingOptions* Value);
  virtual void FillArmingDisarmingOptions();
  virtual void SetZoneOptionsA(const TWQ1550ZoneOptionsA* Value);
  virtual void FillZoneOptionsA();
  // A terminal that changes use raises its events first and lets zones 1 and 2 follow after.
  virtual void SetZoneOptionsB(const TWQ1550ZoneOptionsB* Value);
  virtual void FillZoneOptionsB();
  virtual void SetDialerOptionsA(const TWQ1550DialerOptionsA* Value);
  virtual void FillDialerOptionsA();
  virtual void SetDialerOptionsB(const TWQ1550DialerOptionsB* Value);
  virtual void FillDialerOptionsB();
  virtual void SetDialerOptionsC(const TWQ1550DialerOptionsC* Value);
  virtual void FillDialerOptionsC();
#define HRVS_WQ1550_OPTION_BYTE_MEMBERS_(Name, Group, Offset) \
  virtual void Set##Name(uint8_t Value);                      \
  virtual void Fill##Name();
  HRVS_WQ1550_OPTION_BYTES(HRVS_WQ1550_OPTION_BYTE_MEMBERS_)
#undef HRVS_WQ1550_OPTION_BYTE_MEMBERS_
  void SetDaylightSavingsCountryOption(uint8_t Value);

  // ---- Timing (record 23, record 1: groups 2, 3 and 4).
  // Nothing for an object not marked changed; else every timing writer.
  void SetWQ1550PanelTiming(TWQ1550PanelTiming* Value);
#define HRVS_WQ1550_TIMING_MEMBERS_(Name, Group, Offset) \
  virtual void SetTiming##Name(uint8_t Value);           \
  virtual void FillTiming##Name();
  HRVS_WQ1550_TIMING_BYTES(HRVS_WQ1550_TIMING_MEMBERS_)
#undef HRVS_WQ1550_TIMING_MEMBERS_
  // 0 is stored as 1 and anything above 2 as 2 (object and record); read as stored.
  virtual void SetTimingLowestRate(uint8_t Value);
  virtual void FillTimingLowestRate();
  // Hour and minute in bytes 7 and 8 of group 4; a stored time that does not exist gives
  // the object's date at midnight.
  virtual void SetTimingTestReportTimeOfDay(platform::DateTime Value);
  virtual void FillTimingTestReportTimeOfDay();

  // ---- Site name, SIM cards and personal reporting (record types 17, 18, 21 and 22).
  // Telephone numbers go through the telephone-digit codec (WQ1550PhoneNumberBytes): a
  // number with a character outside the digit table raises before the object takes it, so
  // object and record keep the old number. Only the first 32 digits (labels: characters) of
  // a longer text reach the record; the object keeps the whole text. The APN password is a
  // secret: nothing here logs it or puts it in an error text.
  // From a site name marked changed: the SIM cards, both service phones and the site name.
  virtual void SetSiteName(TWQ1550SiteName* Value);
  // Every position of the panel's card list that List has, through the nine card writers.
  virtual void SetSIMCards(TWQ1550SIMCardList* List);
  virtual void SetSitePCSoftwarePhone(const std::string& Value);
  virtual void SetSiteServiceCallPhone(const std::string& Value);
  virtual void SetSiteConsoleSiteName(const std::u16string& Value);
  // The card writers take the card number (1 or 2) and do nothing for a number outside the
  // card list or an unchanged value.
  virtual void SetSIMCardSMSNumber(uint32_t RecordNo, const std::string& Value);
  // Value: address byte 1 in the lowest byte.
  virtual void SetSIMCardIPAddress(uint32_t RecordNo, uint32_t Value);
  virtual void SetSIMCardIPPort(uint32_t RecordNo, uint32_t Value);
  virtual void SetSIMCardGSMBand(uint32_t RecordNo, TGSMBand Value);
  virtual void SetSIMCardAPNSiteName(uint32_t RecordNo, const std::string& Value);
  virtual void SetSIMCardAPNUserName(uint32_t RecordNo, const std::string& Value);
  virtual void SetSIMCardAPNPassword(uint32_t RecordNo, const std::string& Value);
  virtual void SetSIMCardProviderName(uint32_t RecordNo, const std::string& Value);
  // Starts from 16 zero bytes: the stored group is not read.
  virtual void SetSIMCardProviderPhone(uint32_t RecordNo, const std::string& Value);
  // Only from a list marked changed: every entry marked changed through SetPersonalReporting.
  virtual void SetPersonalReportingList(TWQ1550PersonalReportingList* Value);
  // One entry marked changed: phone, format, area, both selections and both flag sets.
  virtual void SetPersonalReporting(TWQ1550PersonalReporting* Value);
  // The entry writers take the entry number (1 to 8) and do nothing for 0 or a number beyond
  // the list.
  virtual void SetPersonalReportingPhone(uint32_t RecordNo, const std::string& Value);
  // The sub-group is read first; only when it reads does the entry take the format.
  virtual void SetPersonalReportingFormat(uint32_t RecordNo, TWQ1550PersonalReportingFormat Value);
  virtual void SetPersonalReportingArea(uint32_t RecordNo, TWQ1550AreaAssignement Value);
  // Only from a selection marked changed; the byte is rebuilt whole from its flags.
  virtual void SetPersonalReportingSelectionA(uint32_t RecordNo, const TWQ1550PersonalEventGroupSelectionA* Value);
  virtual void SetPersonalReportingSelectionB(uint32_t RecordNo, const TWQ1550PersonalEventGroupSelectionB* Value);
  // Values[k] is the flag of zone (user) k + 1; an index beyond Values counts false. Written
  // only when a flag changed.
  virtual void SetPersonalReportingZoneAlarms(uint32_t RecordNo, const std::vector<bool>& Values);
  virtual void SetPersonalReportingDisarmUsers(uint32_t RecordNo, const std::vector<bool>& Values);

  // ---- Central-station receivers (record types 15, 20, 22 and 26). The new layout of the
  // IP and SMS receivers (record type 20: groups 2 and 4) applies from compatibility 1.3,
  // the old one (group 0) below. Receiver and SMS passwords are secrets: nothing here logs
  // them or puts them in an error text. Receiver writers take the receiver number (1 or 2)
  // and do nothing for 0, a number beyond the list or an unchanged value.
  // Nothing for an object not marked changed; else every writer in order.
  virtual void SetCentralStationReceiversSetting(TWQ1550CentralStationReceiversSetting* Value);
  // As the other telephone numbers: a refused character leaves object and record as they were.
  virtual void SetCentralStationTelephoneNumber1(const std::string& Value);
  virtual void SetCentralStationTelephoneNumber2(const std::string& Value);
  virtual void SetCentralStationReportingFormat1(uint8_t Value);
  virtual void SetCentralStationReportingFormat2(uint8_t Value);
  // A list marked changed is taken into the panel's; then, while the receivers' setting is
  // marked changed, every account's number is written.
  virtual void SetCentralStationReportingAccounts(TCommReportingAccountList* Value);
  virtual void SetGPRSPollingProfile(uint8_t Value);
  // Every receiver marked changed: both addresses byte by byte, the domain names (new layout
  // only), the ports and the password.
  virtual void SetIPReceivers(TPanel_IPReceiverList* Value);
  virtual void SetIPReceiverWan1Byte(uint32_t RecordNo, int ByteIndex, uint8_t Value);
  virtual void SetIPReceiverPortWan1(uint32_t RecordNo, uint32_t Port);
  virtual void SetIPReceiverWan2Byte(uint32_t RecordNo, int ByteIndex, uint8_t Value);
  virtual void SetIPReceiverPortWan2(uint32_t RecordNo, uint32_t Port);
  virtual void SetIPReceiverPassword(uint32_t RecordNo, const std::string& Value);
  virtual void SetIPReceiverDomainNameWan1(uint32_t RecordNo, const std::string& Value);
  virtual void SetIPReceiverDomainNameWan2(uint32_t RecordNo, const std::string& Value);
  // Every receiver marked changed: phone number and password (records 3 and 4).
  virtual void SetSMSReceivers(TPanel_SMSReceiverList* Value);
  void SetSMSReceiverPhoneNumber(uint32_t RecordNo, const std::string& Value);
  void SetSMSReceiverPassword(uint32_t RecordNo, const std::string& Value);

  // ---- Special, trouble and restore report codes (record types 19, 2, 6, 10, 12, 14 and
  // 8). Item n of a list is byte n of its record space; items beyond that space are neither
  // read nor written. The per-item writers take the item number (1-based) and a hexadecimal
  // code text, and do nothing for 0, a number beyond the panel's list or an unchanged code.
  void SetSpecialSystemReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialArmingReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialDisarmingReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialAlarmReportCode(int32_t Index, const std::string& Code) override;
  void SetTroubleReportCode(int32_t Index, const std::string& Code) override;
  void SetTroubleRestoreReportCode(int32_t Index, const std::string& Code) override;
  virtual void SetZoneTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code);
  virtual void SetWirelessOutputTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code);
  virtual void SetWirelessKeypadTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code);
  virtual void SetWirelessRepeaterTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code);
  virtual void SetWirelessSirenTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code);
  // Ignores every item while the panel has no remote report-code list.
  virtual void SetRemoteReportCode(uint32_t ItemNo, const std::string& Code);
  // The list setters: every item of the edited list marked changed through its writer.
  void SetSpecialSystemReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialArmingReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialDisarmingReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialAlarmReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetTroubleReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetTroubleRestoreReportCodeslist(TSpecialReportCodesList* Value) override;
  virtual void SetZoneTroubleRestoreReportCodesList(TSpecialReportCodesList* Value);
  virtual void SetWirelessOutputTroubleRestoreReportCodesList(TSpecialReportCodesList* Value);
  virtual void SetWirelessKeypadTroubleRestoreReportCodesList(TSpecialReportCodesList* Value);
  virtual void SetWirelessRepeaterTroubleRestoreReportCodesList(TSpecialReportCodesList* Value);
  virtual void SetWirelessSirenTroubleRestoreReportCodesList(TSpecialReportCodesList* Value);
  virtual void SetRemoteReportCodesList(TSpecialReportCodesList* Value);

  // The name lookups of the zone and user report codes: the label of the zone (user) with
  // that number (UTF-8); Name unchanged when none has it.
  void GetZoneNameForReportCode(uint32_t ZoneNo, std::string& Name);
  void GetUserNameForReportCode(uint32_t UserNo, std::string& Name);

  // ---- GSM and polling state.
  TWQ1550_GSM_SignalStrength GSM_SignalStrength() const { return FGSM_SignalStrength; }
  bool GSM_MissingModule() const { return FGSM_MissingModule; }
  bool GSM_ModulePresence() const { return FGSM_ModulePresence; }
  bool GSM_SimCard1Presence() const { return FGSM_SimCard1Presence; }
  bool GSM_SimCard2Presence() const { return FGSM_SimCard2Presence; }
  bool GSM_MissingSimCard1() const { return FGSM_MissingSimCard1; }
  bool GSM_MissingSimCard2() const { return FGSM_MissingSimCard2; }
  TWQ1550PollingRAMPanelStatus PollingRAMPanelStatus = 0;

  // ---- Events (each raised with the panel, only when assigned).
  TPanelNotifyEvent OnGSM_Status;
  TPanelNotifyEvent OnPGM_Status;
  TPanelNotifyEvent OnZoneSignalStrengthChange;
  TPanelNotifyEvent OnDoorBellSignalStrengthChange;
  TPanelNotifyEvent OnWirelessModuleSignalStrengthChange;
  TWQ1550ReadStatusEvent OnReadIPRegistrationStatus;
  TWQ1550ReadStatusEvent OnReadAllPGMStatus;
  TWQ1550ReadStatusEvent OnReadAllZoneSignalStrength;
  TWQ1550ReadStatusEvent OnReadAllDoorBellSignalStrength;
  TWQ1550ReadStatusEvent OnReadAllWirelessModuleSignalStrength;
  void GSM_StatusChange();
  void PGM_StatusChange();
  void ZonesSignalStrengthChange();
  void DoorBellsSignalStrengthChange();
  void WirelessModulesSignalStrengthChange();
  // False without a hook, else whether the hook's answer is not negative.
  bool ReadIPRegistrationStatus();
  bool ReadAllPGMStatus();
  bool ReadAllZoneSignalStrength();
  bool ReadAllDoorBellSignalStrength();
  bool ReadAllWirelessModuleSignalStrength();

 protected:
  void CreateModelObjects() override;
  void AfterCreateModelObjects() override;
  void FreeModelObjects() override;

  // ---- The readings FillThePanel runs and the group fillers stand in for (the item readers
  // of the panel's programming override these empty bodies).
  // The system options, then the object unmarked.
  void FillFamilyGroups() override;
  // Usage, labels, auto-arm times, the three timers and the options of both areas.
  void FillPartitionGroup() override;
  void FillAreaUsage();
  void FillAreaLabels();
  void FillPartitionAutoArmTimes() override;
  void FillAreaExitDelays();
  void FillAreaBellCutOffTimers();
  void FillAreaNoMovementTimers();
  void FillPartitionOptions() override;
  // Every zone's area: the stored byte - 1.
  void FillZoneAssignments() override;
  // Zones: usage, labels, serials, definitions, custom templates, options, areas, keyswitch
  // options and signal strengths, then the zones unmarked.
  void FillZoneProgrammingGroup() override;
  virtual void FillZoneUsed();
  void FillZoneLabels() override;
  void FillZoneSerialNos() override;
  void FillZoneDefinitions() override;
  // Zones with definitions 33 to 36 take a copy of template 1 to 4 (no record is read).
  virtual void FillZoneCustomTemplates();
  void FillZoneOptions() override;
  // Byte 4 as keyswitch options, for every zone whatever its definition.
  virtual void FillZoneKeyswitchOptions();
  virtual void FillZoneSignalStrengths();
  // The four report-code readers, then the list unmarked.
  void FillZoneReportCodes() override;
  void FillZoneAlarmReportCodes() override;
  void FillZoneAlarmRestoreReportCodes() override;
  void FillZoneTamperReportCodes() override;
  void FillZoneTamperRestoreReportCodes() override;
  // Usage and the four bytes of every template, then the list unmarked.
  virtual void FillZoneDefinitionTemplateGroup();
  virtual void FillZoneDefinitionTemplateUsed();
  virtual void FillTemplateDisarmed();
  virtual void FillTemplateStay();
  virtual void FillTemplateSleep();
  virtual void FillTemplateFull();
  // Usage, labels, serials, chime numbers and signal strengths, then the list unmarked.
  virtual void FillDoorBellGroup();
  virtual void FillDoorBellUsed();
  virtual void FillDoorBellLabels();
  // A door bell whose group cannot be read loses its serial; OnUpdateDoorBellList once when
  // any door bell's serial changed.
  virtual void FillDoorBellSerialNos();
  virtual void FillDoorBellChimeNos();
  virtual void FillDoorBellSignalStrengths();
  virtual void FillHoldQPathZones();
  // Usage, types, serials, options and buttons, the types derived from the buttons, then the
  // list unmarked.
  virtual void FillRemoteControlGroup();
  virtual void FillRemoteControlUsed();
  // Byte 7 - 1 (0 for 0); the derivation replaces it at the end of the group.
  virtual void FillRemoteTypes();
  virtual void FillRemoteSerialNos();
  virtual void FillRemoteOptions();
  // Bytes 2-5: the low nibble of byte 3 goes to both ButtonBC and ButtonD.
  virtual void FillRemoteButtons();
  // Model only: the type from the buttons and options (never rtKLQ61); clears whichever of
  // ButtonBC and ButtonD the type does not use.
  virtual void DeriveRemoteTypes();
  // Usage, labels, codes, login pairs, code options and installer lock, then the list unmarked.
  void FillUserGroup() override;
  virtual void FillUserUsed();
  // The system master and the users from group 1; the installer and the maintenance user
  // take their fixed texts.
  void FillUserLabels() override;
  void FillUserCodes() override;
  virtual void FillUserLoginNames();
  virtual void FillUserLoginPasswords();
  virtual void FillUserCodeOptions();
  void FillInstallerLock() override;
  // Both report-code readers, then the list unmarked.
  void FillUserReportCodes() override;
  void FillUserArmingReportCodes() override;
  void FillUserDisarmingReportCodes() override;
  // The eleven special report-code readers in their order (the remote codes are not read).
  void FillSpecialReportCodes() override;
  void FillSpecialSystemReportCodes() override;
  void FillSpecialArmingReportCodes() override;
  void FillSpecialDisarmingReportCodes() override;
  void FillSpecialAlarmReportCodes() override;
  void FillTroubleReportCodes() override;
  void FillTroubleRestoreReportCodes() override;
  // Every PGM reader in dependency order, then the PGMs unmarked and OnPGM_Status.
  void FillPGMGroup() override;
  virtual void FillPGMUsed();
  virtual void FillPGMLabels();
  void FillPGMActivationEvents() override;
  void FillPGMDeactivationEvents() override;
  virtual void FillPGMBaseTimes();
  virtual void FillPGMDelaysRemote();
  virtual void FillPGMTimers();
  virtual void FillPGMRemoteButtons();
  // The low nibble of byte 2; 10 or more reads as aeCustumSetup.
  virtual void FillPGMProgrammingOptions();
  virtual void FillPGMDurationsAlarm();
  virtual void FillPGMDurationsZone();
  virtual void FillPGMDurationsRemote();
  virtual void FillPGMDurationsCustom();
  virtual void FillPGMSignalStrengths();
  virtual void FillPGMConsoleSupervision();
  virtual void FillPGMRFSupervision();
  virtual void FillPGMVoiceControl();
  virtual void FillPGMZoneAssignments();
  virtual void FillPGMUserAssignments();
  // Byte 20; above 3 reads as 3.
  virtual void FillPGMAreaAssignments();
  // OnUpdatePGMList once when any PGM's serial changed.
  virtual void FillPGMSerialNos();
  // Labels, serials, HoldQ zones, supervisions, strengths and module GUIDs, then unmarked.
  virtual void FillWirelessKeypads();
  // The text label is emptied before the LCD decoding.
  virtual void FillWirelessKeypadLabels();
  virtual void FillWirelessKeypadSerialNos();
  virtual void FillWirelessKeypadSupervisions();
  virtual void FillWirelessKeypadHoldQZones();
  // Serials, supervisions, strengths, labels, the three message flag sets and module GUIDs,
  // then unmarked.
  virtual void FillWirelessRepeaters();
  // Repeaters and sirens keep their text label where the codec converts nothing.
  virtual void FillWirelessRepeaterLabels();
  virtual void FillWirelessRepeaterSerialNos();
  virtual void FillWirelessRepeaterSupervisions();
  virtual void FillRepeaterKeypadMessages();
  virtual void FillRepeaterZoneMessages();
  virtual void FillRepeaterPGMMessages();
  // Labels, serials, supervisions, strengths and module GUIDs, then unmarked.
  virtual void FillWirelessSirens();
  virtual void FillWirelessSirenLabels();
  virtual void FillWirelessSirenSerialNos();
  virtual void FillWirelessSirenSupervisions();
  // Every wireless module's label into the account's module information.
  virtual void UpdateModuleInfoLabels();
  // Every timing reader, then the object unmarked.
  virtual void FillTimings();
  // The SIM cards, the two service phones and the console site name, then the site name
  // unmarked.
  virtual void FillSiteNameGroup();
  virtual void FillSitePCSoftwarePhone();
  virtual void FillSiteServiceCallPhone();
  virtual void FillSiteConsoleSiteName();
  // The SIM card readers in their order (the status viewer is not kept in the records).
  virtual void FillSIMCards();
  virtual void FillSIMCardSMSNumbers();
  virtual void FillSIMCardIPAddresses();
  virtual void FillSIMCardIPPorts();
  // Byte 0: 1 is 900/1800 MHz, any other value 850/1900 MHz.
  virtual void FillSIMCardGSMBands();
  virtual void FillSIMCardAPNSiteNames();
  virtual void FillSIMCardAPNUserNames();
  virtual void FillSIMCardAPNPasswords();
  virtual void FillSIMCardGSMStatusViewers() {}
  virtual void FillSIMCardProviderNames();
  virtual void FillSIMCardProviderPhones();
  // Every entry used, every personal reporting reader, the GSM presence, then the list and
  // its entries unmarked.
  virtual void FillPersonalReportingGroup();
  virtual void FillPersonalReportingPhones();
  virtual void FillPersonalReportingFormats();
  virtual void FillPersonalReportingAreas();
  virtual void FillPersonalReportingSelectionsA();
  virtual void FillPersonalReportingSelectionsB();
  virtual void FillPersonalReportingZoneAlarms();
  virtual void FillPersonalReportingDisarmUsers();
  // The receiver readings in their order, then the setting's changed flag cleared.
  virtual void FillCentralStationReceivers();
  virtual void FillCentralStationTelephoneNumber1();
  virtual void FillCentralStationTelephoneNumber2();
  virtual void FillCentralStationReportingFormat1();
  virtual void FillCentralStationReportingFormat2();
  // Every account used, then its number from group 3 of its area record.
  virtual void FillCentralStationReportingAccounts();
  virtual void FillGPRSPollingProfile();
  // Used marks, addresses, ports, passwords, registration status, then the domain names
  // (read in both layouts).
  virtual void FillIPReceivers();
  virtual void MarkIPReceiversUsed();
  virtual void FillIPReceiverWan1Addresses();
  virtual void FillIPReceiverPortsWan1();
  virtual void FillIPReceiverWan2Addresses();
  virtual void FillIPReceiverPortsWan2();
  virtual void FillIPReceiverPasswords();
  virtual void FillIPReceiverDomainNamesWan1();
  virtual void FillIPReceiverDomainNamesWan2();
  // Only the new layout holds the status; it is stored without a change mark.
  virtual void FillIPReceiverRegistrationStatus();
  virtual void FillSMSReceivers();
  void MarkSMSReceiversUsed();
  void FillSMSReceiverPhoneNumbers();
  virtual void FillSMSReceiverPasswords();
  virtual void FillSMSReceiverRegistrationStatus();
  void FillDaylightSavingsCountryOption();
  virtual void FillZoneTroubleRestoreReportCodes();
  virtual void FillWirelessOutputTroubleRestoreReportCodes();
  virtual void FillWirelessKeypadTroubleRestoreReportCodes();
  virtual void FillWirelessRepeaterTroubleRestoreReportCodes();
  virtual void FillWirelessSirenTroubleRestoreReportCodes();
  // Acts on nothing while the panel has no remote report-code list.
  virtual void FillRemoteReportCodes();
  // The handler of the general options' OnPartitioning.
  virtual void SetAreasUsed(bool Value);
  // The users' default labels (model only).
  virtual void SetDefaultUserLabels();
  // The setters of one wireless device from an edited object marked changed.
  virtual void SetWirelessKeypad(TWQWirelessKeypad* Value);
  // Only a TWQ1550WirelessRepeater; keypad flags only while it relays 8 keypads or fewer.
  virtual void SetWirelessRepeater(TWQWirelessRepeater* Value);
  virtual void SetWirelessSiren(TWQWirelessSiren* Value);
  // The module-object form of the base's operation stays reachable beside the slot form.
  using THalvion_Panel::DeleteModule;

  // Receives, on every record read of the model, whether the bytes came from the default
  // image; nothing reads it back.
  bool FDefaultRecordFound = false;

 private:
  using TReading = void (TWQ1550Panel::*)();
  template <class T>
  void FillFromImage(T*& Field, T* Value, bool InitializeObject, TReading Reading, TEEpromFileType DataType);
  void BuildTransferPages();
  // The special report-code list of a type (1-6, 11-16; null for the others or when absent),
  // one item written, every item read, and an edited list handed back item by item.
  TSpecialReportCodesList* SpecialListOfType(uint32_t Type) const;
  void WriteSpecialReportCode(uint32_t Type, uint32_t ItemNo, const std::string& Code);
  void ReadSpecialReportCodes(uint32_t Type);
  void HandBackSpecialList(TSpecialReportCodesList* Value,
                           const std::function<void(uint32_t, const std::string&)>& Writer);
  void AddRecordTypeToPage(uint32_t PageID, uint32_t RecordType, const foundation::TIntegerList& GroupIDs);
  // The list of a module object's kind (by class), null for other objects.
  TWQWirelessModuleList* ModuleListOf(const TPanelModule* Module) const;
  bool SaveModuleList(TWQWirelessModuleList* List, uint32_t GroupID);
  void LoadModuleGUIDs(TWQWirelessModuleList* List, uint32_t GroupID, const netmsg::TClassInfo& ItemClass);
  // The use of on-board terminal 1 or 2.
  bool TerminalIsZone(int32_t Terminal) const;
  // Area n (1-based) of the panel's list, null outside it.
  TBasePanelPartition* AreaAt(int32_t PartitionNo) const;
  // Zone, door bell, PGM or template n (1-based) of the panel's lists; null outside them or
  // for an item of another class.
  TWQ1550Zone* ZoneAt(int32_t ZoneNo) const;
  TWQ1550DoorBell* DoorBellAt(int32_t DoorBellNo) const;
  TWQ1550_PGM* PGMAt(int32_t PGMNo) const;
  TWQ1550ZoneDefinitionTemplate* TemplateAt(int32_t TemplateNo) const;
  // The serial writer of zones, door bells and PGMs: converts the text first (a text that
  // does not convert raises before anything changes), lets Take give it to the object, then
  // writes the two bytes.
  void WriteSerialNo(uint32_t RecordType, int32_t RecordNo, const std::string& SerialNo, bool Reversed,
                     const std::function<void()>& Take);
  // One zone report code: Get/Set the item's code, Group its record group.
  void WriteZoneReportCode(int32_t Index, const std::string& Code, uint32_t GroupID,
                           uint8_t (TWQ1550ZoneReportCode::*Get)() const,
                           void (TWQ1550ZoneReportCode::*Set)(uint8_t));
  void ReadZoneReportCodes(uint32_t GroupID, void (TWQ1550ZoneReportCode::*Set)(uint8_t));
  void WriteTemplateByte(int32_t Index, uint8_t Offset, uint8_t Value,
                         const uint8_t& (TWQ1550ZoneDefinitionTemplate::*Get)() const,
                         void (TWQ1550ZoneDefinitionTemplate::*Set)(const uint8_t&));
  void ReadTemplateBytes(uint8_t Offset, void (TWQ1550ZoneDefinitionTemplate::*Set)(const uint8_t&));
  void WritePGMEvent(int32_t Index, const TWQ_PGMEvent* Value, bool Activation);
  void ReadPGMEvents(bool Activation);
  void WritePGMByte3Bit(int32_t Index, uint8_t Bit, bool Value);
  // The user at a list position, null outside the list.
  TPanelUser* UserAtIndex(int32_t ItemIndex) const;
  // A login name (Password false) or password of every user, or into one user's record.
  void ReadUserLogins(bool Password);
  void WriteUserLogin(int32_t ItemIndex, const std::u16string& Text, bool Password);
  // The text of login bytes through the decoder that matches EncodeLabel.
  std::u16string DecodeLoginText(std::span<const uint8_t> Bytes) const;
  void ReadUserReportCodes(uint32_t GroupID, bool Arming);
  void WriteUserReportCode(int32_t Index, const std::string& Code, uint32_t GroupID, bool Arming);
  TWQ1550RemoteControl* RemoteAt(int32_t Index) const;
  // The wireless devices' shared readers and writers; RecordType is the kind's device record
  // type (9, 11 or 13).
  void ReadWirelessSerialNos(TWQWirelessModuleList* List, uint32_t RecordType);
  void ReadWirelessLabels(TWQWirelessModuleList* List, uint32_t RecordType, bool EmptyFirst);
  void WriteWirelessSerialNo(TWQWirelessModuleList* List, uint32_t RecordType, uint32_t RecordNo,
                             const std::string& SerialNo, bool Reversed);
  void WriteWirelessLabel(TWQWirelessModuleList* List, uint32_t RecordType, uint32_t RecordNo,
                          const std::u16string& Value);
  using TSupervisionGet = bool (*)(const TWQWirelessModule&);
  using TSupervisionSet = void (*)(TWQWirelessModule&, bool);
  void ReadWirelessSupervisions(TWQWirelessModuleList* List, uint32_t RecordType, TSupervisionSet Set);
  void WriteWirelessSupervision(TWQWirelessModuleList* List, uint32_t RecordType, uint32_t RecordNo, bool Value,
                                TSupervisionGet Get, TSupervisionSet Set);
  void ReadRepeaterMessages(TSubGIDInfo SubGroup, uint32_t (TWQWirelessRepeater::*Count)() const,
                            void (TWQWirelessRepeater::*Set)(int64_t, uint8_t));
  void WriteRepeaterMessages(uint32_t RecordNo, std::span<const uint8_t> Flags, TSubGIDInfo SubGroup,
                             uint32_t (TWQWirelessRepeater::*Count)() const,
                             uint8_t (TWQWirelessRepeater::*Get)(int64_t) const,
                             void (TWQWirelessRepeater::*Set)(int64_t, uint8_t));
  // Writes a label group with the data type of a default-label load.
  void WriteDefaultLabel(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const std::u16string& Label,
                         TDataType DataType);
  // For every item of the list (record n = position + 1) whose label group reads: Label
  // (item, n, text) makes the text and gives it to the item (false: the item is passed
  // over), then the group n is written.
  template <class List, class Labeller>
  void LoadDefaultListLabels(List* Items, uint32_t RecordType, uint32_t GroupID, TDataType DataType, Labeller Label);

  // Made by the constructor.
  std::unique_ptr<TWQ1550UserReportCodeslist> FOwnUserReportCodeslist;
  std::unique_ptr<TWQ1550ZoneReportCodeslist> FOwnZoneReportCodeslist;
  std::unique_ptr<TSRecordTypeListGroup> FTransferRTGList;
  std::unique_ptr<TWQ1550_PGMGroupList> FPGMActivationGroupList;
  std::unique_ptr<TWQ1550_PGMGroupList> FPGMDeactivationGroupList;
  // Made by CreateModelObjects.
  std::unique_ptr<TWQ_PGMEventList> FPGMEventList;
  std::unique_ptr<TWQ1550ZoneDefinitionTemplateList> FOwnZoneDefinitionTemplateList;
  std::unique_ptr<TWQ1550DoorBellList> FOwnDoorBellList;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessSirenList;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessRepeaterList;
  std::unique_ptr<TWQWirelessModuleList> FOwnWirelessKeypadList;
  std::unique_ptr<TRemoteControlList> FOwnRemoteControlList;
  std::unique_ptr<TWQ1550PanelTiming> FOwnPanelTiming;
  std::unique_ptr<TWQ1550SystemOptions> FOwnSysOptions;
  std::unique_ptr<TWQ1550HoldQPath> FOwnHoldQPath;
  std::unique_ptr<TWQ1550SiteName> FOwnSiteName;
  std::unique_ptr<TWQ1550PersonalReportingList> FOwnPersonalReportingList;
  std::unique_ptr<TWQ1550CentralStationReceiversSetting> FOwnCentralStationReceiversSetting;
  std::unique_ptr<TSpecialReportCodesList> FOwnZoneTroubleRestoreReportCodesList;
  std::unique_ptr<TSpecialReportCodesList> FOwnWirelessOutputTroubleRestoreReportCodesList;
  std::unique_ptr<TSpecialReportCodesList> FOwnWirelessKeypadTroubleRestoreReportCodesList;
  std::unique_ptr<TSpecialReportCodesList> FOwnWirelessRepeaterTroubleRestoreReportCodesList;
  std::unique_ptr<TSpecialReportCodesList> FOwnWirelessSirenTroubleRestoreReportCodesList;

 protected:
  // The model fields: each names the panel's own object (or, during a group filler, the
  // caller's). The base lists are named here too.
  TZoneList* FZones = nullptr;
  TUserlist* FUsers = nullptr;
  TPGMList* FPGMs = nullptr;
  TPartitionList* FPartitions = nullptr;
  TWQ1550UserReportCodeslist* FUserReportCodeslist = nullptr;
  TWQ1550ZoneReportCodeslist* FZoneReportCodeslist = nullptr;
  TWQ1550ZoneDefinitionTemplateList* FZoneDefinitionTemplateList = nullptr;
  TWQ1550DoorBellList* FDoorBellList = nullptr;
  TWQWirelessModuleList* FWirelessSirenList = nullptr;
  TWQWirelessModuleList* FWirelessRepeaterList = nullptr;
  TWQWirelessModuleList* FWirelessKeypadList = nullptr;
  TRemoteControlList* FRemoteControlList = nullptr;
  TWQ1550PanelTiming* FPanelTiming = nullptr;
  TWQ1550SystemOptions* FSysOptions = nullptr;
  TWQ1550HoldQPath* FHoldQPath = nullptr;
  TWQ1550SiteName* FSiteName = nullptr;
  TWQ1550PersonalReportingList* FPersonalReportingList = nullptr;
  TWQ1550CentralStationReceiversSetting* FCentralStationReceiversSetting = nullptr;
  TSpecialReportCodesList* FZoneTroubleRestoreReportCodesList = nullptr;
  TSpecialReportCodesList* FWirelessOutputTroubleRestoreReportCodesList = nullptr;
  TSpecialReportCodesList* FWirelessKeypadTroubleRestoreReportCodesList = nullptr;
  TSpecialReportCodesList* FWirelessRepeaterTroubleRestoreReportCodesList = nullptr;
  TSpecialReportCodesList* FWirelessSirenTroubleRestoreReportCodesList = nullptr;
  TSpecialReportCodesList* FRemoteReportCodesList = nullptr;

  bool FIsReversed = false;
  int32_t FNbrHoldQ = 0;
  uint8_t FLCDCharSet = 0;
  uint8_t FAudioID = 0;
  TWQ1550RFType FRFType = TWQ1550RFType::rftUnknown;
  std::string FLanguageName;
  std::string FLanguageNameLabel;
  // The image record reads address: dtFile, dtDevice while a copy of the device image fills.
  TDataType FDSMDataType = TDataType::dtFile;
  TWQ1550_GSM_SignalStrength FGSM_SignalStrength = TWQ1550_GSM_SignalStrength::gssNoSignal;
  bool FGSM_MissingModule = false;
  bool FGSM_ModulePresence = false;
  bool FGSM_SimCard1Presence = false;
  bool FGSM_SimCard2Presence = false;
  bool FGSM_MissingSimCard1 = false;
  bool FGSM_MissingSimCard2 = false;
};

// Enters TWQ1550Panel into the class registry, so that the panel factory makes it for the
// products 45397, 45412 and 45413. A second call changes nothing.
void RegisterWQ1550Panel();

}  // namespace panel
