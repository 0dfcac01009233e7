/*
 * Holds the map rows of the reader keypads' door and copies, loads and stores what these keypads
 * add to the OLA833 line. Each class extends its parent's Assign, FillModule and UpdateModule: the
 * parent's part runs first, then the class's own fields, which are read and written only while
 * UseInternalMapping is on. Fields are found by key in a table that joins the line's rows with the
 * door's rows. Sizes and label messages are made by the virtual making steps, not by the
 * constructors, so they must have run before a fill or an update.
 */
#include "panel/modules/keypads/ola833_reader_keypads.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TOLA833R)
HRVS_DEFINE_CREATED_CLASS(TOLA833R_V1_08)
HRVS_DEFINE_CREATED_CLASS(TJ833R_V1_60)

// ---- The map list ----------------------------------------------------------------------------------
// Values: byte count, stride, address, mask (decimal). The door options share bytes 50 and
// 52 with options of the OLA833 line; their masks keep them apart.

namespace {

// A single-bit mask picks one flag of a shared byte: mask 008 at address 48 is door partition 4.
// Two-byte times advance the address by two, so schedule 1 takes 63 to 64, 65 to 66 and its days
// 67. The five labels of 16 bytes start at 32384, the last one at 32384 + 4 * 16 = 32448.
constexpr TMapEntry kOLA833ReaderRows[] = {
    {"Map_OLA_833R_DoorPartition1_Enabled", "001 001 0048 001"},
    {"Map_OLA_833R_DoorPartition2_Enabled", "001 001 0048 002"},
    {"Map_OLA_833R_DoorPartition3_Enabled", "001 001 0048 004"},
    {"Map_OLA_833R_DoorPartition4_Enabled", "001 001 0048 008"},
    {"Map_OLA_833R_DoorPartition5_Enabled", "001 001 0048 016"},
    {"Map_OLA_833R_DoorPartition6_Enabled", "001 001 0048 032"},
    {"Map_OLA_833R_DoorPartition7_Enabled", "001 001 0048 064"},
    {"Map_OLA_833R_DoorPartition8_Enabled", "001 001 0048 128"},
    {"Map_OLA_833R_DoorLeftOpenPreAlarm", "001 001 0050 004"},
    {"Map_OLA_833R_DoorLeftOpenAlarm", "001 001 0050 016"},
    {"Map_OLA_833R_DoorLeftOpenAlarmFollows", "001 001 0050 032"},
    {"Map_OLA_833R_DoorForcedAlarm", "001 001 0050 064"},
    {"Map_OLA_833R_DoorForcedAlarmFollows", "001 001 0050 128"},
    {"Map_OLA_833R_Card_Act_Door_Unlocked", "001 001 0052 001"},
    {"Map_OLA_833R_Door_Left_Open", "001 001 0052 002"},
    {"Map_OLA_833R_Door_Forced_Open_Alarm", "001 001 0052 004"},
    {"Map_OLA_833R_Door_Relock_Closed", "001 001 0052 032"},
    {"Map_OLA_833R_Unlock_On_Rex", "001 001 0052 128"},
    {"Map_OLA_833R_DoorUnlockedPeriod", "001 001 0054 255"},
    {"Map_OLA_833R_DoorUnlockedPeriodExtension", "001 001 0055 255"},
    {"Map_OLA_833R_DoorLeftOpenInterval", "001 001 0056 255"},
    {"Map_OLA_833R_DoorLeftOpenPreAlarmTimer", "001 001 0057 255"},
    {"Map_OLA_833R_BeepTimerForDoorLeftOpen", "001 001 0058 255"},
    {"Map_OLA_833R_BeepTimerForDoorForcedOpen", "001 001 0059 255"},
    {"Map_OLA_833R_UnlockedStartTime1", "002 001 0063 255"},
    {"Map_OLA_833R_UnlockedStopTime1", "002 001 0065 255"},
    {"Map_OLA_833R_UnlockedDays1", "001 001 0067 255"},
    {"Map_OLA_833R_UnlockedStartTime2", "002 001 0068 255"},
    {"Map_OLA_833R_UnlockedStopTime2", "002 001 0070 255"},
    {"Map_OLA_833R_UnlockedDays2", "001 001 0072 255"},
    {"Map_J833R__BypassDoorForcedDelay", "001 001 00074 255"},
    {"Map_J833R_InputZoneConfig", "001 001 00092 255"},
    {"Map_OLA833R_V1_08_LabelsDefaultMessages", "016 016 32384 255"},
};

}  // namespace

const TMapTable& OLA833ReaderModuleMapList() {
  static const TMapTable table(kOLA833ReaderRows);
  return table;
}

// ---- TOLA833R --------------------------------------------------------------------------------------

TOLA833R::TOLA833R() : FDoor(this) {
  SetModuleName(u"OLA-833R");
  FDefaultFileName = u"OLA833R_95_1F_1_00_English_000_Default.dft";
  FIsReader = true;
  AddressList().AddAddressInterval(16, 161, true);
  AddressList().AddAddressInterval(226, 305, true);
}

TOLA833R::~TOLA833R() = default;

// The joined table is built on the first call and then shared by the readers of this class and its
// descendants. Without this override the door's keys would be looked up in the line's rows alone.
const TMapTable& TOLA833R::MapList() const {
  static const TJoinedMapTable table{&OLA833ModuleMapList(), &OLA833ReaderModuleMapList()};
  return table.Table();
}

// The inherited step has to come first because it sets fNbrPartitions, which gives the number of
// door partition flags.
void TOLA833R::InitKeypadSizes() {
  TBaseOLA833::InitKeypadSizes();
  FDoor.DoorPartition.resize(static_cast<size_t>(fNbrPartitions), false);
}

void TOLA833R::Assign(const netmsg::TPersistent& Source) {
  TBaseOLA833::Assign(Source);
  const auto* source = dynamic_cast<const TOLA833R*>(&Source);
  if (!source || source == this) return;
  FDoor.Assign(source->FDoor);
  // This flag is declared in TBaseOLA833 but is carried over here too when both sides are reader
  // keypads.
  FKeypadTamper = source->FKeypadTamper;
}

void TOLA833R::FillModule() {
  TBaseOLA833::FillModule();
  if (UseInternalMapping) ReadDoor("Map_OLA_833R_", FDoor, false, true);
}

void TOLA833R::UpdateModule() {
  TBaseOLA833::UpdateModule();
  if (UseInternalMapping) WriteDoor("Map_OLA_833R_", FDoor, false);
}

// ---- TOLA833R_V1_08 --------------------------------------------------------------------------------

TOLA833R_V1_08::TOLA833R_V1_08() : FLabelsDefaultMessages(std::make_unique<TModuleLabelsDefaultMessageList>()) {
  // The handler passes changes inside the label list on to the keypad. It captures a raw this,
  // which holds because the keypad owns the list.
  FLabelsDefaultMessages->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

TOLA833R_V1_08::~TOLA833R_V1_08() = default;

// Leaving out the inherited call is what keeps the 8 LCD messages from being made; the labels are
// added here because a constructor could not reach a descendant's override.
void TOLA833R_V1_08::CreateKeypadItems() { FLabelsDefaultMessages->AddMessages(5); }

void TOLA833R_V1_08::Assign(const netmsg::TPersistent& Source) {
  TOLA833R::Assign(Source);
  const auto* source = dynamic_cast<const TOLA833R_V1_08*>(&Source);
  if (!source || source == this) return;
  FLabelsDefaultMessages->Assign(*source->FLabelsDefaultMessages);
}

void TOLA833R_V1_08::FillModule() {
  TOLA833R::FillModule();
  if (UseInternalMapping) ReadLabelsDefaultMessages();
}

void TOLA833R_V1_08::UpdateModule() {
  TOLA833R::UpdateModule();
  if (UseInternalMapping) WriteLabelsDefaultMessages();
}

// ---- TJ833R_V1_60 ----------------------------------------------------------------------------------

void TJ833R_V1_60::Assign(const netmsg::TPersistent& Source) {
  TOLA833R_V1_08::Assign(Source);
  const auto* source = dynamic_cast<const TJ833R_V1_60*>(&Source);
  if (!source || source == this) return;
  fEOL = source->fEOL;
  FBypassDoorForcedDelay = source->FBypassDoorForcedDelay;
}

// The preset 0 is the result when ReadField stores nothing, and the empty check covers an array
// that comes back without elements. No value is folded: a byte of 5 stays 5 and is written back as
// 5.
void TJ833R_V1_60::ReadInputZoneConfig() {
  TValuesArray values(1, 0);
  ReadField("Map_J833R_InputZoneConfig", values);
  fEOL = values.empty() ? 0 : values[0];
}

void TJ833R_V1_60::FillModule() {
  TOLA833R_V1_08::FillModule();
  if (!UseInternalMapping) return;
  ReadInputZoneConfig();
  ReadBypassDoorForcedDelay();
}

void TJ833R_V1_60::UpdateModule() {
  TOLA833R_V1_08::UpdateModule();
  if (!UseInternalMapping) return;
  WriteInputZoneConfig();
  WriteBypassDoorForcedDelay();
}

}  // namespace panel
