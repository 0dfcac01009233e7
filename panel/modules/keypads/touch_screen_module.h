// The touch-screen keypads of the OLA panels' bus: TGZ3 with every setting they program
// (partitions, chime zones and schedules, display, sound, photo, temperature and permission
// options), TGZ58 with the hold-Q zone slots and the assigned zone the WQ/RT panels use, and
// TGZ41, a TGZ58 under another name. Their settings move between the properties and the
// 32768-byte image through the map list TouchScreenModuleMapList() and the typed accessors
// below; on the WQ/RT panels (no internal mapping) the panel classes fill and collect them.
#pragma once

#include "panel/eeprom_fields.h"
#include "panel/items/schedules.h"
#include "panel/modules/keypads/keypad_module.h"
#include "panel/modules/module_interfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

// ---- Typed accessors of a map string over the manager's current image ----------------------------
// index counts from 1. A byte position beyond the map's byte count reads 0 and is not written;
// the byte readers, the bit and days readers and the byte writer take an empty map string as
// a map without bytes.

// Byte number index of record index; 0 when the map has fewer than index bytes.
uint8_t GetEEpromByteValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index);
// The same shifted: BitOffset > 0 left (kept to a byte), otherwise right by -BitOffset.
uint8_t GetEEpromByteValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index,
                           int32_t BitOffset);
// Record index takes Value in its byte number index (the others 0), under the map's mask.
void SetEEpromByteValue(TEEpromManager& EEManager, const std::string& Map_String, uint8_t Value, int32_t index);
// Value shifted as by the reading form, then written as above.
void SetEEpromByteValue(TEEpromManager& EEManager, const std::string& Map_String, uint8_t Value, int32_t index,
                        int32_t BitOffset);
// Record index, two bytes, little-endian.
uint16_t GetEEpromWordValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index);
void SetEEpromWordValue(TEEpromManager& EEManager, const std::string& Map_String, uint16_t Value, int32_t index);
// The bit the map's one-byte mask names, of record 1; a map without a mask bit reads false
// and writes nothing.
bool GetEEpromBooleanValue(TEEpromManager& EEManager, const std::string& Map_String);
void SetEEpromBooleanValue(TEEpromManager& EEManager, const std::string& Map_String, bool Value);
// Bit index mod 8 of the first byte of record index div 8 + 1; the writer keeps the
// byte's other bits.
bool GetEEpromBitValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index);
void SetEEpromBitValue(TEEpromManager& EEManager, const std::string& Map_String, bool Value, int32_t index);
// Four bytes of record 1 as eight upper-case hexadecimal digits in image order. The writer
// pads Value on the left with "0" to four characters and takes characters 1-2, 3-4, 5-6
// and 7-8 as bytes 1 to 4 (one character: the low nibble; none or no hex digit: 0), so
// "1A" is 00 1A 00 00. index is not used.
std::string GetEEpromStringValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index);
void SetEEpromStringValue(TEEpromManager& EEManager, const std::string& Map_String, const std::string& Value,
                          int32_t index);
// Minutes after midnight in two bytes of record 1, little-endian; a time whose hour is above
// 23 reads 0. The writer drops the seconds. index is not used.
platform::DateTime GetEEpromTimeValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index);
void SetEEpromTimeValue(TEEpromManager& EEManager, const std::string& Map_String, platform::DateTime Value,
                        int32_t index);
// Sunday to Saturday in bits 0 to 6 of record 1; the holiday is never read and bit 7 is
// written 0. index is not used.
TDaysSchedules GetEEpromDaysValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index);
void SetEEpromDaysValue(TEEpromManager& EEManager, const std::string& Map_String, TDaysSchedules Value,
                        int32_t index);

// The unit's map list: 53 rows, in the order the keypad's settings were laid out.
const TMapTable& TouchScreenModuleMapList();

// ---- The keypads ----------------------------------------------------------------------------------

enum class TGZDisplayType : uint8_t { gzd_Temperature, gzd_Zone };
enum class TGZConfidentialModeType : uint8_t { gzc_Code, gzc_Touch };
enum class TGZTimeFormat : uint8_t { gzt_24hours, gzf_AMPM };
// An image may hold any number here; what the names do not cover is kept as it is.
enum class TGZDateFormat : uint8_t { gzd_DMY, gzd_MDY, gzd_YMD, gzd_YDM };
enum class TGZEOL : uint8_t { gzeol_Auto, gzeol_Off, gzeol_On };
enum class TGZTemperatureFormat : uint8_t { gztf_Fahrenheit, gztf_Celcius };
// As TGZDateFormat: a nibble above 2 is kept.
enum class TGZControlPermissionLevel : uint8_t { gzcpl_NoCodeRequired, gzcpl_AnyUserCode, gzcpl_MasterCodeOnly };

// The name of a value, or its number when it has none.
std::string GZDateFormatText(TGZDateFormat Value);
std::string GZPermissionText(TGZControlPermissionLevel Value);

struct TGZChimeOptions {
  bool AlwaysActivated = false;
  bool FollowSchedule1 = false;
  bool FollowSchedule2 = false;
  bool ChimeOnClosing = false;
  bool ChimeOnOpening = false;
  friend bool operator==(const TGZChimeOptions&, const TGZChimeOptions&) = default;
};

// The touch keypads' base: the factory. They have no keypad sizes of their own (NbrPartitions
// and NbrZones stay 0; the arrays have their fixed lengths) and no LCD character set, so
// InitKeypadSizes and SetLCDCharSet do nothing.
class TTouchScreenModule : public TKeypadModule {
  NX_CLASS(TTouchScreenModule, TKeypadModule)
 public:
  TTouchScreenModule() = default;

  void InitKeypadSizes() override {}
  void SetLCDCharSet(uint8_t /*Value*/) override {}

  // Family 27 or 213 a TGZ41, 212 a TGZ58, any other nil; version and revision are not looked at.
  static TModulePtr CreateTouchScreenModule(uint8_t AFamily, uint8_t Version, uint8_t Revision);
};

// A scalar setting of TGZ3: getter and setter (the setter rule).
#define HRVS_GZ_SETTING(Type, Name)              \
  Type Name() const { return F##Name; }          \
  void Set##Name(Type Value) { StoreOption(F##Name, Value); }

class TGZ3 : public TTouchScreenModule {
  NX_CLASS(TGZ3, TTouchScreenModule)
 public:
  TGZ3();

  // Partition 1 to 8; outside false, and a write there changes nothing.
  bool GetPartitionEnabled(int64_t Index) const { return ElementAt(FPartitionsEnabled, Index); }
  void SetPartitionEnabled(int64_t Index, bool Value) { SetElementAt(*this, FPartitionsEnabled, Index, Value); }
  // Zone 1 to 192; the same rule.
  bool GetChimmingZone(int64_t Index) const { return ElementAt(FChimmingZones, Index); }
  void SetChimmingZone(int64_t Index, bool Value) { SetElementAt(*this, FChimmingZones, Index, Value); }

  HRVS_GZ_SETTING(bool, DisplayCodeEntry)
  HRVS_GZ_SETTING(bool, DisplayExitDelay)
  HRVS_GZ_SETTING(bool, DisplayEntryDelay)
  HRVS_GZ_SETTING(bool, BeepOnExitDelay)
  HRVS_GZ_SETTING(bool, KeypadTamper)
  HRVS_GZ_SETTING(TGZDisplayType, DisplayType)
  HRVS_GZ_SETTING(bool, ConfidentialMode)
  HRVS_GZ_SETTING(TGZConfidentialModeType, ExitConfidentialModeType)
  HRVS_GZ_SETTING(bool, SystemAndClockLoss)
  HRVS_GZ_SETTING(bool, CommunicationTroubleWarning)
  HRVS_GZ_SETTING(bool, ModuleTroubleWarning)
  HRVS_GZ_SETTING(bool, ZoneTroubleWarning)
  HRVS_GZ_SETTING(uint8_t, ConfidentialModeTimer)
  HRVS_GZ_SETTING(std::string, TemperatureReaderSerialNo)
  HRVS_GZ_SETTING(int32_t, TemperatureInsideCalibration)
  HRVS_GZ_SETTING(int32_t, TemperatureOutsideCalibration)
  HRVS_GZ_SETTING(TGZTimeFormat, TimeFormat)
  HRVS_GZ_SETTING(TGZDateFormat, DateFormat)
  HRVS_GZ_SETTING(TGZEOL, EOL)
  HRVS_GZ_SETTING(bool, NeedCodeToViewPlan)
  HRVS_GZ_SETTING(bool, DisplayDate)
  HRVS_GZ_SETTING(bool, InsideTemperature)
  HRVS_GZ_SETTING(bool, OutsideTemperature)
  HRVS_GZ_SETTING(bool, EnableValidCode)
  HRVS_GZ_SETTING(TGZTemperatureFormat, TemperatureFormat)
  HRVS_GZ_SETTING(TGZChimeOptions, ChimeOptions)
  HRVS_GZ_SETTING(uint8_t, DimIntensity)
  HRVS_GZ_SETTING(uint16_t, DimDelay)
  HRVS_GZ_SETTING(uint8_t, BackLightValue)
  HRVS_GZ_SETTING(uint8_t, Volume)
  HRVS_GZ_SETTING(bool, PhotoShow)
  HRVS_GZ_SETTING(bool, PhotoShuffle)
  HRVS_GZ_SETTING(uint8_t, PhotoViewDelay)
  HRVS_GZ_SETTING(TGZControlPermissionLevel, ControlDevicesPermission)
  HRVS_GZ_SETTING(TGZControlPermissionLevel, ZoneChimingPermission)
  HRVS_GZ_SETTING(TGZControlPermissionLevel, LabelsPermission)
  HRVS_GZ_SETTING(TGZControlPermissionLevel, WarningSoundsPermission)
  HRVS_GZ_SETTING(TGZControlPermissionLevel, CustomizeHomePagePermission)
  HRVS_GZ_SETTING(TGZControlPermissionLevel, ThemesPermission)
  HRVS_GZ_SETTING(TGZControlPermissionLevel, SpecialEventsPermission)
  HRVS_GZ_SETTING(TGZControlPermissionLevel, FloorPlanPermission)

  // The keypad keeps its own schedules: one that differs is copied in and marks the keypad.
  // A change made inside one marks the keypad from the first fill on.
  TIntervalSchedule& Chime1Schedule() const { return *FChime1Schedule; }
  TIntervalSchedule& Chime2Schedule() const { return *FChime2Schedule; }
  void SetChime1Schedule(const TIntervalSchedule* Value) { TakeChimeSchedule(*FChime1Schedule, Value); }
  void SetChime2Schedule(const TIntervalSchedule* Value) { TakeChimeSchedule(*FChime2Schedule, Value); }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(32768); }
  // The keypad part; from another touch keypad every setting, without change marks.
  void Assign(const netmsg::TPersistent& Source) override;
  // With internal mapping: every setting from the image, then the keypad is marked
  // unchanged. From the first fill on, a change inside a chime schedule marks the keypad.
  void FillModule() override;
  void UpdateModule() override;

 protected:
  const TMapTable& MapList() const override { return TouchScreenModuleMapList(); }

 private:
  void TakeChimeSchedule(TIntervalSchedule& Own, const TIntervalSchedule* Value);
  void ReadSettings();
  void ReadChimeSchedules();
  void WriteSettings();

  std::vector<bool> FPartitionsEnabled;
  bool FDisplayCodeEntry = false;
  bool FDisplayExitDelay = false;
  bool FDisplayEntryDelay = false;
  bool FBeepOnExitDelay = false;
  bool FKeypadTamper = false;
  TGZDisplayType FDisplayType = TGZDisplayType::gzd_Temperature;
  bool FConfidentialMode = false;
  TGZConfidentialModeType FExitConfidentialModeType = TGZConfidentialModeType::gzc_Code;
  bool FSystemAndClockLoss = false;
  bool FCommunicationTroubleWarning = false;
  bool FModuleTroubleWarning = false;
  bool FZoneTroubleWarning = false;
  uint8_t FConfidentialModeTimer = 0;
  std::string FTemperatureReaderSerialNo;
  int32_t FTemperatureInsideCalibration = 0;
  int32_t FTemperatureOutsideCalibration = 0;
  TGZTimeFormat FTimeFormat = TGZTimeFormat::gzt_24hours;
  TGZDateFormat FDateFormat = TGZDateFormat::gzd_DMY;
  TGZEOL FEOL = TGZEOL::gzeol_Auto;
  std::vector<bool> FChimmingZones;
  bool FNeedCodeToViewPlan = false;
  bool FDisplayDate = false;
  bool FInsideTemperature = false;
  bool FOutsideTemperature = false;
  bool FEnableValidCode = false;
  TGZTemperatureFormat FTemperatureFormat = TGZTemperatureFormat::gztf_Fahrenheit;
  TGZChimeOptions FChimeOptions;
  std::unique_ptr<TIntervalSchedule> FChime1Schedule;
  std::unique_ptr<TIntervalSchedule> FChime2Schedule;
  uint8_t FDimIntensity = 0;
  uint16_t FDimDelay = 0;
  uint8_t FBackLightValue = 0;
  uint8_t FVolume = 0;
  bool FPhotoShow = false;
  bool FPhotoShuffle = false;
  uint8_t FPhotoViewDelay = 0;
  TGZControlPermissionLevel FControlDevicesPermission{};
  TGZControlPermissionLevel FZoneChimingPermission{};
  TGZControlPermissionLevel FLabelsPermission{};
  TGZControlPermissionLevel FWarningSoundsPermission{};
  TGZControlPermissionLevel FCustomizeHomePagePermission{};
  TGZControlPermissionLevel FThemesPermission{};
  TGZControlPermissionLevel FSpecialEventsPermission{};
  TGZControlPermissionLevel FFloorPlanPermission{};
};

#undef HRVS_GZ_SETTING

// The touch keypad of the WQ/RT panels' hold-Q feature: four zone slots and the keypad's
// own zone, which the panel classes copy from and to their bus-module records. A slot
// outside 1 to 4 reads 0 and a write there changes nothing. One module input.
class TGZ58 : public TGZ3, public IWQRTHoldQKeypad {
  NX_CLASS(TGZ58, TGZ3)
 public:
  TGZ58();

  // Nothing here sets it: 0.
  int32_t NbrInput() const { return FNbrInput; }
  int32_t NbrHoldQ() const override { return FNbrHoldQ; }
  uint8_t GetHoldQZones(int64_t HoldQNo) const override { return ElementAt(FHoldQZones, HoldQNo); }
  // A new zone is stored and marks the keypad.
  void SetHoldQZones(int64_t HoldQNo, uint8_t Value) override { SetElementAt(*this, FHoldQZones, HoldQNo, Value); }
  int32_t ZoneAssigned() const override { return FZoneAssigned; }
  // A new zone is stored and marks the keypad once.
  void SetZoneAssigned(int32_t Value) override { StoreAndMark(*this, FZoneAssigned, Value); }

  void InitModuleInputs() override;
  // The touch-keypad part; from another TGZ58 the hold-Q count, its slots and the zone.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  int32_t FNbrInput = 0;
  int32_t FNbrHoldQ = 4;
  std::vector<uint8_t> FHoldQZones = std::vector<uint8_t>(4, 0);
  int32_t FZoneAssigned = 0;
};

class TGZ41 : public TGZ58 {
  NX_CLASS(TGZ41, TGZ58)
 public:
  TGZ41();
};

}  // namespace panel
