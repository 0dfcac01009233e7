// The readers with which a WQ/RT/Y panel fills its zones, inputs, areas and outputs from the
// image, the output option writers, and the list writers through which callers hand whole
// item lists back.
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/items/wq_zone_option_byte.h"

#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/options/system_options_containers.h"

namespace panel {

// ---- Zones ------------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillZoneProgrammingGroup() {
  // Marking the zones as used comes first, and the image values are then laid over them. Keep the
  // final reset last.
  MarkAllZonesUsed();
  FillZoneLabels();
  FillZoneSerialNos();
  // Runs before FillZoneDefinitions, so the definition byte from the image has the last word over
  // a definition set here.
  ApplyCustomZoneTemplates();
  FillZoneDefinitions();
  FillZoneAssignments();
  FillZoneOptions();
  FillZoneSignalStrengths();
  FillInputSpeeds();
  // Clears the change marks at the very end, so that values just read don't count as edits.
  // SetZoneList skips zones that report no change.
  FZoneList->ResetChanged();
}

// Zones are numbered from 1 here and in the image reads, and a number without a zone object is
// skipped.
void TWQ_RT_BasePanel::MarkAllZonesUsed() {
  for (int32_t n = 1; n <= ZoneCount(); ++n)
    if (TPanelZone* zone = ZoneAt(n)) zone->SetUsed(true);
}

void TWQ_RT_BasePanel::FillZoneLabels() {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TPanelZone* zone = ZoneAt(n);
    if (!zone) continue;
    zone->SetZoneLabel(std::u16string());
    // Declared inside the loop, so that no text from the previous zone can carry over. The decoder
    // yields two forms: the LCD text is kept as it is, and the other is converted from UTF-8 to
    // wide characters.
    std::string lcd, text;
    DecodeLabelBytes(ReadMapView("Map_WQ1430_ZoneLabel", 16, n), lcd, text);
    zone->SetLCDZoneLabel(lcd);
    zone->SetZoneLabel(netmsg::Utf8ToWide(text));
  }
}

void TWQ_RT_BasePanel::FillZoneSerialNos() {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TPanelZone* zone = ZoneAt(n);
    if (!zone) continue;
    const TValuesArray& b = ReadMapView("Map_WQ1430_ZoneSerialNumber", 2, n);
    // The second byte is passed first; FillPGMSerialNos uses the same order for the outputs.
    zone->SetZoneSerialNo(SerialNoText(b[1], b[0]));
  }
}

void TWQ_RT_BasePanel::FillZoneDefinitions() {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TWQZone* zone = WQZone(n);
    if (!zone) continue;
    zone->SetWQZoneDefinition(TWQZoneDefinition::sznDisabled);
    // The byte is cast directly to the enum, so the enum's numbers are the codes in the image.
    // SetZone and SetZoneList cast the other way, and renumbering the enum would change the
    // meaning of existing images. Disabled, set just before, remains if the read throws.
    zone->SetWQZoneDefinition(static_cast<TWQZoneDefinition>(ReadMapByte("Map_WQ1430_ZoneDefinition", n)));
  }
}

void TWQ_RT_BasePanel::FillZoneAssignments() {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TWQZone* zone = WQZone(n);
    if (!zone) continue;
    // Partition 1 is the fallback: just 2 and 3 select something else, so 0, 1 and any other byte
    // leave the zone in partition 1.
    zone->SetWQZonePartition(TWQZonePartition::aznP1);
    switch (ReadMapByte("Map_WQ1430_ZoneAssignment", n)) {
      case 2: zone->SetWQZonePartition(TWQZonePartition::aznP2); break;
      case 3: zone->SetWQZonePartition(TWQZonePartition::aznBoth); break;
      default: break;
    }
  }
}

void TWQ_RT_BasePanel::FillZoneOptions() {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TWQZone* zone = WQZone(n);
    if (!zone) continue;
    const uint8_t b = ReadMapByte("Map_WQ1430_ZoneOptions", n);
    SetWQZoneOptionsFromByte(zone->ZoneOptions(), b);
  }
}

// ---- Hardware inputs ----------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillHardwareInputGroup() {
  if (FSysOptions && FSysOptions->GeneralZoneOptions1()->MG_ATZDoublingZone()) {
    const int32_t count = HDInputCount();
    // Covers the upper half, counted from 1: with 8 inputs it marks 5 to 8, the ones that
    // CreateY43Items left unused. When doubling is off nothing is cleared here, so flags set
    // earlier remain.
    for (int32_t n = count / 2 + 1; n <= count; ++n) {
      if (THardwareInput* input = HardwareInput(n)) {
        input->SetInputATZ(true);
        input->SetUsed(true);
      }
    }
  }
  // The speeds are also read by FillZoneProgrammingGroup; either group can run alone and still
  // leave them filled.
  FillInputSpeeds();
}

void TWQ_RT_BasePanel::FillInputSpeeds() {
  for (int32_t n = 1; n <= HDInputCount(); ++n) {
    THardwareInput* input = HardwareInput(n);
    if (!input) continue;
    // A default that stands if the read on the next line throws.
    input->SetInputSpeed(60);
    input->SetInputSpeed(ReadMapByte("Map_WQ1430_ZoneInputSpeed", n));
  }
}

// ---- Areas ------------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillPartitionGroup() {
  // Relies on the Partitioning option already being in the model, so the system options have to be
  // filled before this group.
  MarkPartitionsUsed();
  FillPartitionLabels();
  FillPartitionAutoArmTimes();
  FillPartitionTimings();
  FillPartitionOptions();
}

void TWQ_RT_BasePanel::MarkPartitionsUsed() {
  // Without an options object this counts as no partitioning, which leaves partition 1 as the one
  // in use.
  const bool partitioning = FSysOptions && FSysOptions->GeneralSystemOptions()->Partitioning();
  for (int32_t n = 1; n <= PartitionCount(); ++n)
    if (TBasePanelPartition* area = PartitionAt(n)) area->SetUsed(n == 1 || partitioning);
}

// Applies the same rule as MarkPartitionsUsed but takes the value from the caller. CreateY43Items
// installs it as the handler for the partitioning option. Partition 1 stays in use even when Value
// is false.
void TWQ_RT_BasePanel::SetPartitionsUsed(bool Value) {
  for (int32_t n = 1; n <= PartitionCount(); ++n)
    if (TBasePanelPartition* area = PartitionAt(n)) area->SetUsed(n == 1 || Value);
}

void TWQ_RT_BasePanel::FillPartitionLabels() {
  for (int32_t n = 1; n <= PartitionCount(); ++n) {
    TBasePanelPartition* area = PartitionAt(n);
    if (!area) continue;
    area->SetPartitionLabel(std::u16string());
    std::string lcd, text;
    DecodeLabelBytes(ReadMapView("Map_WQ1430_PartitionLabel", 16, n), lcd, text);
    area->SetLCDPartitionLabel(lcd);
    area->SetPartitionLabel(netmsg::Utf8ToWide(text));
  }
}

void TWQ_RT_BasePanel::FillPartitionAutoArmTimes() {
  for (int32_t n = 1; n <= PartitionCount(); ++n) {
    TWQPartition* area = WQPartition(n);
    if (!area) continue;
    const TValuesArray& b = ReadMapView("Map_WQ1430_PartitionAutoArmTime", 2, n);
    const THourMinute time = DecodeHourMinute(b[0], b[1]);
    // The time is kept as a fraction of a day: 18:30 becomes (64800 + 1800) / 86400, about 0.771.
    // When the two bytes don't decode to a valid time, the area keeps the time it had.
    if (time.Valid) area->SetAutoArmingTime((time.Hour * 3600.0 + time.Minute * 60.0) / 86400.0);
  }
}

void TWQ_RT_BasePanel::FillPartitionTimings() {
  // Each timer has its own map with one byte per area, and the byte goes into the area without
  // conversion. An area that isn't a TWQPartition is skipped in all three passes.
  for (int32_t n = 1; n <= PartitionCount(); ++n)
    if (TWQPartition* area = WQPartition(n)) area->SetPartitionExitDelay(ReadMapByte("Map_WQ1430_ExitDelay", n));
  for (int32_t n = 1; n <= PartitionCount(); ++n)
    if (TWQPartition* area = WQPartition(n)) area->SetBellCutOffTimer(ReadMapByte("Map_WQ1430_BellCutOff", n));
  for (int32_t n = 1; n <= PartitionCount(); ++n)
    if (TWQPartition* area = WQPartition(n)) area->SetNoMovementTimer(ReadMapByte("Map_WQ1430_NoMovement", n));
}

void TWQ_RT_BasePanel::FillPartitionOptions() {
  for (int32_t n = 1; n <= PartitionCount(); ++n) {
    TWQPartition* area = WQPartition(n);
    if (!area) continue;
    TWQPartitionOptions& o = area->PartitionOptions();
    // The five options are put to their defaults before the read, so an area is left with a
    // complete set even if the read throws.
    o.SetAutoArmOnTime(false);
    o.SetAutoArmOnNoMove(false);
    o.SetAutoArmArmingMode(TWQAutoArmArmingMode::pAutoArmRegular);
    o.SetSwitchToStayOnNoEntryDelayOpened(false);
    o.SetFollowZoneToEntryDelay2OnDelayZoneBypassed(false);
    const uint8_t b = ReadMapByte("Map_WQ1430_PartitionOptions", n);
    o.SetAutoArmOnTime(OptionBit(b, 0));
    o.SetAutoArmOnNoMove(OptionBit(b, 1));
    static constexpr TWQAutoArmArmingMode kModes[4] = {
        TWQAutoArmArmingMode::pAutoArmRegular, TWQAutoArmArmingMode::pAutoArmStay,
        TWQAutoArmArmingMode::pAutoArmSleep, TWQAutoArmArmingMode::pAutoArmNU};
    // Bits 2 and 3 select the mode, and the mask keeps the index within the four entries. For
    // 0x09, bit 0 turns on arming by time, and (0x09 >> 2) & 3 = 2 selects the sleep mode.
    o.SetAutoArmArmingMode(kModes[(b >> 2) & 3]);
    o.SetSwitchToStayOnNoEntryDelayOpened(OptionBit(b, 4));
    o.SetFollowZoneToEntryDelay2OnDelayZoneBypassed(OptionBit(b, 5));
  }
}

// ---- Outputs ----------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillPGMGroup() {
  // The base time and the seven readers from FillPGMInitialStates on, leaving out none, take one
  // bit each from the same option byte of an output. They don't depend on each other's results.
  FillPGMLabels();
  FillPGMActivationEvents();
  FillPGMDeactivationEvents();
  FillPGMDelays();
  FillPGMSerialNos();
  FillPGMSignalStrengths();
  FillPGMBaseTimes();
  FillPGMInitialStates();
  FillPGMSupervision();
  FillPGMActivationModes();
  FillPGMPulseEvery30SecIfArm();
  FillPGMPulseOnAnyAlarm();
  FillPGMPulseOnAnyAlarmPartition();
  FillPGMFlexibleDeactivationEvents();
}

void TWQ_RT_BasePanel::FillPGMDeactivationEvents() {
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TWQ_PGM* pgm = WQPGM(n);
    if (!pgm) continue;
    // The event object is filled in place from the three bytes belonging to this output.
    ReadPGMEvent(pgm->PGM_EventDeActivation(), ReadMapView("Map_WQ1430_PGMDeActivationEvent", 3, n));
  }
}

void TWQ_RT_BasePanel::FillPGMDelays() {
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TWQ_PGM* pgm = WQPGM(n);
    if (!pgm) continue;
    pgm->SetPGM_Timer(0);
    pgm->SetPGM_Timer(ReadMapByte("Map_WQ1430_PGMDelay", n));
  }
}

void TWQ_RT_BasePanel::FillPGMSerialNos() {
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TWQ_PGM* pgm = WQPGM(n);
    if (!pgm) continue;
    const TValuesArray& b = ReadMapView("Map_WQ1430_PGMSerialNumber", 2, n);
    // Second byte first, as for the zone serial numbers.
    pgm->SetModuleSerialNo(SerialNoText(b[1], b[0]));
  }
}

void TWQ_RT_BasePanel::FillPGMSignalStrengths() {
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TWQ_PGM* pgm = WQPGM(n);
    if (!pgm) continue;
    pgm->SetPGM_SignalStrength(0);
    pgm->SetPGM_SignalStrength(ReadMapByte("Map_WQ1430_PGMSignalStrength", n));
  }
}

// An output that doesn't exist gives 0, which a caller can't tell apart from a stored strength of
// 0.
uint8_t TWQ_RT_BasePanel::GetPGMItemSignalStrength(int32_t Index) const {
  const TWQ_PGM* pgm = WQPGM(Index);
  return pgm ? pgm->PGM_SignalStrength() : 0;
}

// One reader and one writer per bit of the output option byte.
#define HRVS_WQRT_PGM_OPTION(Reader, Writer, Bit, Property)                         \
  void TWQ_RT_BasePanel::Reader() {                                                 \
    for (int32_t n = 1; n <= PGMCount(); ++n)                                       \
      if (TWQ_PGM* pgm = WQPGM(n))                                                  \
        pgm->Set##Property(OptionBit(ReadMapByte("Map_WQ1430_PGMOptions", n), Bit)); \
  }                                                                                 \
  void TWQ_RT_BasePanel::Writer(int32_t Index, bool Value) {                        \
    TWQ_PGM* pgm = WQPGM(Index);                                                    \
    if (!pgm) return;                                                               \
    if (pgm->Property() != Value) pgm->Set##Property(Value);                        \
    TValuesArray b = ReadMapBytes("Map_WQ1430_PGMOptions", 1, Index);               \
    b[0] = Value ? static_cast<uint8_t>(b[0] | (1u << Bit)) : static_cast<uint8_t>(b[0] & ~(1u << Bit)); \
    WriteMapBytes("Map_WQ1430_PGMOptions", b, Index);                               \
  }
// Each row makes a reader that loops over the outputs and a writer for one output. The writer
// changes its own bit and keeps the other seven: turning on bit 2 in 0x12 gives 0x16. It writes
// the byte even when the model already had the value, and it leaves storing the image to the
// caller. Bit 0 is missing here because the base time uses it.
HRVS_WQRT_PGM_OPTION(FillPGMInitialStates, SetPGMInitialState, 1, PGMInitialState)
HRVS_WQRT_PGM_OPTION(FillPGMSupervision, SetPGMSupervision, 2, PGMSupervision)
HRVS_WQRT_PGM_OPTION(FillPGMActivationModes, SetPGMActivationMode, 3, PGMActivationMode)
HRVS_WQRT_PGM_OPTION(FillPGMPulseEvery30SecIfArm, SetPGMPulseEvery30SecIfArm, 4, PGMPulseEvery_30SecIfArm)
HRVS_WQRT_PGM_OPTION(FillPGMPulseOnAnyAlarm, SetPGMPulseOnAnyAlarm, 5, PGMPulseOnAnyAlarm)
HRVS_WQRT_PGM_OPTION(FillPGMPulseOnAnyAlarmPartition, SetPGMPulseOnAnyAlarmPartition, 6, PGMPulseOnAnyAlarmPartition)
HRVS_WQRT_PGM_OPTION(FillPGMFlexibleDeactivationEvents, SetPGMFlexibleDeactivationEvent, 7,
                     PGMFlexibleDeactivationEvent)
#undef HRVS_WQRT_PGM_OPTION

void TWQ_RT_BasePanel::FillPGMBaseTimes() {
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TWQ_PGM* pgm = WQPGM(n);
    if (!pgm) continue;
    // Seconds are the default, and a set bit 0 switches to minutes.
    pgm->SetPGMBaseTime(TBaseTime::tbtSecond);
    if (OptionBit(ReadMapByte("Map_WQ1430_PGMOptions", n), 0)) pgm->SetPGMBaseTime(TBaseTime::tbtMinute);
  }
}

// The writer for bit 0 of the option byte, done by hand because the property is an enum and not a
// bool. An unknown output number changes nothing.
void TWQ_RT_BasePanel::SetPGMBaseTime(int32_t Index, TBaseTime Value) {
  TWQ_PGM* pgm = WQPGM(Index);
  if (!pgm) return;
  if (pgm->PGMBaseTime() != Value) pgm->SetPGMBaseTime(Value);
  // The current byte is read first so that the seven options in bits 1 to 7 survive: 0x84 becomes
  // 0x85 for minutes and stays 0x84 for seconds.
  TValuesArray b = ReadMapBytes("Map_WQ1430_PGMOptions", 1, Index);
  b[0] = Value == TBaseTime::tbtMinute ? static_cast<uint8_t>(b[0] | 1u) : static_cast<uint8_t>(b[0] & ~1u);
  WriteMapBytes("Map_WQ1430_PGMOptions", b, Index);
}

// ---- List writers -------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::SetZone(TPanelZone* tmpZone, bool IsDefault) {
  // The target number comes from the zone itself, while SetZoneList goes by position in the list.
  // A zone of another type has no fields written, but the image is still stored below.
  if (auto* zone = dynamic_cast<TWQZone*>(tmpZone)) {
    const auto n = static_cast<int32_t>(zone->ZoneNo());
    SetZoneLabel(n, netmsg::WideToUtf8(zone->ZoneLabel()));
    SetZoneSerialNo(n, zone->ZoneSerialNo(), true);
    SetMGZoneDefinition(n, static_cast<uint8_t>(zone->WQZoneDefinition()));
    SetMGZonePartition(n, zone->WQZonePartition());
    SetMGZoneOptions(n, &zone->ZoneOptions());
  }
  if (tmpZone) StoreFileImageRecord();
}

// Copies a whole list back by position: item n - 1 goes to zone n. The fields of a zone are
// written just when that zone reports a change.
void TWQ_RT_BasePanel::SetZoneList(TZoneList* Value) {
  if (!Value) return;
  // The shorter of the two lists sets the limit, so surplus items are ignored and panel zones
  // without a counterpart stay as they are.
  const int32_t count = std::min(ZoneCount(), Value->Count());
  for (int32_t n = 1; n <= count; ++n) {
    TPanelZone* own = ZoneAt(n);
    auto* given = dynamic_cast<TWQZone*>(Value->GetItem(n - 1));
    if (!own || !given) continue;
    // Done before the change test, so the used flag follows the given list even for zones that are
    // otherwise unchanged.
    own->SetUsed(given->Used());
    if (!given->Changed()) continue;
    SetZoneLabel(n, netmsg::WideToUtf8(given->ZoneLabel()));
    SetMGZoneDefinition(n, static_cast<uint8_t>(given->WQZoneDefinition()));
    SetMGZonePartition(n, given->WQZonePartition());
    SetMGZoneOptions(n, &given->ZoneOptions());
    AssignZoneSerialNo(n, given->ZoneSerialNo());
    SetZoneModuleGuid(n, given->ModuleGuid());
    SetZoneInputNo(n, given->ZoneInputNo());
  }
  // Clears the marks on the panel's own list, which now holds what was handed in. The single store
  // after it covers all zones and also runs when none had changed.
  FZoneList->ResetChanged();
  StoreFileImageRecord();
}

void TWQ_RT_BasePanel::SetPartition(TBasePanelPartition* tmpPartition, bool IsDefault) {
  if (auto* area = dynamic_cast<TWQPartition*>(tmpPartition)) {
    const auto n = static_cast<int32_t>(area->PartitionNo());
    // Partitioning is one option for the whole panel, and the used flag of partition 2 decides it.
    // When the two disagree, the option is brought in line before the area's own fields are
    // written.
    if (n == 2 && FSysOptions && area->Used() != FSysOptions->GeneralSystemOptions()->Partitioning()) {
      FSysOptions->GeneralSystemOptions()->SetPartitioning(area->Used());
      // SetGeneralSystemOptions returns early for a group that reports no change, so the flag has
      // to be set first. The store at the end of this method covers this write too.
      SetGeneralSystemOptions(FSysOptions->GeneralSystemOptions());
    }
    SetPartitionLabel(n, netmsg::WideToUtf8(area->PartitionLabel()));
    SetPartitionOptions(n, &area->PartitionOptions());
    SetPartitionExitDelay(n, area->PartitionExitDelay());
    SetPartitionBellCutOffTime(n, area->BellCutOffTimer());
    SetPartitionNoMovementTimer(n, area->NoMovementTimer());
    // The time goes over as a fraction of a day, the form in which FillPartitionAutoArmTimes sets
    // it.
    SetPartitionAutoArmTime(n, area->AutoArmingTime());
  }
  if (tmpPartition) StoreFileImageRecord();
}

// Does nothing unless the list as a whole reports a change, and then passes on just the changed
// areas. Each area is addressed by its own number, so its position in the list doesn't matter.
void TWQ_RT_BasePanel::SetPartitionList(TPartitionList* Value) {
  if (!Value || !Value->Changed()) return;
  try {
    // SetPartition asks for a store after each area, and the hold spans the loop for that reason.
    // It lives just inside the try block, so it is already destroyed when the catch block or the
    // final store runs.
    TStoreHold hold(*this);
    for (int i = 0; i < Value->Count(); ++i) {
      auto* area = dynamic_cast<TBasePanelPartition*>(Value->GetItem(i));
      if (area && area->Changed()) SetPartition(area, false);
    }
  } catch (...) {
    StoreHeldImage();  // what was written before the fault is stored, as each area stores it
    throw;
  }
  StoreFileImageRecord();
}

// The change test is made once for the whole list, and after that every matching input is taken
// over, changed or not.
void TWQ_RT_BasePanel::SetHardwareInputList(THardwareInputList* Value) {
  if (!Value || !Value->Changed()) return;
  const int32_t count = std::min(HDInputCount(), Value->Count());
  for (int32_t n = 1; n <= count; ++n) {
    auto* given = dynamic_cast<THardwareInput*>(Value->GetItem(n - 1));
    THardwareInput* own = HardwareInput(n);
    if (!given || !own) continue;
    // The speed goes through the panel's setter by input number. The name and the two flags are
    // set on the panel's input object directly, with no image write for them in this loop.
    SetInputSpeed(n, given->InputSpeed());
    own->SetInputName(given->InputName());
    own->SetInputATZ(given->InputATZ());
    own->SetInputNO(given->InputNO());
  }
  StoreFileImageRecord();
}

// Item n - 1 of the list goes to output n. There is no test on the list as a whole, so the store
// at the end runs even when no output was changed.
void TWQ_RT_BasePanel::SetPGMList(TPGMList* Value) {
  if (!Value) return;
  const int32_t count = std::min(PGMCount(), Value->Count());
  for (int32_t n = 1; n <= count; ++n) {
    auto* given = dynamic_cast<TWQ_PGM*>(Value->GetItem(n - 1));
    if (!given || !given->Changed()) continue;
    SetPGMLabel(n, netmsg::WideToUtf8(given->PGM_Label()));
    SetPGMActivationEvent(n, &given->PGM_EventActivation());
    SetPGMDeactivationEvent(n, &given->PGM_EventDeActivation());
    SetPGMDelay(n, given->PGM_Timer());
    // This call and the seven option writers below change the same byte. Each one reads it again
    // before changing its bit, so their order doesn't matter and none undoes another.
    SetPGMBaseTime(n, given->PGMBaseTime());
    SetPGMSerialNo(n, given->ModuleSerialNo(), true);
    SetPGMInitialState(n, given->PGMInitialState());
    SetPGMActivationMode(n, given->PGMActivationMode());
    SetPGMPulseEvery30SecIfArm(n, given->PGMPulseEvery_30SecIfArm());
    SetPGMPulseOnAnyAlarm(n, given->PGMPulseOnAnyAlarm());
    SetPGMPulseOnAnyAlarmPartition(n, given->PGMPulseOnAnyAlarmPartition());
    SetPGMFlexibleDeactivationEvent(n, given->PGMFlexibleDeactivationEvent());
    SetPGMSupervision(n, given->PGMSupervision());
  }
  // The values are now in the panel's own outputs and the image, so the marks are cleared before
  // the one store for the whole list.
  FPGMList->ResetChanged();
  StoreFileImageRecord();
}

}  // namespace panel
