// The writers, readers and accessors of a WQ/RT/Y panel's items: zones, areas, outputs,
// users, their labels and the four custom zone definition templates.
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/items/wq_zone_option_byte.h"
#include "panel/families/wqrt/wqrt_casts.h"

#include "foundation/errors.h"
#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"

#include <algorithm>
#include <optional>

namespace panel {

namespace {

// Finds an item by its one-based number and returns null for a missing list or a number outside
// 1..Count, so callers need only one null test. L is a template parameter because a panel slot may
// be a plain or an owning pointer, and `&*list` turns either into a plain one. Number 1 becomes
// list position 0.
template <class T, class L>
T* ItemAt(const L& list, int32_t Index) {
  if (!list || Index < 1 || Index > list->Count()) return nullptr;
  return WqrtListItem<T>(&*list, Index - 1);
}

// Packs an area's options into the single byte that SetPartitionOptions writes. Auto-arming on
// time with the stay mode gives 1 + 4 = 5, and adding SwitchToStayOnNoEntryDelayOpened makes it
// 21.
uint8_t PartitionOptionByte(const TWQPartitionOptions& o) {
  uint8_t b = 0;
  if (o.AutoArmOnTime()) b |= 1;
  if (o.AutoArmOnNoMove()) b |= 2;
  // The arming mode is a two-bit field, not two separate flags: 4 is stay, 8 is sleep and both
  // together, 12, are pAutoArmNU. Any other mode leaves both bits clear.
  switch (o.AutoArmArmingMode()) {
    case TWQAutoArmArmingMode::pAutoArmSleep: b |= 8; break;
    case TWQAutoArmArmingMode::pAutoArmStay: b |= 4; break;
    case TWQAutoArmArmingMode::pAutoArmNU: b |= 12; break;
    default: break;
  }
  if (o.SwitchToStayOnNoEntryDelayOpened()) b |= 16;
  if (o.FollowZoneToEntryDelay2OnDelayZoneBypassed()) b |= 32;
  return b;
}

uint8_t UserOptionByte(const TWQCodeOptions& o) {
  // The position in this array decides which bit an option gets from OptionByte, so reordering the
  // entries would change the meaning of the stored byte.
  const bool bits[8] = {o.Partition1Access(), o.Partition2Access(), o.BypassProgramming(), o.StaySleepArming(),
                        o.ForceArming(),      o.ArmOnly(),          o.PGMActivationOnly(), o.Duress()};
  return TWQ_RT_BasePanel::OptionByte(bits);
}

// Turns one group of decimal digits into a byte. Only the low eight bits are kept, so "200" gives
// 200 while "300" gives 44.
uint8_t SerialGroupByte(const std::string& Digits) {
  const std::optional<int32_t> value = foundation::TryStrToInt(Digits);
  // Text that is not a number raises an exception instead of quietly becoming zero; SetPGMSerialNo
  // catches it and raises a panel error in its place.
  if (!value) throw foundation::EConvertError("'" + Digits + "' is not a valid integer value");
  return static_cast<uint8_t>(*value & 0xFF);
}

}  // namespace

// Packs a code into three bytes, two characters to a byte. For "1230" the zero digit becomes A,
// giving "123A", padding makes it "123A00", and the bytes are 12, 3A and 00 in hexadecimal.
TValuesArray TWQ_RT_BasePanel::UserCodeBytes(std::string Code) {
  while (!Code.empty() && static_cast<unsigned char>(Code.back()) <= 32) Code.pop_back();
  // This must run before the padding. A typed zero is stored as the digit A, while a plain 0 marks
  // an unused place, so in the other order "12" and "1200" would give the same bytes.
  for (char& c : Code)
    if (c == '0') c = 'A';
  if (Code.size() < kUserCodeWidth) Code.append(kUserCodeWidth - Code.size(), '0');
  TValuesArray bytes(3, 0);
  // Exactly six characters are used, so anything beyond them would be dropped here without notice;
  // SetUserCode refuses longer codes before calling.
  for (size_t i = 0; i < 3; ++i)
    bytes[i] = foundation::HexToByte(foundation::AnsiString(Code.substr(2 * i, 2)), 0);
  return bytes;
}

// Splits a six-character serial into two groups of three digits, each stored as one byte. "012200"
// gives 12 and 200, and Reversed swaps them to 200 and 12.
TValuesArray TWQ_RT_BasePanel::SerialNoBytes(const std::string& Serial, bool Reversed) {
  // A serial of any other length, the empty one included, is written as two zero bytes and raises
  // no error.
  const std::string digits = Serial.size() == 6 ? Serial : std::string("000000");
  const uint8_t a = SerialGroupByte(digits.substr(0, 3));
  const uint8_t b = SerialGroupByte(digits.substr(3, 3));
  return Reversed ? TValuesArray{b, a} : TValuesArray{a, b};
}

// The reverse of SerialNoBytes for groups up to 255 in the order that is not reversed: bytes 7 and
// 200 give "007200". The fixed width matters, since SerialNoBytes takes only six characters.
std::string TWQ_RT_BasePanel::SerialNoText(uint8_t First, uint8_t Second) {
  // Each byte as three decimal digits, zero-padded (a byte has at most three).
  std::string text(6, '0');
  for (const auto& [value, at] : {std::pair<uint8_t, size_t>{First, 0}, std::pair<uint8_t, size_t>{Second, 3}}) {
    text[at] = static_cast<char>('0' + value / 100);
    // Division and remainder run from left to right: for 200 this is 20 % 10 = 0, the middle
    // digit.
    text[at + 1] = static_cast<char>('0' + value / 10 % 10);
    text[at + 2] = static_cast<char>('0' + value % 10);
  }
  return text;
}

// Needs at least three bytes, in the order event, sub-event, partition. The two PGM event writers
// below store them in the same order, so the three places must change together.
void TWQ_RT_BasePanel::ReadPGMEvent(TWQ_PGMEvent& Event, const TValuesArray& Bytes) {
  Event.SetEventVal(0);
  Event.SetSubEventVal(0);
  Event.SetEventPartition(0);
  Event.SetEventVal(Bytes[0]);
  Event.SetSubEventVal(Bytes[1]);
  Event.SetEventPartition(Bytes[2]);
}

// ---- Items by number -------------------------------------------------------------------------------

TWQZone* TWQ_RT_BasePanel::WQZone(int32_t Index) const { return ItemAt<TWQZone>(FZoneList, Index); }
TWQPartition* TWQ_RT_BasePanel::WQPartition(int32_t Index) const { return ItemAt<TWQPartition>(FPartitionList, Index); }
TWQ_PGM* TWQ_RT_BasePanel::WQPGM(int32_t Index) const { return ItemAt<TWQ_PGM>(FPGMList, Index); }
THardwareInput* TWQ_RT_BasePanel::HardwareInput(int32_t Index) const {
  return ItemAt<THardwareInput>(FHardwareInputList, Index);
}
TWQRTZoneDefinitionTemplate* TWQ_RT_BasePanel::ZoneTemplate(int32_t Index) const {
  return ItemAt<TWQRTZoneDefinitionTemplate>(FZoneDefinitionTemplateList, Index);
}
// Takes a zero-based index, unlike the other lookups here, and adds one to suit ItemAt. UserAt(0)
// is the first user in the list, and UserAt(-1) gives null.
TPanelUser* TWQ_RT_BasePanel::UserAt(int32_t Index) const { return ItemAt<TPanelUser>(FUserList, Index + 1); }
TPanelZone* TWQ_RT_BasePanel::ZoneAt(int32_t Index) const { return ItemAt<TPanelZone>(FZoneList, Index); }
TBasePanelPartition* TWQ_RT_BasePanel::PartitionAt(int32_t Index) const {
  return ItemAt<TBasePanelPartition>(FPartitionList, Index);
}
TPanel_PGM* TWQ_RT_BasePanel::PGMAt(int32_t Index) const { return ItemAt<TPanel_PGM>(FPGMList, Index); }

// ---- Label writers ----------------------------------------------------------------------------------

void TWQ_RT_BasePanel::SetZoneLabel(int32_t ZoneNo, const std::string& Value) {
  TPanelZone* zone = ZoneAt(ZoneNo);
  // An unknown zone or an unchanged label ends the call before anything is encoded or written. The
  // comparison is made in UTF-8, the form in which the caller passes the text.
  if (!zone || netmsg::WideToUtf8(zone->ZoneLabel()) == Value) return;
  zone->SetZoneLabel(netmsg::Utf8ToWide(Value));
  // The label is held in three places that have to agree: the wide text, the encoded LCD bytes in
  // the item and the same bytes in the map. Encoding once and using the result twice keeps the
  // last two equal.
  const TValuesArray bytes = EncodeLabelBytes(Value);
  zone->SetLCDZoneLabel(std::string(bytes.begin(), bytes.end()));
  WriteMapBytes("Map_WQ1430_ZoneLabel", bytes, ZoneNo);
  DoUpdateFileEepromProgramming();
}

void TWQ_RT_BasePanel::SetPartitionLabel(int32_t PartitionNo, const std::string& Value) {
  TBasePanelPartition* area = PartitionAt(PartitionNo);
  if (!area || netmsg::WideToUtf8(area->StoredPartitionLabel()) == Value) return;
  area->SetPartitionLabel(netmsg::Utf8ToWide(Value));
  const TValuesArray bytes = EncodeLabelBytes(Value);
  area->SetLCDPartitionLabel(std::string(bytes.begin(), bytes.end()));
  WriteMapBytes("Map_WQ1430_PartitionLabel", bytes, PartitionNo);
  DoUpdateFileEepromProgramming();
}

void TWQ_RT_BasePanel::SetPGMLabel(int32_t PGMNo, const std::string& Value) {
  TPanel_PGM* pgm = PGMAt(PGMNo);
  if (!pgm || netmsg::WideToUtf8(pgm->PGM_Label()) == Value) return;
  pgm->SetPGM_Label(netmsg::Utf8ToWide(Value));
  const TValuesArray bytes = EncodeLabelBytes(Value);
  pgm->SetLCDPGM_Label(std::string(bytes.begin(), bytes.end()));
  WriteMapBytes("Map_WQ1430_PGMLabel", bytes, PGMNo);
  DoUpdateFileEepromProgramming();
}

void TWQ_RT_BasePanel::SetUserLabel(int32_t Index, const std::string& Value) {
  // Only a TMGUser takes a label here; for other kinds of user the cast gives null and the call
  // does nothing.
  auto* user = dynamic_cast<TMGUser*>(UserAt(Index));
  if (!user || netmsg::WideToUtf8(user->UserLabel()) == Value) return;
  user->SetUserLabel(netmsg::Utf8ToWide(Value));
  const TValuesArray bytes = EncodeLabelBytes(Value);
  user->SetLCDUserLabel(foundation::AnsiString(std::string(bytes.begin(), bytes.end())));
  // The map record is chosen by the user's own number, not by Index, which is only the zero-based
  // place in the list.
  WriteMapBytes("Map_WQ1430_UserLabel", bytes, static_cast<int32_t>(user->UserNo()));
  DoUpdateFileEepromProgramming();
}

// ---- Zones ------------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::SetZoneSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  TPanelZone* zone = ZoneAt(Index);
  if (!zone) return;
  // An empty serial is kept in the item as eight zeros. As that is not six characters long,
  // SerialNoBytes writes two zero bytes for it.
  const std::string serial = Serial.empty() ? std::string("00000000") : Serial;
  // The comparison comes after the empty text has been replaced, so clearing a serial that is
  // already cleared writes nothing.
  if (zone->ZoneSerialNo() == serial) return;
  zone->SetZoneSerialNo(serial);
  WriteMapBytes("Map_WQ1430_ZoneSerialNumber", SerialNoBytes(serial, Reversed), Index);
}

// Value is the raw definition byte. It is compared, cast into the item and written without a range
// check, so the caller has to pass a meaningful code.
void TWQ_RT_BasePanel::SetMGZoneDefinition(int32_t Index, uint8_t Value) {
  TWQZone* zone = WQZone(Index);
  if (!zone || static_cast<uint8_t>(zone->WQZoneDefinition()) == Value) return;
  zone->SetWQZoneDefinition(static_cast<TWQZoneDefinition>(Value));
  WriteMapBytes("Map_WQ1430_ZoneDefinition", TValuesArray{Value}, Index);
}

void TWQ_RT_BasePanel::SetMGZonePartition(int32_t Index, TWQZonePartition Value) {
  TWQZone* zone = WQZone(Index);
  if (!zone || zone->WQZonePartition() == Value) return;
  zone->SetWQZonePartition(Value);
  // The map uses 1 for the first area, 2 for the second and 3 for both. Any value other than aznP2
  // and aznBoth is written as 1.
  uint8_t code = 1;
  if (Value == TWQZonePartition::aznP2) code = 2;
  if (Value == TWQZonePartition::aznBoth) code = 3;
  WriteMapBytes("Map_WQ1430_ZoneAssignment", TValuesArray{code}, Index);
}

void TWQ_RT_BasePanel::SetMGZoneOptions(int32_t Index, const TWQZoneOptions* Options) {
  TWQZone* zone = WQZone(Index);
  // Whether to write depends on the Changed() state of the options passed in, not on a comparison
  // with the zone. Options that differ from the zone's but are not marked as changed are ignored.
  if (!zone || !Options || !Options->Changed()) return;
  zone->SetZoneOptions(Options);
  WriteMapBytes("Map_WQ1430_ZoneOptions", TValuesArray{WQZoneOptionsByte(*Options)}, Index);
}

void TWQ_RT_BasePanel::SetInputSpeed(int32_t Index, uint8_t Value) {
  THardwareInput* input = HardwareInput(Index);
  if (!input || input->InputSpeed() == Value) return;
  input->SetInputSpeed(Value);
  WriteMapBytes("Map_WQ1430_ZoneInputSpeed", TValuesArray{Value}, Index);
}

// ---- Areas ------------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::SetPartitionExitDelay(int32_t Index, uint32_t Value) {
  TWQPartition* area = WQPartition(Index);
  // The value is cut to one byte before it is compared, so the test, the item and the map all see
  // the same number. A delay of 300 becomes 44.
  const auto value = static_cast<uint8_t>(Value);
  if (!area || area->PartitionExitDelay() == value) return;
  area->SetPartitionExitDelay(value);
  WriteMapBytes("Map_WQ1430_ExitDelay", TValuesArray{value}, Index);
}

void TWQ_RT_BasePanel::SetPartitionBellCutOffTime(int32_t Index, uint32_t Value) {
  TWQPartition* area = WQPartition(Index);
  // Cut to a byte before the comparison for the same reason as the exit delay.
  const auto value = static_cast<uint8_t>(Value);
  if (!area || area->BellCutOffTimer() == value) return;
  area->SetBellCutOffTimer(value);
  WriteMapBytes("Map_WQ1430_BellCutOff", TValuesArray{value}, Index);
}

void TWQ_RT_BasePanel::SetPartitionNoMovementTimer(int32_t Index, uint8_t Value) {
  TWQPartition* area = WQPartition(Index);
  if (!area || area->NoMovementTimer() == Value) return;
  area->SetNoMovementTimer(Value);
  WriteMapBytes("Map_WQ1430_NoMovement", TValuesArray{Value}, Index);
}

void TWQ_RT_BasePanel::SetPartitionOptions(int32_t Index, const TWQPartitionOptions* Options) {
  TWQPartition* area = WQPartition(Index);
  // There is no Changed() test here, unlike in the zone options writer. GetPartitionOptions hands
  // out the area's live options, and a caller who edits them and passes them back still gets them
  // written.
  if (!area || !Options) return;
  // The area's own options, edited in place, are written as they stand.
  area->SetPartitionOptions(Options);
  WriteMapBytes("Map_WQ1430_PartitionOptions", TValuesArray{PartitionOptionByte(area->PartitionOptions())}, Index);
}

void TWQ_RT_BasePanel::SetPartitionAutoArmTime(int32_t Index, platform::DateTime Time) {
  TWQPartition* area = WQPartition(Index);
  // The whole date and time is compared, so a value that differs only in its date or seconds is
  // stored and written again, although the map bytes come out the same.
  if (!area || area->AutoArmingTime() == Time) return;
  area->SetAutoArmingTime(Time);
  // Only the hour and the minute go into the map, one plain binary byte each: 22:30 is written as
  // 22 and 30.
  const platform::DateTimeParts parts = platform::DecodeDateTime(Time);
  WriteMapBytes("Map_WQ1430_PartitionAutoArmTime",
                TValuesArray{static_cast<uint8_t>(parts.hour), static_cast<uint8_t>(parts.minute)}, Index);
}

// ---- Outputs ----------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::SetPGMDelay(int32_t Index, uint8_t Value) {
  TWQ_PGM* pgm = WQPGM(Index);
  if (!pgm) return;
  pgm->SetPGM_Timer(Value);
  WriteMapBytes("Map_WQ1430_PGMDelay", TValuesArray{Value}, Index);
}

void TWQ_RT_BasePanel::SetPGMSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  TWQ_PGM* pgm = WQPGM(Index);
  if (!pgm) return;
  pgm->SetModuleSerialNo(Serial);
  TValuesArray bytes;
  try {
    bytes = SerialNoBytes(Serial, Reversed);
  } catch (const foundation::EConvertError&) {
    // Reached only when a six-character serial has a group that is not a number, because
    // SerialNoBytes turns other lengths into zeros without parsing them.
    throw EPanelError("Invalid PGMSerialNumber value..");
  }
  WriteMapBytes("Map_WQ1430_PGMSerialNumber", bytes, Index);
}

void TWQ_RT_BasePanel::SetPGMActivationEvent(int32_t Index, const TWQ_PGMEvent* Event) {
  TWQ_PGM* pgm = WQPGM(Index);
  // As with zone options, the event's own Changed() state decides. An event equal to the stored
  // one is still written if it is marked as changed.
  if (!pgm || !Event || !Event->Changed()) return;
  pgm->SetPGM_EventActivation(Event);
  WriteMapBytes("Map_WQ1430_PGMActivationEvent",
                TValuesArray{Event->EventVal(), Event->SubEventVal(), Event->EventPartition()}, Index);
}

void TWQ_RT_BasePanel::SetPGMDeactivationEvent(int32_t Index, const TWQ_PGMEvent* Event) {
  TWQ_PGM* pgm = WQPGM(Index);
  if (!pgm || !Event || !Event->Changed()) return;
  pgm->SetPGM_EventDeActivation(Event);
  WriteMapBytes("Map_WQ1430_PGMDeActivationEvent",
                TValuesArray{Event->EventVal(), Event->SubEventVal(), Event->EventPartition()}, Index);
}

// ---- Users ------------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::SetUserCode(int32_t Index, const std::string& Code) {
  TPanelUser* user = UserAt(Index);
  // Installers are turned away both by class and by user type; WriteUser sends their code through
  // SetInstallerCode instead.
  if (!user || dynamic_cast<TMGInstaller*>(user) || user->UserType() == TUserType::uInstaller) return;
  // Refused before the image is touched; the code itself never goes into the text.
  if (Code.size() > kUserCodeWidth) throw foundation::EConvertError("A user code has at most six characters");
  const TValuesArray bytes = UserCodeBytes(Code);
  // The kind of user selects the map key. Ordinary users have a record each, numbered by Index,
  // while the master and maintenance codes always go to record 1.
  if (dynamic_cast<TMGUser*>(user)) {
    WriteMapBytes("Map_WQ1430_UserCode", bytes, Index);
  } else if (dynamic_cast<TWQSystemMaster*>(user)) {
    WriteMapBytes("Map_WQ1430_MasterCode", bytes, 1);
  } else if (user->UserType() == TUserType::uMaintenance) {
    WriteMapBytes("Map_WQ1430_MaintenanceCode", bytes, 1);
  }
  user->SetUserCode(Code);
}

void TWQ_RT_BasePanel::SetUserOptions(int32_t Index, const TWQCodeOptions* Options) {
  // The first place in the list, index 0, takes no options through this writer.
  if (Index < 1) return;
  auto* user = dynamic_cast<TMGUser*>(UserAt(Index));
  if (!user || !Options || !Options->Changed()) return;
  // The masters of the two partitions are skipped although they pass the cast to TMGUser, so
  // neither their object nor the map changes.
  if (user->UserType() == TUserType::uMasterPartition1 || user->UserType() == TUserType::uMasterPartition2) return;
  user->SetWQCodeOptions(Options);
  WriteMapBytes("Map_WQ1430_UserOptions", TValuesArray{UserOptionByte(*Options)}, Index);
}

// Copies one user's fields into the panel by way of the single-field writers, so their checks
// still apply and a value they refuse is skipped. The class of Source picks the branch, but each
// writer looks up its target again by Index.
void TWQ_RT_BasePanel::WriteUser(TPanelUser* Source, int32_t Index) {
  if (auto* installer = dynamic_cast<TMGInstaller*>(Source)) {
    SetInstallerCode(installer->UserCode());
    SetInstallerLock(installer->InstallerLock());
  } else if (auto* user = dynamic_cast<TMGUser*>(Source)) {
    SetUserLabel(Index, netmsg::WideToUtf8(user->UserLabel()));
    SetUserCode(Index, user->UserCode());
    // The options are passed by address and carry their Changed() state along, which
    // SetUserOptions uses to decide whether to write.
    SetUserOptions(Index, &user->WQCodeOptions());
  } else if (auto* master = dynamic_cast<TWQSystemMaster*>(Source)) {
    SetUserLabel(Index, netmsg::WideToUtf8(master->UserLabel()));
    SetUserCode(Index, master->UserCode());
    SetUserOptions(Index, &master->WQCodeOptions());
  } else if (Source && Source->UserType() == TUserType::uMaintenance) {
    SetUserCode(Index, Source->UserCode());
  }
}

void TWQ_RT_BasePanel::SetUser(TPanelUser* tmpUser, bool IsDefault) {
  // The user's ItemIndex serves as the zero-based index that UserAt expects. With a null user
  // nothing is written, but the image record is still stored.
  if (tmpUser) WriteUser(tmpUser, static_cast<int32_t>(tmpUser->ItemIndex));
  StoreFileImageRecord();
}

// ---- Custom zone templates -----------------------------------------------------------------------

#define HRVS_WQRT_TEMPLATE_WRITER(Method, Field, Key)                                   \
  void TWQ_RT_BasePanel::Method(int32_t Index, uint8_t Value) {                         \
    TWQRTZoneDefinitionTemplate* item = ZoneTemplate(Index);                            \
    if (!item || item->Field() == Value) return;                                        \
    item->Set##Field(Value);                                                            \
    WriteMapBytes(Key, TValuesArray{Value}, Index);                                     \
  }
// Each use makes one writer for one arming state: it looks up the template by its one-based
// number, returns if the byte is unchanged, and otherwise sets the item and writes the map. Field
// names both the getter and, with Set in front, the setter, so the two must keep matching names.
HRVS_WQRT_TEMPLATE_WRITER(SetCustomZoneTemplateDisarmed, ZoneDefinitionTemplateDisarmed,
                          "Map_WQ1430_V450_Zone_Definition_Template_Disarmed")
HRVS_WQRT_TEMPLATE_WRITER(SetCustomZoneTemplateStay, ZoneDefinitionTemplateStay,
                          "Map_WQ1430_V450_Zone_Definition_Template_StayArmed")
HRVS_WQRT_TEMPLATE_WRITER(SetCustomZoneTemplateSleep, ZoneDefinitionTemplateSleep,
                          "Map_WQ1430_V450_Zone_Definition_Template_SleepArmed")
HRVS_WQRT_TEMPLATE_WRITER(SetCustomZoneTemplateFull, ZoneDefinitionTemplateFull,
                          "Map_WQ1430_V450_Zone_Definition_Template_FullArmed")
#undef HRVS_WQRT_TEMPLATE_WRITER

void TWQ_RT_BasePanel::SetCustomZoneTemplate(const TWQRTZoneDefinitionTemplate* Template) {
  // The Changed() test covers the template as a whole. Each of the four writers then compares its
  // own byte, so a template with one edited state causes one map write.
  if (!Template || !Template->Changed()) return;
  // The template's own number picks the target, not its place in the caller's list. A number
  // outside the panel's list makes all four calls do nothing.
  const auto index = static_cast<int32_t>(Template->No);
  SetCustomZoneTemplateDisarmed(index, Template->ZoneDefinitionTemplateDisarmed());
  SetCustomZoneTemplateStay(index, Template->ZoneDefinitionTemplateStay());
  SetCustomZoneTemplateSleep(index, Template->ZoneDefinitionTemplateSleep());
  SetCustomZoneTemplateFull(index, Template->ZoneDefinitionTemplateFull());
}

void TWQ_RT_BasePanel::SetZoneDefinitionTemplateList(TWQRTZoneDefinitionTemplateList* Value) {
  if (Value && FZoneDefinitionTemplateList) {
    // The shorter list sets the limit, so extra templates on either side are left alone.
    const int count = std::min(Value->Count(), FZoneDefinitionTemplateList->Count());
    for (int i = 0; i < count; ++i) {
      TWQRTZoneDefinitionTemplate* item = Value->GetItem(i);
      if (item && item->Changed()) SetCustomZoneTemplate(item);
    }
  }
  // Runs even when a list is missing or no template changed, so each call ends with the image
  // record being stored.
  StoreFileImageRecord();
}

void TWQ_RT_BasePanel::SetAllCustomZoneTemplatesUsed() {
  if (!FZoneDefinitionTemplateList) return;
  for (int i = 0; i < FZoneDefinitionTemplateList->Count(); ++i)
    if (auto* item = FZoneDefinitionTemplateList->GetItem(i)) item->SetUsed(true);
}

// Reads all templates from the current image into whichever list the slot holds.
// FillCustomZoneList relies on this: it puts the caller's list in the slot before running this
// method.
void TWQ_RT_BasePanel::FillCustomZoneTemplates() {
  if (!FZoneDefinitionTemplateList) return;
  SetAllCustomZoneTemplatesUsed();
  const int32_t count = FZoneDefinitionTemplateList->Count();
  // The values are read one arming state at a time across all templates, not one template at a
  // time. Map records are numbered from 1, like ZoneTemplate.
  for (int32_t n = 1; n <= count; ++n)
    ZoneTemplate(n)->SetZoneDefinitionTemplateDisarmed(
        ReadMapByte("Map_WQ1430_V450_Zone_Definition_Template_Disarmed", n));
  for (int32_t n = 1; n <= count; ++n)
    ZoneTemplate(n)->SetZoneDefinitionTemplateStay(
        ReadMapByte("Map_WQ1430_V450_Zone_Definition_Template_StayArmed", n));
  for (int32_t n = 1; n <= count; ++n)
    ZoneTemplate(n)->SetZoneDefinitionTemplateSleep(
        ReadMapByte("Map_WQ1430_V450_Zone_Definition_Template_SleepArmed", n));
  for (int32_t n = 1; n <= count; ++n)
    ZoneTemplate(n)->SetZoneDefinitionTemplateFull(
        ReadMapByte("Map_WQ1430_V450_Zone_Definition_Template_FullArmed", n));
  // Has to come last: values just read are not edits, and the template writers above use Changed()
  // to decide what to write.
  FZoneDefinitionTemplateList->ResetChanged();
}

// Passes template contents on to the zones that use them, so the zones and the templates must both
// have been read first. The template writers do not touch the zones, so a later template edit
// reaches them only when this runs again.
void TWQ_RT_BasePanel::ApplyCustomZoneTemplates() {
  if (!FZoneDefinitionTemplateList) return;
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    auto* zone = ItemAt<TY43Zone>(FZoneList, n);
    if (!zone) continue;
    const int32_t definition = zone->ZoneDefinition();
    // Definitions 33 to 36 stand for custom templates 1 to 4, so a zone with definition 35 takes
    // template 3. Zones with any other definition keep their CustomZone as it is.
    if (definition < 33 || definition > 36) continue;
    if (TWQRTZoneDefinitionTemplate* item = ZoneTemplate(definition - 32)) zone->CustomZone().Assign(*item);
  }
}

// ---- Readers ----------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillPGMLabels() {
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TPanel_PGM* pgm = PGMAt(n);
    if (!pgm) continue;
    std::string lcd, text;
    DecodeLabelBytes(ReadMapView("Map_WQ1430_PGMLabel", 16, n), lcd, text);
    pgm->SetLCDPGM_Label(lcd);
    pgm->SetPGM_Label(std::u16string());
    pgm->SetPGM_Label(netmsg::Utf8ToWide(text));
  }
}

void TWQ_RT_BasePanel::FillPGMActivationEvents() {
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TWQ_PGM* pgm = WQPGM(n);
    if (!pgm) continue;
    // Fills the output's own event object in place. The three bytes asked for are the three that
    // ReadPGMEvent indexes.
    ReadPGMEvent(pgm->PGM_EventActivation(), ReadMapView("Map_WQ1430_PGMActivationEvent", 3, n));
  }
}

void TWQ_RT_BasePanel::FillZoneSignalStrengths() {
  // The map record is chosen by the zone's own number, while the loop counter only walks the list.
  for (int32_t n = 1; n <= ZoneCount(); ++n)
    if (TWQZone* zone = WQZone(n)) zone->SetZoneRSSI(GetZoneSignalStrength(static_cast<int32_t>(zone->ZoneNo())));
}

// Reads the map on each call, unlike the getters below, which return what the items hold. Index is
// passed on without a range check.
uint8_t TWQ_RT_BasePanel::GetZoneSignalStrength(int32_t Index) {
  return ReadMapByte("Map_WQ1430_ZoneSignalStrength", Index);
}

uint8_t TWQ_RT_BasePanel::GetPGMSignalStrength(int32_t Index) {
  return ReadMapByte("Map_WQ1430_PGMSignalStrength", Index);
}

// ---- Accessors and lookups ----------------------------------------------------------------------------

std::string TWQ_RT_BasePanel::GetZoneLabel(int32_t Index) const {
  const TPanelZone* zone = ZoneAt(Index);
  return zone ? netmsg::WideToUtf8(zone->ZoneLabel()) : std::string();
}
std::string TWQ_RT_BasePanel::GetZoneSerialNo(int32_t Index) const {
  const TPanelZone* zone = ZoneAt(Index);
  return zone ? zone->ZoneSerialNo() : std::string();
}
uint8_t TWQ_RT_BasePanel::GetMGZoneDefinition(int32_t Index) const {
  const TWQZone* zone = WQZone(Index);
  // An unknown zone gives 0, which a caller cannot tell apart from a zone whose definition is 0.
  return zone ? static_cast<uint8_t>(zone->WQZoneDefinition()) : 0;
}
TWQZonePartition TWQ_RT_BasePanel::GetMGZonePartition(int32_t Index) const {
  const TWQZone* zone = WQZone(Index);
  // An unknown zone is reported as belonging to the first area, so this is no test of whether a
  // zone exists.
  return zone ? zone->WQZonePartition() : TWQZonePartition::aznP1;
}
TWQZoneOptions* TWQ_RT_BasePanel::GetMGZoneOptions(int32_t Index) const {
  const TWQZone* zone = WQZone(Index);
  // Returns the zone's live options, not a copy. An edit made through the pointer changes the item
  // at once but reaches the map only through SetMGZoneOptions.
  return zone ? &zone->ZoneOptions() : nullptr;
}
uint8_t TWQ_RT_BasePanel::GetZoneTimer(int32_t Index) const {
  const TWQZone* zone = WQZone(Index);
  return zone ? zone->ZoneTimer() : 0;
}
std::string TWQ_RT_BasePanel::GetPartitionLabel(int32_t Index) const {
  const TBasePanelPartition* area = PartitionAt(Index);
  return area ? netmsg::WideToUtf8(area->PartitionLabel()) : std::string();
}
TWQPartitionOptions* TWQ_RT_BasePanel::GetPartitionOptions(int32_t Index) const {
  const TWQPartition* area = WQPartition(Index);
  // The live options again; after editing them, pass the same pointer to SetPartitionOptions to
  // have them written.
  return area ? &area->PartitionOptions() : nullptr;
}
uint8_t TWQ_RT_BasePanel::GetPartitionExitDelay(int32_t Index) const {
  const TWQPartition* area = WQPartition(Index);
  return area ? area->PartitionExitDelay() : 0;
}
uint8_t TWQ_RT_BasePanel::GetPartitionBellCutOffTime(int32_t Index) const {
  const TWQPartition* area = WQPartition(Index);
  return area ? area->BellCutOffTimer() : 0;
}
uint8_t TWQ_RT_BasePanel::GetPartitionNoMovementTimer(int32_t Index) const {
  const TWQPartition* area = WQPartition(Index);
  return area ? area->NoMovementTimer() : 0;
}
platform::DateTime TWQ_RT_BasePanel::GetPartitionAutoArmTime(int32_t Index) const {
  const TWQPartition* area = WQPartition(Index);
  return area ? area->AutoArmingTime() : 0;
}
std::string TWQ_RT_BasePanel::GetPGMLabel(int32_t Index) const {
  const TPanel_PGM* pgm = PGMAt(Index);
  return pgm ? netmsg::WideToUtf8(pgm->PGM_Label()) : std::string();
}
TWQ_PGMEvent* TWQ_RT_BasePanel::GetPGMActivationEvent(int32_t Index) const {
  const TWQ_PGM* pgm = WQPGM(Index);
  return pgm ? &pgm->PGM_EventActivation() : nullptr;
}
TWQ_PGMEvent* TWQ_RT_BasePanel::GetPGMDeactivationEvent(int32_t Index) const {
  const TWQ_PGM* pgm = WQPGM(Index);
  return pgm ? &pgm->PGM_EventDeActivation() : nullptr;
}
uint8_t TWQ_RT_BasePanel::GetPGMDelay(int32_t Index) const {
  const TWQ_PGM* pgm = WQPGM(Index);
  return pgm ? pgm->PGM_Timer() : 0;
}
std::string TWQ_RT_BasePanel::GetPGMSerialNo(int32_t Index) const {
  const TWQ_PGM* pgm = WQPGM(Index);
  return pgm ? pgm->ModuleSerialNo() : std::string();
}
std::string TWQ_RT_BasePanel::GetUserLabel(int32_t Index) const {
  // The user getters count from 1, while SetUserCode and the other user writers count from 0. The
  // user written with index 1 is therefore read back with index 2, and index 0 gives an empty
  // text.
  const TPanelUser* user = UserAt(Index - 1);
  return user ? netmsg::WideToUtf8(user->UserLabel()) : std::string();
}
std::string TWQ_RT_BasePanel::GetUserCode(int32_t Index) const {
  const TPanelUser* user = UserAt(Index - 1);
  return user ? user->UserCode() : std::string();
}
TWQCodeOptions* TWQ_RT_BasePanel::GetUserOptions(int32_t Index) const {
  TPanelUser* user = UserAt(Index - 1);
  // Ordinary users and the system master each have their own WQCodeOptions, so both classes are
  // tried. Other users, and unknown indexes, give null.
  if (auto* mg = dynamic_cast<TMGUser*>(user)) return &mg->WQCodeOptions();
  if (auto* master = dynamic_cast<TWQSystemMaster*>(user)) return &master->WQCodeOptions();
  return nullptr;
}
bool TWQ_RT_BasePanel::IsPanelPGM(int32_t Index) const {
  // Only the first two outputs can qualify, and the serial has to be exactly six zeros. An empty
  // serial, which is also what a missing output returns, does not count.
  return Index >= 1 && Index <= 2 && GetPGMSerialNo(Index) == "000000";
}

// Searches by the zone's own number, which need not match its place in the list. The first match
// wins, and without one ZoneName keeps what the caller put there.
void TWQ_RT_BasePanel::GetZoneLabelEx(uint32_t ZoneNumber, std::string& ZoneName) const {
  for (int i = 0; i < ZoneCount(); ++i) {
    const TPanelZone* zone = ZoneAt(i + 1);
    if (zone && zone->ZoneNo() == ZoneNumber) {
      ZoneName = netmsg::WideToUtf8(zone->ZoneLabel());
      return;
    }
  }
}

void TWQ_RT_BasePanel::GetUserLabelEx(uint32_t UserNumber, std::string& UserName) const {
  for (int i = 0; i < UserCount(); ++i) {
    // UserAt is zero-based, so the counter is used as it is, whereas the zone search above adds
    // one.
    const TPanelUser* user = UserAt(i);
    if (user && user->UserNo() == UserNumber) {
      UserName = netmsg::WideToUtf8(user->UserLabel());
      return;
    }
  }
}

}  // namespace panel
