/*
 * Moves zone settings, key-switch options and dialer report options between the panel's named byte
 * maps and the objects the panel holds, and also converts system logins, sets remote types and
 * builds the transfer group table. Readers decode map bytes into those objects; writers check the
 * new value, store it in the object and then write the encoded byte. Zone numbers start at 1 and
 * are resolved by Y43ZoneOf, so one that is out of range changes nothing. Zone definitions must be
 * loaded before key-switch options, because the stored definition decides whether the option byte
 * is treated as key-switch bits.
 */
#include "panel/families/wqrt/wqrt_zone_programming.h"

#include "panel/families/wqrt/wqrt_casts.h"
#include "panel/items/remote_controls.h"
#include "panel/items/wq_zone_option_byte.h"
#include "panel/items/wq_zones.h"
#include "panel/options/system_options_rt.h"
#include "panel/transfer_groups.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <vector>

namespace panel {

namespace {

// Definitions whose option byte holds key-switch options instead of zone options.
constexpr uint8_t kKeyswitchMaintain = 25;
constexpr uint8_t kKeyswitchMomentary = 26;

// Tested by both the key-switch reader and writer before they touch the option byte, since the
// same map byte also carries the ordinary zone options.
bool IsKeyswitchDefinition(uint8_t Definition) {
  return Definition == kKeyswitchMaintain || Definition == kKeyswitchMomentary;
}

// Inverse of the decoding in ReadDialerReportOptions; a bit changed here has to change there too.
uint8_t DialerReportOptionsByte(const TSPDialerReportOptions& o) {
  uint8_t b = 0;
  if (o.ReportDisarming()) b |= 0x01;
  if (o.ReportRestore()) b |= 0x02;
  // Bits 2 and 3 form one two-bit mode, not two flags. atEveryDaysOnHour is the mode with both
  // clear, so it adds nothing.
  switch (o.AutoTestReportTransmission()) {
    case atHour: b |= 0x08; break;
    case atHoursOnMinute: b |= 0x04; break;
    case atHourOrHoursOnMinute: b |= 0x0C; break;
    case atEveryDaysOnHour: break;
  }
  if (o.ContactIDOverride()) b |= 0x10;
  if (o.BellSquawkUponAlarmEventConfirmation()) b |= 0x20;
  if (o.BellSquawkUponClosedEventConfirmation()) b |= 0x40;
  if (o.KeypadSquawkUponClosedEventConfirmation()) b |= 0x80;
  return b;
}

// The fixed transfer groups: id and inclusive ranges, in the panel's order.
struct TTransferRange {
  uint32_t First, Last;
};
struct TTransferGroup {
  uint32_t ID;
  // An initializer_list only refers to its elements, so a copied group still points at the ranges
  // of the static table.
  std::initializer_list<TTransferRange> Ranges;
};

// Group 512's last range (the areas' auto-arm times) ends where the panel says.
constexpr uint32_t kAreaGroup = 0x0200;

// Built on the first call and shared afterwards. Groups 0x0200 to 0x0500 span a whole kind of
// item, and FillWQRTTransferGroups adds the single items under the IDs that follow: 0x0300 covers
// 16 to 527, which is 32 blocks of 16, and 0x0301 takes the first block, 16 to 31.
const std::array<TTransferGroup, 11>& FixedTransferGroups() {
  static const std::array<TTransferGroup, 11> groups{{
      {0x0100,
       {{1728, 1743}, {2213, 2219}, {2294, 2315}, {2336, 2366}, {2367, 2370}, {2380, 2547}, {2560, 2591},
        {2624, 2815}, {2880, 2971}, {3136, 3175}, {3486, 3499}, {3504, 3527}, {4240, 4287}, {7840, 7951},
        {8000, 8143}}},
      {kAreaGroup, {{784, 815}, {2196, 2214}, {2256, 2283}, {2324, 2327}}},
      {0x0300, {{16, 527}, {1840, 1951}, {2201, 2201}, {3240, 3307}, {3560, 3613}, {3937, 3996}}},
      {0x0400, {{816, 1327}, {2197, 2197}, {2976, 3079}, {3176, 3207}, {3336, 3399}, {2048, 2179}, {3855, 3871}}},
      {0x0500, {{528, 783}, {1952, 2047}, {2180, 2195}, {2240, 2255}, {3304, 3335}}},
      {0x0600, {{2048, 2179}, {3855, 3871}}},
      {0x0700, {{1328, 1567}, {4027, 4086}}},
      {0x0800, {{1600, 1728}, {3404, 3420}, {3432, 3448}, {3470, 3486}}},
      {0x0900, {{1568, 1599}, {3400, 3403}, {3448, 3468}}},
      {0x1000, {{1744, 1807}, {3420, 3427}, {3468, 3468}}},
      {0x2000,
       {{16, 815}, {832, 1327}, {1840, 1935}, {2196, 2196}, {2256, 2268}, {2278, 2283}, {2976, 3239}, {3240, 3303}}},
  }};
  return groups;
}

// Code points of a UTF-8 text (a byte that starts no sequence counts as one).
std::vector<std::string> CodePoints(const std::string& Text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < Text.size();) {
    // Plain char may be signed, which would make bytes above 127 negative and defeat the
    // comparisons below.
    const auto lead = static_cast<unsigned char>(Text[i]);
    size_t n = 1;
    if (lead >= 0xF0) n = 4;
    else if (lead >= 0xE0) n = 3;
    else if (lead >= 0xC0) n = 2;
    // A sequence cut off at the end of the text is shortened to the bytes that remain, so i never
    // passes the end. n stays at least 1, so the loop always advances.
    n = std::min(n, Text.size() - i);
    out.push_back(Text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

// Turns a zone number into a zero-based list position, so zone 1 is item 0. Numbers below 1 or
// above ZoneCount give nullptr, which the callers here test for.
TY43Zone* Y43ZoneOf(const TWQ_RT_BasePanel& Panel, int32_t Index) {
  if (Index < 1 || Index > Panel.ZoneCount()) return nullptr;
  return WqrtListItem<TY43Zone>(Panel.GetZoneList(), Index - 1);
}

// ---- Zone readers -------------------------------------------------------------------------------

void ReadY43ZoneDefinitions(TWQ_RT_BasePanel& Panel) {
  for (int32_t n = 1; n <= Panel.ZoneCount(); ++n)
    if (TY43Zone* zone = Y43ZoneOf(Panel, n))
      zone->SetZoneDefinition(Panel.ReadMapByte("Map_WQ1430_ZoneDefinition", n));
}

void ReadY43ZoneAssignments(TWQ_RT_BasePanel& Panel) {
  for (int32_t n = 1; n <= Panel.ZoneCount(); ++n) {
    TY43Zone* zone = Y43ZoneOf(Panel, n);
    if (!zone) continue;
    // Partition 1 is set first as the fallback, so a byte other than 2 or 3, including 0, reads as
    // aznP1.
    zone->SetZonePartition(TWQZonePartition::aznP1);
    switch (Panel.ReadMapByte("Map_WQ1430_ZoneAssignment", n)) {
      case 2: zone->SetZonePartition(TWQZonePartition::aznP2); break;
      case 3: zone->SetZonePartition(TWQZonePartition::aznBoth); break;
      default: break;
    }
  }
}

// Key-switch zones are not skipped: their byte is decoded as zone options here and again, with
// different meanings, by ReadY43KeyswitchOptions.
void ReadY43ZoneOptions(TWQ_RT_BasePanel& Panel) {
  for (int32_t n = 1; n <= Panel.ZoneCount(); ++n)
    if (TY43Zone* zone = Y43ZoneOf(Panel, n))
      SetZoneOptionsFromByte(zone->Y43ZoneOptions(), Panel.ReadMapByte("Map_WQ1430_ZoneOptions", n));
}

void ReadY43ZoneInputSpeeds(TWQ_RT_BasePanel& Panel) {
  for (int32_t n = 1; n <= Panel.ZoneCount(); ++n)
    if (TY43Zone* zone = Y43ZoneOf(Panel, n))
      zone->SetZoneInputSpeed(Panel.ReadMapByte("Map_WQ1430_ZoneInputSpeed", n));
}

// Uses the serial numbers already stored in the zones, so those have to be loaded first. A serial
// counts only if it has exactly six characters and is not all zeros; otherwise the transmitter
// number is reset to six zeros.
void UpdateY43WirelessZoneFlags(TWQ_RT_BasePanel& Panel) {
  for (int32_t n = 1; n <= Panel.ZoneCount(); ++n) {
    TY43Zone* zone = Y43ZoneOf(Panel, n);
    if (!zone) continue;
    const std::string& serial = zone->ZoneSerialNo();
    const bool wireless = serial.size() == 6 && serial != "000000";
    zone->SetIsWirelessZone(wireless);
    zone->SetTransmitterSN(wireless ? serial : std::string("000000"));
  }
}

// Returns the zone's own options object, not a copy, or nullptr for a bad index. For a zone that
// is not a key switch the map is not read and the object comes back as it was. A byte of 0x28 has
// bits 3 and 5 set, giving DisarmZone and StayArming.
TWQRTKeyswitchOptions* ReadY43KeyswitchOptions(TWQ_RT_BasePanel& Panel, int32_t Index) {
  TY43Zone* zone = Y43ZoneOf(Panel, Index);
  if (!zone) return nullptr;
  if (IsKeyswitchDefinition(zone->ZoneDefinition())) {
    const uint8_t b = Panel.ReadMapByte("Map_WQ1430_ZoneOptions", Index);
    TWQRTKeyswitchOptions& o = zone->KeyswitchOptions();
    o.SetDisarmZone(TWQ_RT_BasePanel::OptionBit(b, 3));
    o.SetArmOnly(TWQ_RT_BasePanel::OptionBit(b, 4));
    o.SetStayArming(TWQ_RT_BasePanel::OptionBit(b, 5));
    o.SetSleepArming(TWQ_RT_BasePanel::OptionBit(b, 6));
  }
  return &zone->KeyswitchOptions();
}

// ---- Zone writers -------------------------------------------------------------------------------

void WriteY43ZoneDefinition(TWQ_RT_BasePanel& Panel, int32_t Index, uint8_t Value) {
  TY43Zone* zone = Y43ZoneOf(Panel, Index);
  // The comparison is with the value stored in the zone, not with the map, so a stale object can
  // suppress a needed write. Read the definitions first.
  if (!zone || zone->ZoneDefinition() == Value) return;
  zone->SetZoneDefinition(Value);
  Panel.WriteMapBytes("Map_WQ1430_ZoneDefinition", TValuesArray{Value}, Index);
}

void WriteY43ZonePartition(TWQ_RT_BasePanel& Panel, int32_t Index, TWQZonePartition Value) {
  TY43Zone* zone = Y43ZoneOf(Panel, Index);
  if (!zone || zone->ZonePartition() == Value) return;
  zone->SetZonePartition(Value);
  // Code 1 stands for any partition value other than aznP2 and aznBoth, mirroring the fallback in
  // ReadY43ZoneAssignments.
  uint8_t code = 1;
  if (Value == TWQZonePartition::aznP2) code = 2;
  if (Value == TWQZonePartition::aznBoth) code = 3;
  Panel.WriteMapBytes("Map_WQ1430_ZoneAssignment", TValuesArray{code}, Index);
}

void WriteY43ZoneInputSpeed(TWQ_RT_BasePanel& Panel, int32_t Index, uint8_t Value) {
  TY43Zone* zone = Y43ZoneOf(Panel, Index);
  if (!zone || zone->ZoneInputSpeed() == Value) return;
  zone->SetZoneInputSpeed(Value);
  Panel.WriteMapBytes("Map_WQ1430_ZoneInputSpeed", TValuesArray{Value}, Index);
}

void WriteY43ZoneOptions(TWQ_RT_BasePanel& Panel, int32_t Index, const TZoneOptions* Value) {
  TY43Zone* zone = Y43ZoneOf(Panel, Index);
  // Here the caller's Changed flag decides, not a comparison with the stored options; an unflagged
  // value is dropped even if it differs.
  if (!zone || !Value || !Value->Changed()) return;
  zone->SetY43ZoneOptions(Value);
  Panel.WriteMapBytes("Map_WQ1430_ZoneOptions", TValuesArray{ZoneOptionsByte(*Value)}, Index);
}

// When a zone is being turned into a key switch, call WriteY43ZoneDefinition first: the stored
// definition is tested here and any other kind is ignored. There is no change test, so each
// accepted call writes.
void WriteY43KeyswitchOptions(TWQ_RT_BasePanel& Panel, int32_t Index, const TWQRTKeyswitchOptions* Value) {
  TY43Zone* zone = Y43ZoneOf(Panel, Index);
  if (!zone || !Value || !IsKeyswitchDefinition(zone->ZoneDefinition())) return;
  zone->SetKeyswitchOptions(Value);
  // Built from zero rather than from the current byte, so bits 0 to 2 and bit 7 are written clear.
  uint8_t b = 0;
  if (Value->DisarmZone()) b |= 0x08;
  if (Value->ArmOnly()) b |= 0x10;
  if (Value->StayArming()) b |= 0x20;
  if (Value->SleepArming()) b |= 0x40;
  Panel.WriteMapBytes("Map_WQ1430_ZoneOptions", TValuesArray{b}, Index);
}

// ---- Dialer report options ------------------------------------------------------------------------

void ReadDialerReportOptions(TWQ_RT_BasePanel& Panel) {
  auto* options = dynamic_cast<TSPSystemOptions*>(Panel.SysOptions());
  if (!options) return;
  TSPDialerReportOptions& o = *options->DialerReportOptions();
  const uint8_t b = Panel.ReadMapByte("Map_WQ1430_DialerOptions2", 1);
  // Indexed by bits 2 and 3, so the order must match DialerReportOptionsByte. For 0x09, (0x09 >>
  // 2) & 3 is 2, which selects atHour, while bit 0 turns on ReportDisarming.
  static constexpr TAutoTestReportTransmission kModes[4] = {atEveryDaysOnHour, atHoursOnMinute, atHour,
                                                            atHourOrHoursOnMinute};
  o.SetReportDisarming(TWQ_RT_BasePanel::OptionBit(b, 0));
  o.SetReportRestore(TWQ_RT_BasePanel::OptionBit(b, 1));
  o.SetAutoTestReportTransmission(kModes[(b >> 2) & 3]);
  o.SetContactIDOverride(TWQ_RT_BasePanel::OptionBit(b, 4));
  o.SetBellSquawkUponAlarmEventConfirmation(TWQ_RT_BasePanel::OptionBit(b, 5));
  o.SetBellSquawkUponClosedEventConfirmation(TWQ_RT_BasePanel::OptionBit(b, 6));
  o.SetKeypadSquawkUponClosedEventConfirmation(TWQ_RT_BasePanel::OptionBit(b, 7));
  // Values just loaded are not edits; WriteDialerReportOptions skips options whose flag is clear.
  o.SetChanged(false);
}

void WriteDialerReportOptions(TWQ_RT_BasePanel& Panel, const TSPDialerReportOptions* Value) {
  auto* options = dynamic_cast<TSPSystemOptions*>(Panel.SysOptions());
  if (!options || !Value || !Value->Changed()) return;
  options->DialerReportOptions()->Assign(*Value);
  Panel.WriteMapBytes("Map_WQ1430_DialerOptions2", TValuesArray{DialerReportOptionsByte(*Value)}, 1);
}

// ---- Login, remotes, transfer groups ---------------------------------------------------------------

uint32_t ConvertWQRTSystemLogin(std::string& Code) {
  std::vector<std::string> chars = CodePoints(Code);
  const auto blank = [](const std::string& c) { return c.size() == 1 && static_cast<unsigned char>(c[0]) <= 32; };
  // all_of is true for an empty list, so an empty Code takes this path as well as one made only of
  // spaces or control characters.
  if (std::all_of(chars.begin(), chars.end(), blank)) {
    Code = "6827";
    return 0;
  }
  // Length is counted in code points, so a two-byte letter followed by three digits passes
  // although it is five bytes long.
  if (chars.size() != 4) return kLoginWrongLength;
  uint32_t result = 0;
  for (std::string& c : chars) {
    // A typed A is refused because it could not be told apart from the A that stands for a zero.
    if (c == "A" || c == "a") {
      result = kLoginForbiddenCharacter;
      break;
    }
    // The else keeps a space that becomes 0 from being turned on into A. "1 02" ends as "10A2".
    if (c == "0") c = "A";
    else if (c == " ") c = "0";
  }
  std::string out;
  // Only single-byte characters are upper-cased; multi-byte ones are copied whole, as toupper
  // works on one byte at a time.
  for (const std::string& c : chars)
    out += c.size() == 1 ? std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c[0])))) : c;
  Code = out;
  return result;
}

// Needs the buttons and options loaded beforehand. Item 0 of the list is left alone, as the loop
// starts at 1. With ButtonDCounts false, an action on button D alone does not make a remote
// rtKLQ4.
void DeriveKLQRemoteTypes(TWQ_RT_BasePanel& Panel, bool ButtonDCounts) {
  TRemoteControlList* remotes = Panel.GetRemoteControlList();
  if (!remotes) return;
  for (int r = 1; r < remotes->Count(); ++r) {
    auto* remote = dynamic_cast<TWQRemoteControl*>(remotes->GetItem(r));
    if (!remote) continue;
    const TWQRemoteOptions& options = remote->RemoteOptions();
    const auto set = [](TPanelButtonAction Action) { return Action != TPanelButtonAction::baDisabled; };
    const bool extended = (ButtonDCounts && set(remote->ButtonD())) || set(remote->ButtonE()) ||
                          set(remote->ButtonF()) || set(remote->ButtonCD()) || set(remote->ButtonEF()) ||
                          options.KLQ4OneTouchOutputButton() || options.KLQ4OneTouchDisarm();
    if (extended) {
      remote->SetRemType(TRemType::rtKLQ4);
      remote->SetButtonBC(TPanelButtonAction::baDisabled);
    } else {
      remote->SetRemType(TRemType::rtKLQ2_6);
    }
  }
}

void FillWQRTTransferGroups(THalvion_Panel& Panel, uint32_t AreaTimesLast) {
  TPanelGroupAddressList& table = *Panel.TransferGroupAddressList();
  // Without this, a second call would add its groups to those of the first.
  table.Clear();
  const auto range = [](TPanelAddressList& Group, uint32_t First, uint32_t Last) {
    Group.AddRange(First, Last, cmdProg, 0);
  };
  for (const TTransferGroup& group : FixedTransferGroups()) {
    TPanelAddressList& list = *table.AddGroup(group.ID);
    // The address comparison finds the last range of kAreaGroup, whose table end is replaced: with
    // AreaTimesLast 2339, {2324, 2327} is added as 2324 to 2339.
    for (const TTransferRange& r : group.Ranges)
      range(list, r.First, group.ID == kAreaGroup && &r == std::prev(group.Ranges.end()) ? AreaTimesLast : r.Last);
  }
  // Each partition has its own 16 addresses, 784 to 799 for the first and 800 to 815 for the
  // second; the other ranges are common to all partitions.
  for (uint32_t p = 0; p < static_cast<uint32_t>(Panel.PartitionCount()); ++p) {
    TPanelAddressList& list = *table.AddGroup(0x0201 + p);
    range(list, 784 + 16 * p, 799 + 16 * p);
    range(list, 2196, 2214);
    range(list, 2256, 2283);
    range(list, 2324, 2327);
  }
  // Strides differ by block: the third zone (z = 2) gets 48 to 63, 1846 to 1848 and 3244 to 3245,
  // plus the shared ranges.
  for (uint32_t z = 0; z < static_cast<uint32_t>(Panel.ZoneCount()); ++z) {
    TPanelAddressList& list = *table.AddGroup(0x0301 + z);
    range(list, 16 + 16 * z, 31 + 16 * z);
    range(list, 1840 + 3 * z, 1842 + 3 * z);
    range(list, 2201, 2202);
    range(list, 3240 + 2 * z, 3241 + 2 * z);
    range(list, 3560, 3613);
    range(list, 3937, 3996);
  }
  for (uint32_t g = 0; g < static_cast<uint32_t>(Panel.PGMCount()); ++g) {
    TPanelAddressList& list = *table.AddGroup(0x0501 + g);
    range(list, 528 + 16 * g, 543 + 16 * g);
    range(list, 1952 + 6 * g, 1957 + 6 * g);
    range(list, 2180 + g, 2180 + g);
    range(list, 2240 + g, 2240 + g);
    range(list, 3304 + 2 * g, 3305 + 2 * g);
  }
  // User groups mix per-user blocks of 16, 3, 1 and 2 addresses with shared ones. The
  // three-address block starts at 2978, just after the shared pair 2976 to 2977.
  for (uint32_t u = 0; u < static_cast<uint32_t>(Panel.UserCount()); ++u) {
    TPanelAddressList& list = *table.AddGroup(0x0401 + u);
    range(list, 2197, 2197);
    range(list, 2976, 2977);
    range(list, 2978 + 3 * u, 2980 + 3 * u);
    range(list, 816 + 16 * u, 831 + 16 * u);
    range(list, 3176 + u, 3176 + u);
    range(list, 3336 + 2 * u, 3337 + 2 * u);
    range(list, 3855, 3871);
  }
}

}  // namespace panel
