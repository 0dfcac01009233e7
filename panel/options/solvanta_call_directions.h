// The call-direction profiles (record type 26) of the record-based (Solvanta) panels and the
// list of the areas' call directions (record type 10, TSolvanta_CallDirectionArea). A profile
// says through which dialer, IP and GPRS channels an event may be reported and which two
// backups follow; an area names a profile for arming/disarming, alarms and tampers.
//
// Record type 26: groups 0, 1 and 2 (16 bytes each) the dialer, IP and GPRS directions:
// bytes 0-3 a map of the channels (bit j of byte k: channel 8k + j + 1), bytes 4-9 the two
// backups (record type, record number, medium each), bytes 10-15 the panel's; group 3 the
// label, group 4 the flags.
//
// The map uses one byte per 8 channels (count div 8, one byte below 8 channels), at most its
// 4 bytes: channels past those the used bytes hold (with 12 channels: 9 to 12; always 33 and
// up) stay in memory only, and no byte outside the 16-byte group is touched.
#pragma once

#include "panel/items/record_areas.h"
#include "panel/options/record_items.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

inline constexpr uint32_t kCallDirectionProfileRecordType = 26;

enum TMediaType : uint8_t { mtNone, mtPHONE, mtIP, mtGPRS };

// What the dialer and the IP parts share: the channel count, one direction flag per channel
// (index from 0) and the two backups. A part reports its changes to its owner (the profile).
class TCallDirectionPart : public foundation::THalvionObject {
  NX_CLASS(TCallDirectionPart, foundation::THalvionObject)
 public:
  TCallDirectionPart() = default;

  // From a part of the same class: the root's copy, the count, the flags (the array grown to
  // the source's length, never shrunk) and the backups. From another class the root's copy.
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

  uint8_t BackupRecType1() const { return FBackup[0]; }
  uint8_t BackupRecNumber1() const { return FBackup[1]; }
  TMediaType BackupMediaType1() const { return static_cast<TMediaType>(FBackup[2]); }
  uint8_t BackupRecType2() const { return FBackup[3]; }
  uint8_t BackupRecNumber2() const { return FBackup[4]; }
  TMediaType BackupMediaType2() const { return static_cast<TMediaType>(FBackup[5]); }
  void SetBackupRecType1(uint8_t Value) { SetBackupByte(0, Value); }
  void SetBackupRecNumber1(uint8_t Value) { SetBackupByte(1, Value); }
  void SetBackupMediaType1(TMediaType Value) { SetBackupByte(2, Value); }
  void SetBackupRecType2(uint8_t Value) { SetBackupByte(3, Value); }
  void SetBackupRecNumber2(uint8_t Value) { SetBackupByte(4, Value); }
  void SetBackupMediaType2(TMediaType Value) { SetBackupByte(5, Value); }
  // The six backup bytes in their group order (bytes 4 to 9).
  uint8_t BackupByte(size_t Index) const { return Index < FBackup.size() ? FBackup[Index] : 0; }
  // Through the setter of that byte.
  void SetBackupByte(size_t Index, uint8_t Value);
  // The array's length (not the count).
  size_t ElementCount() const { return FElements.size(); }
  // Direction flag Index; false outside the array.
  bool Element(uint32_t Index) const { return Index < FElements.size() && FElements[Index]; }

 protected:
  uint32_t Count() const { return FCount; }
  // A different count is stored and the array resized to it: element 0 true, the others
  // false. The part is not marked changed.
  void SetCount(uint32_t Value);
  virtual void ResizeElements();
  // Ignored outside the array; a different value marks the part changed.
  void SetElement(uint32_t Index, bool Value);
  // Stored without a change mark (inside the array only).
  void StoreElement(uint32_t Index, bool Value) {
    if (Index < FElements.size()) FElements[Index] = Value;
  }

 private:
  uint32_t FCount = 0;
  std::vector<bool> FElements;
  std::array<uint8_t, 6> FBackup{0, 0, 0, mtNone, 0, mtNone};
};

// The dialer channels of a profile.
class TCallDirectionPhone : public TCallDirectionPart {
  NX_CLASS(TCallDirectionPhone, TCallDirectionPart)
 public:
  TCallDirectionPhone() = default;
  explicit TCallDirectionPhone(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  uint32_t NbrCSTN() const { return Count(); }
  void SetNbrCSTN(uint32_t Value) { SetCount(Value); }
  // False outside the array.
  bool GetCallDirectionPhones(uint32_t Index) const { return Element(Index); }
  void SetCallDirectionPhones(uint32_t Index, bool Value) { SetElement(Index, Value); }
  // As read from the panel: no change mark.
  void StoreCallDirectionPhones(uint32_t Index, bool Value) { StoreElement(Index, Value); }

 protected:
  void ResizeElements() override { ResizeCallDirectionPhones(); }
  virtual void ResizeCallDirectionPhones() { TCallDirectionPart::ResizeElements(); }
};

// The IP (Ethernet) or GPRS channels of a profile.
class TCallDirectionIP : public TCallDirectionPart {
  NX_CLASS(TCallDirectionIP, TCallDirectionPart)
 public:
  TCallDirectionIP() = default;
  explicit TCallDirectionIP(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  uint32_t NbrIPReceivers() const { return Count(); }
  void SetNbrIPReceivers(uint32_t Value) { SetCount(Value); }
  bool GetCallDirectionReceivers(uint32_t Index) const { return Element(Index); }
  void SetCallDirectionReceivers(uint32_t Index, bool Value) { SetElement(Index, Value); }

 protected:
  void ResizeElements() override { ResizeCallDirectionReceivers(); }
  virtual void ResizeCallDirectionReceivers() { TCallDirectionPart::ResizeElements(); }
};

class TSolvanta_CallDirectionProfile : public TRecordBoundItem<foundation::TCustomHalvionObject> {
  NX_CLASS(TSolvanta_CallDirectionProfile, TRecordBoundItem<foundation::TCustomHalvionObject>)
 public:
  TSolvanta_CallDirectionProfile();
  explicit TSolvanta_CallDirectionProfile(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_CallDirectionProfile() {
    SetOwner(OwnerObject);
  }
  ~TSolvanta_CallDirectionProfile() override;

  // Only from another profile (otherwise nothing is copied): the custom object's copy, the
  // record store and type, the label the source shows and the three parts. The channel
  // counts stay as the panel set them.
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

  void SetRecordType(uint32_t Value) { SetRecordTypeField(Value); }
  // The stored label unless it is blank or exactly the numbered default ("Call Direction
  // Profile 002", text 459); otherwise "Default Call Direction Profile" (text 460) for
  // profile 1, "None" for 255, else the numbered default.
  virtual std::u16string CallDirectionProfileLabel() const;
  virtual void SetCallDirectionProfileLabel(const std::u16string& Value);
  uint32_t CallDirectionProfileNo() const { return No; }
  virtual void SetCallDirectionProfileNo(uint32_t Value);
  const TCallDirectionPhone& CallDirectionPhone() const { return *FCallDirectionPhone; }
  const TCallDirectionIP& CallDirectionIP() const { return *FCallDirectionIP; }
  const TCallDirectionIP& CallDirectionGPRS() const { return *FCallDirectionGPRS; }
  // The parts for editing in place; their changes mark the profile.
  TCallDirectionPhone& EditCallDirectionPhone() { return *FCallDirectionPhone; }
  TCallDirectionIP& EditCallDirectionIP() { return *FCallDirectionIP; }
  TCallDirectionIP& EditCallDirectionGPRS() { return *FCallDirectionGPRS; }
  // When the part differs from Value, it takes Value and the profile is marked changed.
  virtual void SetCallDirectionPhone(const TCallDirectionPhone& Value);
  virtual void SetCallDirectionIP(const TCallDirectionIP& Value);
  virtual void SetCallDirectionGPRS(const TCallDirectionIP& Value);
  uint32_t CallDirectionProfileDialerChannelCount() const { return FDialerChannelCount; }
  uint32_t CallDirectionProfileIPChannelCount() const { return FIPChannelCount; }
  // A different count is stored, given to the part(s) and marks the profile changed.
  virtual void SetCallDirectionProfileDialerChannelCount(uint32_t Value);
  virtual void SetCallDirectionProfileIPChannelCount(uint32_t Value);

  virtual void SetRecord_Flags();
  virtual void SetRecord_CallDirectionPhone();
  virtual void SetRecord_CallDirectionIP();
  virtual void SetRecord_CallDirectionGPRS();
  virtual void RetrieveRecord_Flags(bool IsDefault);
  // A label shorter than 32 goes back blank-padded into the file and device images.
  virtual void RetrieveRecord_Label(bool IsDefault);
  // The dialer flags are stored without a change mark; the IP and GPRS flags and every
  // backup go through their setters.
  virtual void RetrieveRecord_CallDirectionPhone(bool IsDefault);
  virtual void RetrieveRecord_CallDirectionIP(bool IsDefault);
  virtual void RetrieveRecord_CallDirectionGPRS(bool IsDefault);
  virtual void SetRecord_Label();

 protected:
  // A profile that is not used goes to the panel with its default content.
  void WriteGroups() override;
  void ReadGroups(bool IsDefault) override;

 private:
  void WriteDirections(uint32_t GroupID, const TCallDirectionPart& Part, uint32_t Count, const char* Operation);
  // Reads the map and the backups; Element stores one flag.
  template <class StoreElement>
  void ReadDirections(uint32_t GroupID, bool IsDefault, TCallDirectionPart& Part, uint32_t Count,
                      const char* Operation, StoreElement Element);

  std::u16string FCallDirectionProfileLabel;
  std::unique_ptr<TCallDirectionPhone> FCallDirectionPhone;
  std::unique_ptr<TCallDirectionIP> FCallDirectionIP;
  std::unique_ptr<TCallDirectionIP> FCallDirectionGPRS;
  uint32_t FDialerChannelCount = 0;
  uint32_t FIPChannelCount = 0;
};

// Profile i + 1 is record i + 1.
class TSolvanta_CallDirectionProfileList : public TRecordBoundList {
  HRVS_RECORD_LIST_BODY(TSolvanta_CallDirectionProfileList, TSolvanta_CallDirectionProfile)
};

// The areas' call directions: area i + 1 is record i + 1 of record type 10.
class TSolvanta_CallDirectionAreaList : public TRecordBoundList {
  HRVS_RECORD_LIST_BODY(TSolvanta_CallDirectionAreaList, TSolvanta_CallDirectionArea)
};

// Map bytes a direction group uses for Count channels: one below 8, else Count div 8, at
// most the map's 4.
size_t CallDirectionMapBytes(uint32_t Count);

}  // namespace panel
