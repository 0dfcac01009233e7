// Every list of a filled Ventrima panel handed back to its setter as an unchanged copy: what the
// fuzz target, the whole-image tests and the load-and-save benchmark write back.
#pragma once

#include "panel/families/ventrima/ola_panel.h"
#include "panel/items/areas.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/holidays.h"
#include "panel/items/key_switches.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/remote_patterns.h"
#include "panel/items/schedules.h"
#include "panel/items/zones.h"
#include "panel/options/ola_sirens.h"

namespace panel::ventrima_write_back {

// Own's copy, handed to Set.
template <class L, class P>
void Back(P& Panel, L* Own, void (P::*Set)(L*)) {
  if (!Own) return;
  L copy;
  copy.CopyList(Own);
  (Panel.*Set)(&copy);
}

// The PGMs and, on the OLA panels, the users (with their remotes), the remote patterns and the
// sirens.
inline void WriteBackPGMsRemotesSirens(TVentrimaPanel_VU& Panel) {
  Back<TPGMList, TVentrimaPanel_VU>(Panel, Panel.GetPGMList(), &TVentrimaPanel_VU::SetPGMList);
  auto* ola = dynamic_cast<TVentrimaPanel_OLA*>(&Panel);
  if (!ola) return;
  Back<TUserlist, TVentrimaPanel_VU>(Panel, Panel.GetUserList(), &TVentrimaPanel_VU::SetUserList);
  Back<TRemoteControlPatternList, TVentrimaPanel_OLA>(*ola, ola->RemoteControlPatternList(),
                                                      &TVentrimaPanel_OLA::SetRemoteControlPatternList);
  Back<TOlaWirelessSirenList, TVentrimaPanel_OLA>(*ola, ola->WirelessSirens(), &TVentrimaPanel_OLA::SetWirelessSirenList);
}

// Every item list the panel reads: zones, key switches, hardware inputs, partitions with their
// schedules, doors, door groups, access schedules and holidays, the VU users, then the lists
// above.
inline void WriteBackEveryList(TVentrimaPanel_VU& Panel) {
  using VU = TVentrimaPanel_VU;
  Back<TZoneList, VU>(Panel, Panel.GetZoneList(), &VU::SetZoneList);
  Back<TKeySwitchList, VU>(Panel, Panel.GetKeySwitchList(), &VU::SetKeyswitchList);
  Back<THardwareInputList, VU>(Panel, Panel.GetHardwareInputList(), &VU::SetHardwareInputList);
  Back<TPartitionList, VU>(Panel, Panel.GetPartitionList(), &VU::SetPartitionList);
  Back<TPartitionArmScheduleList, VU>(Panel, Panel.GetPartitionArmScheduleList(), &VU::SetPartitionArmScheduleList);
  Back<TPartitionDisarmScheduleList, VU>(Panel, Panel.GetPartitionDisarmScheduleList(),
                                         &VU::SetPartitionDisarmScheduleList);
  Back<TDoorList, VU>(Panel, Panel.GetDoorList(), &VU::SetDoorList);
  Back<TDoorGroupList, VU>(Panel, Panel.GetDoorGroupList(), &VU::SetDoorGroupList);
  Back<TAccessScheduleList, VU>(Panel, Panel.GetAccessScheduleList(), &VU::SetAccessScheduleList);
  Back<THolidayList, VU>(Panel, Panel.GetHolidayList(), &VU::SetHolidayList);
  if (!dynamic_cast<TVentrimaPanel_OLA*>(&Panel)) Back<TUserlist, VU>(Panel, Panel.GetUserList(), &VU::SetUserList);
  if (auto* ola = dynamic_cast<TVentrimaPanel_OLA*>(&Panel))
    Back<TPartitionNoMovementScheduleList, TVentrimaPanel_OLA>(*ola, ola->GetPartitionNoMovementScheduleList(),
                                                               &TVentrimaPanel_OLA::SetPartitionNoMovementScheduleList);
  WriteBackPGMsRemotesSirens(Panel);
}

}  // namespace panel::ventrima_write_back
