/*
 * Keeps a fixed table of the receiver's internal event kinds and turns it into an editable list of
 * definitions, each holding its forwarding settings and a mark saying whether they were altered.
 * The defaults loader walks the table and builds every definition through the same setters that
 * later edits use, so the mark follows one rule. Description and source texts are not stored in
 * the definitions: they are looked up in the table by id when asked for. The origin lookup works
 * from id ranges alone, so it must be kept in step with the table by hand.
 */
#include "receiver/records/receiver_events.h"

#include <algorithm>

#include "foundation/language_manager.h"
#include "receiver/records/receiver_objects.h"

namespace receiver {

// ID is not among the published properties, so loading a definition from a stream leaves its ID as
// it was; the caller has to supply it.
NX_DEFINE_CLASS(TReceiverEvent, NX_PROP_RW(Reported, Reported, SetReported),
                NX_PROP_RW(ReportCID, ReportCID, SetReportCID), NX_PROP_RO(Changed, Changed),
                NX_PROP(Category), NX_PROP(Visible), NX_PROP(Editable))
NX_DEFINE_CLASS(TReceiverEventList)

namespace {

// A row with TextId 0 has a null Text and needs its own branch in InternalEventText. A new row
// also needs its id covered in InternalEventOrigin, which does not consult this table.
struct TInternalEventRow {
  int32_t ID;
  TEventCategory Category;
  int32_t TextId;  // 0: a text made of others (4119, 4120)
  const char* Text;
  int32_t SourceTextId;  // 0: the program's own name, not translated
  const char* Source;
};

// The built-in definitions, in list order.
constexpr TInternalEventRow kInternalEvents[] = {
    {1, ecReceiver, 182, "Link lost", 175, "GPRS Modem"},
    {2, ecReceiver, 183, "Link restored", 175, "GPRS Modem"},
    {3, ecReceiver, 182, "Link lost", 176, "Automation Software"},
    {4, ecReceiver, 183, "Link restored", 176, "Automation Software"},
    {4101, ecReceiver, 184, "Accounts backup", 76, "Backup"},
    {4102, ecReceiver, 185, "Accounts restored from backup", 76, "Backup"},
    {4103, ecReceiver, 186, "Events backup", 76, "Backup"},
    {4104, ecReceiver, 187, "Events restored from backup", 76, "Backup"},
    {4105, ecReceiver, 188, "Login", 177, "Operator"},
    {4106, ecReceiver, 189, "Logout", 177, "Operator"},
    {8, ecReceiver, 190, "Enabled", 178, "IP Reporting"},
    {9, ecReceiver, 191, "Disabled", 178, "IP Reporting"},
    {10, ecReceiver, 190, "Enabled", 179, "SMS Reporting"},
    {11, ecReceiver, 191, "Disabled", 179, "SMS Reporting"},
    {12, ecReceiver, 182, "Link lost", 180, "WAN Communication"},
    {13, ecReceiver, 183, "Link restored", 180, "WAN Communication"},
    {6, ecAccount, 1854, "Account link lost", 181, "Account"},
    {5, ecAccount, 1853, "Account link restored", 181, "Account"},
    {4097, ecAccount, 397, "Account Registered", 181, "Account"},
    {4136, ecAccount, 2141, "Account Imported", 181, "Account"},
    {4134, ecAccount, 1848, "Module Registered", 181, "Account"},
    {4099, ecAccount, 398, "Account Deleted", 181, "Account"},
    {4100, ecAccount, 399, "Account Restored", 181, "Account"},
    {4132, ecAccount, 1849, "Module Deleted", 181, "Account"},
    {4133, ecAccount, 1850, "Module Restored", 181, "Account"},
    {16, ecAccount, 1822, "Module link restored", 181, "Account"},
    {17, ecAccount, 1821, "Module link lost", 181, "Account"},
    {4135, ecAccount, 1827, "Alarm with Video Verification", 181, "Account"},
    {4107, ecReceiver, 992, "Connect to Panel", 177, "Operator"},
    {4108, ecReceiver, 993, "Disconnect Panel", 177, "Operator"},
    {4109, ecReceiver, 994, "Arm Area", 177, "Operator"},
    {4110, ecReceiver, 995, "Disarm Area", 177, "Operator"},
    {4167, ecReceiver, 2235, "Disarm Delay", 177, "Operator"},
    {4111, ecReceiver, 996, "Bypass Zone", 177, "Operator"},
    {4112, ecReceiver, 997, "Clear Bypass Zone", 177, "Operator"},
    {4113, ecReceiver, 998, "Activate PGM", 177, "Operator"},
    {4114, ecReceiver, 999, "Deactivate PGM", 177, "Operator"},
    {4121, ecReceiver, 1553, "Lock Door", 177, "Operator"},
    {4128, ecReceiver, 1554, "Unlock Door (steady)", 177, "Operator"},
    {4129, ecReceiver, 1555, "Unlock Door (timed)", 177, "Operator"},
    {4130, ecReceiver, 1556, "Enable Door", 177, "Operator"},
    {4131, ecReceiver, 1557, "Disable Door", 177, "Operator"},
    {4118, ecReceiver, 1003, "Update Panel Time", 177, "Operator"},
    {4115, ecReceiver, 1000, "Settings Changed", 177, "Operator"},
    {4116, ecReceiver, 1001, "Operator Disabled", 0, "HRVS7"},
    {4117, ecReceiver, 1002, "Operator Enabled", 0, "HRVS7"},
    {4119, ecReceiver, 0, nullptr, 177, "Operator"},
    {4120, ecReceiver, 0, nullptr, 177, "Operator"},
    {4137, ecReceiver, 2185, "Add Panel User", 177, "Operator"},
    {4144, ecReceiver, 2186, "Modify Panel User", 177, "Operator"},
    {4145, ecReceiver, 2187, "Delete Panel User", 177, "Operator"},
    {4146, ecReceiver, 2188, "Add Receiver Operator", 177, "Operator"},
    {4147, ecReceiver, 2189, "Modify Receiver Operator", 177, "Operator"},
    {4148, ecReceiver, 2190, "Delete Receiver Operator", 177, "Operator"},
    {4149, ecReceiver, 2191, "Enable Receiver Operator", 177, "Operator"},
    {4150, ecReceiver, 2192, "Disable Receiver Operator", 177, "Operator"},
    {4151, ecReceiver, 2193, "Reset Receiver Settings", 177, "Operator"},
    {4152, ecReceiver, 2194, "Add Polling Profile", 177, "Operator"},
    {4153, ecReceiver, 2195, "Modify Polling Profile", 177, "Operator"},
    {4160, ecReceiver, 2196, "Delete Polling Profile", 177, "Operator"},
    {4161, ecReceiver, 2197, "Update Account Polling Status", 177, "Operator"},
    {4162, ecReceiver, 2198, "Modify Account settings", 177, "Operator"},
    {4163, ecReceiver, 2199, "Delete Account", 177, "Operator"},
    {4164, ecReceiver, 2200, "Purge Account", 177, "Operator"},
    {4165, ecReceiver, 2201, "Restore Account", 177, "Operator"},
    {4166, ecReceiver, 2202, "Backup Account", 177, "Operator"},
};

const TInternalEventRow* FindRow(int32_t id) {
  // A linear search, because the rows stand in list order and not by id: 6 comes before 5, and 8
  // follows 4106. The result points into the constant table, so it stays valid and must not be
  // freed.
  const auto found = std::find_if(std::begin(kInternalEvents), std::end(kInternalEvents),
                                  [id](const TInternalEventRow& row) { return row.ID == id; });
  return found == std::end(kInternalEvents) ? nullptr : found;
}

// Both ends belong to the range: with 4105 and 4121, the id 4121 is inside and 4122 is not.
bool InRange(int32_t id, int32_t first, int32_t last) { return id >= first && id <= last; }

}  // namespace

// ---- TReceiverEvent ------------------------------------------------------------------------

void TReceiverEvent::SetReported(bool Value) {
  // An equal value returns early, so writing back the current setting does not mark the
  // definition. The mark is not undone by restoring the old value: false to true to false still
  // leaves Changed true until SetChanged(false).
  if (Value == FReported) return;
  FReported = Value;
  FChanged = true;
}

void TReceiverEvent::SetReportCID(const std::string& Value) {
  if (Value == FReportCID) return;
  FReportCID = Value;
  FChanged = true;
}

void TReceiverEvent::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TReceiverEvent>()) {
    netmsg::TPSPersistent::Assign(Source);
    return;
  }
  // The fields are copied directly and not through the setters, so the target's own Changed mark
  // stays as it was, whatever the source's mark says.
  const auto& source = static_cast<const TReceiverEvent&>(Source);
  ID = source.ID;
  FReported = source.FReported;
  FReportCID = source.FReportCID;
  Category = source.Category;
  Visible = source.Visible;
  Editable = source.Editable;
}

// Expects the stream signature to be consumed already. It checks the class name before any
// property, but used alone it can leave the object partly filled when a later property fails.
void TReceiverEvent::Read_Data(netmsg::TPSReader& Reader) { ReadReceiverObjectProperties(Reader, *this); }

// Reads the stream twice, first into a scratch object and then into this one. On failure the
// stream goes back to where it stood.
void TReceiverEvent::LoadFromStream(foundation::TStream& Stream) { LoadObjectStream(*this, Stream); }

// ---- TReceiverEventList ----------------------------------------------------------------------

TReceiverEvent* TReceiverEventList::GetItem(int Index) const {
  // The cast is unchecked, so the list may hold only TReceiverEvent objects or objects of classes
  // derived from it.
  return static_cast<TReceiverEvent*>(netmsg::TPersistentObjectList::GetItem(Index));
}

void TReceiverEventList::SetItem(int Index, std::unique_ptr<TReceiverEvent> Item) {
  netmsg::TPersistentObjectList::SetItem(Index, std::move(Item));
}

// The list keeps ownership of the result, so the pointer must not be used after the item is
// removed or the list is cleared or reloaded.
TReceiverEvent* TReceiverEventList::GetReceiverEvent(int32_t ID) const {
  for (int i = 0; i < Count(); ++i)
    if (TReceiverEvent* item = GetItem(i); item != nullptr && item->ID == ID) return item;
  return nullptr;
}

void TReceiverEventList::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TReceiverEventList>()) {
    netmsg::TPersistentObjectList::Assign(Source);
    return;
  }
  const auto& source = static_cast<const TReceiverEventList&>(Source);
  // Without this test, assigning a list to itself would clear the very items about to be copied.
  if (&source == this) return;
  Clear();
  for (int i = 0; i < source.Count(); ++i) {
    const TReceiverEvent* item = source.GetItem(i);
    // Each copy starts with a fresh Changed mark, and Assign does not carry the source's mark
    // over, so a copied list begins unmarked even when the source has edits.
    std::unique_ptr<netmsg::TPersistent> copy = item->ClassInfo().CreateInstance();
    copy->Assign(*item);
    Add(std::move(copy));
  }
}

void TReceiverEventList::Assign(const TReceiverEventList* Source) {
  // A null source leaves the present items in place; it does not empty the list.
  if (Source != nullptr) Assign(static_cast<const netmsg::TPersistent&>(*Source));
}

bool TReceiverEventList::GetItemChanged() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Changed()) return true;
  return false;
}

// ---- Definitions and texts ------------------------------------------------------------------

void AddReceiverEventDefinition(TReceiverEventList& List, int32_t ID, TEventCategory Category,
                                const std::string& ReportCode, bool Visible, bool Editable,
                                bool Reported) {
  auto definition = std::make_unique<TReceiverEvent>();
  definition->ID = ID;
  // The setters compare with a new definition's defaults, not reported and "000". A definition
  // that differs from either starts out marked changed.
  definition->SetReported(Reported);
  definition->SetReportCID(ReportCode);
  definition->Category = Category;
  definition->Visible = Visible;
  definition->Editable = Editable;
  List.Add(std::move(definition));
}

void LoadDefaultReceiverEvents(TReceiverEventList& List) {
  List.Clear();
  for (const TInternalEventRow& row : kInternalEvents) {
    // Module link restored and lost are always forwarded, with code 350.
    const bool supervision = row.ID == 16 || row.ID == 17;
    // Rows 16 and 17 get Reported true, "350" and Editable false; the other rows get false, "000"
    // and true. As 16 and 17 differ from the defaults, they come out marked, and GetItemChanged
    // returns true straight after this load.
    AddReceiverEventDefinition(List, row.ID, row.Category, supervision ? "350" : "000", true,
                               !supervision, supervision);
  }
}

std::string InternalEventText(int32_t ID) {
  using foundation::TranslateConst;
  const TInternalEventRow* row = FindRow(ID);
  if (row == nullptr) return {};
  // These two kinds must be handled before the last line, since their rows hold no text to
  // translate. They reuse the text ids of 4105 and 4106; in English 4119 reads "Remote Login".
  if (ID == 4119) return TranslateConst(1469, "Remote") + " " + TranslateConst(188, "Login");
  if (ID == 4120) return TranslateConst(1469, "Remote") + " " + TranslateConst(189, "Logout");
  return TranslateConst(row->TextId, row->Text);
}

std::string InternalEventSourceText(int32_t ID) {
  const TInternalEventRow* row = FindRow(ID);
  if (row == nullptr) return {};
  if (row->SourceTextId == 0) return row->Source;
  return foundation::TranslateConst(row->SourceTextId, row->Source);
}

std::string InternalEventOrigin(int32_t ID, const std::string& OperatorName,
                                const std::string& AccountNo) {
  // The id decides, not the category: 4101 is an ecReceiver kind yet yields the account number.
  // The two groups do not overlap, so their order does not matter. Ids in the gaps, such as 7 or
  // 4122, yield an empty string.
  if (InRange(ID, 4105, 4121) || InRange(ID, 4128, 4131) || ID == 4137 ||
      InRange(ID, 4144, 4153) || InRange(ID, 4160, 4167))
    return OperatorName;
  if (InRange(ID, 1, 6) || InRange(ID, 8, 13) || ID == 16 || ID == 17 || ID == 4097 ||
      InRange(ID, 4099, 4104) || InRange(ID, 4132, 4136))
    return AccountNo;
  return {};
}

}  // namespace receiver
