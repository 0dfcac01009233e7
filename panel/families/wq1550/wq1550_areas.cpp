// The WQ1550 panel's two areas (record type 26, record = area number), the area of each zone
// (byte 3 of group 0 of the zone's record of type 1), the installer lock and code (record
// type 25), the writing of an edited area list and the HoldQ path (record type 24, record 1).
#include <algorithm>
#include <cctype>

#include "netmsg/persistent_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/areas.h"
#include "panel/items/family_areas.h"
#include "panel/items/panel_users.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/options/system_options_wq1550.h"
#include "panel/options/wq1550_reporting.h"
#include "platform/clock.h"

namespace panel {

namespace {

constexpr uint32_t kAreaRecordType = 26;
constexpr uint32_t kAreaOptionsGroup = 0;
constexpr uint32_t kAreaTimersGroup = 1;
constexpr uint32_t kAreaLabelGroup = 2;
// The high byte of a sub-group constant is a length and the low byte an offset: 0x0102 is one byte
// at offset 2, and 0x0203 is two bytes at offsets 3 and 4. The timers group therefore holds three
// timers, then the hour and the minute.
constexpr TSubGIDInfo kAreaExitDelay = 0x0100;
constexpr TSubGIDInfo kAreaBellCutOff = 0x0101;
constexpr TSubGIDInfo kAreaNoMovement = 0x0102;
constexpr TSubGIDInfo kAreaAutoArmTime = 0x0203;
constexpr uint32_t kZoneRecordType = 1;
constexpr TSubGIDInfo kZoneAreaByte = 0x0103;
constexpr uint32_t kInstallerRecordType = 25;
constexpr TSubGIDInfo kInstallerLockByte = 0x0100;
constexpr uint32_t kInstallerCodeGroup = 1;
// Three bytes from offset 0, which must match the three bytes that PackWQ1550Code returns.
constexpr TSubGIDInfo kInstallerCodeBytes = 0x0300;
constexpr uint32_t kHoldQRecordType = 24;
constexpr uint32_t kHoldQLength = 4;

// The first installer of the user list.
TMGInstaller* FindInstaller(TUserlist* Users) {
  // Null stands both for a missing list and for a list without an installer; the installer setters
  // then do nothing.
  if (!Users) return nullptr;
  for (int i = 0; i < Users->Count(); ++i)
    if (auto* installer = dynamic_cast<TMGInstaller*>(Users->GetItem(i))) return installer;
  return nullptr;
}

// The time of day hour:minute.
platform::DateTime AreaTimeOfDay(uint8_t Hour, uint8_t Minute) { return (Hour * 60.0 + Minute) / 1440.0; }

// A timer byte of every area from its sub-group of group 1.
template <class Setter>
void ReadAreaTimers(TWQ1550Panel& Panel, TPartitionList* Areas, Setter Set, TSubGIDInfo SubGroup) {
  // The setter comes in as a member pointer, so the three timers share this loop and differ only
  // in their sub-group. An area whose group cannot be read keeps the timer it had.
  if (!Areas) return;
  for (int i = 0; i < Areas->Count(); ++i) {
    auto* area = dynamic_cast<TWQBasePartition*>(Areas->GetItem(i));
    TDynArray DA, values;
    if (area && Panel.ReadSubGroup(kAreaRecordType, area->PartitionNo(), kAreaTimersGroup, SubGroup, DA, values))
      (area->*Set)(values[0]);
  }
}

}  // namespace

// Area numbers start at 1 and list positions at 0, so area 2 is item 1. The area writers leave
// their range check to this method: a number outside the list, or no list at all, gives null and
// they return without writing.
TBasePanelPartition* TWQ1550Panel::AreaAt(int32_t PartitionNo) const {
  if (!FPartitions || PartitionNo < 1 || PartitionNo > FPartitions->Count()) return nullptr;
  return FPartitions->GetItem(PartitionNo - 1);
}

// ---- Area readers -------------------------------------------------------------------------------

void TWQ1550Panel::FillPartitionGroup() {
  // FillAreaUsage takes its answer from the system options object, not from a record, so those
  // options have to be filled before this runs.
  FillAreaUsage();
  FillAreaLabels();
  FillPartitionAutoArmTimes();
  FillAreaExitDelays();
  FillAreaBellCutOffTimers();
  FillAreaNoMovementTimers();
  FillPartitionOptions();
}

void TWQ1550Panel::FillAreaUsage() {
  if (!FPartitions || !FSysOptions) return;
  // Area 1 is used whatever the option says; only the areas after it follow AreaEnabled.
  const bool secondUsed = FSysOptions->GeneralOptionsA()->AreaEnabled();
  for (int i = 0; i < FPartitions->Count(); ++i)
    if (TBasePanelPartition* area = FPartitions->GetItem(i)) area->SetUsed(i == 0 || secondUsed);
}

void TWQ1550Panel::FillAreaLabels() {
  if (!FPartitions) return;
  for (int i = 0; i < FPartitions->Count(); ++i) {
    TBasePanelPartition* area = FPartitions->GetItem(i);
    if (!area) continue;
    // Both texts start as the area's present ones and are passed by reference, so a text that
    // ReadLabelGroup leaves alone is stored back as it was.
    std::u16string label = area->StoredPartitionLabel();
    std::string lcd = area->LCDPartitionLabel();
    if (!ReadLabelGroup(kAreaRecordType, area->PartitionNo(), kAreaLabelGroup, label, lcd)) continue;
    area->SetPartitionLabel(label);
    area->SetLCDPartitionLabel(lcd);
  }
}

void TWQ1550Panel::FillPartitionAutoArmTimes() {
  if (!FPartitions) return;
  for (int i = 0; i < FPartitions->Count(); ++i) {
    auto* area = dynamic_cast<TWQBasePartition*>(FPartitions->GetItem(i));
    TDynArray DA, values;
    // The two bytes are hour and minute: 22 and 30 give (22 * 60 + 30) / 1440 = 0.9375 of a day.
    if (!area || !ReadSubGroup(kAreaRecordType, area->PartitionNo(), kAreaTimersGroup, kAreaAutoArmTime, DA, values))
      continue;
    // A stored time that does not exist leaves the area's time as it was.
    if (values[0] < 24 && values[1] < 60) area->SetAutoArmingTime(AreaTimeOfDay(values[0], values[1]));
  }
}

void TWQ1550Panel::FillAreaExitDelays() {
  ReadAreaTimers(*this, FPartitions, &TWQBasePartition::SetPartitionExitDelay, kAreaExitDelay);
}

void TWQ1550Panel::FillAreaBellCutOffTimers() {
  ReadAreaTimers(*this, FPartitions, &TWQBasePartition::SetBellCutOffTimer, kAreaBellCutOff);
}

void TWQ1550Panel::FillAreaNoMovementTimers() {
  ReadAreaTimers(*this, FPartitions, &TWQBasePartition::SetNoMovementTimer, kAreaNoMovement);
}

// One byte holds all the options: bits 0-1 the mode for arming on time, bits 2-3 the mode for
// arming on no movement, and bits 4 to 7 one flag each. SetAreaOptions builds the same layout, so
// a change here needs the same change there.
void TWQ1550Panel::FillPartitionOptions() {
  if (!FPartitions) return;
  for (int i = 0; i < FPartitions->Count(); ++i) {
    auto* area = dynamic_cast<TWQ1550Partition*>(FPartitions->GetItem(i));
    TDynArray DA;
    if (!area || !ReadGroup(kAreaRecordType, area->PartitionNo(), kAreaOptionsGroup, DA)) continue;
    TWQ1550PartitionOptions& options = area->PartitionOptions();
    const uint8_t byte = DA[0];
    // Both modes are disabled before either new one is set, so neither setter meets the other
    // mode's value from an earlier fill.
    options.SetAutoArmOnTime(TWQ1550AutoArmingMode::amDisabled);
    options.SetAutoArmOnNoMove(TWQ1550AutoArmingMode::amDisabled);
    // Reader and writer pass the pairs through the same CrossWQ1550BitPair, so a byte survives
    // being read and written only as long as that function is its own inverse.
    options.SetAutoArmOnTime(static_cast<TWQ1550AutoArmingMode>(CrossWQ1550BitPair(byte & 3)));
    options.SetAutoArmOnNoMove(static_cast<TWQ1550AutoArmingMode>(CrossWQ1550BitPair((byte >> 2) & 3)));
    options.SetSwitchToStayOnNoEntryDelayOpened((byte & 0x10) != 0);
    options.SetFollowZoneToEntryDelay2OnDelayZoneBypassed((byte & 0x20) != 0);
    options.SetNoExitDelayUponRamRemote((byte & 0x40) != 0);
    options.SetExitDelayTermination((byte & 0x80) != 0);
  }
}

// ---- Area writers -------------------------------------------------------------------------------

namespace {

// A timer byte of an area: nothing for an unchanged value; the area first, then the byte
// when the group reads.
template <class Getter, class Setter>
void WriteAreaTimer(TWQ1550Panel& Panel, TBasePanelPartition* Area, int32_t PartitionNo, Getter Get, Setter Set,
                    TSubGIDInfo SubGroup, uint8_t Value) {
  // An area of another class gives null here and is skipped in the same way as a number outside
  // the list.
  auto* area = dynamic_cast<TWQBasePartition*>(Area);
  if (!area || (area->*Get)() == Value) return;
  (area->*Set)(Value);
  TDynArray DA, values;
  // SetRecordEx needs the DA that this read fills, so a group that cannot be read is not written,
  // though the area already has its new value.
  if (!Panel.ReadSubGroup(kAreaRecordType, static_cast<uint32_t>(PartitionNo), kAreaTimersGroup, SubGroup, DA, values))
    return;
  values = {Value};
  Panel.SetRecordEx(kAreaRecordType, static_cast<uint32_t>(PartitionNo), kAreaTimersGroup, SubGroup, DA, values);
}

}  // namespace

void TWQ1550Panel::SetPartitionExitDelay(int32_t PartitionNo, uint32_t Value) {
  // The value is cut to its low byte before it is compared, so the area and the record hold the
  // same number: 300 becomes 44 in both.
  WriteAreaTimer(*this, AreaAt(PartitionNo), PartitionNo, &TWQBasePartition::PartitionExitDelay,
                 &TWQBasePartition::SetPartitionExitDelay, kAreaExitDelay, static_cast<uint8_t>(Value));
}

void TWQ1550Panel::SetPartitionBellCutOffTime(int32_t PartitionNo, uint32_t Value) {
  WriteAreaTimer(*this, AreaAt(PartitionNo), PartitionNo, &TWQBasePartition::BellCutOffTimer,
                 &TWQBasePartition::SetBellCutOffTimer, kAreaBellCutOff, static_cast<uint8_t>(Value));
}

void TWQ1550Panel::SetAreaNoMovementTimer(int32_t PartitionNo, uint8_t Value) {
  WriteAreaTimer(*this, AreaAt(PartitionNo), PartitionNo, &TWQBasePartition::NoMovementTimer,
                 &TWQBasePartition::SetNoMovementTimer, kAreaNoMovement, Value);
}

void TWQ1550Panel::SetAreaAutoArmingTime(int32_t PartitionNo, platform::DateTime Value) {
  auto* area = dynamic_cast<TWQBasePartition*>(AreaAt(PartitionNo));
  // The whole time is compared, so a value that differs only in its seconds still counts as a
  // change.
  if (!area || area->AutoArmingTime() == Value) return;
  area->SetAutoArmingTime(Value);
  TDynArray DA, values;
  const auto record = static_cast<uint32_t>(PartitionNo);
  if (!ReadSubGroup(kAreaRecordType, record, kAreaTimersGroup, kAreaAutoArmTime, DA, values)) return;
  // Only hour and minute go to the record: 0.9375 is written as 22 and 30. Seconds stay in the
  // area object until the next fill replaces the time.
  const platform::DateTimeParts parts = platform::DecodeDateTime(Value);
  values = {static_cast<uint8_t>(parts.hour), static_cast<uint8_t>(parts.minute)};
  SetRecordEx(kAreaRecordType, record, kAreaTimersGroup, kAreaAutoArmTime, DA, values);
}

// Unlike the timer writers, this one does not compare values; it relies on the Changed mark of the
// options handed in. Options without the mark are ignored even when they differ from the area's.
void TWQ1550Panel::SetAreaOptions(int32_t PartitionNo, const TWQ1550PartitionOptions* Value) {
  auto* area = dynamic_cast<TWQ1550Partition*>(AreaAt(PartitionNo));
  if (!area || !Value || !Value->Changed()) return;
  TWQ1550PartitionOptions& options = area->PartitionOptions();
  // The caller may hand in the area's own options object after editing it in place; the copy is
  // then skipped, but the byte is still written.
  if (&options != Value) options.Assign(*Value);
  TDynArray DA;
  const auto record = static_cast<uint32_t>(PartitionNo);
  if (!ReadGroup(kAreaRecordType, record, kAreaOptionsGroup, DA)) return;
  // The byte is built from nothing, so no bit of the stored one survives. The shift binds tighter
  // than the OR and moves only the second pair to bits 2-3. With both pairs 0, the first and last
  // flags below give 0x10 | 0x80 = 0x90.
  unsigned byte = CrossWQ1550BitPair(static_cast<uint8_t>(options.AutoArmOnTime())) |
                  CrossWQ1550BitPair(static_cast<uint8_t>(options.AutoArmOnNoMove())) << 2;
  if (options.SwitchToStayOnNoEntryDelayOpened()) byte |= 0x10;
  if (options.FollowZoneToEntryDelay2OnDelayZoneBypassed()) byte |= 0x20;
  if (options.NoExitDelayUponRamRemote()) byte |= 0x40;
  if (options.ExitDelayTermination()) byte |= 0x80;
  DA[0] = static_cast<uint8_t>(byte);
  WriteGroup(kAreaRecordType, record, kAreaOptionsGroup, DA);
}

void TWQ1550Panel::SetPartitionLabel(int32_t PartitionNo, const std::string& Value) {
  SetAreaLabel(PartitionNo, netmsg::Utf8ToWide(Value));
}

void TWQ1550Panel::SetAreaLabel(int32_t PartitionNo, const std::u16string& Value) {
  TBasePanelPartition* area = AreaAt(PartitionNo);
  if (!area || area->PartitionLabel() == Value) return;
  area->SetPartitionLabel(Value);
  // A fresh group: the label fills all of it.
  const std::optional<std::string> lcd =
      WriteLabelGroup(kAreaRecordType, static_cast<uint32_t>(PartitionNo), kAreaLabelGroup, Value, false);
  // The LCD text follows only when WriteLabelGroup returned one; under the Chinese language
  // setting it stays as it was.
  if (lcd && LanguageID() != kWQ1550ChineseLanguage) area->SetLCDPartitionLabel(*lcd);
}

void TWQ1550Panel::SetAreasUsed(bool Value) {
  if (!FPartitions) return;
  // Area 1 stays used even for false. Neither AreaEnabled nor a record is touched here.
  for (int i = 0; i < FPartitions->Count(); ++i)
    if (TBasePanelPartition* area = FPartitions->GetItem(i)) area->SetUsed(Value || i == 0);
}

// ---- Zone areas ---------------------------------------------------------------------------------

void TWQ1550Panel::FillZoneAssignments() {
  if (!FZones) return;
  for (int i = 0; i < FZones->Count(); ++i) {
    auto* zone = dynamic_cast<TWQ1550Zone*>(FZones->GetItem(i));
    TDynArray DA, values;
    // A stored 0 reads as the ordinal 255 (the byte less one), kept as the panel stores it.
    if (zone && ReadSubGroup(kZoneRecordType, zone->ZoneNo(), 0, kZoneAreaByte, DA, values))
      zone->SetZonePartition(static_cast<TWQZonePartition>(static_cast<uint8_t>(values[0] - 1)));
  }
}

// This reads the record, not the zone object. A failed read returns ordinal 0, which is also what
// a stored 1 gives, so the caller cannot tell the two apart.
TWQZonePartition TWQ1550Panel::GetZonePartition(int32_t ZoneNo) {
  TDynArray DA, values;
  if (!ReadSubGroup(kZoneRecordType, static_cast<uint32_t>(ZoneNo), 0, kZoneAreaByte, DA, values))
    return static_cast<TWQZonePartition>(0);
  return static_cast<TWQZonePartition>(static_cast<uint8_t>(values[0] - 1));
}

void TWQ1550Panel::SetZonePartition(int32_t ZoneNo, TWQZonePartition Value) {
  if (!FZones || ZoneNo < 1 || ZoneNo > FZones->Count()) return;
  auto* zone = dynamic_cast<TWQ1550Zone*>(FZones->GetItem(ZoneNo - 1));
  // An unchanged area skips the write but not the rest of the method: the state of area 2 is
  // worked out again on each call with a valid zone number.
  if (zone && zone->ZonePartition() != Value) {
    zone->SetZonePartition(Value);
    TDynArray DA, values;
    if (ReadSubGroup(kZoneRecordType, static_cast<uint32_t>(ZoneNo), 0, kZoneAreaByte, DA, values)) {
      // This reverses the minus one of the readers: ordinal 0 is stored as 1. Ordinal 255, read
      // from a stored 0, wraps round to 0 again, so a zone without an area keeps its byte.
      values = {static_cast<uint8_t>(static_cast<uint8_t>(Value) + 1)};
      SetRecordEx(kZoneRecordType, static_cast<uint32_t>(ZoneNo), 0, kZoneAreaByte, DA, values);
    }
  }
  // Area 2 is active exactly while some zone belongs to it.
  TBasePanelPartition* second = AreaAt(2);
  if (!second) return;
  // The scan uses the zone objects, so it has to come after the zone above has taken its new area.
  // It stops at the first zone in area 2 or in both.
  bool inSecond = false;
  for (int i = 0; i < FZones->Count() && !inSecond; ++i)
    if (const auto* z = dynamic_cast<const TWQ1550Zone*>(FZones->GetItem(i)))
      inSecond = z->ZonePartition() == TWQZonePartition::aznP2 || z->ZonePartition() == TWQZonePartition::aznBoth;
  // The two branches are not mirror images: a zone in area 2 sets only Active, while losing the
  // last one clears Used as well. Used is not turned on again here.
  if (inSecond) {
    second->SetActive(true);
  } else {
    second->SetActive(false);
    second->SetUsed(false);
  }
}

// ---- Installer ----------------------------------------------------------------------------------

void TWQ1550Panel::SetInstallerLock(uint8_t Value) {
  TMGInstaller* installer = FindInstaller(FUsers);
  if (!installer || installer->InstallerLock() == Value) return;
  installer->SetInstallerLock(Value);
  TDynArray DA, values;
  // The installer object already has the new lock value at this point and keeps it even if the
  // record cannot be read.
  if (!ReadSubGroup(kInstallerRecordType, 1, 0, kInstallerLockByte, DA, values)) return;
  values = {Value};
  SetRecordEx(kInstallerRecordType, 1, 0, kInstallerLockByte, DA, values);
}

void TWQ1550Panel::SetInstallerCode(const std::string& Code) {
  // The code is a secret: nothing here logs it or puts it in an error text.
  TMGInstaller* installer = FindInstaller(FUsers);
  if (!installer || installer->UserCode() == Code) return;
  installer->SetUserCode(Code);
  TDynArray DA, values;
  if (!ReadSubGroup(kInstallerRecordType, 1, kInstallerCodeGroup, kInstallerCodeBytes, DA, values)) return;
  // The text is packed into exactly the three bytes that the sub-group covers; the installer
  // object keeps the code as text.
  const std::array<uint8_t, 3> packed = PackWQ1550Code(Code);
  values.assign(packed.begin(), packed.end());
  SetRecordEx(kInstallerRecordType, 1, kInstallerCodeGroup, kInstallerCodeBytes, DA, values);
}

// ---- Partition list and HoldQ path --------------------------------------------------------------

void TWQ1550Panel::SetPartitionList(TPartitionList* Value) {
  // A null Value writes nothing, yet the change marks of the panel's list are still reset below.
  if (!FPartitions) return;
  if (Value) {
    // Only the positions both lists have: a shorter list leaves the panel's last areas alone.
    const int common = std::min(Value->Count(), FPartitions->Count());
    for (int i = 0; i < common; ++i)
      if (TBasePanelPartition* item = Value->GetItem(i); item && item->Changed()) SetPartition(item, false);
  }
  // This comes after the loop because the setters called there change the panel's own areas. It
  // clears the marks of the panel's list, not those of the list handed in.
  FPartitions->ResetChanged();
}

// The argument should be an edited copy. The label and timer setters compare its values with the
// panel's own area, so handing in that very area makes them find no difference and write nothing.
void TWQ1550Panel::SetPartition(TBasePanelPartition* tmpPartition, bool) {
  auto* area = dynamic_cast<TWQ1550Partition*>(tmpPartition);
  if (!area || !area->Changed()) return;
  // The area's own number picks the target, not its position in the list it came from.
  const auto no = static_cast<int32_t>(area->PartitionNo());
  // Area 2 exists exactly while AreaEnabled is set: its Used flag drives the option.
  if (no == 2 && FSysOptions && area->Used() != FSysOptions->GeneralOptionsA()->AreaEnabled()) {
    // The options object is changed in place and then handed to SetGeneralOptionsA, so that method
    // receives the panel's own object and not a copy.
    FSysOptions->GeneralOptionsA()->SetAreaEnabled(area->Used());
    SetGeneralOptionsA(FSysOptions->GeneralOptionsA());
  }
  SetAreaLabel(no, area->PartitionLabel());
  SetAreaOptions(no, &area->PartitionOptions());
  SetPartitionExitDelay(no, area->PartitionExitDelay());
  SetPartitionBellCutOffTime(no, area->BellCutOffTimer());
  SetAreaNoMovementTimer(no, area->NoMovementTimer());
  SetAreaAutoArmingTime(no, area->AutoArmingTime());
}

void TWQ1550Panel::SetHoldQPath(TWQ1550HoldQPath* Value) {
  if (!Value || !FHoldQPath) return;
  // Only indexes both paths have and the 4-byte group holds.
  const uint32_t count = std::min({Value->NbrHoldQ(), FHoldQPath->NbrHoldQ(), kHoldQLength});
  // Each changed index reads, patches and writes the group on its own, so two changed zones cause
  // two writes and unchanged ones none.
  for (uint32_t i = 0; i < count; ++i) {
    const int index = static_cast<int>(i);
    const uint8_t zone = Value->GetHoldQZones(index);
    if (FHoldQPath->GetHoldQZones(index) == zone) continue;
    // The path takes the zone before the group is read, so it keeps the new zone even when the
    // record cannot be written.
    FHoldQPath->SetHoldQZones(index, zone);
    TDynArray DA;
    // A group shorter than expected is not extended; an index beyond its end is left out of the
    // record.
    if (!ReadGroup(kHoldQRecordType, 1, 0, DA) || DA.size() <= i) continue;
    DA[i] = zone;
    WriteGroup(kHoldQRecordType, 1, 0, DA);
  }
}

void TWQ1550Panel::FillHoldQPathZones() {
  TDynArray DA;
  if (!FHoldQPath || !ReadGroup(kHoldQRecordType, 1, 0, DA)) return;
  // The shorter of path and group sets the limit; path entries beyond the end of the group keep
  // their zones.
  const size_t count = std::min<size_t>(FHoldQPath->NbrHoldQ(), DA.size());
  for (size_t i = 0; i < count; ++i) FHoldQPath->SetHoldQZones(static_cast<int>(i), DA[i]);
}

}  // namespace panel
