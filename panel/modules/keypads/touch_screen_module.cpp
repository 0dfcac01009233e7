/*
 * Moves the settings of the touch screen keypads between their fields and the EEPROM bytes. The
 * map list gives the byte count, stride, address and mask for each key; GZMap looks a key up, and
 * the typed accessors turn the masked bytes into flags, words, times, days or serial text and
 * back. FillModule runs ReadSettings and then clears the changed mark, while UpdateModule runs
 * WriteSettings. The two settings methods must mirror each other key by key, with opposite bit
 * shifts, or a value changes on its way through the image. A factory picks the keypad class from
 * the family number.
 */
#include "panel/modules/keypads/touch_screen_module.h"

#include "foundation/helpers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TTouchScreenModule)
HRVS_DEFINE_CREATED_CLASS(TGZ3)
HRVS_DEFINE_CREATED_CLASS(TGZ58)
HRVS_DEFINE_CREATED_CLASS(TGZ41)

// ---- Typed accessors -------------------------------------------------------------------------------

namespace {

// The count starts at 0, so a map string for which the manager stores no count is treated by the
// callers as having no bytes.
int32_t MapBytes(TEEpromManager& EEManager, const std::string& Map_String) {
  int32_t count = 0;
  EEManager.GetEEpromMapByteCount(Map_String, count);
  return count;
}

// Positive offsets shift left and drop what leaves the byte; zero and negative offsets shift
// right. With 4, 0x03 becomes 0x30; with -4, 0x30 becomes 0x03. Offsets of -8 and below return 0
// early, as no bit would remain.
uint8_t ShiftByte(uint8_t Value, int32_t BitOffset) {
  if (BitOffset > 0) return static_cast<uint8_t>((static_cast<uint32_t>(Value) << BitOffset) & 0xFF);
  if (BitOffset <= -8) return 0;
  return static_cast<uint8_t>(Value >> -BitOffset);
}

// Record Index of a map of Count bytes, masked; zeros where nothing was read.
TValuesArray ReadRecord(TEEpromManager& EEManager, const std::string& Map_String, int32_t Count, int32_t Index) {
  // The array gets its size before the read, so callers that index it directly ask for a fixed
  // count, check their index against the count first, or test for an empty array.
  TValuesArray values(static_cast<size_t>(std::max(Count, 0)), 0);
  if (Count > 0) EEManager.GetEEpromMapByte(Map_String, values, Index, false);
  return values;
}

// The bit the one-byte mask names; -1 for a mask without bits.
int32_t MaskBit(TEEpromManager& EEManager, const std::string& Map_String) {
  int32_t mask = 0;
  EEManager.GetEEpromMapBitAffected(Map_String, mask);
  if (mask <= 0) return -1;
  return static_cast<int32_t>(std::lround(std::log2(static_cast<double>(mask))));
}

}  // namespace

// An index below 1 or above the map's byte count gives 0, which also covers a map without bytes.
// The settings code passes index 1 throughout.
uint8_t GetEEpromByteValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index) {
  const int32_t count = MapBytes(EEManager, Map_String);
  if (index < 1 || count < index) return 0;
  return ReadRecord(EEManager, Map_String, count, index)[static_cast<size_t>(index - 1)];
}

// The shift comes after the mask, so an upper-nibble field needs -4: a stored 0x21 under mask 240
// reads 0x20 and returns 2.
uint8_t GetEEpromByteValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index,
                           int32_t BitOffset) {
  return ShiftByte(GetEEpromByteValue(EEManager, Map_String, index), BitOffset);
}

// An index outside the map's byte count writes nothing and reports nothing.
void SetEEpromByteValue(TEEpromManager& EEManager, const std::string& Map_String, uint8_t Value, int32_t index) {
  const int32_t count = MapBytes(EEManager, Map_String);
  if (index < 1 || count < index) return;
  TValuesArray values(static_cast<size_t>(count), 0);
  values[static_cast<size_t>(index - 1)] = Value;
  EEManager.SetEEpromMapByte(Map_String, values, index);
}

// The shift comes before the write and moves the value under its mask: 2 with offset 4 is handed
// on as 32.
void SetEEpromByteValue(TEEpromManager& EEManager, const std::string& Map_String, uint8_t Value, int32_t index,
                        int32_t BitOffset) {
  SetEEpromByteValue(EEManager, Map_String, ShiftByte(Value, BitOffset), index);
}

// The low byte comes first: bytes 44 and 1 give 44 + 256 * 1 = 300. The array always starts with
// two zeros, so a read that stores nothing gives 0.
uint16_t GetEEpromWordValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index) {
  const TValuesArray v = ReadRecord(EEManager, Map_String, 2, index);
  return static_cast<uint16_t>(v[0] + 256 * v[1]);
}

// Splits in the same low-byte-first order that GetEEpromWordValue joins: 300 is written as 44 and
// 1.
void SetEEpromWordValue(TEEpromManager& EEManager, const std::string& Map_String, uint16_t Value, int32_t index) {
  EEManager.SetEEpromMapByte(Map_String, TValuesArray{static_cast<uint8_t>(Value & 0xFF), static_cast<uint8_t>(Value >> 8)},
                             index);
}

// The mask's bit number serves as the bit index, and as it is below 8 for a one-byte mask, the
// flag is taken from record 1. A mask without bits reads false.
bool GetEEpromBooleanValue(TEEpromManager& EEManager, const std::string& Map_String) {
  const int32_t bit = MaskBit(EEManager, Map_String);
  return bit >= 0 && GetEEpromBitValue(EEManager, Map_String, bit);
}

void SetEEpromBooleanValue(TEEpromManager& EEManager, const std::string& Map_String, bool Value) {
  const int32_t bit = MaskBit(EEManager, Map_String);
  if (bit >= 0) SetEEpromBitValue(EEManager, Map_String, Value, bit);
}

// Bits are numbered from 0 across consecutive records, and only the first byte of a record is
// used. Index 19 is record 19 / 8 + 1 = 3, bit 19 % 8 = 3. This lets a row with a count of one
// byte cover a longer bitmap, as the chiming zones do.
bool GetEEpromBitValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t index) {
  if (index < 0) return false;
  const TValuesArray v = ReadRecord(EEManager, Map_String, MapBytes(EEManager, Map_String), index / 8 + 1);
  return !v.empty() && ((v[0] >> (index % 8)) & 1) != 0;
}

// Reads the record, changes one bit and writes it back, so that under a full mask the other seven
// bits of the byte survive. Writing a fresh byte instead would leave only the last bit set in a
// loop over partitions or zones.
void SetEEpromBitValue(TEEpromManager& EEManager, const std::string& Map_String, bool Value, int32_t index) {
  if (index < 0) return;
  const int32_t record = index / 8 + 1;
  // At least one byte is requested so that v[0] exists even when the map reports no bytes.
  TValuesArray v = ReadRecord(EEManager, Map_String, std::max(MapBytes(EEManager, Map_String), 1), record);
  const auto bit = static_cast<uint8_t>(1u << (index % 8));
  v[0] = static_cast<uint8_t>(Value ? (v[0] | bit) : (v[0] & ~bit));
  EEManager.SetEEpromMapByte(Map_String, v, record);
}

// The serial number is four bytes shown as hexadecimal text; the index is ignored and record 1 is
// read.
std::string GetEEpromStringValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t /*index*/) {
  const TValuesArray v = ReadRecord(EEManager, Map_String, 4, 1);
  return std::string(foundation::TrimBlanks(SerialBytesToHex(v)));
}

// Takes two hexadecimal digits for each byte: 1A2B3C4D becomes 0x1A, 0x2B, 0x3C, 0x4D. Characters
// after the eighth are ignored.
void SetEEpromStringValue(TEEpromManager& EEManager, const std::string& Map_String, const std::string& Value,
                          int32_t /*index*/) {
  std::string text = Value;
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  TValuesArray v(4, 0);
  for (size_t k = 0; k < 4; ++k) {
    const size_t at = 2 * k;
    // The bounds test is needed because substr throws for a start beyond the end: with five
    // characters the fourth pair would start at 6.
    const std::string pair = at < text.size() ? text.substr(at, 2) : std::string();
    // One character is the low nibble; no hexadecimal digit counts as 0.
    v[k] = foundation::HexToByte(foundation::AnsiString(pair), 0);
  }
  EEManager.SetEEpromMapByte(Map_String, v, 1);
}

// The word counts minutes from midnight: 510 is 510 / 60 = 8 hours and 510 % 60 = 30 minutes.
// Values from 1440 on would give hour 24 or more and return 0 instead of reaching
// EncodeKeypadTime.
platform::DateTime GetEEpromTimeValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t /*index*/) {
  const uint32_t minutes = GetEEpromWordValue(EEManager, Map_String, 1);
  if (minutes / 60 > 23) return 0;
  return EncodeKeypadTime(minutes / 60, minutes % 60);
}

// Keeps hours and minutes only: 8:30 is stored as 510, and the latest time, 23:59, as 1439, which
// fits the word easily.
void SetEEpromTimeValue(TEEpromManager& EEManager, const std::string& Map_String, platform::DateTime Value,
                        int32_t /*index*/) {
  SetEEpromWordValue(EEManager, Map_String,
                     static_cast<uint16_t>(GetHourOfTime(Value) * 60 + GetMinuteOfTime(Value)), 1);
}

// Seven bits stand for the days; the top bit is cleared here and in the setter, so it never
// reaches the set or the image.
TDaysSchedules GetEEpromDaysValue(TEEpromManager& EEManager, const std::string& Map_String, int32_t /*index*/) {
  const TValuesArray v = ReadRecord(EEManager, Map_String, 1, 1);
  return ByteToBitSet(static_cast<uint8_t>(v[0] & 0x7F));
}

void SetEEpromDaysValue(TEEpromManager& EEManager, const std::string& Map_String, TDaysSchedules Value,
                        int32_t /*index*/) {
  EEManager.SetEEpromMapByte(Map_String, TValuesArray{static_cast<uint8_t>(BitSetToByte(Value) & 0x7F)}, 1);
}

// ---- The map list ----------------------------------------------------------------------------------

namespace {

// Several rows share a byte and are kept apart by their masks. Byte 147 has the time format in bit
// 0 and the date format in the seven bits above, and bytes 64 to 67 hold two permissions each,
// under masks 015 and 240. A field whose mask does not start at bit 0 needs a matching shift in
// both ReadSettings and WriteSettings. The chiming zones row names one byte, but its 192 bits run
// from address 80 to 103.
constexpr TMapEntry kTouchScreenRows[] = {
    {"Map_GZ3_PartitionsEnabled", "001 001 0176 255"},
    {"Map_GZ3_DisplayCodeEntry", "001 001 0180 001"},
    {"Map_GZ3_DisplayExitDelay", "001 001 0180 002"},
    {"Map_GZ3_DisplayEntryDelay", "001 001 0180 004"},
    {"Map_GZ3_ConfidentialMode", "001 001 0180 008"},
    {"Map_GZ3_ExitConfidentialModeType", "001 001 0180 016"},
    {"Map_GZ3_BeepOnExitDelay", "001 001 0180 032"},
    {"Map_GZ3_DisplayType", "001 001 0180 064"},
    {"Map_GZ3_KeypadTamper", "001 001 0180 128"},
    {"Map_GZ3_SystemAndClockLoss", "001 001 0181 001"},
    {"Map_GZ3_CommunicationTroubleWarning", "001 001 0181 002"},
    {"Map_GZ3_ModuleTroubleWarning", "001 001 0181 004"},
    {"Map_GZ3_ZoneTroubleWarning", "001 001 0181 008"},
    {"Map_GZ3_ConfidentialModeTimer", "001 001 0182 255"},
    {"Map_GZ3_EOL", "001 001 0183 255"},
    {"Map_GZ3_TemperatureReaderSerialNo", "004 001 0198 255"},
    {"Map_GZ3_TemperatureInsideCalibration", "001 001 0016 255"},
    {"Map_GZ3_TemperatureOutsideCalibration", "001 001 0032 255"},
    {"Map_GZ3_TimeFormat", "001 001 0147 001"},
    {"Map_GZ3_DateFormat", "001 001 0147 254"},
    {"Map_GZ3_Volume", "001 001 0144 255"},
    {"Map_GZ3_BackLightValue", "001 001 0145 255"},
    {"Map_GZ3_NeedCodeToViewPlan", "001 001 0148 001"},
    {"Map_GZ3_DisplayDate", "001 001 0148 008"},
    {"Map_GZ3_TemperatureFormat", "001 001 0148 016"},
    {"Map_GZ3_InsideTemperature", "001 001 0148 032"},
    {"Map_GZ3_OutsideTemperature", "001 001 0148 064"},
    {"Map_GZ3_EnableValidCode", "001 001 0148 128"},
    {"Map_GZ3_PhotoViewDelay", "001 001 0151 255"},
    {"Map_GZ3_PhotoShow", "001 001 0152 002"},
    {"Map_GZ3_PhotoShuffle", "001 001 0152 004"},
    {"Map_GZ3_DimDelay", "002 001 0153 255"},
    {"Map_GZ3_DimIntensity", "001 001 0155 255"},
    {"Map_GZ3_ControlDevicesPermission", "001 001 0064 015"},
    {"Map_GZ3_ZoneChimingPermission", "001 001 0064 240"},
    {"Map_GZ3_WarningSoundsPermission", "001 001 0065 015"},
    {"Map_GZ3_LabelsPermission", "001 001 0065 240"},
    {"Map_GZ3_CustomizeHomePagePermission", "001 001 0066 015"},
    {"Map_GZ3_ThemesPermission", "001 001 0066 240"},
    {"Map_GZ3_SpecialEventsPermission", "001 001 0067 015"},
    {"Map_GZ3_FloorPlanPermission", "001 001 0067 240"},
    {"Map_GZ3_ChimmingZones", "001 001 0080 255"},
    {"Map_GZ3_Chime1StartTime", "002 001 0128 255"},
    {"Map_GZ3_Chime1StopTime", "002 001 0130 255"},
    {"Map_GZ3_Chime1Days", "001 001 0132 255"},
    {"Map_GZ3_Chime2StartTime", "002 001 0133 255"},
    {"Map_GZ3_Chime2StopTime", "002 001 0135 255"},
    {"Map_GZ3_Chime2Days", "001 001 0137 255"},
    {"Map_GZ3_ChimeOptionAlwaysActivated", "001 001 0138 001"},
    {"Map_GZ3_ChimeOptionEnablePeriod1", "001 001 0138 002"},
    {"Map_GZ3_ChimeOptionEnablePeriod2", "001 001 0138 004"},
    {"Map_GZ3_ChimeOptionOnClosing", "001 001 0138 008"},
    {"Map_GZ3_ChimeOptionOnOpening", "001 001 0138 016"},
};

// Indexed by the numeric value of TGZEOL. ReadSettings turns 16 into gzeol_Off and 32 into
// gzeol_On, so the order here must agree with the enumeration for a setting to survive a write and
// a read.
constexpr uint8_t kEOLBytes[] = {0, 16, 32};

}  // namespace

// The table is built on the first call and shared by the keypads from then on, so the returned
// reference stays valid.
const TMapTable& TouchScreenModuleMapList() {
  static const TMapTable table(kTouchScreenRows);
  return table;
}

// ReadSettings casts the stored bits without a range check, so a value past the four names can
// occur; it is shown as its number, for example 9.
std::string GZDateFormatText(TGZDateFormat Value) {
  static const char* const kNames[] = {"gzd_DMY", "gzd_MDY", "gzd_YMD", "gzd_YDM"};
  const auto n = static_cast<size_t>(Value);
  return n < std::size(kNames) ? kNames[n] : std::to_string(n);
}

// A stored permission is a nibble from 0 to 15, and 3 to 15 have no name; those come out as
// digits.
std::string GZPermissionText(TGZControlPermissionLevel Value) {
  static const char* const kNames[] = {"gzcpl_NoCodeRequired", "gzcpl_AnyUserCode", "gzcpl_MasterCodeOnly"};
  const auto n = static_cast<size_t>(Value);
  return n < std::size(kNames) ? kNames[n] : std::to_string(n);
}

// ---- TTouchScreenModule ----------------------------------------------------------------------------

TModulePtr TTouchScreenModule::CreateTouchScreenModule(uint8_t AFamily, uint8_t /*Version*/, uint8_t /*Revision*/) {
  switch (AFamily) {
    case 27:
    case 213: return CreatePanelModule<TGZ41>();
    case 212: return CreatePanelModule<TGZ58>();
    default: return nullptr;
  }
}

// ---- TGZ3 ------------------------------------------------------------------------------------------

TGZ3::TGZ3()
    : FPartitionsEnabled(8, false),
      FChimmingZones(192, false),
      FChime1Schedule(std::make_unique<TIntervalSchedule>()),
      FChime2Schedule(std::make_unique<TIntervalSchedule>()) {
  // The flag vectors above are sized to match the fixed loops over 8 partitions and 192 zones. The
  // ten address ranges below take in the addresses of all rows of kTouchScreenRows; a row added
  // outside them would break that match.
  FDefaultFileName = u"*.dft";
  SetModuleName(u"GZ3");
  AddressList().AddAddressInterval(16, 31, true);
  AddressList().AddAddressInterval(32, 47, true);
  AddressList().AddAddressInterval(64, 79, true);
  AddressList().AddAddressInterval(80, 95, true);
  AddressList().AddAddressInterval(96, 111, true);
  AddressList().AddAddressInterval(112, 127, true);
  AddressList().AddAddressInterval(128, 143, true);
  AddressList().AddAddressInterval(144, 159, true);
  AddressList().AddAddressInterval(176, 191, true);
  AddressList().AddAddressInterval(192, 207, true);
}

// A null pointer, the own schedule or one with equal contents changes nothing and leaves the
// keypad unmarked. Otherwise the contents are copied into the own object, so its change handler
// stays in place.
void TGZ3::TakeChimeSchedule(TIntervalSchedule& Own, const TIntervalSchedule* Value) {
  if (!Value || Value == &Own || !Own.IsDifferent(Value)) return;
  Own.Assign(*Value);
  PropertyChanged();
}

// A source of another class contributes only what the inherited Assign takes from it. The fields
// are assigned directly, not through setters, so these lines do not mark the keypad one field at a
// time. A new setting has to be added here as well as in ReadSettings and WriteSettings.
void TGZ3::Assign(const netmsg::TPersistent& Source) {
  TTouchScreenModule::Assign(Source);
  const auto* s = dynamic_cast<const TGZ3*>(&Source);
  if (!s || s == this) return;
  FPartitionsEnabled = s->FPartitionsEnabled;
  FDisplayCodeEntry = s->FDisplayCodeEntry;
  FDisplayExitDelay = s->FDisplayExitDelay;
  FDisplayEntryDelay = s->FDisplayEntryDelay;
  FBeepOnExitDelay = s->FBeepOnExitDelay;
  FKeypadTamper = s->FKeypadTamper;
  FDisplayType = s->FDisplayType;
  FConfidentialMode = s->FConfidentialMode;
  FExitConfidentialModeType = s->FExitConfidentialModeType;
  FSystemAndClockLoss = s->FSystemAndClockLoss;
  FCommunicationTroubleWarning = s->FCommunicationTroubleWarning;
  FModuleTroubleWarning = s->FModuleTroubleWarning;
  FZoneTroubleWarning = s->FZoneTroubleWarning;
  FConfidentialModeTimer = s->FConfidentialModeTimer;
  FTemperatureReaderSerialNo = s->FTemperatureReaderSerialNo;
  FTemperatureInsideCalibration = s->FTemperatureInsideCalibration;
  FTemperatureOutsideCalibration = s->FTemperatureOutsideCalibration;
  FTimeFormat = s->FTimeFormat;
  FDateFormat = s->FDateFormat;
  FEOL = s->FEOL;
  FChimmingZones = s->FChimmingZones;
  FNeedCodeToViewPlan = s->FNeedCodeToViewPlan;
  FDisplayDate = s->FDisplayDate;
  FInsideTemperature = s->FInsideTemperature;
  FOutsideTemperature = s->FOutsideTemperature;
  FEnableValidCode = s->FEnableValidCode;
  FTemperatureFormat = s->FTemperatureFormat;
  FChimeOptions = s->FChimeOptions;
  // The schedules are held by unique pointers, so their contents are copied and each keypad keeps
  // its own objects.
  FChime1Schedule->Assign(*s->FChime1Schedule);
  FChime2Schedule->Assign(*s->FChime2Schedule);
  FDimIntensity = s->FDimIntensity;
  FDimDelay = s->FDimDelay;
  FBackLightValue = s->FBackLightValue;
  FVolume = s->FVolume;
  FPhotoShow = s->FPhotoShow;
  FPhotoShuffle = s->FPhotoShuffle;
  FPhotoViewDelay = s->FPhotoViewDelay;
  FControlDevicesPermission = s->FControlDevicesPermission;
  FZoneChimingPermission = s->FZoneChimingPermission;
  FLabelsPermission = s->FLabelsPermission;
  FWarningSoundsPermission = s->FWarningSoundsPermission;
  FCustomizeHomePagePermission = s->FCustomizeHomePagePermission;
  FThemesPermission = s->FThemesPermission;
  FSpecialEventsPermission = s->FSpecialEventsPermission;
  FFloorPlanPermission = s->FFloorPlanPermission;
}

namespace {

// The map string of a key of the unit's list.
std::string GZMap(std::string_view Key) { return TouchScreenModuleMapList().Lookup(Key); }

// No range check: a stored value without an enumerator is kept as it is, so writing the settings
// puts the same number back.
template <class E>
E EnumOfByte(uint8_t Value) {
  return static_cast<E>(Value);
}

}  // namespace

// Loads the fields in one pass, mostly without setters. The byte helper always reads index 1 and
// takes a right shift as a negative offset.
void TGZ3::ReadSettings() {
  TEEpromManager& m = EepromManager();
  const auto flag = [&](const char* Key) { return GetEEpromBooleanValue(m, GZMap(Key)); };
  const auto byte = [&](const char* Key, int32_t BitOffset) { return GetEEpromByteValue(m, GZMap(Key), 1, BitOffset); };
  // Partitions count from 1 and bits from 0, hence p - 1: partition 8 is bit 7 of the byte.
  for (int32_t p = 1; p <= 8; ++p)
    SetPartitionEnabled(p, GetEEpromBitValue(m, GZMap("Map_GZ3_PartitionsEnabled"), p - 1));
  FDisplayCodeEntry = flag("Map_GZ3_DisplayCodeEntry");
  FDisplayExitDelay = flag("Map_GZ3_DisplayExitDelay");
  FDisplayEntryDelay = flag("Map_GZ3_DisplayEntryDelay");
  FBeepOnExitDelay = flag("Map_GZ3_BeepOnExitDelay");
  FKeypadTamper = flag("Map_GZ3_KeypadTamper");
  FDisplayType = flag("Map_GZ3_DisplayType") ? TGZDisplayType::gzd_Zone : TGZDisplayType::gzd_Temperature;
  FConfidentialMode = flag("Map_GZ3_ConfidentialMode");
  FExitConfidentialModeType =
      flag("Map_GZ3_ExitConfidentialModeType") ? TGZConfidentialModeType::gzc_Touch : TGZConfidentialModeType::gzc_Code;
  FSystemAndClockLoss = flag("Map_GZ3_SystemAndClockLoss");
  FCommunicationTroubleWarning = flag("Map_GZ3_CommunicationTroubleWarning");
  FModuleTroubleWarning = flag("Map_GZ3_ModuleTroubleWarning");
  FZoneTroubleWarning = flag("Map_GZ3_ZoneTroubleWarning");
  FConfidentialModeTimer = byte("Map_GZ3_ConfidentialModeTimer", 0);
  FTemperatureReaderSerialNo = GetEEpromStringValue(m, GZMap("Map_GZ3_TemperatureReaderSerialNo"), 1);
  FTemperatureInsideCalibration = byte("Map_GZ3_TemperatureInsideCalibration", 0);
  FTemperatureOutsideCalibration = byte("Map_GZ3_TemperatureOutsideCalibration", 0);
  FTimeFormat = EnumOfByte<TGZTimeFormat>(byte("Map_GZ3_TimeFormat", 0));
  // The shift by -1 skips the time format in bit 0. A byte of 5 gives time format 1, and for the
  // date 5 & 254 = 4, then 4 >> 1 = 2, the third name of GZDateFormatText.
  FDateFormat = EnumOfByte<TGZDateFormat>(byte("Map_GZ3_DateFormat", -1));
  // Bytes other than 16 and 32 become gzeol_Auto, so a stored 5 is not preserved.
  const uint8_t eol = byte("Map_GZ3_EOL", 0);
  FEOL = eol == 16 ? TGZEOL::gzeol_Off : eol == 32 ? TGZEOL::gzeol_On : TGZEOL::gzeol_Auto;
  // Zone 192 is bit index 191, which is record 24, bit 7, the last bit of the 24-byte bitmap.
  for (int32_t z = 1; z <= 192; ++z)
    FChimmingZones[static_cast<size_t>(z - 1)] = GetEEpromBitValue(m, GZMap("Map_GZ3_ChimmingZones"), z - 1);
  FNeedCodeToViewPlan = flag("Map_GZ3_NeedCodeToViewPlan");
  FDisplayDate = flag("Map_GZ3_DisplayDate");
  FInsideTemperature = flag("Map_GZ3_InsideTemperature");
  FOutsideTemperature = flag("Map_GZ3_OutsideTemperature");
  FEnableValidCode = flag("Map_GZ3_EnableValidCode");
  FTemperatureFormat =
      flag("Map_GZ3_TemperatureFormat") ? TGZTemperatureFormat::gztf_Celcius : TGZTemperatureFormat::gztf_Fahrenheit;
  FChimeOptions.AlwaysActivated = flag("Map_GZ3_ChimeOptionAlwaysActivated");
  FChimeOptions.FollowSchedule1 = flag("Map_GZ3_ChimeOptionEnablePeriod1");
  FChimeOptions.FollowSchedule2 = flag("Map_GZ3_ChimeOptionEnablePeriod2");
  FChimeOptions.ChimeOnClosing = flag("Map_GZ3_ChimeOptionOnClosing");
  FChimeOptions.ChimeOnOpening = flag("Map_GZ3_ChimeOptionOnOpening");
  ReadChimeSchedules();
  FDimIntensity = byte("Map_GZ3_DimIntensity", 0);
  FDimDelay = GetEEpromWordValue(m, GZMap("Map_GZ3_DimDelay"), 1);
  FBackLightValue = byte("Map_GZ3_BackLightValue", 0);
  FVolume = byte("Map_GZ3_Volume", 0);
  FPhotoShow = flag("Map_GZ3_PhotoShow");
  FPhotoShuffle = flag("Map_GZ3_PhotoShuffle");
  FPhotoViewDelay = byte("Map_GZ3_PhotoViewDelay", 0);
  // Two permissions share a byte, the lower nibble read with offset 0 and the upper with -4. Byte
  // 64 holding 0x21 gives 1 for the control devices and 2 for zone chiming.
  const auto permission = [&](const char* Key, int32_t BitOffset) {
    return EnumOfByte<TGZControlPermissionLevel>(byte(Key, BitOffset));
  };
  FControlDevicesPermission = permission("Map_GZ3_ControlDevicesPermission", 0);
  FZoneChimingPermission = permission("Map_GZ3_ZoneChimingPermission", -4);
  FWarningSoundsPermission = permission("Map_GZ3_WarningSoundsPermission", 0);
  FLabelsPermission = permission("Map_GZ3_LabelsPermission", -4);
  FCustomizeHomePagePermission = permission("Map_GZ3_CustomizeHomePagePermission", 0);
  FThemesPermission = permission("Map_GZ3_ThemesPermission", -4);
  FSpecialEventsPermission = permission("Map_GZ3_SpecialEventsPermission", 0);
  FFloorPlanPermission = permission("Map_GZ3_FloorPlanPermission", -4);
}

void TGZ3::ReadChimeSchedules() {
  TEEpromManager& m = EepromManager();
  // The schedules report nothing while they are read; from then on every change inside one
  // marks the keypad, also when a read fails half way.
  FChime1Schedule->SetOnChanged(nullptr);
  // Both handlers are taken off before the first setter below; otherwise each of the six stored
  // values could mark the keypad.
  FChime2Schedule->SetOnChanged(nullptr);
  // A local object whose destructor puts the handlers back runs on a normal return and when an
  // exception leaves the function, so no exit path needs its own code.
  struct THandlersBack {
    TGZ3& Keypad;
    ~THandlersBack() {
      // The keypad's address is copied into a local because the handler outlives this guard
      // object. Capturing the guard itself would leave a dangling pointer once the function
      // returns.
      TGZ3* keypad = &Keypad;
      const auto changed = [keypad](netmsg::TPersistent*) { keypad->PropertyChanged(); };
      Keypad.FChime1Schedule->SetOnChanged(changed);
      Keypad.FChime2Schedule->SetOnChanged(changed);
    }
  } handlersBack{*this};
  FChime1Schedule->SetSchedule_StartTime(GetEEpromTimeValue(m, GZMap("Map_GZ3_Chime1StartTime"), 1));
  FChime1Schedule->SetSchedule_EndTime(GetEEpromTimeValue(m, GZMap("Map_GZ3_Chime1StopTime"), 1));
  FChime1Schedule->SetDaysSchedules(GetEEpromDaysValue(m, GZMap("Map_GZ3_Chime1Days"), 1));
  FChime2Schedule->SetSchedule_StartTime(GetEEpromTimeValue(m, GZMap("Map_GZ3_Chime2StartTime"), 1));
  FChime2Schedule->SetSchedule_EndTime(GetEEpromTimeValue(m, GZMap("Map_GZ3_Chime2StopTime"), 1));
  FChime2Schedule->SetDaysSchedules(GetEEpromDaysValue(m, GZMap("Map_GZ3_Chime2Days"), 1));
}

// Writes what ReadSettings reads, under the same keys and with each shift reversed. The byte
// helper cuts the value to eight bits before shifting it.
void TGZ3::WriteSettings() {
  TEEpromManager& m = EepromManager();
  const auto flag = [&](const char* Key, bool Value) { SetEEpromBooleanValue(m, GZMap(Key), Value); };
  const auto byte = [&](const char* Key, uint32_t Value, int32_t BitOffset) {
    SetEEpromByteValue(m, GZMap(Key), static_cast<uint8_t>(Value & 0xFF), 1, BitOffset);
  };
  for (int32_t p = 1; p <= 8; ++p)
    SetEEpromBitValue(m, GZMap("Map_GZ3_PartitionsEnabled"), GetPartitionEnabled(p), p - 1);
  flag("Map_GZ3_DisplayCodeEntry", FDisplayCodeEntry);
  flag("Map_GZ3_DisplayExitDelay", FDisplayExitDelay);
  flag("Map_GZ3_DisplayEntryDelay", FDisplayEntryDelay);
  flag("Map_GZ3_BeepOnExitDelay", FBeepOnExitDelay);
  flag("Map_GZ3_KeypadTamper", FKeypadTamper);
  flag("Map_GZ3_DisplayType", FDisplayType == TGZDisplayType::gzd_Zone);
  flag("Map_GZ3_ConfidentialMode", FConfidentialMode);
  flag("Map_GZ3_ExitConfidentialModeType", FExitConfidentialModeType == TGZConfidentialModeType::gzc_Touch);
  flag("Map_GZ3_SystemAndClockLoss", FSystemAndClockLoss);
  flag("Map_GZ3_CommunicationTroubleWarning", FCommunicationTroubleWarning);
  flag("Map_GZ3_ModuleTroubleWarning", FModuleTroubleWarning);
  flag("Map_GZ3_ZoneTroubleWarning", FZoneTroubleWarning);
  byte("Map_GZ3_ConfidentialModeTimer", FConfidentialModeTimer, 0);
  SetEEpromStringValue(m, GZMap("Map_GZ3_TemperatureReaderSerialNo"), FTemperatureReaderSerialNo, 1);
  // The cast and the helper's 0xFF mask keep the low eight bits, so a negative calibration such as
  // -3 would be stored as 253.
  byte("Map_GZ3_TemperatureInsideCalibration", static_cast<uint32_t>(FTemperatureInsideCalibration), 0);
  byte("Map_GZ3_TemperatureOutsideCalibration", static_cast<uint32_t>(FTemperatureOutsideCalibration), 0);
  byte("Map_GZ3_TimeFormat", static_cast<uint32_t>(FTimeFormat), 0);
  // Shifted up by one to clear the time format's bit: date format 2 is handed on as 4, which reads
  // back as 4 >> 1 = 2.
  byte("Map_GZ3_DateFormat", static_cast<uint32_t>(FDateFormat), 1);
  const auto eol = static_cast<size_t>(FEOL);
  // The bounds test keeps an enumeration value beyond the three table entries from indexing past
  // the array; it is stored as 0, which reads back as gzeol_Auto.
  byte("Map_GZ3_EOL", eol < std::size(kEOLBytes) ? kEOLBytes[eol] : 0, 0);
  for (int32_t z = 1; z <= 192; ++z)
    SetEEpromBitValue(m, GZMap("Map_GZ3_ChimmingZones"), FChimmingZones[static_cast<size_t>(z - 1)], z - 1);
  flag("Map_GZ3_NeedCodeToViewPlan", FNeedCodeToViewPlan);
  flag("Map_GZ3_DisplayDate", FDisplayDate);
  flag("Map_GZ3_InsideTemperature", FInsideTemperature);
  flag("Map_GZ3_OutsideTemperature", FOutsideTemperature);
  flag("Map_GZ3_EnableValidCode", FEnableValidCode);
  flag("Map_GZ3_TemperatureFormat", FTemperatureFormat == TGZTemperatureFormat::gztf_Celcius);
  flag("Map_GZ3_ChimeOptionAlwaysActivated", FChimeOptions.AlwaysActivated);
  flag("Map_GZ3_ChimeOptionEnablePeriod1", FChimeOptions.FollowSchedule1);
  flag("Map_GZ3_ChimeOptionEnablePeriod2", FChimeOptions.FollowSchedule2);
  flag("Map_GZ3_ChimeOptionOnClosing", FChimeOptions.ChimeOnClosing);
  flag("Map_GZ3_ChimeOptionOnOpening", FChimeOptions.ChimeOnOpening);
  SetEEpromTimeValue(m, GZMap("Map_GZ3_Chime1StartTime"), FChime1Schedule->Schedule_StartTime(), 1);
  SetEEpromTimeValue(m, GZMap("Map_GZ3_Chime1StopTime"), FChime1Schedule->Schedule_EndTime(), 1);
  SetEEpromDaysValue(m, GZMap("Map_GZ3_Chime1Days"), FChime1Schedule->DaysSchedules(), 1);
  SetEEpromTimeValue(m, GZMap("Map_GZ3_Chime2StartTime"), FChime2Schedule->Schedule_StartTime(), 1);
  SetEEpromTimeValue(m, GZMap("Map_GZ3_Chime2StopTime"), FChime2Schedule->Schedule_EndTime(), 1);
  SetEEpromDaysValue(m, GZMap("Map_GZ3_Chime2Days"), FChime2Schedule->DaysSchedules(), 1);
  byte("Map_GZ3_DimIntensity", FDimIntensity, 0);
  SetEEpromWordValue(m, GZMap("Map_GZ3_DimDelay"), FDimDelay, 1);
  byte("Map_GZ3_BackLightValue", FBackLightValue, 0);
  byte("Map_GZ3_Volume", FVolume, 0);
  flag("Map_GZ3_PhotoShow", FPhotoShow);
  flag("Map_GZ3_PhotoShuffle", FPhotoShuffle);
  byte("Map_GZ3_PhotoViewDelay", FPhotoViewDelay, 0);
  // Offset 4 places a level in the upper nibble, the counterpart of the -4 used for reading: level
  // 2 becomes 0x20.
  const auto permission = [&](const char* Key, TGZControlPermissionLevel Value, int32_t BitOffset) {
    byte(Key, static_cast<uint32_t>(Value), BitOffset);
  };
  permission("Map_GZ3_ControlDevicesPermission", FControlDevicesPermission, 0);
  permission("Map_GZ3_ZoneChimingPermission", FZoneChimingPermission, 4);
  permission("Map_GZ3_WarningSoundsPermission", FWarningSoundsPermission, 0);
  permission("Map_GZ3_LabelsPermission", FLabelsPermission, 4);
  permission("Map_GZ3_CustomizeHomePagePermission", FCustomizeHomePagePermission, 0);
  permission("Map_GZ3_ThemesPermission", FThemesPermission, 4);
  permission("Map_GZ3_SpecialEventsPermission", FSpecialEventsPermission, 0);
  permission("Map_GZ3_FloorPlanPermission", FFloorPlanPermission, 4);
}

// When StartFill refuses, neither the fields nor the changed mark are touched.
void TGZ3::FillModule() {
  if (!StartFill()) return;
  ReadSettings();
  // Comes last, because setters used during the read, such as SetPartitionEnabled, may mark the
  // keypad although its fields now match the image.
  SetChanged(false);
}

// Writes only when StartUpdate agrees, and leaves the changed mark alone here.
void TGZ3::UpdateModule() {
  if (!StartUpdate()) return;
  WriteSettings();
}

// ---- TGZ58, TGZ41 ----------------------------------------------------------------------------------

TGZ58::TGZ58() {
  // The TGZ3 constructor has already run, so its address ranges stay in force and only the name
  // and the default file pattern are set again.
  FDefaultFileName = u"*.dft";
  SetModuleName(u"GZ58");
}

void TGZ58::InitModuleInputs() {
  // The count is set before the inherited step so that the step already finds one input.
  SetModuleInputCount(1);
  TGZ3::InitModuleInputs();
}

void TGZ58::Assign(const netmsg::TPersistent& Source) {
  TGZ3::Assign(Source);
  const auto* source = dynamic_cast<const TGZ58*>(&Source);
  if (!source || source == this) return;
  // The count is copied as it is, while the loop below is also bounded by the slots present. A
  // source count of 2 replaces slots 1 and 2 and leaves slots 3 and 4 with their earlier values; a
  // count of 6 copies four.
  FNbrHoldQ = source->FNbrHoldQ;
  // The slots stay four: the source's first NbrHoldQ slots.
  for (int64_t n = 1; n <= source->FNbrHoldQ && n <= static_cast<int64_t>(FHoldQZones.size()); ++n)
    FHoldQZones[static_cast<size_t>(n - 1)] = source->GetHoldQZones(n);
  FZoneAssigned = source->FZoneAssigned;
}

TGZ41::TGZ41() {
  FDefaultFileName = u"*.dft";
  SetModuleName(u"GZ41");
}

}  // namespace panel
