/*
 * Keeps the open panel tables in a list and turns stored rows into display records. A lookup
 * derives the table name from the panel's GUID, searches the list, and creates and lists the table
 * on a miss. The list owns the tables, while FCurrent only points into it. FillPanelEventRecord
 * loads the row's code pages into the shared CodePages before it decodes the row's byte columns,
 * so each fill replaces the pages of the one before.
 */
#include "receiver/datamodule/panel_event_tables.h"

#include <exception>

#include "comm/events/job_id.h"
#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "foundation/string_manager.h"
#include "receiver/database/database_schema.h"
#include "receiver/datamodule/panel_event_details.h"

namespace receiver {

namespace {

void LogPanelTables(const std::string& line) { foundation::DebugOutput("Panel events: " + line); }

// Features whose third data column is shown behind the translated word "Card"; their second column
// is not shown.
bool IsCardFeature(int32_t feature) { return feature == 19 || feature == 110 || feature == 116 || feature == 117; }

// Features that fall back to the third data column when the earlier rules gave no text.
bool ShowsData3(int32_t feature) { return (feature >= 20 && feature <= 24) || feature == 33 || feature == 34; }

}  // namespace

TPanelEventTables::TPanelEventTables(TConnection Connection) : FConnection(std::move(Connection)) {}

std::unique_ptr<TPanelEventTable> TPanelEventTables::CreatePanelEventTable(const platform::Guid& PanelGUID,
                                                                           const std::string& sName) {
  TSQLiteConnection* db = FConnection ? FConnection() : nullptr;
  if (db == nullptr) return nullptr;
  // A standard exception from here on becomes a logged line and a null result, so callers test the
  // pointer.
  try {
    const foundation::AnsiString purged = foundation::StringManager.PurgeType(
        foundation::AnsiString(sName), foundation::cfPunct | foundation::cfDelim | foundation::cfControl);
    auto table = std::make_unique<TPanelEventTable>(*db, PanelGUID,
                                                    "E_" + std::to_string(comm::NewJobID()) + "_" + purged.str());
    table->Create();
    return table;
  } catch (const std::exception& e) {
    LogPanelTables("the table of panel " + platform::GuidToString(PanelGUID) + " cannot be had: " + e.what());
    return nullptr;
  }
}

TPanelEventTable* TPanelEventTables::GetPanelEventTable(const platform::Guid& PanelGUID, const std::string& sName) {
  // The name depends on the GUID alone, so sName matters only when the table is made: a later call
  // with another sName gets the table already open.
  const std::string name = PanelEventTableName(PanelGUID);
  TPanelEventTable* found = nullptr;
  for (const auto& table : FEventTableList)
    if (table->TableName() == name) found = table.get();
  if (found) return found;
  std::unique_ptr<TPanelEventTable> created = CreatePanelEventTable(PanelGUID, sName);
  // A failure is not listed, so the next call tries again.
  if (!created) return nullptr;
  FEventTableList.push_back(std::move(created));
  // The list holds unique_ptr, so this raw pointer survives growth of the vector; it is valid
  // until the table is closed or the list cleared.
  return FEventTableList.back().get();
}

TPanelEventTable* TPanelEventTables::GetPanelEventTable(std::string_view GuidText, const std::string& sName) {
  const std::optional<platform::Guid> guid = ParsePanelGUID(GuidText);
  return guid ? GetPanelEventTable(*guid, sName) : nullptr;
}

bool TPanelEventTables::ClosePanelEventTable(const std::string& TableName) {
  bool closed = false;
  for (auto it = FEventTableList.begin(); it != FEventTableList.end();) {
    if ((*it)->TableName() == TableName) {
      // Must come before the erase, which frees the table, or CurrentTable() would return a
      // dangling pointer.
      if (FCurrent == it->get()) FCurrent = nullptr;
      it = FEventTableList.erase(it);
      closed = true;
    } else {
      ++it;
    }
  }
  return closed;
}

void TPanelEventTables::Clear() {
  FCurrent = nullptr;
  FEventTableList.clear();
}

void TPanelEventTables::GetTablePanelEventsName(const platform::Guid* PanelGUID) {
  if (PanelGUID == nullptr) return;
  TPanelEventTable* table = GetPanelEventTable(*PanelGUID);
  // When the table cannot be had, the table shown before stays current.
  if (table == nullptr || table == FCurrent) return;
  FCurrent = table;
}

void TPanelEventTables::FillPanelEventRecord(const TPanelEventRow& Row, TEventRec* pEvent,
                                             const foundation::TCharsetMap& LCDCharsetMap, uint16_t LCDCodePage) {
  if (pEvent == nullptr) return;
  CodePages.ExtraData = Row.EventExtra;
  CodePages.FromExtraData();
  // EventData1 and EventData4 of code page 0 are keypad LCD bytes; any other column of code
  // page 0 is in the language code page.
  const auto decoded = [&](int n) {
    // n counts from 1 like the column names and the arrays from 0: decoded(4) reads EventData[3]
    // with DataCodePage[3].
    const foundation::AnsiString& bytes = Row.EventData[n - 1];
    const uint16_t page = CodePages.DataCodePage[n - 1];
    if (page != 0) return foundation::AnsiToUnicodeCP(bytes, page);
    if (n == 1 || n == 4) return foundation::LcdBytesToText(bytes, LCDCharsetMap, LCDCodePage, true);
    return foundation::AnsiToUnicodeCP(bytes, LanguageCodePage());
  };
  const int32_t group = Row.EventGroup.value_or(-1);
  const int32_t feature = Row.EventFeature.value_or(-1);
  pEvent->ID = static_cast<int32_t>(Row.EventID);
  pEvent->DateTime = Row.EventPanelTime;
  pEvent->TimeOffset = Row.EventPanelTime;
  // DateTime gets the offset added, while TimeOffset keeps the panel time as stored. The offset is
  // in seconds and the time in days: 3600 / 86400.0 adds 1/24 day, one hour.
  if (Row.EventTimeOffset) pEvent->DateTime = Row.EventPanelTime + *Row.EventTimeOffset / 86400.0;
  pEvent->Name = decoded(1);
  // A zero number here, or a missing EventType1 below, leaves the fields as the caller's record
  // had them.
  if (Row.EventTypeNumber1 != 0) {
    pEvent->Type1 = std::to_string(Row.EventTypeNumber1);
    pEvent->Type1Constant = Row.EventTypeNumber1;
  }
  if (Row.EventType1) {
    pEvent->Details1 = EventKindToText(*Row.EventType1, false);
    pEvent->Details1Constant = *Row.EventType1;
  }
  pEvent->Details2 = foundation::AnsiToUnicodeCP(Row.EventSerialNo, LanguageCodePage());
  pEvent->Type3 = Row.EventName;
  std::string details3;
  // Without a group or feature the kind text is shown even when the second column is empty; with
  // both, an empty second column suppresses it. So feature 21 with an empty second column leaves
  // details3 empty here and takes the third column below.
  if (group == -1 || feature == -1) {
    if (Row.EventType2) details3 = EventKindToText(*Row.EventType2, true) + decoded(2);
  } else if (IsCardFeature(feature)) {
    // A blank column gives no text at all, rather than "Card: " with nothing after it.
    if (!foundation::TrimBlanks(Row.EventData[2].view()).empty())
      details3 = foundation::TranslateConst(973, "Card") + ": " + decoded(3);
  } else if (Row.EventType2 && !Row.EventData[1].empty()) {
    details3 = EventKindToText(*Row.EventType2, true) + decoded(2);
  }
  if (details3.empty() && ShowsData3(feature)) details3 = decoded(3);
  pEvent->Details3 = details3;
  pEvent->UserLabel = decoded(4);
  pEvent->FirstName = decoded(5);
  pEvent->LastName = decoded(6);
  pEvent->EvBuffered = Row.EventBuffered;
  pEvent->EvSequence = static_cast<int64_t>(Row.EventNameID);
  pEvent->EvGUID = Row.EventGUID;
}

std::string FormatDateTimeEx(platform::DateTime DT) {
  const foundation::TFormatSettings& settings = foundation::FormatSettings();
  return foundation::FormatDateTime(settings.ShortDateFormat + "  " + settings.LongTimeFormat, DT, settings);
}

}  // namespace receiver
