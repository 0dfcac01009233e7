// The KRN zone expanders: bus modules that add inputs (zones) to a panel and carry a small
// programming image with each input's speed and base time, the tamper switch and, on the
// OBL4-YV5 line, one output, the EOL/ATZ codes and the resistor patterns. Each converts
// between its settings and its image through the rows of ZoneExpanderMapTable: FillModule
// reads the current image, UpdateModule writes it. Main thread only.
//
// Items are made after construction (AfterCreation): the OBL4-YV5's event list and module
// items come from virtual steps that its firmware and DIN classes override.
#pragma once

#include "netmsg/published_properties.h"
#include "panel/eeprom_fields.h"
#include "panel/items/item_lists.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_module.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/pgms.h"
#include "panel/module_factory.h"

#include <array>
#include <cstdint>
#include <memory>

namespace panel {

enum class TInputBaseTime : uint8_t { ism15MS, ism1Second, ism1Minute };
enum class TYV5ResistorPatternOptions : uint8_t {
  rp_Halvion, rp_Bosh, rp_Siemens, rp_Aritech, rp_Risco, rp_Texecom, rp_Other
};
enum class TYVBatteryCharging : uint8_t { zxbc350mA, zxbc850mA };

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TInputBaseTime, "ism15MS", "ism1Second", "ism1Minute");
NX_ENUM_NAMES(panel::TYVBatteryCharging, "zxbc350mA", "zxbc850mA");
}  // namespace netmsg

namespace panel {

// The map table of the KRN zone expanders (70 rows: KRN6-YV2, KRN-YV5, OBL4-YV5, OBL4-YV3,
// YVD, YV51D). Built on first use, read-only afterwards (shared without a lock).
const TMapTable& ZoneExpanderMapTable();

// One input of an expander: its speed and its base time.
class TZE_Input : public foundation::THalvionObject {
  NX_CLASS(TZE_Input, foundation::THalvionObject)
 public:
  TZE_Input() = default;
  explicit TZE_Input(foundation::IHvxIntfBase* OwnerObject) : TZE_Input() { SetOwner(OwnerObject); }

  uint32_t InputSpeed() const { return FInputSpeed; }
  void SetInputSpeed(uint32_t Value) { StoreAndMark(*this, FInputSpeed, Value); }
  TInputBaseTime InputBaseTime() const { return FInputBaseTime; }
  void SetInputBaseTime(TInputBaseTime Value) { StoreAndMark(*this, FInputBaseTime, Value); }
  // The image's value, stored without a change mark.
  void StoreInputBaseTime(TInputBaseTime Value) { FInputBaseTime = Value; }

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint32_t FInputSpeed = 0;
  TInputBaseTime FInputBaseTime = TInputBaseTime::ism15MS;
};

// The expander's inputs. CopyList makes items of the source's classes and, from a list of
// this class, assigns each from the source item at its index; SyncList assigns each item
// from the source item at its index where that is an input, over the common part only.
class TInputList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TInputList, foundation::THalvionObjectList, TZE_Input)
 public:
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// The OBL4-YV5's physical inputs (from firmware 5.60), as TInputList.
class TZoneExpanderInputList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TZoneExpanderInputList, foundation::THalvionObjectList, THardwareInput)
 public:
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// Where a model's tamper switch and inputs lie in its image: the keys of its rows and how
// the two-bit base-time codes are placed.
struct TZoneExpanderRows {
  enum TPlacement : uint8_t {
    // Bits 4-5 of the row's byte, item = input number (KRN-YV2, KRN6-YV2).
    bpItemHigh,
    // Key + input number, item 1, bits at 2 x (index mod 4) (OBL4-YV3).
    bpNumberedKey,
    // As bpNumberedKey with key number and fill speed item (index mod 8) + 1; updates
    // do nothing above index 7 (OBL4-YV5).
    bpNumberedKeyOf8,
    // Item (index div 4) + 1, bits at 2 x (index mod 4); an update rewrites the whole byte
    // with only the input's two bits changed (YVD).
    bpPackedBytes,
  };
  const char* Tamper;
  const char* Speed;
  const char* BaseTime;
  TPlacement Placement;
};

class TKRNZoneExpander : public TPanelModule {
  NX_CLASS(TKRNZoneExpander, TPanelModule)
 public:
  TKRNZoneExpander();
  ~TKRNZoneExpander() override;

  TInputList& InputList() const { return *FInputList; }
  // Input Index (from 0); nullptr outside the list.
  TZE_Input* GetInput(int Index) const;
  bool TamperRecognition() const { return FTamperRecognition; }
  void SetTamperRecognition(bool Value) { StoreAndMark(*this, FTamperRecognition, Value); }

  // Without internal mapping only OnFillModule; with it the inherited step (OnModuleFilled),
  // the tamper switch, then each input's speed and base time.
  void FillModule() override;
  // Without internal mapping only OnUpdateModule; with it the inherited step, the tamper
  // switch, then each input's speed and base time.
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

  // 49 version 1 TKRNYV2, version 2 TKRN6YV2; 50 TKRN6YC2; 51 TOBL4YV3; 52 by firmware
  // (0 and 6 up TOBL4YV5_V6_00, 5.60 up TOBL4YV5_V5_60, 1 to 5.59 TOBL4YV5); 53 TYV5DIN;
  // 54 TYV59DIN; 55 TYV51DIN; nil otherwise.
  static TModulePtr CreateZoneExpander(uint8_t AFamily, uint8_t Version, uint8_t Revision);

  // The model's readers and writers over its rows (nothing without rows); Index from 0.
  virtual void FillTamperRecognition();
  virtual void UpdateTamperRecognition();
  virtual void FillInputSpeed(int Index);
  virtual void FillInputBaseTime(int Index);
  virtual void UpdateInputSpeed(int Index);
  virtual void UpdateInputBaseTime(int Index);

 protected:
  // Set by each model's constructor; none for the KRN6-YC2.
  const TZoneExpanderRows* FRows = nullptr;

 private:
  std::unique_ptr<TInputList> FInputList;
  bool FTamperRecognition = false;
};

// The KRN-YV2 and KRN6-YV2 (one input; the KRN6YV2 rows).
class TKRNYV2 : public TKRNZoneExpander {
  NX_CLASS(TKRNYV2, TKRNZoneExpander)
 public:
  TKRNYV2();
  void InitEEpromSize() override;
};

class TKRN6YV2 : public TKRNZoneExpander {
  NX_CLASS(TKRN6YV2, TKRNZoneExpander)
 public:
  TKRN6YV2();
  void InitEEpromSize() override;
};

// No image, no inputs: fill and update do nothing, not even raise an event.
class TKRN6YC2 : public TKRNZoneExpander {
  NX_CLASS(TKRN6YC2, TKRNZoneExpander)
 public:
  TKRN6YC2();
  void FillModule() override {}
  void UpdateModule() override {}
};

class TOBL4YV3 : public TKRNZoneExpander {
  NX_CLASS(TOBL4YV3, TKRNZoneExpander)
 public:
  TOBL4YV3();
  void InitEEpromSize() override;
};

// The OBL4-YV5's output and the event groups offered for it (none).
class TOBL4YV5_PGM : public TTimed_PGM {
  NX_CLASS(TOBL4YV5_PGM, TTimed_PGM)
 public:
  TOBL4YV5_PGM() = default;
};
class TOBL4YV5_EventList : public TKRN_PGMEventList {
  NX_CLASS(TOBL4YV5_EventList, TKRN_PGMEventList)
 public:
  TOBL4YV5_EventList() = default;
  void FillList() override {}
};

class TOBL4YV5 : public TKRNZoneExpander {
  NX_CLASS(TOBL4YV5, TKRNZoneExpander)
 public:
  TOBL4YV5();
  ~TOBL4YV5() override;

  // nullptr for the YVD family.
  TOBL4YV5_EventList* EventList() const { return FEventList.get(); }

  void InitEEpromSize() override;
  // CreateEventList, then CreateModuleItems.
  void AfterCreation() override;
  // The expander's steps, then (with internal mapping only) each output.
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

  // The event list; one output and eight inputs.
  virtual void CreateEventList();
  virtual void CreateModuleItems();

 protected:
  std::unique_ptr<TOBL4YV5_EventList> FEventList;
};

// From firmware 5.60: eight hardware inputs with their EOL and ATZ codes.
class TOBL4YV5_V5_60 : public TOBL4YV5 {
  NX_CLASS(TOBL4YV5_V5_60, TOBL4YV5)
 public:
  TOBL4YV5_V5_60();
  ~TOBL4YV5_V5_60() override;

  TZoneExpanderInputList& HardwareInputList() const { return *FHardwareInputList; }
  void CreateModuleItems() override;
  // The OBL4-YV5's steps, then the EOL codes (whatever the internal mapping says).
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

  // Pair k of inputs in byte 48 + k, the first input in the high nibble. A failed read
  // decodes as zero bytes: every input then follows the panel setting.
  virtual void FillInputEOL();
  virtual void UpdateInputEOL();

 private:
  std::unique_ptr<TZoneExpanderInputList> FHardwareInputList;
};

// From firmware 6.00: a resistor pattern per input.
class TOBL4YV5_V6_00 : public TOBL4YV5_V5_60 {
  NX_CLASS(TOBL4YV5_V6_00, TOBL4YV5_V5_60)
 public:
  static constexpr int kPatterns = 8;
  TOBL4YV5_V6_00();

  // idx 1 to 8; outside reads rp_Halvion and a write there changes nothing.
  TYV5ResistorPatternOptions GetResistorPattern(int idx) const;
  void SetResistorPattern(int idx, TYV5ResistorPatternOptions Value);

  // The 5.60 steps, then the resistor patterns (whatever the internal mapping says).
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

  // Patterns i and i + 1 (i odd) in the high and low nibble of byte 52 + (i - 1) / 2,
  // stored as read (a nibble above 6 stays); a failed read decodes as zero bytes.
  virtual void FillResistorPatterns();
  virtual void UpdateResistorPatterns();

 private:
  std::array<TYV5ResistorPatternOptions, kPatterns> FResistorPatterns{};
};

// The DIN and YVD models.
class TYVD : public TOBL4YV5 {
  NX_CLASS(TYVD, TOBL4YV5)
 public:
  TYVD();
  void CreateEventList() override {}
};

class TYV5DIN : public TOBL4YV5 {
  NX_CLASS(TYV5DIN, TOBL4YV5)
 public:
  TYV5DIN();
  void CreateModuleItems() override;
};

class TYV59DIN : public TYVD {
  NX_CLASS(TYV59DIN, TYVD)
 public:
  TYV59DIN();
  void CreateModuleItems() override;
};

class TYV51DIN : public TYVD {
  NX_CLASS(TYV51DIN, TYVD)
 public:
  TYV51DIN();
  void CreateModuleItems() override;

  TYVBatteryCharging BatteryChargingCurrent() const { return FBatteryChargingCurrent; }
  void SetBatteryChargingCurrent(TYVBatteryCharging Value) { StoreAndMark(*this, FBatteryChargingCurrent, Value); }
  uint8_t ACReportDelayTrouble() const { return FACReportDelayTrouble; }
  void SetACReportDelayTrouble(uint8_t Value) { StoreAndMark(*this, FACReportDelayTrouble, Value); }
  uint8_t ACReportDelayRestore() const { return FACReportDelayRestore; }
  void SetACReportDelayRestore(uint8_t Value) { StoreAndMark(*this, FACReportDelayRestore, Value); }

  // The OBL4-YV5's steps, then the three power options (whatever the internal mapping says).
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

  virtual void FillBatteryChargingCurrent();
  virtual void UpdateBatteryChargingCurrent();

 private:
  TYVBatteryCharging FBatteryChargingCurrent = TYVBatteryCharging::zxbc350mA;
  uint8_t FACReportDelayTrouble = 0;
  uint8_t FACReportDelayRestore = 0;
};

// Enters CreateZoneExpander in ModuleFactories(), registers the classes by name and builds
// the map table (from RegisterExtensionModules()).
void RegisterZoneExpanders();

}  // namespace panel
