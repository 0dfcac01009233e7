// The reporting paths (record type 32) of the record-based (Solvanta) panels: a path routes
// one reporting event group profile to a primary reporting channel and up to three backup
// channels (channel numbers; 0 for none).
//
// Record type 32: group 0 flags, 1 the event group profile, 2 the primary channel and the
// three backups (bytes 0 to 3).
#pragma once

#include "panel/options/record_items.h"

#include <array>
#include <cstdint>

namespace panel {

inline constexpr uint32_t kReportingPathRecordType = 32;

class TSolvanta_ReportingPath : public TRecordBoundItem<foundation::TCustomHalvionObject> {
  NX_CLASS(TSolvanta_ReportingPath, TRecordBoundItem<foundation::TCustomHalvionObject>)
 public:
  TSolvanta_ReportingPath() : TRecordBoundItem(kReportingPathRecordType) {}
  explicit TSolvanta_ReportingPath(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_ReportingPath() {
    SetOwner(OwnerObject);
  }

  // The custom object's copy; from another path also the record store and type and the five
  // numbers (not the two assigned flags).
  void Assign(const netmsg::TPersistent& Source) override;
  // Not different only from a path with the same record store, type and numbers.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;
  // Takes Source's values but keeps this path's GUID, No, ItemIndex and record. False
  // without a source.
  virtual bool CopyFrom(const TSolvanta_ReportingPath* Source);

  void SetRecordType(uint32_t Value) { SetRecordTypeField(Value); }
  uint32_t ReportingPathNo() const { return No; }
  virtual void SetReportingPathNo(uint32_t Value);
  uint8_t ReportingEventGroupProfile() const { return FReportingEventGroupProfile; }
  virtual void SetReportingEventGroupProfile(uint8_t Value);
  uint8_t PrimaryChannel() const { return FChannels[0]; }
  uint8_t Backup1() const { return FChannels[1]; }
  uint8_t Backup2() const { return FChannels[2]; }
  uint8_t Backup3() const { return FChannels[3]; }
  virtual void SetPrimaryChannel(uint8_t Value);
  // A different value also sets Backup1Assigned (Backup2Assigned).
  virtual void SetBackup1(uint8_t Value);
  virtual void SetBackup2(uint8_t Value);
  virtual void SetBackup3(uint8_t Value);

  // Set by the backup setters and by every read of group 2; never cleared.
  bool Backup1Assigned = false;
  bool Backup2Assigned = false;

  virtual void SetRecord_ReportingEventGroupProfile();
  virtual void SetRecord_Flags();
  virtual void SetRecord_PrimaryChannel() { WriteChannel(0, "SetRecord_PrimaryChannel"); }
  virtual void SetRecord_Backup1() { WriteChannel(1, "SetRecord_Backup1"); }
  virtual void SetRecord_Backup2() { WriteChannel(2, "SetRecord_Backup2"); }
  virtual void SetRecord_Backup3() { WriteChannel(3, "SetRecord_Backup3"); }
  virtual void RetrieveRecord_ReportingEventGroupProfile(bool IsDefault);
  virtual void RetrieveRecord_Flags(bool IsDefault);
  virtual void RetrieveRecord_PrimaryChannel(bool IsDefault) {
    ReadChannel(0, IsDefault, "RetrieveRecord_PrimaryChannel");
  }
  virtual void RetrieveRecord_Backup1(bool IsDefault);
  virtual void RetrieveRecord_Backup2(bool IsDefault);
  virtual void RetrieveRecord_Backup3(bool IsDefault) { ReadChannel(3, IsDefault, "RetrieveRecord_Backup3"); }

 protected:
  void WriteGroups() override;
  void ReadGroups(bool IsDefault) override;

 private:
  void SetChannel(size_t Index, uint8_t Value);
  void WriteChannel(size_t Index, const char* Operation);
  // False when group 2 could not be read at all.
  bool ReadChannel(size_t Index, bool IsDefault, const char* Operation);

  uint8_t FReportingEventGroupProfile = 0;
  std::array<uint8_t, 4> FChannels{0, 0, 0, 0};
};

// Path i + 1 is record i + 1.
class TSolvanta_ReportingPathList : public TRecordBoundList {
  HRVS_RECORD_LIST_BODY(TSolvanta_ReportingPathList, TSolvanta_ReportingPath)
};

}  // namespace panel
