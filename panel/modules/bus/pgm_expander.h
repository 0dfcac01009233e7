// The PGM expanders of the OLA panels: bus modules that add four programmable outputs.
// TOBL4_PGM3_PXD56 (family 145) is a plain holder the panel classes read and set;
// TOBL4_PGM3_PXD57 (family 148) moves each output's events, delay, time base, options and
// output type between its PGMList and its 256-byte image through PGMExpanderMapList();
// TOBL4_PGM3_PXD57_V5_1 (newer firmware) adds three more event pairs per output, their AND/OR
// links, a follow-timer-or-schedule option and two weekly periods in a 464-byte image.
//
// Output n (from 1) is map occurrence n of each key. A read that gives nothing leaves its
// field; a value read goes through the output's or event's setter.
#pragma once

#include "panel/eeprom_fields.h"
#include "panel/items/panel_module.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/pgms.h"
#include "panel/module_factory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

// The unit's map list: 53 rows.
const TMapTable& PGMExpanderMapList();

enum class TTimerUnits : uint8_t { tuSecond, tuMinute };
enum class TTimeOutput : uint8_t { toFollow, toTime };

class TPGMExpander : public TPanelModule {
  NX_CLASS(TPGMExpander, TPanelModule)
 public:
  TPGMExpander() = default;

  // Makes the module's outputs (run from AfterCreation); none in the base.
  virtual void CreatePGMs() {}

  // Only on the OLA panels (0xA100, 0xA122, 0xA123, 0xA16D), else nil. Family 145 the PXD56;
  // family 148 the V5_1 from version 5.10 on and for versions 0 and 1, the PXD57 for 2.00 to
  // 5.09; any other family nil.
  static TModulePtr CreatePGMExpander(uint8_t AFamily, uint8_t Version, uint8_t Revision, uint32_t PanelID);
};

// A setting of the PXD56: stored when different, without a change mark.
#define HRVS_PXD56_SETTING(Type, Name)       \
  Type Name() const { return F##Name; }      \
  void Set##Name(Type Value) { F##Name = Value; }

class TOBL4_PGM3_PXD56 : public TPGMExpander {
  NX_CLASS(TOBL4_PGM3_PXD56, TPGMExpander)
 public:
  TOBL4_PGM3_PXD56();

  HRVS_PXD56_SETTING(bool, PulseOutput)
  HRVS_PXD56_SETTING(TTimerUnits, TimerUnits_1)
  HRVS_PXD56_SETTING(uint32_t, PGMTimer_1)
  HRVS_PXD56_SETTING(TKRN_PGM*, PGM_1)
  HRVS_PXD56_SETTING(TTimerUnits, TimerUnits_2)
  HRVS_PXD56_SETTING(uint32_t, PGMTimer_2)
  HRVS_PXD56_SETTING(TTimeOutput, TimeOutput)
  HRVS_PXD56_SETTING(TKRN_PGM*, PGM_2)
  HRVS_PXD56_SETTING(TTimerUnits, TimerUnits_3)
  HRVS_PXD56_SETTING(uint32_t, PGMTimer_3)
  HRVS_PXD56_SETTING(TTimeOutput, TimeOutput_3)
  HRVS_PXD56_SETTING(TKRN_PGM*, PGM_3)
  HRVS_PXD56_SETTING(TTimerUnits, TimerUnits_4)
  HRVS_PXD56_SETTING(uint32_t, PGMTimer_4)
  HRVS_PXD56_SETTING(TTimeOutput, TimeOutput_4)
  HRVS_PXD56_SETTING(TKRN_PGM*, PGM_4)

  void InitEEpromSize() override { EepromManager().SetEEpromSize(64); }
  // Its interval (16 to 64, up to the image's end: the transfers clip it).
  void AfterCreation() override;

 private:
  bool FPulseOutput = false;
  TTimerUnits FTimerUnits_1 = TTimerUnits::tuSecond;
  uint32_t FPGMTimer_1 = 0;
  // PGM_1 to PGM_4 belong to someone else; the module never makes or frees them.
  TKRN_PGM* FPGM_1 = nullptr;
  TTimerUnits FTimerUnits_2 = TTimerUnits::tuSecond;
  uint32_t FPGMTimer_2 = 0;
  TTimeOutput FTimeOutput = TTimeOutput::toFollow;
  TKRN_PGM* FPGM_2 = nullptr;
  TTimerUnits FTimerUnits_3 = TTimerUnits::tuSecond;
  uint32_t FPGMTimer_3 = 0;
  TTimeOutput FTimeOutput_3 = TTimeOutput::toFollow;
  TKRN_PGM* FPGM_3 = nullptr;
  TTimerUnits FTimerUnits_4 = TTimerUnits::tuSecond;
  uint32_t FPGMTimer_4 = 0;
  TTimeOutput FTimeOutput_4 = TTimeOutput::toFollow;
  TKRN_PGM* FPGM_4 = nullptr;
};

#undef HRVS_PXD56_SETTING

// The module's own PGM event list: empty (the meaning of the events lies with the panel).
class TOBLPGM3_EventList : public TKRN_PGMEventList {
  NX_CLASS(TOBLPGM3_EventList, TKRN_PGMEventList)
 public:
  TOBLPGM3_EventList() = default;
  explicit TOBLPGM3_EventList(foundation::IHvxIntfBase* OwnerObject) : TOBLPGM3_EventList() { SetOwner(OwnerObject); }
  void FillList() override {}
};

// The reader and writer of one event field of output Index (from 0).
#define HRVS_PXD57_EVENT_FIELD(Name)           \
  virtual void FillPGM##Name(int Index);       \
  virtual void UpdatePGM##Name(int Index);

class TOBL4_PGM3_PXD57 : public TPGMExpander {
  NX_CLASS(TOBL4_PGM3_PXD57, TPGMExpander)
 public:
  TOBL4_PGM3_PXD57();
  ~TOBL4_PGM3_PXD57() override;

  TOBLPGM3_EventList& EventList() const { return *FEventList; }
  // Stored as given, without a change mark; no map string holds it.
  bool PulseOutput() const { return FPulseOutput; }
  void SetPulseOutput(bool Value) { FPulseOutput = Value; }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(256); }
  // The outputs, the interval (16 to 256) and the event list.
  void AfterCreation() override;
  // Four TKRN6_PGM.
  void CreatePGMs() override;
  // The module part; from another PXD57 PulseOutput and the event list.
  void Assign(const netmsg::TPersistent& Source) override;
  // With internal mapping every output from the image (after OnModuleFilled); without, only
  // OnFillModule.
  void FillModule() override;
  void UpdateModule() override;

  HRVS_PXD57_EVENT_FIELD(ActivationEvent)
  HRVS_PXD57_EVENT_FIELD(ActivationFeature)
  HRVS_PXD57_EVENT_FIELD(ActivationStart)
  HRVS_PXD57_EVENT_FIELD(ActivationEnd)
  HRVS_PXD57_EVENT_FIELD(DeactivationEvent)
  HRVS_PXD57_EVENT_FIELD(DeactivationFeature)
  HRVS_PXD57_EVENT_FIELD(DeactivationStart)
  HRVS_PXD57_EVENT_FIELD(DeactivationEnd)
  // The event fields, delay, time units, timed, normally closed, deactivation mode, reload
  // timer and output type; an event whose four values are 0 is disabled.
  virtual void FillPGM(int Index);
  // A disabled event's values become 0 (through their setters) before they are written.
  virtual void UpdatePGM(int Index);

 protected:
  // The event fields, in the order they are read and written.
  enum TEventField : int {
    efActivationEvent, efActivationFeature, efActivationStart, efActivationEnd,
    efDeactivationEvent, efDeactivationFeature, efDeactivationStart, efDeactivationEnd,
  };
  // The output at Index, nil when the list lacks it.
  TKRN6_PGM* PGMAt(int Index) const;
  // Field of event pair Pair (1 to 4) of output Index, from the key of that pair; false when
  // the read gave nothing (the field stays).
  bool ReadEventField(int Index, TEventField Field, int Pair);
  void WriteEventField(int Index, TEventField Field, int Pair);
  // A byte of output Index by key: false when the read gave nothing.
  bool ReadPGMByte(int Index, const char* Key, uint8_t& Value);
  void WritePGMByte(int Index, const char* Key, uint8_t Value);
  // Time-units to output-type fields of the first reading step, and their writers.
  void FillPGMOptions(TKRN6_PGM& Pgm, int Index);
  void UpdatePGMOptions(const TKRN6_PGM& Pgm, int Index);

 private:
  std::unique_ptr<TOBLPGM3_EventList> FEventList;
  bool FPulseOutput = false;
};

// An event field of pairs 1 to 4.
#define HRVS_PXD57_V5_1_EVENT_FIELD(Name)      \
  void FillPGM##Name(int Index) override;      \
  void UpdatePGM##Name(int Index) override;

class TOBL4_PGM3_PXD57_V5_1 : public TOBL4_PGM3_PXD57 {
  NX_CLASS(TOBL4_PGM3_PXD57_V5_1, TOBL4_PGM3_PXD57)
 public:
  TOBL4_PGM3_PXD57_V5_1();

  void InitEEpromSize() override { EepromManager().SetEEpromSize(464); }
  // The parent's steps, then version 5.10 and the one interval 16 to 451, so that the
  // combination flags of outputs 2 to 4 (449 to 451) reach the module too.
  void AfterCreation() override;
  // Four TKRN6Ex_PGM.
  void CreatePGMs() override;

  HRVS_PXD57_V5_1_EVENT_FIELD(ActivationEvent)
  HRVS_PXD57_V5_1_EVENT_FIELD(ActivationFeature)
  HRVS_PXD57_V5_1_EVENT_FIELD(ActivationStart)
  HRVS_PXD57_V5_1_EVENT_FIELD(ActivationEnd)
  HRVS_PXD57_V5_1_EVENT_FIELD(DeactivationEvent)
  HRVS_PXD57_V5_1_EVENT_FIELD(DeactivationFeature)
  HRVS_PXD57_V5_1_EVENT_FIELD(DeactivationStart)
  HRVS_PXD57_V5_1_EVENT_FIELD(DeactivationEnd)
  // The parent's steps over all four pairs, then the periods (B only after A was read), the
  // disabled marks, follow-timer-or-schedule and the six AND links.
  void FillPGM(int Index) override;
  void UpdatePGM(int Index) override;

 private:
  // Pairs 2 to 4 of a field; a pair that reads nothing ends the walk.
  void FillFurtherEvents(int Index, TEventField Field);
  void UpdateFurtherEvents(int Index, TEventField Field);
};

#undef HRVS_PXD57_EVENT_FIELD
#undef HRVS_PXD57_V5_1_EVENT_FIELD

}  // namespace panel
