// The rules of the panel-event history that need no window: the cell texts of a row, the
// row order of a column, the numeric padding of labels, the column search's matching and
// the event-bank filter list with the conditions it stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "receiver/database/panel_event_rows.h"
#include "receiver/eventtexts/panel_event_record.h"

namespace forms {

// The history's columns.
enum TPanelEventColumn : int {
  pecDateTime = 0, pecLabel, pecType, pecLocation, pecSerial, pecDescription, pecAddInfo, pecUserLabel,
  pecFirstName, pecLastName, pecOrder, pecTimeNoOffset, pecColumnCount
};

// A trailing number sorts by value: "Zone 7" becomes "Zone 0007" when the last word is all
// digits and the first is not; any other text comes back unchanged.
std::string PadStrings(const std::string& Text);

// EvSequence in decimal, left-padded with "0" to at least 7 characters.
std::string EventOrderKey(int64_t EvSequence);

// The text a cell shows.
std::string PanelEventCellText(const receiver::TEventRec& Rec, int Column);

// The ascending order of two rows by a column (negative: Rec1 first); a panel speaking
// protocol version 2 or later orders column 0 by the panel's own time.
int ComparePanelEventRows(const receiver::TEventRec& Rec1, const receiver::TEventRec& Rec2, int Column,
                          uint8_t COMProtocolVersion);

// A date-time search value: without a date part (days 0) it matches equal hour and minute
// on any day; without a time part the same day; otherwise the same day, hour and minute.
// Seconds never count.
bool MatchesDateTimeSearch(platform::DateTime Value, platform::DateTime Search);

// Whether the row matches the search of Column: column 0 by date and time, the others by
// text (upper-cased containment; column 2 against its shown text). Columns 10 and 11 never
// match, except that FindNext matches column 10 on the row's ID in decimal.
bool MatchesPanelEventSearch(const receiver::TEventRec& Rec, int Column, const std::string& Text,
                             platform::DateTime SearchDateTime, bool FindNext);

// The event-bank filter list: item 0 "All Events", item i from 1 stands for EventBank i - 1.
// Keeps "All Events" exclusive after item Index was clicked (Checked holds the new marks).
void CheckFilterItems(std::vector<bool>& Checked, int Index);
// The rows the checked items show: the shown events (EventStatus 0) of the checked banks
// (items from 6 on never count), newest EventID first.
receiver::TPanelEventFilter PanelEventBankFilter(const std::vector<bool>& Checked);

}  // namespace forms
