// The account profiles (record type 29) and reporting event group profiles (record type 30)
// of the record-based (Solvanta) panels. A reporting channel names an account profile,
// whose account numbers (one per area profile) it sends; a reporting path names an event
// group profile, which says which kinds of event are reported for each area profile and
// for the system. Both lists have a "None" entry: profile 0 has no record.
//
// Record type 29: group 0 flags, 1 to 64 the account number of element group - 1 (eight
// hexadecimal digits, two a byte), 65 bit 0 the reporting option (the other bits kept),
// 66 the label, 67 the account length (low 8 bits).
// Record type 30: group 0 flags, 1 to 64 the options of area element group - 1 (bits 0-2),
// 65 the system options (bits 0-1), 66 the label; the other bits are written as 0.
#pragma once

#include "panel/options/record_items.h"

#include <cstdint>
#include <string>
#include <vector>

namespace panel {

inline constexpr uint32_t kAccountProfileRecordType = 29;
inline constexpr uint32_t kEventGroupProfileRecordType = 30;

enum TReportingOptionAreas : uint8_t { raArmDisarm, raAlarmRestore, raTamperRestore };
using TReportingOptionArea = netmsg::TNXSet<TReportingOptionAreas, uint8_t>;
enum TReportingOptionSystems : uint8_t { rsTroubleRestore, rsSpacial };
using TReportingOptionSystem = netmsg::TNXSet<TReportingOptionSystems, uint8_t>;

class TSolvanta_AccountProfile : public TRecordBoundItem<foundation::TCustomHalvionObject> {
  NX_CLASS(TSolvanta_AccountProfile, TRecordBoundItem<foundation::TCustomHalvionObject>)
 public:
  TSolvanta_AccountProfile() : TRecordBoundItem(kAccountProfileRecordType) {}
  explicit TSolvanta_AccountProfile(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_AccountProfile() {
    SetOwner(OwnerObject);
  }

  // The root's copy; from another account profile also the record store and type, the
  // count (stored), the numbers (the array grown to the source's, never shrunk), the label
  // the source shows, the length and the option.
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

  // Stores (no change mark).
  void SetRecordType(uint32_t Value) { SetRecordTypeField(Value); }
  // The profile's number is its No; the setter marks changed.
  uint32_t AccountProfileNo() const { return No; }
  virtual void SetAccountProfileNo(uint32_t Value);
  // The stored label, or "Account Profile 004" (text 461), or "None" for profile 0.
  virtual std::u16string AccountProfileLabel() const;
  virtual void SetAccountProfileLabel(const std::u16string& Value);
  uint32_t NbrAccountNumbers() const { return FNbrAccountNumbers; }
  // A different count is stored and the array emptied to that length; no change mark.
  void SetNbrAccountNumbers(uint32_t Value);
  // Empty outside the array.
  std::string ReportingAccountNumbers(uint32_t Index) const;
  // Ignored outside the array.
  virtual void SetReportingAccountNumbers(uint32_t Index, const std::string& Value);
  uint32_t ReportingAccountLength() const { return FReportingAccountLength; }
  virtual void SetReportingAccountLength(uint32_t Value);
  bool ReportingOption() const { return FReportingOption; }
  virtual void SetReportingOption(bool Value);

  virtual void SetRecord_Label();
  virtual void SetRecord_Flags();
  // Elements 0 to 63 (groups 1 to 64); the others stay in memory only.
  virtual void SetRecord_ReportingAccountNumbers();
  virtual void SetRecord_ReportingOption();
  virtual void SetRecord_ReportingAccountLength();
  // A label shorter than 32 goes back blank-padded into the file and device images.
  virtual void RetrieveRecord_Label(bool IsDefault);
  virtual void RetrieveRecord_Flags(bool IsDefault);
  virtual void RetrieveRecord_ReportingAccountNumbers(bool IsDefault);
  virtual void RetrieveRecord_ReportingOption(bool IsDefault);
  virtual void RetrieveRecord_ReportingAccountLength(bool IsDefault);

 protected:
  bool NeedsRecord() const override { return true; }
  void WriteGroups() override;
  void ReadGroups(bool IsDefault) override;
  virtual void ResizeReportingAccountNumbers();

 private:
  std::u16string FAccountProfileLabel;
  uint32_t FNbrAccountNumbers = 0;
  std::vector<std::string> FReportingAccountNumbers;
  uint32_t FReportingAccountLength = 0;
  bool FReportingOption = false;
};

class TSolvanta_ReportingEventGroupProfile : public TRecordBoundItem<foundation::TCustomHalvionObject> {
  NX_CLASS(TSolvanta_ReportingEventGroupProfile, TRecordBoundItem<foundation::TCustomHalvionObject>)
 public:
  TSolvanta_ReportingEventGroupProfile() : TRecordBoundItem(kEventGroupProfileRecordType) {}
  explicit TSolvanta_ReportingEventGroupProfile(foundation::IHvxIntfBase* OwnerObject)
      : TSolvanta_ReportingEventGroupProfile() {
    SetOwner(OwnerObject);
  }

  // As the account profile's, with the area entries and the system options.
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;
  // Takes Source's values but keeps this profile's GUID, No, ItemIndex, record and the
  // label it shows. False without a source.
  virtual bool CopyFrom(const TSolvanta_ReportingEventGroupProfile* Source);

  void SetRecordType(uint32_t Value) { SetRecordTypeField(Value); }
  uint32_t ReportingEventGroupProfileNo() const { return No; }
  virtual void SetReportingEventGroupProfileNo(uint32_t Value);
  // The stored label, or "Event Group Profile 004" (text 462), or "None" for profile 0.
  virtual std::u16string ReportingEventGroupProfileLabel() const;
  virtual void SetReportingEventGroupProfileLabel(const std::u16string& Value);
  uint32_t NbrReportingOptionAreas() const { return FNbrReportingOptionAreas; }
  virtual void SetNbrReportingOptionAreas(uint32_t Value);
  // The empty set outside the array.
  virtual TReportingOptionArea ReportingOptionAreas(uint32_t Index) const;
  virtual void SetReportingOptionAreas(uint32_t Index, TReportingOptionArea Value);
  TReportingOptionSystem ReportingOptionSystem() const { return FReportingOptionSystem; }
  virtual void SetReportingOptionSystem(TReportingOptionSystem Value);

  virtual void SetRecord_Label();
  virtual void SetRecord_Flags();
  virtual void SetRecord_ReportingOptionAreas();
  virtual void SetRecord_ReportingOptionSystem();
  virtual void RetrieveRecord_Label(bool IsDefault);
  virtual void RetrieveRecord_Flags(bool IsDefault);
  virtual void RetrieveRecord_ReportingOptionAreas(bool IsDefault);
  virtual void RetrieveRecord_ReportingOptionSystem(bool IsDefault);

 protected:
  bool NeedsRecord() const override { return true; }
  void WriteGroups() override;
  void ReadGroups(bool IsDefault) override;
  virtual void ResizeReportingOptionAreas();

 private:
  std::u16string FReportingEventGroupProfileLabel;
  uint32_t FNbrReportingOptionAreas = 0;
  std::vector<TReportingOptionArea> FReportingOptionAreas;
  TReportingOptionSystem FReportingOptionSystem;
};

// Profile i reads and writes record i; profile 0 (no profile) is read-only, shows "None"
// and, once initialised, is used.
class TSolvanta_AccountProfileList : public TRecordBoundList {
  HRVS_RECORD_LIST_BODY(TSolvanta_AccountProfileList, TSolvanta_AccountProfile)
 public:
  void Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount) override;
};

// Profile i reads and writes record i; profile 0 (no profile) is read-only and shows "None".
class TSolvanta_ReportingEventGroupProfileList : public TRecordBoundList {
  HRVS_RECORD_LIST_BODY(TSolvanta_ReportingEventGroupProfileList, TSolvanta_ReportingEventGroupProfile)
};

}  // namespace panel
