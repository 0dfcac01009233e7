// The system options and the timings of the WQ1550 panel: single bytes of record 1 of record
// type 23 ("PANEL STATUS"). The option groups are one byte each in group 1 (general options D
// in group 9), the byte options in groups 6 and 8, the timings in groups 2, 3 and 4. Every
// byte is read and written as a one-byte sub-group.
#include <cstddef>

#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_wq1550.h"
#include "platform/clock.h"

namespace panel {

namespace {

constexpr uint32_t kStatusRecordType = 23;
constexpr uint32_t kStatusRecordNo = 1;
constexpr uint32_t kOptionGroupsGroup = 1;
constexpr uint32_t kGeneralOptionsDGroup = 9;
constexpr uint32_t kDaylightSavingsGroup = 6;
constexpr uint32_t kTimingGroup4 = 4;
constexpr uint32_t kLowestRateOffset = 5;
// Hour and minute of the test report.
constexpr TSubGIDInfo kTestReportTime = 0x0207;
// Bit 7 of byte 1 of group 1.
constexpr uint8_t kAutoTimeSetGSMBit = 0x80;

// The high byte of a sub-group id is the number of bytes and the low byte the offset: offset 5
// gives 0x0105. The constant kTestReportTime, 0x0207, is built the same way, as two bytes from
// offset 7. The mask keeps a large offset out of the length.
TSubGIDInfo StatusSubGroup(uint32_t Offset) { return static_cast<TSubGIDInfo>(0x100 | (Offset & 0xFF)); }

// Reads byte Offset of a group of the status record; DA receives the whole group for the write.
bool ReadStatusByte(TWQ1550Panel& Panel, uint32_t GroupID, uint32_t Offset, TDynArray& DA, uint8_t& Value) {
  TDynArray values;
  // The byte comes back in values. DA is filled alongside and has to reach WriteStatusByte, which
  // is why a read goes before each write even where the old value is of no interest. A group that
  // does not read, or yields no byte, gives false and leaves Value alone.
  if (!Panel.ReadSubGroup(kStatusRecordType, kStatusRecordNo, GroupID, StatusSubGroup(Offset), DA, values) ||
      values.empty())
    return false;
  Value = values[0];
  return true;
}

void WriteStatusByte(TWQ1550Panel& Panel, uint32_t GroupID, uint32_t Offset, TDynArray& DA, uint8_t Value) {
  TDynArray values{Value};
  Panel.SetRecordEx(kStatusRecordType, kStatusRecordNo, GroupID, StatusSubGroup(Offset), DA, values);
}

// One property of a one-byte option group: its (lowest) bit and width (1, or 2 for a
// crossed pair), and how the value maps to the field.
template <class Group>
struct TOptionBit {
  // Get and Set are plain function pointers, so the lambdas in the macros below cannot capture
  // anything; a table row is constant data that works for whichever group object is passed in.
  uint8_t Bit;
  uint8_t Width;
  uint8_t (*Get)(const Group&);
  void (*Set)(Group&, uint8_t);
};

// Builds the byte from zero, so a bit with no row in the table comes out clear; a caller that
// needs such a bit adds it afterwards, as WriteOptionGroup does with Extra. A pair with value 1 at
// bit 5 is crossed to 2 and shifted to 0x40.
template <class Group, size_t N>
uint8_t EncodeOptionByte(const Group& Options, const TOptionBit<Group> (&Bits)[N]) {
  unsigned byte = 0;
  for (const TOptionBit<Group>& b : Bits) {
    const uint8_t field = b.Width == 2 ? CrossWQ1550BitPair(b.Get(Options) & 3) : (b.Get(Options) & 1);
    byte |= static_cast<unsigned>(field) << b.Bit;
  }
  return static_cast<uint8_t>(byte);
}

// The inverse of EncodeOptionByte with the same table: 0x40 shifted down by 5 and masked gives 2,
// which crosses back to 1. Every row is set, also for a clear bit, so no listed property keeps its
// earlier value; bits without a row are ignored.
template <class Group, size_t N>
void DecodeOptionByte(Group& Options, uint8_t Byte, const TOptionBit<Group> (&Bits)[N]) {
  for (const TOptionBit<Group>& b : Bits) {
    const uint8_t field = static_cast<uint8_t>((Byte >> b.Bit) & (b.Width == 2 ? 3 : 1));
    b.Set(Options, b.Width == 2 ? CrossWQ1550BitPair(field) : field);
  }
}

// A Boolean property in one bit.
#define WQ1550_FLAG(G, B, P) \
  TOptionBit<G> { B, 1, [](const G& g) -> uint8_t { return g.P() ? 1 : 0; }, [](G& g, uint8_t v) { g.Set##P(v != 0); } }
// A two-bit enumeration, crossed.
#define WQ1550_PAIR(G, B, P, E)                                                      \
  TOptionBit<G> {                                                                    \
    B, 2, [](const G& g) -> uint8_t { return static_cast<uint8_t>(g.P()); },         \
        [](G& g, uint8_t v) { g.Set##P(static_cast<E>(v)); }                         \
  }
// A property whose value IfSet sets the bit; a clear bit reads as IfClear.
#define WQ1550_CHOICE(G, B, P, E, IfSet, IfClear)                                    \
  TOptionBit<G> {                                                                    \
    B, 1, [](const G& g) -> uint8_t { return g.P() == (IfSet) ? 1 : 0; },            \
        [](G& g, uint8_t v) { g.Set##P(v ? E(IfSet) : E(IfClear)); }                 \
  }

using TGenA = TWQ1550GeneralOptionsA;
// Bit 0 is set for four-digit codes and clear for six-digit ones. Byte 0x41 therefore reads as
// four digits with AreaEnabled on and the other flags off. Bit 7 has no row and is written as 0.
const TOptionBit<TGenA> kGeneralOptionsA[] = {
    WQ1550_CHOICE(TGenA, 0, AccessCodeLength, TUserCodeLength, ucl4Digits, ucl6Digits),
    WQ1550_FLAG(TGenA, 1, AudibleTroubleWarning),
    WQ1550_FLAG(TGenA, 2, ACPowerFailureWarning),
    WQ1550_FLAG(TGenA, 3, LockMasterCode),
    WQ1550_FLAG(TGenA, 4, ConsoleTamperSupervision),
    WQ1550_FLAG(TGenA, 5, NeedCodeToBypassZones),
    WQ1550_FLAG(TGenA, 6, AreaEnabled),
};
// AlarmOnExitDelayWhenInstantZoneTriggered has no place in this panel's byte.
using TGenB = TMGPanicOptions;
// Bits 6 and 7 have no row. Bit 7 holds AutoTimeSetGSM, which is a property of the system options
// themselves, so SetGeneralOptionsB has to pass it in and FillGeneralOptionsB to pick it out.
const TOptionBit<TGenB> kGeneralOptionsB[] = {
    WQ1550_FLAG(TGenB, 0, Panic1),
    WQ1550_FLAG(TGenB, 1, Panic2),
    WQ1550_FLAG(TGenB, 2, Panic3),
    WQ1550_FLAG(TGenB, 3, Panic1SilentOrAudible),
    WQ1550_FLAG(TGenB, 4, Panic2SilentOrAudible),
    WQ1550_FLAG(TGenB, 5, Panic3SilentOrAudible),
};
using TGenC = TWQ1550GeneralOptionsC;
const TOptionBit<TGenC> kGeneralOptionsC[] = {
    WQ1550_FLAG(TGenC, 0, VolBoostOnEntryExitDelay),
    WQ1550_FLAG(TGenC, 1, VolBoostInSpeakerPhoneMode),
    WQ1550_FLAG(TGenC, 2, CheckInSupervisionTime),
    WQ1550_FLAG(TGenC, 3, RFJammingSupervision),
    WQ1550_FLAG(TGenC, 4, DaylightSavingsTime),
    WQ1550_FLAG(TGenC, 5, TroubleLatch),
    WQ1550_FLAG(TGenC, 6, NeedCodeToViewTroubles),
    WQ1550_FLAG(TGenC, 7, BellSquawkOnInstallerIn),
};
using TGenD = TWQ1550GeneralOptionsD;
// Bits 2 to 5 have no row: a read ignores them and a write through this table clears them.
const TOptionBit<TGenD> kGeneralOptionsD[] = {
    WQ1550_FLAG(TGenD, 0, RestrictArmingIfZoneOpensDuringExitdelay),
    WQ1550_FLAG(TGenD, 1, AckTroublesBeforeArming),
    WQ1550_FLAG(TGenD, 6, GPRS60Antenna),
    WQ1550_FLAG(TGenD, 7, WQ1550Frequency),
};
using TArm = TWQ1550ArmingDisarmingOptions;
// Bit 4 is inverted: it is set when ReportSystemDisarming is false, so a byte of 0 reads as
// reporting switched on. The other rows are direct.
const TOptionBit<TArm> kArmingDisarmingOptions[] = {
    WQ1550_FLAG(TArm, 0, BellSquawkWhenArmingDisarmingWithRemoteControl),
    WQ1550_FLAG(TArm, 1, StayArmingSwitchesToForceStayArming),
    WQ1550_FLAG(TArm, 2, SleepArmingSwitchesToForceSleepArming),
    WQ1550_FLAG(TArm, 3, FullArmingSwitchesToForceFullArming),
    WQ1550_CHOICE(TArm, 4, ReportSystemDisarming, bool, false, true),
    WQ1550_FLAG(TArm, 5, OneTouchStayArming),
    WQ1550_FLAG(TArm, 6, OneTouchSleepArming),
    WQ1550_FLAG(TArm, 7, OneTouchFullArming),
};
using TZoneA = TWQ1550ZoneOptionsA;
// The pairs occupy bits 2 and 3 and bits 5 and 6, with a single flag between them. A
// TamperRecognitionOptions value of 1 alone gives 0x08, since the crossing moves it to the upper
// bit of its pair.
const TOptionBit<TZoneA> kZoneOptionsA[] = {
    WQ1550_FLAG(TZoneA, 1, ReportZoneRestore),
    WQ1550_PAIR(TZoneA, 2, TamperRecognitionOptions, TZoneModuleTamperRecognOptions),
    WQ1550_FLAG(TZoneA, 4, GenerateTamperTtroubleIfDetectedOnBypassedZone),
    WQ1550_PAIR(TZoneA, 5, WirelessTransmitterSupervisionOptions, TWTransOptions),
    WQ1550_FLAG(TZoneA, 7, GenerateSupervisionTroubleIfDetectedOnBypassedZone),
};
using TZoneB = TWQ1550ZoneOptionsB;
// A set bit 0 or 1 makes the terminal a zone, a clear one an output: 0x01 means terminal 1 is a
// zone and terminal 2 an output. TerminalIsZone answers from these two properties, so it depends
// on this byte having been read.
const TOptionBit<TZoneB> kZoneOptionsB[] = {
    WQ1550_CHOICE(TZoneB, 0, IO1UsedAs, TWQ1550OnBoard, obZone, obPGM),
    WQ1550_CHOICE(TZoneB, 1, IO2UsedAs, TWQ1550OnBoard, obZone, obPGM),
    WQ1550_CHOICE(TZoneB, 2, PGM1NormalState, TNormalState, nsNormallyClose, nsNormallyOpen),
    WQ1550_CHOICE(TZoneB, 3, PGM2NormalState, TNormalState, nsNormallyClose, nsNormallyOpen),
    WQ1550_FLAG(TZoneB, 5, LiveDisplayModeForWirelessKeypad),
    WQ1550_FLAG(TZoneB, 6, EOLResistor),
};
using TDialA = TWQ1550DialerOptionsA;
const TOptionBit<TDialA> kDialerOptionsA[] = {
    WQ1550_PAIR(TDialA, 0, TLMOptions, TMonitoringOptions),
    WQ1550_FLAG(TDialA, 2, SwitchToPulseOn5thAttempt),
    WQ1550_FLAG(TDialA, 3, CallBack),
    WQ1550_FLAG(TDialA, 4, AlternateDialing),
    WQ1550_FLAG(TDialA, 5, ForceDial),
    WQ1550_FLAG(TDialA, 6, DTMFDialing),
    WQ1550_FLAG(TDialA, 7, PulseRatio),
};
using TDialB = TWQ1550DialerOptionsB;
const TOptionBit<TDialB> kDialerOptionsB[] = {
    WQ1550_FLAG(TDialB, 0, LandlineReportingEnabled),
    WQ1550_FLAG(TDialB, 1, GSMReportingEnabled),
    WQ1550_FLAG(TDialB, 2, GPRSReportingEnabled),
    WQ1550_FLAG(TDialB, 3, ReservedForIPReportingEnabled),
    WQ1550_FLAG(TDialB, 4, SMSReportingEnabled),
    WQ1550_FLAG(TDialB, 5, ArmDisarmViaSMS),
    WQ1550_FLAG(TDialB, 7, ContactIDOverride),
};
using TDialC = TWQ1550DialerOptionsC;
const TOptionBit<TDialC> kDialerOptionsC[] = {
    WQ1550_PAIR(TDialC, 0, GPRSMonitoringOptions, TMonitoringOptions),
    WQ1550_PAIR(TDialC, 2, ReservedForIPMonitoringOptions, TMonitoringOptions),
    WQ1550_FLAG(TDialC, 4, LiveEventEncryption),
    WQ1550_FLAG(TDialC, 5, LiveEventSerial),
    WQ1550_FLAG(TDialC, 6, LiveEventModem),
    WQ1550_FLAG(TDialC, 7, LiveEventGPRS),
};

#undef WQ1550_FLAG
#undef WQ1550_PAIR
#undef WQ1550_CHOICE

// The group writer: nothing for a group not marked changed; the panel's group takes the
// edited one (before a read that may fail); the byte is rebuilt from the edited group, with
// Extra for bits the group does not own. True when the byte was stored.
template <class Group, size_t N>
bool WriteOptionGroup(TWQ1550Panel& Panel, Group* Own, const Group* Value, uint32_t GroupID, uint32_t Offset,
                      const TOptionBit<Group> (&Bits)[N], uint8_t Extra = 0) {
  if (!Own || !Value || !Value->Changed()) return false;
  // Own takes the edit before the read, so the panel's object is current even when the byte cannot
  // be stored and false is returned. The test avoids assigning a group to itself when the caller
  // passes the panel's own.
  if (Own != Value) Own->Assign(*Value);
  TDynArray DA;
  uint8_t stored = 0;
  if (!ReadStatusByte(Panel, GroupID, Offset, DA, stored)) return false;
  // The old byte in stored is not merged in; the new one comes wholly from the edited group and
  // Extra. The read above serves to fill DA and to find out whether the group can be read at all.
  WriteStatusByte(Panel, GroupID, Offset, DA, static_cast<uint8_t>(EncodeOptionByte(*Value, Bits) | Extra));
  return true;
}

// The group reader: every property through its setter from a byte that was read. The byte
// read is given back through Byte.
template <class Group, size_t N>
bool ReadOptionGroup(TWQ1550Panel& Panel, Group* Own, uint32_t GroupID, uint32_t Offset,
                     const TOptionBit<Group> (&Bits)[N], uint8_t* Byte = nullptr) {
  TDynArray DA;
  uint8_t stored = 0;
  if (!Own || !ReadStatusByte(Panel, GroupID, Offset, DA, stored)) return false;
  DecodeOptionByte(*Own, stored, Bits);
  if (Byte) *Byte = stored;
  return true;
}

// A byte member (option or timing): nothing for an unchanged value; the object first, then
// the byte when its group reads.
template <class Object, class Getter, class Setter>
void WriteByteMember(TWQ1550Panel& Panel, Object* Target, Getter Get, Setter Set, uint32_t GroupID,
                     uint32_t Offset, uint8_t Value) {
  if (!Target || (Target->*Get)() == Value) return;
  (Target->*Set)(Value);
  TDynArray DA;
  uint8_t stored = 0;
  if (ReadStatusByte(Panel, GroupID, Offset, DA, stored)) WriteStatusByte(Panel, GroupID, Offset, DA, Value);
}

template <class Object, class Setter>
void ReadByteMember(TWQ1550Panel& Panel, Object* Target, Setter Set, uint32_t GroupID, uint32_t Offset) {
  TDynArray DA;
  uint8_t stored = 0;
  if (Target && ReadStatusByte(Panel, GroupID, Offset, DA, stored)) (Target->*Set)(stored);
}

}  // namespace

// Swaps the two bits: 0 and 3 stay as they are, 1 becomes 2 and 2 becomes 1. Applying it twice
// gives the start value, so encoding and decoding use the same function. Higher bits of the
// argument are dropped.
uint8_t CrossWQ1550BitPair(uint8_t Bits) {
  return static_cast<uint8_t>(((Bits & 1) << 1) | ((Bits >> 1) & 1));
}

// ---- System options -----------------------------------------------------------------------------

void TWQ1550Panel::SetSystemOptionsGroup(TWQ1550SystemOptions* Value) {
  // This test is for the object as a whole. Below it each option group checks its own Changed()
  // and each single value is compared with the panel's, so one edited option does not cause all
  // the bytes to be written.
  if (!Value || !Value->Changed()) return;
  SetGeneralOptionsA(Value->GeneralOptionsA());
  SetGeneralOptionsB(Value->GeneralOptionsB());
  SetGeneralOptionsC(Value->GeneralOptionsC());
  SetGeneralOptionsD(Value->GeneralOptionsD());
  SetArmingDisarmingOptions(Value->ArmingDisarmingOptions());
  SetZoneOptionsA(Value->ZoneOptionsA());
  SetZoneOptionsB(Value->ZoneOptionsB());
  SetDialerOptionsA(Value->DialerOptionsA());
  SetDialerOptionsB(Value->DialerOptionsB());
  SetDialerOptionsC(Value->DialerOptionsC());
  SetDaylightSavingsCountryOption(Value->DaylightSavingsCountry());
  // Comes after SetGeneralOptionsB, which shares the byte: that write still puts the panel's
  // earlier AutoTimeSetGSM into bit 7, and this call then changes the bit if the edited value
  // differs.
  SetAutoTimeSetGSM(Value->AutoTimeSetGSM());
#define HRVS_WQ1550_WRITE_OPTION_BYTE_(Name, Group, Offset) Set##Name(Value->Name());
  HRVS_WQ1550_OPTION_BYTES(HRVS_WQ1550_WRITE_OPTION_BYTE_)
#undef HRVS_WQ1550_WRITE_OPTION_BYTE_
}

// Loads the options through the object's setters and clears its changed mark at the end; a mark
// left over from loading would make SetSystemOptionsGroup take freshly read options for an edit.
// AutoTimeSetGSM has no call of its own because FillGeneralOptionsB takes it from its byte.
void TWQ1550Panel::FillFamilyGroups() {
  if (!FSysOptions) return;
  FillGeneralOptionsA();
  FillGeneralOptionsB();
  FillGeneralOptionsC();
  FillGeneralOptionsD();
  FillArmingDisarmingOptions();
  FillZoneOptionsA();
  FillZoneOptionsB();
  FillDialerOptionsA();
  FillDialerOptionsB();
  FillDialerOptionsC();
  FillDaylightSavingsCountryOption();
#define HRVS_WQ1550_READ_OPTION_BYTE_(Name, Group, Offset) Fill##Name();
  HRVS_WQ1550_OPTION_BYTES(HRVS_WQ1550_READ_OPTION_BYTE_)
#undef HRVS_WQ1550_READ_OPTION_BYTE_
  if (FSysOptions->Changed()) FSysOptions->SetChanged(false);
}

// The option-group setters follow one pattern: the group object, the record group, the byte offset
// and the bit table. The Fill method of a group has to name the same offset and table as its
// setter, or a value would be read from another place than it was written to.
void TWQ1550Panel::SetGeneralOptionsA(const TWQ1550GeneralOptionsA* Value) {
  if (FSysOptions)
    WriteOptionGroup(*this, FSysOptions->GeneralOptionsA(), Value, kOptionGroupsGroup, 0, kGeneralOptionsA);
}
void TWQ1550Panel::FillGeneralOptionsA() {
  if (FSysOptions) ReadOptionGroup(*this, FSysOptions->GeneralOptionsA(), kOptionGroupsGroup, 0, kGeneralOptionsA);
}

void TWQ1550Panel::SetGeneralOptionsB(const TMGPanicOptions* Value) {
  // Bit 7 always agrees with the panel's own AutoTimeSetGSM.
  if (FSysOptions)
    WriteOptionGroup(*this, FSysOptions->GeneralOptionsB(), Value, kOptionGroupsGroup, 1, kGeneralOptionsB,
                     FSysOptions->AutoTimeSetGSM() ? kAutoTimeSetGSMBit : 0);
}
void TWQ1550Panel::FillGeneralOptionsB() {
  uint8_t byte = 0;
  if (FSysOptions &&
      ReadOptionGroup(*this, FSysOptions->GeneralOptionsB(), kOptionGroupsGroup, 1, kGeneralOptionsB, &byte))
    FSysOptions->SetAutoTimeSetGSM((byte & kAutoTimeSetGSMBit) != 0);
}

void TWQ1550Panel::SetAutoTimeSetGSM(bool Value) {
  if (!FSysOptions || FSysOptions->AutoTimeSetGSM() == Value) return;
  FSysOptions->SetAutoTimeSetGSM(Value);
  TDynArray DA;
  uint8_t byte = 0;
  if (!ReadStatusByte(*this, kOptionGroupsGroup, 1, DA, byte)) return;
  // Unlike a group write, this changes one bit of the byte just read and keeps the others: 0x05
  // becomes 0x85 when switched on, and 0x85 becomes 0x05 when switched off.
  byte = Value ? static_cast<uint8_t>(byte | kAutoTimeSetGSMBit) : static_cast<uint8_t>(byte & ~kAutoTimeSetGSMBit);
  WriteStatusByte(*this, kOptionGroupsGroup, 1, DA, byte);
}

void TWQ1550Panel::SetGeneralOptionsC(const TWQ1550GeneralOptionsC* Value) {
  if (FSysOptions)
    WriteOptionGroup(*this, FSysOptions->GeneralOptionsC(), Value, kOptionGroupsGroup, 2, kGeneralOptionsC);
}
void TWQ1550Panel::FillGeneralOptionsC() {
  if (FSysOptions) ReadOptionGroup(*this, FSysOptions->GeneralOptionsC(), kOptionGroupsGroup, 2, kGeneralOptionsC);
}

void TWQ1550Panel::SetGeneralOptionsD(const TWQ1550GeneralOptionsD* Value) {
  if (FSysOptions)
    WriteOptionGroup(*this, FSysOptions->GeneralOptionsD(), Value, kGeneralOptionsDGroup, 0, kGeneralOptionsD);
}
void TWQ1550Panel::FillGeneralOptionsD() {
  if (FSysOptions)
    ReadOptionGroup(*this, FSysOptions->GeneralOptionsD(), kGeneralOptionsDGroup, 0, kGeneralOptionsD);
}

void TWQ1550Panel::SetArmingDisarmingOptions(const TWQ1550ArmingDisarmingOptions* Value) {
  if (FSysOptions)
    WriteOptionGroup(*this, FSysOptions->ArmingDisarmingOptions(), Value, kOptionGroupsGroup, 3,
                     kArmingDisarmingOptions);
}
void TWQ1550Panel::FillArmingDisarmingOptions() {
  if (FSysOptions)
    ReadOptionGroup(*this, FSysOptions->ArmingDisarmingOptions(), kOptionGroupsGroup, 3, kArmingDisarmingOptions);
}

void TWQ1550Panel::SetZoneOptionsA(const TWQ1550ZoneOptionsA* Value) {
  if (FSysOptions) WriteOptionGroup(*this, FSysOptions->ZoneOptionsA(), Value, kOptionGroupsGroup, 4, kZoneOptionsA);
}
void TWQ1550Panel::FillZoneOptionsA() {
  if (FSysOptions) ReadOptionGroup(*this, FSysOptions->ZoneOptionsA(), kOptionGroupsGroup, 4, kZoneOptionsA);
}

void TWQ1550Panel::SetZoneOptionsB(const TWQ1550ZoneOptionsB* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  TWQ1550ZoneOptionsB* own = FSysOptions->ZoneOptionsB();
  // A terminal that changes use takes it at once and tells the owner what it stopped being.
  bool useChanged = false;
  for (int32_t terminal = 1; terminal <= 2; ++terminal) {
    const TWQ1550OnBoard use = terminal == 1 ? Value->IO1UsedAs() : Value->IO2UsedAs();
    // The uses are compared here because WriteOptionGroup assigns the whole group to own, after
    // which the difference could no longer be seen. When Value is own itself, no terminal counts
    // as changed.
    if (use == (terminal == 1 ? own->IO1UsedAs() : own->IO2UsedAs())) continue;
    useChanged = true;
    if (terminal == 1)
      own->SetIO1UsedAs(use);
    else
      own->SetIO2UsedAs(use);
    // The panel's object already holds the new use when these events run, so a handler that asks
    // IsOnBoardPGM or IsOnBoardInput gets the new answer. A terminal that becomes an output
    // reports its lost input and then a changed output list; one that becomes a zone reports only
    // the lost output.
    if (use == obPGM) {
      if (OnDeleteOnBoardInput) OnDeleteOnBoardInput(this, terminal);
      if (OnUpdatePGMList) OnUpdatePGMList(this);
    } else if (OnDeleteOnBoardPGM) {
      OnDeleteOnBoardPGM(this, terminal);
    }
  }
  // The zones are adjusted only after the byte was stored and only if a use changed.
  // WriteOptionGroup stands first in the condition, so the other options of the group are written
  // in either case.
  if (WriteOptionGroup(*this, own, Value, kOptionGroupsGroup, 5, kZoneOptionsB) && useChanged)
    SyncOnBoardZones(nullptr);
}
void TWQ1550Panel::FillZoneOptionsB() {
  if (FSysOptions) ReadOptionGroup(*this, FSysOptions->ZoneOptionsB(), kOptionGroupsGroup, 5, kZoneOptionsB);
}

void TWQ1550Panel::SetDialerOptionsA(const TWQ1550DialerOptionsA* Value) {
  if (FSysOptions)
    WriteOptionGroup(*this, FSysOptions->DialerOptionsA(), Value, kOptionGroupsGroup, 6, kDialerOptionsA);
}
void TWQ1550Panel::FillDialerOptionsA() {
  if (FSysOptions) ReadOptionGroup(*this, FSysOptions->DialerOptionsA(), kOptionGroupsGroup, 6, kDialerOptionsA);
}

void TWQ1550Panel::SetDialerOptionsB(const TWQ1550DialerOptionsB* Value) {
  if (FSysOptions)
    WriteOptionGroup(*this, FSysOptions->DialerOptionsB(), Value, kOptionGroupsGroup, 7, kDialerOptionsB);
}
void TWQ1550Panel::FillDialerOptionsB() {
  if (FSysOptions) ReadOptionGroup(*this, FSysOptions->DialerOptionsB(), kOptionGroupsGroup, 7, kDialerOptionsB);
}

void TWQ1550Panel::SetDialerOptionsC(const TWQ1550DialerOptionsC* Value) {
  if (FSysOptions)
    WriteOptionGroup(*this, FSysOptions->DialerOptionsC(), Value, kOptionGroupsGroup, 8, kDialerOptionsC);
}
void TWQ1550Panel::FillDialerOptionsC() {
  if (FSysOptions) ReadOptionGroup(*this, FSysOptions->DialerOptionsC(), kOptionGroupsGroup, 8, kDialerOptionsC);
}

#define HRVS_WQ1550_OPTION_BYTE_BODIES_(Name, Group, Offset)                                                   \
  void TWQ1550Panel::Set##Name(uint8_t Value) {                                                                 \
    WriteByteMember(*this, FSysOptions, &TWQ1550SystemOptions::Name, &TWQ1550SystemOptions::Set##Name, Group,   \
                    Offset, Value);                                                                             \
  }                                                                                                             \
  void TWQ1550Panel::Fill##Name() { ReadByteMember(*this, FSysOptions, &TWQ1550SystemOptions::Set##Name, Group, Offset); }
// The list macro applies its argument to each Name, Group, Offset entry. Here that yields the Set
// and Fill bodies; SetSystemOptionsGroup and FillFamilyGroups expand the same list into calls, so
// the three stay in step when an entry is added.
HRVS_WQ1550_OPTION_BYTES(HRVS_WQ1550_OPTION_BYTE_BODIES_)
#undef HRVS_WQ1550_OPTION_BYTE_BODIES_

void TWQ1550Panel::SetDaylightSavingsCountryOption(uint8_t Value) {
  WriteByteMember(*this, FSysOptions, &TWQ1550SystemOptions::DaylightSavingsCountry,
                  &TWQ1550SystemOptions::SetDaylightSavingsCountry, kDaylightSavingsGroup, 0, Value);
}
void TWQ1550Panel::FillDaylightSavingsCountryOption() {
  ReadByteMember(*this, FSysOptions, &TWQ1550SystemOptions::SetDaylightSavingsCountry, kDaylightSavingsGroup, 0);
}

// ---- Timing -------------------------------------------------------------------------------------

void TWQ1550Panel::SetWQ1550PanelTiming(TWQ1550PanelTiming* Value) {
  if (!Value || !Value->Changed()) return;
#define HRVS_WQ1550_WRITE_TIMING_(Name, Group, Offset) SetTiming##Name(Value->Name());
  HRVS_WQ1550_TIMING_BYTES(HRVS_WQ1550_WRITE_TIMING_)
#undef HRVS_WQ1550_WRITE_TIMING_
  SetTimingTestReportTimeOfDay(Value->TestReportTimeOfDay());
  // The lowest rate and the test report time are handled apart from the listed timing bytes,
  // because one is mapped to a limited range and the other takes two bytes.
  SetTimingLowestRate(Value->LowestRate());
}

void TWQ1550Panel::FillTimings() {
  if (!FPanelTiming) return;
#define HRVS_WQ1550_READ_TIMING_(Name, Group, Offset) FillTiming##Name();
  HRVS_WQ1550_TIMING_BYTES(HRVS_WQ1550_READ_TIMING_)
#undef HRVS_WQ1550_READ_TIMING_
  FillTimingTestReportTimeOfDay();
  FillTimingLowestRate();
  // Cleared last, after the setters have run; SetWQ1550PanelTiming tests this mark, and one left
  // over from loading would pass for an edit.
  if (FPanelTiming->Changed()) FPanelTiming->SetChanged(false);
}

#define HRVS_WQ1550_TIMING_BODIES_(Name, Group, Offset)                                                            \
  void TWQ1550Panel::SetTiming##Name(uint8_t Value) {                                                               \
    WriteByteMember(*this, FPanelTiming, &TWQ1550PanelTiming::Name, &TWQ1550PanelTiming::Set##Name, Group, Offset, \
                    Value);                                                                                         \
  }                                                                                                                 \
  void TWQ1550Panel::FillTiming##Name() {                                                                           \
    ReadByteMember(*this, FPanelTiming, &TWQ1550PanelTiming::Set##Name, Group, Offset);                            \
  }
HRVS_WQ1550_TIMING_BYTES(HRVS_WQ1550_TIMING_BODIES_)
#undef HRVS_WQ1550_TIMING_BODIES_

void TWQ1550Panel::SetTimingLowestRate(uint8_t Value) {
  // The panel knows rates 1 and 2 only; the edited value is compared before it is mapped.
  if (!FPanelTiming || FPanelTiming->LowestRate() == Value) return;
  // 0 becomes 1 and anything above 2 becomes 2, so 7 is stored as 2. The object and the record
  // both get the mapped rate, which is why WriteByteMember, storing a value as given, does not fit
  // here.
  const uint8_t rate = Value == 0 ? 1 : (Value > 2 ? 2 : Value);
  FPanelTiming->SetLowestRate(rate);
  TDynArray DA;
  uint8_t stored = 0;
  if (ReadStatusByte(*this, kTimingGroup4, kLowestRateOffset, DA, stored))
    WriteStatusByte(*this, kTimingGroup4, kLowestRateOffset, DA, rate);
}
void TWQ1550Panel::FillTimingLowestRate() {
  ReadByteMember(*this, FPanelTiming, &TWQ1550PanelTiming::SetLowestRate, kTimingGroup4, kLowestRateOffset);
}

void TWQ1550Panel::SetTimingTestReportTimeOfDay(platform::DateTime Value) {
  if (!FPanelTiming || SameTimingValue(FPanelTiming->TestReportTimeOfDay(), Value)) return;
  FPanelTiming->SetTestReportTimeOfDay(Value);
  TDynArray DA, values;
  // The values read here are replaced; the call is needed for DA, which SetRecordEx takes together
  // with the new bytes. If the group does not read, the object keeps the new time and nothing is
  // written.
  if (!ReadSubGroup(kStatusRecordType, kStatusRecordNo, kTimingGroup4, kTestReportTime, DA, values)) return;
  const platform::DateTimeParts parts = platform::DecodeDateTime(Value);
  // Only hour and minute are stored: 14:30 gives the bytes 14 and 30 at offsets 7 and 8.
  values = {static_cast<uint8_t>(parts.hour), static_cast<uint8_t>(parts.minute)};
  SetRecordEx(kStatusRecordType, kStatusRecordNo, kTimingGroup4, kTestReportTime, DA, values);
}

void TWQ1550Panel::FillTimingTestReportTimeOfDay() {
  TDynArray DA, values;
  if (!FPanelTiming || !ReadSubGroup(kStatusRecordType, kStatusRecordNo, kTimingGroup4, kTestReportTime, DA, values) ||
      values.size() < 2)
    return;
  // The object's date, seconds and milliseconds with the stored hour and minute; a time
  // that does not exist gives the date at midnight.
  const platform::DateTimeParts now = platform::DecodeDateTime(FPanelTiming->TestReportTimeOfDay());
  platform::DateTime time = 0;
  // An hour byte of 25 fails the first encoding, and the second then gives the object's date at
  // 00:00. Since the condition stops at the first success, a valid time is not overwritten by
  // midnight. If both fail, the object keeps its time.
  if (platform::TryEncodeDateTime(now.year, now.month, now.day, values[0], values[1], now.second, now.millisecond,
                                  time) ||
      platform::TryEncodeDateTime(now.year, now.month, now.day, 0, 0, 0, 0, time))
    FPanelTiming->SetTestReportTimeOfDay(time);
}

}  // namespace panel
