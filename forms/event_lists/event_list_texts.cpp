/*
 * Supplies the columns, cell texts, text colours and popup-menu state of the event lists, without
 * touching a widget. There are three kinds of list: account events, internal events and restored
 * events, each with its own column constants (ec, ic, rc). A cell text is found from an event and
 * a column number, and an unknown column gives an empty text. Internal events take their wording
 * from one table keyed by trouble id, while account and restored events read it from the event
 * record.
 */
#include "forms/event_lists/event_list_texts.h"

#include <cstdio>

#include "common/records/text_routines.h"
#include "foundation/format_settings.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_event_objects.h"

namespace forms {

using foundation::TranslateConst;
using receiver::THVXReceiverEvent;

namespace {

// Who the additional info of an internal event names.
enum class TTroubleInfo : uint8_t { Empty, Account, Operator };

// One row of wording for an internal event. Each text has a translation id and the English text
// passed along with it. LogPrefixID stands last with a default so that rows without a prefix can
// leave it out.
struct TTroubleTexts {
  uint16_t TroubleID;
  int32_t TypeID;  // 0: the English type, never translated
  const char* Type;
  int32_t LogID;
  const char* Log;
  TTroubleInfo Info;
  int32_t LogPrefixID = 0;  // "Remote" before the log text
};

constexpr TTroubleInfo kAccount = TTroubleInfo::Account;
constexpr TTroubleInfo kOperator = TTroubleInfo::Operator;

// Searched from the top for the first match, so an id must appear once, but the order of rows does
// not matter. The ids have gaps, for example from 4121 to 4128 and from 4137 to 4144, so an id
// cannot be worked out from a row's position.
const TTroubleTexts kTroubleTexts[] = {
    {1, 175, "GPRS Modem", 182, "Link lost", kAccount},
    {2, 175, "GPRS Modem", 183, "Link restored", kAccount},
    {3, 176, "Automation Software", 182, "Link lost", kAccount},
    {4, 176, "Automation Software", 183, "Link restored", kAccount},
    {5, 181, "Account", 1853, "Account link restored", kAccount},
    {6, 181, "Account", 1854, "Account link lost", kAccount},
    {8, 178, "IP Reporting", 190, "Enabled", kAccount},
    {9, 178, "IP Reporting", 191, "Disabled", kAccount},
    {10, 179, "SMS Reporting", 190, "Enabled", kAccount},
    {11, 179, "SMS Reporting", 191, "Disabled", kAccount},
    {12, 180, "WAN Communication", 182, "Link lost", kAccount},
    {13, 180, "WAN Communication", 183, "Link restored", kAccount},
    {16, 181, "Account", 1822, "Module link restored", kAccount},
    {17, 181, "Account", 1821, "Module link lost", kAccount},
    {4097, 181, "Account", 397, "Account Registered", kAccount},
    {4099, 181, "Account", 398, "Account Deleted", kAccount},
    {4100, 181, "Account", 399, "Account Restored", kAccount},
    {4101, 76, "Backup", 184, "Accounts backup", kAccount},
    {4102, 76, "Backup", 185, "Accounts restored from backup", kAccount},
    {4103, 76, "Backup", 186, "Events backup", TTroubleInfo::Empty},
    {4104, 76, "Backup", 187, "Events restored from backup", TTroubleInfo::Empty},
    {4105, 177, "Operator", 188, "Login", kOperator},
    {4106, 177, "Operator", 189, "Logout", kOperator},
    {4107, 177, "Operator", 992, "Connect to Panel", kOperator},
    {4108, 177, "Operator", 993, "Disconnect Panel", kOperator},
    {4109, 177, "Operator", 994, "Arm Area", kOperator},
    {4110, 177, "Operator", 995, "Disarm Area", kOperator},
    {4111, 177, "Operator", 996, "Bypass Zone", kOperator},
    {4112, 177, "Operator", 997, "Clear Bypass Zone", kOperator},
    {4113, 177, "Operator", 998, "Activate PGM", kOperator},
    {4114, 177, "Operator", 999, "Deactivate PGM", kOperator},
    {4115, 177, "Operator", 1000, "Settings Changed", kOperator},
    {4116, 0, "HRVS7", 1001, "Operator Disabled", kOperator},
    {4117, 0, "HRVS7", 1002, "Operator Enabled", kOperator},
    {4118, 177, "Operator", 1003, "Update Panel Time", kOperator},
    {4119, 177, "Operator", 188, "Login", kOperator, 1469},
    {4120, 177, "Operator", 189, "Logout", kOperator, 1469},
    {4121, 177, "Operator", 1553, "Lock Door", kOperator},
    {4128, 177, "Operator", 1554, "Unlock Door (steady)", kOperator},
    {4129, 177, "Operator", 1555, "Unlock Door (timed)", kOperator},
    {4130, 177, "Operator", 1556, "Enable Door", kOperator},
    {4131, 177, "Operator", 1557, "Disable Door", kOperator},
    {4132, 181, "Account", 1849, "Module Deleted", kAccount},
    {4133, 181, "Account", 1850, "Module Restored", kAccount},
    {4134, 181, "Account", 1848, "Module Registered", kAccount},
    {4135, 181, "Account", 1827, "Alarm with Video Verification", kAccount},
    {4136, 181, "Account", 2141, "Account Imported", kAccount},
    {4137, 177, "Operator", 2185, "Add Panel User", kOperator},
    {4144, 177, "Operator", 2186, "Modify Panel User", kOperator},
    {4145, 177, "Operator", 2187, "Delete Panel User", kOperator},
    {4146, 177, "Operator", 2188, "Add Receiver Operator", kOperator},
    {4147, 177, "Operator", 2189, "Modify Receiver Operator", kOperator},
    {4148, 177, "Operator", 2190, "Delete Receiver Operator", kOperator},
    {4149, 177, "Operator", 2191, "Enable Receiver Operator", kOperator},
    {4150, 177, "Operator", 2192, "Disable Receiver Operator", kOperator},
    {4151, 177, "Operator", 2193, "Reset Receiver Settings", kOperator},
    {4152, 177, "Operator", 2194, "Add Polling Profile", kOperator},
    {4153, 177, "Operator", 2195, "Modify Polling Profile", kOperator},
    {4160, 177, "Operator", 2196, "Delete Polling Profile", kOperator},
    {4161, 177, "Operator", 2197, "Update Account Polling Status", kOperator},
    {4162, 177, "Operator", 2198, "Modify Account settings", kOperator},
    {4163, 177, "Operator", 2199, "Delete Account", kOperator},
    {4164, 177, "Operator", 2200, "Purge Account", kOperator},
    {4165, 177, "Operator", 2201, "Restore Account", kOperator},
    {4166, 177, "Operator", 2202, "Backup Account", kOperator},
    {4167, 177, "Operator", 2235, "Disarm Delay", kOperator},
};

// Returns a pointer into the static table, or null for an unlisted id such as 7; the three text
// functions turn null into an empty text.
const TTroubleTexts* FindTrouble(uint16_t TroubleID) {
  for (const TTroubleTexts& t : kTroubleTexts)
    if (t.TroubleID == TroubleID) return &t;
  return nullptr;
}

// These two ids have no additional info in the table, but InternalEventCellText treats them
// specially in the main window.
constexpr uint16_t kEventsBackup = 4103;
constexpr uint16_t kEventsRestored = 4104;
// Format ids from this number up are shown as invalid in the internal and restored lists and
// coloured red in the account list.
constexpr int kInvalidFormatFrom = 2;

std::string InvalidFormatText() { return TranslateConst(130, "Invalid event format"); }

// An unknown format is shown with its number in at least two digits: 5 gives "Not supported (05)"
// in English. The largest uint8_t, 255, takes three digits and the closing null, which fits the
// buffer.
std::string ProtocolText(uint8_t Format) {
  if (Format == receiver::kContactIDFormat) return TranslateConst(168, "ADEMCO CID");
  if (Format == receiver::kSIAFormat) return TranslateConst(169, "SIA");
  char number[8];
  std::snprintf(number, sizeof number, "%.2d", Format);
  return TranslateConst(170, "Not supported") + " (" + number + ")";
}

// The id and the code are joined by a space: "E" and "401" give "E 401".
std::string QualifiedCode(const THVXReceiverEvent& Event) {
  return Event.EventRecord.EventId + " " + Event.EventRecord.EventCode;
}

// Shared by the account and restored lists, so that both describe the same event in the same
// words.
std::string DescriptionOf(const THVXReceiverEvent& Event) {
  return EventDescriptionText(Event.EventRecord.EventId, Event.EventRecord.EventCode, Event.IsOQ50PEvent,
                              Event.EventFormatID);
}

}  // namespace

// Built on the first call and returned by reference, so callers share one constant list that lives
// until the program ends.
const std::vector<TEventListColumn>& AccountEventColumns() {
  static const std::vector<TEventListColumn> columns = {
      {51, "ID", 0, 0, false, true},
      {204, "Date and Time", 125, 1, false, true},
      {43, "Account #", 110, 2, true, true},
      {53, "Protocol ID", 100, 3, false, true},
      {2251, "Event Code", 110, 4, false, true},
      {1564, "Partition/Door", 115, 6, false, true},
      {207, "Zone/User", 100, 7, false, true},
      {208, "Received From", 125, 8, true, true},
      {23, "Status", 160, 9, true, true},
      {1405, "Description", 175, 5, true, true},
  };
  return columns;
}

const std::vector<TEventListColumn>& InternalEventColumns(bool Restored) {
  static const std::vector<TEventListColumn> main = {
      {51, "ID", 0, 0, false, true},
      {204, "Date and Time", 175, 1, false, true},
      {205, "Event CID #", 90, 2, false, true},
      {210, "Activity Type", 150, 3, true, true},
      {211, "Activity Log", 300, 4, true, true},
      {212, "Additional Info", 250, 5, true, true},
      {0, "Status", 75, 6, false, false},
  };
  // Copied from the main list, so a change to a column there reaches the restored window too. The
  // copy is made once, on the first call, after main has been built.
  static const std::vector<TEventListColumn> restored = [] {
    std::vector<TEventListColumn> c = main;
    // Replaces the whole entry, so icEventCID must remain the position of the event CID column in
    // the main list.
    c[icEventCID] = {209, "CID code", 90, 2, false, true};
    // The restored window's columns have no search button, whatever the main list says.
    for (TEventListColumn& column : c) column.SearchButton = false;
    return c;
  }();
  return Restored ? restored : main;
}

// Nine columns against ten in the account list, as there is no protocol column. Cells of this list
// must therefore be asked for with the rc constants, not the ec ones.
const std::vector<TEventListColumn>& RestoredEventColumns() {
  static const std::vector<TEventListColumn> columns = {
      {51, "ID", 0, 0, false, true},
      {204, "Date and Time", 175, 1, false, true},
      {43, "Account #", 125, 2, false, true},
      {0, "Event Code", 150, 3, false, true},
      {206, "Partition", 125, 5, false, true},
      {207, "Zone/User", 125, 6, false, true},
      {208, "Received From", 175, 7, false, true},
      {23, "Status", 75, 8, false, true},
      {1405, "Description", 175, 4, false, false},
  };
  return columns;
}

// Reads the format settings on each call, so a changed date or time format shows the next time a
// cell is asked for.
std::string EventListDateText(platform::DateTime Value) {
  const foundation::TFormatSettings& fs = foundation::FormatSettings();
  return foundation::FormatDateTime(fs.ShortDateFormat, Value) + ", " + foundation::FormatDateTime(fs.LongTimeFormat, Value);
}

// EventCodeText delivers its result through the text argument, which starts empty; this wrapper
// gives it back as a return value.
std::string EventDescriptionText(const std::string& EventID, const std::string& EventCode, bool Video, int Format) {
  std::string text;
  receiver::EventCodeText(EventID, EventCode, Video, text, Format);
  return text;
}

std::string TroubleActivityTypeText(uint16_t TroubleID) {
  const TTroubleTexts* t = FindTrouble(TroubleID);
  if (!t) return {};
  // Ids 4116 and 4117 have type id 0, so they show "HRVS7" in every language.
  return t->TypeID == 0 ? std::string(t->Type) : TranslateConst(t->TypeID, t->Type);
}

std::string TroubleActivityLogText(uint16_t TroubleID) {
  const TTroubleTexts* t = FindTrouble(TroubleID);
  if (!t) return {};
  std::string log = TranslateConst(t->LogID, t->Log);
  // Sets remote actions apart from local ones: 4105 gives "Login" in English, while 4119 has the
  // same log id 188 plus a prefix and gives "Remote Login". The English prefix is fixed here, so
  // another kind of prefix would need its own text in the table.
  if (t->LogPrefixID != 0) log = TranslateConst(t->LogPrefixID, "Remote") + " " + log;
  return log;
}

// The table row decides which argument is used: 4105 returns the operator name, 4097 the account
// number. A null AccountNo means that the event has no record, and an account row then gives an
// empty text.
std::string TroubleAdditionalInfoText(uint16_t TroubleID, const std::string& OperatorName, const std::string* AccountNo) {
  const TTroubleTexts* t = FindTrouble(TroubleID);
  if (!t) return {};
  switch (t->Info) {
    case TTroubleInfo::Account: return AccountNo ? *AccountNo : std::string();
    case TTroubleInfo::Operator: return OperatorName;
    case TTroubleInfo::Empty: break;
  }
  return {};
}

// An event counts as having a record when its raw data is not empty. The internal list asks this
// before it shows a code or an account number.
bool HasEventRecord(const THVXReceiverEvent& Event) { return Event.EventRawData().Size() > 0; }

std::string AccountEventCellText(const THVXReceiverEvent& Event, int Column) {
  const receiver::TEventRecord& r = Event.EventRecord;
  switch (Column) {
    case ecID: return std::to_string(Event.EventVisualId);
    case ecDateTime: return EventListDateText(Event.EventDateTime);
    case ecAccountNo: return r.EventAccountNo;
    case ecProtocolID: return ProtocolText(Event.EventFormatID);
    case ecEventCode:
      // Contact ID needs the event id in front of the code; SIA shows the code alone, and other
      // formats have no code to show.
      if (Event.EventFormatID == receiver::kContactIDFormat) return QualifiedCode(Event);
      if (Event.EventFormatID == receiver::kSIAFormat) return r.EventCode;
      return InvalidFormatText();
    case ecPartition: return r.GroupID;
    case ecZoneUser: return r.ZoneUser;
    case ecReceivedFrom: return Event.ReceivedFrom;
    case ecStatus: return receiver::EventStatusText(static_cast<uint8_t>(Event.EventStatus));
    case ecDescription: return DescriptionOf(Event);
    default: return {};
  }
}

// Serves both the main and the restored internal list; Restored changes the id shown and the
// additional info of the two event-backup ids.
std::string InternalEventCellText(const THVXReceiverEvent& Event, int Column, bool Restored) {
  const bool record = HasEventRecord(Event);
  switch (Column) {
    case icID: return std::to_string(Restored ? Event.EventId : Event.EventVisualId);
    case icDateTime: return EventListDateText(Event.EventDateTime);
    case icEventCID:
      // The format is tested before the record, so an invalid format is reported even for an event
      // without a record.
      if (Event.EventFormatID >= kInvalidFormatFrom) return InvalidFormatText();
      return record ? QualifiedCode(Event) : std::string();
    case icActivityType: return TroubleActivityTypeText(Event.TroubleID);
    case icActivityLog: return TroubleActivityLogText(Event.TroubleID);
    case icAdditionalInfo: {
      // Points into the event instead of copying, with null for no record; it is used within this
      // call and not kept.
      const std::string* account = record ? &Event.EventRecord.EventAccountNo : nullptr;
      // For 4103 and 4104 the main list shows the record's account number if there is one. The
      // restored list goes on to the table, where both ids are marked Empty, and so shows nothing.
      if (!Restored && (Event.TroubleID == kEventsBackup || Event.TroubleID == kEventsRestored))
        return account ? *account : std::string();
      return TroubleAdditionalInfoText(Event.TroubleID, Event.OperatorName, account);
    }
    default: return {};
  }
}

// Unlike the account list, this one has no separate SIA case: format id 1 shows the event id and
// code, and 2 or more shows the invalid-format text.
std::string RestoredEventCellText(const THVXReceiverEvent& Event, int Column) {
  const receiver::TEventRecord& r = Event.EventRecord;
  switch (Column) {
    case rcID: return std::to_string(Event.EventId);
    case rcDateTime: return EventListDateText(Event.EventDateTime);
    case rcAccountNo: return r.EventAccountNo;
    case rcEventCode: return Event.EventFormatID >= kInvalidFormatFrom ? InvalidFormatText() : QualifiedCode(Event);
    case rcPartition: return r.GroupID;
    case rcZoneUser: return r.ZoneUser;
    case rcReceivedFrom: return Event.ReceivedFrom;
    case rcStatus: return receiver::EventStatusText(static_cast<uint8_t>(Event.EventStatus));
    case rcDescription: return DescriptionOf(Event);
    default: return {};
  }
}

// The order of the tests is the rule. An invalid format stays red even in the selected row,
// whereas a red status gives way to the highlight colour when the row is selected and focused.
TEventTextColour AccountEventTextColour(const THVXReceiverEvent& Event, int Column, bool SelectedAndFocused) {
  if (Event.EventFormatID >= kInvalidFormatFrom) return TEventTextColour::Red;
  if (SelectedAndFocused) return TEventTextColour::HighlightText;
  if (Column == ecStatus && Event.EventStatus == tesInvalidEventFormat) return TEventTextColour::Red;
  return TEventTextColour::WindowText;
}

// Stricter than the account list: an event that is not Contact ID is red in all columns, SIA
// included, and selection does not change that.
TEventTextColour RestoredEventTextColour(const THVXReceiverEvent& Event, bool SelectedAndFocused) {
  if (Event.EventFormatID != receiver::kContactIDFormat) return TEventTextColour::Red;
  return SelectedAndFocused ? TEventTextColour::HighlightText : TEventTextColour::WindowText;
}

// Menu items are offered for exactly one selected event; none, several or a null pointer return
// the state with its defaults.
TEventPopupState EventPopupState(const receiver::TDMHalvionReceiver& DM, const THVXReceiverEvent* Selected,
                                 int SelectedCount) {
  TEventPopupState state;
  if (SelectedCount != 1 || !Selected) return state;
  // A video event gets the video items and returns before the account is looked up, so connecting
  // to the panel is not offered for it.
  if (Selected->IsOQ50PEvent) {
    state.VideoItems = true;
    return state;
  }
  receiver::THVXReceiverAccount* account = DM.GetAccount(Selected->EventAccountId);
  bool connected = false;
  // The account is tested first, so the operator check does not run with a null account. The
  // connected flag is needed for the call, but its value is not used here.
  state.ConnectToPanel = account && DM.CurrentOperatorCanConnectAccount(account, connected);
  return state;
}

}  // namespace forms
