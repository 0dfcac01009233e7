// The status items of a connected panel's live status, one small object per countable thing
// (zone, virtual input, PGM, output, macro, AUX output, IP reporting path, IP receiver,
// door, area, supply, RF device, doorbell, keypad, repeater, siren), and the typed owning
// lists that hold them. A setter that changes a watched value tells the owning model, which
// raises the matching hook; an item outside a model's list has no owner and raises nothing.
#pragma once

#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/published_properties.h"
#include "comm/events/event_stream_io.h"
#include "monitoring/model/status_mirror.h"
#include "netmsg/memory_stream.h"
#include "panel/items/status_sets.h"
#include "platform/clock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace monitoring {

class TMonitoring;

// What every item shares: the non-owning pointer to its model.
class TMStatusItem : public netmsg::TPSPersistent {
 public:
  TMonitoring* Owner() const { return owner_; }
  void SetOwner(TMonitoring* owner) { owner_ = owner; }

 private:
  TMonitoring* owner_ = nullptr;
};

// Items that know their list position.
class TMIndexedItem : public TMStatusItem {
 public:
  int32_t Index = -1;
};

// An indexed item that keeps the raw status record it was last given (outputs, macros).
class TMRecordStatusItem : public TMIndexedItem {
 public:
  // The raw status record last received (read-only to others).
  const netmsg::TNXMemoryStream& Data() const { return data_; }
  platform::DateTime PanelTime() const { return panelTime_; }
  // Copies everything but Index and the owner; raises nothing.
  void Assign(const netmsg::TPersistent& source) override {
    const int32_t keep = Index;
    TMIndexedItem::Assign(source);
    Index = keep;
  }

 protected:
  netmsg::TNXMemoryStream data_;
  platform::DateTime panelTime_ = 0;
};

class TMZoneStatus : public TMStatusItem {
  NX_CLASS(TMZoneStatus, netmsg::TPSPersistent)
 public:
  TMZoneStatus() { zoneStatus_.Include(static_cast<panel::TZoneStatus>(255)); }
  uint32_t ZoneNo = 0;
  bool RamStatus = false;
  uint32_t SignalStrength = 0;
  uint32_t AreaNo = 0;
  const panel::TZonesStatus& ZoneStatus() const { return zoneStatus_; }
  void SetZoneStatus(const panel::TZonesStatus& value);

  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  const TBitMirror& Mirror() const { return mirror_; }
 private:
  TBitMirror mirror_ = TBitMirror(255);
  panel::TZonesStatus zoneStatus_;
};

class TMVirtualInputStatus : public TMStatusItem {
  NX_CLASS(TMVirtualInputStatus, netmsg::TPSPersistent)
 public:
  uint32_t VirtualInputNo = 0;
  panel::TVirtualInputsStatus VirtualInputStatus() const { return status_; }
  void SetVirtualInputStatus(panel::TVirtualInputsStatus value);

 private:
  panel::TVirtualInputsStatus status_;
};

class TMPGMStatus : public TMIndexedItem {
  NX_CLASS(TMPGMStatus, netmsg::TPSPersistent)
 public:
  uint32_t No = 0;
  uint32_t BusAddress = 0;
  uint32_t PGMSignalStrength = 0;
  int32_t Level = 0;
  int32_t Activation = 0;
  int32_t TimerType = 0;
  int32_t Time() const { return time_; }
  void SetTime(int32_t value);
  panel::TPGMsStatus Status() const { return status_; }
  void SetStatus(panel::TPGMsStatus value);
  panel::TPGMsOptions Options() const { return options_; }
  void SetOptions(panel::TPGMsOptions value);

 private:
  int32_t time_ = 0;
  panel::TPGMsStatus status_;
  panel::TPGMsOptions options_;
};

class TMOutputStatus : public TMRecordStatusItem {
  NX_CLASS(TMOutputStatus, netmsg::TPSPersistent)
 public:
  int32_t ModuleID = 0;
  int32_t RelayNo = 0;
  uint16_t Day = 0, Hour = 0, Minute = 0, Second = 0;
  int32_t TimeDiff = 0;
  uint8_t DimmingValue = 0;
  bool Enable = true, FullOverride = false, Manual = true, ManualInMacro = false, Status = false;
  uint16_t DelayTimer = 0;
  uint8_t ControlledBy = 0;
  bool OffDelay = false;
  void StatusChanged();
  void NotifyStatusChanged();
  // Stores the panel time; a record that differs from Data replaces it (at most the bytes
  // the stream holds from its position), is decoded by OutputType (90: 10 bytes, 91: 14
  // bytes; of a shorter record only the fields it holds whole) and raises.
  void SetData(const netmsg::TNXMemoryStream* MS, uint32_t Count, uint32_t OutputType, platform::DateTime PanelTime);
  void AssignData(const netmsg::TPersistent& source) override;
  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
};

class TMMacroStatus : public TMRecordStatusItem {
  NX_CLASS(TMMacroStatus, netmsg::TPSPersistent)
 public:
  int32_t ModuleID = 0;
  int32_t SystemUID = 0;
  uint16_t Day = 0, Hour = 0, Minute = 0, Second = 0;
  int32_t TimeDiff = 0;
  uint8_t DimmingValue = 0;
  bool AutoMode = true, Enable = true, FullOverride = false, Manual = true, Status = false;
  uint16_t DelayTimer = 0;
  uint8_t ControlledBy = 0;
  void StatusChanged();
  // A 12-byte record: as for outputs, without a panel time.
  void SetData(const netmsg::TNXMemoryStream* MS, uint32_t Count);
  void AssignData(const netmsg::TPersistent& source) override;
  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
};

class TMAUXStatus : public TMIndexedItem {
  NX_CLASS(TMAUXStatus, netmsg::TPSPersistent)
 public:
  uint32_t No = 0;
  uint32_t BusAddress = 0;
  panel::TAUXsStatus Status() const { return status_; }
  void SetStatus(panel::TAUXsStatus value);

 private:
  panel::TAUXsStatus status_;
};

class TMIPStatus : public TMIndexedItem {
  NX_CLASS(TMIPStatus, netmsg::TPSPersistent)
 public:
  uint32_t IPReceiverNo = 0;
  panel::TIPsStatus Status() const { return status_; }
  void SetStatus(panel::TIPsStatus value);

 private:
  panel::TIPsStatus status_;
};

class TMIPReceiverStatus : public TMIndexedItem {
  NX_CLASS(TMIPReceiverStatus, netmsg::TPSPersistent)
 public:
  uint32_t IPReceiverNo = 0;
  uint8_t Status = 26;  // the registration state before the first report
  panel::TIPRRegErrorsSet RegErrorsSet;
};

class TMDoorStatus : public TMStatusItem {
  NX_CLASS(TMDoorStatus, netmsg::TPSPersistent)
 public:
  uint32_t DoorNo = 0;
  panel::TDoorContactStatus ContactStatus = panel::TDoorContactStatus::dcsClose;
  panel::TDoorContactStatus REXStatus = panel::TDoorContactStatus::dcsClose;
  int32_t UnlockTimer = 0;
  panel::TDoorsStatus DoorStatus() const { return doorStatus_; }
  void SetDoorStatus(panel::TDoorsStatus value);
  // From another door: the status through its setter (a change raises), then the fields.
  void AssignData(const netmsg::TPersistent& source) override;

  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  const TBitMirror& Mirror() const { return mirror_; }
 private:
  TBitMirror mirror_ = TBitMirror(255);
  panel::TDoorsStatus doorStatus_{panel::TDoorStatus::dsDisabled};
};

class TMAreaStatus : public TMStatusItem {
  NX_CLASS(TMAreaStatus, netmsg::TPSPersistent)
 public:
  uint32_t PartitionNo = 0;
  int32_t ExitDelay() const { return exitDelay_; }
  void SetExitDelay(int32_t value);
  panel::TDelayStatus ExitDelayStatus = panel::TDelayStatus::eds_Begin;
  int32_t EntryDelay() const { return entryDelay_; }
  void SetEntryDelay(int32_t value);
  panel::TDelayStatus EntryDelayStatus = panel::TDelayStatus::eds_Begin;
  int32_t FireDelay() const { return fireDelay_; }
  void SetFireDelay(int32_t value);
  panel::TDelayStatus FireDelayStatus = panel::TDelayStatus::eds_Begin;
  panel::TDelayStatus DelayDisarmStatus = panel::TDelayStatus::eds_Begin;
  int32_t DelayDisarm = 0;
  int32_t RemainingTimeBeforeDisarm() const { return remaining_; }
  // Stores a different value, then raises in every case.
  void SetRemainingTimeBeforeDisarm(int32_t value);
  const panel::TPartitionsStatus& PartitionStatus() const { return partitionStatus_; }
  void SetPartitionStatus(const panel::TPartitionsStatus& value);

  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  const TBitMirror& Mirror() const { return mirror_; }
 private:
  TBitMirror mirror_ = TBitMirror(64);
  int32_t exitDelay_ = 0, entryDelay_ = 0, fireDelay_ = 0, remaining_ = 0;
  panel::TPartitionsStatus partitionStatus_{panel::TPartitionStatus::ptNone};
};

class TMSupplyStatus : public TMStatusItem {
  NX_CLASS(TMSupplyStatus, netmsg::TPSPersistent)
 public:
  panel::TSupplyStatus SupplyStatus = panel::TSupplyStatus::ssOK;
  panel::TSupplyType SupplyType = panel::TSupplyType::ssAC;
  float SupplyValue() const { return value_; }
  // Stores, then raises in every case.
  void SetSupplyValue(float value);
  // The value with two decimals for the AUX supply, one for the others, in the regional
  // number format.
  std::string SupplyVoltageStr() const;

 private:
  float value_ = 0;
};

class TMRFDeviceStatus : public TMIndexedItem {
  NX_CLASS(TMRFDeviceStatus, netmsg::TPSPersistent)
 public:
  uint32_t RFDeviceNo = 0;
  panel::TMonitoringRFDevice RFDeviceType = panel::TMonitoringRFDevice::rfNone;
  uint32_t RFDeviceSignalStrength = 0;
};

class TMDoorbellStatus : public TMStatusItem {
  NX_CLASS(TMDoorbellStatus, netmsg::TPSPersistent)
 public:
  uint32_t DoorbellNo = 0;
  bool RamStatus = false;
  uint32_t SignalStrength = 0;
  uint32_t AreaNo = 0;
  panel::TDoorbellsStatus DoorbellStatus() const { return status_; }
  void SetDoorbellStatus(panel::TDoorbellsStatus value);

  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  const TBitMirror& Mirror() const { return mirror_; }
 private:
  TBitMirror mirror_ = TBitMirror(17);
  panel::TDoorbellsStatus status_;
};

// The keypad, repeater and siren items are the same apart from their names.
enum class TKRSKind : uint8_t { Keypad, Repeater, Siren };
template <TKRSKind Kind>
class TMKRSStatusBase : public TMStatusItem {
 public:
  uint32_t Number = 0;
  bool RamStatus = false;
  uint32_t SignalStrength = 0;
  uint32_t AreaNo = 0;
  panel::TKeypadRepeaterSirensStatus Status() const { return status_; }
  void SetStatus(panel::TKeypadRepeaterSirensStatus value);

  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  const TBitMirror& Mirror() const { return mirror_; }
 private:
  TBitMirror mirror_ = TBitMirror(4);
  panel::TKeypadRepeaterSirensStatus status_;
};
class TMKeypadStatus : public TMKRSStatusBase<TKRSKind::Keypad> {
  NX_CLASS(TMKeypadStatus, netmsg::TPSPersistent)
};
class TMRepeaterStatus : public TMKRSStatusBase<TKRSKind::Repeater> {
  NX_CLASS(TMRepeaterStatus, netmsg::TPSPersistent)
};
class TMSirenStatus : public TMKRSStatusBase<TKRSKind::Siren> {
  NX_CLASS(TMSirenStatus, netmsg::TPSPersistent)
};

// A typed owning list that hands its model to every item it takes and, for the kinds with
// Index, the item's position.
template <class T>
class TMStatusList {
 public:
  TMStatusList(TMonitoring* owner, const char* className) : owner_(owner), className_(className) {}
  virtual ~TMStatusList() = default;
  TMStatusList(const TMStatusList&) = delete;
  TMStatusList& operator=(const TMStatusList&) = delete;
  const char* ClassName() const { return className_; }
  virtual int Add(std::unique_ptr<T> item) {
    T* raw = item.get();
    raw->SetOwner(owner_);
    const int at = list_.Add(std::move(item));
    if constexpr (std::is_base_of_v<TMIndexedItem, T>) raw->Index = at;
    return at;
  }
  void Insert(int index, std::unique_ptr<T> item) {
    T* raw = item.get();
    raw->SetOwner(owner_);
    list_.Insert(index, std::move(item));
    if constexpr (std::is_base_of_v<TMIndexedItem, T>) raw->Index = index;
  }
  std::unique_ptr<T> Extract(T* item) {
    std::unique_ptr<netmsg::TPersistent> out = list_.Extract(item);
    if (!out) return nullptr;
    item->SetOwner(nullptr);
    return std::unique_ptr<T>(static_cast<T*>(out.release()));
  }
  int Remove(T* item) { return list_.Remove(item); }
  int IndexOf(const T* item) const { return list_.IndexOf(item); }
  T* Items(int i) const { return static_cast<T*>(list_.GetItem(i)); }
  T* GetItems(int i) const { return Items(i); }
  // The first item from the front that the predicate accepts, or none.
  template <class Pred>
  T* Find(Pred&& accept) const {
    for (int i = 0; i < Count(); ++i)
      if (accept(*Items(i))) return Items(i);
    return nullptr;
  }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }
  int Count() const { return list_.Count(); }
  void Clear() { list_.Clear(); }

  // The signature, the list's class name, the item count, then per item its class name
  // and its own layout.
  void SaveToStream(foundation::TStream& stream) const {
    netmsg::TPSWriter writer(stream);
    writer.WriteSignature();
    writer.WriteString(className_);
    comm::WriteObjects(writer, *this);
  }
  // From position 0. Another list's class name leaves the list as it is. The count is
  // checked against the bytes left and items are made as they are read, each added (so
  // it takes its owner and position); an unknown item class ends the load with the
  // reader's error, the items read before it staying.
  void LoadFromStream(foundation::TStream& stream) {
    stream.SetPosition(0);
    netmsg::TPSReader reader(stream);
    reader.ReadSignature();
    if (reader.ReadString() != className_) return;
    Clear();
    comm::ReadObjects(reader, T::StaticClassInfo(), [this](std::unique_ptr<netmsg::TPSPersistent> object) {
      Add(comm::TakeAs<T>(std::move(object)));
    });
  }

 private:
  TMonitoring* owner_;
  const char* className_;
  netmsg::TPersistentObjectList list_{true};
};

#define HRVS_STATUS_LIST(Name, Item)                                    \
  class Name : public TMStatusList<Item> {                              \
   public:                                                              \
    explicit Name(TMonitoring* owner = nullptr) : TMStatusList(owner, #Name) {} \
  };
HRVS_STATUS_LIST(TZoneStatusList, TMZoneStatus)
HRVS_STATUS_LIST(TVirtualInputStatusList, TMVirtualInputStatus)
HRVS_STATUS_LIST(TPGMStatusList, TMPGMStatus)
HRVS_STATUS_LIST(TOutputStatusList, TMOutputStatus)
HRVS_STATUS_LIST(TMacroStatusList, TMMacroStatus)
HRVS_STATUS_LIST(TAUXStatusList, TMAUXStatus)
HRVS_STATUS_LIST(TIPStatusList, TMIPStatus)
HRVS_STATUS_LIST(TIPReceiverList, TMIPReceiverStatus)
HRVS_STATUS_LIST(TDoorStatusList, TMDoorStatus)
HRVS_STATUS_LIST(TAreaStatusList, TMAreaStatus)
HRVS_STATUS_LIST(TSupplyStatusList, TMSupplyStatus)
HRVS_STATUS_LIST(TDoorbellStatusList, TMDoorbellStatus)
HRVS_STATUS_LIST(TKeypadStatusList, TMKeypadStatus)
HRVS_STATUS_LIST(TRepeaterStatusList, TMRepeaterStatus)
HRVS_STATUS_LIST(TSirenStatusList, TMSirenStatus)
#undef HRVS_STATUS_LIST

// RF devices are typed by their position when added: 0..7 keypads, 8..9 repeaters,
// 10..13 sirens; other positions keep their type.
class TRFDeviceList : public TMStatusList<TMRFDeviceStatus> {
 public:
  explicit TRFDeviceList(TMonitoring* owner = nullptr) : TMStatusList(owner, "TRFDeviceList") {}
  int Add(std::unique_ptr<TMRFDeviceStatus> item) override;
};

}  // namespace monitoring
