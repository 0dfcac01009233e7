// The wireless keypads, repeaters and sirens of the WQ/RT and WQ1550 panels. The panel
// classes keep them in lists of their own (one TWQWirelessModuleList per kind), fill them
// from the panel's programming and write them back; they carry their settings as published
// properties, not as an image. A list saves itself as class names and object records.
//
// The repeater's message flags (from 0) and the keypad's four hold-Q zone slots (from 1) are
// range-tested: an index outside its array reads 0 and a write there changes nothing.
#pragma once

#include "panel/items/item_lists.h"
#include "panel/items/panel_module.h"
#include "panel/module_factory.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace panel {

class TWQModule : public TPanelModule {
  NX_CLASS(TWQModule, TPanelModule)
 public:
  TWQModule() : FWQModuleID(No) {}

  uint32_t WQModuleID() const { return FWQModuleID; }
  void SetWQModuleID(uint32_t Value) { StoreAndMark(*this, FWQModuleID, Value); }
  bool Used() const { return FUsed; }
  void SetUsed(bool Value) { StoreAndMark(*this, FUsed, Value); }
  virtual bool IsModuleUsed() const { return FUsed; }

  // Raise OnFillModule / OnUpdateModule when assigned, whatever UseInternalMapping says.
  void FillModule() override;
  void UpdateModule() override;
  // The module part from any module, then WQModuleID from another TWQModule.
  void Assign(const netmsg::TPersistent& Source) override;

  // A keypad for products 25 and 54, a repeater for 26 on the WQ/RT (and WQ1550) panels, a
  // siren for 73; nil for another family than 0xA5, product or panel.
  static TModulePtr CreateWQModule(uint8_t AFamily, uint8_t ProductID, uint32_t PanelID, uint8_t Revision,
                                   uint8_t Version);

 protected:
  // WQModuleID without the module part (the wireless classes' copy).
  void CopyWQModuleID(const netmsg::TPersistent& Source);

 private:
  uint32_t FWQModuleID;
  bool FUsed = false;
};

class TWQWirelessModule : public TWQModule {
  NX_CLASS(TWQWirelessModule, TWQModule)
 public:
  TWQWirelessModule();

  uint32_t WirelessSignalStrength() const { return FWirelessSignalStrength; }
  void SetWirelessSignalStrength(uint32_t Value) { StoreAndMark(*this, FWirelessSignalStrength, Value); }
  // Stored without a change mark.
  bool IsOfflineModule() const { return FIsOfflineModule; }
  void SetIsOfflineModule(bool Value) { FIsOfflineModule = Value; }
  // The text form of ModuleGUID; the all-zero GUID: the slot holds no enrolled device.
  const std::string& ModuleStrGUID() const { return FModuleStrGUID; }
  // A different text is parsed and stored with its GUID (a malformed one raises
  // foundation::EConvertError and changes nothing); the empty text stores the all-zero
  // GUID. Then Used through its setter: whether the GUID is not all zero.
  void SetModuleStrGUID(const std::string& Value);
  // A different GUID is stored with its text form, without a change mark; Used stays.
  void SetModuleGUID(const platform::Guid& Value) override;

  // WQModuleID from another TWQModule, nothing else.
  void Assign(const netmsg::TPersistent& Source) override;
  // The object record twice.
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  uint32_t FWirelessSignalStrength = 0;
  bool FIsOfflineModule = false;
  std::string FModuleStrGUID;
};

class TWQWirelessRepeater : public TWQWirelessModule {
  NX_CLASS(TWQWirelessRepeater, TWQWirelessModule)
 public:
  TWQWirelessRepeater() : TWQWirelessRepeater(32, 8, 16) {}

  // A different count is stored and its flags start again at 0, without a change mark.
  uint32_t NbrZones() const { return FZoneMessages.Count; }
  void SetNbrZones(uint32_t Value) { FZoneMessages.SetCount(Value); }
  uint32_t NbrKeypad() const { return FKeypadMessages.Count; }
  void SetNbrKeypad(uint32_t Value) { FKeypadMessages.SetCount(Value); }
  uint32_t NbrPGM() const { return FPGMMessages.Count; }
  void SetNbrPGM(uint32_t Value) { FPGMMessages.SetCount(Value); }
  // The module label under the repeater's name.
  const std::u16string& RepeaterLabel() const { return ModuleLabel(); }
  void SetRepeaterLabel(const std::u16string& Value) { SetModuleLabel(Value); }
  bool RepeaterSupervision() const { return FRepeaterSupervision; }
  void SetRepeaterSupervision(bool Value) { StoreAndMark(*this, FRepeaterSupervision, Value); }

  uint8_t GetWirelessZoneMessage(int64_t Index) const { return FZoneMessages.Get(Index); }
  void SetWirelessZoneMessage(int64_t Index, uint8_t Value) { StoreAt(FZoneMessages, Index, Value); }
  uint8_t GetWirelessKeypadMessage(int64_t Index) const { return FKeypadMessages.Get(Index); }
  void SetWirelessKeypadMessage(int64_t Index, uint8_t Value) { StoreAt(FKeypadMessages, Index, Value); }
  uint8_t GetWirelessPGMMessage(int64_t Index) const { return FPGMMessages.Get(Index); }
  void SetWirelessPGMMessage(int64_t Index, uint8_t Value) { StoreAt(FPGMMessages, Index, Value); }

  bool IsModuleUsed() const override;
  // From another repeater: its counts, label, supervision, signal strength and flags.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  // The counts of the class.
  TWQWirelessRepeater(uint32_t Zones, uint32_t Keypads, uint32_t PGMs);

 private:
  // Count flags, 0 unless set. A count comes from stored lists too, so the bytes are held
  // only up to the highest flag set: a count alone allocates nothing.
  struct TMessageFlags {
    uint32_t Count = 0;
    std::vector<uint8_t> Bytes;
    uint8_t Get(int64_t Index) const;
    void SetCount(uint32_t Value);
  };
  void StoreAt(TMessageFlags& Flags, int64_t Index, uint8_t Value);

  TMessageFlags FZoneMessages;
  TMessageFlags FKeypadMessages;
  TMessageFlags FPGMMessages;
  bool FRepeaterSupervision = true;
};

// The WQ1550 panel's repeater: 64 zones, 4 keypads, 8 PGMs.
class TWQ1550WirelessRepeater : public TWQWirelessRepeater {
  NX_CLASS(TWQ1550WirelessRepeater, TWQWirelessRepeater)
 public:
  TWQ1550WirelessRepeater() : TWQWirelessRepeater(64, 4, 8) {}
};

class TWQWirelessKeypad : public TWQWirelessModule {
  NX_CLASS(TWQWirelessKeypad, TWQWirelessModule)
 public:
  // Always 4: another value is taken and set back, the four slots keeping their zones.
  uint32_t NbrHoldQ() const { return FNbrHoldQ; }
  void SetNbrHoldQ(uint32_t Value);
  const std::u16string& KeypadLabel() const { return ModuleLabel(); }
  void SetKeypadLabel(const std::u16string& Value) { SetModuleLabel(Value); }
  bool Supervision() const { return FSupervision; }
  void SetSupervision(bool Value) { StoreAndMark(*this, FSupervision, Value); }
  // Zone of slot n (1 to 4).
  uint8_t GetHoldQZones(int64_t n) const;
  void SetHoldQZones(int64_t n, uint8_t Value);

  bool IsModuleUsed() const override;
  // From another keypad: label, supervision, NbrHoldQ, signal strength and the zones.
  void Assign(const netmsg::TPersistent& Source) override;
  // The object record three times.
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  uint32_t FNbrHoldQ = 4;
  bool FSupervision = false;
  std::array<uint8_t, 4> FHoldQZones{};
};

class TWQWirelessSiren : public TWQWirelessModule {
  NX_CLASS(TWQWirelessSiren, TWQWirelessModule)
 public:
  const std::u16string& SirenLabel() const { return ModuleLabel(); }
  void SetSirenLabel(const std::u16string& Value) { SetModuleLabel(Value); }
  bool SirenSupervision() const { return FSirenSupervision; }
  void SetSirenSupervision(bool Value) { StoreAndMark(*this, FSirenSupervision, Value); }

  bool IsModuleUsed() const override;
  // From another siren: label, supervision and signal strength.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FSirenSupervision = true;
};

class TWQWirelessModuleList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TWQWirelessModuleList, foundation::THalvionObjectList, TWQWirelessModule)
 public:
  // A keypad, repeater or siren added here takes its 1-based position as WQModuleID.
  foundation::THalvionObject* AddNewItem() override;
  // Fresh items of the source's wireless classes; from another wireless list each then
  // takes the source item at its index.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Each item over the common part takes the source's wireless module at its index.
  void SyncList(const foundation::THalvionObjectList* Source) override;

  // The signature, the list's class name, then per item its class name and its records.
  void SaveToStream(foundation::TStream& Stream) const;
  // Clears the list; a stored list of another class loads nothing. Only wireless module
  // classes are made: any other name ends the load with the reader's error naming the
  // class, keeping the items read before.
  void LoadFromStream(foundation::TStream& Stream);
};

}  // namespace panel
