/*
 * Moves the settings of a family of LCD keypads between their member fields and a module's EEPROM
 * image, using a table that gives the place of a field under its key. AfterCreation sizes the flag
 * arrays and creates the messages and items, and has to run before a fill or an update. FillModule
 * then reads the fields and UpdateModule writes them back; a derived class runs its parent's
 * version first and adds its own fields after it. Assign climbs the same chain to copy one keypad
 * into another. Child lists report their changes to the owner through OnObjectChangedInList.
 */
#include "panel/modules/keypads/ola833_keypads.h"

#include "foundation/helpers.h"
#include "foundation/keypad_charsets.h"

#include <algorithm>
#include <span>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TBaseOLA833)
HRVS_DEFINE_CREATED_CLASS(TOLA833)
HRVS_DEFINE_CREATED_CLASS(TOLA833_V1_08)
HRVS_DEFINE_CREATED_CLASS(TJ833_V1_60)
HRVS_DEFINE_CREATED_CLASS(TJ833_V2_10)
HRVS_DEFINE_CREATED_CLASS(TJ833_V2_30)
HRVS_DEFINE_CREATED_CLASS(TJ833Pus_V1_00)
NX_DEFINE_CLASS(TOLA833_Messages)
NX_DEFINE_CLASS(TOLA833_EventList)

// ---- The map list ----------------------------------------------------------------------------------
// Values: byte count, stride, address, mask (decimal).

namespace {

// Rows with the same address and different masks share one byte: address 47 holds the eight
// partition flags under masks 1, 2, 4 up to 128. Two flags may therefore share an address only if
// their masks have no bit in common. Where the stride is larger than the byte count, the fields of
// one item are interleaved: the J833LX output rows start at 226 to 235 with stride 10, so the
// second output's activation event lies at 226 + 10 = 236.
constexpr TMapEntry kOLA833Rows[] = {
    {"Map_OLA_833_ZoneChime", "001 001 0016 255"},
    {"Map_OLA_833_ChimeStartTime", "002 001 0040 255"},
    {"Map_OLA_833_ChimeStopTime", "002 001 0042 255"},
    {"Map_OLA_833_ContrastSetting", "001 001 0044 255"},
    {"Map_OLA_833_BackLightSetting", "001 001 0045 255"},
    {"Map_OLA_833_ScrollingDelay", "001 001 0046 255"},
    {"Map_OLA_833_Partition1_Enabled", "001 001 0047 001"},
    {"Map_OLA_833_Partition2_Enabled", "001 001 0047 002"},
    {"Map_OLA_833_Partition3_Enabled", "001 001 0047 004"},
    {"Map_OLA_833_Partition4_Enabled", "001 001 0047 008"},
    {"Map_OLA_833_Partition5_Enabled", "001 001 0047 016"},
    {"Map_OLA_833_Partition6_Enabled", "001 001 0047 032"},
    {"Map_OLA_833_Partition7_Enabled", "001 001 0047 064"},
    {"Map_OLA_833_Partition8_Enabled", "001 001 0047 128"},
    {"Map_OLA_833_DisplayCodeEntry", "001 001 0049 001"},
    {"Map_OLA_833_DisplayExitDelay", "001 001 0049 002"},
    {"Map_OLA_833_DisplayEntryDelay", "001 001 0049 004"},
    {"Map_OLA_833_ConfidentialMode", "001 001 0049 008"},
    {"Map_OLA_833_ExitConfidentialMode", "001 001 0049 016"},
    {"Map_OLA_833_TimeFormat", "001 001 0049 064"},
    {"Map_OLA_833_DateDisplayOption", "001 001 0049 128"},
    {"Map_OLA_833_Muting", "001 001 0050 001"},
    {"Map_OLA_833_Beep", "001 001 0050 002"},
    {"Map_OLA_833_Chime", "001 001 0050 008"},
    {"Map_OLA_833_SystemTroubleWarning", "001 001 0051 001"},
    {"Map_OLA_833_CommunicatorTroubleWarning", "001 001 0051 002"},
    {"Map_OLA_833_ModulesTroubleWarning", "001 001 0051 004"},
    {"Map_OLA_833_ZoneTroubleWarning", "001 001 0051 008"},
    {"Map_OLA_833_AccessFeedbackWarning", "001 001 0051 128"},
    {"Map_OLA_833_PGM_Normally_closed", "001 001 0052 001"},
    {"Map_OLA_833_PGM_DeactivationMode", "001 001 0052 002"},
    {"Map_OLA_833_PGM_Time_Units", "001 001 0052 004"},
    {"Map_OLA_833_PGM_Override", "001 001 0052 008"},
    {"Map_OLA_833_KeypadTamper", "001 001 0052 016"},
    {"Map_OLA_833_ConfidentialModeTimer", "001 001 0053 255"},
    {"Map_OLA_833_PGM_Delay", "001 001 0054 255"},
    {"Map_OLA_833_PGM_Activation_Event", "001 001 0055 255"},
    {"Map_OLA_833_PGM_Activation_Feature", "001 001 0056 255"},
    {"Map_OLA_833_PGM_Activation_Start", "001 001 0057 255"},
    {"Map_OLA_833_PGM_Activation_End", "001 001 0058 255"},
    {"Map_OLA_833_PGM_Deactivation_Event", "001 001 0059 255"},
    {"Map_OLA_833_PGM_Deactivation_Feature", "001 001 0060 255"},
    {"Map_OLA_833_PGM_Deactivation_Start", "001 001 0061 255"},
    {"Map_OLA_833_PGM_Deactivation_End", "001 001 0062 255"},
    {"Map_OLA_833_BeepingPart1", "001 001 0073 001"},
    {"Map_OLA_833_BeepingPart2", "001 001 0073 002"},
    {"Map_OLA_833_BeepingPart3", "001 001 0073 004"},
    {"Map_OLA_833_BeepingPart4", "001 001 0073 008"},
    {"Map_OLA_833_BeepingPart5", "001 001 0073 016"},
    {"Map_OLA_833_BeepingPart6", "001 001 0073 032"},
    {"Map_OLA_833_BeepingPart7", "001 001 0073 064"},
    {"Map_OLA_833_BeepingPart8", "001 001 0073 128"},
    {"Map_OLA_833_MuteControl", "001 001 0077 001"},
    {"Map_OLA_833_DimIntensity", "001 001 0078 255"},
    {"Map_OLA_833_DimDelay", "001 001 0079 255"},
    {"Map_J833_InputZoneConfig", "001 001 00092 255"},
    {"Map_OLA_833_ZoneMessages", "016 016 00096 255"},
    {"Map_OLA_833_AreaMessages", "016 016 03184 255"},
    {"Map_OLA_833_UserMessages", "016 016 03440 255"},
    {"Map_OLA_833_DoorMessages", "016 016 19424 255"},
    // Listed for the bus modules' labels; no operation of the line reads or writes it.
    {"Map_OLA_833_BusMessages", "016 016 19936 255"},
    {"Map_OLA_833_ExtraMessages", "016 016 24000 255"},
    {"Map_OLA833_V1_08_LabelsDefaultMessages", "016 016 32384 255"},
    // The J833LX: its messages, time format, receiver and remote-control options, wireless
    // inputs and outputs and input zone configuration. Zone message 193 and area message 1
    // share 3856 to 3871; the bus and label-default rows are listed only.
    {"Map_OLA_J833LX_HalvionMessage", "016 016 00768 255"},
    {"Map_OLA_J833LX_ZoneMessages", "016 016 00784 255"},
    {"Map_OLA_J833LX_AreaMessages", "016 016 03856 255"},
    {"Map_OLA_J833LX_UserMessages", "016 016 03984 255"},
    {"Map_OLA_J833LX_DoorMessages", "016 016 19968 255"},
    {"Map_OLA_J833LX_BusMessages", "016 016 19936 255"},
    {"Map_OLA_J833LX_ExtraMessages", "016 016 20480 255"},
    {"Map_OLA_J833LX_LabelsDefaultMessages", "016 016 32384 255"},
    {"Map_OLA_J833LX_TimeFormat", "001 001 0051 064"},
    {"Map_J833LX_WirelessReceiverOptions", "001 001 00080 255"},
    {"Map_J833LX_RemoteControlOptions", "001 001 00081 255"},
    {"Map_J833LX_WirelessDeviceSN", "002 002 00082 255"},
    {"Map_J833LX_PGMSerialNumber", "002 002 00146 255"},
    {"Map_J833LX_WirelessDeviceBatteryLife", "001 001 00162 255"},
    {"Map_J833LX_WirelessDevicePreviousBatteryLife", "001 001 00194 255"},
    {"Map_J833LX_PGMActivationEvent", "001 010 00226 255"},
    {"Map_J833LX_PGMActivationSubEvent", "001 010 00227 255"},
    {"Map_J833LX_PGMActivationStart", "001 010 00228 255"},
    {"Map_J833LX_PGMActivationEnd", "001 010 00229 255"},
    {"Map_J833LX_PGMDeactivationEvent", "001 010 00230 255"},
    {"Map_J833LX_PGMDeactivationSubEvent", "001 010 00231 255"},
    {"Map_J833LX_PGMDeactivationStart", "001 010 00232 255"},
    {"Map_J833LX_PGMDeactivationEnd", "001 010 00233 255"},
    {"Map_J833LX_PGMDelay", "001 010 00234 255"},
    {"Map_J833LX_PGMBaseTime", "001 010 00235 001"},
    {"Map_J833LX_PGMIsTimed", "001 010 00235 002"},
    {"Map_J833LX_WirelessDeviceSignalStrength", "001 001 00306 255"},
    {"Map_J833LX_PGMSignalStrength", "001 001 00338 255"},
    {"Map_J833LX_InputZoneConfig", "001 001 00346 255"},
};

}  // namespace

const TMapTable& OLA833ModuleMapList() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const TMapTable table(kOLA833Rows);
  return table;
}

// Copies the rows of the given lists, in the order given, into its own vector and builds the table
// over that vector. Members are initialised in the order of their declaration, so FRows has to
// stay declared before FTable; otherwise the table would be built from a vector that does not
// exist yet. The pointers are dereferenced untested and must not be null.
TJoinedMapTable::TJoinedMapTable(std::initializer_list<const TMapTable*> Lists)
    : FRows([&] {
        std::vector<TMapEntry> rows;
        for (const TMapTable* list : Lists) rows.insert(rows.end(), list->Rows().begin(), list->Rows().end());
        return rows;
      }()),
      FTable(FRows) {}

// ---- TOLA833_Messages ------------------------------------------------------------------------------

TOLA833_Messages::TOLA833_Messages()
    : FZoneMessages(std::make_unique<TModuleZoneMessageList>()),
      FUserMessages(std::make_unique<TModuleUserMessageList>()),
      FExtraMessages(std::make_unique<TModuleExtraMessageList>()),
      FAreaMessages(std::make_unique<TModuleAreaMessageList>()),
      FDoorMessages(std::make_unique<TModuleDoorMessageList>()) {
  // The casts give the braced list a single element type; without them the five pointer types
  // differ and the loop would not compile. The lists share one handler, so a change in a text of
  // any of them reaches this object's own change handling. The handler holds a plain pointer to
  // this object, which owns the lists.
  for (foundation::THalvionObjectList* list :
       {static_cast<foundation::THalvionObjectList*>(FZoneMessages.get()),
        static_cast<foundation::THalvionObjectList*>(FUserMessages.get()),
        static_cast<foundation::THalvionObjectList*>(FExtraMessages.get()),
        static_cast<foundation::THalvionObjectList*>(FAreaMessages.get()),
        static_cast<foundation::THalvionObjectList*>(FDoorMessages.get())})
    list->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

TOLA833_Messages::~TOLA833_Messages() = default;

// The counts decide how much of the image a list covers, at 16 bytes a message. In the OLA833 rows
// 193 zone messages from 96 end at 96 + 193 * 16 - 1 = 3183, and the area messages start at 3184.
// Likewise 999 user messages from 3440 end at 19423, right before the door messages at 19424. A
// higher count for either list would run into its neighbour unless the map rows move too.
void TOLA833_Messages::CreateMessageItems() {
  FZoneMessages->AddMessages(193);
  FUserMessages->AddMessages(999);
  FExtraMessages->AddMessages(396);
  FAreaMessages->AddMessages(8);
  FDoorMessages->AddMessages(32);
}

void TOLA833_Messages::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TOLA833_Messages*>(&Source);
  if (!source || source == this) return;
  FZoneMessages->Assign(source->GetZoneMessages());
  FUserMessages->Assign(source->GetUserMessages());
  FExtraMessages->Assign(source->GetExtraMessages());
}

// ---- TBaseOLA833 -----------------------------------------------------------------------------------

TBaseOLA833::TBaseOLA833()
    : FLCD_MessageList(std::make_unique<TLCD_MessageList>()), FEnableChime(std::make_unique<TTimeSchedule>(this)) {
  FDefaultFileName = u"OLA833_96_1E_1_00_English_000_Default.dft";
  SetModuleName(u"OLA-833");
  SetModuleInputCount(1);
  // A changed LCD message marks the keypad.
  FLCD_MessageList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

TBaseOLA833::~TBaseOLA833() = default;

// Has to come before the first read, since it gives the three flag arrays their elements. Calling
// it again does no harm to stored flags: resize keeps the elements that are there and fills only
// new ones with false.
void TBaseOLA833::InitKeypadSizes() {
  fNbrPartitions = 8;
  fNbrZones = 192;
  FPartition_Enabled.resize(8, false);
  FBeeping_Partition.resize(static_cast<size_t>(fNbrPartitions), false);
  FZoneChime.resize(static_cast<size_t>(fNbrZones), false);
}

// FMessages is not created in the constructor but by CreateMessages here. The message readers and
// writers dereference it untested, so this step has to be done before FillModule or UpdateModule.
// The items come last, when sizes and messages are in place.
void TBaseOLA833::AfterCreation() {
  TKeypadModule::AfterCreation();
  InitKeypadSizes();
  CreateMessages();
  CreateKeypadItems();
}

void TBaseOLA833::CreateMessages() {
  FMessages = std::make_unique<TOLA833_Messages>(this);
  FMessages->CreateMessageItems();
}

// The eight messages begin with the defaults of TLCD_Message: low priority, not enabled and an
// empty text.
void TBaseOLA833::CreateKeypadItems() { FLCD_MessageList->CreateItems(&TLCD_Message::StaticClassInfo(), 8); }

void TBaseOLA833::SetLCDCharSet(uint8_t Value) {
  if (FLCDCharSet == Value) return;
  FLCDCharSet = Value;
  // Loaded before the change is announced, so that a handler reacting to PropertyChanged does not
  // run ahead of the new character map.
  LoadCharsetMapOf(Value, 0);
  PropertyChanged();
}

// The parent part is copied first, and the rest only if the source is of this class or derived
// from it. The overrides further down follow the same pattern, so a TOLA833 assigned to a
// TJ833_V1_60 hands over the levels both have, while the label defaults and fEOL of the target
// stay as they are. Plain fields are written directly and not through their setters, so they send
// no change notice from here.
void TBaseOLA833::Assign(const netmsg::TPersistent& Source) {
  TKeypadModule::Assign(Source);
  const auto* source = dynamic_cast<const TBaseOLA833*>(&Source);
  if (!source || source == this) return;
  FLCDCharSet = source->FLCDCharSet;
  CopyCommonElements(FPartition_Enabled, source->FPartition_Enabled);
  CopyCommonElements(FBeeping_Partition, source->FBeeping_Partition);
  CopyCommonElements(FZoneChime, source->FZoneChime);
  FDisplayCodeEntry = source->FDisplayCodeEntry;
  FDisplayExitDelay = source->FDisplayExitDelay;
  FDisplayEntryDelay = source->FDisplayEntryDelay;
  FConfidentialMode = source->FConfidentialMode;
  FExitConfidentialMode = source->FExitConfidentialMode;
  FDateDisplayOption = source->FDateDisplayOption;
  FMuting = source->FMuting;
  FBeep = source->FBeep;
  FChime = source->FChime;
  FKeypadTamper = source->FKeypadTamper;
  FMuteControl = source->FMuteControl;
  FSystemTroubleWarning = source->FSystemTroubleWarning;
  FCommunicatorTroubleWarning = source->FCommunicatorTroubleWarning;
  FModulesTroubleWarning = source->FModulesTroubleWarning;
  FZoneTroubleWarning = source->FZoneTroubleWarning;
  FAccessFeedbackWarning = source->FAccessFeedbackWarning;
  FTimeFormat = source->FTimeFormat;
  FContrastSetting = source->FContrastSetting;
  FBackLightSetting = source->FBackLightSetting;
  FScrollingDelay = source->FScrollingDelay;
  FDimIntensity = source->FDimIntensity;
  FDimDelay = source->FDimDelay;
  FConfidentialModeTimer = source->FConfidentialModeTimer;
  FHalvionSecurityMessage = source->FHalvionSecurityMessage;
  FEnableChime->Assign(*source->FEnableChime);
  // Either keypad may not have been through AfterCreation yet and then has no messages; in that
  // case the target keeps what it has. FEnableChime needs no such test because the constructor
  // creates it.
  if (FMessages && source->FMessages) FMessages->Assign(*source->FMessages);
  if (FLCD_MessageList && source->FLCD_MessageList) FLCD_MessageList->Assign(*source->FLCD_MessageList);
}

void TBaseOLA833::FillModule() {
  // A refusal by StartFill ends only this method. The overrides in the derived classes continue
  // after the call and decide by UseInternalMapping whether to read their own fields.
  if (!StartFill()) return;
  BeforeFillFields();
  ReadPartition_Enabled();
  ReadBeeping_Partition();
  ReadZoneChime();
  ReadAccessFeedbackWarning();
  ReadBackLightSetting();
  ReadBeep();
  ReadChime();
  ReadEnableChime();
  ReadCommunicatorTroubleWarning();
  ReadConfidentialMode();
  ReadContrastSetting();
  ReadDimDelay();
  ReadDimIntensity();
  ReadDisplayCodeEntry();
  ReadDisplayEntryDelay();
  ReadDisplayExitDelay();
  ReadExitConfidentialMode();
  ReadModulesTroubleWarning();
  ReadMuting();
  ReadScrollingDelay();
  ReadSystemTroubleWarning();
  ReadDateDisplayOption();
  ReadZoneTroubleWarning();
  ReadMuteControl();
  ReadKeypadTamper();
  ReadTimeFormat();
  ReadConfidentialModeTimer();
  // Has to stay ahead of ReadMessages. The default image is read into the same extra message items
  // that the module's own texts go into, so with the order reversed the items would be left
  // holding the default texts.
  LoadDefaultMessages();
  ReadMessages();
  ReadHalvionSecurityMessage();
}

// Mirrors FillModule field by field, except that the default texts are only loaded and have no
// write. A field added to one of the two needs its counterpart in the other, or it would be read
// and never saved, or saved without having been read.
void TBaseOLA833::UpdateModule() {
  if (!StartUpdate()) return;
  BeforeUpdateFields();
  WritePartition_Enabled();
  WriteBeeping_Partition();
  WriteZoneChime();
  WriteAccessFeedbackWarning();
  WriteBackLightSetting();
  WriteBeep();
  WriteChime();
  WriteEnableChime();
  WriteCommunicatorTroubleWarning();
  WriteConfidentialMode();
  WriteContrastSetting();
  WriteDimDelay();
  WriteDimIntensity();
  WriteDisplayCodeEntry();
  WriteDisplayEntryDelay();
  WriteDisplayExitDelay();
  WriteExitConfidentialMode();
  WriteModulesTroubleWarning();
  WriteMuting();
  WriteScrollingDelay();
  WriteSystemTroubleWarning();
  WriteDateDisplayOption();
  WriteZoneTroubleWarning();
  WriteMuteControl();
  WriteKeypadTamper();
  WriteTimeFormat();
  WriteConfidentialModeTimer();
  WriteMessages();
  WriteHalvionSecurityMessage();
}

void TBaseOLA833::ReadMessages() {
  ReadZoneMessages();
  ReadUserMessages();
  ReadAreaMessages();
  ReadDoorMessages();
  ReadSpareMessages();
  ReadExtraMessages();
}

void TBaseOLA833::WriteMessages() {
  WriteZoneMessages();
  WriteUserMessages();
  WriteAreaMessages();
  WriteDoorMessages();
  WriteSpareMessages();
  WriteExtraMessages();
}

// A list is read and written under the same key and with the same last argument. Change both sides
// together, or texts would be saved to a place other than the one they are read from.
void TBaseOLA833::ReadZoneMessages() { ReadWholeList(FMessages->ZoneMessages(), "Map_OLA_833_ZoneMessages", 16); }
void TBaseOLA833::ReadUserMessages() { ReadWholeList(FMessages->UserMessages(), "Map_OLA_833_UserMessages", 16); }
void TBaseOLA833::ReadExtraMessages() { ReadWholeList(FMessages->ExtraMessages(), "Map_OLA_833_ExtraMessages", 16); }
void TBaseOLA833::ReadAreaMessages() { ReadWholeList(FMessages->AreaMessages(), "Map_OLA_833_AreaMessages", 16); }
void TBaseOLA833::ReadDoorMessages() { ReadWholeList(FMessages->DoorMessages(), "Map_OLA_833_DoorMessages", 16); }
void TBaseOLA833::WriteZoneMessages() { WriteWholeList(FMessages->ZoneMessages(), "Map_OLA_833_ZoneMessages", 16); }
void TBaseOLA833::WriteUserMessages() { WriteWholeList(FMessages->UserMessages(), "Map_OLA_833_UserMessages", 16); }
void TBaseOLA833::WriteExtraMessages() {
  WriteWholeList(FMessages->ExtraMessages(), "Map_OLA_833_ExtraMessages", 16);
}
void TBaseOLA833::WriteAreaMessages() { WriteWholeList(FMessages->AreaMessages(), "Map_OLA_833_AreaMessages", 16); }
void TBaseOLA833::WriteDoorMessages() { WriteWholeList(FMessages->DoorMessages(), "Map_OLA_833_DoorMessages", 16); }

void TBaseOLA833::LoadDefaultMessages() {
  // The callback is the ordinary reader of the extra messages. The texts are taken over as
  // defaults only if ReadDefaultImage returns true; otherwise the defaults remain as they were.
  if (ReadDefaultImage([this] { ReadExtraMessages(); })) CopyMessageTextsToDefaults();
}

void TBaseOLA833::CopyMessageTextsToDefaults() {
  CopyTextsToDefaults({&FMessages->ZoneMessages(), &FMessages->UserMessages(), &FMessages->AreaMessages(),
                       &FMessages->DoorMessages(), &FMessages->ExtraMessages()});
}

// Leaves the stored message untouched when the key has no map row or the read returns 0. Any other
// result is taken as a full 16 bytes, which are then translated to text through the keypad's
// character map.
void TBaseOLA833::ReadSecurityMessage(std::string_view Key) {
  TValuesArray values(16, 0);
  const std::string map = MapValue(Key);
  if (map.empty() || EepromManager().GetEEpromMapByte(map, values, 1, false) == 0) return;
  foundation::AnsiString bytes;
  // Values below 33 become a blank: 0 and 13 both turn into 32, while 65 passes unchanged. Zero
  // bytes in the field thus show up as spaces and do not end the text.
  for (size_t i = 0; i < 16; ++i) bytes.push_back(static_cast<char>(values[i] < 33 ? 32 : values[i]));
  FHalvionSecurityMessage = foundation::LcdBytesToText(bytes, CharsetMap(), CodePage, true);
}

void TBaseOLA833::WriteSecurityMessage(std::string_view Key) {
  const std::string map = MapValue(Key);
  if (map.empty()) return;
  // Padded with blanks to 16 characters, then cut to the field's 16 bytes.
  std::string text = FHalvionSecurityMessage;
  size_t characters = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes, whose top two bits are 10.
  // An accented letter stored as C3 A9 counts once: C3 & C0 is C0, A9 & C0 is 80. A text of four
  // characters in five bytes therefore gets 12 blanks; padding by bytes would add only 11 and
  // leave the field one character short.
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  if (characters < 16) text.append(16 - characters, ' ');
  // At least 16 bytes, so that the span below stays inside the array even if the row is shorter.
  // For a longer row the rest keeps the fill value 32: with a byte count of 20 the last four bytes
  // go out as blanks.
  TValuesArray values(std::max<size_t>(16, static_cast<size_t>(MapByteCount(map))), 32);
  foundation::TextToLcdBytes(text, std::span<uint8_t>(values.data(), 16), true, CodePage, CharsetMap());
  EepromManager().SetEEpromMapByte(map, values, 1);
}

// Fills one output from the image, with Keys addressed by position: 0 to 3 are the activation
// event, 4 to 7 the deactivation event, 8 the timer, 9 its unit, and the rest are options. List
// indexes start at 0 and map items at 1, so output 0 is read as item 1. An entry that is no
// TKRNCustom_PGM is passed over.
void TBaseOLA833::ReadPGMFields(int Index, const TOLA833PGMKeys& Keys) {
  auto* pgm = dynamic_cast<TKRNCustom_PGM*>(PGMList().GetItem(Index));
  if (!pgm) return;
  const int32_t at = Index + 1;
  TValuesArray v;
  // True only if something was read and v has a first byte, which makes v[0] valid in the lines
  // below. On a failed read the setter is not called and the output keeps its previous value. The
  // one array is reused, so a value must be consumed before the next read.
  const auto read = [&](size_t Key) { return ReadField(Keys[Key], v, at) != 0 && !v.empty(); };
  TKRN_PGMEvent& on = pgm->PGM_EventActivation();
  TKRN_PGMEvent& off = pgm->PGM_EventDeActivation();
  if (read(0)) on.SetEventVal(v[0]);
  if (read(1)) on.SetEventFeatureVal(v[0]);
  if (read(2)) on.SetEventRangeStart(v[0]);
  if (read(3)) on.SetEventRangeEnd(v[0]);
  if (read(4)) off.SetEventVal(v[0]);
  if (read(5)) off.SetEventFeatureVal(v[0]);
  if (read(6)) off.SetEventRangeStart(v[0]);
  if (read(7)) off.SetEventRangeEnd(v[0]);
  if (read(8)) pgm->SetPGM_Timer(v[0]);
  if (read(9)) pgm->SetPGMBaseTime(v[0] != 0 ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
  // Options beyond key 9 depend on the class of the output, so they are reached through a cast; an
  // output without them is done after the time unit.
  if (auto* krn6 = dynamic_cast<TKRN6_PGM*>(pgm)) {
    if (read(10)) krn6->SetPGM_DeactivationMode(v[0] != 0);
    if (read(11)) krn6->SetPGM_Override(v[0] != 0);
  }
  if (auto* closed = dynamic_cast<TNormallyClosed_PGM*>(pgm))
    if (read(12)) closed->SetPGM_Normally_closed(v[0] != 0);
}

// The counterpart of ReadPGMFields: the same key positions, the same item number counted from 1
// and the same class tests. A key moved in one method has to move in the other.
void TBaseOLA833::WritePGMFields(int Index, const TOLA833PGMKeys& Keys) {
  const auto* pgm = dynamic_cast<const TKRNCustom_PGM*>(PGMList().GetItem(Index));
  if (!pgm) return;
  const int32_t at = Index + 1;
  const auto write = [&](size_t Key, uint32_t Value) {
    // Only the low byte is stored, so a value must lie in 0 to 255 to come back unchanged; 300
    // would go out as 300 & 0xFF = 44.
    WriteField(Keys[Key], TValuesArray{static_cast<uint8_t>(Value & 0xFF)}, at);
  };
  // A set flag is sent as 0xFF because that has a one under whatever mask the row carries.
  // Map_OLA_833_PGM_Time_Units has mask 4: 0xFF & 4 is 4, while a plain 1 & 4 would be 0. The
  // reader matches this by testing for non-zero and not for 1.
  const auto flag = [](bool Value) { return Value ? 0xFFu : 0u; };
  const TKRN_PGMEvent& on = pgm->PGM_EventActivation();
  const TKRN_PGMEvent& off = pgm->PGM_EventDeActivation();
  write(0, on.EventVal());
  write(1, static_cast<uint32_t>(on.EventFeatureVal()));
  write(2, on.EventRangeStart());
  write(3, on.EventRangeEnd());
  write(4, off.EventVal());
  write(5, static_cast<uint32_t>(off.EventFeatureVal()));
  write(6, off.EventRangeStart());
  write(7, off.EventRangeEnd());
  write(8, pgm->PGM_Timer());
  write(9, flag(pgm->PGMBaseTime() == TBaseTime::tbtMinute));
  if (const auto* krn6 = dynamic_cast<const TKRN6_PGM*>(pgm)) {
    write(10, flag(krn6->PGM_DeactivationMode()));
    write(11, flag(krn6->PGM_Override()));
  }
  if (const auto* closed = dynamic_cast<const TNormallyClosed_PGM*>(pgm)) write(12, flag(closed->PGM_Normally_closed()));
}

// ---- TOLA833 ---------------------------------------------------------------------------------------

TOLA833::TOLA833() : FEventList(std::make_unique<TOLA833_EventList>()) {
  // A change of the output marks the keypad.
  PGMList().OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  AddressList().AddAddressInterval(16, 161, true);
  AddressList().AddAddressInterval(226, 305, true);
}

TOLA833::~TOLA833() = default;

// The order of the entries is the contract, not their names, since the two field methods pick them
// by index: entry 8 goes to the timer and entry 9 to its unit. A new key belongs at the end, or
// the indexes there must be changed as well.
const TOLA833PGMKeys& TOLA833::PGMKeys() {
  static const TOLA833PGMKeys keys = {
      "Map_OLA_833_PGM_Activation_Event",   "Map_OLA_833_PGM_Activation_Feature",
      "Map_OLA_833_PGM_Activation_Start",   "Map_OLA_833_PGM_Activation_End",
      "Map_OLA_833_PGM_Deactivation_Event", "Map_OLA_833_PGM_Deactivation_Feature",
      "Map_OLA_833_PGM_Deactivation_Start", "Map_OLA_833_PGM_Deactivation_End",
      "Map_OLA_833_PGM_Delay",              "Map_OLA_833_PGM_Time_Units",
      "Map_OLA_833_PGM_DeactivationMode",   "Map_OLA_833_PGM_Override",
      "Map_OLA_833_PGM_Normally_Closed"};
  return keys;
}

void TOLA833::CreateKeypadItems() {
  TBaseOLA833::CreateKeypadItems();
  // One output, made as a TKRN6_PGM so that the cast in the field methods succeeds and the
  // deactivation mode and override are handled too.
  PGMList().CreateItems(&TKRN6_PGM::StaticClassInfo(), 1);
}

void TOLA833::Assign(const netmsg::TPersistent& Source) {
  TBaseOLA833::Assign(Source);
  const auto* source = dynamic_cast<const TOLA833*>(&Source);
  if (!source || source == this) return;
  FEventList->Assign(*source->FEventList);
}

void TOLA833::ReadPGMs() {
  for (int k = 0; k < PGMList().Count(); ++k) ReadPGM(k);
}

void TOLA833::WritePGMs() {
  for (int k = 0; k < PGMList().Count(); ++k) WritePGM(k);
}

// The parent's fill comes first, here and in the overrides below. For a TJ833_V1_60 the order is
// therefore the common fields and messages, the outputs, the label defaults and last the input
// zone configuration. UpdateModule keeps the same sequence for writing.
void TOLA833::FillModule() {
  TBaseOLA833::FillModule();
  if (UseInternalMapping) ReadPGMs();
}

void TOLA833::UpdateModule() {
  TBaseOLA833::UpdateModule();
  if (UseInternalMapping) WritePGMs();
}

// ---- TOLA833_V1_08 ---------------------------------------------------------------------------------

TOLA833_V1_08::TOLA833_V1_08() : FLabelsDefaultMessages(std::make_unique<TModuleLabelsDefaultMessageList>()) {
  FLabelsDefaultMessages->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

TOLA833_V1_08::~TOLA833_V1_08() = default;

void TOLA833_V1_08::CreateKeypadItems() {
  TOLA833::CreateKeypadItems();
  // Five messages of 16 bytes take 80 bytes; counted from 32384, the address of
  // Map_OLA833_V1_08_LabelsDefaultMessages, they reach up to 32463.
  FLabelsDefaultMessages->AddMessages(5);
}

void TOLA833_V1_08::Assign(const netmsg::TPersistent& Source) {
  TOLA833::Assign(Source);
  const auto* source = dynamic_cast<const TOLA833_V1_08*>(&Source);
  if (!source || source == this) return;
  FLabelsDefaultMessages->Assign(*source->FLabelsDefaultMessages);
}

void TOLA833_V1_08::FillModule() {
  TOLA833::FillModule();
  // These labels live in a list of their own outside TOLA833_Messages, so they need a separate
  // read after the parent's fill.
  if (UseInternalMapping) ReadLabelsDefaultMessages();
}

void TOLA833_V1_08::UpdateModule() {
  TOLA833::UpdateModule();
  if (UseInternalMapping) WriteLabelsDefaultMessages();
}

// ---- TJ833_V1_60 -----------------------------------------------------------------------------------

void TJ833_V1_60::Assign(const netmsg::TPersistent& Source) {
  TOLA833_V1_08::Assign(Source);
  const auto* source = dynamic_cast<const TJ833_V1_60*>(&Source);
  if (!source || source == this) return;
  fEOL = source->fEOL;
}

void TJ833_V1_60::ReadInputZoneConfigFrom(std::string_view Key) {
  TValuesArray values(1, 0);
  ReadField(Key, values);
  const uint8_t value = values.empty() ? 0 : values[0];
  // Only 0, 16 and 32 are accepted and anything else falls back to 0: 32 stays 32, while 48 or 17
  // becomes 0. The array starts as a single zero and an emptied one also counts as 0, so a read
  // that delivers nothing resets fEOL, unlike the output fields, which keep their old value.
  fEOL = value == 0 || value == 16 || value == 32 ? value : 0;
}

void TJ833_V1_60::FillModule() {
  TOLA833_V1_08::FillModule();
  if (UseInternalMapping) ReadInputZoneConfig();
}

void TJ833_V1_60::UpdateModule() {
  TOLA833_V1_08::UpdateModule();
  // Written last, after the parent classes have stored their fields, and only under the same
  // condition as the read in FillModule.
  if (UseInternalMapping) WriteInputZoneConfig();
}

}  // namespace panel
