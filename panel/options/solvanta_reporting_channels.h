// The reporting channels (record type 31) of the record-based (Solvanta) panels: one way out
// to the monitoring station (the module, the medium and its number, the account profile it
// sends) and the record of the medium's target, a dialer phone number (record type 11) or an
// IP receiver (record type 27). The channel keeps a copy of that target; the panel hooks the
// channel's events to reach its own phone numbers and IP receivers.
//
// Record type 31: group 0 flags, 1 module type, medium type, medium number, 2 the account
// profile, 3 the target's record type and record number, 4 the label.
//
// The events are handlers a panel hooks: Assign copies four of them to a copy (the "next
// available" and "free" ones), and such a copy may outlive the panel. A panel therefore
// hooks them as guarded handlers (options/guarded_handler.h), which do nothing once the
// panel is gone.
#pragma once

#include "panel/options/record_items.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/solvanta_ip_receivers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace panel {

inline constexpr uint32_t kReportingChannelRecordType = 31;
inline constexpr uint32_t kDialerRecordType = 11;

// Any byte read from the panel is kept as it is.
enum TModuleType : uint8_t { tmDisabled, tmV32, tmMDX938, tmBDMQ4, tmBDMQ3 };
enum TMediumType : uint8_t { mtDisabled, mtDialer, mtIP_Ethernet, mtIP_GPRS, mtVoice };

using TOnGetNextAvailableDialer = std::function<void(TSolvanta_CommPhoneNumber* Dialer)>;
using TOnFreeDialer = std::function<void(TSolvanta_CommPhoneNumber* Dialer)>;
using TOnSetDialer = std::function<void(TSolvanta_CommPhoneNumber* Dialer)>;
using TOnGetNextAvailableIPReceiver = std::function<void(TSolvanta_IPReceiver* IPReceiver)>;
using TOnFreeIPReceiver = std::function<void(TSolvanta_IPReceiver* IPReceiver)>;
using TOnSetIPReceiver = std::function<void(TSolvanta_IPReceiver* IPReceiver)>;
using TOnGetDialer = std::function<void(uint32_t PhoneID, TSolvanta_CommPhoneNumber* Dialer)>;
using TOnGetIPReceiver = std::function<void(uint32_t IPReceiverID, TSolvanta_IPReceiver* IPReceiver)>;

class TSolvanta_ReportingChannel : public TRecordBoundItem<foundation::TCustomHalvionObject> {
  NX_CLASS(TSolvanta_ReportingChannel, TRecordBoundItem<foundation::TCustomHalvionObject>)
 public:
  TSolvanta_ReportingChannel();
  explicit TSolvanta_ReportingChannel(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_ReportingChannel() {
    SetOwner(OwnerObject);
  }
  ~TSolvanta_ReportingChannel() override;

  // The custom object's copy; from another channel also the record store and type, the
  // label the source shows, the six byte fields, the dialer and IP receiver (by their
  // Assign) and the four "next available" and "free" events (not the get and set ones).
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;
  // Takes Source's values but keeps this channel's GUID, No, ItemIndex, record and the label
  // it shows. False without a source.
  virtual bool CopyFrom(const TSolvanta_ReportingChannel* Source);

  void SetRecordType(uint32_t Value) { SetRecordTypeField(Value); }
  uint32_t ReportingChannelNo() const { return No; }
  virtual void SetReportingChannelNo(uint32_t Value);
  // The stored label, or "Channel 004" (text 463), or "None" for channel 0.
  virtual std::u16string ReportingChannelLabel() const;
  virtual void SetReportingChannelLabel(const std::u16string& Value);
  TModuleType ModuleType() const { return FModuleType; }
  virtual void SetModuleType(TModuleType Value);
  TMediumType MediumType() const { return FMediumType; }
  virtual void SetMediumType(TMediumType Value);
  uint8_t MediumNumber() const { return FMediumNumber; }
  virtual void SetMediumNumber(uint8_t Value);
  // The account profile's number (0: none).
  uint8_t AccountProfile() const { return FAccountProfile; }
  virtual void SetAccountProfile(uint8_t Value);
  // The target's record type: 11 a dialer phone number, 27 an IP receiver.
  uint8_t MediumInfoRecType() const { return FMediumInfoRecType; }
  virtual void SetMediumInfoRecType(uint8_t Value);
  uint8_t MediumInfoRecNumber() const { return FMediumInfoRecNumber; }
  virtual void SetMediumInfoRecNumber(uint8_t Value);
  // The channel's own copies of its target; never replaced.
  TSolvanta_CommPhoneNumber& Dialer() const { return *FDialer; }
  TSolvanta_IPReceiver& IPReceiver() const { return *FIPReceiver; }
  // When the own copy differs from Value: it takes Value, OnSetDialer (OnSetIPReceiver) is
  // raised with Value, the target's record number and type follow, and the channel is marked
  // changed.
  virtual void SetDialer(TSolvanta_CommPhoneNumber* Value);
  virtual void SetIPReceiver(TSolvanta_IPReceiver* Value);

  // Raise the event of that name with Value; nothing else.
  void AssignNextAvailableIPReceiver(TSolvanta_IPReceiver* Value);
  void AssignNextAvailableDialer(TSolvanta_CommPhoneNumber* Value);
  void FreeIPReceiver(TSolvanta_IPReceiver* Value);
  void FreeDialer(TSolvanta_CommPhoneNumber* Value);

  // An event is raised only when it is set.
  TOnGetNextAvailableDialer OnGetNextAvailableDialer;
  TOnGetNextAvailableIPReceiver OnGetNextAvailableIPReceiver;
  TOnFreeDialer OnFreeDialer;
  TOnFreeIPReceiver OnFreeIPReceiver;
  TOnGetDialer OnGetDialer;
  TOnGetIPReceiver OnGetIPReceiver;
  TOnSetDialer OnSetDialer;
  TOnSetIPReceiver OnSetIPReceiver;

  virtual void SetRecord_Label();
  virtual void SetRecord_Flags();
  virtual void SetRecord_ModuleType();
  virtual void SetRecord_MediumType();
  virtual void SetRecord_MediumNumber();
  virtual void SetRecord_AccountProfile();
  virtual void SetRecord_MediumInfoRecType();
  // Also tells the panel about the target, whenever group 3 could be read: an IP receiver
  // (type 27) through OnSetIPReceiver, else a phone number (type 11) through OnSetDialer.
  virtual void SetRecord_MediumInfoRecNumber();
  virtual void RetrieveRecord_Label(bool IsDefault);
  virtual void RetrieveRecord_Flags(bool IsDefault);
  virtual void RetrieveRecord_ModuleType(bool IsDefault);
  virtual void RetrieveRecord_MediumType(bool IsDefault);
  virtual void RetrieveRecord_MediumNumber(bool IsDefault);
  virtual void RetrieveRecord_AccountProfile(bool IsDefault);
  virtual void RetrieveRecord_MediumInfoRecType(bool IsDefault);
  // Also asks the panel for the target, whenever group 3 could be read: by byte 0, 11
  // through OnGetDialer, 27 through OnGetIPReceiver.
  virtual void RetrieveRecord_MediumInfoRecNumber(bool IsDefault);

 protected:
  bool NeedsRecord() const override { return true; }
  void WriteGroups() override;
  void ReadGroups(bool IsDefault) override;

 private:
  // Byte Index of a group of Needed bytes; no zero fill. False when the group could not be
  // read (a group read but too short is not written, and gives true).
  bool WriteByte(uint32_t GroupID, size_t Needed, size_t Index, uint8_t Value, const char* Operation);
  bool ReadByte(uint32_t GroupID, bool IsDefault, size_t Needed, size_t Index, uint8_t& Value, const char* Operation);

  std::u16string FReportingChannelLabel;
  TModuleType FModuleType = tmV32;
  TMediumType FMediumType = mtDisabled;
  uint8_t FMediumNumber = 0;
  uint8_t FAccountProfile = 0;
  uint8_t FMediumInfoRecType = kDialerRecordType;
  uint8_t FMediumInfoRecNumber = 0;
  std::unique_ptr<TSolvanta_CommPhoneNumber> FDialer;
  std::unique_ptr<TSolvanta_IPReceiver> FIPReceiver;
};

// Channel i reads and writes record i; channel 0 (no channel) is read-only and shows "None".
class TSolvanta_ReportingChannelList : public TRecordBoundList {
  HRVS_RECORD_LIST_BODY(TSolvanta_ReportingChannelList, TSolvanta_ReportingChannel)
 public:
  // The channels with a dialer (or voice) medium and those with an IP medium, counted by
  // the last FillList (those with medium number 0 not).
  uint32_t DialerAssociatedCount = 0;
  uint32_t IP_EthernetAssociatedCount = 0;

  // Counts afresh on every fill.
  void FillList() override;
  // From another channel list also the two counts.
  void CopyList(const foundation::THalvionObjectList* Source) override;
};

}  // namespace panel
