/*
 * Moves the keypad's settings between object fields and image bytes through rows looked up by key.
 * FillModule runs the line's readers, recounts the enabled partitions and then reads the output;
 * UpdateModule runs the line's writers and then writes the output. MapKey chooses the plain or the
 * "_J931" form of a key, so the J931 classes inherit most of this code and reach other addresses
 * with it. FNbrPartitionsAssigned has to follow the partition flags: the setter steps it, while a
 * fill or a copy from another TJ924 counts it anew.
 */
#include "panel/modules/keypads/j924_keypads.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TBaseJ924)
HRVS_DEFINE_CREATED_CLASS(TJ924)
NX_DEFINE_CLASS(TJ924_Messages)

// ---- The map list ----------------------------------------------------------------------------------
// Values: byte count, stride, address, mask (decimal). The three LCDMessage rows are carried
// without a reader or writer.

namespace {

// The "_J931" half serves the J924 as well: its security message is read and written with
// Map_XJ_833_MainMessage_J931. One byte can hold several options told apart by mask, as byte 136
// does with 1, 2, 4, 8, 16 and 128. The 32-byte message lists lie end to end: 384 zone messages
// from 288 end at 12576, where the area messages start, and 32 of those end at 13600, where the
// user messages start. A larger count or stride would run into the next list.
constexpr TMapEntry kJ924Rows[] = {
    {"Map_XJ_833_ChimeStartTime", "002 001 0080 255"},
    {"Map_XJ_833_ChimeStopTime", "002 001 0082 255"},
    {"Map_XJ_833_ContrastSetting", "001 001 0084 255"},
    {"Map_XJ_833_BackLightSetting", "001 001 0085 255"},
    {"Map_XJ_833_ScrollingDelay", "001 001 0086 255"},
    {"Map_XJ_833_MuteControl", "001 001 0087 001"},
    {"Map_XJ_833_DimIntensity", "001 001 0088 255"},
    {"Map_XJ_833_DimDelay", "001 001 0089 255"},
    {"Map_XJ_833_Partitions_Enabled", "001 001 0112 255"},
    {"Map_XJ_833_BeepingPartitions", "001 001 0128 255"},
    {"Map_XJ_833_DisplayCodeEntry", "001 001 0136 001"},
    {"Map_XJ_833_DisplayExitDelay", "001 001 0136 002"},
    {"Map_XJ_833_DisplayEntryDelay", "001 001 0136 004"},
    {"Map_XJ_833_ConfidentialMode", "001 001 0136 008"},
    {"Map_XJ_833_ExitConfidentialMode", "001 001 0136 016"},
    {"Map_XJ_833_DateDisplayOption", "001 001 0136 128"},
    {"Map_XJ_833_Muting", "001 001 0137 001"},
    {"Map_XJ_833_Beep", "001 001 0137 002"},
    {"Map_XJ_833_Chime", "001 001 0137 008"},
    {"Map_XJ_833_SystemTroubleWarning", "001 001 0138 001"},
    {"Map_XJ_833_CommunicatorTroubleWarning", "001 001 0138 002"},
    {"Map_XJ_833_ModulesTroubleWarning", "001 001 0138 004"},
    {"Map_XJ_833_ZoneTroubleWarning", "001 001 0138 008"},
    {"Map_XJ_833_TimeFormat", "001 001 0138 064"},
    {"Map_XJ_833_AccessFeedbackWarning", "001 001 0138 128"},
    {"Map_XJ_833_PGM_Normallyclosed", "001 001 0139 001"},
    {"Map_XJ_833_PGM_DeactivationMode", "001 001 0139 002"},
    {"Map_XJ_833_PGM_Time_Units", "001 001 0139 004"},
    {"Map_XJ_833_PGM_Override", "001 001 0139 008"},
    {"Map_XJ_833_KeypadTamper", "001 001 0139 016"},
    {"Map_XJ_833_ConfidentialModeTimer", "001 001 00140 255"},
    {"Map_XJ_833_PGM_Delay", "001 001 00141 255"},
    {"Map_XJ_833_PGM_Activation_Event", "001 001 00142 255"},
    {"Map_XJ_833_PGM_Activation_Feature", "001 001 00143 255"},
    {"Map_XJ_833_PGM_Activation_Start", "001 001 00144 255"},
    {"Map_XJ_833_PGM_Activation_End", "001 001 00145 255"},
    {"Map_XJ_833_PGM_Deactivation_Event", "001 001 00146 255"},
    {"Map_XJ_833_PGM_Deactivation_Feature", "001 001 00147 255"},
    {"Map_XJ_833_PGM_Deactivation_Start", "001 001 00148 255"},
    {"Map_XJ_833_PGM_Deactivation_End", "001 001 00149 255"},
    {"Map_XJ_833_LCDMessage_High_Priority", "001 001 48432 255"},
    {"Map_XJ_833_LCDMessage_Low_Priority", "001 001 48840 255"},
    {"Map_XJ_833_LCDMessage_Text", "032 032 48848 255"},
    {"Map_XJ_833_MainMessage", "032 001 00256 255"},
    {"Map_XJ_833_ZoneMessages", "032 032 00288 255"},
    {"Map_XJ_833_AreaMessages", "032 032 12576 255"},
    {"Map_XJ_833_UserMessages", "032 032 13600 255"},
    {"Map_XJ_833_DoorMessages", "032 032 46368 255"},
    {"Map_XJ_833_ExtraMessages", "032 032 53344 255"},
    {"Map_XJ_833_ChimeStartTime_J931", "002 001 00040 255"},
    {"Map_XJ_833_ChimeStopTime_J931", "002 001 00042 255"},
    {"Map_XJ_833_ContrastSetting_J931", "001 001 00044 255"},
    {"Map_XJ_833_BackLightSetting_J931", "001 001 00045 255"},
    {"Map_XJ_833_ScrollingDelay_J931", "001 001 00046 255"},
    {"Map_XJ_833_MuteControl_J931", "001 001 00050 001"},
    {"Map_XJ_833_DimIntensity_J931", "001 001 00078 255"},
    {"Map_XJ_833_DimDelay_J931", "001 001 00079 255"},
    {"Map_XJ_833_Partitions_Enabled_J931", "001 001 00047 255"},
    {"Map_XJ_833_BeepingPartitions_J931", "001 001 00073 255"},
    {"Map_XJ_833_DisplayCodeEntry_J931", "001 001 00049 001"},
    {"Map_XJ_833_DisplayExitDelay_J931", "001 001 00049 002"},
    {"Map_XJ_833_DisplayEntryDelay_J931", "001 001 00049 004"},
    {"Map_XJ_833_ConfidentialMode_J931", "001 001 00049 008"},
    {"Map_XJ_833_ExitConfidentialMode_J931", "001 001 00049 016"},
    {"Map_XJ_833_DateDisplayOption_J931", "001 001 00049 128"},
    {"Map_XJ_833_Muting_J931", "001 001 00050 001"},
    {"Map_XJ_833_Beep_J931", "001 001 00050 002"},
    {"Map_XJ_833_Chime_J931", "001 001 00050 008"},
    {"Map_XJ_833_SystemTroubleWarning_J931", "001 001 00051 001"},
    {"Map_XJ_833_CommunicatorTroubleWarning_J931", "001 001 00051 002"},
    {"Map_XJ_833_ModulesTroubleWarning_J931", "001 001 00051 004"},
    {"Map_XJ_833_ZoneTroubleWarning_J931", "001 001 00051 008"},
    {"Map_XJ_833_TimeFormat_J931", "001 001 00051 064"},
    {"Map_XJ_833_AccessFeedbackWarning_J931", "001 001 00051 128"},
    {"Map_XJ_833_PGM_Normallyclosed_J931", "001 001 00052 001"},
    {"Map_XJ_833_PGM_DeactivationMode_J931", "001 001 00052 002"},
    {"Map_XJ_833_PGM_Time_Units_J931", "001 001 00052 004"},
    {"Map_XJ_833_PGM_Override_J931", "001 001 00052 008"},
    {"Map_XJ_833_KeypadTamper_J931", "001 001 00052 016"},
    {"Map_XJ_833_ConfidentialModeTimer_J931", "001 001 00053 255"},
    {"Map_XJ_833_PGM_Delay_J931", "001 001 00054 255"},
    {"Map_XJ_833_PGM_Activation_Event_J931", "001 001 00055 255"},
    {"Map_XJ_833_PGM_Activation_Feature_J931", "001 001 00056 255"},
    {"Map_XJ_833_PGM_Activation_Start_J931", "001 001 00057 255"},
    {"Map_XJ_833_PGM_Activation_End_J931", "001 001 00058 255"},
    {"Map_XJ_833_PGM_Deactivation_Event_J931", "001 001 00059 255"},
    {"Map_XJ_833_PGM_Deactivation_Feature_J931", "001 001 00060 255"},
    {"Map_XJ_833_PGM_Deactivation_Start_J931", "001 001 00061 255"},
    {"Map_XJ_833_PGM_Deactivation_End_J931", "001 001 00062 255"},
    {"Map_XJ_833_LCDMessage_High_Priority_J931", "001 001 00075 255"},
    {"Map_XJ_833_LCDMessage_Low_Priority_J931", "001 001 00076 255"},
    {"Map_XJ_833_LCDMessage_Text_J931", "128 001 32513 255"},
    {"Map_XJ_833_MainMessage_J931", "016 001 00096 255"},
    {"Map_XJ_833_ZoneMessages_J931", "016 016 00112 255"},
    {"Map_XJ_833_AreaMessages_J931", "016 016 03184 255"},
    {"Map_XJ_833_UserMessages_J931", "016 016 03440 255"},
    {"Map_XJ_833_DoorMessages_J931", "016 016 19424 255"},
    {"Map_XJ_833_ExtraMessages_J931", "016 016 00096 255"},
};

}  // namespace

const TMapTable& J924ModuleMapList() {
  // Built on the first call and kept until the program ends, so the joined lists of both units can
  // hold its address.
  static const TMapTable table(kJ924Rows);
  return table;
}

// ---- TBaseJ924 -------------------------------------------------------------------------------------

TBaseJ924::TBaseJ924() {
  FDefaultFileName = u"OLA833_96_1E_1_00_English_000_Default.dft";
  SetModuleName(u"WJ-833");
  // Only CanAssignPartitions looks at this limit: with 7 partitions enabled it answers true, with
  // 8 false.
  FNbrMaxAssignedPartitions = 8;
}

// The OLA833 list is joined in because the zone chimes still use its key. One static table serves
// every object of the class, so it must not depend on the state of a single keypad.
const TMapTable& TBaseJ924::MapList() const {
  static const TJoinedMapTable table{&OLA833ModuleMapList(), &J924ModuleMapList()};
  return table.Table();
}

// resize keeps the flags already present and adds new ones as false, so running this a second time
// with the same sizes changes nothing. The array lengths also set the index range
// SetPartition_Enabled accepts.
void TBaseJ924::InitKeypadSizes() {
  fNbrPartitions = 32;
  fNbrZones = 384;
  FPartition_Enabled.resize(static_cast<size_t>(fNbrPartitions), false);
  FBeeping_Partition.resize(static_cast<size_t>(fNbrPartitions), false);
  FZoneChime.resize(static_cast<size_t>(fNbrZones), false);
}

void TBaseJ924::AfterCreation() {
  TBaseOLA833::AfterCreation();
  // A virtual call: on a TJ931 it runs that class's override, which gives the smaller sizes, and
  // not the 32 and 384 above.
  InitKeypadSizes();
}

// Messages() casts FMessages to TJ924_Messages without a check, so a subclass that creates another
// type here must derive it from TJ924_Messages. The list is replaced whole, and references to the
// former messages end with it.
void TBaseJ924::CreateMessages() {
  FMessages = std::make_unique<TJ924_Messages>(this);
  FMessages->CreateMessageItems();
}

void TBaseJ924::CopyMessageTextsToDefaults() {
  TModuleExtraMessageList& list = Messages().ExtraMessages();
  // An empty slot is skipped; the main message is item 0 of this list and so gets its default here
  // too.
  for (int k = 0; k < list.Count(); ++k)
    if (TModuleMessage* message = list.GetItem(k)) message->SetDefaultText(message->Text());
}

void TBaseJ924::ReadExtraMessages() {
  // The main message has a row of its own at 256, far from the others at 53344, so one list is
  // filled in two steps: item 0 here, then 14 items from item 1 on.
  ReadMainMessage();
  ReadMessageList(Messages().ExtraMessages(), GetMapValue("Map_XJ_833_ExtraMessages"), 32, 14, 1);
}

void TBaseJ924::WriteExtraMessages() {
  // Mirrors ReadExtraMessages; the counts and first items must stay the same in both, or texts
  // would come back under other items.
  WriteMainMessage();
  WriteMessageList(Messages().ExtraMessages(), GetMapValue("Map_XJ_833_ExtraMessages"), 32, 14, 1);
}

void TBaseJ924::SetPartition_Enabled(int64_t Index, bool Value) {
  // Partitions count from 1 while the array counts from 0: with 32 partitions, 32 reaches slot 31,
  // and 0 or 33 is ignored without a change mark.
  if (Index < 1 || Index > static_cast<int64_t>(FPartition_Enabled.size())) return;
  // This test must come before the count is stepped. Enabling partition 3 twice then adds 1 once,
  // and disabling one that is already off cannot take the count below the true number.
  if (FPartition_Enabled[static_cast<size_t>(Index - 1)] == Value) return;
  FNbrPartitionsAssigned += Value ? 1 : -1;
  FPartition_Enabled[static_cast<size_t>(Index - 1)] = Value;
  PropertyChanged();
}

// Needed wherever the flags change without the setter, as when ReadBitmap fills the array
// directly.
void TBaseJ924::CountAssignedPartitions() {
  FNbrPartitionsAssigned = 0;
  for (bool enabled : FPartition_Enabled) FNbrPartitionsAssigned += enabled ? 1 : 0;
}

void TBaseJ924::FillModule() {
  TBaseOLA833::FillModule();
  // Comes after the line's fill, which has read the flags by then. Without internal mapping no
  // recount is made.
  if (UseInternalMapping) CountAssignedPartitions();
}

void TBaseJ924::ReadScrollingDelay() {
  uint8_t value = 0;
  // The test keeps the subtraction from going below zero: byte 10 gives 7, bytes 3 and 1 both give
  // 0. A byte of 1 is therefore written back as 3. If the read fails, the delay keeps its value.
  if (ReadByteValue(MapKey("Map_XJ_833_ScrollingDelay"), value)) FScrollingDelay = value > 3 ? value - 3 : 0;
}

void TBaseJ924::ReadConfidentialModeTimer() {
  uint8_t value = 0;
  // A stored 3 becomes 5 in the setter, and the next write puts 5 in the image. A failed read
  // leaves the timer alone.
  if (ReadByteValue(MapKey("Map_XJ_833_ConfidentialModeTimer"), value)) SetConfidentialModeTimer(value);
}

// ---- TJ924 -----------------------------------------------------------------------------------------

TJ924::TJ924() : FEventList(std::make_unique<TOLA833_EventList>()) {
  // A change of the output marks the keypad.
  PGMList().OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  // Clears what the base constructors may have added before this model's own intervals go in. The
  // second starts at the main message and the third at the extra messages, where 53344 plus 14
  // times 32 gives 53792.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 159, true);
  AddressList().AddAddressInterval(256, 288, true);
  AddressList().AddAddressInterval(53344, 53792, true);
}

TJ924::~TJ924() = default;

// The braces fill the structure by position, so the order here must match its fields. Because each
// key passes through MapKey, a TJ931 uses the same method: the delay is byte 141 on a J924 and
// byte 54 on a J931.
TOLA833PGMKeys TJ924::PGMKeys() const {
  return {MapKey("Map_XJ_833_PGM_Activation_Event"),   MapKey("Map_XJ_833_PGM_Activation_Feature"),
          MapKey("Map_XJ_833_PGM_Activation_Start"),   MapKey("Map_XJ_833_PGM_Activation_End"),
          MapKey("Map_XJ_833_PGM_Deactivation_Event"), MapKey("Map_XJ_833_PGM_Deactivation_Feature"),
          MapKey("Map_XJ_833_PGM_Deactivation_Start"), MapKey("Map_XJ_833_PGM_Deactivation_End"),
          MapKey("Map_XJ_833_PGM_Delay"),              MapKey("Map_XJ_833_PGM_Time_Units"),
          MapKey("Map_XJ_833_PGM_DeactivationMode"),   MapKey("Map_XJ_833_PGM_Override"),
          MapKey("Map_XJ_833_PGM_NormallyClosed")};
}

void TJ924::CreateKeypadItems() {
  TBaseJ924::CreateKeypadItems();
  // ReadPGMs and WritePGMs loop over this list, so they do nothing until this item exists.
  PGMList().CreateItems(&TKRN6_PGM::StaticClassInfo(), 1);
}

void TJ924::Assign(const netmsg::TPersistent& Source) {
  TBaseJ924::Assign(Source);
  const auto* source = dynamic_cast<const TJ924*>(&Source);
  // The cast gives null for a source that is not a TJ924; such a source gets only the base class's
  // copy. Copying a keypad to itself stops here too.
  if (!source || source == this) return;
  FEventList->Assign(*source->FEventList);
  // A copy written back must not count other partitions than the ones it holds.
  CountAssignedPartitions();
}

void TJ924::ReadPGMs() {
  for (int k = 0; k < PGMList().Count(); ++k) ReadPGM(k);
}

void TJ924::WritePGMs() {
  for (int k = 0; k < PGMList().Count(); ++k) WritePGM(k);
}

void TJ924::FillModule() {
  TBaseJ924::FillModule();
  if (UseInternalMapping) ReadPGMs();
}

void TJ924::UpdateModule() {
  TBaseJ924::UpdateModule();
  // Runs after the security message is written, yet leaves it whole: that text takes bytes 96 to
  // 111, and the J924's output rows lie at 139 and from 141 to 149.
  if (UseInternalMapping) WritePGMs();
}

}  // namespace panel
