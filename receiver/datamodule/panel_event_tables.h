// The panel-event tables of the data module: one table per panel in the receiver database,
// named from the panel's GUID, kept open in a list from the first use until the stop; the
// table of the panel shown to the operator; the row read back into the display record of
// the panel-event window; and the date-time text of that window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/keypad_charsets.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "receiver/database/panel_event_rows.h"
#include "receiver/eventtexts/panel_event_record.h"

namespace receiver {

// One open panel table: its rows and the name the data module gave the object.
class TPanelEventTable : public TPanelEventRows {
 public:
  TPanelEventTable(TSQLiteConnection& Db, const platform::Guid& PanelGUID, std::string ComponentName)
      : TPanelEventRows(Db, PanelGUID), FComponentName(std::move(ComponentName)) {}
  // "E_" + a new job id + "_" + the caller's name without punctuation, delimiters and
  // control characters.
  const std::string& ComponentName() const { return FComponentName; }

 private:
  std::string FComponentName;
};

class TPanelEventTables {
 public:
  // The open database connection, or null while none is open.
  using TConnection = std::function<TSQLiteConnection*()>;
  explicit TPanelEventTables(TConnection Connection);

  // The open table of the panel, made and listed on first use (an existing table is opened,
  // not recreated); null when it cannot be had (no database, a failing create).
  TPanelEventTable* GetPanelEventTable(const platform::Guid& PanelGUID, const std::string& sName = "");
  // The same from a GUID text with braces; null for any other text, which reaches no SQL.
  TPanelEventTable* GetPanelEventTable(std::string_view GuidText, const std::string& sName = "");
  // A new table object of the panel (its table made when missing); null on failure.
  std::unique_ptr<TPanelEventTable> CreatePanelEventTable(const platform::Guid& PanelGUID, const std::string& sName);
  // Closes and unlists the table of that name; false when it was not open.
  bool ClosePanelEventTable(const std::string& TableName);
  int Count() const { return static_cast<int>(FEventTableList.size()); }
  void Clear();

  // The panel shown to the operator: its table becomes the current one. Nothing for no panel,
  // a table that cannot be had, or the panel already shown.
  void GetTablePanelEventsName(const platform::Guid* PanelGUID);
  TPanelEventTable* CurrentTable() const { return FCurrent; }

  // The data module's code pages of the row being written or read.
  TEventCodePages CodePages;
  // Reads the row into the display record (nothing for a null record); the code pages of
  // EventExtra become the module's. LCD columns (code page 0) decode with the map.
  void FillPanelEventRecord(const TPanelEventRow& Row, TEventRec* pEvent, const foundation::TCharsetMap& LCDCharsetMap,
                            uint16_t LCDCodePage);

 private:
  TConnection FConnection;
  std::vector<std::unique_ptr<TPanelEventTable>> FEventTableList;
  TPanelEventTable* FCurrent = nullptr;
};

// The date-time text of the panel-event and monitoring windows: the short date, two spaces
// and the long time of the program's format settings.
std::string FormatDateTimeEx(platform::DateTime DT);

}  // namespace receiver
