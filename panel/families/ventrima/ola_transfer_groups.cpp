/*
 * Builds the table that tells a transfer which image addresses belong to each group.
 * FillOLAGroupAddressList empties the caller's table and hands it to one of two fillers, which
 * create groups by ID and add inclusive address ranges in a chosen order. The older list uses the
 * default command throughout; the later one gives labels and user options commands of their own
 * and then computes one group per area, zone, PGM, user, door, schedule and door group from the
 * counts. Nothing is kept between calls, so changed counts need a new fill.
 */
#include "panel/families/ventrima/ola_transfer_groups.h"

#include <initializer_list>

namespace panel::ventrima {

namespace {

// End is part of the range. A plain pair keeps cmdProg and message 0; {16, 687} is 672 addresses,
// which is 96 zones of 5 plus 96 zones of 2.
struct TRange {
  uint32_t Start;
  uint32_t End;
  TCommand Command = cmdProg;
  int32_t MsgID = 0;
};

// A single address.
TRange At(uint32_t Address) { return {Address, Address}; }

void Add(TPanelAddressList& Group, std::initializer_list<TRange> Ranges) {
  for (const TRange& r : Ranges) Group.AddRange(r.Start, r.End, r.Command, r.MsgID);
}

// Code that extends a group in several steps keeps this reference instead of asking for the ID
// again.
TPanelAddressList& Group(TPanelGroupAddressList& Table, uint32_t ID) { return *Table.AddGroup(ID); }

// The kinds are multiples of 65536, and an item's number from 1 is added: zone 5 is group 131077.
// The reporting and holiday blocks are used as IDs just as they are.
constexpr uint32_t kAreaKind = 65536;
constexpr uint32_t kZoneKind = 131072;
constexpr uint32_t kPGMKind = 196608;
constexpr uint32_t kUserKind = 262144;
constexpr uint32_t kDoorKind = 393216;
constexpr uint32_t kScheduleKind = 458752;
constexpr uint32_t kDoorGroupKind = 524288;
constexpr uint32_t kReportingBlock = 589824;
constexpr uint32_t kHolidayBlock = 655360;
// Both limits are compared with indexes from 0, so the second block starts at zone 97 and at user
// 257.
constexpr uint32_t kUpperZoneFirst = 96;
constexpr uint32_t kFirstUpperLabelUser = 256;

const TRange kUpperUserLabels{kOLAUpperUserLabelStart, kOLAUpperUserLabelEnd, cmdUserLabel, 0};

// Every range here goes out with cmdProg and message 0, labels included, and no item counts are
// needed.
void FillBefore150(TPanelGroupAddressList& t) {
  Add(Group(t, 48), {{16, 687}, {3022, 3038}, {3044, 3045}, At(14807), {14810, 14811}, {24279, 24950}});
  Add(Group(t, 49), {{16, 687}, {3022, 3037}, {3044, 3045}, At(14807), {14810, 14811}, {24279, 24950},
                     {1072, 2607}, {25335, 26870}});
  Add(Group(t, 96), {{2704, 2927}});
  Add(Group(t, 80), {{2992, 3021}, {24103, 24122}});
  Add(Group(t, 112), {{13244, 13403}, {14815, 14816}, {13916, 14503}, At(28550)});
  Add(Group(t, 113), {{13244, 13403}, {14815, 14816}, {13916, 14503}, At(28550), {13404, 13915}});
  Add(Group(t, 128), {{14504, 14567}, At(14759), {32768, 36763}});
  Add(Group(t, 64), {At(14810), At(3049), {3046, 13045}});
  Add(Group(t, 65), {At(14810), At(3049), {15943, 20038}, {kOLAUpperUserLabelStart, kOLAUpperUserLabelEnd}});
  Add(Group(t, 208), {{31084, 32426}});
  Add(Group(t, 209), {{20039, 24102}});
  Add(Group(t, 144), {{14760, 14781}, {14823, 14933}, {688, 1071}, {24951, 25334}, {15811, 15910}, {13046, 13243},
                      {2928, 2991}, {24120, 24260}, {26871, 27580}, {27601, 27632}, {27633, 27823}});
  Add(Group(t, 32), {{14788, 14800}, {14955, 15810}});
  Add(Group(t, 160), {{14806, 14821}});
}

void FillFrom150(TPanelGroupAddressList& t, bool HD, const TOLATransferCounts& n) {
  // Group 49 and the single-zone groups use this range; group 48 spells out its own, which ends at
  // 3038 for both kinds.
  const TRange zoneStatus = HD ? TRange{3022, 3037} : TRange{3022, 3038};
  // Either range is 28 addresses long, matching the 4 + 16 + 8 bytes that the siren reader takes
  // for the transceiver, serials and partitions.
  const TRange sirens = HD ? TRange{28796, 28823} : TRange{28294, 28321};
  const std::initializer_list<TRange> zones = {{16, 687},    {3022, 3038},   {3044, 3045},   At(14807),
                                               {14810, 14811}, {24279, 24950}, {28102, 28294}, {28792, 28795}};
  Add(Group(t, 48), zones);
  TPanelAddressList& zonesWithLabels = Group(t, 49);
  Add(zonesWithLabels, {{16, 687}, zoneStatus, {3044, 3045}, At(14807), {14810, 14811}, {24279, 24950},
                        {28102, 28294}, {28792, 28795}, {1072, 2607, cmdZoneLabel}, {25335, 26870, cmdZoneLabel}});
  Add(Group(t, 96), {{2704, 2927}});
  Add(Group(t, 80), {{2992, 3021}, {24103, 24122}});
  Add(Group(t, 112), {{13244, 13403}, {14815, 14816}, {13916, 14503}, At(28550)});
  Add(Group(t, 113),
      {{13244, 13403}, {14815, 14816}, {13916, 14503}, At(28550), {13404, 13915, cmdDoorLabel}});
  Add(Group(t, 128), {{14504, 14567}, At(14759), {32768, 36763}});
  // The options start at 3056 as a separate range because they need their own command: 3056 to
  // 13045 is 999 users of 10 addresses.
  Add(Group(t, 64), {{3046, 3055}, At(14810), {3056, 13045, cmdUserOptions}});
  Add(Group(t, 65), {{3046, 3055}, At(14810), {3056, 13045, cmdUserOptions}, {15943, 20038, cmdUserLabel},
                     kUpperUserLabels});
  Add(Group(t, 208), {{31157, 32426}});
  Add(Group(t, 209), {{31157, 32426}, {20039, 24102, cmdModuleLabel}});
  TPanelAddressList& reporting = Group(t, 144);
  Add(reporting, {{14760, 14787}, {14823, 14933}, {688, 1071}, {24951, 25334}, {15811, 15910}, {13046, 13243},
                  {2928, 2991}, {24120, 24260}, {26871, 27580}, {27601, 27632}, {27633, 27823}});
  if (HD) Add(reporting, {{28552, 28771}});
  TPanelAddressList& areas = Group(t, 32);
  // 14955 to 15810 holds eight area records of 107 addresses. The loop below then lists the first
  // 16 of each again as a label, with the area's index as message: area 2 gives 15062 to 15077 and
  // message 1.
  Add(areas, {{14788, 14800}, {14955, 15810}, At(14810), At(14817)});
  for (uint32_t p = 0; p < 8; ++p)
    Add(areas, {{14955 + 107 * p, 14970 + 107 * p, cmdAreaLabel, static_cast<int32_t>(p)}});
  Add(areas, {sirens});
  Add(Group(t, 160), {At(3049), {14806, 14821}});
  Add(Group(t, 224), {{15911, 15943}});
  Add(Group(t, 176), {sirens});

  // One group per item, kind by kind.
  for (uint32_t p = 0; p < n.Areas; ++p)
    Add(Group(t, kAreaKind + p + 1),
        {{14788, 14800}, {14955 + 107 * p, 14970 + 107 * p, cmdAreaLabel, static_cast<int32_t>(p)},
         {14971 + 107 * p, 15031 + 107 * p}, At(14810), {14816, 14821}, At(27854 + p)});
  for (uint32_t z = 0; z < n.Zones; ++z) {
    TPanelAddressList& zone = Group(t, kZoneKind + z + 1);
    // The message counts from 0 while the group ID counts from 1.
    const auto msg = static_cast<int32_t>(z);
    if (z < kUpperZoneFirst) {
      Add(zone, {{16 + 5 * z, 20 + 5 * z}, {496 + 2 * z, 497 + 2 * z}, {1072 + 16 * z, 1087 + 16 * z, cmdZoneLabel, msg}});
    } else {
      // Zone 97 has k = 0 and gets 24279 to 24283, 24759 to 24760 and the label at 25335, but its
      // message stays 96.
      const uint32_t k = z - kUpperZoneFirst;
      Add(zone,
          {{24279 + 5 * k, 24283 + 5 * k}, {24759 + 2 * k, 24760 + 2 * k}, {25335 + 16 * k, 25350 + 16 * k, cmdZoneLabel, msg}});
    }
    // Two neighbouring zones share one address from 27878 on: zones 1 and 2 use 27878, zones 3 and
    // 4 use 27879.
    Add(zone, {At(27878 + z / 2), zoneStatus, {3038, 3045}, At(14807), {14810, 14811}, At(28102 + z), {28792, 28795}});
  }
  for (uint32_t i = 0; i < n.PGMs; ++i) {
    // The first three records fill 2992 to 3021 and the fourth starts at 24103. Group 80 covers
    // five records in all.
    if (i < 3)
      Add(Group(t, kPGMKind + i + 1), {{2992 + 10 * i, 3001 + 10 * i}});
    else
      Add(Group(t, kPGMKind + i + 1), {{24103 + 10 * (i - 3), 24112 + 10 * (i - 3)}});
  }
  for (uint32_t u = 0; u < n.Users; ++u) {
    const auto msg = static_cast<int32_t>(u);
    // The subtraction is unsigned and is only reached from index 256 on. User 256 ends the first
    // block at 20038, and user 999 ends the second at 98303.
    const uint32_t label =
        u < kFirstUpperLabelUser ? 15943 + 16 * u : kOLAUpperUserLabelStart + 16 * (u - kFirstUpperLabelUser);
    Add(Group(t, kUserKind + u + 1), {At(14810), {3056 + 10 * u, 3065 + 10 * u, cmdUserOptions, msg},
                                      {label, label + 15, cmdUserLabel, msg}, {14504, 14567}, At(14759),
                                      {32768 + 4 * u, 32771 + 4 * u}});
  }
  for (uint32_t d = 0; d < n.Doors; ++d)
    Add(Group(t, kDoorKind + d + 1), {{13244 + 4 * d, 13247 + 4 * d}, At(13372 + d),
                                      {13404 + 16 * d, 13419 + 16 * d, cmdDoorLabel, static_cast<int32_t>(d)},
                                      {14815, 14816}, At(28550)});
  // The tables lie back to back: 32 schedules of 10 addresses end at 14235, just before the single
  // addresses from 14236, so a larger count would run into them.
  for (uint32_t s = 0; s < n.AccessSchedules; ++s)
    Add(Group(t, kScheduleKind + s + 1), {{13916 + 10 * s, 13925 + 10 * s}, At(14236 + s)});
  // Fifteen door groups end at 14327, right before the holiday block.
  for (uint32_t g = 0; g < n.DoorGroups; ++g) Add(Group(t, kDoorGroupKind + g + 1), {{14268 + 4 * g, 14271 + 4 * g}});
  Add(Group(t, kReportingBlock), {{27447, 27632}, {27633, 27821}});
  Add(Group(t, kHolidayBlock), {{14328, 14375}});
}

}  // namespace

void FillOLAGroupAddressList(TPanelGroupAddressList& Table, TOLATransferList Kind, const TOLATransferCounts& Counts) {
  Table.Clear();
  // OLAHD takes the same filler as From150; the flag only changes the ranges that differ.
  if (Kind == TOLATransferList::Before150)
    FillBefore150(Table);
  else
    FillFrom150(Table, Kind == TOLATransferList::OLAHD, Counts);
}

}  // namespace panel::ventrima
