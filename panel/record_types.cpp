/*
 * Answers questions about the stored records of four panel families: which record and group
 * numbers exist, how long a group is, what it is called and whether it is tracked. Constant tables
 * hold the answers for YClass, WQ1550 and OLA, while LP896 has a single record type answered
 * directly. A function that takes a product id first turns it into a family, then passes the
 * question to that family's own function, which gives a fixed answer for a number it does not
 * list. Only the YClass user values change at run time; they move the highest user number and the
 * block-counter names.
 */
#include "panel/record_types.h"

#include <atomic>
#include <iterator>
#include <cstdio>

namespace panel {

namespace {

// ---------------------------------------------------------------------------------------
// YClass
struct YRecordType {
  // FindYRecordType uses this number as the row's index for types 0 to 34, so a row's type and its
  // place in the table must agree.
  uint32_t type;
  const char* name;
  // Record numbers run from lowest to highest with both ends included. Most numberings start at 1
  // but users start at 0, so callers should ask for the bound and not assume it.
  int32_t lowest;
  int32_t highest;  // -1: the user count
  // Answers for the record type as a whole. IsYClassGroupIDTracked decides for single groups by
  // its own switch and does not read this flag, so a change of policy may need both places.
  bool tracked;
};

// A new type 35 would go directly before the 4096 row, because the look-up treats the last row as
// the system record type and all the others as indexed by their number.
constexpr YRecordType kYClassRecordTypes[] = {
    {0, "ZONE", 1, 384, true},
    {1, "VIRTUAL INPUT", 1, 64, true},
    {2, "PGM", 1, 5, true},
    {3, "USER", 0, -1, true},
    {4, "SECURITY RIGHT", 1, 255, true},
    {5, "DOOR", 1, 64, true},
    {6, "ACCESS RIGHTS", 1, 63, true},
    {7, "SCHEDULE", 1, 254, true},
    {8, "HOLIDAY", 1, 8, true},
    {9, "KEYPAD", 1, 64, true},
    {10, "AREA", 1, 32, true},
    {11, "PHONE", 1, 69, true},
    {12, "REPORTING ACCOUNTS", 1, 64, true},
    {13, "REMOTE CONTROL PROFILE", 0, 63, true},
    {14, "SYSTEM OPTIONS", 1, 1, true},
    {15, "HARDWARE SETTINGS", 1, 1, false},
    {16, "SPECIAL SETTINGS", 1, 1, false},
    {17, "REPORT CODES", 1, 1, true},
    {18, "E-MAIL", 1, 65, true},
    {19, "UTILITY KEY", 1, 256, true},
    {20, "SECTOR", 1, 256, true},
    {21, "MODULES", 1, 511, true},
    {22, "READER ON BXN MODULE", 1, 64, false},
    {23, "BLOCK COUNTER", 0, 0, false},
    {24, "FAST REFRESH", 0, 0, false},
    {25, "AREA PROFILE", 1, 33, true},
    {26, "EVENT CALL DIRECTION PROFILE", 1, 32, true},
    {27, "IP RECEIVER", 1, 32, true},
    {28, "PC Rights", 1, 16, true},
    {29, "ACCOUNT PROFILE", 1, 8, true},
    {30, "REPORTING EVENT GROUP PROFILES", 1, 16, true},
    {31, "REPORTING CHANNEL", 1, 16, true},
    {32, "REPORTING PATHS", 1, 16, true},
    {33, "MODULE LABELS", 1, 1024, true},
    {34, "MACRO", 1, 64, true},
    {4096, "WQ/RT SYSTEM PROGRAMMING", 0, 1, true},
};

// The length belongs to each group of a run, not to the run as a whole: type 29 with ids 1 to 64
// and length 4 describes 64 groups of length 4 each.
struct YGroup {
  uint32_t type;
  uint32_t first;  // a run of group ids first..last sharing a length; the name is
  uint32_t last;   // fixed when first == last, else made by YRunName
  const char* name;
  uint32_t length;
};

// Group ids may have gaps. Type 0 has no 14 or 15, so those two give length 0 and an unknown name.
// Types 23 and 4096 have no rows at all and are handled apart by the functions that need them.
constexpr YGroup kYClassGroups[] = {
    {0, 0, 0, "MODULE SERIAL", 5}, {0, 1, 1, "DEFINITION", 1}, {0, 2, 2, "ASSIGNMENT", 1},
    {0, 3, 3, "OPTIONS", 2}, {0, 4, 4, "INPUT SPEED", 1}, {0, 5, 5, "INACTIVITY TIMER", 3},
    {0, 6, 6, "ALARM REPORTING", 2}, {0, 7, 7, "TAMPER REPORTING", 2},
    {0, 8, 8, "BATTERY REPORTING", 2}, {0, 9, 9, "SUPERVISION REPORTING", 2},
    {0, 10, 10, "MASKING REPORTING", 2}, {0, 11, 11, "MISSING REPORTING", 2},
    {0, 12, 12, "LABEL", 32}, {0, 13, 13, "RAM STATUS", 1}, {0, 16, 16, "FLAGS", 1},
    {0, 17, 17, "RAM STATUS FLAGS", 1},

    {1, 0, 0, "MODULE SERIAL", 5}, {1, 1, 1, "DEFINITION", 1}, {1, 2, 2, "OPTIONS", 2},
    {1, 3, 3, "AREA", 4}, {1, 4, 4, "ARMING REPORTING", 2}, {1, 5, 5, "TAMPER REPORTING", 2},
    {1, 6, 6, "BATTERY REPORTING", 2}, {1, 7, 7, "SUPERVISION REPORTING", 2},
    {1, 8, 8, "MASKING REPORTING", 2}, {1, 9, 9, "MISSING REPORTING", 2},
    {1, 10, 10, "LABEL", 32}, {1, 11, 11, "RAM STATUS", 1}, {1, 12, 12, "FLAGS", 1},

    {2, 0, 0, "ACTIVATION", 5}, {2, 1, 1, "DEACTIVATION", 5}, {2, 2, 2, "OPTIONS", 1},
    {2, 3, 3, "DELAY", 2}, {2, 4, 4, "LABEL", 32}, {2, 5, 5, "RAM STATUS", 2},
    {2, 6, 6, "FLAGS", 1},

    {3, 0, 0, "CODE", 3}, {3, 1, 1, "GROUP", 1}, {3, 2, 2, "PATTERN REMOTE", 2},
    {3, 3, 3, "ARMING REPORTING", 2}, {3, 4, 4, "CARD REMOTE SELECTION", 1},
    {3, 5, 5, "CARD REMOTE A SERIAL", 4}, {3, 6, 6, "CARD REMOTE B SERIAL", 4},
    {3, 7, 7, "LOGIN NAME", 32}, {3, 8, 8, "LOGIN PASSWORD", 32}, {3, 9, 9, "LABEL", 32},
    {3, 10, 10, "FLAGS", 1}, {3, 11, 11, "ACCESS RIGHT", 1}, {3, 12, 12, "USER OPTIONS", 1},
    {3, 13, 13, "PC RIGHTS PROFILE", 1}, {3, 14, 14, "FIRST NAME", 16},
    {3, 15, 15, "LAST NAME", 16},

    {4, 0, 0, "USER OPTIONS", 4}, {4, 1, 1, "ACCESS OPTIONS", 4},
    {4, 2, 2, "SCHEDULE TOLERANCE WINDOW", 1}, {4, 3, 3, "CODE ENTRY SCHEDULE", 1},
    {4, 4, 4, "AREA", 4}, {4, 5, 5, "LABEL", 32}, {4, 6, 6, "FLAGS", 1},

    {5, 0, 0, "MODULE SERIAL", 5}, {5, 1, 1, "ACCESS OPTIONS", 5}, {5, 2, 2, "SECTOR NUMBER", 4},
    {5, 3, 3, "AREA", 4}, {5, 4, 4, "UNLOCK SCHEDULE GROUP", 1}, {5, 5, 5, "UNLOCK PERIOD", 2},
    {5, 6, 6, "LEFT OPEN TIMER", 2}, {5, 7, 7, "LEFT OPEN BEEP TIMER", 2},
    {5, 8, 8, "REX UNLOCK PERIOD", 1}, {5, 9, 9, "STAY LOCK DELAY", 1},
    {5, 10, 10, "ANTI PASS BACK TIMER", 1}, {5, 11, 11, "CODE LOCK COUNTER", 2},
    {5, 12, 12, "LOCKOUT OPTIONS", 1}, {5, 13, 13, "HARDWARE OPTIONS", 1},
    {5, 14, 14, "AC DELAY", 2}, {5, 15, 15, "ACTIVATION VOLTAGE  ", 3},
    {5, 16, 16, "PGM ACTIVATION", 4}, {5, 17, 17, "PGM DEACTIVATION", 4},
    {5, 18, 18, "PGM OPTIONS", 1}, {5, 19, 19, "PGM DELAY", 1}, {5, 20, 20, "READER ID A", 4},
    {5, 21, 21, "READER ID B", 4}, {5, 22, 22, "READER ID C", 4}, {5, 23, 23, "READER ID D", 4},
    {5, 24, 24, "READER 1 LED INTENSITY", 3}, {5, 25, 25, "READER 1 PIEZO", 2},
    {5, 26, 26, "READER 2 LED INTENSITY", 3}, {5, 27, 27, "READER 2 PIEZO", 2},
    {5, 28, 28, "READER 3 LED INTENSITY", 3}, {5, 29, 29, "READER 3 PIEZO", 2},
    {5, 30, 30, "READER 4 LED INTENSITY", 3}, {5, 31, 31, "READER 4  PIEZO", 2},
    {5, 32, 32, "LABEL", 32}, {5, 33, 33, "RAM STATUS", 2}, {5, 34, 34, "FLAGS", 1},
    {5, 36, 36, "READER 1 OPTIONS", 1}, {5, 37, 37, "READER 2 OPTIONS", 1},
    {5, 38, 38, "READER 3 OPTIONS", 1}, {5, 39, 39, "READER 4 OPTIONS", 1},
    {5, 40, 40, "UNLOCK DELAY ON FIRE ALARM", 1}, {5, 41, 41, "READER 1 CONVERTER INPUT", 1},
    {5, 42, 42, "READER 2 CONVERTER INPUT", 1}, {5, 43, 43, "READER 3 CONVERTER INPUT", 1},
    {5, 44, 44, "READER 4 CONVERTER INPUT", 1},

    {6, 0, 0, "ACCESS RIGHTS DOORS", 32}, {6, 1, 16, "ACCESS RIGHTS SCHEDULE", 16},
    {6, 17, 17, "FLAGS", 1}, {6, 18, 18, "LABEL", 32},

    {7, 0, 0, "TIME A", 6}, {7, 1, 1, "TIME B", 6}, {7, 2, 2, "TIME C", 6}, {7, 3, 3, "TIME D", 6},
    {7, 4, 4, "LABEL", 32}, {7, 5, 5, "FLAGS", 1},

    {8, 0, 0, "JANUARY", 4}, {8, 1, 1, "FEBRUARY", 4}, {8, 2, 2, "MARCH", 4}, {8, 3, 3, "APRIL", 4},
    {8, 4, 4, "MAY", 4}, {8, 5, 5, "JUNE", 4}, {8, 6, 6, "JULY", 4}, {8, 7, 7, "AUGUST", 4},
    {8, 8, 8, "SEPTEMBER", 4}, {8, 9, 9, "OCTOBER", 4}, {8, 10, 10, "NOVEMBER", 4},
    {8, 11, 11, "DECEMBER", 4}, {8, 12, 12, "LABEL", 32},

    {9, 0, 0, "SERIAL", 4}, {9, 1, 1, "GENERAL OPTIONS", 1}, {9, 2, 2, "DISPLAY OPTIONS", 1},
    {9, 3, 3, "BEEP OPTIONS", 1}, {9, 4, 4, "CODE ENTRY SCHEDULE", 1}, {9, 5, 5, "AREA", 4},
    {9, 6, 6, "CONFIDENTIAL TIMER", 1}, {9, 7, 7, "LABEL", 32}, {9, 8, 8, "FLAGS", 1},

    {10, 0, 0, "FLAGS", 1}, {10, 1, 1, "AREA PROFILE ", 1}, {10, 2, 2, "DELAYS", 4},
    {10, 3, 3, "EVENT CALL", 3}, {10, 4, 4, "LOBBY ASSIGNMENT", 4}, {10, 5, 5, "RAM STATUS", 16},
    {10, 6, 6, "LABEL", 32}, {10, 7, 7, "OPTIONS", 1},

    {11, 0, 0, "DIGITS", 16}, {11, 1, 1, "CSTN FORMAT", 1}, {11, 2, 2, "LABEL", 32},
    {11, 3, 3, "FLAGS", 1}, {11, 4, 4, "PHONE LENGTH", 1},

    {12, 0, 0, "DIGIT", 4}, {12, 1, 1, "LABEL", 32}, {12, 2, 2, "FLAGS", 1},

    {13, 0, 0, "KEYCODE 1 (A)", 1}, {13, 1, 1, "KEYCODE 2 (B)", 1}, {13, 2, 2, "KEYCODE 3 (C)", 1},
    {13, 3, 3, "KEYCODE 4 (D)", 1}, {13, 4, 4, "KEYCODE 5 (E)", 1}, {13, 5, 5, "KEYCODE 6 (F)", 1},
    {13, 6, 6, "KEYCODE 7 (C+D)", 1}, {13, 7, 7, "KEYCODE 8 (E+F)", 1},
    {13, 8, 8, "AREA(1) 1-8", 1}, {13, 9, 9, "AREA(1) 9-16", 1}, {13, 10, 10, "AREA(1) 17-24", 1},
    {13, 11, 11, "AREA(1) 25-32", 1}, {13, 12, 12, "AREA(2) 1-8", 1},
    {13, 13, 13, "AREA(2) 9-16", 1}, {13, 14, 14, "AREA(2) 17-24", 1},
    {13, 15, 15, "AREA(2) 25-32", 1}, {13, 16, 16, "REMOTE OPTIONS", 1},
    {13, 17, 17, "QUICKKEY OPTIONS", 1}, {13, 18, 18, "REMOTE ID", 1}, {13, 63, 63, "FLAG", 1},
    {13, 64, 64, "LABEL", 32},

    {14, 0, 0, "RECORD", 13}, {14, 1, 1, "PANEL PARTITION", 1}, {14, 2, 2, "TROUBLE SHUTDOWN", 1},
    {14, 3, 3, "REPORT TIME", 3}, {14, 4, 4, "REPORT DELAY", 2}, {14, 5, 5, "RING COUNTER", 6},
    {14, 6, 6, "PAGER DELAY", 2}, {14, 7, 7, "AC DELAY", 2}, {14, 8, 8, "PANEL ID PC PASSWORD", 8},
    {14, 9, 9, "EVENT CALL DIRECTION SYSTEM", 5}, {14, 11, 11, "RAM DATE TIME STATUS", 10},
    {14, 12, 12, "LABEL", 32}, {14, 13, 13, "RAM GLOBAL SYSTEM TROUBLE", 17},
    {14, 14, 14, "RAM OUTPUT STATUS", 1}, {14, 16, 16, "COMM MODULE STATUS", 10},
    {14, 17, 17, "TIME ZONE", 8},

    {15, 0, 0, "ZONE LEVEL", 5}, {15, 1, 1, "PGM LEVEL", 5}, {15, 2, 2, "AC", 7},
    {15, 3, 3, "BATTERY", 7}, {15, 4, 4, "TEMPERATURE", 5}, {15, 5, 5, "RAM STATUS", 8},

    {16, 0, 0, "DIALER HIDDEN  1 16", 16}, {16, 1, 1, "DIALER HIDDEN 17 32", 16},
    {16, 2, 2, "DIALER HIDDEN 33 48", 16}, {16, 3, 3, "DIALER HIDDEN 49 64", 16},

    {17, 0, 0, "SPECIAL SYSTEM", 16}, {17, 1, 1, "SPECIAL ARMING", 16},
    {17, 2, 2, "SPECIAL DISARMING", 16}, {17, 3, 3, "SPECIAL ALARM", 16},
    {17, 4, 4, "SYSTEM TROUBLE 1", 16}, {17, 5, 5, "SYSTEM TROUBLE 2", 16},
    {17, 6, 6, "SYSTEM TROUBLE RESTORE 1", 16}, {17, 7, 7, "SYSTEM TROUBLE RESTORE 2", 16},
    {17, 8, 8, "MODULE TROUBLES 1", 16}, {17, 9, 9, "MODULE TROUBLES 2", 16},
    {17, 10, 10, "MODULE TROUBLES RESTORE 1", 16}, {17, 11, 11, "MODULE TROUBLES RESTORE 2", 16},
    {17, 12, 12, "IP TROUBLES 1", 16}, {17, 13, 13, "IP TROUBLES 2", 16},
    {17, 14, 14, "IP TROUBLES RESTORE 1", 16}, {17, 15, 15, "IP TROUBLES RESTORE 2", 16},

    {18, 0, 0, "INFORMATION", 128},
    {19, 0, 0, "LABEL", 32},
    {20, 0, 0, "LABEL", 32},
    {21, 0, 0, "INFORMATION", 15}, {21, 3, 3, "RAM STATUS", 7}, {21, 4, 4, "AUX. STATUS", 1},
    {21, 5, 5, "MODULE ID", 2},
    {22, 0, 0, "SERIAL NUMBERS", 20},
    {24, 0, 0, "CHANNEL", 8},

    {25, 0, 0, "DELAYS", 2}, {25, 1, 1, "BELL SIREN", 2}, {25, 2, 2, "ONE TOUCH FUNCTIONS", 1},
    {25, 3, 3, "ARMING DISARMING", 4}, {25, 4, 4, "AUTO ARMING ", 5},
    {25, 5, 5, "PANIC ALARMS", 1}, {25, 6, 6, "DUOZONE", 2}, {25, 7, 7, "ALARM OPTIONS", 8},
    {25, 8, 8, "ARM/DISARM REPORT SCHEDULE", 3}, {25, 9, 9, "FLAGS", 1},
    {25, 10, 10, "LABEL", 32},

    {26, 0, 0, "PHONE CALL DIRECTION PROFILE", 16}, {26, 1, 1, "IP CALL DIRECTION PROFILE", 16},
    {26, 2, 2, "GPRS CALL DIRECTION PROFILE", 16}, {26, 3, 3, "CALL DIRECTION PROFILE LABEL", 32},
    {26, 4, 4, "CALL DIRECTION FLAG", 1},

    {27, 0, 0, "IP ADRRESS RECEIVER WAN1", 4}, {27, 1, 1, "IP PORT RECEIVER WAN1", 2},
    {27, 2, 2, "IP ADRRESS RECEIVER WAN2", 4}, {27, 3, 3, "IP PORT RECEIVER WAN1", 2},
    {27, 4, 4, "IP RECEIVER PROFILE", 1}, {27, 5, 5, "IP RECEIVER FORMAT", 1},
    {27, 6, 6, "IP RECEIVER STATUS REGISTATION", 2}, {27, 7, 7, "IP RECEIVER PASSWORD", 16},
    {27, 8, 8, "IP RECEIVER FLAG", 1}, {27, 11, 11, "IP RECEIVERLABEL", 32},
    {27, 13, 13, "IP RECEIVER REGISTRATION ACCOUNT", 4},

    {28, 0, 0, "PC RIGHT FLAG", 1}, {28, 1, 1, "PC RIGHT VALUE", 255},
    {28, 3, 3, "PC RIGHT LABEL", 32},

    {29, 0, 0, "ACCOUNT PROFILE FLAG", 1}, {29, 1, 64, "ACCOUNT NUM ", 4},
    {29, 65, 65, "REPORTING OPTION", 1}, {29, 66, 66, "ACCOUNT PORFILE LABEL", 32},
    {29, 67, 67, "ACCOUNT LENGTH", 1},

    {30, 0, 0, "REPORTING EVENTGROUP PROFILE FLAGS", 1}, {30, 1, 64, "REPORTING OPTION AREA", 1},
    {30, 65, 65, "REPORTING OPTION SYSTEM", 1}, {30, 66, 66, "REPORTING EVENT GROUP PROFILE LABEL", 32},

    {31, 0, 0, "REPORTING CHANNEL FLAG", 1}, {31, 1, 1, "REPORTING CHANNEL SPEC INFO", 3},
    {31, 2, 2, "REPORTING CHANNEL ACCOUNT PROFILE", 1},
    {31, 3, 3, "REPORTING CHANNEL MEDIUM REC INFO", 2}, {31, 4, 4, "REPORTING CHANNEL LABEL", 32},

    {32, 0, 0, "REPORTING PATHS_FLAGS", 1}, {32, 1, 1, "REPORTING PATHS_EVENTGROUP PROFILE", 1},
    {32, 2, 2, "REPORTING PATHS: PRIMARY CHANNEL, BACKUPS CHANNELS", 4},

    {33, 0, 0, "MODULE SERIAL #", 4}, {33, 1, 1, "MODULE LABEL", 32},
    {33, 2, 2, "MODULE LOCATION", 32},

    {34, 0, 0, "MACRO ID", 2}, {34, 1, 1, "MACRO LABEL", 32},
};

// The names of a run of groups: the access-rights schedules name their sixteen schedules,
// the account numbers their id in two digits, the area options their id without padding.
std::string YRunName(const YGroup& g, uint32_t GroupID) {
  // The longest text made from the present rows, "ACCESS RIGHTS SCHEDULE 241 to 256", takes 33
  // characters. A longer name in a new run would be cut by snprintf at 63, not written past the
  // end.
  char text[64];
  // Id 1 gives "1 to 16" and id 16 gives "241 to 256". The sum needs an id of at least 1, since 16
  // * 0 - 15 would wrap round in unsigned arithmetic; the run starts at 1. For the other two
  // forms, type 29 with id 7 gives "ACCOUNT NUM 07" and type 30 with id 12 gives "REPORTING OPTION
  // AREA12".
  if (g.type == 6)
    std::snprintf(text, sizeof text, "ACCESS RIGHTS SCHEDULE %u to %u", 16 * GroupID - 15, 16 * GroupID);
  else if (g.type == 29)
    std::snprintf(text, sizeof text, "ACCOUNT NUM %02u", GroupID);
  else
    std::snprintf(text, sizeof text, "%s%u", g.name, GroupID);
  // Returned as a std::string, so the characters are copied out before the local buffer goes away.
  return text;
}

// The table indexed by record type and group id: each cell holds 1 + the index of the
// first entry of kYClassGroups covering that pair (0: none), so a look-up reads one cell
// instead of walking the whole table.
struct YGroupIndex {
  // One more than the largest type that has groups: 34 gives 35 rows. The system record type 4096
  // is kept out of kYClassGroups; a row for it there would stretch this array to 4097 types.
  static constexpr uint32_t kTypes = [] {
    uint32_t top = 0;
    for (const YGroup& g : kYClassGroups) top = g.type > top ? g.type : top;
    return top + 1;
  }();
  // One more than the largest last id, at present 67 in type 29, so 68 columns. All types share
  // this width, and a single row with a large id would widen the array for each of them.
  static constexpr uint32_t kGroups = [] {
    uint32_t top = 0;
    for (const YGroup& g : kYClassGroups) top = g.last > top ? g.last : top;
    return top + 1;
  }();
  // Starts as all zeros, which is the mark for "no entry"; the builder then fills in only the
  // covered pairs out of 35 x 68 = 2380 cells.
  uint16_t cells[kTypes][kGroups] = {};
};
// A cell stores the row index plus 1, so the highest value written equals the number of rows and
// has to fit in uint16_t. Without this check the cast in MakeYGroupIndex could cut a large index
// short without notice.
static_assert(std::size(kYClassGroups) < 0xFFFF, "the index cells hold 16 bits");

// Runs at compile time, because its result initialises a constexpr variable; no look-up can come
// before the index is ready, and start-up does no work for it.
constexpr YGroupIndex MakeYGroupIndex() {
  YGroupIndex index;
  // From the last entry to the first: the first covering entry is the one left in a cell.
  for (size_t i = std::size(kYClassGroups); i-- > 0;) {
    const YGroup& g = kYClassGroups[i];
    // A run writes the same number into each of its cells: the schedule row of type 6 fills
    // columns 1 to 16. The + 1 keeps 0 free for pairs without a row.
    for (uint32_t id = g.first; id <= g.last; ++id) index.cells[g.type][id] = static_cast<uint16_t>(i + 1);
  }
  return index;
}
constexpr YGroupIndex kYGroupIndex = MakeYGroupIndex();

// Returns the row covering the pair, or null. For type 6 and id 9 that is the row of the run 1 to
// 16, so a caller that needs the name must still build it from the id.
const YGroup* FindYGroup(uint32_t RecordType, uint32_t GroupID) {
  // Both numbers come from callers and may be anything, 4096 and software ids included, so they
  // are checked before they index the array.
  if (RecordType >= YGroupIndex::kTypes || GroupID >= YGroupIndex::kGroups) return nullptr;
  const uint16_t cell = kYGroupIndex.cells[RecordType][GroupID];
  // Takes off the 1 that was added when the cell was written.
  return cell == 0 ? nullptr : &kYClassGroups[cell - 1];
}

constexpr uint32_t kYClassRTSystemRecordType = 4096;

// The table holds record types 0 to 34 in their order and the system record type after them.
constexpr bool YRecordTypesInOrder() {
  constexpr size_t count = std::size(kYClassRecordTypes);
  // Stops one short of the end, because the last row is the system record type and does not follow
  // the numbering; it is compared by itself below.
  for (size_t i = 0; i + 1 < count; ++i)
    if (kYClassRecordTypes[i].type != i) return false;
  return kYClassRecordTypes[count - 1].type == kYClassRTSystemRecordType;
}
// FindYRecordType indexes without comparing the type it lands on, so a row out of place would
// answer for another type. This turns such a slip into a build error.
static_assert(YRecordTypesInOrder());

// Every write of a group asks for its record type several times: found by its place.
const YRecordType* FindYRecordType(uint32_t RecordType) {
  constexpr size_t count = std::size(kYClassRecordTypes);
  // With 36 rows, types 0 to 34 are taken by index. Type 35 fails this test, is not the system
  // type either, and ends as null.
  if (RecordType < count - 1) return &kYClassRecordTypes[RecordType];
  if (RecordType == kYClassRTSystemRecordType) return &kYClassRecordTypes[count - 1];
  return nullptr;
}

// The block-counter names of record type 23: ranges of group ids.
struct YBlockName {
  // Both ends belong to the range, so a single group has first equal to last.
  uint32_t first;
  uint32_t last;  // 0xFFFFFFFF: the users' last group
  const char* name;
};
// Searched from the top, and the first range holding the id wins. Some ids lie in no range, such
// as 7, 8 and 80 to 82, and get the unknown name. The USER row stands ahead of the rows from 75
// on, so it takes precedence wherever its movable end reaches.
constexpr YBlockName kBlockCounterNames[] = {
    {0, 0, "SECTIONS CHANGES"}, {1, 6, "ZONE"}, {9, 10, "VIRTUAL INPUT"}, {11, 11, "PGM"},
    {12, 0xFFFFFFFFu, "USER"}, {75, 78, "SECURITY RIGHT"}, {79, 79, "DOOR"},
    {83, 83, "ACCESS RIGHTS"}, {84, 87, "SCHEDULE"}, {88, 88, "HOLIDAY"},
    {89, 92, "KEYPAD NUMBERING"}, {93, 93, "AREA"}, {94, 95, "PHONE_NUMBER"},
    {96, 96, "REPORTING ACCOUNT"}, {97, 97, "REMOTE CONTROL PROFILE"}, {98, 99, "E-MAIL"},
    {100, 103, "KEY LABEL"}, {104, 107, "SECTOR LABEL"}, {108, 108, "MODULE LABEL"},
    {109, 124, "MODULE PROGRAMMING"},
};

// Used by two tables. The record type table leaves group at 0 and is searched by type alone; the
// group table is searched by both numbers.
struct SoftwareName {
  uint32_t type;
  uint32_t group;
  const char* name;
};
constexpr SoftwareName kSoftwareRecordTypes[] = {
    {65536, 0, "Software Panel Alarm Permission"}, {65537, 0, "Software Panel Access Permission"},
    {65538, 0, "Software Panel Access Level"},     {65539, 0, "Software Solvanta Virtual Door"},
    {65540, 0, "Software User Access Card"},       {65541, 0, "Software User Remote Control"},
    {69632, 0, "WQ/RT Programming"},               {69633, 0, "WQ/RT Module"},
    {69888, 0, "OLA Programming"},
};
// The same group number means different things under different types: 65537 is a module GUID for
// type 0 but a used flag for type 3. Look-ups must therefore match type and group together.
constexpr SoftwareName kSoftwareGroups[] = {
    {0, 65536, "Software Zone Used"},
    {0, 65537, "Software Zone Module GUID"},
    {1, 65536, "Software Keyswitch Used"},
    {1, 65537, "Software Keyswitch Module GUID"},
    {2, 65536, "Software PGM Used"},
    {3, 65536, "Software User Extra Data"},
    {3, 65537, "Software User Used"},
    {3, 65538, "Software User Status"},
    {4, 65537, "Software User Group Used"},
    {4, 65538, "Software User Group Access Level ID"},
    {4, 65539, "Software User Group Access Schedule"},
    {5, 65536, "Software Door Used"},
    {5, 65537, "Software Door Module GUID"},
    {5, 65538, "Software Door Location"},
    {5, 65539, "Software Door Module Door No"},
    {7, 65536, "Software Schedule Used"},
    {8, 65536, "Software Holiday Used"},
    {9, 65536, "Software Keypad Numbering Used"},
    {10, 65536, "Software Partition Used"},
    {11, 65536, "Software Phone Number Used"},
    {12, 65536, "Software Reporting Accounts Used"},
    {13, 65536, "Software Remote Pattern Used"},
    {19, 65536, "Software Utility Key Used"},
    {65536, 65536, "Software Panel Alarm Permission List"},
    {65536, 65537, "Software Panel Alarm Permission Status"},
    {65537, 65536, "Software Panel Access Permission List"},
    {65538, 65536, "Software Panel Access Level List"},
    {65539, 65536, "Software Virtual Door List"},
    {65539, 65537, "Software Virtual Door Module GUID"},
    {65539, 65538, "Software Virtual Door Module Door No"},
    {65540, 65536, "Software Access Card List"},
    {65541, 65536, "Software User Remote Control List"},
};

// These three are the values before any call of SetYClassUserValues, and the ones
// ResetYClassUserValues goes back to. The last group 74 fits kBlockCounterNames, where the next
// range starts at 75.
constexpr uint32_t kStartUserCount = 4000;
constexpr uint32_t kStartLastUserGroup = 74;
constexpr uint32_t kStartLastUserGroupLength = 16;
// Process-wide state, not kept per panel: a change made for one panel shows in the answers given
// for all YClass products.
std::atomic<uint32_t> gUserCount{kStartUserCount};
std::atomic<uint32_t> gLastUserGroup{kStartLastUserGroup};
std::atomic<uint32_t> gLastUserGroupLength{kStartLastUserGroupLength};

// ---------------------------------------------------------------------------------------
// WQ1550
struct WRecordType {
  // Found by a search through the table, so the order of rows carries no meaning here, unlike in
  // the YClass and OLA tables.
  uint32_t type;
  const char* name;  // nullptr: no name
  // Served as the highest record number, with 1 as the lowest. A value of 0 therefore gives the
  // empty range 1 to 0, as for types 27 to 37.
  int32_t records;
  // Equal to records for types 1 to 26, but separate because types 30 to 37 have items without
  // having records: type 30 has 0 records and 64 items.
  int32_t items;
  int32_t category;
  int32_t writeMode;
  // The last group id, not a count: ZONE has 6 here and its groups are 0 to 6. The value 0 means
  // that group 0 is the only one, and an unlisted type gives 0 as well.
  uint32_t lastGroup;
  bool tracked;
};
constexpr WRecordType kWQ1550RecordTypes[] = {
    {1, "ZONE", 64, 64, 1, 2, 6, true},
    {2, "ZONE REPORT CODE", 1, 1, 1, 2, 1, true},
    {3, "DOOR BELL", 2, 2, 1, 2, 2, true},
    {4, "ZONE DEFINITION Template", 4, 4, 1, 2, 0, true},
    {5, "PGM", 8, 8, 1, 2, 1, true},
    {6, "WIRELESS PGM REPORT CODE", 1, 1, 1, 2, 1, true},
    {7, "REMOTE USER", 16, 16, 1, 2, 5, true},
    {8, "REMOTE REPORT CODE", 1, 1, 1, 2, 1, true},
    {9, "WIRELESS KEYPAD", 4, 4, 1, 2, 1, true},
    {10, "KEYPAD SUPERVISION OPTION REPORT CODE", 1, 1, 1, 2, 2, true},
    {11, "WIRELESS REPEATER", 4, 4, 1, 2, 1, true},
    {12, "WIRELESS REPEATER OPTION", 1, 1, 1, 2, 2, true},
    {13, "WIRELESS SIREN", 4, 4, 1, 2, 1, true},
    {14, "WIRELESS SIREN OPTION", 1, 1, 1, 2, 2, true},
    {15, "CENTRAL STATION", 2, 2, 1, 2, 1, true},
    {16, "CENTRAL STATION REPORTING TEMPLATE", 3, 3, 0, 0, 0, false},
    {17, "PERSONAL REPORTING  CHANNEL", 8, 8, 1, 2, 0, true},
    {18, "SOFTWARE SERVICE PAGER TELEPHONE NUMBER", 1, 1, 1, 2, 1, true},
    {19, "REPORT CODE ARM DISALARM TAMPER RF TROUBLE", 1, 1, 1, 2, 7, true},
    {20, "IP RECEIVER", 4, 4, 1, 2, 5, true},
    {21, "SIM Card", 2, 2, 1, 2, 12, true},
    {22, "MISC GPRS", 1, 1, 1, 2, 15, true},
    {23, "PANEL STATUS", 1, 1, 1, 2, 9, true},
    {24, "HOLDQ PATH", 5, 5, 1, 2, 0, true},
    {25, "INSTALLER MAINTENANCE CODE", 1, 1, 1, 2, 4, true},
    {26, "AREA", 2, 2, 1, 2, 3, true},
    {27, nullptr, 0, 0, 0, 1, 0, false},
    {28, "BLOCK COUNTERS", 0, 0, 3, 1, 1, false},
    {29, nullptr, 0, 0, 2, 1, 1, false},
    {30, nullptr, 0, 64, 4, 1, 0, false},
    {31, nullptr, 0, 2, 4, 1, 0, false},
    {32, nullptr, 0, 8, 4, 1, 0, false},
    {33, nullptr, 0, 4, 4, 1, 0, false},
    {34, nullptr, 0, 4, 4, 1, 0, false},
    {35, nullptr, 0, 4, 4, 1, 0, false},
    {36, nullptr, 0, 1, 4, 2, 0, false},
    {37, nullptr, 0, 2, 4, 1, 0, false},
};

struct WGroup {
  // Type and group together form the key. Each pair stands in one row, and FindWGroup would take
  // the first if there were two.
  uint32_t type;
  uint32_t group;
  const char* name;  // nullptr: no name
  // The two lengths differ where not all that is read can be written: PGM STRUCTURE reads 26 and
  // writes 25. A write length of 0, as for the signal strength groups, leaves nothing to write.
  uint32_t readLength;
  uint32_t writeLength;
};
constexpr WGroup kWQ1550Groups[] = {
    {1, 0, "ZONE STRUCTURE", 6, 6}, {1, 1, "ZONE LABEL", 16, 16},
    {1, 2, "REPORT CODE ALARM ZONE", 1, 1}, {1, 3, "REPORT CODEA LARM ZONE RESTORE", 1, 1},
    {1, 4, "REPORT CODE TAMPER ZONE", 1, 1}, {1, 5, "REPORT CODE TAMPER ZONE RESTORE", 1, 1},
    {1, 6, "SIGNAL STRENGTH ZONE", 1, 0},
    {2, 0, "REPORT CODE RF ZONE TROUBLE", 4, 4}, {2, 1, "REPORT CODE RF ZONE TROUBLE RESTORE", 4, 4},
    {3, 0, "ZONE DOORBELL STRUCTURE", 6, 6}, {3, 1, "ZONE DOORBELL LABEL", 16, 16},
    {3, 2, "SIGNAL STRENGTH DOORBELL", 1, 0},
    {4, 0, "ZONE DEFINITION Template", 4, 4},
    {5, 0, "PGM STRUCTURE", 26, 25}, {5, 1, "PGM LABEL", 16, 16},
    {6, 0, "REPORT CODE RF PGM TROUBLE", 4, 4}, {6, 1, "REPORT CODE RF PGM TROUBLE RESTORE", 4, 4},
    {7, 0, "REMOTE STRUCTURE", 8, 7}, {7, 1, "REMOTE LABEL", 16, 16},
    {7, 2, "REPORT CODE ARMING", 1, 1}, {7, 3, "REPORT CODE DISARMING", 1, 1},
    {7, 4, "USER CODE", 4, 4}, {7, 5, "SOFTWARE USER NAME PASSWORD USER", 32, 32},
    {8, 0, "REPORT CODE REMOTE TROUBLE", 1, 1}, {8, 1, "REPORT CODE REMOTE TROUBLE RESTORE", 1, 1},
    {9, 0, "WIRELESS KEYPAD STRUCTURE", 6, 2}, {9, 1, "KEYPAD LABEL", 16, 16},
    {10, 0, "KEYPAD SUPERVISION", 1, 1}, {10, 1, "REPORT CODE RF KEYPAD TROUBLE", 4, 4},
    {10, 2, "REPORT CODE RF KEYPAD TROUBLE RESTORE", 4, 4},
    {11, 0, "WIRELESS REPEATER STRUCTURE", 14, 13}, {11, 1, "REPEATER LABEL", 16, 16},
    {12, 0, "REPEATER SUPERVISION", 1, 1}, {12, 1, "REPORT CODE RF REPEATER TROUBLE", 4, 4},
    {12, 2, "REPORT CODE RF REPEATER TROUBLE RESTORE", 4, 4},
    {13, 0, "WIRELESS SIREN STRUCTURE", 4, 2}, {13, 1, "SIREN LABEL", 16, 16},
    {14, 0, "SIREN SUPERVISION", 1, 1}, {14, 1, "REPORT CODE RF SIREN TROUBLE", 4, 4},
    {14, 2, "REPORT CODE RF SIREN TROUBLE RESTORE", 4, 4},
    {15, 0, "CHANNELTELEPHONE", 16, 16}, {15, 1, "CENTRALSTATIONTELEPHONEFORMAT", 1, 1},
    {15, 3, "CENTRALSTATIONACCOUNT", 0, 0},
    {16, 0, "CENTRALREPORTINGTEMPLATE", 11, 9},
    {17, 0, "PERSONAL REPORTING CHANNEL", 32, 32},
    {18, 0, "SOFTWARE TELEPHONE NUMBER", 16, 16}, {18, 1, "SERVICE TELEPHONE NUMBER", 16, 16},
    {19, 0, "REPORT CODE TROUBLE 1", 8, 8}, {19, 1, "REPORT CODE TROUBLE 2", 8, 8},
    {19, 2, "REPORT CODE TROUBLE RESTORE 1", 8, 8}, {19, 3, "REPORT CODE TROUBLE RESTORE 2", 8, 8},
    {19, 4, "REPORT CODE SPECIAL ARM", 8, 8}, {19, 5, "REPORT CODE SPECIAL DISARM", 8, 8},
    {19, 6, "REPORT CODE SPECIAL ALARM", 8, 8}, {19, 7, "REPORT CODE SPECIAL", 8, 8},
    {20, 0, "IP RECEIVERS", 84, 84}, {20, 1, "SMS RECEIVERS", 80, 80}, {20, 2, "IP RECEIVERS", 28, 28},
    {20, 3, "IP RECEIVERS REGISTRATION INFO", 49, 0}, {20, 4, "IP RECEIVERS REGISTRATION STATUS", 2, 0},
    {20, 5, "IP RECEIVERS LINKED RETRY TIMER", 4, 0},
    {21, 0, "APN Domaine Name", 32, 32}, {21, 1, "APN User Name", 32, 32},
    {21, 2, "APN Password", 32, 32}, {21, 3, "SIM Card Telephone Number", 16, 0},
    {21, 4, "SIM Card IP Adrs", 4, 0}, {21, 5, "SIM Crd IP Port", 2, 2}, {21, 6, "GSM Band", 2, 0},
    {21, 7, "SIM Card Provider Name", 32, 32}, {21, 8, "SIM Card IMSI Number", 16, 0},
    {21, 9, "SIM Card IEMI Number", 16, 0}, {21, 10, "SMS Service Center Address", 16, 0},
    {21, 11, "SIM Card CLTS String", 32, 0}, {21, 12, "SIM Card Provider Phone Number", 16, 16},
    {22, 0, "Call back string", 64, 64}, {22, 1, "Call back phone", 32, 32},
    {22, 2, "Site Name", 32, 32}, {22, 3, "MAC Adrs", 6, 0}, {22, 4, "NFT SMS", 2, 2},
    {22, 5, "HLC", 2, 0}, {22, 6, "HLC DHCP", 2, 0}, {22, 7, "IP PC Adrs", 4, 0},
    {22, 8, "IP PC SubnetMask", 4, 0}, {22, 9, "IP PC Default Gateway", 4, 0},
    {22, 10, "IP PC DNS", 4, 0}, {22, 11, "PC_Port_Software", 2, 0}, {22, 12, "PC Port HTTP", 2, 0},
    {22, 13, "GPRS Profile", 2, 2}, {22, 14, "GPRS/IP Module Presence", 2, 0},
    {22, 15, "GPRS Bands Width Saver Delay", 1, 1},
    {23, 0, "SYSTEM SETTING", 7, 0}, {23, 1, "SYSTEM OPTION", 9, 9}, {23, 2, "SYSTEM DELAY", 10, 10},
    {23, 3, "ENTRY SONG", 2, 2}, {23, 4, "DIALER DELAY", 9, 9}, {23, 5, "PANEL VERSION", 3, 0},
    {23, 6, "DAYLIGHT", 11, 11}, {23, 7, "ALARM CLOCK", 3, 0}, {23, 8, "KEYPAD LOCKOUT", 5, 5},
    {23, 9, "SYSTEM OPTION D", 1, 1},
    {24, 0, "HOLDQ ZONE PATH", 4, 4},
    {25, 0, "INSTALLER LOCK", 1, 1}, {25, 1, "INSTALLERCODE", 4, 4}, {25, 2, "MAINTENANCECODE", 4, 4},
    {25, 3, "SOFTWARE USER NAME PASSWORD INSTALLER", 32, 32},
    {25, 4, "SOFTWARE USER NAME PASSWORD MAINTENANCE", 32, 32},
    {26, 0, "AREA OPTION", 1, 1}, {26, 1, "AREA DELAY", 5, 5}, {26, 2, "AREA LABEL", 16, 16},
    {26, 3, "CENTRAL STATION ACCOUNT", 2, 2},
    {27, 0, "GPRS SYSTEM LOG EVENT LIST", 8, 8},
    {28, 0, "BLOCK COUNTER GLOBAL SECTIONS", 29, 29}, {28, 1, "BLOCK COUNTER GLOBAL RAM", 8, 8},
    {29, 0, "SYSTEM PTR", 8, 8}, {29, 1, "EVENT FLAG", 64, 64},
    {36, 0, nullptr, 8, 8}, {36, 1, nullptr, 6, 6}, {36, 2, nullptr, 5, 5}, {36, 3, nullptr, 1, 1},
};

// Packs a field into 16 bits, length in the high byte and offset in the low one: D(20, 4) is
// 0x0414. Both must stay below 256, or the offset would spill into the length and the cast would
// drop the upper bits. SplitWQ1550SubGroupInfo undoes it.
constexpr uint16_t D(uint32_t offset, uint32_t length) {
  return static_cast<uint16_t>((length << 8) | offset);
}
struct WSub {
  uint32_t type;
  uint32_t group;
  // How many entries of d are in use. It must match the list beside it and cannot pass 14; the
  // rest of the array is zero and is not handed out.
  uint32_t count;
  uint16_t d[14];
};
// The fields need not cover a whole group. In type 11 group 0 nothing describes offset 12, and in
// type 16 group 0 the fields jump from offset 6 to 9, so an offset has to be read from its
// descriptor and not summed from the lengths before it.
constexpr WSub kWQ1550SubFields[] = {
    {1, 0, 5, {D(0, 2), D(2, 1), D(3, 1), D(4, 1), D(5, 1)}},
    {2, 0, 2, {D(0, 1), D(1, 1)}},
    {2, 1, 2, {D(0, 1), D(1, 1)}},
    {3, 0, 5, {D(0, 2), D(2, 1), D(3, 1), D(4, 1), D(5, 1)}},
    {4, 0, 4, {D(0, 1), D(1, 1), D(2, 1), D(3, 1)}},
    {5, 0, 13, {D(0, 2), D(2, 1), D(3, 1), D(4, 1), D(5, 8), D(13, 4), D(17, 1), D(18, 2), D(20, 1),
                D(21, 2), D(23, 1), D(24, 1), D(25, 1)}},
    {6, 0, 3, {D(0, 1), D(1, 1), D(2, 2)}},
    {6, 1, 3, {D(0, 1), D(1, 1), D(2, 2)}},
    {7, 0, 4, {D(0, 2), D(2, 4), D(6, 1), D(7, 1)}},
    {7, 4, 2, {D(0, 3), D(3, 1)}},
    {7, 5, 2, {D(0, 16), D(16, 16)}},
    {8, 0, 1, {D(0, 1)}},
    {8, 1, 1, {D(0, 1)}},
    {9, 0, 4, {D(0, 2), D(2, 1), D(3, 1), D(4, 2)}},
    {10, 1, 4, {D(0, 1), D(1, 1), D(2, 1), D(3, 1)}},
    {10, 2, 4, {D(0, 1), D(1, 1), D(2, 1), D(3, 1)}},
    {11, 0, 5, {D(0, 2), D(2, 8), D(10, 1), D(11, 1), D(13, 1)}},
    {12, 1, 3, {D(0, 1), D(1, 1), D(2, 1)}},
    {12, 2, 3, {D(0, 1), D(1, 1), D(2, 1)}},
    {13, 0, 2, {D(0, 2), D(2, 2)}},
    {14, 1, 4, {D(0, 1), D(1, 1), D(2, 1), D(3, 1)}},
    {14, 2, 4, {D(0, 1), D(1, 1), D(2, 1), D(3, 1)}},
    {16, 0, 8, {D(0, 1), D(1, 1), D(2, 1), D(3, 1), D(4, 1), D(5, 1), D(6, 1), D(9, 2)}},
    {17, 0, 7, {D(0, 16), D(16, 8), D(24, 2), D(28, 1), D(29, 1), D(30, 1), D(31, 1)}},
    {20, 0, 12, {D(0, 16), D(16, 2), D(18, 2), D(20, 4), D(24, 4), D(28, 1), D(29, 1), D(30, 5),
                 D(41, 1), D(42, 1), D(43, 1), D(78, 2)}},
    {20, 1, 3, {D(0, 32), D(32, 32), D(64, 16)}},
    {20, 2, 5, {D(0, 16), D(16, 2), D(18, 2), D(20, 4), D(24, 4)}},
    {20, 3, 9, {D(0, 1), D(1, 5), D(6, 2), D(8, 4), D(12, 1), D(13, 1), D(14, 1), D(15, 32),
                D(47, 2)}},
    {20, 4, 1, {D(0, 2)}},
    {20, 5, 1, {D(0, 4)}},
    {22, 13, 2, {D(0, 1), D(1, 1)}},
    {23, 0, 7, {D(0, 1), D(1, 1), D(2, 1), D(3, 1), D(4, 1), D(5, 1), D(6, 1)}},
    {23, 1, 9, {D(0, 1), D(1, 1), D(2, 1), D(3, 1), D(4, 1), D(5, 1), D(6, 1), D(7, 1), D(8, 1)}},
    {23, 2, 10, {D(0, 1), D(1, 1), D(2, 1), D(3, 1), D(4, 1), D(5, 1), D(6, 1), D(7, 1), D(8, 1),
                 D(9, 1)}},
    {23, 3, 2, {D(0, 1), D(1, 1)}},
    {23, 4, 9, {D(0, 1), D(1, 1), D(2, 1), D(3, 1), D(4, 1), D(5, 1), D(6, 1), D(7, 2), D(0, 0)}},
    {23, 5, 3, {D(0, 1), D(1, 1), D(2, 1)}},
    {23, 6, 2, {D(0, 1), D(1, 10)}},
    {23, 7, 3, {D(0, 1), D(1, 1), D(2, 1)}},
    {23, 8, 5, {D(0, 1), D(1, 1), D(2, 1), D(3, 1), D(4, 1)}},
    {23, 9, 2, {D(0, 1), D(0, 0)}},
    {25, 0, 1, {D(0, 1)}},
    {25, 1, 1, {D(0, 3)}},
    {25, 2, 1, {D(0, 3)}},
    {25, 3, 2, {D(0, 16), D(16, 16)}},
    {25, 4, 2, {D(0, 16), D(16, 16)}},
    {26, 1, 4, {D(0, 1), D(1, 1), D(2, 1), D(3, 2)}},
};

// Gives null for an unlisted type. Each caller tests for that and picks its own fallback, which is
// not 0 in every case: the write mode falls back to 1.
const WRecordType* FindWRecordType(uint32_t RecordType) {
  for (const WRecordType& r : kWQ1550RecordTypes)
    if (r.type == RecordType) return &r;
  return nullptr;
}
// Walks the table until both numbers match and gives null if none do. A group that is listed
// without a name still returns its row, so its lengths stay available.
const WGroup* FindWGroup(uint32_t RecordType, uint32_t GroupID) {
  for (const WGroup& g : kWQ1550Groups)
    if (g.type == RecordType && g.group == GroupID) return &g;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// OLA
struct ORecordType {
  uint32_t type;
  const char* name;
  // There is no lowest column, because GetOLALowestRecordNo answers 1 for everything but the
  // system record type, which starts at 0.
  int32_t highest;
  bool tracked;
};
// Types 57 and 58 show 30 here, but GetOLAHighestRecordNo overrides that for one product, so this
// column should not be read without going through that function.
constexpr ORecordType kOLARecordTypes[] = {
    {30, "ZONE", 192, true},         {31, "ZONE LABEL", 192, true},
    {32, "KEYSWITCH", 32, true},     {33, "PGM", 5, true},
    {34, "INPUT SPEED", 16, true},   {35, "ZONE OPTIONS", 4, true},
    {36, "INSTALLER", 1, true},      {37, "USER", 999, true},
    {38, "USER REPORT CODE", 99, true}, {39, "DOOR", 32, true},
    {40, "DOOR LABEL", 32, true},    {41, "ACCESS SCHEDULE", 32, true},
    {42, "ACCESS LEVEL", 15, true},  {43, "HOLIDAY", 12, true},
    {44, "KEYPAD", 32, true},        {45, "KLQ2/KLQ6", 16, true},
    {46, "PC COMM", 1, true},        {47, "OPTIONS", 1, true},
    {48, "TIMERS", 1, true},         {49, "REPORTING ACCOUNTS", 8, true},
    {50, "REPORTING", 1, true},      {51, "AREA", 8, true},
    {52, "AREA LABEL", 8, true},     {53, "SPECIAL", 10, true},
    {54, "SPECIAL ARMING", 10, true}, {55, "SPECIAL DISARMING", 9, true},
    {56, "SPECIAL ALARMS", 9, true}, {57, "TROUBLES", 30, true},
    {58, "TROUBLE RESTORALS", 30, true}, {59, "USER LABEL", 999, true},
    {60, "MODULE", 254, false},      {61, "BDMQ4 OPTIONS", 1, true},
    {62, "BDMQ4", 8, true},          {63, "GSM", 16, true},
    {64, "IP REPORTING", 8, true},   {65, "IP RECEIVER", 4, true},
    {66, "KLQ4", 16, true},          {67, "COMMUNICATION", 16, true},
    {68, "IP", 12, true},            {69, "WIRELESS SIRENS", 1, true},
    {4352, "OLA SYSTEM PROGRAMMING", 1, true},
};
// For this product the trouble types 57 and 58 go up to record 120 instead of 30; the other two
// OLA products use the table value.
constexpr int32_t kOLAProductWithLongTroubleLists = 41325;
constexpr int32_t kOLALongTroubleLists = 120;

constexpr uint32_t kOLASystemRecordType = 4352;
// First and last must move together with the table. They serve as the bounds of the direct index
// in FindORecordType, and IsOLARecordType spells out the same 30 and 69 as plain numbers, so it
// has to be changed with them.
constexpr uint32_t kOLAFirstRecordType = 30;
constexpr uint32_t kOLALastRecordType = 69;

// The table holds record types 30 to 69 in their order and the system record type after them.
constexpr bool OLARecordTypesInOrder() {
  constexpr size_t count = std::size(kOLARecordTypes);
  // 69 - 30 + 2 = 41: forty numbered rows plus the system row. Without the count check, a missing
  // or extra row could go unnoticed when the remaining rows are still in sequence.
  if (count != kOLALastRecordType - kOLAFirstRecordType + 2) return false;
  for (size_t i = 0; i + 1 < count; ++i)
    if (kOLARecordTypes[i].type != kOLAFirstRecordType + i) return false;
  return kOLARecordTypes[count - 1].type == kOLASystemRecordType;
}
// The index in FindORecordType is not compared with the row's own type, so this check is what ties
// the two together.
static_assert(OLARecordTypesInOrder());

// Every mirror of a field asks for its record type: found by its place in the table.
const ORecordType* FindORecordType(uint32_t RecordType) {
  // The upper bound matters as much as the lower: type 37 gives index 7, the USER row, while 70
  // would land on the system row if it were let through.
  if (RecordType >= kOLAFirstRecordType && RecordType <= kOLALastRecordType)
    return &kOLARecordTypes[RecordType - kOLAFirstRecordType];
  if (RecordType == kOLASystemRecordType) return &kOLARecordTypes[std::size(kOLARecordTypes) - 1];
  return nullptr;
}
// LP896 has no table. This one number is its whole catalogue, and its functions compare with it
// directly.
constexpr uint32_t kLP896SystemRecordType = 4608;

}  // namespace

// ---- Dispatch ---------------------------------------------------------------------------
TRecordFamily RecordFamilyOf(int32_t ProductId) {
  // The single place where a product joins a family. A product id missing here is answered as
  // unknown by all the functions below that take one, even if it shares its records with a listed
  // product.
  switch (ProductId) {
    case 173: case 44347: case 42014: case 42015: case 42016: case 42276: case 42278:
    case 44627: case 44628:
      return TRecordFamily::YClass;
    case 41250: case 41251: case 41325:
      return TRecordFamily::OLA;
    case 41845:
      return TRecordFamily::LP896;
    case 45397: case 45412: case 45413:
      return TRecordFamily::WQ1550;
    default:
      return TRecordFamily::None;
  }
}

// For callers that have only the product id. One that asks about many groups can find the family
// once and call the overload below, saving the switch over products each time.
bool IsGroupIDTracked(int32_t ProductId, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID) {
  return IsGroupIDTracked(RecordFamilyOf(ProductId), RecordType, RecordNo, GroupID);
}

// The families look at different things: YClass weighs type, record and group; OLA type and group;
// LP896 says yes to everything; WQ1550 decides by record type alone, so all groups of one type
// share the answer.
bool IsGroupIDTracked(TRecordFamily Family, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID) {
  switch (Family) {
    case TRecordFamily::YClass: return IsYClassGroupIDTracked(RecordType, RecordNo, GroupID);
    case TRecordFamily::OLA: return IsOLAGroupIDTracked(RecordType, RecordNo, GroupID);
    case TRecordFamily::LP896: return IsLP896GroupIDTracked(RecordType, RecordNo, GroupID);
    case TRecordFamily::WQ1550: return IsWQ1550RecordTypeTracked(RecordType);
    default: return false;
  }
}

bool IsRecordTypeTracked(int32_t ProductId, uint32_t RecordType) {
  // This is the answer for the type as a whole. It can differ from the one for a group: LP896
  // refuses unknown types here, yet its group function accepts any number.
  switch (RecordFamilyOf(ProductId)) {
    case TRecordFamily::YClass: return IsYClassRecordTypeTracked(RecordType);
    case TRecordFamily::OLA: return IsOLARecordTypeTracked(RecordType);
    case TRecordFamily::LP896: return IsLP896RecordTypeTracked(RecordType);
    case TRecordFamily::WQ1550: return IsWQ1550RecordTypeTracked(RecordType);
    default: return false;
  }
}

// Together with GetHighestRecordNo this bounds a walk over the records. The answer for an unknown
// product is 0 from both, which is the range 0 to 0 and not an empty one, so the family should be
// checked before walking.
int32_t GetLowestRecordNo(int32_t ProductId, uint32_t RecordType) {
  switch (RecordFamilyOf(ProductId)) {
    case TRecordFamily::YClass: return GetYClassLowestRecordNo(RecordType);
    case TRecordFamily::OLA: return GetOLALowestRecordNo(RecordType);
    case TRecordFamily::LP896: return GetLP896LowestRecordNo(RecordType);
    case TRecordFamily::WQ1550: return GetWQ1550LowestRecordNo(RecordType);
    default: return 0;
  }
}

int32_t GetHighestRecordNo(int32_t ProductId, uint32_t RecordType) {
  switch (RecordFamilyOf(ProductId)) {
    case TRecordFamily::YClass: return GetYClassHighestRecordNo(RecordType);
    // The product id is passed on only here, because OLA is the one family whose highest number
    // depends on the product as well as on the type.
    case TRecordFamily::OLA: return GetOLAHighestRecordNo(RecordType, ProductId);
    case TRecordFamily::LP896: return GetLP896HighestRecordNo(RecordType);
    case TRecordFamily::WQ1550: return GetWQ1550HighestRecordNo(RecordType);
    default: return 0;
  }
}

// Collects what GetLowestRecordNo, GetHighestRecordNo and IsRecordTypeTracked would answer, but
// finds the family only once. The rules are the same family functions, so a change in one of them
// reaches both ways of asking.
TRecordTypeTracking GetRecordTypeTracking(int32_t ProductId, uint32_t RecordType) {
  const TRecordFamily family = RecordFamilyOf(ProductId);
  switch (family) {
    case TRecordFamily::YClass:
      // The values are matched to the struct by position: lowest, highest, family, tracked. The
      // two numbers have the same type, so swapping them would still compile.
      return {GetYClassLowestRecordNo(RecordType), GetYClassHighestRecordNo(RecordType), family,
              IsYClassRecordTypeTracked(RecordType)};
    case TRecordFamily::OLA:
      return {GetOLALowestRecordNo(RecordType), GetOLAHighestRecordNo(RecordType, ProductId), family,
              IsOLARecordTypeTracked(RecordType)};
    case TRecordFamily::LP896:
      return {GetLP896LowestRecordNo(RecordType), GetLP896HighestRecordNo(RecordType), family,
              IsLP896RecordTypeTracked(RecordType)};
    case TRecordFamily::WQ1550:
      return {GetWQ1550LowestRecordNo(RecordType), GetWQ1550HighestRecordNo(RecordType), family,
              IsWQ1550RecordTypeTracked(RecordType)};
    default:
      // An unknown product gets the struct's initial values.
      return {};
  }
}

// Tells which record's defaults stand for the given record. Only YClass users are redirected; the
// other families give back the number they were handed, and an unknown product gives 0.
uint32_t GetDefaultRecordNo(int32_t ProductId, uint32_t RecordType, uint32_t RecordNo) {
  switch (RecordFamilyOf(ProductId)) {
    case TRecordFamily::YClass: return GetYClassDefaultRecordNo(RecordType, RecordNo);
    case TRecordFamily::OLA:
    case TRecordFamily::LP896: return RecordNo;
    case TRecordFamily::WQ1550: return GetWQ1550DefaultRecordNo(RecordType, RecordNo);
    default: return 0;
  }
}

// The text for an unknown type depends on the family: "RECORD TYPE UNKNOWN" for YClass and WQ1550,
// "N/A" for OLA and LP896, and "Unknown RT" when the product itself is not known. Comparing with
// just one of them misses the rest.
std::string GetRecordTypeName(int32_t ProductId, uint32_t RecordType) {
  switch (RecordFamilyOf(ProductId)) {
    case TRecordFamily::YClass: return GetYClassRecordTypeName(RecordType);
    case TRecordFamily::OLA: return GetOLARecordTypeName(RecordType);
    case TRecordFamily::LP896: return GetLP896RecordTypeName(RecordType);
    case TRecordFamily::WQ1550: return GetWQ1550RecordTypeName(RecordType);
    default: return "Unknown RT";
  }
}

// ---- YClass -----------------------------------------------------------------------------
uint32_t YClassUserCount() { return gUserCount.load(); }
uint32_t YClassLastUserGroup() { return gLastUserGroup.load(); }
// Handed out for callers only; GetYClassGroupIDLength does not use it.
uint32_t YClassLastUserGroupLength() { return gLastUserGroupLength.load(); }
// The values are stored as given, without a range check. The count becomes the highest record of
// type 3 at once, and the last group becomes the end of the USER range of record type 23.
void SetYClassUserValues(uint32_t UserCount, uint32_t LastUserGroup, uint32_t LastUserGroupLength) {
  gUserCount.store(UserCount);
  gLastUserGroup.store(LastUserGroup);
  gLastUserGroupLength.store(LastUserGroupLength);
}
void ResetYClassUserValues() {
  SetYClassUserValues(kStartUserCount, kStartLastUserGroup, kStartLastUserGroupLength);
}

// An unlisted type gives 0 here and 0 as its highest number too, the same pair as the listed types
// 23 and 24, so the bounds alone do not show whether a type exists.
int32_t GetYClassLowestRecordNo(uint32_t RecordType) {
  const YRecordType* r = FindYRecordType(RecordType);
  return r ? r->lowest : 0;
}
int32_t GetYClassHighestRecordNo(uint32_t RecordType) {
  const YRecordType* r = FindYRecordType(RecordType);
  if (!r) return 0;
  // A negative highest marks the USER row, whose end is the current user count, 4000 until it is
  // set. It is read afresh on each call, so a bound kept by a caller can go stale.
  return r->highest < 0 ? static_cast<int32_t>(YClassUserCount()) : r->highest;
}
bool IsYClassRecordTypeTracked(uint32_t RecordType) {
  const YRecordType* r = FindYRecordType(RecordType);
  return r && r->tracked;
}
std::string GetYClassRecordTypeName(uint32_t RecordType) {
  const YRecordType* r = FindYRecordType(RecordType);
  return r ? r->name : "RECORD TYPE UNKNOWN";
}
uint32_t GetYClassDefaultRecordNo(uint32_t RecordType, uint32_t RecordNo) {
  // Users 0 and 1 have defaults of their own, and all later ones share those of user 2: record 57
  // gives 2, record 1 gives 1.
  if (RecordType == 3 && RecordNo > 1) return 2;
  return RecordNo;
}

bool IsYClassGroupIDTracked(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID) {
  // Comes before the switch because many cases only rule out a few small ids and would otherwise
  // accept a software group.
  if (GroupID >= kSoftwareRecordBase) return false;
  switch (RecordType) {
    // The ids left out in types 0, 1, 2, 5 and 10 are the groups that the table names RAM STATUS
    // or RAM STATUS FLAGS. If such a group is renumbered in kYClassGroups, the number here has to
    // follow.
    case 0: return GroupID != 13 && GroupID != 17;
    case 1: return GroupID != 11;
    case 2:
    case 10: return GroupID != 5;
    case 3:
      // Only user 1 is special: its groups 1, 10, 11 and 13 are not tracked, while the same groups
      // of user 2 are.
      return !(RecordNo == 1 && (GroupID == 1 || GroupID == 10 || GroupID == 11 || GroupID == 13));
    case 5: return GroupID != 33;
    // Decided by the record, not the group: records 1 to 62 are tracked in full, while 0 and 63
    // are not, although 63 is the highest record of this type.
    case 6: return !(RecordNo == 0 || RecordNo == 63);
    case 14: return GroupID != 11 && GroupID != 13 && GroupID != 14 && GroupID != 16;
    // For types 15, 16, 21, 22 and 24 the tests rule out just the groups that the table lists. A
    // new group added there would count as tracked until its id is added here.
    case 15: return GroupID > 5;
    case 16: return GroupID > 3;
    case 21: return GroupID != 0 && GroupID != 3 && GroupID != 4 && GroupID != 5;
    case 22:
    case 24: return GroupID != 0;
    case 23: return false;
    case 25:
    case 29:
    case 30:
    case 31: return !(RecordNo == 0 && GroupID == 9);
    // Ids 0 to 4 are all the groups this type has, so record 0 is left out entirely while records
    // from 1 on are tracked.
    case 26: return !(RecordNo == 0 && GroupID <= 4);
    // Also reached by types that the table does not hold, so true does not prove that the type
    // exists.
    default: return true;
  }
}

uint32_t GetYClassGroupIDLength(uint32_t RecordType, uint32_t GroupID) {
  // Has to be answered before the look-up, since this type has no rows in kYClassGroups and would
  // come out as 0. The group id plays no part.
  if (RecordType == kYClassRTSystemRecordType) return 8192;
  const YGroup* g = FindYGroup(RecordType, GroupID);
  // A length of 0 means that the pair is not listed. Type 23 ends here too, because its groups
  // have names but no rows with lengths.
  return g ? g->length : 0;
}

// The system type and type 23 are settled first, as neither has rows in the group table. All other
// pairs go through the index, and a run has its name put together from the id.
std::string GetYClassGroupName(uint32_t RecordType, uint32_t GroupID) {
  if (RecordType == kYClassRTSystemRecordType) return "RT/WQ Panel";
  if (RecordType == 23) {
    for (const YBlockName& b : kBlockCounterNames) {
      // With the starting value 74, id 74 is USER and id 75 goes on to SECURITY RIGHT. With the
      // last group set to 60, ids 61 to 74 would match no range and be unknown.
      const uint32_t last = b.last == 0xFFFFFFFFu ? YClassLastUserGroup() : b.last;
      if (GroupID >= b.first && GroupID <= last) return b.name;
    }
    return "GROUP ID UNKNOWN";
  }
  const YGroup* g = FindYGroup(RecordType, GroupID);
  if (!g) return "GROUP ID UNKNOWN";
  // A fixed name is taken from the row as it is, even for type 29 or 30; only a true run goes to
  // YRunName.
  return g->first == g->last ? std::string(g->name) : YRunName(*g, GroupID);
}

// Returns false, leaving DataType as the caller had it, when the type sets no default of its own.
// The caller must therefore check the result or fill in a value beforehand.
bool GetYClassDefaultDataType(uint32_t RecordType, uint32_t RecordNo, TDataType& DataType) {
  // The record number counts only for type 3, where user 1 alone is given both sides; the system
  // type gets them for any record.
  if ((RecordType == 3 && RecordNo == 1) || RecordType == kYClassRTSystemRecordType) {
    DataType = TDataType::dtFileAndDevice;
    return true;
  }
  if (RecordType == 14) {
    DataType = TDataType::dtFile;
    return true;
  }
  return false;
}

std::string GetSoftwareRecordTypeName(uint32_t RecordType) {
  for (const SoftwareName& s : kSoftwareRecordTypes)
    if (s.type == RecordType) return s.name;
  return "Software Record Type Unknown";
}

std::string GetSoftwareGroupName(uint32_t RecordType, uint32_t GroupID) {
  // The small group ids of this type borrow the names of record type 5, so id 4 gives "UNLOCK
  // SCHEDULE GROUP". Type 5 has no id 35, so that one falls through to the search below and ends
  // as unknown. Taking the raw name is enough because type 5 has no runs.
  if (RecordType == 65539 && GroupID <= 44) {
    const YGroup* g = FindYGroup(5, GroupID);
    if (g) return g->name;
  }
  for (const SoftwareName& s : kSoftwareGroups)
    if (s.type == RecordType && s.group == GroupID) return s.name;
  return "Software Group ID Unknown";
}

// In table order: 0 to 34, then 4096. Types marked as not tracked are included.
std::vector<uint32_t> YClassRecordTypes() {
  std::vector<uint32_t> types;
  for (const YRecordType& r : kYClassRecordTypes) types.push_back(r.type);
  return types;
}

// Runs are opened out into single ids, so type 6 gives 0 to 18 in order. Gaps stay gaps, and a
// type without rows, such as 23 or 4096, gives an empty list.
std::vector<uint32_t> YClassGroupIDs(uint32_t RecordType) {
  std::vector<uint32_t> ids;
  for (const YGroup& g : kYClassGroups)
    if (g.type == RecordType)
      for (uint32_t id = g.first; id <= g.last; ++id) ids.push_back(id);
  return ids;
}

// ---- WQ1550 -----------------------------------------------------------------------------
int32_t GetWQ1550LowestRecordNo(uint32_t) { return 1; }
// An unlisted type gives 0, below the fixed lowest number 1, so a loop from lowest to highest does
// nothing for it.
int32_t GetWQ1550HighestRecordNo(uint32_t RecordType) {
  const WRecordType* r = FindWRecordType(RecordType);
  return r ? r->records : 0;
}
int32_t GetWQ1550LowestItemNo(uint32_t) { return 1; }
// Not interchangeable with the highest record number: for type 30 this gives 64 where the record
// function gives 0.
int32_t GetWQ1550HighestItemNo(uint32_t RecordType) {
  const WRecordType* r = FindWRecordType(RecordType);
  return r ? r->items : 0;
}
bool IsWQ1550RecordTypeTracked(uint32_t RecordType) {
  const WRecordType* r = FindWRecordType(RecordType);
  return r && r->tracked;
}
void GetWQ1550RecordTypeCategory(uint32_t RecordType, int32_t& Category) {
  const WRecordType* r = FindWRecordType(RecordType);
  Category = r ? r->category : 0;
}
// An unlisted type reports mode 1, the value that types 27 to 35 and 37 also carry, so the mode
// cannot serve as a test for a known type.
void GetWQ1550RecordTypeWriteMode(uint32_t RecordType, int32_t& Mode) {
  const WRecordType* r = FindWRecordType(RecordType);
  Mode = r ? r->writeMode : 1;
}
uint32_t GetWQ1550LowestGroupID(uint32_t) { return 0; }
uint32_t GetWQ1550HighestGroupID(uint32_t RecordType) {
  const WRecordType* r = FindWRecordType(RecordType);
  return r ? r->lastGroup : 0;
}
// The caller has to say which direction it means, because the lengths may differ: type 7 group 0
// gives 8 for reading and 7 for writing. An unlisted pair gives 0, the same as a listed group that
// has nothing to write.
uint32_t GetWQ1550GroupIDLength(uint32_t RecordType, uint32_t GroupID, bool ForWriting) {
  const WGroup* g = FindWGroup(RecordType, GroupID);
  if (!g) return 0;
  return ForWriting ? g->writeLength : g->readLength;
}
uint32_t GetWQ1550DefaultRecordNo(uint32_t, uint32_t RecordNo) { return RecordNo; }
// Always sets a value and returns true, even for types that are not in the table; the other
// families return false for types without a default.
bool GetWQ1550DefaultDataType(uint32_t, uint32_t, TDataType& DataType) {
  DataType = TDataType::dtFileAndDevice;
  return true;
}
// Info is emptied first, so after a false result it holds nothing left over from an earlier call.
// Each entry is a packed descriptor to be taken apart with SplitWQ1550SubGroupInfo.
bool GetWQ1550SubGroupInfo(uint32_t RecordType, uint32_t GroupID, TSubGIDInfoArray& Info) {
  Info.clear();
  for (const WSub& s : kWQ1550SubFields)
    if (s.type == RecordType && s.group == GroupID) {
      // Copies the first count entries only. Groups 4 and 9 of type 23 count a closing D(0, 0), so
      // their last entry splits into offset 0 and length 0, and a caller must cope with a field of
      // no length.
      Info.assign(s.d, s.d + s.count);
      return true;
    }
  return false;
}
// The reverse of D: 0x0414 gives offset 20 and length 4. Any 16-bit value can be split, so the
// result is always true.
bool SplitWQ1550SubGroupInfo(uint16_t Descriptor, uint32_t& Offset, uint32_t& Length) {
  Offset = Descriptor & 0xFFu;
  Length = static_cast<uint32_t>(Descriptor >> 8);
  return true;
}
std::string GetWQ1550RecordTypeName(uint32_t RecordType) {
  const WRecordType* r = FindWRecordType(RecordType);
  // A listed type may have a null name, as type 27 has, and building a std::string from null is
  // not allowed; hence the second test.
  return r && r->name ? r->name : "RECORD TYPE UNKNOWN";
}
std::string GetWQ1550GroupName(uint32_t RecordType, uint32_t GroupID) {
  const WGroup* g = FindWGroup(RecordType, GroupID);
  // Same guard as for the types: the groups of type 36 are listed with lengths but without names.
  return g && g->name ? g->name : "GROUP ID UNKNOWN";
}
// Separate from GetSoftwareRecordTypeName, which gives the same number 69632 a different name. The
// family has to be known before choosing between the two.
std::string GetWQ1550SoftwareRecordTypeName(uint32_t RecordType) {
  if (RecordType == 69632) return "WIRELESS MODULES";
  if (RecordType == 73984) return "LANGUAGE";
  return "RECORD TYPE UNKNOWN";
}
std::string GetWQ1550SoftwareGroupName(uint32_t RecordType, uint32_t GroupID) {
  if (RecordType == 69632) {
    if (GroupID == 69632) return "Wireless keypads";
    if (GroupID == 69633) return "Wireless repeaters";
    // Any other group of this type drops through both tests to the common unknown text at the end.
    if (GroupID == 69634) return "Wireless sirens";
  }
  if (RecordType == 73984 && GroupID == 73984) return "Language ID";
  return "Software Group ID Unknown";
}
// Lists the pairs for which GetWQ1550SubGroupInfo returns true, in table order. Groups without a
// sub-field row, such as the labels, do not appear.
std::vector<std::pair<uint32_t, uint32_t>> WQ1550SubGroupPairs() {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (const WSub& s : kWQ1550SubFields) pairs.emplace_back(s.type, s.group);
  return pairs;
}

// ---- OLA --------------------------------------------------------------------------------
bool IsOLARecordType(uint32_t RecordType) {
  // Repeats the set of types in kOLARecordTypes as a range test, so it gives true exactly where
  // FindORecordType gives a row.
  return (RecordType >= 30 && RecordType <= 69) || RecordType == kOLASystemRecordType;
}
bool IsOLARecordTypeTracked(uint32_t RecordType) {
  const ORecordType* r = FindORecordType(RecordType);
  return r && r->tracked;
}
bool IsOLAGroupIDTracked(uint32_t RecordType, uint32_t, uint32_t GroupID) {
  // One pair is ruled out, group 1 of type 60. Any other number passes, unlisted types included,
  // so this is no test for a valid type.
  return !(RecordType == 60 && GroupID == 1);
}
int32_t GetOLALowestRecordNo(uint32_t RecordType) {
  // Unlisted types also get 1, and since their highest number is 0 the range comes out empty.
  return RecordType == kOLASystemRecordType ? 0 : 1;
}
int32_t GetOLALowestItemNo(uint32_t RecordType) { return GetOLALowestRecordNo(RecordType); }
int32_t GetOLAHighestRecordNo(uint32_t RecordType, int32_t ProductId) {
  const ORecordType* r = FindORecordType(RecordType);
  if (!r) return 0;
  // The product matters only for these two types: 57 gives 120 for product 41325 and 30 for any
  // other. The test comes after the null check but before the table value is used.
  if ((RecordType == 57 || RecordType == 58) && ProductId == kOLAProductWithLongTroubleLists)
    return kOLALongTroubleLists;
  return r->highest;
}
int32_t GetOLAHighestItemNo(uint32_t RecordType, int32_t ProductId) {
  return GetOLAHighestRecordNo(RecordType, ProductId);
}
uint32_t GetOLAGroupIDLength(uint32_t RecordType) {
  // Only the system type has a length here. For types 30 to 69 the answer 0 says that this
  // function holds none for them, although they are valid types.
  return RecordType == kOLASystemRecordType ? 131072 : 0;
}
bool GetOLADefaultDataType(uint32_t RecordType, uint32_t, TDataType& DataType) {
  // DataType is left as it was for the ordinary record types, so the result has to be checked
  // before the value is used.
  if (RecordType != kOLASystemRecordType) return false;
  DataType = TDataType::dtFileAndDevice;
  return true;
}
std::string GetOLARecordTypeName(uint32_t RecordType) {
  const ORecordType* r = FindORecordType(RecordType);
  return r ? r->name : "N/A";
}

// ---- LP896 ------------------------------------------------------------------------------
bool IsLP896RecordType(uint32_t RecordType) { return RecordType == kLP896SystemRecordType; }
bool IsLP896RecordTypeTracked(uint32_t RecordType) { return RecordType == kLP896SystemRecordType; }
// Accepts any numbers at all. A caller that needs to know whether the type belongs to this family
// has to ask IsLP896RecordType.
bool IsLP896GroupIDTracked(uint32_t, uint32_t, uint32_t) { return true; }
int32_t GetLP896LowestRecordNo(uint32_t RecordType) {
  return RecordType == kLP896SystemRecordType ? 0 : 1;
}
int32_t GetLP896LowestItemNo(uint32_t RecordType) { return GetLP896LowestRecordNo(RecordType); }
int32_t GetLP896HighestRecordNo(uint32_t RecordType) {
  // With the lowest number this gives records 0 to 1 for the system type and the empty range 1 to
  // 0 for any other.
  return RecordType == kLP896SystemRecordType ? 1 : 0;
}
int32_t GetLP896HighestItemNo(uint32_t RecordType) { return GetLP896HighestRecordNo(RecordType); }
uint32_t GetLP896GroupIDLength(uint32_t RecordType, uint32_t) {
  // The group id is ignored: the system type has one length for all groups, and other types give
  // 0.
  return RecordType == kLP896SystemRecordType ? 8192 : 0;
}
bool GetLP896DefaultDataType(uint32_t RecordType, uint32_t, TDataType& DataType) {
  // As with OLA, false means that DataType was not written.
  if (RecordType != kLP896SystemRecordType) return false;
  DataType = TDataType::dtFileAndDevice;
  return true;
}
std::string GetLP896RecordTypeName(uint32_t RecordType) {
  return RecordType == kLP896SystemRecordType ? "LU896 SYSTEM PROGRAMMING" : "N/A";
}

}  // namespace panel
