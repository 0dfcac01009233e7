/*
 * Turns the settings of a family of motion detectors into bits and bytes of their EEPROM image and
 * back. One shared table ties text keys to byte addresses and masks; the fill methods look keys up
 * there to load fields, and the update methods store the fields under the same keys. The classes
 * form a chain of bases, and a detector whose layout agrees with its base extends the inherited
 * fill and update, while one with its own layout replaces them. Without internal mapping, an event
 * handler does the transfer instead. RegisterPIRModules must run before the factory hook can
 * create these modules from family, version and revision.
 */
#include "panel/modules/pir_modules.h"

#include "panel/modules/extra/extra_map_table.h"
#include "panel/modules/module_site_services.h"
#include "panel/panel_base.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace panel {

// These entries tie each class to its read and write properties, giving a name, a getter and a
// setter. Not every stored field appears: TOQX55 fills and writes its menu colour, alarm condition
// and language, for example, yet lists no property for them here.
HRVS_DEFINE_CREATED_CLASS(TBasePIRModule, NX_PROP_RW(AlarmIndication, AlarmIndication, SetAlarmIndication),
                          NX_PROP_RW(Tamper_Recognition, Tamper_Recognition, SetTamper_Recognition))
HRVS_DEFINE_CREATED_CLASS(TPIRModule, NX_PROP_RW(EdgeProcessing, EdgeProcessing, SetEdgeProcessing),
                          NX_PROP_RW(Movement_Signal, Movement_Signal, SetMovement_Signal),
                          NX_PROP_RW(Test_mode, Test_mode, SetTest_mode),
                          NX_PROP_RW(PulseSignalProcessingLevel, PulseSignalProcessingLevel,
                                     SetPulseSignalProcessingLevel))
HRVS_DEFINE_CREATED_CLASS(TPIRKRNModule, NX_PROP_RW(NonMovement_Signal, NonMovement_Signal, SetNonMovement_Signal),
                          NX_PROP_RW(ShieldLevel, ShieldLevel, SetShieldLevel))
HRVS_DEFINE_CREATED_CLASS(TKRN38)
HRVS_DEFINE_CREATED_CLASS(TKRN854)
HRVS_DEFINE_CREATED_CLASS(TKRN39)
HRVS_DEFINE_CREATED_CLASS(TKRN861)
HRVS_DEFINE_CREATED_CLASS(TQMI39_V2, NX_PROP_RW(ShieldLevel_New, ShieldLevel_New, SetShieldLevel_New))
HRVS_DEFINE_CREATED_CLASS(TKRN40)
HRVS_DEFINE_CREATED_CLASS(TKRN868)
HRVS_DEFINE_CREATED_CLASS(TKF36, NX_PROP_RW(ShieldValue, ShieldValue, SetShieldValue))
HRVS_DEFINE_CREATED_CLASS(TKF819, NX_PROP_RW(ShieldLevel, ShieldLevel, SetShieldLevel))
HRVS_DEFINE_CREATED_CLASS(TKF812, NX_PROP_RW(Sensitivity, Sensitivity, SetSensitivity),
                          NX_PROP_RW(AlarmLatch, AlarmLatch, SetAlarmLatch))
HRVS_DEFINE_CREATED_CLASS(TOQX55, NX_PROP_RW(ShowEvents, ShowEvents, SetShowEvents),
                          NX_PROP_RW(OutputRelay1Configuration, OutputRelay1Configuration,
                                     SetOutputRelay1Configuration),
                          NX_PROP_RW(OutputRelay2Configuration, OutputRelay2Configuration,
                                     SetOutputRelay2Configuration),
                          NX_PROP_RW(OutputRelay3Configuration, OutputRelay3Configuration,
                                     SetOutputRelay3Configuration),
                          NX_PROP_RW(MenuBrightness, MenuBrightness, SetMenuBrightness),
                          NX_PROP_RW(PIRSensitivity, PIRSensitivity, SetPIRSensitivity),
                          NX_PROP_RW(PIRCreepZoneSensivity, PIRCreepZoneSensivity, SetPIRCreepZoneSensivity),
                          NX_PROP_RW(MicrowaveSensitivity, MicrowaveSensitivity, SetMicrowaveSensitivity),
                          NX_PROP_RW(MicrowaveAntiMaskDistance, MicrowaveAntiMaskDistance,
                                     SetMicrowaveAntiMaskDistance),
                          NX_PROP_RW(WallTamperInputDefinitionEnabled, WallTamperInputDefinitionEnabled,
                                     SetWallTamperInputDefinitionEnabled))
HRVS_DEFINE_CREATED_CLASS(TOQ52MX, NX_PROP_RW(LEDDisplayAlarm, LEDDisplayAlarm, SetLEDDisplayAlarm),
                          NX_PROP_RW(LEDDisplayTrouble, LEDDisplayTrouble, SetLEDDisplayTrouble),
                          NX_PROP_RW(LEDDisplayAntiMask, LEDDisplayAntiMask, SetLEDDisplayAntiMask),
                          NX_PROP_RW(AntiMask, AntiMask, SetAntiMask),
                          NX_PROP_RW(AntiMaskResponseTime, AntiMaskResponseTime, SetAntiMaskResponseTime),
                          NX_PROP_RW(TamperRecognition, TamperRecognition, SetTamperRecognition),
                          NX_PROP_RW(WallTamper, WallTamper, SetWallTamper),
                          NX_PROP_RW(PetImmunity, PetImmunity, SetPetImmunity),
                          NX_PROP_RW(PIRSensitivity, PIRSensitivity, SetPIRSensitivity))
HRVS_DEFINE_CREATED_CLASS(TOQ54MX, NX_PROP_RW(LEDDisplayOnOff, LEDDisplayOnOff, SetLEDDisplayOnOff),
                          NX_PROP_RW(PetImmunity, PetImmunity, SetPetImmunity),
                          NX_PROP_RW(PIRSensitivity, PIRSensitivity, SetPIRSensitivity))
HRVS_DEFINE_CREATED_CLASS(TOQ54MW, NX_PROP_RW(LEDDisplayOnOff, LEDDisplayOnOff, SetLEDDisplayOnOff),
                          NX_PROP_RW(LensOption, LensOption, SetLensOption),
                          NX_PROP_RW(SeeTrue, SeeTrue, SetSeeTrue),
                          NX_PROP_RW(MWSensitivity, MWSensitivity, SetMWSensitivity),
                          NX_PROP_RW(PIRSensitivity, PIRSensitivity, SetPIRSensitivity))

namespace {

// The first index is the relay counted from 0, the second picks the low or the high byte of its
// configuration. BuildPIRRows, FillModule and UpdateModule all walk this array, so a key changed
// here changes in all three at once.
const char* const kOQX55RelayRows[3][2] = {
    {"Map_OQX55_Output_Relay_1_Configuration_1", "Map_OQX55_Output_Relay_1_Configuration_2"},
    {"Map_OQX55_Output_Relay_2_Configuration_1", "Map_OQX55_Output_Relay_2_Configuration_2"},
    {"Map_OQX55_Output_Relay_3_Configuration_1", "Map_OQX55_Output_Relay_3_Configuration_2"}};

// Keys compare without regard to letter case, an underscore before any letter or digit.
int SortWeight(char c) { return c == '_' ? 0 : std::toupper(static_cast<unsigned char>(c)); }

// Orders rows by key with SortWeight applied to each character. Map_PIR_AlarmIndication therefore
// comes before Map_PIRKRN_NonMovement, because the underscore weighs 0 against K; in plain ASCII
// order the underscore (95) would come after K (75) and the two would change places.
bool KeyLess(const TMapEntry& a, const TMapEntry& b) {
  const std::string_view x(a.Name), y(b.Name);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                      [](char c, char d) { return SortWeight(c) < SortWeight(d); });
}

// In each row the fourth number is the byte address and the last the mask within that byte.
// Detectors reuse the same addresses with other meanings: byte 16 mask 8 is the pulse level under
// one key and the non-movement signal under another. A class must therefore ask for the keys of
// its own layout.
TModuleMapRows BuildPIRRows() {
  TModuleMapRows r;
  r.Add("Map_PIR_EdgeProcessing", 1, 1, 16, 1);
  r.Add("Map_PIR_AlarmIndication", 1, 1, 16, 2);
  r.Add("Map_PIR_MovementSignal", 1, 1, 16, 4);
  r.Add("Map_PIR_PulseSignalProcessingLevel", 1, 1, 16, 8);
  r.Add("Map_PIR_TamperRecognition", 1, 1, 16, 16);
  r.Add("Map_PIR_TestMode", 1, 1, 16, 128);
  r.Add("Map_PIR_ShieldValue", 1, 1, 17, 255);
  r.Add("Map_PIRKRN_NonMovement", 1, 1, 16, 8);
  // The KF37 has no class of its own: nothing looks these rows up.
  r.Add("Map_KF37_AntiMaskSensitivity", 1, 1, 16, 32);
  r.Add("Map_KF37_MaskSpeedReaction", 1, 1, 18, 255);
  r.Add("Map_KF37_ReflectiveAlarm", 1, 1, 20, 1);
  r.Add("Map_KF37_LowerSurfaceAlarm", 1, 1, 20, 2);
  r.Add("Map_KF37_MainSurfaceAlarm", 1, 1, 20, 4);
  r.Add("Map_KF37_MaskBlast", 1, 1, 20, 8);
  r.Add("Map_KF37_InfraredMaskBlast", 1, 1, 20, 16);
  r.Add("Map_KF812_Sensitivity", 1, 1, 16, 1);
  r.Add("Map_KF812_AlarmLatch", 1, 1, 16, 4);

  r.Add("Map_OQX55_ShowEvents", 1, 1, 16, 255);
  // Two consecutive bytes go to each relay: 17 and 18 for the first, 19 and 20 for the second, 21
  // and 22 for the third.
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 2; ++b) r.Add(kOQX55RelayRows[k][b], 1, 1, 17 + 2 * k + b, 255);
  r.Add("Map_OQX55_Display_ON_OFF_In_Detection_Mode", 1, 1, 31, 255);
  const char* bytes[] = {"Display_Menu_Color",   "Display_Brightness",      "Alarm_Condition",
                         "Antimask_Mode",        "Antimask_Response_Time",  "PIR_Sensitivity",
                         "PIR_Security_Level",   "PIR_Pet_Immunity",        "Creep_Zone_Sensitivity",
                         "MW_Sensitivity",       "MW_AM_Distance",          "Wall_Tamper",
                         "Output_Relay2_Polarity", "Output_Relay3_Polarity", "Language",
                         "SeeTrue"};
  // The position of a name in the list fixes its address, so inserting or reordering names would
  // move settings. Display_Menu_Color (n = 0) lies at 32, PIR_Sensitivity (n = 5) at 37 and
  // SeeTrue (n = 15) at 47.
  for (int n = 0; n < 16; ++n) r.Add(std::string("Map_OQX55_") + bytes[n], 1, 1, 32 + n, 255);
  // The detector's measurements and checksum: nothing reads them.
  const char* air[] = {"AIR_Ambigent_Light",    "AIR_DC_Bottom",   "AIR_DC_Top",          "AIR_Prox_Bottom_Avg",
                       "AIR_Prox_Top",          "AIR_Transp_Bottom", "AIR_Transp_Top"};
  // These rows advance by two addresses each, from 57 for the first name to 69 for the seventh.
  for (int n = 0; n < 7; ++n) r.Add(std::string("Map_OQX55_") + air[n], 2, 2, 57 + 2 * n, 255);
  r.Add("Map_OQX55_Checksum", 1, 1, 79, 255);

  const std::string mx52 = "Map_OQ52MX_";
  const char* byte16[] = {"LEDDisplayAlarm", "S1Bit1FutureUse", "LEDDisplayTrouble", "LEDDisplayAntiMask",
                          "AntiMask",        "S1Bit5FutureUse"};
  // The mask follows from the position: LEDDisplayTrouble is at n = 2 and gets mask 4. The
  // FutureUse names hold their places so that the names after them keep the right bits.
  for (int n = 0; n < 6; ++n) r.Add(mx52 + byte16[n], 1, 1, 16, 1 << n);
  // The mask 192 is 128 + 64, the top two bits of byte 16, which the loop above leaves free after
  // mask 32. TOQ52MX shifts by 6 to reach them.
  r.Add(mx52 + "AntiMaskResponseTime", 1, 1, 16, 192);
  const char* byte17[] = {"TamperRecognition", "WallTamper",        "PetImmunity",       "S2Bit3FutureUse",
                          "S2Bit4FutureUse",   "S2Bit5FutureUse",   "S2Bit6FutureUse",   "S2Bit7FutureUse"};
  for (int n = 0; n < 8; ++n) r.Add(mx52 + byte17[n], 1, 1, 17, 1 << n);
  r.Add(mx52 + "PIRSensitivity", 1, 1, 18, 255);

  r.Add("Map_OQ54MX_LEDOnOff", 1, 1, 16, 1);
  r.Add("Map_OQ54MX_PETOnSharp", 1, 1, 17, 4);
  r.Add("Map_OQ54MX_EdgeSingleDual", 1, 1, 17, 8);
  r.Add("Map_OQ54MX_PIRSensitivity", 1, 1, 18, 255);

  r.Add("Map_OQ54MW_LEDOnOff", 1, 1, 16, 1);
  r.Add("Map_OQ54MW_EdgeSingleDual", 1, 1, 18, 1);
  r.Add("Map_OQ54MW_LensOption", 1, 1, 20, 1);
  r.Add("Map_OQ54MW_SeeTrue", 1, 1, 20, 2);
  r.Add("Map_OQ54MW_PIRSensitivity", 1, 1, 22, 255);
  r.Add("Map_OQ54MW_MWSensitivity", 1, 1, 24, 255);
  // Rows are added above by detector and not in key order, so the sort has to come after the last
  // Add. Being stable, it keeps rows with equal keys in the order they were added.
  std::stable_sort(r.Rows.begin(), r.Rows.end(), KeyLess);
  return r;
}

// First generation: version words 0x100 to 0x199.
bool FirstGeneration(uint8_t Version, uint8_t Revision) {
  // Version forms the high byte and Revision the low byte. Version 1 revision 153 gives 0x199 and
  // still belongs to the first generation; revision 154 gives 0x19A and does not. Version 0 stays
  // below 0x100, so it falls to the second generation too.
  const unsigned word = Version * 256u + Revision;
  return word >= 0x100 && word <= 0x199;
}

// Both types are named at the call, and the version word alone decides which is created. Version 2
// revision 0 gives 0x200 and so creates Second.
template <class First, class Second>
TModulePtr GenerationPick(uint8_t Version, uint8_t Revision) {
  if (FirstGeneration(Version, Revision)) return CreatePanelModule<First>();
  return CreatePanelModule<Second>();
}

// Byte Value when it lies from 1 to Last, Fallback otherwise.
uint8_t TakenOr(uint8_t Value, uint8_t Last, uint8_t Fallback) { return Value >= 1 && Value <= Last ? Value : Fallback; }

// Accepts the byte values 0, 1, 3 and 4 as they are. The gap at 2 is why a plain range test would
// not do: 2, like 5 and above, becomes svt54_Normal, so a cast to the enum happens only for listed
// values.
TOQ54Sensitivity OQ54SensitivityOf(uint8_t Value) {
  switch (Value) {
    case 0: case 1: case 3: case 4: return static_cast<TOQ54Sensitivity>(Value);
    default: return TOQ54Sensitivity::svt54_Normal;
  }
}

}  // namespace

// Builds the table on the first call and returns the same object afterwards. The rows are declared
// before the table because its constructor takes them, and both are static, so they last for the
// rest of the program and the returned reference stays valid.
const TMapTable& PIRModuleMapTable() {
  static const TModuleMapRows rows = BuildPIRRows();
  static const TMapTable table(rows.Rows);
  return table;
}

// ---- TBasePIRModule ----------------------------------------------------------------------------------

void TBasePIRModule::InitEEpromSize() { EepromManager().SetEEpromSize(32); }

// Acts as the gate at the head of each fill. True means the caller goes on to read the mapped
// rows; false means it must return at once, since the handler, if one is set, has already had its
// turn. With mapping off and no handler, the fields stay as they were.
bool TBasePIRModule::MappedOrFireFill() {
  if (UseInternalMapping) return true;
  if (OnFillModule) OnFillModule(this);
  return false;
}

// The same gate for the opposite direction, with OnUpdateModule in place of OnFillModule. A caller
// that went on after false would write mapped values over whatever the handler had stored.
bool TBasePIRModule::MappedOrFireUpdate() {
  if (UseInternalMapping) return true;
  if (OnUpdateModule) OnUpdateModule(this);
  return false;
}

// Bit is the position within the byte and has to agree with the mask in the row of Key: mask 16
// goes with bit 4, mask 128 with bit 7. The result tells whether the read succeeded, and callers
// that convert the bit to an enum test it first.
bool TBasePIRModule::ReadBit(std::string_view Key, int Bit, bool& Value) {
  return ReadModuleBit(EepromManager(), PIRModuleMapTable(), Key, 1, Bit, Value);
}

void TBasePIRModule::WriteBit(std::string_view Key, int Bit, bool Value) {
  WriteModuleBit(EepromManager(), PIRModuleMapTable(), Key, 1, Bit, Value);
}

// Hands over the byte through Value and reports success as its result. Callers below read into a
// local variable and change a field only on true, so a failed read does not replace a setting with
// the local's starting 0.
bool TBasePIRModule::ReadByte(std::string_view Key, uint8_t& Value) {
  return ReadModuleByte(EepromManager(), PIRModuleMapTable(), Key, 1, Value);
}

void TBasePIRModule::WriteByte(std::string_view Key, uint8_t Value) {
  WriteModuleByte(EepromManager(), PIRModuleMapTable(), Key, 1, Value);
}

// Loads the two settings that share one place in all layouts built on this method, bits 1 and 4 of
// byte 16. A derived class with another use for those bits must not call it.
void TBasePIRModule::FillModule() {
  if (!MappedOrFireFill()) return;
  TPanelModule::FillModule();
  ReadBit("Map_PIR_AlarmIndication", 1, FAlarmIndication);
  ReadBit("Map_PIR_TamperRecognition", 4, FTamper_Recognition);
}

// Writes back the same two keys and bits that FillModule reads. The pair has to stay in step, or a
// setting would be loaded from one place and saved to another.
void TBasePIRModule::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  TPanelModule::UpdateModule();
  WriteBit("Map_PIR_AlarmIndication", 1, FAlarmIndication);
  WriteBit("Map_PIR_TamperRecognition", 4, FTamper_Recognition);
}

// Runs the base copy first, then copies its own fields if the source is of this class or derived
// from it. As each level tests separately, two different detectors still exchange what they share:
// a TKF36 given a TKRN38 takes over the fields up to TPIRModule. The fields are set directly,
// without their setters.
void TBasePIRModule::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TBasePIRModule*>(&Source);
  if (!source || source == this) return;
  FAlarmIndication = source->FAlarmIndication;
  FTamper_Recognition = source->FTamper_Recognition;
}

// Maps the family number to a class; families 32, 33 and 35 also depend on the generation. An
// unlisted family gives nullptr, which the caller has to expect.
TModulePtr TBasePIRModule::CreatePIRModule(uint8_t AFamily, uint8_t Version, uint8_t Revision) {
  switch (AFamily) {
    case 32: return GenerationPick<TKRN38, TKRN854>(Version, Revision);
    case 33:
      // The module's own panel is not known here: the selected panel is asked. With none
      // selected the generation decides.
      if (Version >= 2 && Revision >= 1) {
        // Reached only when both numbers are high enough. Version 2 revision 1 with panel product
        // 173 creates TQMI39_V2; with another product the code falls through to GenerationPick,
        // which gives TKRN861, as any version from 2 up lies beyond 0x199.
        const THalvion_Panel* panel = ModuleSiteServices().SelectedPanel();
        if (panel && panel->ProductID() == 173) return CreatePanelModule<TQMI39_V2>();
      }
      return GenerationPick<TKRN39, TKRN861>(Version, Revision);
    case 35: return GenerationPick<TKRN40, TKRN868>(Version, Revision);
    case 37: return CreatePanelModule<TKF36>();
    case 39: return CreatePanelModule<TOQX55>();
    case 40: return CreatePanelModule<TKF819>();
    case 41: return CreatePanelModule<TKF812>();
    case 43: return CreatePanelModule<TOQ52MX>();
    case 45: return CreatePanelModule<TOQ54MX>();
    case 46: return CreatePanelModule<TOQ54MW>();
    default: return nullptr;
  }
}

// ---- TPIRModule ------------------------------------------------------------------------------------------

void TPIRModule::FillModule() {
  if (!MappedOrFireFill()) return;
  TBasePIRModule::FillModule();
  FillEdgeProcessing();
  ReadBit("Map_PIR_MovementSignal", 2, FMovement_Signal);
  ReadBit("Map_PIR_TestMode", 7, FTest_mode);
  FillPulseSignalProcessingLevel();
}

void TPIRModule::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  TBasePIRModule::UpdateModule();
  UpdateEdgeProcessing();
  WriteBit("Map_PIR_MovementSignal", 2, FMovement_Signal);
  WriteBit("Map_PIR_TestMode", 7, FTest_mode);
  UpdatePulseSignalProcessingLevel();
}

void TPIRModule::Assign(const netmsg::TPersistent& Source) {
  TBasePIRModule::Assign(Source);
  const auto* source = dynamic_cast<const TPIRModule*>(&Source);
  if (!source || source == this) return;
  FEdgeProcessing = source->FEdgeProcessing;
  FMovement_Signal = source->FMovement_Signal;
  FTest_mode = source->FTest_mode;
  FPulseSignalProcessingLevel = source->FPulseSignalProcessingLevel;
}

// A set bit means single-edge processing and a clear one dual. The field changes only when the
// read succeeds. This step is a method apart because the place of the bit differs by detector:
// byte 16 bit 0 here, byte 17 bit 3 in TOQ54MX, byte 18 bit 0 in TOQ54MW.
void TPIRModule::FillEdgeProcessing() {
  if (bool single = false; ReadBit("Map_PIR_EdgeProcessing", 0, single))
    FEdgeProcessing = single ? TEdgeProcessing::ep_Single : TEdgeProcessing::ep_Dual;
}

void TPIRModule::UpdateEdgeProcessing() {
  WriteBit("Map_PIR_EdgeProcessing", 0, FEdgeProcessing == TEdgeProcessing::ep_Single);
}

void TPIRModule::FillPulseSignalProcessingLevel() {
  ReadBit("Map_PIR_PulseSignalProcessingLevel", 3, FPulseSignalProcessingLevel);
}

void TPIRModule::UpdatePulseSignalProcessingLevel() {
  WriteBit("Map_PIR_PulseSignalProcessingLevel", 3, FPulseSignalProcessingLevel);
}

// ---- The KRN line ----------------------------------------------------------------------------------------

TPIRKRNModule::TPIRKRNModule() { AddressList().AddAddressInterval(16, 17, true); }

// Accepts the values 0 to 3. Anything higher is dropped without a message: the field keeps its old
// value and no change is marked.
void TPIRKRNModule::SetShieldLevel(TShieldLevel Value) {
  if (static_cast<uint8_t>(Value) > 3) return;
  StoreAndMark(*this, FShieldLevel, Value);
}

void TPIRKRNModule::FillModule() {
  if (!MappedOrFireFill()) return;
  TPIRModule::FillModule();
  ReadBit("Map_PIRKRN_NonMovement", 3, FNonMovement_Signal);
  // The byte goes into the field directly and not through SetShieldLevel. The setter would ignore
  // a stored 7 and leave the previous level standing, whereas here 7 becomes sl_Very_Low.
  if (uint8_t b = 0; ReadByte("Map_PIR_ShieldValue", b))
    FShieldLevel = b <= 3 ? static_cast<TShieldLevel>(b) : TShieldLevel::sl_Very_Low;
}

void TPIRKRNModule::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  TPIRModule::UpdateModule();
  // This key names byte 16 mask 8, the same bit as Map_PIR_PulseSignalProcessingLevel. The write
  // therefore has to follow the inherited update, so that the non-movement signal is what the bit
  // holds at the end.
  WriteBit("Map_PIRKRN_NonMovement", 3, FNonMovement_Signal);
  WriteByte("Map_PIR_ShieldValue", static_cast<uint8_t>(FShieldLevel));
}

void TPIRKRNModule::Assign(const netmsg::TPersistent& Source) {
  TPIRModule::Assign(Source);
  const auto* source = dynamic_cast<const TPIRKRNModule*>(&Source);
  if (!source || source == this) return;
  FNonMovement_Signal = source->FNonMovement_Signal;
  FShieldLevel = source->FShieldLevel;
}

TKRN38::TKRN38() {
  SetModuleName(u"KRN-38");
  FDefaultFileName = u"Q966V1R1.dft";
}

TKRN854::TKRN854() { SetModuleName(u"KRN6-41"); }

TKRN39::TKRN39() {
  SetModuleName(u"KRN-39");
  FDefaultFileName = u"Q973V1R1.dft";
}

TKRN861::TKRN861() {
  SetModuleName(u"KRN6-39");
  FDefaultFileName = u"KRN6-39.dft";
}

// Has just two valid values, 0 and 1, where SetShieldLevel takes four. Others are ignored and
// leave the field unchanged and unmarked.
void TQMI39_V2::SetShieldLevel_New(TShieldLevel_New Value) {
  if (static_cast<uint8_t>(Value) > 1) return;
  StoreAndMark(*this, FShieldLevel_New, Value);
}

TKRN40::TKRN40() {
  SetModuleName(u"KRN-40");
  FDefaultFileName = u"Q980V1R1.dft";
}

TKRN868::TKRN868() {
  SetModuleName(u"KRN6-40");
  FDefaultFileName = u"KRN6-40.dft";
}

// ---- The KF detectors ------------------------------------------------------------------------------------

TKF36::TKF36() {
  SetModuleName(u"KF-36");
  FDefaultFileName = u"KF-36.dft";
  AddressList().AddAddressInterval(16, 17, true);
}

void TKF36::FillModule() {
  if (!MappedOrFireFill()) return;
  TPIRModule::FillModule();
  // Takes the byte as a plain number from 0 to 255. The KRN classes and TKF819 read the same key
  // but turn it into a level, with a fallback for values out of range.
  if (uint8_t b = 0; ReadByte("Map_PIR_ShieldValue", b)) FShieldValue = b;
}

void TKF36::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  TPIRModule::UpdateModule();
  WriteByte("Map_PIR_ShieldValue", static_cast<uint8_t>(FShieldValue));
}

void TKF36::Assign(const netmsg::TPersistent& Source) {
  TPIRModule::Assign(Source);
  // No test for self-assignment is needed here, since copying a single field onto itself changes
  // nothing.
  if (const auto* source = dynamic_cast<const TKF36*>(&Source)) FShieldValue = source->FShieldValue;
}

TKF819::TKF819() {
  SetModuleName(u"KF819 Cuporia");
  AddressList().AddAddressInterval(16, 17, true);
}

void TKF819::FillModule() {
  if (!MappedOrFireFill()) return;
  TPIRModule::FillModule();
  // Stricter than the KRN reading of the same key: 0 counts as out of range as well, so 0 and 4
  // both become sl_Very_Low while 1 to 3 are kept.
  if (uint8_t b = 0; ReadByte("Map_PIR_ShieldValue", b))
    FShieldLevel = b >= 1 && b <= 3 ? static_cast<TShieldLevel>(b) : TShieldLevel::sl_Very_Low;
}

void TKF819::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  TPIRModule::UpdateModule();
  WriteByte("Map_PIR_ShieldValue", static_cast<uint8_t>(FShieldLevel));
}

void TKF819::Assign(const netmsg::TPersistent& Source) {
  TPIRModule::Assign(Source);
  if (const auto* source = dynamic_cast<const TKF819*>(&Source)) FShieldLevel = source->FShieldLevel;
}

TKF812::TKF812() {
  SetModuleName(u"KF812 Vitrasense");
  FDefaultFileName = u"KF812V903.dft";
}

// Builds on TBasePIRModule and passes over the fill of TPIRModule. In this layout byte 16 masks 1
// and 4 hold sensitivity and alarm latch, which TPIRModule would read as edge processing and
// movement signal. Masks 2 and 16 keep their base meaning.
void TKF812::FillModule() {
  if (!MappedOrFireFill()) return;
  TBasePIRModule::FillModule();
  if (bool regular = false; ReadBit("Map_KF812_Sensitivity", 0, regular))
    FSensitivity = regular ? TSensitivity::ts_Regular : TSensitivity::ts_Low;
  ReadBit("Map_KF812_AlarmLatch", 2, FAlarmLatch);
}

void TKF812::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  TBasePIRModule::UpdateModule();
  WriteBit("Map_KF812_Sensitivity", 0, FSensitivity == TSensitivity::ts_Regular);
  WriteBit("Map_KF812_AlarmLatch", 2, FAlarmLatch);
}

void TKF812::Assign(const netmsg::TPersistent& Source) {
  TBasePIRModule::Assign(Source);
  const auto* source = dynamic_cast<const TKF812*>(&Source);
  if (!source || source == this) return;
  FSensitivity = source->FSensitivity;
  FAlarmLatch = source->FAlarmLatch;
}

// ---- TOQX55 ----------------------------------------------------------------------------------------------

TOQX55::TOQX55() { AddressList().AddAddressInterval(16, 47, true); }

// The settings this class reads and writes end at address 47, so 48 bytes is the smallest size
// that holds them.
void TOQX55::InitEEpromSize() { EepromManager().SetEEpromSize(48); }

// Does not call the inherited fill, because byte 16 is a set of event flags here and not the usual
// option bits. The variable b is reused throughout, which works because each use depends on its
// own successful read.
void TOQX55::FillModule() {
  if (!MappedOrFireFill()) return;
  uint8_t b = 0;
  // Keeps the low four bits, one for each possible event flag; a byte of 0xF3 gives the set 0x03.
  if (ReadByte("Map_OQX55_ShowEvents", b)) FShowEvents = TOQX55ShowEvents::FromBits(static_cast<uint8_t>(b & 0x0F));
  for (int k = 0; k < 3; ++k) {
    if (ReadByte(kOQX55RelayRows[k][0], b)) {
      // Emptied through its setter (a change mark when it held anything), then filled.
      StoreAndMark(*this, FRelay[k], TOQX55RelayConfigurations{});
      FRelay[k].Bits = b;
    }
    // The creep zone flag travels in bit 0 of the second byte, separate from the eight flags of
    // the first. It must be added after the assignment to Bits above, which would otherwise wipe
    // it out.
    if (ReadByte(kOQX55RelayRows[k][1], b) && (b & 1)) FRelay[k].Include(TOQX55RelayConfiguration::rcfgCreepZone);
  }
  // From here on, settings count from 1, and a byte outside its range gets the default given last.
  // A brightness of 0 or 9 becomes 5, while 3 stays 3; an erased or foreign image thus still
  // yields values within the range.
  if (ReadByte("Map_OQX55_Display_Menu_Color", b)) FMenuColor = TakenOr(b, 4, 1);
  if (ReadByte("Map_OQX55_Display_Brightness", b)) FMenuBrightness = TakenOr(b, 5, 5);
  if (ReadByte("Map_OQX55_Alarm_Condition", b)) FAlarmCondition = TakenOr(b, 2, 1);
  if (ReadByte("Map_OQX55_Antimask_Mode", b)) FAntiMaskMode = TakenOr(b, 2, 1);
  if (ReadByte("Map_OQX55_Antimask_Response_Time", b)) FAntiMaskResponseTime = TakenOr(b, 3, 2);
  if (ReadByte("Map_OQX55_PIR_Sensitivity", b)) FPIRSensitivity = TakenOr(b, 5, 4);
  if (ReadByte("Map_OQX55_PIR_Security_Level", b)) FPIRSecurityLevel = TakenOr(b, 3, 1);
  if (ReadByte("Map_OQX55_PIR_Pet_Immunity", b)) FPIRPetImmunity = TakenOr(b, 3, 1);
  if (ReadByte("Map_OQX55_Creep_Zone_Sensitivity", b)) FPIRCreepZoneSensivity = TakenOr(b, 6, 5);
  if (ReadByte("Map_OQX55_MW_Sensitivity", b)) FMicrowaveSensitivity = TakenOr(b, 5, 5);
  if (ReadByte("Map_OQX55_MW_AM_Distance", b)) FMicrowaveAntiMaskDistance = TakenOr(b, 5, 5);
  // Only 1 means enabled. UpdateModule writes 2 for disabled and not 0, in line with the other
  // two-way settings here, which count 1 and 2.
  if (ReadByte("Map_OQX55_Wall_Tamper", b)) FWallTamperInputDefinitionEnabled = b == 1;
  if (ReadByte("Map_OQX55_Output_Relay2_Polarity", b)) FOutputRelay2Polarity = TakenOr(b, 2, 2);
  if (ReadByte("Map_OQX55_Output_Relay3_Polarity", b)) FOutputRelay3Polarity = TakenOr(b, 2, 2);
  // Whatever byte is found, the language becomes 1, and the next update writes that value back.
  if (ReadByte("Map_OQX55_Language", b)) FLanguage = 1;
  if (ReadByte("Map_OQX55_SeeTrue", b)) FSeeTrue = TakenOr(b, 3, 1);
  if (ReadByte("Map_OQX55_Display_ON_OFF_In_Detection_Mode", b)) FDisplayOnOff = TakenOr(b, 2, 1);
}

// Mirrors FillModule key by key and likewise leaves out the inherited update, whose option bits in
// byte 16 would collide with the event flags written first.
void TOQX55::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  WriteByte("Map_OQX55_ShowEvents", FShowEvents.Bits);
  for (int k = 0; k < 3; ++k) {
    // The low eight flags fill the first byte; the cast and mask cut off anything higher. The
    // creep zone flag is then written separately as 1 or 0, matching the bit 0 test in FillModule.
    WriteByte(kOQX55RelayRows[k][0], static_cast<uint8_t>(FRelay[k].Bits & 0xFF));
    WriteByte(kOQX55RelayRows[k][1], FRelay[k].Contains(TOQX55RelayConfiguration::rcfgCreepZone) ? 1 : 0);
  }
  WriteByte("Map_OQX55_Display_ON_OFF_In_Detection_Mode", FDisplayOnOff);
  WriteByte("Map_OQX55_Display_Menu_Color", FMenuColor);
  WriteByte("Map_OQX55_Display_Brightness", FMenuBrightness);
  WriteByte("Map_OQX55_Alarm_Condition", FAlarmCondition);
  WriteByte("Map_OQX55_Antimask_Mode", FAntiMaskMode);
  WriteByte("Map_OQX55_Antimask_Response_Time", FAntiMaskResponseTime);
  WriteByte("Map_OQX55_PIR_Sensitivity", FPIRSensitivity);
  WriteByte("Map_OQX55_PIR_Security_Level", FPIRSecurityLevel);
  WriteByte("Map_OQX55_PIR_Pet_Immunity", FPIRPetImmunity);
  WriteByte("Map_OQX55_Creep_Zone_Sensitivity", FPIRCreepZoneSensivity);
  WriteByte("Map_OQX55_MW_Sensitivity", FMicrowaveSensitivity);
  WriteByte("Map_OQX55_MW_AM_Distance", FMicrowaveAntiMaskDistance);
  WriteByte("Map_OQX55_Wall_Tamper", FWallTamperInputDefinitionEnabled ? 1 : 2);
  WriteByte("Map_OQX55_Output_Relay2_Polarity", FOutputRelay2Polarity);
  WriteByte("Map_OQX55_Output_Relay3_Polarity", FOutputRelay3Polarity);
  WriteByte("Map_OQX55_Language", FLanguage);
  WriteByte("Map_OQX55_SeeTrue", FSeeTrue);
}

// Unlike fill and update, the copy does go through TPIRModule, so the inherited fields are carried
// over even though this class does not store them in its EEPROM layout.
void TOQX55::Assign(const netmsg::TPersistent& Source) {
  TPIRModule::Assign(Source);
  const auto* source = dynamic_cast<const TOQX55*>(&Source);
  if (!source || source == this) return;
  FShowEvents = source->FShowEvents;
  for (int k = 0; k < 3; ++k) FRelay[k] = source->FRelay[k];
  FMenuColor = source->FMenuColor;
  FMenuBrightness = source->FMenuBrightness;
  FAlarmCondition = source->FAlarmCondition;
  FAntiMaskMode = source->FAntiMaskMode;
  FAntiMaskResponseTime = source->FAntiMaskResponseTime;
  FPIRSensitivity = source->FPIRSensitivity;
  FPIRSecurityLevel = source->FPIRSecurityLevel;
  FPIRPetImmunity = source->FPIRPetImmunity;
  FPIRCreepZoneSensivity = source->FPIRCreepZoneSensivity;
  FMicrowaveSensitivity = source->FMicrowaveSensitivity;
  FMicrowaveAntiMaskDistance = source->FMicrowaveAntiMaskDistance;
  FWallTamperInputDefinitionEnabled = source->FWallTamperInputDefinitionEnabled;
  FOutputRelay2Polarity = source->FOutputRelay2Polarity;
  FOutputRelay3Polarity = source->FOutputRelay3Polarity;
  FLanguage = source->FLanguage;
  FSeeTrue = source->FSeeTrue;
  FDisplayOnOff = source->FDisplayOnOff;
}

// ---- TOQ52MX ---------------------------------------------------------------------------------------------

TOQ52MX::TOQ52MX() {
  SetModuleName(u"OQ52MX");
  FDefaultFileName = u"OQ52MXV2R2.dft";
  AddressList().AddAddressInterval(16, 18, true);
}

// Reads its own rows without the inherited fill, which would misread byte 16: mask 16 is the
// anti-mask switch here but tamper recognition in TBasePIRModule. The tamper setting of this
// detector sits in byte 17 and has a field of its own, FTamperRecognition.
void TOQ52MX::FillModule() {
  if (!MappedOrFireFill()) return;
  ReadBit("Map_OQ52MX_LEDDisplayAlarm", 0, FLEDDisplayAlarm);
  ReadBit("Map_OQ52MX_LEDDisplayTrouble", 2, FLEDDisplayTrouble);
  ReadBit("Map_OQ52MX_LEDDisplayAntiMask", 3, FLEDDisplayAntiMask);
  ReadBit("Map_OQ52MX_AntiMask", 4, FAntiMask);
  // The shift drops the six lower bits, which belong to other settings, and leaves 0 to 3. A byte
  // of 0x90 gives 2.
  if (uint8_t b = 0; ReadByte("Map_OQ52MX_AntiMaskResponseTime", b))
    FAntiMaskResponseTime = static_cast<TAntiMaskResponseTime>(b >> 6);
  ReadBit("Map_OQ52MX_TamperRecognition", 0, FTamperRecognition);
  ReadBit("Map_OQ52MX_WallTamper", 1, FWallTamper);
  ReadBit("Map_OQ52MX_PetImmunity", 2, FPetImmunity);
  // 0 is low, 2 is high and any other byte counts as normal. UpdateModule writes the enum number
  // itself, so svt_Low and svt_High have to keep the values 0 and 2 for a saved setting to load
  // again unchanged.
  if (uint8_t b = 0; ReadByte("Map_OQ52MX_PIRSensitivity", b))
    FPIRSensitivity = b == 0 ? TOQ52Sensitivity::svt_Low : b == 2 ? TOQ52Sensitivity::svt_High : TOQ52Sensitivity::svt_Normal;
}

void TOQ52MX::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  WriteBit("Map_OQ52MX_LEDDisplayAlarm", 0, FLEDDisplayAlarm);
  WriteBit("Map_OQ52MX_LEDDisplayTrouble", 2, FLEDDisplayTrouble);
  WriteBit("Map_OQ52MX_LEDDisplayAntiMask", 3, FLEDDisplayAntiMask);
  WriteBit("Map_OQ52MX_AntiMask", 4, FAntiMask);
  // Moves the value back to the top two bits, the reverse of the shift in FillModule: 2 becomes
  // 128 and 3 becomes 192.
  WriteByte("Map_OQ52MX_AntiMaskResponseTime", static_cast<uint8_t>(static_cast<unsigned>(FAntiMaskResponseTime) << 6));
  WriteBit("Map_OQ52MX_TamperRecognition", 0, FTamperRecognition);
  WriteBit("Map_OQ52MX_WallTamper", 1, FWallTamper);
  WriteBit("Map_OQ52MX_PetImmunity", 2, FPetImmunity);
  WriteByte("Map_OQ52MX_PIRSensitivity", static_cast<uint8_t>(FPIRSensitivity));
}

void TOQ52MX::Assign(const netmsg::TPersistent& Source) {
  TPIRModule::Assign(Source);
  const auto* source = dynamic_cast<const TOQ52MX*>(&Source);
  if (!source || source == this) return;
  FLEDDisplayAlarm = source->FLEDDisplayAlarm;
  FLEDDisplayTrouble = source->FLEDDisplayTrouble;
  FLEDDisplayAntiMask = source->FLEDDisplayAntiMask;
  FAntiMask = source->FAntiMask;
  FAntiMaskResponseTime = source->FAntiMaskResponseTime;
  FTamperRecognition = source->FTamperRecognition;
  FWallTamper = source->FWallTamper;
  FPetImmunity = source->FPetImmunity;
  FPIRSensitivity = source->FPIRSensitivity;
}

// ---- TOQ54MX, TOQ54MW ------------------------------------------------------------------------------------

TOQ54MX::TOQ54MX() {
  SetModuleName(u"OQ54MX");
  FDefaultFileName = u"OQ54MXV2R2.dft";
  // Single-edge processing is the starting state and stays until a fill reads the bit or the
  // property is set.
  FEdgeProcessing = TEdgeProcessing::ep_Single;
  AddressList().AddAddressInterval(16, 18, true);
}

// Same meaning as in TPIRModule, set for single, but read from byte 17. Byte 16 bit 0, where
// TPIRModule looks, is the LED switch of this detector.
void TOQ54MX::FillEdgeProcessing() {
  if (bool single = false; ReadBit("Map_OQ54MX_EdgeSingleDual", 3, single))
    FEdgeProcessing = single ? TEdgeProcessing::ep_Single : TEdgeProcessing::ep_Dual;
}

void TOQ54MX::UpdateEdgeProcessing() {
  WriteBit("Map_OQ54MX_EdgeSingleDual", 3, FEdgeProcessing == TEdgeProcessing::ep_Single);
}

// Leaves out the inherited fill and calls FillEdgeProcessing itself, as this is the one TPIRModule
// setting that the layout keeps. A clear pet bit does not mean off: it selects pim54_Sharp.
void TOQ54MX::FillModule() {
  if (!MappedOrFireFill()) return;
  if (bool on = false; ReadBit("Map_OQ54MX_LEDOnOff", 0, on))
    FLEDDisplayOnOff = on ? TOQ54DisplayLed::led54_ON : TOQ54DisplayLed::led54_Off;
  FillEdgeProcessing();
  if (bool on = false; ReadBit("Map_OQ54MX_PETOnSharp", 2, on))
    FPetImmunity = on ? TOQ54PetImmunity::pim54_On : TOQ54PetImmunity::pim54_Sharp;
  if (uint8_t b = 0; ReadByte("Map_OQ54MX_PIRSensitivity", b)) FPIRSensitivity = OQ54SensitivityOf(b);
}

void TOQ54MX::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  WriteBit("Map_OQ54MX_LEDOnOff", 0, FLEDDisplayOnOff == TOQ54DisplayLed::led54_ON);
  UpdateEdgeProcessing();
  WriteBit("Map_OQ54MX_PETOnSharp", 2, FPetImmunity == TOQ54PetImmunity::pim54_On);
  WriteByte("Map_OQ54MX_PIRSensitivity", static_cast<uint8_t>(FPIRSensitivity));
}

// FEdgeProcessing is missing from the list below because it belongs to TPIRModule, whose Assign
// has already copied it.
void TOQ54MX::Assign(const netmsg::TPersistent& Source) {
  TPIRModule::Assign(Source);
  const auto* source = dynamic_cast<const TOQ54MX*>(&Source);
  if (!source || source == this) return;
  FLEDDisplayOnOff = source->FLEDDisplayOnOff;
  FPetImmunity = source->FPetImmunity;
  FPIRSensitivity = source->FPIRSensitivity;
}

TOQ54MW::TOQ54MW() {
  SetModuleName(u"OQ54MW");
  FDefaultFileName = u"OQ54MWV2R2.dft";
  FEdgeProcessing = TEdgeProcessing::ep_Single;
  AddressList().AddAddressInterval(16, 18, true);
}

// Bit 0 of byte 18 holds the edge choice here; in TOQ54MX byte 18 is the PIR sensitivity. The two
// detectors therefore need separate keys despite their similar settings.
void TOQ54MW::FillEdgeProcessing() {
  if (bool single = false; ReadBit("Map_OQ54MW_EdgeSingleDual", 0, single))
    FEdgeProcessing = single ? TEdgeProcessing::ep_Single : TEdgeProcessing::ep_Dual;
}

void TOQ54MW::UpdateEdgeProcessing() {
  WriteBit("Map_OQ54MW_EdgeSingleDual", 0, FEdgeProcessing == TEdgeProcessing::ep_Single);
}

// Lens option and SeeTrue share byte 20 as bits 0 and 1, each a choice between two named states
// and not a plain switch. Both sensitivities pass through OQ54SensitivityOf, so a stored 2 loads
// as svt54_Normal.
void TOQ54MW::FillModule() {
  if (!MappedOrFireFill()) return;
  if (bool pet = false; ReadBit("Map_OQ54MW_LensOption", 0, pet))
    FLensOption = pet ? TOQ54LensOption::lens54_pet : TOQ54LensOption::lens54_seeTrue;
  if (bool soft = false; ReadBit("Map_OQ54MW_SeeTrue", 1, soft))
    FSeeTrue = soft ? TOQ54SeeTrue::see54_soft : TOQ54SeeTrue::see54_strike;
  if (bool on = false; ReadBit("Map_OQ54MW_LEDOnOff", 0, on))
    FLEDDisplayOnOff = on ? TOQ54DisplayLed::led54_ON : TOQ54DisplayLed::led54_Off;
  FillEdgeProcessing();
  if (uint8_t b = 0; ReadByte("Map_OQ54MW_MWSensitivity", b)) FMWSensitivity = OQ54SensitivityOf(b);
  if (uint8_t b = 0; ReadByte("Map_OQ54MW_PIRSensitivity", b)) FPIRSensitivity = OQ54SensitivityOf(b);
}

// Each comparison names the state that a set bit stands for in FillModule: pet lens, soft and LED
// on. The other state is written as a clear bit.
void TOQ54MW::UpdateModule() {
  if (!MappedOrFireUpdate()) return;
  WriteBit("Map_OQ54MW_LensOption", 0, FLensOption == TOQ54LensOption::lens54_pet);
  WriteBit("Map_OQ54MW_SeeTrue", 1, FSeeTrue == TOQ54SeeTrue::see54_soft);
  WriteBit("Map_OQ54MW_LEDOnOff", 0, FLEDDisplayOnOff == TOQ54DisplayLed::led54_ON);
  UpdateEdgeProcessing();
  WriteByte("Map_OQ54MW_MWSensitivity", static_cast<uint8_t>(FMWSensitivity));
  WriteByte("Map_OQ54MW_PIRSensitivity", static_cast<uint8_t>(FPIRSensitivity));
}

void TOQ54MW::Assign(const netmsg::TPersistent& Source) {
  TPIRModule::Assign(Source);
  const auto* source = dynamic_cast<const TOQ54MW*>(&Source);
  if (!source || source == this) return;
  FLEDDisplayOnOff = source->FLEDDisplayOnOff;
  FLensOption = source->FLensOption;
  FSeeTrue = source->FSeeTrue;
  FMWSensitivity = source->FMWSensitivity;
  FPIRSensitivity = source->FPIRSensitivity;
}

// ---- Registration ---------------------------------------------------------------------------------------

void RegisterPIRModules() {
  ModuleFactories().CreatePIRModule = &TBasePIRModule::CreatePIRModule;
  for (const netmsg::TClassInfo* info :
       {&TBasePIRModule::StaticClassInfo(), &TPIRModule::StaticClassInfo(), &TPIRKRNModule::StaticClassInfo(),
        &TKRN38::StaticClassInfo(), &TKRN854::StaticClassInfo(), &TKRN39::StaticClassInfo(),
        &TKRN861::StaticClassInfo(), &TQMI39_V2::StaticClassInfo(), &TKRN40::StaticClassInfo(),
        &TKRN868::StaticClassInfo(), &TKF36::StaticClassInfo(), &TKF819::StaticClassInfo(),
        &TKF812::StaticClassInfo(), &TOQX55::StaticClassInfo(), &TOQ52MX::StaticClassInfo(),
        &TOQ54MX::StaticClassInfo(), &TOQ54MW::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // The result is dropped on purpose: the call builds the static table now, so the first module to
  // read or write a setting finds it ready.
  PIRModuleMapTable();
}

}  // namespace panel
