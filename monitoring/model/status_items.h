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
#include <type_traits>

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
  // From another door: the status through its setter (a change raises, with this door's
  // own number), then DoorNo, ContactStatus, REXStatus and UnlockTimer. A source of any
  // other class is ignored.
  void Assign(const netmsg::TPersistent& source) override;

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

// The assignment error ("Cannot assign a %s to a %s") of a list that does not copy from
// `source`.
[[noreturn]] void RaiseCannotAssign(const netmsg::TPersistent& source, const netmsg::TPersistent& target);

// Whether a list's Assign copies: only the kinds whose items have a copy of their own
// (outputs, macros, doors, modules) do; the others refuse with the assignment error.
enum class TListCopy : bool { Refuses, Copies };

// A typed owning list that hands its model to every item it takes and, for the kinds with
// Index, the item's position. Each list is a registered class of its own, streamed in the
// same form by SaveToStream and by a pull (PersistentToStream): the signature, the list's
// class name, the item count, then per item its class name and its own layout; so
// StreamToPersistent rebuilds a list by its name as it rebuilds an item.
template <class T, TListCopy Copy = TListCopy::Refuses>
class TMStatusList : public netmsg::TPSPersistent {
 public:
  explicit TMStatusList(TMonitoring* owner = nullptr) : owner_(owner) {}
  TMonitoring* Owner() const { return owner_; }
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
  // None outside the list.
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

  // From a list of the same class, on the kinds that copy: this list emptied, then per
  // source item a new item of that item's registered class (an unregistered one is
  // skipped), copied by the item's own Assign and added. Anything else, and every source
  // on the kinds that refuse, raises the assignment error. Itself: nothing.
  void Assign(const netmsg::TPersistent& source) override {
    if (&source == this) return;
    if constexpr (Copy == TListCopy::Refuses) {
      RaiseCannotAssign(source, *this);
    } else {
      if (&source.ClassInfo() != &this->ClassInfo()) RaiseCannotAssign(source, *this);
      const auto& from = static_cast<const TMStatusList&>(source);
      Clear();
      for (int i = 0; i < from.Count(); ++i) {
        const netmsg::TClassInfo* info = netmsg::FindClass(from.Items(i)->ClassName());
        if (!info || !info->InheritsFrom(T::StaticClassInfo())) continue;
        std::unique_ptr<netmsg::TPersistent> copy = info->CreateInstance();
        copy->Assign(*from.Items(i));
        Add(std::unique_ptr<T>(static_cast<T*>(copy.release())));
      }
    }
  }

  // The item count, then per item its class name and its own layout.
  void Write_Data(netmsg::TPSWriter& writer) const override { comm::WriteObjects(writer, *this); }
  // Empties the list, then checks the count against the bytes left and makes the items as
  // they are read, each added (so it takes its owner and position); a class name that is
  // no registered item of this kind ends the read with the reader's error, the items read
  // before it staying.
  void Read_Data(netmsg::TPSReader& reader) override {
    Clear();
    comm::ReadObjects(reader, T::StaticClassInfo(), [this](std::unique_ptr<netmsg::TPSPersistent> object) {
      Add(comm::TakeAs<T>(std::move(object)));
    });
  }
  // The signature, the list's class name, then Write_Data.
  void SaveToStream(foundation::TStream& stream) const override {
    netmsg::TPSWriter writer(stream);
    writer.WriteSignature();
    netmsg::WriteClassName(writer, *this);
    Write_Data(writer);
  }
  // From position 0; another list's class name leaves the list as it is.
  void LoadFromStream(foundation::TStream& stream) override {
    stream.SetPosition(0);
    netmsg::TPSReader reader(stream);
    reader.ReadSignature();
    if (!netmsg::CheckClassName(reader, *this)) return;
    Read_Data(reader);
  }

 private:
  TMonitoring* owner_;
  netmsg::TPersistentObjectList list_{true};
};

// The lists, each with the look-ups of its kind; a look-up walks the list from the front
// and gives the first match, or none.
class TZoneStatusList : public TMStatusList<TMZoneStatus> {
  NX_CLASS(TZoneStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMZoneStatus* GetZone(uint32_t ZoneNo) const;
};
class TVirtualInputStatusList : public TMStatusList<TMVirtualInputStatus> {
  NX_CLASS(TVirtualInputStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMVirtualInputStatus* GetVirtualInput(uint32_t VirtualInputNo) const;
};
class TPGMStatusList : public TMStatusList<TMPGMStatus> {
  NX_CLASS(TPGMStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMPGMStatus* GetPGM(uint32_t aBusAddress, uint32_t aPGMNo) const;
};
class TOutputStatusList : public TMStatusList<TMOutputStatus, TListCopy::Copies> {
  NX_CLASS(TOutputStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMOutputStatus* GetOutput(int32_t ModuleID, int32_t RelayNo) const;
  // By position; none outside the list.
  TMOutputStatus* GetOutput(int index) const { return Items(index); }
};
class TMacroStatusList : public TMStatusList<TMMacroStatus, TListCopy::Copies> {
  NX_CLASS(TMacroStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMMacroStatus* GetMacro(int32_t ModuleID, int32_t SystemUID) const;
  // By position; none outside the list.
  TMMacroStatus* GetMacro(int index) const { return Items(index); }
  TMMacroStatus* GetMacroByUID(int32_t SystemUID) const;
};
class TAUXStatusList : public TMStatusList<TMAUXStatus> {
  NX_CLASS(TAUXStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMAUXStatus* GetAUX(uint32_t aBusAddress, uint32_t aAUXNo) const;
};
class TIPStatusList : public TMStatusList<TMIPStatus> {
  NX_CLASS(TIPStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMIPStatus* GetIP(uint32_t aIPReceiverNo) const;
};
// Addressed by position: receiver n is position n - 1.
class TIPReceiverList : public TMStatusList<TMIPReceiverStatus> {
  NX_CLASS(TIPReceiverList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
};
class TDoorStatusList : public TMStatusList<TMDoorStatus, TListCopy::Copies> {
  NX_CLASS(TDoorStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMDoorStatus* GetDoor(uint32_t DoorNo) const;
};
class TAreaStatusList : public TMStatusList<TMAreaStatus> {
  NX_CLASS(TAreaStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  // Matches PartitionNo.
  TMAreaStatus* GetArea(uint32_t AreaNo) const;
};
class TSupplyStatusList : public TMStatusList<TMSupplyStatus> {
  NX_CLASS(TSupplyStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMSupplyStatus* GetSupply(panel::TSupplyType SupplyType) const;
};
class TDoorbellStatusList : public TMStatusList<TMDoorbellStatus> {
  NX_CLASS(TDoorbellStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMDoorbellStatus* GetDoorbell(uint32_t DoorbellNo) const;
};
class TKeypadStatusList : public TMStatusList<TMKeypadStatus> {
  NX_CLASS(TKeypadStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMKeypadStatus* GetKeypad(uint32_t KeypadNo) const;
};
class TRepeaterStatusList : public TMStatusList<TMRepeaterStatus> {
  NX_CLASS(TRepeaterStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMRepeaterStatus* GetRepeater(uint32_t RepeaterNo) const;
};
class TSirenStatusList : public TMStatusList<TMSirenStatus> {
  NX_CLASS(TSirenStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  TMSirenStatus* GetSiren(uint32_t SirenNo) const;
};

// RF devices are typed by their position when added: 0..7 keypads, 8..9 repeaters,
// 10..13 sirens; other positions keep their type. Addressed by position.
class TRFDeviceList : public TMStatusList<TMRFDeviceStatus> {
  NX_CLASS(TRFDeviceList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  int Add(std::unique_ptr<TMRFDeviceStatus> item) override;
};

}  // namespace monitoring
