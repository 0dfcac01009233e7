/*
 * Moves the settings and labels of the KVU-J49 keypads and of TJ49C between typed fields and the
 * module's EEPROM image, finding each place by a text map key. AfterCreation comes first: it sizes
 * the partition and zone arrays, builds the label holder and sets the address list. FillModule
 * then reads the image into the fields and UpdateModule writes them back; a newer class runs its
 * parent's step and adds its own rows. The labels live in a separate holder whose lists report
 * their changes to it. Default texts pass through the same lists as the keypad's own, so the
 * defaults have to be loaded first.
 */
#include "panel/modules/keypads/kvuj49_keypads.h"

#include "foundation/helpers.h"

#include <exception>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TKVUJ49)
HRVS_DEFINE_CREATED_CLASS(TKVUJ49_V1_30)
HRVS_DEFINE_CREATED_CLASS(TKVUJ49_V1_40)
HRVS_DEFINE_CREATED_CLASS(TKVUJ49_V2_20)
HRVS_DEFINE_CREATED_CLASS(TKVUJ49_V3_00)
HRVS_DEFINE_CREATED_CLASS(TJ49C)
NX_DEFINE_CLASS(TKVUJ49_Messages)
NX_DEFINE_CLASS(TKVUJ49_V2_20_Messages)
NX_DEFINE_CLASS(TKVUJ49_V3_00_Messages)
NX_DEFINE_CLASS(TSpecialEventObject)
HRVS_OPTION_LIST_DEFINE(TSpecialEventList, TSpecialEventObject, )

// ---- Greek LCD text ------------------------------------------------------------------------------

namespace {

// Code page 1253 capitals of the LCD bytes 187 to 209.
constexpr uint8_t kGreekCapitals[] = {193, 195, 196, 168, 198, 199, 200, 201, 203, 207, 211, 212,
                                      213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223};

// The second table: LCD byte 128 + k gives entry k (0: none, a space).
constexpr uint8_t kGreekCapitals2[32] = {193, 0,   194, 195, 196, 197, 0,   198, 199, 0,   200,
                                         201, 0,   0,   202, 203, 204, 205, 206, 207, 0,   208,
                                         209, 211, 212, 213, 0,   0,   214, 215, 216, 217};

}  // namespace

// Turns one LCD byte into a code page 1253 character by ranges. With Flag false, 161 gives 65
// ('A'), 187 gives the first table's entry 193 and 210 gives '0'. Flag true blanks 187 to 209 and
// opens 128 to 159 through the second table instead.
char KeypadLcdByteToGreek(uint8_t B, bool Flag) {
  // The space is the fallback: bytes 0 to 127, 160 and 247 to 255 match no range below in either
  // mode.
  uint8_t c = 32;
  // The offsets keep each run in ASCII order: 186 gives 90 ('Z'), 234 gives 47 ('/') and 240 gives
  // 63 ('?'). The ranges do not overlap, so one byte matches at most one test. A zero entry in the
  // second table fails the last test and stays a space.
  if (B >= 161 && B <= 186) c = static_cast<uint8_t>(B - 96);
  else if (B >= 187 && B <= 209) c = Flag ? 32 : kGreekCapitals[B - 187];
  else if (B >= 210 && B <= 219) c = static_cast<uint8_t>('0' + (B - 210));
  else if (B >= 220 && B <= 234) c = static_cast<uint8_t>(33 + (B - 220));
  else if (B >= 235 && B <= 240) c = static_cast<uint8_t>(58 + (B - 235));
  else if (B >= 241 && B <= 246) c = static_cast<uint8_t>(91 + (B - 241));
  else if (Flag && B >= 128 && B <= 159 && kGreekCapitals2[B - 128] != 0) c = kGreekCapitals2[B - 128];
  // Codes above 127 turn negative where char is signed, so a caller that compares them has to cast
  // back to uint8_t first, as ReadLanguageNames does.
  return static_cast<char>(c);
}

// ---- Label holders -------------------------------------------------------------------------------

TKVUJ49_Messages::TKVUJ49_Messages(bool Fill)
    : FZoneMessages(std::make_unique<TModuleZoneMessageList>()),
      FUserMessages(std::make_unique<TModuleUserMessageList>()),
      FExtraMessages(std::make_unique<TModuleExtraMessageList>()) {
  // The lists are hooked before they are filled. Hook captures this, so the holder must stay at
  // its address while its lists are in use.
  Hook(*FZoneMessages);
  Hook(*FUserMessages);
  Hook(*FExtraMessages);
  // A derived holder passes false to add its own counts; filling in both places would add 96 and
  // then another 192 zone messages to the same list.
  if (!Fill) return;
  FZoneMessages->AddMessages(96);
  FUserMessages->AddMessages(999);
  FExtraMessages->AddMessages(194);
}

TKVUJ49_Messages::~TKVUJ49_Messages() = default;

// Routes a list's change notice to HandleChildChanged, so that a change in a label list counts as
// a change of the holder.
void TKVUJ49_Messages::Hook(foundation::THalvionObjectList& List) {
  List.OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

void TKVUJ49_Messages::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  // Another kind of source stops after the common part, and a holder copied onto itself is left
  // alone. The lists are assigned through their pointers, so both holders keep their own list
  // objects.
  const auto* source = dynamic_cast<const TKVUJ49_Messages*>(&Source);
  if (!source || source == this) return;
  FZoneMessages->Assign(*source->FZoneMessages);
  FUserMessages->Assign(*source->FUserMessages);
  FExtraMessages->Assign(*source->FExtraMessages);
}

// Has the parent build its three lists empty and fills them here with this generation's counts:
// 192 zone messages where the parent would add 96, and 4 extra messages where it would add 194.
TKVUJ49_V2_20_Messages::TKVUJ49_V2_20_Messages(bool Fill)
    : TKVUJ49_Messages(false),
      FAreaMessages(std::make_unique<TModuleAreaMessageList>()),
      FAccesLevelMessages(std::make_unique<TModuleExtraMessageList>()),
      FScheduleMessages(std::make_unique<TModuleExtraMessageList>()),
      FDoorMessages(std::make_unique<TModuleDoorMessageList>()),
      FKeyMessages(std::make_unique<TModuleKeyMessageList>()),
      FKeySwitchMessages(std::make_unique<TModuleKswMessageList>()),
      FToneMessages(std::make_unique<TModuleExtraMessageList>()),
      FSpecialEventMessages(std::make_unique<TModuleExtraMessageList>()),
      FSpecialEventLabelMessages(std::make_unique<TModuleExtraMessageList>()),
      FImageMessages(std::make_unique<TModuleExtraMessageList>()) {
  const std::pair<TModuleMessageList*, int> lists[] = {
      {&ZoneMessages(), 192},          {&UserMessages(), 999},           {&ExtraMessages(), 4},
      {FAreaMessages.get(), 8},        {FAccesLevelMessages.get(), 15},  {FScheduleMessages.get(), 15},
      {FDoorMessages.get(), 32},       {FKeyMessages.get(), 32},         {FKeySwitchMessages.get(), 32},
      {FToneMessages.get(), 15},       {FSpecialEventMessages.get(), 24}, {FSpecialEventLabelMessages.get(), 8},
      {FImageMessages.get(), 8}};
  // Entries 0 to 2 are the parent's lists, which its constructor has already hooked. The loop
  // starts at 3, so those three must stay in front when a list is added to the table.
  for (size_t k = 3; k < std::size(lists); ++k) Hook(*lists[k].first);
  if (!Fill) return;
  for (const auto& [list, count] : lists) list->AddMessages(count);
}

TKVUJ49_V2_20_Messages::~TKVUJ49_V2_20_Messages() = default;

void TKVUJ49_V2_20_Messages::Assign(const netmsg::TPersistent& Source) {
  TKVUJ49_Messages::Assign(Source);
  const auto* source = dynamic_cast<const TKVUJ49_V2_20_Messages*>(&Source);
  if (!source || source == this) return;
  FAreaMessages->Assign(*source->FAreaMessages);
  FAccesLevelMessages->Assign(*source->FAccesLevelMessages);
  FScheduleMessages->Assign(*source->FScheduleMessages);
  FDoorMessages->Assign(*source->FDoorMessages);
  FKeyMessages->Assign(*source->FKeyMessages);
  FKeySwitchMessages->Assign(*source->FKeySwitchMessages);
  FToneMessages->Assign(*source->FToneMessages);
  FSpecialEventMessages->Assign(*source->FSpecialEventMessages);
  FSpecialEventLabelMessages->Assign(*source->FSpecialEventLabelMessages);
  FImageMessages->Assign(*source->FImageMessages);
}

// Passes true so that the V2_20 lists get their own counts before the two module lists are added.
TKVUJ49_V3_00_Messages::TKVUJ49_V3_00_Messages()
    : TKVUJ49_V2_20_Messages(true),
      FModuleLocationMessages(std::make_unique<TModuleExtraMessageList>()),
      FModuleMessages(std::make_unique<TModuleExtraMessageList>()) {
  Hook(*FModuleLocationMessages);
  Hook(*FModuleMessages);
  FModuleLocationMessages->AddMessages(1024);
  FModuleMessages->AddMessages(1024);
}

TKVUJ49_V3_00_Messages::~TKVUJ49_V3_00_Messages() = default;

void TKVUJ49_V3_00_Messages::Assign(const netmsg::TPersistent& Source) {
  TKVUJ49_V2_20_Messages::Assign(Source);
  const auto* source = dynamic_cast<const TKVUJ49_V3_00_Messages*>(&Source);
  if (!source || source == this) return;
  FModuleLocationMessages->Assign(*source->FModuleLocationMessages);
  FModuleMessages->Assign(*source->FModuleMessages);
}

// ---- Special events ------------------------------------------------------------------------------

void TSpecialEventObject::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TSpecialEventObject*>(&Source);
  if (!source || source == this) return;
  FEventEnabled = source->FEventEnabled;
  FEventImage = source->FEventImage;
  FEventSong = source->FEventSong;
  FEventDate = source->FEventDate;
}

// ---- TKVUJ49 -------------------------------------------------------------------------------------

TKVUJ49::TKVUJ49()
    : FEnableChime1(std::make_unique<TIntervalSchedule>(this)),
      FEnableChime2(std::make_unique<TIntervalSchedule>(this)) {
  FDefaultFileName = u"KVU-J49_45_10_1_00_English_000_Default.dft";
  SetModuleName(u"KVU-J49");
  SetModuleInputCount(1);
}

TKVUJ49::~TKVUJ49() = default;

// An index outside the array gives an empty string, the same answer as for a name that could not
// be read.
std::string TKVUJ49::LanguageArray(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FLanguageArray.size())) return {};
  return FLanguageArray[static_cast<size_t>(Index)];
}

// Turns the stored number into a position among the keypad's languages, counted from 1; 0 means no
// valid choice. With three languages a stored 6 gives 2, a stored 4 gives 0, and a stored 8 would
// give 4, which is past the count and so becomes 0.
uint8_t TKVUJ49::LanguageNo() const {
  // The subtraction is done in int, so a stored value below 4 goes negative and is caught by the
  // next test; in an unsigned byte it would wrap to a large number.
  const int number = static_cast<int>(FLanguageNo) - 4;
  if (number <= 0 || number > FLanguageNbr) return 0;
  return static_cast<uint8_t>(number);
}

// Copies the schedule into the one the keypad owns, so the caller keeps Value. Null and the
// keypad's own schedule change nothing.
void TKVUJ49::SetEnableChime2(const TIntervalSchedule* Value) {
  if (!Value || Value == FEnableChime2.get()) return;
  FEnableChime2->Assign(*Value);
  // Schedule 2 goes into the image at once, through this firmware's own writer.
  WriteEnableChime2();
  PropertyChanged();
}

void TKVUJ49::SetLCDCharSet(uint8_t Value) {
  StoreOption(FLCDCharSet, Value);
  // Runs whether or not StoreOption met a new value, so setting the same character set again loads
  // its map again for this panel.
  LoadCharsetMapOf(FLCDCharSet, static_cast<uint16_t>(PanelID()));
}

void TKVUJ49::InitKeypadSizes() {
  fNbrPartitions = 8;
  fNbrZones = 96;
  // resize keeps the flags already there and adds new ones as false, so a repeated call with the
  // same counts loses nothing.
  FPartition_Enabled.resize(static_cast<size_t>(fNbrPartitions), false);
  FZoneChime.resize(static_cast<size_t>(fNbrZones), false);
}

// Does what the constructor cannot: InitKeypadSizes and CreateMessages are replaced by later
// classes, and a virtual call during construction would stop at this class's version. Later
// overrides call this first and then adjust the result.
void TKVUJ49::AfterCreation() {
  TKeypadModule::AfterCreation();
  InitKeypadSizes();
  CreateMessages();
  // Clearing first makes the interval replace the addresses the base class may have set; without
  // it the two sets would add up.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 223, true);
}

void TKVUJ49::CreateMessages() { FMessages = std::make_unique<TKVUJ49_Messages>(this); }

void TKVUJ49::Assign(const netmsg::TPersistent& Source) {
  TKeypadModule::Assign(Source);
  const auto* source = dynamic_cast<const TKVUJ49*>(&Source);
  if (!source || source == this) return;
  // A vector assignment takes the source's length along with its flags, so the arrays may change
  // size here.
  FPartition_Enabled = source->FPartition_Enabled;
  FLanguageArray = source->FLanguageArray;
  FZoneChime = source->FZoneChime;
  EepromManager().Assign(source->EepromManager());
  FDisplayCodeEntry = source->FDisplayCodeEntry;
  FDisplayExitDelay = source->FDisplayExitDelay;
  FDisplayEntryDelay = source->FDisplayEntryDelay;
  FConfidentialMode = source->FConfidentialMode;
  FPressBtnForNormalMode = source->FPressBtnForNormalMode;
  FBeepOnExitDelay = source->FBeepOnExitDelay;
  FKeypadTamper = source->FKeypadTamper;
  FChimeAlwaysActivated = source->FChimeAlwaysActivated;
  FChimeFollowSchedule = source->FChimeFollowSchedule;
  FChimeOnOpening = source->FChimeOnOpening;
  FChimeOnClosing = source->FChimeOnClosing;
  FSystemTroubleWarning = source->FSystemTroubleWarning;
  FCommunicatorTroubleWarning = source->FCommunicatorTroubleWarning;
  FModulesTroubleWarning = source->FModulesTroubleWarning;
  FZoneTroubleWarning = source->FZoneTroubleWarning;
  FContrastSetting = source->FContrastSetting;
  FBackLightSetting = source->FBackLightSetting;
  FVolume = source->FVolume;
  FConfidentialModeTimer = source->FConfidentialModeTimer;
  FTimeFormat = source->FTimeFormat;
  FDateDisplayOption = source->FDateDisplayOption;
  FLanguageNo = source->FLanguageNo;
  FLanguageNbr = source->FLanguageNbr;
  // The schedules are assigned by content, so each keypad goes on owning its own schedule objects.
  FEnableChime1->Assign(*source->FEnableChime1);
  FEnableChime2->Assign(*source->FEnableChime2);
  // The field is set directly and not through SetLCDCharSet, so this line loads no character map.
  FLCDCharSet = source->FLCDCharSet;
}

// Reads the language names, 16 LCD bytes each. All names are cleared first, so a missing map row
// leaves them empty, and a short read keeps the names before it and leaves the rest empty.
void TKVUJ49::ReadLanguageNames() {
  for (std::string& name : FLanguageArray) name.clear();
  // The row's address is the table's start: name k is the 16 bytes from item 16k + 1.
  const std::string map = MapValue("Map_KVU_J49_LanguagesNamesAddress");
  if (map.empty()) return;
  TValuesArray bytes(16, 0);
  for (size_t k = 0; k < FLanguageArray.size(); ++k) {
    // Items count from 1: k = 0 reads items 1 to 16 and k = 2 items 33 to 48.
    if (EepromManager().GetEEpromMapByte(map, bytes, static_cast<int32_t>(16 * k + 1), false) < 16) return;
    // A first byte of 133 gets a fixed name; the conversion below, with its flag false, would turn
    // that byte into a space.
    if (bytes[0] == 133) {
      FLanguageArray[k] = "GREEK";
      continue;
    }
    foundation::AnsiString text;
    for (uint8_t b : bytes) {
      const char c = KeypadLcdByteToGreek(b, false);
      text.push_back(static_cast<uint8_t>(c) < 32 ? ' ' : c);
    }
    // KeypadLcdByteToGreek yields code page 1253 codes, so the text is decoded with that page
    // whatever the system uses. Padding blanks are not trimmed here.
    FLanguageArray[k] = foundation::AnsiToUnicodeCP(text, 1253);
  }
}

void TKVUJ49::FillModule() {
  if (!StartFill()) return;
  // LanguageNo() measures the stored number against this count, so it gives a meaningful position
  // only after this call and ReadLanguageNo.
  ReadLanguageNbr();
  ReadLanguageNames();
  ReadPartition_Enabled();
  ReadZoneChime();
  ReadConfidentialMode();
  ReadDisplayCodeEntry();
  ReadDisplayEntryDelay();
  ReadDisplayExitDelay();
  ReadBeepOnExitDelay();
  ReadKeypadTamper();
  ReadPressBtnForNormalMode();
  ReadChimeAlwaysActivated();
  ReadChimeFollowSchedule();
  ReadChimeOnClosing();
  ReadChimeOnOpening();
  ReadBackLightSetting();
  ReadContrastSetting();
  ReadVolume();
  ReadCommunicatorTroubleWarning();
  ReadModulesTroubleWarning();
  ReadSystemTroubleWarning();
  ReadZoneTroubleWarning();
  ReadConfidentialModeTimer();
  ReadTimeFormat();
  ReadDateDisplayOption();
  ReadLanguageNo();
  ReadEnableChime1();
  ReadEnableChime2();
  // Must come before ReadMessages: it reads the default texts into the live lists and copies them
  // to the defaults. In the other order the default texts would replace the keypad's own labels.
  LoadDefaultMessages();
  ReadMessages();
}

// Writes back what FillModule read, except the language count and names, which have no write here.
void TKVUJ49::UpdateModule() {
  if (!StartUpdate()) return;
  WritePartition_Enabled();
  WriteZoneChime();
  WriteConfidentialMode();
  WriteDisplayCodeEntry();
  WriteDisplayEntryDelay();
  WriteDisplayExitDelay();
  WriteBeepOnExitDelay();
  WriteKeypadTamper();
  WritePressBtnForNormalMode();
  WriteChimeAlwaysActivated();
  WriteChimeFollowSchedule();
  WriteChimeOnClosing();
  WriteChimeOnOpening();
  WriteBackLightSetting();
  WriteContrastSetting();
  WriteVolume();
  WriteCommunicatorTroubleWarning();
  WriteModulesTroubleWarning();
  WriteSystemTroubleWarning();
  WriteZoneTroubleWarning();
  WriteConfidentialModeTimer();
  WriteTimeFormat();
  WriteDateDisplayOption();
  WriteLanguageNo();
  WriteEnableChime1();
  WriteEnableChime2();
  WriteMessages();
}

void TKVUJ49::ReadMessages() {
  ReadZoneMessages();
  ReadUserMessages();
  ReadExtraMessages();
}

void TKVUJ49::WriteMessages() {
  WriteZoneMessages();
  WriteUserMessages();
  WriteExtraMessages();
}

// Lets ReadDefaultImage run the label readers, then records the texts they left in the lists as
// the defaults. When it reports failure, the defaults stay as they were.
void TKVUJ49::LoadDefaultMessages() {
  if (!FMessages) return;
  if (ReadDefaultImage([this] {
        ReadZoneMessages();
        ReadUserMessages();
        ReadExtraMessages();
      }))
    CopyTextsToDefaults({&FMessages->ZoneMessages(), &FMessages->UserMessages(), &FMessages->ExtraMessages()});
}

// The holder is built in AfterCreation, so the null test covers a call made before that. The 16 is
// the length of a label in characters.
void TKVUJ49::ReadZoneMessages() {
  if (FMessages) ReadLabels(FMessages->ZoneMessages(), "Map_KVU_J49_ZoneMessages", 16);
}
void TKVUJ49::ReadUserMessages() {
  if (FMessages) ReadLabels(FMessages->UserMessages(), "Map_KVU_J49_UserMessages", 16);
}
void TKVUJ49::ReadExtraMessages() {
  if (FMessages) ReadLabels(FMessages->ExtraMessages(), "Map_KVU_J49_ExtraMessages", 16);
}
void TKVUJ49::WriteZoneMessages() {
  if (FMessages) WriteLabels(FMessages->ZoneMessages(), "Map_KVU_J49_ZoneMessages", 16);
}
void TKVUJ49::WriteUserMessages() {
  if (FMessages) WriteLabels(FMessages->UserMessages(), "Map_KVU_J49_UserMessages", 16);
}
void TKVUJ49::WriteExtraMessages() {
  if (FMessages) WriteLabels(FMessages->ExtraMessages(), "Map_KVU_J49_ExtraMessages", 16);
}

// ---- TKVUJ49_V1_30 -------------------------------------------------------------------------------

void TKVUJ49_V1_30::ReadV1_30Options() {
  // TKVUJ49_V2_20 replaces this set with a shorter one, so an option added here is not read there
  // unless its version gets the call as well.
  ReadNeedCodeToViewPlans();
  ReadAutoSwitchGrid();
  ReadAutoDimBackLight();
}

void TKVUJ49_V1_30::WriteV1_30Options() {
  WriteNeedCodeToViewPlans();
  WriteAutoSwitchGrid();
  WriteAutoDimBackLight();
}

void TKVUJ49_V1_30::Assign(const netmsg::TPersistent& Source) {
  TKVUJ49::Assign(Source);
  const auto* source = dynamic_cast<const TKVUJ49_V1_30*>(&Source);
  if (!source || source == this) return;
  FNeedCodeToViewPlans = source->FNeedCodeToViewPlans;
  FAutoDimBackLight = source->FAutoDimBackLight;
  FAutoSwitchGrid = source->FAutoSwitchGrid;
}

void TKVUJ49_V1_30::FillModule() {
  TKVUJ49::FillModule();
  // The parent's FillModule returns no result, even when StartFill stopped it, so this class
  // decides by the flag whether to read its own rows.
  if (UseInternalMapping) ReadV1_30Options();
}

void TKVUJ49_V1_30::UpdateModule() {
  TKVUJ49::UpdateModule();
  if (UseInternalMapping) WriteV1_30Options();
}

// ---- TKVUJ49_V1_40 -------------------------------------------------------------------------------

TKVUJ49_V1_40::TKVUJ49_V1_40() : FSpecialEventList(std::make_unique<TSpecialEventList>()) {
  // A change in the event list is reported as a change of the keypad's child. The keypad owns the
  // list, so the captured pointer lives as long as the list does.
  FSpecialEventList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  // Runs after the TKVUJ49 constructor and so replaces the file name set there.
  FDefaultFileName = u"KVU-J49_45_10_1_40_English_000_Default.dft";
}

TKVUJ49_V1_40::~TKVUJ49_V1_40() = default;

void TKVUJ49_V1_40::CreateSpecialEvents() {
  // Creates eight events. The event readers and writers below run up to Count(), so they do
  // nothing while the list is still empty.
  FSpecialEventList->CreateItems(&TSpecialEventObject::StaticClassInfo(), 8);
}

void TKVUJ49_V1_40::AfterCreation() {
  TKVUJ49_V1_30::AfterCreation();
  CreateSpecialEvents();
  // Replaces the 16 to 223 of TKVUJ49 with two intervals that leave out 176 to 191.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 175, true);
  AddressList().AddAddressInterval(192, 223, true);
}

void TKVUJ49_V1_40::Assign(const netmsg::TPersistent& Source) {
  TKVUJ49_V1_30::Assign(Source);
  const auto* source = dynamic_cast<const TKVUJ49_V1_40*>(&Source);
  if (!source || source == this) return;
  FInputType = source->FInputType;
  FOutsideTemp = source->FOutsideTemp;
  FInsideTemp = source->FInsideTemp;
  FAreaStatusScreen = source->FAreaStatusScreen;
  FTemperatureUnit = source->FTemperatureUnit;
  FCalibrateOutside = source->FCalibrateOutside;
  FCalibrateInside = source->FCalibrateInside;
  FAlarm1ClockEnable = source->FAlarm1ClockEnable;
  FAlarm2ClockEnable = source->FAlarm2ClockEnable;
  FAlarmsClockActive = source->FAlarmsClockActive;
  FAlarmClock1Time = source->FAlarmClock1Time;
  FAlarmClock2Time = source->FAlarmClock2Time;
  FAlarmClockSong = source->FAlarmClockSong;
  FAlarmClock2Days = source->FAlarmClock2Days;
  FChimeSong = source->FChimeSong;
  FExitDelaySong = source->FExitDelaySong;
  FEntryDelaySong = source->FEntryDelaySong;
  FAlarmSong = source->FAlarmSong;
  FFireAlarmSong = source->FFireAlarmSong;
  FSpecialEventList->Assign(*source->FSpecialEventList);
}

void TKVUJ49_V1_40::FillModule() {
  TKVUJ49_V1_30::FillModule();
  if (!UseInternalMapping) return;
  ReadInputType();
  ReadInsideTemp();
  ReadAreaStatusScreen();
  ReadOutsideTemp();
  ReadTemperatureUnit();
  ReadCalibrateInside();
  ReadCalibrateOutside();
  ReadAlarm1ClockEnable();
  ReadAlarm2ClockEnable();
  ReadAlarmsClockActive();
  ReadAlarmClock1Time();
  ReadAlarmClock2Time();
  ReadAlarmClock2Days();
  ReadAlarmClockSong();
  ReadChimeSong();
  ReadExitDelaySong();
  ReadEntryDelaySong();
  ReadAlarmSong();
  ReadFireAlarmSong();
  ReadEventEnabled();
  ReadEventSong();
  ReadEventImage();
  ReadEventDate();
}

void TKVUJ49_V1_40::UpdateModule() {
  TKVUJ49_V1_30::UpdateModule();
  if (!UseInternalMapping) return;
  WriteInputType();
  WriteInsideTemp();
  WriteAreaStatusScreen();
  WriteOutsideTemp();
  WriteTemperatureUnit();
  WriteCalibrateInside();
  WriteCalibrateOutside();
  WriteAlarm1ClockEnable();
  WriteAlarm2ClockEnable();
  WriteAlarmsClockActive();
  WriteAlarmClock1Time();
  WriteAlarmClock2Time();
  WriteAlarmClock2Days();
  WriteAlarmClockSong();
  WriteChimeSong();
  WriteExitDelaySong();
  WriteEntryDelaySong();
  WriteAlarmSong();
  WriteFireAlarmSong();
  WriteEventEnabled();
  WriteEventSong();
  WriteEventImage();
  WriteEventDate();
}

// Takes hour and minute as plain numbers, 7 and 30 for 7:30; ReadBcdTime in TKVUJ49_V2_20 handles
// the packed form. With fewer than two values the field keeps its time.
void TKVUJ49_V1_40::ReadClockTime(std::string_view Key, platform::DateTime& Field) {
  TValuesArray values;
  if (ReadField(Key, values) < 2 || values.size() < 2) return;
  Field = EncodeKeypadTime(values[0], values[1]);
}

// Just the hour and the minute are stored, so seconds and any date part of Value do not survive a
// write and a read.
void TKVUJ49_V1_40::WriteClockTime(std::string_view Key, platform::DateTime Value) {
  WriteField(Key, TValuesArray{GetHourOfTime(Value), GetMinuteOfTime(Value)});
}

// One byte holds the whole set of days. When it cannot be read, the field keeps its days and does
// not become an empty set.
void TKVUJ49_V1_40::ReadWeekDays(std::string_view Key, TSetWeekDays& Field) {
  uint8_t days = 0;
  if (ReadByteValue(Key, days)) Field = ByteToWeekDays(days);
}

namespace {
// The number becomes part of the key: prefix P and event 3 give "P3". The byte and date rows
// further down use one key and an item number instead.
std::string EventKey(std::string_view Prefix, size_t N) { return std::string(Prefix) + std::to_string(N); }
}  // namespace

// Reads one key per event and takes bit n - 1 of the byte found there: event 1 tests bit 0 and
// event 8 bit 7. The first key that cannot be read ends the loop, and the events from there on
// keep their flags.
void TKVUJ49_V1_40::ReadEventsEnabled(std::string_view Prefix) {
  for (int n = 1; n <= FSpecialEventList->Count(); ++n) {
    uint8_t value = 0;
    if (!ReadByteValue(EventKey(Prefix, static_cast<size_t>(n)), value)) return;
    // Keys count from 1 and the list from 0, hence n - 1; an absent item is passed over.
    if (TSpecialEventObject* event = FSpecialEventList->GetItem(n - 1))
      event->FEventEnabled = foundation::IsBitSet(value, static_cast<uint32_t>(n - 1));
  }
}

// An absent item is skipped and the loop goes on; the result of a write is not looked at, while
// the reader stops at its first failed row.
void TKVUJ49_V1_40::WriteEventsEnabled(std::string_view Prefix) {
  for (int n = 1; n <= FSpecialEventList->Count(); ++n)
    if (const TSpecialEventObject* event = FSpecialEventList->GetItem(n - 1))
      WriteFlag(EventKey(Prefix, static_cast<size_t>(n)), event->FEventEnabled);
}

// Reads one byte per event into the member that Field points to, so one loop serves any byte field
// of an event. The key stays the same and n picks the item, counted from 1.
void TKVUJ49_V1_40::ReadEventBytes(std::string_view Key, uint8_t TSpecialEventObject::*Field) {
  TValuesArray values;
  for (int n = 1; n <= FSpecialEventList->Count(); ++n) {
    // The array is reused from one event to the next, so the returned count is tested too; a row
    // that fails must not pass on the previous event's byte.
    if (ReadField(Key, values, n) == 0 || values.empty()) return;
    if (TSpecialEventObject* event = FSpecialEventList->GetItem(n - 1)) event->*Field = values[0];
  }
}

// Writes event n to item n, the place where ReadEventBytes looks for it.
void TKVUJ49_V1_40::WriteEventBytes(std::string_view Key, uint8_t TSpecialEventObject::*Field) {
  for (int n = 1; n <= FSpecialEventList->Count(); ++n)
    if (const TSpecialEventObject* event = FSpecialEventList->GetItem(n - 1))
      WriteField(Key, TValuesArray{event->*Field}, n);
}

// A date is four bytes: the hundreds of the year, the rest of the year, the month and the day. 20,
// 24, 12, 25 gives 25 December 2024. A short row ends the loop and leaves the dates from there on
// unchanged.
void TKVUJ49_V1_40::ReadEventDates(std::string_view Key, bool RaiseZeros) {
  TValuesArray values;
  for (int n = 1; n <= FSpecialEventList->Count(); ++n) {
    if (ReadField(Key, values, n) < 4 || values.size() < 4) return;
    uint32_t year = values[1], month = values[2], day = values[3];
    // Raises zeros so that a valid date can be built: 20, 0, 0, 0 is read as 1 January 2001,
    // because the year within the century is raised too. The hundreds byte is used as it stands.
    if (RaiseZeros) {
      year = std::max<uint32_t>(year, 1);
      month = std::max<uint32_t>(month, 1);
      day = std::max<uint32_t>(day, 1);
    }
    if (TSpecialEventObject* event = FSpecialEventList->GetItem(n - 1))
      event->FEventDate = EncodeKeypadDate(values[0] * 100u + year, month, day);
  }
}

void TKVUJ49_V1_40::WriteEventDates(std::string_view Key) {
  for (int n = 1; n <= FSpecialEventList->Count(); ++n) {
    const TSpecialEventObject* event = FSpecialEventList->GetItem(n - 1);
    if (!event) continue;
    // Splits the date in the order ReadEventDates expects, so 2024 is stored as 20 and 24. The
    // time of day is dropped.
    const platform::DateTimeParts date = platform::DecodeDateTime(event->FEventDate);
    WriteField(Key,
               TValuesArray{static_cast<uint8_t>(date.year / 100), static_cast<uint8_t>(date.year % 100),
                            static_cast<uint8_t>(date.month), static_cast<uint8_t>(date.day)},
               n);
  }
}

// ---- TKVUJ49_V2_20 -------------------------------------------------------------------------------

TKVUJ49_V2_20::~TKVUJ49_V2_20() = default;

// Has 192 zones where TKVUJ49 has 96. It replaces the parent's version without calling it, so both
// arrays have to be sized here.
void TKVUJ49_V2_20::InitKeypadSizes() {
  fNbrPartitions = 8;
  fNbrZones = 192;
  FPartition_Enabled.resize(static_cast<size_t>(fNbrPartitions), false);
  FZoneChime.resize(static_cast<size_t>(fNbrZones), false);
}

void TKVUJ49_V2_20::ReadPartition_Enabled() {
  // The flags lie in two rows, partitions 1 to 8 and those from 9 on. With the 8 partitions of
  // this class the second range is empty; with 32 it would cover flags 8 to 31. It is tried only
  // when the first row succeeded.
  if (ReadBitmap("Map_KVU_J49_V2_20_Partitions_Enabled", FPartition_Enabled, 0, 8))
    ReadBitmap("Map_KVU_J49_V2_20_Partitions_EnabledEx", FPartition_Enabled, 8, FPartition_Enabled.size());
}

void TKVUJ49_V2_20::WritePartition_Enabled() {
  // Uses the same split at 8 as the reader; a failed first row leaves the second untouched.
  if (WriteBitmap("Map_KVU_J49_V2_20_Partitions_Enabled", FPartition_Enabled, 0, 8))
    WriteBitmap("Map_KVU_J49_V2_20_Partitions_EnabledEx", FPartition_Enabled, 8, FPartition_Enabled.size());
}

void TKVUJ49_V2_20::ReadV1_30Options() {
  // The FillModule of TKVUJ49_V1_30 calls this in place of its own set, so the auto dim row is not
  // read on that path. This class reads a dim delay and a dim intensity in its own FillModule.
  ReadNeedCodeToViewPlans();
  ReadAutoSwitchGrid();
}

void TKVUJ49_V2_20::WriteV1_30Options() {
  WriteNeedCodeToViewPlans();
  WriteAutoSwitchGrid();
}

namespace {
// A BCD byte's two digits as a decimal number; false when a digit is above 9.
bool BcdValue(uint8_t Byte, uint32_t& Value) {
  // Each half of the byte is one digit: 0x23 gives 23, while 0x2A is refused and Value stays as it
  // was.
  if ((Byte >> 4) > 9 || (Byte & 15) > 9) return false;
  Value = (Byte >> 4) * 10u + (Byte & 15u);
  return true;
}
// 59 becomes 0x59. The second remainder keeps the upper digit within four bits, so 123 gives 0x23
// and loses its hundreds.
uint8_t BcdByte(uint8_t Value) { return static_cast<uint8_t>((Value / 10 % 10) << 4 | Value % 10); }
}  // namespace

void TKVUJ49_V2_20::ReadBcdTime(std::string_view Key, platform::DateTime& Field) {
  TValuesArray values;
  if (ReadField(Key, values) < 2 || values.size() < 2) return;
  uint32_t hour = 0, minute = 0;
  // Both bytes are decoded before the field is touched, so a bad minute cannot leave a
  // half-changed time.
  if (!BcdValue(values[0], hour) || !BcdValue(values[1], minute)) return;
  Field = EncodeKeypadTime(hour, minute);
}

// Packs each part into one byte, so 18:45 is stored as 0x18 and 0x45.
void TKVUJ49_V2_20::WriteBcdTime(std::string_view Key, platform::DateTime Value) {
  WriteField(Key, TValuesArray{BcdByte(GetHourOfTime(Value)), BcdByte(GetMinuteOfTime(Value))});
}

void TKVUJ49_V2_20::ReadDimIntensity() {
  uint8_t value = 0;
  // Caps the value at 15, so a stored 200 is taken as 15; a byte that cannot be read leaves the
  // field alone.
  if (ReadByteValue("Map_KVU_J49_V2_20_DimIntensity", value)) FDimIntensity = std::min<uint8_t>(value, 15);
}

void TKVUJ49_V2_20::ReadReaderSN(std::string_view Key, std::string& Field) {
  TValuesArray values;
  if (ReadField(Key, values) < 4 || values.size() < 4) return;
  // Takes the first four bytes even when the row returned more. With fewer, the method has already
  // left and the old serial number stays.
  Field = SerialBytesToHex(std::span<const uint8_t>(values.data(), 4));
}

void TKVUJ49_V2_20::WriteReaderSN(std::string_view Key, const std::string& Value) {
  // Starting from four zeros lets a short number fill up from the front: "0A1B" gives 10, 27, 0,
  // 0. Text past the eighth character is ignored.
  TValuesArray values(4, 0);
  // Characters 1-2, 3-4, 5-6 and 7-8, each pair a byte; a missing pair is 0.
  for (size_t k = 0; k < 4 && 2 * k < Value.size(); ++k)
    values[k] = foundation::HexToByte(foundation::AnsiString(Value.substr(2 * k, 2)), 0);
  WriteField(Key, values);
}

void TKVUJ49_V2_20::ReadInputNumber(std::string_view Key, int32_t& Field) {
  uint8_t value = 0;
  // The row is a single byte and the field an int32_t, so the value passes through a byte first
  // and the field changes only on success.
  if (ReadByteValue(Key, value)) Field = value;
}

// FMessages in this class has the type of the V2_20 holder and is a different member from the one
// in TKVUJ49. The parent's label methods do not see it, which is why the zone, user and extra ones
// are defined again here.
void TKVUJ49_V2_20::CreateMessages() { FMessages = std::make_unique<TKVUJ49_V2_20_Messages>(this); }

void TKVUJ49_V2_20::ReadMessages() {
  // Reaches the zone, user and extra readers in this class's versions, so those three are not
  // repeated below.
  TKVUJ49::ReadMessages();
  ReadAreaMessages();
  ReadAccessLevelMessages();
  ReadScheduleMessages();
  ReadDoorMessages();
  ReadKeyMessages();
  ReadKeySwitchMessages();
  ReadToneMessages();
  ReadSpecialEventMessages();
  ReadSpecialEventLabelMessages();
  ReadImageMessages();
}

void TKVUJ49_V2_20::WriteMessages() {
  TKVUJ49::WriteMessages();
  WriteAreaMessages();
  WriteAccessLevelMessages();
  WriteScheduleMessages();
  WriteDoorMessages();
  WriteKeyMessages();
  WriteKeySwitchMessages();
  WriteToneMessages();
  WriteSpecialEventMessages();
  WriteSpecialEventLabelMessages();
  WriteImageMessages();
}

void TKVUJ49_V2_20::LoadDefaultMessages() {
  if (!FMessages) return;
  // The lists read here and the lists copied below must stay the same set: a list copied without
  // being read would turn whatever it holds into its defaults.
  if (!ReadDefaultImage([this] {
        ReadZoneMessages();
        ReadUserMessages();
        ReadAreaMessages();
        ReadAccessLevelMessages();
        ReadScheduleMessages();
        ReadDoorMessages();
        ReadKeyMessages();
        ReadExtraMessages();
        ReadKeySwitchMessages();
        ReadToneMessages();
        ReadSpecialEventMessages();
        ReadSpecialEventLabelMessages();
        ReadImageMessages();
      }))
    return;
  const TKVUJ49_V2_20_Messages& m = *FMessages;
  CopyTextsToDefaults({&m.AreaMessages(), &m.AccesLevelMessages(), &m.ScheduleMessages(), &m.DoorMessages(),
                       &m.KeyMessages(), &m.KeySwitchMessages(), &m.ToneMessages(), &m.SpecialEventMessages(),
                       &m.SpecialEventLabelMessages(), &m.ImageMessages(), &m.ZoneMessages(), &m.UserMessages(),
                       &m.ExtraMessages()});
}

// The labels of the V2_20 holder, each list through its row (16 characters).
#define HRVS_KVUJ49_LABELS(Class, Name, List, Key, Length)                                    \
  void Class::Read##Name() {                                                                  \
    if (FMessages) ReadLabels(FMessages->List(), Key, Length);                                \
  }                                                                                           \
  void Class::Write##Name() {                                                                 \
    if (FMessages) WriteLabels(FMessages->List(), Key, Length);                               \
  }
// Adjacent literals are joined, so Key has to be a string literal: "DoorMessages" becomes
// "Map_KVU_J49_V2_20_DoorMessages". The length is fixed at 16 for this class.
#define HRVS_KVUJ49_V2_20_LABELS(Name, List, Key) \
  HRVS_KVUJ49_LABELS(TKVUJ49_V2_20, Name, List, "Map_KVU_J49_V2_20_" Key, 16)

// Name forms the method names and List picks the holder's accessor; the two differ for the access
// levels, whose accessor is spelled AccesLevelMessages. Zone and extra labels are written out
// below because they spread over several rows.
HRVS_KVUJ49_V2_20_LABELS(UserMessages, UserMessages, "UserMessages")
HRVS_KVUJ49_V2_20_LABELS(AreaMessages, AreaMessages, "AreaMessages")
HRVS_KVUJ49_V2_20_LABELS(AccessLevelMessages, AccesLevelMessages, "AccessLevelMessages")
HRVS_KVUJ49_V2_20_LABELS(ScheduleMessages, ScheduleMessages, "ScheduleMessages")
HRVS_KVUJ49_V2_20_LABELS(DoorMessages, DoorMessages, "DoorMessages")
HRVS_KVUJ49_V2_20_LABELS(KeyMessages, KeyMessages, "KeyMessages")
HRVS_KVUJ49_V2_20_LABELS(KeySwitchMessages, KeySwitchMessages, "KeyswitchMessages")
HRVS_KVUJ49_V2_20_LABELS(ToneMessages, ToneMessages, "ToneMessages")
HRVS_KVUJ49_V2_20_LABELS(SpecialEventMessages, SpecialEventMessages, "SpecialEventMessages")
HRVS_KVUJ49_V2_20_LABELS(SpecialEventLabelMessages, SpecialEventLabelMessages, "SpecialEventLabelMessages")
HRVS_KVUJ49_V2_20_LABELS(ImageMessages, ImageMessages, "ImageMessages")

void TKVUJ49_V2_20::ReadZoneMessages() {
  if (!FMessages) return;
  // The last two numbers are the count and the first list index: this row holds zones 1 to 96 and
  // the Ex row zones 97 to 192.
  ReadLabels(FMessages->ZoneMessages(), "Map_KVU_J49_V2_20_ZoneMessages", 16, 96, 0);
  ReadLabels(FMessages->ZoneMessages(), "Map_KVU_J49_V2_20_ZoneMessagesEx", 16, 96, 96);
}

void TKVUJ49_V2_20::WriteZoneMessages() {
  if (!FMessages) return;
  // Must split the list exactly as ReadZoneMessages does, or labels would come back under other
  // zones.
  WriteLabels(FMessages->ZoneMessages(), "Map_KVU_J49_V2_20_ZoneMessages", 16, 96, 0);
  WriteLabels(FMessages->ZoneMessages(), "Map_KVU_J49_V2_20_ZoneMessagesEx", 16, 96, 96);
}

namespace {
// The position here is the index in the extra message list, so reordering the keys would swap
// labels. The V2_20 holder creates four extra messages, one for each key.
constexpr const char* kV2_20ExtraLabels[] = {"Map_KVU_J49_V2_20_GlobalLabel", "Map_KVU_J49_V2_20_AllDoorLabel",
                                             "Map_KVU_J49_V2_20_AlwaysLabel", "Map_KVU_J49_V2_20_ToneLabel"};
}  // namespace

void TKVUJ49_V2_20::ReadExtraMessages() {
  if (!FMessages) return;
  // Reads one label per key: k = 2 puts the always label at list index 2.
  for (int32_t k = 0; k < 4; ++k) ReadLabels(FMessages->ExtraMessages(), kV2_20ExtraLabels[k], 16, 1, k);
}

void TKVUJ49_V2_20::WriteExtraMessages() {
  if (!FMessages) return;
  for (int32_t k = 0; k < 4; ++k) WriteLabels(FMessages->ExtraMessages(), kV2_20ExtraLabels[k], 16, 1, k);
}

void TKVUJ49_V2_20::Assign(const netmsg::TPersistent& Source) {
  TKVUJ49_V1_40::Assign(Source);
  const auto* source = dynamic_cast<const TKVUJ49_V2_20*>(&Source);
  if (!source || source == this) return;
  FTimeFormat = source->FTimeFormat;
  FDateDisplayOption = source->FDateDisplayOption;
  // The holder is made in AfterCreation and not in the constructor, so either keypad may still be
  // without one.
  if (FMessages && source->FMessages) FMessages->Assign(*source->FMessages);
}

void TKVUJ49_V2_20::FillModule() {
  TKVUJ49_V1_40::FillModule();
  if (!UseInternalMapping) return;
  ReadTimeFormat2();
  ReadDateDisplayOption2();
  ReadConfidentialMode();
  ReadDimDelay();
  ReadDimIntensity();
  ReadInternalTempFromKeypad();
  ReadExternalTempFromKeypad();
  ReadInsideTempReaderInput();
  ReadOutsideTempReaderInput();
  ReadInTemperatureReaderSN();
  ReadOutTemperatureReaderSN();
  ReadSendDataOnBus();
  // Keeps the order of TKVUJ49::FillModule: ReadMessages has to be last, to replace the default
  // texts left in the lists.
  LoadDefaultMessages();
  ReadMessages();
}

void TKVUJ49_V2_20::UpdateModule() {
  TKVUJ49_V1_40::UpdateModule();
  if (!UseInternalMapping) return;
  WriteTimeFormat2();
  WriteDateDisplayOption2();
  WriteConfidentialMode();
  WriteDimDelay();
  WriteDimIntensity();
  WriteInTemperatureReaderSN();
  WriteOutTemperatureReaderSN();
  WriteInternalTempFromKeypad();
  WriteExternalTempFromKeypad();
  WriteInsideTempReaderInput();
  WriteOutsideTempReaderInput();
  WriteSendDataOnBus();
  WriteMessages();
}

// ---- TKVUJ49_V3_00 -------------------------------------------------------------------------------

TKVUJ49_V3_00::TKVUJ49_V3_00() {
  // These counts stand for a panel ID that InitKeypadSizes does not list, since its default case
  // leaves them alone.
  fNbrPartitions = 8;
  fNbrZones = 192;
}

TKVUJ49_V3_00::~TKVUJ49_V3_00() = default;

void TKVUJ49_V3_00::InitKeypadSizes() {
  // The counts follow the panel, so the panel ID must be set before AfterCreation gets here. Panel
  // 173 gives 32 partitions and 384 zones, panel 41250 gives 4 and 48.
  switch (PanelID()) {
    case 173: fNbrPartitions = 32, fNbrZones = 384; break;
    case 41216: fNbrPartitions = 8, fNbrZones = 96; break;
    case 41250: fNbrPartitions = 4, fNbrZones = 48; break;
    case 41251:
    case 41325: fNbrPartitions = 8, fNbrZones = 192; break;
    default: break;
  }
  FPartition_Enabled.resize(static_cast<size_t>(fNbrPartitions), false);
  FZoneChime.resize(static_cast<size_t>(fNbrZones), false);
}

void TKVUJ49_V3_00::AfterCreation() {
  TKVUJ49_V2_20::AfterCreation();
  // Starting values for these two options, which hold until FillModule reads them from the image.
  FAreaStatusScreen = true;
  FAutoSwitchGrid = false;
  // Drops the parent's intervals and leaves out 160 to 191, a wider gap than the 176 to 191 of
  // TKVUJ49_V1_40.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 159, true);
  AddressList().AddAddressInterval(192, 223, true);
}

void TKVUJ49_V3_00::ReadZoneChime() {
  // Flags 0 to 191 come from the older row and the rest from the Ex row. Panel 173, with 384
  // zones, has its flags 192 to 383 there.
  if (ReadBitmap("Map_KVU_J49_ZoneChime", FZoneChime, 0, 192))
    ReadBitmap("Map_KVU_J49_V3_00_ZoneChimeEx", FZoneChime, 192, FZoneChime.size());
}

void TKVUJ49_V3_00::WriteZoneChime() {
  // The split at 192 has to match ReadZoneChime.
  if (WriteBitmap("Map_KVU_J49_ZoneChime", FZoneChime, 0, 192))
    WriteBitmap("Map_KVU_J49_V3_00_ZoneChimeEx", FZoneChime, 192, FZoneChime.size());
}

// This class again has an FMessages of its own, typed for the V3_00 holder, and its label methods
// work on that one.
void TKVUJ49_V3_00::CreateMessages() { FMessages = std::make_unique<TKVUJ49_V3_00_Messages>(this); }

// Names each reader itself and does not call the V2_20 version, so a list added there has to be
// added here too, and likewise in WriteMessages and LoadDefaultMessages.
void TKVUJ49_V3_00::ReadMessages() {
  ReadZoneMessages();
  ReadUserMessages();
  ReadAreaMessages();
  ReadAccessLevelMessages();
  ReadScheduleMessages();
  ReadDoorMessages();
  ReadKeyMessages();
  ReadKeySwitchMessages();
  ReadExtraMessages();
  ReadToneMessages();
  ReadSpecialEventMessages();
  ReadSpecialEventLabelMessages();
  ReadImageMessages();
  ReadModuleLocationMessages();
  ReadModuleMessages();
}

void TKVUJ49_V3_00::WriteMessages() {
  WriteZoneMessages();
  WriteUserMessages();
  WriteAreaMessages();
  WriteExtraMessages();
  WriteAccessLevelMessages();
  WriteScheduleMessages();
  WriteDoorMessages();
  WriteKeyMessages();
  WriteKeySwitchMessages();
  WriteToneMessages();
  WriteSpecialEventMessages();
  WriteSpecialEventLabelMessages();
  WriteImageMessages();
  WriteModuleLocationMessages();
  WriteModuleMessages();
}

void TKVUJ49_V3_00::LoadDefaultMessages() {
  if (!FMessages) return;
  if (!ReadDefaultImage([this] {
        ReadZoneMessages();
        ReadUserMessages();
        ReadAreaMessages();
        ReadExtraMessages();
        ReadAccessLevelMessages();
        ReadScheduleMessages();
        ReadDoorMessages();
        ReadKeyMessages();
        ReadKeySwitchMessages();
        ReadToneMessages();
        ReadSpecialEventMessages();
        ReadSpecialEventLabelMessages();
        ReadImageMessages();
        ReadModuleLocationMessages();
        ReadModuleMessages();
      }))
    return;
  const TKVUJ49_V3_00_Messages& m = *FMessages;
  CopyTextsToDefaults({&m.AreaMessages(), &m.AccesLevelMessages(), &m.ScheduleMessages(), &m.DoorMessages(),
                       &m.KeyMessages(), &m.KeySwitchMessages(), &m.ToneMessages(), &m.SpecialEventMessages(),
                       &m.SpecialEventLabelMessages(), &m.ImageMessages(), &m.ZoneMessages(), &m.UserMessages(),
                       &m.ExtraMessages(), &m.ModuleLocationMessages(), &m.ModuleMessages()});
}

// The labels of the V3_00 holder, each list through its row.
#define HRVS_KVUJ49_V3_00_LABELS(Name, List, Key, Length) \
  HRVS_KVUJ49_LABELS(TKVUJ49_V3_00, Name, List, "Map_KVU_J49_V3_00_" Key, Length)

// The length is given for each list: zone and area labels have 32 characters here against 16 in
// V2_20. The reader and the writer come from the same entry, so they cannot disagree on it.
HRVS_KVUJ49_V3_00_LABELS(ZoneMessages, ZoneMessages, "ZoneMessages", 32)
HRVS_KVUJ49_V3_00_LABELS(UserMessages, UserMessages, "UserMessages", 16)
HRVS_KVUJ49_V3_00_LABELS(AreaMessages, AreaMessages, "AreaMessages", 32)
HRVS_KVUJ49_V3_00_LABELS(AccessLevelMessages, AccesLevelMessages, "AccessLevelMessages", 16)
HRVS_KVUJ49_V3_00_LABELS(ScheduleMessages, ScheduleMessages, "ScheduleMessages", 16)
HRVS_KVUJ49_V3_00_LABELS(DoorMessages, DoorMessages, "DoorMessages", 16)
HRVS_KVUJ49_V3_00_LABELS(KeyMessages, KeyMessages, "KeyMessages", 16)
HRVS_KVUJ49_V3_00_LABELS(ToneMessages, ToneMessages, "ToneMessages", 16)
HRVS_KVUJ49_V3_00_LABELS(SpecialEventMessages, SpecialEventMessages, "SpecialEventMessages", 16)
HRVS_KVUJ49_V3_00_LABELS(SpecialEventLabelMessages, SpecialEventLabelMessages, "SpecialEventLabelMessages", 16)
HRVS_KVUJ49_V3_00_LABELS(ImageMessages, ImageMessages, "ImageMessages", 16)

namespace {
// The V3_00 extra labels: the global label (32 characters), the all-door and always labels.
constexpr std::pair<const char*, int32_t> kV3_00ExtraLabels[] = {{"Map_KVU_J49_V3_00_GlobalLabel", 32},
                                                                 {"Map_KVU_J49_V3_00_AllDoorLabel", 16},
                                                                 {"Map_KVU_J49_V3_00_AlwaysLabel", 16}};
}  // namespace

void TKVUJ49_V3_00::ReadExtraMessages() {
  if (!FMessages) return;
  // The bound is the number of entries in the table. The holder has four extra messages, as in
  // V2_20, so index 3 is left alone here and in WriteExtraMessages.
  for (int32_t k = 0; k < 3; ++k)
    ReadLabels(FMessages->ExtraMessages(), kV3_00ExtraLabels[k].first, kV3_00ExtraLabels[k].second, 1, k);
}

void TKVUJ49_V3_00::WriteExtraMessages() {
  if (!FMessages) return;
  for (int32_t k = 0; k < 3; ++k)
    WriteLabels(FMessages->ExtraMessages(), kV3_00ExtraLabels[k].first, kV3_00ExtraLabels[k].second, 1, k);
}

// ---- TJ49C ---------------------------------------------------------------------------------------

TJ49C::TJ49C() : FDimSchedule(std::make_unique<TTimeSchedule>(this)) {}

// The delegated constructor builds the object first, then the panel ID is stored, in time for
// InitKeypadSizes to choose the counts by it during AfterCreation.
TJ49C::TJ49C(uint32_t sPanelId) : TJ49C() { SetPanelID(sPanelId); }

TJ49C::~TJ49C() = default;

TModulePtr TJ49C::CreateJ49CKeypad(uint32_t sPanelId) { return CreateModelItem<TJ49C>(sPanelId); }

void TJ49C::AfterCreation() {
  TKVUJ49_V3_00::AfterCreation();
  // The parent has just set its own intervals; these replace them and bring 160 to 175 back in.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 175, true);
  AddressList().AddAddressInterval(192, 223, true);
}

namespace {
// Runs an inherited schedule or alarm-clock operation; a failure is ignored and the fields
// keep what it had set.
template <class F>
void Guarded(F Operation) {
  // Holds back exceptions derived from std::exception, so FillModule and UpdateModule go on with
  // the next option; anything else thrown still reaches the caller.
  try {
    Operation();
  } catch (const std::exception&) {
  }
}
}  // namespace

// The qualified name calls the inherited version directly. A plain ReadEnableChime1() in the
// lambda would call this override again and recurse without end.
void TJ49C::ReadEnableChime1() { Guarded([this] { TKVUJ49_V2_20::ReadEnableChime1(); }); }
void TJ49C::WriteEnableChime1() { Guarded([this] { TKVUJ49_V2_20::WriteEnableChime1(); }); }
void TJ49C::ReadEnableChime2() { Guarded([this] { TKVUJ49_V2_20::ReadEnableChime2(); }); }
void TJ49C::WriteEnableChime2() { Guarded([this] { TKVUJ49_V2_20::WriteEnableChime2(); }); }
void TJ49C::ReadAlarmClock1Time() { Guarded([this] { TKVUJ49_V2_20::ReadAlarmClock1Time(); }); }
void TJ49C::WriteAlarmClock1Time() { Guarded([this] { TKVUJ49_V2_20::WriteAlarmClock1Time(); }); }

void TJ49C::LoadDefaultMessages() {
  TKVUJ49_V3_00_Messages* m = Messages();
  if (!m) return;
  // Reads fewer lists than the V3_00 version: zone, user, area, access level, schedule, door, key,
  // keyswitch and module labels get no defaults here. The four colours are read as well, which
  // puts the default colours into the live fields.
  if (!ReadDefaultImage([this] {
        ReadExtraMessages();
        ReadToneMessages();
        ReadSpecialEventMessages();
        ReadSpecialEventLabelMessages();
        ReadImageMessages();
        ReadHighlightColor();
        ReadBackgroundColor();
        ReadForegroundColor();
        ReadFontColor();
      }))
    return;
  CopyTextsToDefaults({&m->ToneMessages(), &m->SpecialEventMessages(), &m->SpecialEventLabelMessages(),
                       &m->ImageMessages(), &m->ExtraMessages()});
  // Keeps the colours just read as the defaults. On a failed default image this point is not
  // reached and the earlier default colours stay.
  FDefaultBackgroundColor = FBackgroundColor;
  FDefaultForegroundColor = FForegroundColor;
  FDefaultFontColor = FFontColor;
  FDefaultHighlightColor = FHighlightColor;
}

void TJ49C::Assign(const netmsg::TPersistent& Source) {
  TKVUJ49_V3_00::Assign(Source);
  const auto* source = dynamic_cast<const TJ49C*>(&Source);
  if (!source || source == this) return;
  FBackgroundColor = source->FBackgroundColor;
  FForegroundColor = source->FForegroundColor;
  FFontColor = source->FFontColor;
  FHighlightColor = source->FHighlightColor;
  FScreensaverDelay = source->FScreensaverDelay;
  FPictureViewDelay = source->FPictureViewDelay;
  FDimSchedule->Assign(*source->FDimSchedule);
  FUseScheduleAutoDim = source->FUseScheduleAutoDim;
  FUseUserLogo = source->FUseUserLogo;
  FDefaultBackgroundColor = source->FDefaultBackgroundColor;
  FDefaultForegroundColor = source->FDefaultForegroundColor;
  FDefaultFontColor = source->FDefaultFontColor;
  FDefaultHighlightColor = source->FDefaultHighlightColor;
  // The V3_00 holder passes the copy up through the V2_20 and first-generation holders, so this
  // one call covers the labels of all three levels.
  if (Messages() && source->Messages()) Messages()->Assign(*source->Messages());
}

void TJ49C::FillModule() {
  TKVUJ49_V3_00::FillModule();
  if (!UseInternalMapping) return;
  // The colours have to be read after the parent's fill, because LoadDefaultMessages runs in it
  // and leaves the default image's colours in these fields.
  ReadHighlightColor();
  ReadScreensaverDelay();
  ReadPictureViewDelay();
  ReadBackgroundColor();
  ReadForegroundColor();
  ReadFontColor();
  ReadDimSchedule();
  ReadUseScheduleAutoDim();
  ReadUseUserLogo();
}

void TJ49C::UpdateModule() {
  TKVUJ49_V3_00::UpdateModule();
  if (!UseInternalMapping) return;
  // The current colours go into the image; the four default colours have no write here.
  WriteHighlightColor();
  WriteScreensaverDelay();
  WritePictureViewDelay();
  WriteBackgroundColor();
  WriteForegroundColor();
  WriteFontColor();
  WriteDimSchedule();
  WriteUseScheduleAutoDim();
  WriteUseUserLogo();
}

}  // namespace panel
