// The WQ1550 panel's eight PGMs (record type 5, record = PGM number): group 0 holds the
// programming in 26 bytes, group 1 the label. A PGM's programming option decides which of
// its durations, events and assignments count; NormalizePGMProgramming clears the rest.
#include <algorithm>

#include "netmsg/persistent_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/pgms.h"
#include "panel/items/wq_pgms.h"

namespace panel {

namespace {

constexpr uint32_t kPGMRecordType = 5;
constexpr uint32_t kPGMGroup = 0;
constexpr uint32_t kPGMLabelGroup = 1;
// Bytes of group 0.
constexpr uint8_t kOptionByte = 2;
constexpr uint8_t kFlagsByte = 3;
// Serves both the alarm and the custom durations; its unit is the base time bit of byte 3.
constexpr uint8_t kTimerByte = 4;
// The high byte is the number of bytes and the low byte the first offset: 0x0805 is 8 bytes from 5
// (5 to 12), and 0x040D below is 4 bytes from 13 (13 to 16), ending just before the remote button
// at 17.
constexpr TSubGIDInfo kZoneAssignmentBytes = 0x0805;
constexpr TSubGIDInfo kUserAssignmentBytes = 0x040D;
constexpr uint8_t kRemoteButtonByte = 17;
constexpr TSubGIDInfo kActivationEventBytes = 0x0212;
// Bytes 20 and 23 have two writers each: WritePGMEvent stores the event's partition there, and
// SetPGMAreaAssignment stores the area in both.
constexpr uint8_t kActivationPartitionByte = 20;
constexpr TSubGIDInfo kDeactivationEventBytes = 0x0215;
constexpr uint8_t kDeactivationPartitionByte = 23;
constexpr uint8_t kRemoteDelayByte = 24;
constexpr uint8_t kSignalByte = 25;
// Bits of byte 2 and byte 3.
constexpr uint8_t kAlarmSteadyBit = 0x10;
constexpr uint8_t kFollowBit = 0x20;  // pulse on alarm, or follow zone
// Byte 2 is split: the low nibble is the programming option, the high nibble holds the duration
// bits, so a writer of one half must keep the other.
constexpr uint8_t kToggleBit = 0x80;
constexpr uint8_t kBaseTimeBit = 0x01;
constexpr uint8_t kConsoleSupervisionBit = 0x02;
constexpr uint8_t kRFSupervisionBit = 0x04;
constexpr uint8_t kVoiceControlBit = 0x08;
constexpr uint8_t kRemoteBaseTimeBit = 0x10;
// Areas read from or written to the record are cut to this value.
constexpr uint8_t kHighestAreaAssignment = 3;

using O = TWQ1550PGMProgrammingOption;

// The position (0 to 3) of a timed duration's time among 1, 5, 15 and 30; nothing for any other.
std::optional<int> TimedStep(uint8_t Time) {
  // Only exact matches count: 10 has no step, and each caller then keeps or chooses another
  // duration.
  switch (Time) {
    case 1: return 0;
    case 5: return 1;
    case 15: return 2;
    case 30: return 3;
    default: return std::nullopt;
  }
}

// The timed code of a duration enumeration: First is its "on for 1 second" value, followed by
// 5, 15 and 30 seconds and then the four minute values.
template <class E>
E TimedCode(E First, int Step, bool Minutes) {
  // Relies on the eight timed values being consecutive in the enumeration: 5 seconds is First + 1,
  // and 15 minutes is step 2 plus 4, so First + 6.
  return static_cast<E>(static_cast<int>(First) + Step + (Minutes ? 4 : 0));
}

// A freshly read or written list carries no change marks, its PGMs' events neither.
void UnmarkPGMs(TPGMList* List) {
  if (!List) return;
  ForEachWQ1550Item<TWQ1550_PGM>(List, [](TWQ1550_PGM& PGM) {
    // The events carry marks of their own, which WritePGMEvent tests, so they are cleared besides
    // the list's.
    PGM.PGM_EventActivation().SetChanged(false);
    PGM.PGM_EventDeActivation().SetChanged(false);
  });
  List->ResetChanged();
}

// Bit is a mask, not a bit number: WithBit(0x07, 0x02, false) gives 0x05. The cast drops the upper
// bits that ~Bit gains when it is promoted to int.
uint8_t WithBit(uint8_t Byte, uint8_t Bit, bool Set) {
  return static_cast<uint8_t>(Set ? (Byte | Bit) : (Byte & ~Bit));
}

}  // namespace

// PGMNo is the PGM number, which is also the record number. The writers take a null result as
// nothing to do.
TWQ1550_PGM* TWQ1550Panel::PGMAt(int32_t PGMNo) const { return WQ1550ItemAt<TWQ1550_PGM>(FPGMs, PGMNo); }

// ---- Readers ------------------------------------------------------------------------------------

void TWQ1550Panel::FillPGMGroup() {
  // The durations are decoded after the timers, base times, delays and options they depend on.
  FillPGMUsed();
  FillPGMLabels();
  FillPGMActivationEvents();
  FillPGMDeactivationEvents();
  FillPGMBaseTimes();
  FillPGMDelaysRemote();
  // The timer and the base time must be in place before FillPGMDurationsAlarm and
  // FillPGMDurationsCustom, which turn the pair into a timed code.
  FillPGMTimers();
  FillPGMRemoteButtons();
  // Must precede the duration readers: setting an option clears the durations it does not use, and
  // the alarm, zone and custom readers test the option first.
  FillPGMProgrammingOptions();
  FillPGMDurationsAlarm();
  FillPGMDurationsZone();
  // Resets the remote delay and its base time when the toggle bit is set, so FillPGMBaseTimes and
  // FillPGMDelaysRemote have to stay above it.
  FillPGMDurationsRemote();
  FillPGMDurationsCustom();
  FillPGMSignalStrengths();
  FillPGMConsoleSupervision();
  FillPGMRFSupervision();
  FillPGMVoiceControl();
  FillPGMZoneAssignments();
  FillPGMUserAssignments();
  FillPGMAreaAssignments();
  FillPGMSerialNos();
  // A mark left over from reading would look like an edit to SetPGM, which writes only PGMs marked
  // as changed.
  UnmarkPGMs(FPGMs);
  PGM_StatusChange();
}

// Nothing is read for this: each PGM in the list is marked as used.
void TWQ1550Panel::FillPGMUsed() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [](TWQ1550_PGM& PGM) { PGM.SetUsed(true); });
}

void TWQ1550Panel::FillPGMLabels() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    // Both texts start from what the PGM holds, so one that ReadLabelGroup leaves alone is set
    // back unchanged; when the read fails, neither is touched.
    std::u16string label = PGM.PGM_Label();
    std::string lcd = PGM.LCDPGM_Label();
    if (!ReadLabelGroup(kPGMRecordType, PGM.PGM_ID(), kPGMLabelGroup, label, lcd)) return;
    PGM.SetPGM_Label(label);
    PGM.SetLCDPGM_Label(lcd);
  });
}

// The event bytes and the partition byte are separate reads, and one that fails leaves its part of
// the event as it was. The partition is taken uncut, while FillPGMAreaAssignments cuts the same
// byte 20 to 3.
void TWQ1550Panel::ReadPGMEvents(bool Activation) {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [&](TWQ1550_PGM& PGM) {
    TWQ_PGMEvent& event = Activation ? PGM.PGM_EventActivation() : PGM.PGM_EventDeActivation();
    TDynArray DA, values;
    if (ReadSubGroup(kPGMRecordType, PGM.PGM_ID(), kPGMGroup,
                     Activation ? kActivationEventBytes : kDeactivationEventBytes, DA, values)) {
      // A successful read has to deliver both bytes of the sub-group: the event first, then the
      // sub-event.
      event.SetEventVal(values[0]);
      event.SetSubEventVal(values[1]);
    }
    uint8_t partition = 0;
    if (ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup,
                       Activation ? kActivationPartitionByte : kDeactivationPartitionByte, partition))
      event.SetEventPartition(partition);
  });
}

void TWQ1550Panel::FillPGMActivationEvents() { ReadPGMEvents(true); }
void TWQ1550Panel::FillPGMDeactivationEvents() { ReadPGMEvents(false); }

// One read serves both units: 0x11 makes the timer and the remote delay count in minutes, 0x01 the
// timer alone.
void TWQ1550Panel::FillPGMBaseTimes() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (!ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kFlagsByte, byte)) return;
    PGM.SetPGMBaseTime((byte & kBaseTimeBit) ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
    PGM.SetPGMRemoteBaseTime((byte & kRemoteBaseTimeBit) ? TRemoteBaseTime::tbtRemoteMinute
                                                         : TRemoteBaseTime::tbtRemoteSecond);
  });
}

// The raw byte is kept here; FillPGMDurationsRemote interprets it later and sets it to 0 for a PGM
// that toggles.
void TWQ1550Panel::FillPGMDelaysRemote() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kRemoteDelayByte, byte)) PGM.SetPGMDelayRemote(byte);
  });
}

// A time other than 1, 5, 15 or 30 is kept too: FillPGMDurationsCustom turns it into dcCustom and
// leaves the number here.
void TWQ1550Panel::FillPGMTimers() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kTimerByte, byte)) PGM.SetPGM_Timer(byte);
  });
}

// The byte is the enumeration value itself, and SetPGMRemoteButton writes it back the same way.
void TWQ1550Panel::FillPGMRemoteButtons() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kRemoteButtonByte, byte))
      PGM.SetPGMRemoteButton(static_cast<TWQ1550PGMRemoteButton>(byte));
  });
}

void TWQ1550Panel::FillPGMProgrammingOptions() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (!ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kOptionByte, byte)) return;
    // The high nibble holds duration bits and is masked off: 0xA2 is option 2 with the follow and
    // toggle bits set.
    const uint8_t option = byte & 0x0F;
    // A nibble above aeCustumSetup is read as aeCustumSetup, so the cast yields no value beyond
    // it.
    PGM.SetPGMProgrammingOption(option >= static_cast<uint8_t>(O::aeCustumSetup) ? O::aeCustumSetup
                                                                                 : static_cast<O>(option));
  });
}

// Later tests override earlier ones: steady, then pulse, then a timed code. With both bits set, a
// timer of 5 and minutes as the unit, the result is daOnFor1S + 5, on for 5 minutes. If no test
// matches, the duration stays as it was.
void TWQ1550Panel::FillPGMDurationsAlarm() {
  using D = TWQ1550PGMDurationAlarm;
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (PGM.PGMProgrammingOption() != O::aeAlarmActivation ||
        !ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kOptionByte, byte))
      return;
    if (byte & kAlarmSteadyBit) PGM.SetDurationAlarm(D::daFollowAlarmSteady);
    if (byte & kFollowBit) PGM.SetDurationAlarm(D::daFollowPulseOnAlarm);
    if (const std::optional<int> step = TimedStep(PGM.PGM_Timer()))
      PGM.SetDurationAlarm(TimedCode(D::daOnFor1S, *step, PGM.PGMBaseTime() == TBaseTime::tbtMinute));
  });
}

// Bit 0x20 means follow zone only under aeZoneOpen; under aeAlarmActivation it means pulse on
// alarm, hence the option test. When the bit is clear the duration keeps its value.
void TWQ1550Panel::FillPGMDurationsZone() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (PGM.PGMProgrammingOption() != O::aeZoneOpen ||
        !ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kOptionByte, byte))
      return;
    if (byte & kFollowBit) PGM.SetDurationZone(TWQ1550PGMDurationZone::dzFollowZone);
  });
}

// There is no option test here: the remote duration is decoded under each programming option.
void TWQ1550Panel::FillPGMDurationsRemote() {
  using D = TWQ1550PGMDurationRemote;
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (!ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kOptionByte, byte)) return;
    // Starting from disabled covers a delay without a timed code: 10 gives drDisabled, while 30
    // with minutes as the unit gives drOnFor1S + 7.
    PGM.SetDurationRemote(D::drDisabled);
    if (byte & kToggleBit) {
      PGM.SetDurationRemote(D::drToggleOnOff);
      // A toggle has no time, so the delay and its unit are reset in the PGM; the record's bytes
      // are not changed here.
      PGM.SetPGMDelayRemote(0);
      PGM.SetPGMRemoteBaseTime(TRemoteBaseTime::tbtRemoteSecond);
    } else if (const std::optional<int> step = TimedStep(PGM.PGMDelayRemote())) {
      PGM.SetDurationRemote(
          TimedCode(D::drOnFor1S, *step, PGM.PGMRemoteBaseTime() == TRemoteBaseTime::tbtRemoteMinute));
    }
  });
}

// Works from the PGM alone, without reading the record: timer 0 follows the deactivation event, 5
// in seconds is dcOnFor1S + 1, and 7 is dcCustom with the time left in PGM_Timer.
void TWQ1550Panel::FillPGMDurationsCustom() {
  using D = TWQ1550PGMDurationCustom;
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [](TWQ1550_PGM& PGM) {
    if (PGM.PGMProgrammingOption() != O::aeCustumSetup) return;
    if (PGM.PGM_Timer() == 0)
      PGM.SetDurationCustom(D::dcFollowDeactivationEvent);
    else if (const std::optional<int> step = TimedStep(PGM.PGM_Timer()))
      PGM.SetDurationCustom(TimedCode(D::dcOnFor1S, *step, PGM.PGMBaseTime() == TBaseTime::tbtMinute));
    else
      PGM.SetDurationCustom(D::dcCustom);
  });
}

// Index is the PGM number. A failed read gives 0, which the caller cannot tell from a stored 0.
uint8_t TWQ1550Panel::GetPGMSignalStrength(int32_t Index) {
  uint8_t byte = 0;
  return ReadRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kSignalByte, byte) ? byte : 0;
}

// Unlike the readers above, this one does not keep the old value when the read fails: the strength
// becomes 0.
void TWQ1550Panel::FillPGMSignalStrengths() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    PGM.SetPGM_SignalStrength(GetPGMSignalStrength(static_cast<int32_t>(PGM.PGM_ID())));
  });
}

// This reader and the next two share byte 3 with the base times. Each reads the byte anew and
// picks its own bit, so a failed read leaves just that flag unchanged.
void TWQ1550Panel::FillPGMConsoleSupervision() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kFlagsByte, byte))
      PGM.SetPGMConsoleSupervision((byte & kConsoleSupervisionBit) != 0);
  });
}

void TWQ1550Panel::FillPGMRFSupervision() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kFlagsByte, byte))
      PGM.SetPGMRFSupervision((byte & kRFSupervisionBit) != 0);
  });
}

void TWQ1550Panel::FillPGMVoiceControl() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kFlagsByte, byte))
      PGM.SetPGMVoiceControl((byte & kVoiceControlBit) != 0);
  });
}

namespace {

// The flags of an assignment sub-group: flag j*8 + k is bit k of byte j, for flags below
// Count; nothing unless the bytes hold at least Count div 8 bytes.
template <class Set>
void DecodeAssignments(const TDynArray& Bytes, uint32_t Count, Set SetFlag) {
  // The division rounds down, so for a Count below 8 even an empty array passes; used is then 0
  // and the loop does not run.
  if (Bytes.size() < Count / 8) return;
  // A Count below 8 still needs one byte, and no more bytes are used than were read: Count 32 with
  // 4 bytes uses 4, Count 4 uses 1.
  const size_t used = std::min<size_t>(std::max<uint32_t>(Count / 8, 1), Bytes.size());
  for (size_t j = 0; j < used; ++j)
    for (uint32_t k = 0; k < 8; ++k) {
      const auto flag = static_cast<uint32_t>(j * 8 + k);
      // Byte 2, bit 3 is flag 19. The test drops spare bits: with Count 4, bits 4 to 7 are
      // ignored.
      if (flag < Count) SetFlag(flag, static_cast<uint8_t>((Bytes[j] >> k) & 1));
    }
}

}  // namespace

// Eight bytes have room for 64 flags. The flag number is the zero-based index that the PGM's
// SetPGMZoneAssignment takes.
void TWQ1550Panel::FillPGMZoneAssignments() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    TDynArray DA, values;
    if (!ReadSubGroup(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kZoneAssignmentBytes, DA, values)) return;
    DecodeAssignments(values, PGM.NbrZones(), [&](uint32_t i, uint8_t v) { PGM.SetPGMZoneAssignment(i, v); });
  });
}

// Works as for the zones, but with four bytes, room for 32 flags.
void TWQ1550Panel::FillPGMUserAssignments() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    TDynArray DA, values;
    if (!ReadSubGroup(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kUserAssignmentBytes, DA, values)) return;
    DecodeAssignments(values, PGM.NbrUsers(), [&](uint32_t i, uint8_t v) { PGM.SetPGMUserAssignment(i, v); });
  });
}

// The area is taken from the activation event's partition byte; a stored 7 is read as 3.
void TWQ1550Panel::FillPGMAreaAssignments() {
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [this](TWQ1550_PGM& PGM) {
    uint8_t byte = 0;
    if (ReadRecordByte(kPGMRecordType, PGM.PGM_ID(), kPGMGroup, kActivationPartitionByte, byte))
      PGM.SetPGMAreaAssignment(std::min(byte, kHighestAreaAssignment));
  });
}

// The owner is told once, after the loop, and only if at least one serial differs. In FillPGMGroup
// this happens before the change marks are cleared.
void TWQ1550Panel::FillPGMSerialNos() {
  bool updated = false;
  ForEachWQ1550Item<TWQ1550_PGM>(FPGMs, [&](TWQ1550_PGM& PGM) {
    std::string serial;
    if (!ReadSerialNo(kPGMRecordType, PGM.PGM_ID(), serial) || PGM.ModuleSerialNo() == serial) return;
    PGM.SetModuleSerialNo(serial);
    updated = true;
  });
  if (updated && OnUpdatePGMList) OnUpdatePGMList(this);
}

// ---- List and item writers ------------------------------------------------------------------------

void TWQ1550Panel::SetPGMList(TPGMList* Value) {
  if (!Value || !FPGMs) return;
  // The shorter list limits how many items are looked at; which PGM is written then depends on the
  // item's own PGM_ID, not on its position.
  const int common = std::min(Value->Count(), FPGMs->Count());
  for (int i = 0; i < common; ++i) {
    TPanel_PGM* item = Value->GetItem(i);
    if (item && item->Changed()) SetPGM(item, false);
  }
  // Clears the marks of the panel's own list; those of a separate Value stay.
  UnmarkPGMs(FPGMs);
}

// The label, base time, timer and option writers compare with the PGM held in FPGMs, so tmpPgm has
// to be a separate object: the held PGM's own values would match and not reach the record. The
// bool is not used.
void TWQ1550Panel::SetPGM(TPanel_PGM* tmpPgm, bool) {
  auto* pgm = dynamic_cast<TWQ1550_PGM*>(tmpPgm);
  if (!pgm || !pgm->Changed()) return;
  const auto index = static_cast<int32_t>(pgm->PGM_ID());
  SetPGMLabel(index, pgm->PGM_Label());
  SetPGMActivationEvent(index, &pgm->PGM_EventActivation());
  SetPGMDeactivationEvent(index, &pgm->PGM_EventDeActivation());
  SetPGMBaseTime(index, static_cast<uint8_t>(pgm->PGMBaseTime()));
  SetPGMTimer(index, pgm->PGM_Timer());
  // Normalises pgm: what it changes in the events, base time and timer written above reaches
  // the record with the next SetPGM of this PGM.
  SetPGMProgrammingOption(pgm);
  // The durations come after the option, because setting the option clears the held durations it
  // does not use, and these writers compare with what is then held.
  SetPGMDurationAlarm(index, pgm->DurationAlarm());
  SetPGMDurationZone(index, pgm->DurationZone());
  SetPGMDurationRemote(index, pgm->DurationRemote());
  SetPGMDurationCustom(index, pgm->DurationCustom());
  SetPGMConsoleSupervision(index, pgm->PGMConsoleSupervision());
  SetPGMRFSupervision(index, pgm->PGMRFSupervision());
  SetPGMVoiceControl(index, pgm->PGMVoiceControl());
  SetPGMRemoteButton(index, pgm->PGMRemoteButton());
  // Comes after the remote duration, which sets a delay of its own, so the delay held by pgm is
  // the one that stays.
  SetPGMDelayRemote(index, pgm->PGMDelayRemote());
  // Runs after the normalising, so zones and users cleared there are cleared in the record too. A
  // flag that already matches costs a read but no write.
  for (uint32_t z = 0; z < pgm->NbrZones(); ++z)
    SetPGMZoneAssignment(index, static_cast<int32_t>(z), pgm->GetPGMZoneAssignment(z) != 0);
  for (uint32_t u = 0; u < pgm->NbrUsers(); ++u)
    SetPGMUserAssignment(index, static_cast<int32_t>(u), pgm->GetPGMUserAssignment(u) != 0);
  // Runs after the event writers, which use bytes 20 and 23 as well: an area that changed replaces
  // the partitions written there.
  SetPGMAreaAssignment(index, pgm->PGMAreaAssignment());
  SetPGMSerialNo(index, pgm->ModuleSerialNo(), FIsReversed);
}

// ---- Attribute writers --------------------------------------------------------------------------

void TWQ1550Panel::SetPGMLabel(int32_t PGMID, const std::string& Value) { SetPGMLabel(PGMID, netmsg::Utf8ToWide(Value)); }

// An equal label ends here without touching the record. Otherwise the PGM takes the new label
// first, whatever WriteLabelGroup returns.
void TWQ1550Panel::SetPGMLabel(int32_t PGMID, const std::u16string& Value) {
  TWQ1550_PGM* pgm = PGMAt(PGMID);
  if (!pgm || pgm->PGM_Label() == Value) return;
  pgm->SetPGM_Label(Value);
  const std::optional<std::string> lcd =
      WriteLabelGroup(kPGMRecordType, static_cast<uint32_t>(PGMID), kPGMLabelGroup, Value, true);
  // WriteLabelGroup returns the LCD form of the label or nothing; for the Chinese language the PGM
  // keeps the LCD label it had.
  if (lcd && LanguageID() != kWQ1550ChineseLanguage) pgm->SetLCDPGM_Label(*lcd);
}

void TWQ1550Panel::WritePGMEvent(int32_t Index, const TWQ_PGMEvent* Value, bool Activation) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || !Value || !Value->Changed()) return;
  TWQ_PGMEvent& held = Activation ? pgm->PGM_EventActivation() : pgm->PGM_EventDeActivation();
  // Value may be the PGM's own event; then there is nothing to copy and it goes straight to the
  // record.
  if (&held != Value) held.Assign(*Value);
  TDynArray DA, values;
  const TSubGIDInfo bytes = Activation ? kActivationEventBytes : kDeactivationEventBytes;
  // The read supplies DA, which SetRecordEx needs along with the new values. If it fails, the
  // event bytes stay as they are, but the partition below is still patched.
  if (ReadSubGroup(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, bytes, DA, values)) {
    values = {Value->EventVal(), Value->SubEventVal()};
    SetRecordEx(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, bytes, DA, values);
  }
  const uint8_t partition = Value->EventPartition();
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup,
                  Activation ? kActivationPartitionByte : kDeactivationPartitionByte,
                  [partition](uint8_t) { return partition; });
}

void TWQ1550Panel::SetPGMActivationEvent(int32_t Index, const TWQ_PGMEvent* Value) {
  WritePGMEvent(Index, Value, true);
}
void TWQ1550Panel::SetPGMDeactivationEvent(int32_t Index, const TWQ_PGMEvent* Value) {
  WritePGMEvent(Index, Value, false);
}

// Value 0 stands for seconds and 1 for minutes: with 1, byte 0x06 becomes 0x07. A larger value is
// kept in the PGM but leaves the record byte as it is.
void TWQ1550Panel::SetPGMBaseTime(int32_t Index, uint8_t Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || static_cast<uint8_t>(pgm->PGMBaseTime()) == Value) return;
  pgm->SetPGMBaseTime(static_cast<TBaseTime>(Value));
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kFlagsByte,
                  [Value](uint8_t Byte) { return Value > 1 ? Byte : WithBit(Byte, kBaseTimeBit, Value == 1); });
}

// Follows the same rule on bit 0x10; SetPGMDurationRemote calls it to keep the unit in step with
// the duration.
void TWQ1550Panel::SetPGMRemoteBaseTime(int32_t Index, uint8_t Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || static_cast<uint8_t>(pgm->PGMRemoteBaseTime()) == Value) return;
  pgm->SetPGMRemoteBaseTime(static_cast<TRemoteBaseTime>(Value));
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kFlagsByte,
                  [Value](uint8_t Byte) { return Value > 1 ? Byte : WithBit(Byte, kRemoteBaseTimeBit, Value == 1); });
}

// The unit is not part of this byte: going from 5 seconds to 5 minutes is a matter of
// SetPGMBaseTime alone.
void TWQ1550Panel::SetPGMTimer(int32_t Index, uint8_t Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->PGM_Timer() == Value) return;
  pgm->SetPGM_Timer(Value);
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kTimerByte, [Value](uint8_t) { return Value; });
}

void TWQ1550Panel::SetPGMProgrammingOption(TPanel_PGM* Source) {
  auto* source = dynamic_cast<TWQ1550_PGM*>(Source);
  if (!source) return;
  // Changes the caller's object in place, even when the option turns out to be the same, so the
  // writers that SetPGM calls next see the cleared values.
  NormalizePGMProgramming(*source);
  const auto index = static_cast<int32_t>(source->PGM_ID());
  TWQ1550_PGM* pgm = PGMAt(index);
  // Read after the normalising, which can turn aeDisabled into aeRemoteActivation.
  const O option = source->PGMProgrammingOption();
  if (!pgm || pgm->PGMProgrammingOption() == option) return;
  // The setter also clears the durations the option does not use.
  pgm->SetPGMProgrammingOption(option);
  // Keeps the duration bits in the high nibble: 0xA3 with option 5 becomes 0xA5.
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(index), kPGMGroup, kOptionByte, [option](uint8_t Byte) {
    return static_cast<uint8_t>((Byte & 0xF0) | (static_cast<uint8_t>(option) & 0x0F));
  });
}

// Both bits go into one patch, so at most one of them is set afterwards: steady sets 0x10 and
// clears 0x20, a timed value clears both. The time itself is stored by SetPGMTimer and
// SetPGMBaseTime.
void TWQ1550Panel::SetPGMDurationAlarm(int32_t Index, TWQ1550PGMDurationAlarm Value) {
  using D = TWQ1550PGMDurationAlarm;
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->DurationAlarm() == Value) return;
  pgm->SetDurationAlarm(Value);
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kOptionByte, [Value](uint8_t Byte) {
    return WithBit(WithBit(Byte, kAlarmSteadyBit, Value == D::daFollowAlarmSteady), kFollowBit,
                   Value == D::daFollowPulseOnAlarm);
  });
}

void TWQ1550Panel::SetPGMDurationZone(int32_t Index, TWQ1550PGMDurationZone Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  // The equality test matters here: an unchanged zone duration must not clear bit 0x20, which
  // SetPGMDurationAlarm may just have set for pulse on alarm.
  if (!pgm || pgm->DurationZone() == Value) return;
  pgm->SetDurationZone(Value);
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kOptionByte, [Value](uint8_t Byte) {
    return WithBit(Byte, kFollowBit, Value == TWQ1550PGMDurationZone::dzFollowZone);
  });
}

void TWQ1550Panel::SetPGMDurationRemote(int32_t Index, TWQ1550PGMDurationRemote Value) {
  using D = TWQ1550PGMDurationRemote;
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->DurationRemote() == Value) return;
  pgm->SetDurationRemote(Value);
  // On a false result the delay and its unit stay as they are, so they do not move without the
  // toggle bit.
  if (!PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kOptionByte,
                       [Value](uint8_t Byte) { return WithBit(Byte, kToggleBit, Value == D::drToggleOnOff); }))
    return;
  // The remote delay and its base time follow the duration: 1, 5, 15 or 30 seconds or
  // minutes, or none.
  static constexpr uint8_t kTimes[] = {1, 5, 15, 30};
  // The reverse of TimedCode: drOnFor1S + 6 gives kTimes[2], which is 15, and unit 1, minutes.
  const int timed = static_cast<int>(Value) - static_cast<int>(D::drOnFor1S);
  if (timed >= 0 && timed < 8) {
    SetPGMDelayRemote(Index, kTimes[timed % 4]);
    SetPGMRemoteBaseTime(Index, timed >= 4 ? 1 : 0);
  } else {
    // A duration outside the eight timed ones, such as disabled or toggle, has no time.
    SetPGMDelayRemote(Index, 0);
    SetPGMRemoteBaseTime(Index, 0);
  }
}

// Only the PGM is changed: the record expresses a custom duration through the timer and base time,
// from which FillPGMDurationsCustom works it out.
void TWQ1550Panel::SetPGMDurationCustom(int32_t Index, TWQ1550PGMDurationCustom Value) {
  if (TWQ1550_PGM* pgm = PGMAt(Index)) pgm->SetDurationCustom(Value);
}

// Changes the record only; the three setters below update the PGM first. Patching a single bit
// keeps the base time units and the other flags of the byte.
void TWQ1550Panel::WritePGMByte3Bit(int32_t Index, uint8_t Bit, bool Value) {
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kFlagsByte,
                  [Bit, Value](uint8_t Byte) { return WithBit(Byte, Bit, Value); });
}

void TWQ1550Panel::SetPGMConsoleSupervision(int32_t Index, bool Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->PGMConsoleSupervision() == Value) return;
  pgm->SetPGMConsoleSupervision(Value);
  WritePGMByte3Bit(Index, kConsoleSupervisionBit, Value);
}

void TWQ1550Panel::SetPGMRFSupervision(int32_t Index, bool Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->PGMRFSupervision() == Value) return;
  pgm->SetPGMRFSupervision(Value);
  WritePGMByte3Bit(Index, kRFSupervisionBit, Value);
}

void TWQ1550Panel::SetPGMVoiceControl(int32_t Index, bool Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->PGMVoiceControl() == Value) return;
  pgm->SetPGMVoiceControl(Value);
  WritePGMByte3Bit(Index, kVoiceControlBit, Value);
}

void TWQ1550Panel::SetPGMRemoteButton(int32_t Index, TWQ1550PGMRemoteButton Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->PGMRemoteButton() == Value) return;
  pgm->SetPGMRemoteButton(Value);
  const auto byte = static_cast<uint8_t>(Value);
  PatchRecordByte(kPGMRecordType, pgm->PGM_ID(), kPGMGroup, kRemoteButtonByte, [byte](uint8_t) { return byte; });
}

// Has no equality test: FillPGMDurationsRemote may have zeroed the PGM's delay while the record
// byte kept its value, so an equal PGM does not prove an equal record.
void TWQ1550Panel::SetPGMDelayRemote(int32_t Index, uint8_t Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm) return;
  pgm->SetPGMDelayRemote(Value);
  PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, kRemoteDelayByte,
                  [Value](uint8_t) { return Value; });
}

namespace {

// Sets or clears flag Flag of an assignment sub-group of a PGM: read first; nothing when
// the read fails, the bytes are too few, the flag is outside Count or already has the value.
template <class Get, class Set>
void WriteAssignment(TWQ1550Panel& Panel, int32_t Index, TSubGIDInfo Bytes, uint32_t Count, int32_t Flag, bool Value,
                     Get GetFlag, Set SetFlag) {
  // GetFlag and SetFlag reach the flags kept in the PGM, which lets zones and users share this
  // code.
  TDynArray DA, values;
  if (!Panel.ReadSubGroup(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, Bytes, DA, values)) return;
  if (values.size() < Count / 8 || Flag < 0 || static_cast<uint32_t>(Flag) >= Count) return;
  const auto byte = static_cast<size_t>(Flag / 8);
  // The size test covers a Count that is no multiple of 8: with Count 12 and one byte read, flag 9
  // passes the tests above but lies in byte 1. The value is compared with the PGM's flag, not with
  // the record's bit.
  if (byte >= values.size() || Value == (GetFlag(Flag) != 0)) return;
  // Flag 19 changes mask 0x08 of byte 2; the other flags are written back as they were read.
  values[byte] = WithBit(values[byte], static_cast<uint8_t>(1u << (Flag % 8)), Value);
  SetFlag(Flag, Value ? 1 : 0);
  Panel.SetRecordEx(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, Bytes, DA, values);
}

}  // namespace

void TWQ1550Panel::SetPGMZoneAssignment(int32_t Index, int32_t ZoneIndex, bool Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm) return;
  WriteAssignment(
      *this, Index, kZoneAssignmentBytes, pgm->NbrZones(), ZoneIndex, Value,
      [pgm](int32_t i) { return pgm->GetPGMZoneAssignment(i); },
      [pgm](int32_t i, uint8_t v) { pgm->SetPGMZoneAssignment(i, v); });
}

void TWQ1550Panel::SetPGMUserAssignment(int32_t Index, int32_t UserIndex, bool Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm) return;
  WriteAssignment(
      *this, Index, kUserAssignmentBytes, pgm->NbrUsers(), UserIndex, Value,
      [pgm](int32_t i) { return pgm->GetPGMUserAssignment(i); },
      [pgm](int32_t i, uint8_t v) { pgm->SetPGMUserAssignment(i, v); });
}

void TWQ1550Panel::SetPGMAreaAssignment(int32_t Index, uint8_t Value) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->PGMAreaAssignment() == Value) return;
  // The PGM keeps the value; the record holds at most 3.
  pgm->SetPGMAreaAssignment(Value);
  // An area of 5 stays 5 in the PGM and is stored as 3, in both partition bytes; the partitions in
  // the PGM's event objects are not touched.
  const uint8_t stored = std::min(Value, kHighestAreaAssignment);
  for (uint8_t offset : {kActivationPartitionByte, kDeactivationPartitionByte})
    PatchRecordByte(kPGMRecordType, static_cast<uint32_t>(Index), kPGMGroup, offset, [stored](uint8_t) { return stored; });
}

void TWQ1550Panel::SetPGMSerialNo(int32_t Index, const std::string& SerialNo, bool Reversed) {
  TWQ1550_PGM* pgm = PGMAt(Index);
  if (!pgm || pgm->ModuleSerialNo() == SerialNo) return;
  // The PGM takes the serial inside the callback, so it changes only if WriteSerialNo gets as far
  // as calling it.
  WriteSerialNo(kPGMRecordType, Index, SerialNo, Reversed, [&] {
    pgm->SetModuleSerialNo(SerialNo);
    // The stand-alone wireless PGM was removed: the owner hears it before the zero bytes
    // reach the record.
    const bool free = SerialNo.size() != 6 || SerialNo == kWQ1550FreeSerial;
    // A serial counts as free when it is not six characters long or equals kWQ1550FreeSerial;
    // exchanging one six-character module serial for another does not raise the event.
    if (free && OnDeleteStandAlonePGM) OnDeleteStandAlonePGM(this, Index);
  });
}

// Ties PGMs 1 and 2 to the panel itself when no module owns them. A null List means the panel's
// own list; nothing is written to the record.
void TWQ1550Panel::SyncOnBoardPGMs(TPGMList* List) {
  TPGMList* pgms = List ? List : FPGMs;
  if (!pgms) return;
  bool changed = false;
  for (int i = 0; i < pgms->Count(); ++i) {
    TPanel_PGM* pgm = pgms->GetItem(i);
    // A PGM with any other serial belongs to a module and is left alone.
    if (!pgm || (pgm->No != 1 && pgm->No != 2) || pgm->ModuleSerialNo() != kWQ1550FreeSerial) continue;
    pgm->SetModuleSerialNo(PanelSerialNo());
    pgm->SetModuleGuid(PanelGUID());
    pgm->SetRelayNo(static_cast<int32_t>(pgm->No));
    changed = true;
  }
  if (changed && OnUpdatePGMList) OnUpdatePGMList(this);
}

// ---- Normaliser ---------------------------------------------------------------------------------

void TWQ1550Panel::NormalizePGMProgramming(TWQ1550_PGM& PGM) {
  // The normaliser works on the object alone and writes no record. Without a remote button, the
  // cases that call withoutRemote drop the users and the remote duration.
  const bool noRemote = PGM.PGMRemoteButton() == TWQ1550PGMRemoteButton::rbDisabled;
  auto clearUsers = [&] {
    for (uint32_t u = 0; u < PGM.NbrUsers(); ++u) PGM.SetPGMUserAssignment(u, 0);
  };
  auto clearZones = [&] {
    for (uint32_t z = 0; z < PGM.NbrZones(); ++z) PGM.SetPGMZoneAssignment(z, 0);
  };
  // Partitions are cleared only on request, so that some options can lose their event numbers and
  // still keep the partitions.
  auto clearEvents = [&](bool WithPartitions) {
    for (TWQ_PGMEvent* event : {&PGM.PGM_EventActivation(), &PGM.PGM_EventDeActivation()}) {
      event->SetSubEventVal(0);
      event->SetEventVal(0);
      if (WithPartitions) event->SetEventPartition(0);
    }
  };
  auto withoutRemote = [&] {
    if (!noRemote) return;
    clearUsers();
    PGM.SetDurationRemote(TWQ1550PGMDurationRemote::drDisabled);
  };
  switch (PGM.PGMProgrammingOption()) {
    case O::aeDisabled:
      withoutRemote();
      PGM.SetPGM_Timer(0);
      clearZones();
      PGM.SetPGMAreaAssignment(1);
      clearEvents(true);
      // A disabled PGM with a remote button becomes remote-activated; its users and remote
      // duration survived, because withoutRemote does nothing when a button is set.
      if (!noRemote) PGM.SetPGMProgrammingOption(O::aeRemoteActivation);
      break;
    case O::aeRemoteActivation:
      PGM.SetPGM_Timer(0);
      clearZones();
      PGM.SetPGMAreaAssignment(1);
      clearEvents(true);
      break;
    // The follow options need no timer, zones or events, but their partitions and area assignment
    // stay.
    case O::aeFollowBell:
    case O::aeFollowFullArm:
    case O::aeFollowSleepArm:
    case O::aeFollowStayArm:
      PGM.SetPGM_Timer(0);
      clearZones();
      clearEvents(false);
      withoutRemote();
      break;
    // The timer stays, since a timed alarm duration is made from it.
    case O::aeAlarmActivation:
      clearZones();
      clearEvents(false);
      withoutRemote();
      break;
    // The zones stay here, and so does the timer, while the events go together with their
    // partitions.
    case O::aeZoneOpen:
      clearEvents(true);
      withoutRemote();
      break;
    // The events and the timer stay, while users, button and remote duration go, whatever noRemote
    // says.
    case O::aeCustumSetup:
      clearZones();
      clearUsers();
      PGM.SetPGMRemoteButton(TWQ1550PGMRemoteButton::rbDisabled);
      PGM.SetDurationRemote(TWQ1550PGMDurationRemote::drDisabled);
      break;
    default:  // aeLatchIfSupervisionLost and values above the list keep everything
      break;
  }
}

}  // namespace panel
