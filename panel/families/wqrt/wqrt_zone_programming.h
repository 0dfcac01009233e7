// What the Y43 and the custom WQ/RT panels keep alike on their TY43Zone items and their
// TSPSystemOptions: the zone definition, area, options (key-switch options share the option
// byte for definitions 25 and 26), input speed and wireless flags, the dialer report options
// byte, the system login conversion, the remote models and the transfer-group table. Each
// panel class calls these from its own operations. Zone numbers count from 1; a number
// outside the list reads 0 (or nil) and writes nothing. Main thread only.
#pragma once

#include "netmsg/persistent_stream.h"
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/items/wq_zones.h"

#include <algorithm>

#include <cstdint>
#include <string>

namespace panel {

class TY43Zone;
class TZoneOptions;
class TWQRTKeyswitchOptions;
class TSPDialerReportOptions;

// Status codes of the system login conversion.
inline constexpr uint32_t kLoginWrongLength = 0x80004006;
inline constexpr uint32_t kLoginForbiddenCharacter = 0x80004007;

// Zone Index of the panel's list as a TY43Zone; nil outside the list or for another class.
TY43Zone* Y43ZoneOf(const TWQ_RT_BasePanel& Panel, int32_t Index);

// Readers of every zone: the definition byte unchanged; the area (1, 2, 3; anything else
// area 1); the zone options; the input speed; the wireless flag and transmitter serial
// from the zone's serial (six characters other than "000000").
void ReadY43ZoneDefinitions(TWQ_RT_BasePanel& Panel);
void ReadY43ZoneAssignments(TWQ_RT_BasePanel& Panel);
void ReadY43ZoneOptions(TWQ_RT_BasePanel& Panel);
void ReadY43ZoneInputSpeeds(TWQ_RT_BasePanel& Panel);
void UpdateY43WirelessZoneFlags(TWQ_RT_BasePanel& Panel);
// Bits 3-6 of the option byte for a zone of definition 25 or 26 (other zones keep theirs);
// the zone's key-switch options, nil outside the list.
TWQRTKeyswitchOptions* ReadY43KeyswitchOptions(TWQ_RT_BasePanel& Panel, int32_t Index);

// Writers: the zone and then its byte, only for a value the zone does not hold.
void WriteY43ZoneDefinition(TWQ_RT_BasePanel& Panel, int32_t Index, uint8_t Value);
void WriteY43ZonePartition(TWQ_RT_BasePanel& Panel, int32_t Index, TWQZonePartition Value);
void WriteY43ZoneInputSpeed(TWQ_RT_BasePanel& Panel, int32_t Index, uint8_t Value);
// Only for options marked changed: the byte built from scratch.
void WriteY43ZoneOptions(TWQ_RT_BasePanel& Panel, int32_t Index, const TZoneOptions* Value);
// For a zone of definition 25 or 26, marked or not: bits 3-6 alone.
void WriteY43KeyswitchOptions(TWQ_RT_BasePanel& Panel, int32_t Index, const TWQRTKeyswitchOptions* Value);

// The dialer report options byte into (from) the panel's TSPSystemOptions; the writer only
// for options marked changed, the byte built from scratch.
void ReadDialerReportOptions(TWQ_RT_BasePanel& Panel);
void WriteDialerReportOptions(TWQ_RT_BasePanel& Panel, const TSPDialerReportOptions* Value);

// A four-character system login made panel-ready: "0" becomes "A", a blank "0", the rest
// upper-cased. Blank (codes 0-32) becomes the default "6827"; another length answers
// kLoginWrongLength (text as it was), an "A" kLoginForbiddenCharacter (the scan stops,
// the text is still upper-cased). Characters are code points of the UTF-8 text.
uint32_t ConvertWQRTSystemLogin(std::string& Code);

// Every remote but the first: a KLQ4 (button BC disabled) when one of its extended buttons
// (button D too when ButtonDCounts) or KLQ4 one-touch options is set, else a KLQ2/6.
void DeriveKLQRemoteTypes(TWQ_RT_BasePanel& Panel, bool ButtonDCounts);

// The table cleared and refilled: the eleven fixed groups, then per area, zone, output and
// user; group 512's last range ends at AreaTimesLast.
void FillWQRTTransferGroups(THalvion_Panel& Panel, uint32_t AreaTimesLast);

template <class Panel>
void TWQ_RT_BasePanel::WriteY43Zone(Panel& Owner, TPanelZone* tmpZone) {
  auto* given = dynamic_cast<TY43Zone*>(tmpZone);
  if (!given) return;
  TWQ_RT_BasePanel& base = Owner;
  const auto n = static_cast<int32_t>(given->ZoneNo());
  if (TPanelZone* own = base.ZoneAt(n)) own->SetUsed(given->Used());
  if (given->Changed()) {
    base.SetZoneLabel(n, netmsg::WideToUtf8(given->ZoneLabel()));
    Owner.SetZoneDefinition(n, given->ZoneDefinition());
    base.SetMGZonePartition(n, given->ZonePartition());
    Owner.SetZoneOptions(n, &given->Y43ZoneOptions());
    Owner.SetZoneIsWireless(n, given->IsWirelessZone());
    Owner.SetZoneTransmitterSN(n, given->TransmitterSN());
    base.SetZoneModuleGuid(n, given->ModuleGuid());
    base.SetZoneSerialNo(n, given->ZoneSerialNo(), true);
    base.SetZoneInputNo(n, given->ZoneInputNo());
    Owner.SetZoneKeyswitchOptions(n, &given->KeyswitchOptions());
    Owner.SetZoneInputSpeed(n, static_cast<uint8_t>(given->ZoneInputSpeed()));
  }
  base.StoreFileImageRecord();
}

template <class Panel>
void TWQ_RT_BasePanel::WriteY43ZoneList(Panel& Owner, TZoneList* Value) {
  TWQ_RT_BasePanel& base = Owner;
  Owner.AssignZoneModules(Value);
  const int32_t count = std::min(base.ZoneCount(), Value->Count());
  for (int32_t n = 1; n <= count; ++n) base.SetZone(Value->GetItem(n - 1), false);
  base.FZoneList->ResetChanged();
}

}  // namespace panel
