// The transfer-group tables of the OLA firmware classes: which image ranges make up each
// transfer group (all zones, zones with labels, one user, one door ...), in the order a
// protocol moves them. Group IDs below 256 name a whole table (upper four bits the kind, bit 0
// with labels); 65536 × kind + n is item n of a kind.
//
// The upper user-label block (users 257 to 999) is 86416 to 98303, as the map table and the
// record view have it; user u + 1 from 256 on is at 86416 + 16 × (u − 256).
//
// Free functions over the panel's table; each fill clears it first.
#pragma once

#include <cstdint>

#include "panel/transfer_groups.h"

namespace panel::ventrima {

// Which of the three lists a firmware class fills.
enum class TOLATransferList : uint8_t {
  Before150,  // TVentrimaPanel_OLA889 and _V140: whole tables only
  From150,    // _V150 and every later OLA889 class: whole tables, then the per-item groups
  OLAHD,      // the OLA HD classes: as From150 with the HD ranges
};

// The item counts the per-item groups cover: areas, zones, PGMs, users, doors, and the
// access schedules (1 to 32) and door groups (1 to 15) that have image records.
struct TOLATransferCounts {
  uint32_t Areas = 0;
  uint32_t Zones = 0;
  uint32_t PGMs = 0;
  uint32_t Users = 0;
  uint32_t Doors = 0;
  uint32_t AccessSchedules = 0;
  uint32_t DoorGroups = 0;
};

inline constexpr uint32_t kOLAUpperUserLabelStart = 86416;
inline constexpr uint32_t kOLAUpperUserLabelEnd = 98303;

// Clears Table and fills it with the list of Kind (Counts is read only for per-item groups).
void FillOLAGroupAddressList(TPanelGroupAddressList& Table, TOLATransferList Kind, const TOLATransferCounts& Counts);

}  // namespace panel::ventrima
