// The detector modules: motion, dual-technology and glass-break detectors on the panel's
// bus, each with a 32-byte (OQX55: 48-byte) programming image of sensing options. The KRN
// line and the KF detectors read and write their images through the rows of
// PIRModuleMapTable after the inherited steps; the OQ-series detectors map only their own
// settings. CreatePIRModule picks the class by family byte and firmware. Main thread only.
#pragma once

#include "netmsg/published_properties.h"
#include "panel/eeprom_fields.h"
#include "panel/items/item_lists.h"
#include "panel/items/panel_module.h"
#include "panel/module_factory.h"

#include <cstdint>

namespace panel {

enum class TEdgeProcessing : uint8_t { ep_Dual, ep_Single };
enum class TShieldLevel : uint8_t { sl_Very_Low, sl_Low, sl_Normal, sl_High };
enum class TShieldLevel_New : uint8_t { sln_Normal, sln_High };
enum class TSensitivity : uint8_t { ts_Low, ts_Regular };
enum class TOQX55ShowEvent : uint8_t { sevtShowAlarm, sevtShowPreAlarm, sevtShowTrouble, sevtShowAntiMask };
enum class TOQX55RelayConfiguration : uint8_t {
  rcfgAlarm, rcfgTamper, rcfgAntiMask, rcfgMicrowaveAntiMask, rcfgPIR, rcfgMicrowave, rcfgClean, rcfgTrouble,
  rcfgCreepZone
};
enum class TAntiMaskResponseTime : uint8_t { amrt_30s, amrt_30sDefault, amrt_60s, amrt_90s };
enum class TOQ52Sensitivity : uint8_t { svt_Low, svt_Normal, svt_High };
enum class TOQ54DisplayLed : uint8_t { led54_Off, led54_ON };
enum class TOQ54PetImmunity : uint8_t { pim54_Sharp, pim54_On };
enum class TOQ54Sensitivity : uint8_t { svt54_Very_Low, svt54_Low, svt54_Normal, svt54_High, svt54_Very_High };
enum class TOQ54LensOption : uint8_t { lens54_seeTrue, lens54_pet };
enum class TOQ54SeeTrue : uint8_t { see54_strike, see54_soft };

using TOQX55ShowEvents = netmsg::TNXSet<TOQX55ShowEvent, uint8_t>;
using TOQX55RelayConfigurations = netmsg::TNXSet<TOQX55RelayConfiguration, uint16_t>;
// 0 to 10; an image may hold more.
using TShieldValue = int32_t;

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TEdgeProcessing, "ep_Dual", "ep_Single");
NX_ENUM_NAMES(panel::TShieldLevel, "sl_Very_Low", "sl_Low", "sl_Normal", "sl_High");
NX_ENUM_NAMES(panel::TShieldLevel_New, "sln_Normal", "sln_High");
NX_ENUM_NAMES(panel::TSensitivity, "ts_Low", "ts_Regular");
NX_ENUM_NAMES(panel::TOQX55ShowEvent, "sevtShowAlarm", "sevtShowPreAlarm", "sevtShowTrouble", "sevtShowAntiMask");
NX_ENUM_NAMES(panel::TOQX55RelayConfiguration, "rcfgAlarm", "rcfgTamper", "rcfgAntiMask", "rcfgMicrowaveAntiMask",
              "rcfgPIR", "rcfgMicrowave", "rcfgClean", "rcfgTrouble", "rcfgCreepZone");
NX_ENUM_NAMES(panel::TAntiMaskResponseTime, "amrt_30s", "amrt_30sDefault", "amrt_60s", "amrt_90s");
NX_ENUM_NAMES(panel::TOQ52Sensitivity, "svt_Low", "svt_Normal", "svt_High");
NX_ENUM_NAMES(panel::TOQ54DisplayLed, "led54_Off", "led54_ON");
NX_ENUM_NAMES(panel::TOQ54PetImmunity, "pim54_Sharp", "pim54_On");
NX_ENUM_NAMES(panel::TOQ54Sensitivity, "svt54_Very_Low", "svt54_Low", "svt54_Normal", "svt54_High",
              "svt54_Very_High");
NX_ENUM_NAMES(panel::TOQ54LensOption, "lens54_seeTrue", "lens54_pet");
NX_ENUM_NAMES(panel::TOQ54SeeTrue, "see54_strike", "see54_soft");
}  // namespace netmsg

namespace panel {

// The detectors' map table (75 rows: PIR, PIRKRN, KF37, KF812, then the OQ series), sorted
// by key. Built on first use, read-only afterwards (shared without a lock).
const TMapTable& PIRModuleMapTable();

class TBasePIRModule : public TPanelModule {
  NX_CLASS(TBasePIRModule, TPanelModule)
 public:
  TBasePIRModule() = default;

  bool AlarmIndication() const { return FAlarmIndication; }
  void SetAlarmIndication(bool Value) { StoreAndMark(*this, FAlarmIndication, Value); }
  bool Tamper_Recognition() const { return FTamper_Recognition; }
  void SetTamper_Recognition(bool Value) { StoreAndMark(*this, FTamper_Recognition, Value); }

  // 32 bytes.
  void InitEEpromSize() override;
  // Without internal mapping only OnFillModule; with it the inherited step (OnModuleFilled),
  // then the alarm indication and the tamper switch.
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

  // 32 TKRN38/TKRN854, 33 TKRN39/TKRN861 (TQMI39_V2 from 2.1 when the selected panel is a
  // Solvanta, product 173), 35 TKRN40/TKRN868 (first generation 1.00 to 1.153, second
  // otherwise); 37 TKF36, 39 TOQX55, 40 TKF819, 41 TKF812, 43 TOQ52MX, 45 TOQ54MX, 46
  // TOQ54MW; nil otherwise.
  static TModulePtr CreatePIRModule(uint8_t AFamily, uint8_t Version, uint8_t Revision);

 protected:
  // Without internal mapping raises OnFillModule (OnUpdateModule) and answers false.
  bool MappedOrFireFill();
  bool MappedOrFireUpdate();
  bool ReadBit(std::string_view Key, int Bit, bool& Value);
  void WriteBit(std::string_view Key, int Bit, bool Value);
  bool ReadByte(std::string_view Key, uint8_t& Value);
  void WriteByte(std::string_view Key, uint8_t Value);

 private:
  bool FAlarmIndication = false;
  bool FTamper_Recognition = false;
};

class TPIRModule : public TBasePIRModule {
  NX_CLASS(TPIRModule, TBasePIRModule)
 public:
  TPIRModule() = default;

  TEdgeProcessing EdgeProcessing() const { return FEdgeProcessing; }
  void SetEdgeProcessing(TEdgeProcessing Value) { StoreAndMark(*this, FEdgeProcessing, Value); }
  bool Movement_Signal() const { return FMovement_Signal; }
  void SetMovement_Signal(bool Value) { StoreAndMark(*this, FMovement_Signal, Value); }
  bool Test_mode() const { return FTest_mode; }
  void SetTest_mode(bool Value) { StoreAndMark(*this, FTest_mode, Value); }
  bool PulseSignalProcessingLevel() const { return FPulseSignalProcessingLevel; }
  void SetPulseSignalProcessingLevel(bool Value) { StoreAndMark(*this, FPulseSignalProcessingLevel, Value); }

  // The base steps, then edge processing, movement signal, test mode and pulse level.
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

  virtual void FillEdgeProcessing();
  virtual void UpdateEdgeProcessing();
  virtual void FillPulseSignalProcessingLevel();
  virtual void UpdatePulseSignalProcessingLevel();

 protected:
  TEdgeProcessing FEdgeProcessing = TEdgeProcessing::ep_Dual;

 private:
  bool FMovement_Signal = false;
  bool FTest_mode = false;
  bool FPulseSignalProcessingLevel = false;
};

// The KRN line. Bit 3 of byte 16 is both the pulse level and the non-movement signal: a
// fill gives both its value, an update writes the non-movement signal last.
class TPIRKRNModule : public TPIRModule {
  NX_CLASS(TPIRKRNModule, TPIRModule)
 public:
  TPIRKRNModule();

  bool NonMovement_Signal() const { return FNonMovement_Signal; }
  void SetNonMovement_Signal(bool Value) { StoreAndMark(*this, FNonMovement_Signal, Value); }
  TShieldLevel ShieldLevel() const { return FShieldLevel; }
  // A value above sl_High changes nothing.
  void SetShieldLevel(TShieldLevel Value);

  // The TPIRModule steps, then the non-movement signal and the shield level (a byte above
  // 3 reads as sl_Very_Low).
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FNonMovement_Signal = false;
  TShieldLevel FShieldLevel = TShieldLevel::sl_Very_Low;
};

class TKRN38 : public TPIRKRNModule {
  NX_CLASS(TKRN38, TPIRKRNModule)
 public:
  TKRN38();
};
class TKRN854 : public TKRN38 {
  NX_CLASS(TKRN854, TKRN38)
 public:
  TKRN854();
};
class TKRN39 : public TPIRKRNModule {
  NX_CLASS(TKRN39, TPIRKRNModule)
 public:
  TKRN39();
};
class TKRN861 : public TKRN39 {
  NX_CLASS(TKRN861, TKRN39)
 public:
  TKRN861();
};
// The Solvanta's KRN-39 from firmware 2.1; ShieldLevel_New is neither mapped nor copied.
class TQMI39_V2 : public TKRN39 {
  NX_CLASS(TQMI39_V2, TKRN39)
 public:
  TQMI39_V2() = default;
  TShieldLevel_New ShieldLevel_New() const { return FShieldLevel_New; }
  // A value above sln_High changes nothing.
  void SetShieldLevel_New(TShieldLevel_New Value);

 private:
  TShieldLevel_New FShieldLevel_New = TShieldLevel_New::sln_Normal;
};
class TKRN40 : public TPIRKRNModule {
  NX_CLASS(TKRN40, TPIRKRNModule)
 public:
  TKRN40();
};
class TKRN868 : public TKRN40 {
  NX_CLASS(TKRN868, TKRN40)
 public:
  TKRN868();
};

class TKF36 : public TPIRModule {
  NX_CLASS(TKF36, TPIRModule)
 public:
  TKF36();
  TShieldValue ShieldValue() const { return FShieldValue; }
  void SetShieldValue(TShieldValue Value) { StoreAndMark(*this, FShieldValue, Value); }
  // The TPIRModule steps, then the shield value as the byte reads (not limited to 10).
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TShieldValue FShieldValue = 0;
};

class TKF819 : public TPIRModule {
  NX_CLASS(TKF819, TPIRModule)
 public:
  TKF819();
  TShieldLevel ShieldLevel() const { return FShieldLevel; }
  void SetShieldLevel(TShieldLevel Value) { StoreAndMark(*this, FShieldLevel, Value); }
  // The TPIRModule steps, then the shield level (bytes 1 to 3; any other sl_Very_Low).
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TShieldLevel FShieldLevel = TShieldLevel::sl_Very_Low;
};

class TKF812 : public TBasePIRModule {
  NX_CLASS(TKF812, TBasePIRModule)
 public:
  TKF812();
  TSensitivity Sensitivity() const { return FSensitivity; }
  void SetSensitivity(TSensitivity Value) { StoreAndMark(*this, FSensitivity, Value); }
  bool AlarmLatch() const { return FAlarmLatch; }
  void SetAlarmLatch(bool Value) { StoreAndMark(*this, FAlarmLatch, Value); }
  // The base steps, then the sensitivity and the alarm latch.
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TSensitivity FSensitivity = TSensitivity::ts_Low;
  bool FAlarmLatch = true;
};

// ---- The OQ series: only their own settings, without the inherited steps (with internal
// mapping neither OnModuleFilled nor OnUpdateModule is raised).

class TOQX55 : public TPIRModule {
  NX_CLASS(TOQX55, TPIRModule)
 public:
  TOQX55();

  TOQX55ShowEvents ShowEvents() const { return FShowEvents; }
  void SetShowEvents(TOQX55ShowEvents Value) { StoreAndMark(*this, FShowEvents, Value); }
  TOQX55RelayConfigurations OutputRelay1Configuration() const { return FRelay[0]; }
  void SetOutputRelay1Configuration(TOQX55RelayConfigurations Value) { StoreAndMark(*this, FRelay[0], Value); }
  TOQX55RelayConfigurations OutputRelay2Configuration() const { return FRelay[1]; }
  void SetOutputRelay2Configuration(TOQX55RelayConfigurations Value) { StoreAndMark(*this, FRelay[1], Value); }
  TOQX55RelayConfigurations OutputRelay3Configuration() const { return FRelay[2]; }
  void SetOutputRelay3Configuration(TOQX55RelayConfigurations Value) { StoreAndMark(*this, FRelay[2], Value); }
  uint8_t MenuBrightness() const { return FMenuBrightness; }
  void SetMenuBrightness(uint8_t Value) { StoreAndMark(*this, FMenuBrightness, Value); }
  uint8_t PIRSensitivity() const { return FPIRSensitivity; }
  void SetPIRSensitivity(uint8_t Value) { StoreAndMark(*this, FPIRSensitivity, Value); }
  uint8_t PIRCreepZoneSensivity() const { return FPIRCreepZoneSensivity; }
  void SetPIRCreepZoneSensivity(uint8_t Value) { StoreAndMark(*this, FPIRCreepZoneSensivity, Value); }
  uint8_t MicrowaveSensitivity() const { return FMicrowaveSensitivity; }
  void SetMicrowaveSensitivity(uint8_t Value) { StoreAndMark(*this, FMicrowaveSensitivity, Value); }
  uint8_t MicrowaveAntiMaskDistance() const { return FMicrowaveAntiMaskDistance; }
  void SetMicrowaveAntiMaskDistance(uint8_t Value) { StoreAndMark(*this, FMicrowaveAntiMaskDistance, Value); }
  bool WallTamperInputDefinitionEnabled() const { return FWallTamperInputDefinitionEnabled; }
  void SetWallTamperInputDefinitionEnabled(bool Value) { StoreAndMark(*this, FWallTamperInputDefinitionEnabled, Value); }

  // Unpublished settings.
  uint8_t FMenuColor = 1;
  uint8_t FAlarmCondition = 1;
  uint8_t FAntiMaskMode = 1;
  uint8_t FAntiMaskResponseTime = 2;
  uint8_t FPIRSecurityLevel = 1;
  uint8_t FPIRPetImmunity = 2;
  uint8_t FOutputRelay2Polarity = 2;
  uint8_t FOutputRelay3Polarity = 2;
  uint8_t FLanguage = 1;
  uint8_t FSeeTrue = 1;
  uint8_t FDisplayOnOff = 1;

  // 48 bytes.
  void InitEEpromSize() override;
  // A byte outside a setting's range reads as the setting's fallback; reading a relay
  // configuration first empties it through its setter.
  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TOQX55ShowEvents FShowEvents{TOQX55ShowEvent::sevtShowAlarm, TOQX55ShowEvent::sevtShowPreAlarm,
                               TOQX55ShowEvent::sevtShowTrouble, TOQX55ShowEvent::sevtShowAntiMask};
  TOQX55RelayConfigurations FRelay[3] = {{TOQX55RelayConfiguration::rcfgAlarm},
                                         {TOQX55RelayConfiguration::rcfgTamper},
                                         {TOQX55RelayConfiguration::rcfgAntiMask}};
  uint8_t FMenuBrightness = 4;
  uint8_t FPIRSensitivity = 4;
  uint8_t FPIRCreepZoneSensivity = 5;
  uint8_t FMicrowaveSensitivity = 5;
  uint8_t FMicrowaveAntiMaskDistance = 5;
  bool FWallTamperInputDefinitionEnabled = false;
};

class TOQ52MX : public TPIRModule {
  NX_CLASS(TOQ52MX, TPIRModule)
 public:
  TOQ52MX();

  bool LEDDisplayAlarm() const { return FLEDDisplayAlarm; }
  void SetLEDDisplayAlarm(bool Value) { StoreAndMark(*this, FLEDDisplayAlarm, Value); }
  bool LEDDisplayTrouble() const { return FLEDDisplayTrouble; }
  void SetLEDDisplayTrouble(bool Value) { StoreAndMark(*this, FLEDDisplayTrouble, Value); }
  bool LEDDisplayAntiMask() const { return FLEDDisplayAntiMask; }
  void SetLEDDisplayAntiMask(bool Value) { StoreAndMark(*this, FLEDDisplayAntiMask, Value); }
  bool AntiMask() const { return FAntiMask; }
  void SetAntiMask(bool Value) { StoreAndMark(*this, FAntiMask, Value); }
  TAntiMaskResponseTime AntiMaskResponseTime() const { return FAntiMaskResponseTime; }
  void SetAntiMaskResponseTime(TAntiMaskResponseTime Value) { StoreAndMark(*this, FAntiMaskResponseTime, Value); }
  // The detector's own tamper switch, apart from the inherited Tamper_Recognition.
  bool TamperRecognition() const { return FTamperRecognition; }
  void SetTamperRecognition(bool Value) { StoreAndMark(*this, FTamperRecognition, Value); }
  bool WallTamper() const { return FWallTamper; }
  void SetWallTamper(bool Value) { StoreAndMark(*this, FWallTamper, Value); }
  bool PetImmunity() const { return FPetImmunity; }
  void SetPetImmunity(bool Value) { StoreAndMark(*this, FPetImmunity, Value); }
  TOQ52Sensitivity PIRSensitivity() const { return FPIRSensitivity; }
  void SetPIRSensitivity(TOQ52Sensitivity Value) { StoreAndMark(*this, FPIRSensitivity, Value); }

  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FLEDDisplayAlarm = true;
  bool FLEDDisplayTrouble = true;
  bool FLEDDisplayAntiMask = true;
  bool FAntiMask = true;
  TAntiMaskResponseTime FAntiMaskResponseTime = TAntiMaskResponseTime::amrt_30sDefault;
  bool FTamperRecognition = true;
  bool FWallTamper = true;
  bool FPetImmunity = true;
  TOQ52Sensitivity FPIRSensitivity = TOQ52Sensitivity::svt_Normal;
};

class TOQ54MX : public TPIRModule {
  NX_CLASS(TOQ54MX, TPIRModule)
 public:
  TOQ54MX();

  TOQ54DisplayLed LEDDisplayOnOff() const { return FLEDDisplayOnOff; }
  void SetLEDDisplayOnOff(TOQ54DisplayLed Value) { StoreAndMark(*this, FLEDDisplayOnOff, Value); }
  TOQ54PetImmunity PetImmunity() const { return FPetImmunity; }
  void SetPetImmunity(TOQ54PetImmunity Value) { StoreAndMark(*this, FPetImmunity, Value); }
  TOQ54Sensitivity PIRSensitivity() const { return FPIRSensitivity; }
  void SetPIRSensitivity(TOQ54Sensitivity Value) { StoreAndMark(*this, FPIRSensitivity, Value); }

  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;
  // Bit 3 of byte 17 (set: single edge).
  void FillEdgeProcessing() override;
  void UpdateEdgeProcessing() override;

 private:
  TOQ54DisplayLed FLEDDisplayOnOff = TOQ54DisplayLed::led54_ON;
  TOQ54PetImmunity FPetImmunity = TOQ54PetImmunity::pim54_On;
  TOQ54Sensitivity FPIRSensitivity = TOQ54Sensitivity::svt54_Normal;
};

class TOQ54MW : public TPIRModule {
  NX_CLASS(TOQ54MW, TPIRModule)
 public:
  TOQ54MW();

  TOQ54DisplayLed LEDDisplayOnOff() const { return FLEDDisplayOnOff; }
  void SetLEDDisplayOnOff(TOQ54DisplayLed Value) { StoreAndMark(*this, FLEDDisplayOnOff, Value); }
  TOQ54LensOption LensOption() const { return FLensOption; }
  void SetLensOption(TOQ54LensOption Value) { StoreAndMark(*this, FLensOption, Value); }
  TOQ54SeeTrue SeeTrue() const { return FSeeTrue; }
  void SetSeeTrue(TOQ54SeeTrue Value) { StoreAndMark(*this, FSeeTrue, Value); }
  TOQ54Sensitivity MWSensitivity() const { return FMWSensitivity; }
  void SetMWSensitivity(TOQ54Sensitivity Value) { StoreAndMark(*this, FMWSensitivity, Value); }
  TOQ54Sensitivity PIRSensitivity() const { return FPIRSensitivity; }
  void SetPIRSensitivity(TOQ54Sensitivity Value) { StoreAndMark(*this, FPIRSensitivity, Value); }

  void FillModule() override;
  void UpdateModule() override;
  void Assign(const netmsg::TPersistent& Source) override;
  // Bit 0 of byte 18 (set: single edge).
  void FillEdgeProcessing() override;
  void UpdateEdgeProcessing() override;

 private:
  TOQ54DisplayLed FLEDDisplayOnOff = TOQ54DisplayLed::led54_ON;
  TOQ54LensOption FLensOption = TOQ54LensOption::lens54_pet;
  TOQ54SeeTrue FSeeTrue = TOQ54SeeTrue::see54_soft;
  TOQ54Sensitivity FMWSensitivity = TOQ54Sensitivity::svt54_Normal;
  TOQ54Sensitivity FPIRSensitivity = TOQ54Sensitivity::svt54_Normal;
};

// Enters CreatePIRModule in ModuleFactories(), registers the classes by name and builds the
// map table (from RegisterExtensionModules()).
void RegisterPIRModules();

}  // namespace panel
