// What the event lists show, without widgets: the cell texts of the main window's account
// and internal event lists and of a restored-events window, the internal-event texts by
// trouble id, the text colour rules and the popup menu's items. Every routine reads the
// event only; none keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverEvent;
}  // namespace receiver

namespace forms {

// Columns of the account-events list (VSTEvents).
enum TEventColumn : int {
  ecID = 0, ecDateTime, ecAccountNo, ecProtocolID, ecEventCode, ecPartition, ecZoneUser, ecReceivedFrom,
  ecStatus, ecDescription, ecEventColumnCount
};
// Columns of the internal-events lists (VSTAccountEvents, VSTRestoredAccountEvents).
enum TInternalColumn : int {
  icID = 0, icDateTime, icEventCID, icActivityType, icActivityLog, icAdditionalInfo, icStatus, icInternalColumnCount
};
// Columns of a restored window's account-events list (VSTRestoredEvents).
enum TRestoredColumn : int {
  rcID = 0, rcDateTime, rcAccountNo, rcEventCode, rcPartition, rcZoneUser, rcReceivedFrom, rcStatus,
  rcDescription, rcRestoredColumnCount
};

// One column of a list: caption text id (0: not translated) and English caption, width
// (0: the tree's default), display position, whether it shows a search button and whether
// the tree sorts it by its texts (every column but the date).
struct TEventListColumn {
  int32_t CaptionID;
  const char* Caption;
  int Width;
  int Position;
  bool SearchButton;
  bool Visible;
};
const std::vector<TEventListColumn>& AccountEventColumns();
const std::vector<TEventListColumn>& InternalEventColumns(bool Restored);
const std::vector<TEventListColumn>& RestoredEventColumns();

// Dates of the lists and of the video panel: short date, ", ", long time.
std::string EventListDateText(platform::DateTime Value);

// The description of an event code: format 0 the Contact ID text (with the video flag),
// format 1 the SIA text, any other format the empty text.
std::string EventDescriptionText(const std::string& EventID, const std::string& EventCode, bool Video, int Format);

// The texts of an internal event by its trouble id; a trouble id without texts gives the
// empty text. AccountNo null: the event has no record.
std::string TroubleActivityTypeText(uint16_t TroubleID);
std::string TroubleActivityLogText(uint16_t TroubleID);
std::string TroubleAdditionalInfoText(uint16_t TroubleID, const std::string& OperatorName, const std::string* AccountNo);

// Whether the event carries a decoded record (its raw data is not empty).
bool HasEventRecord(const receiver::THVXReceiverEvent& Event);

// Cell texts. The main lists show the display number (EventVisualId) as "ID", a restored
// window the event's own EventId. In the main internal list the additional info of trouble
// ids 4103 and 4104 is the account number; in a restored window it is empty.
std::string AccountEventCellText(const receiver::THVXReceiverEvent& Event, int Column);
std::string InternalEventCellText(const receiver::THVXReceiverEvent& Event, int Column, bool Restored);
std::string RestoredEventCellText(const receiver::THVXReceiverEvent& Event, int Column);

// Text colour of an account-event cell.
enum class TEventTextColour { WindowText, HighlightText, Red };
// Main list: format 2 and higher red; a selected row of the focused list the highlight
// text; the status column of tesInvalidEventFormat red; else the window text.
TEventTextColour AccountEventTextColour(const receiver::THVXReceiverEvent& Event, int Column, bool SelectedAndFocused);
// Restored window: every format but Contact ID red; else as above without the status rule.
TEventTextColour RestoredEventTextColour(const receiver::THVXReceiverEvent& Event, bool SelectedAndFocused);

// The events list's popup items for the selection (exactly one selected event, or none).
struct TEventPopupState {
  bool VideoItems = false;      // separator, play, live streaming, open folder
  bool ConnectToPanel = false;  // mnuConnectToPanel
};
TEventPopupState EventPopupState(const receiver::TDMHalvionReceiver& DM, const receiver::THVXReceiverEvent* Selected,
                                 int SelectedCount);

}  // namespace forms
