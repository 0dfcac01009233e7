// The rows of one panel's event table ("PanelEvents_{GUID}"): the row object, its code pages
// and the table's writes and reads. The table name is made only from a parsed GUID and is
// always a quoted identifier; every value and every read condition is a bound parameter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ansi_text.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "receiver/database/sqlite_connection.h"

namespace receiver {

// The code pages of a row's texts: EventName, then EventData1 ... EventData6, packed into
// the 16 bytes of EventExtra as seven 16-bit values, low byte first, then two bytes that
// keep their value. Code page 0 marks raw keypad LCD bytes.
struct TEventCodePages {
  static constexpr int kCount = 7;
  std::array<uint8_t, 16> ExtraData{};
  uint16_t NameCodePage = 0;
  std::array<uint16_t, 6> DataCodePage{};  // EventData1 ... EventData6

  // Zeroes the block and sets every code page to CodePage.
  void Reset(uint16_t CodePage);
  // Bytes 0 to 13 from the code pages; bytes 14 and 15 stay.
  void ToExtraData();
  // The code pages from bytes 0 to 13.
  void FromExtraData();
};

// One row. Optional columns are NULL when empty; single-byte texts hold their code-page bytes.
struct TPanelEventRow {
  // Column sizes: a longer value is cut to its size when written.
  static constexpr size_t kNameSize = 250;  // characters
  static constexpr std::array<size_t, 6> kDataSize = {125, 125, 75, 65, 65, 65};
  static constexpr size_t kGUIDSize = 50, kLabelSize = 65, kLocationSize = 65, kSerialNoSize = 10;

  int64_t EventID = 0;  // given by the insert
  int32_t FK_PanelItemNo = 0;
  int32_t AccountNo = 0;
  platform::DateTime EventPanelTime = 0;
  platform::DateTime EventPCTime = 0;
  std::optional<int32_t> EventGroup, EventFeature, EventType, EventType1, EventType2, EventType3, EventType4;
  int32_t EventNameID = 0;
  std::string EventName;  // UTF-8
  std::array<foundation::AnsiString, 6> EventData;  // EventData1 ... EventData6
  int32_t EventStatus = 0;
  int32_t EventSource = 0;
  bool EventBuffered = false;
  std::array<uint8_t, 16> EventExtra{};
  std::string EventGUID;
  platform::DateTime EventTime = 0;
  int32_t EventTypeNumber1 = 0, EventTypeNumber2 = 0, EventTypeNumber3 = 0;
  int32_t EventBank = 0, EventReportTime = 0;
  std::array<uint8_t, 7> EventReportedTo{};
  int32_t EventSpecialOptions = 0;
  foundation::AnsiString EventLabel, EventLocation, EventSerialNo;
  std::string EventRawData;  // bytes
  std::optional<platform::Guid> EventsGUID;
  std::optional<int32_t> EventTimeOffset;  // seconds
  platform::DateTime EventDateTimeDisplayed = 0;
};

// The sort orders of a panel's events (each has its index, read either way).
enum class TPanelEventOrder { EventID, EventType, EventType1, EventType2, EventType3, EventType4, EventPanelTime };

// What a window shows of a panel's events: each set condition narrows the rows.
struct TPanelEventFilter {
  std::optional<int32_t> EventGroup, EventFeature;
  std::optional<platform::DateTime> PanelTimeFrom, PanelTimeTo;  // inclusive
  std::optional<bool> EventBuffered;
  std::vector<int32_t> EventBanks;      // any of these banks; empty: every bank
  std::optional<int32_t> EventStatus;   // 0 shown, 1 deleted by the operator
  std::optional<int64_t> BelowEventID;  // EventID less than this (the next page of a walk)
  TPanelEventOrder Order = TPanelEventOrder::EventID;
  bool Descending = true;
  int64_t Limit = -1;  // -1: all rows
  bool operator==(const TPanelEventFilter&) const = default;
};

// The panel GUID of a GUID text with braces; nothing for any other text.
std::optional<platform::Guid> ParsePanelGUID(std::string_view Text);

// One panel's table on an open connection. The table is made (with its indexes) when
// Create is called and it is missing; an existing table is opened as it is, after the
// columns it lacks are added.
class TPanelEventRows {
 public:
  TPanelEventRows(TSQLiteConnection& Db, const platform::Guid& PanelGUID);
  const platform::Guid& PanelGUID() const { return FPanelGUID; }
  const std::string& TableName() const { return FTableName; }
  TSQLiteConnection& Connection() const { return FDb; }

  // Creates or upgrades the table; raises on failure.
  void Create();
  bool Exists() const;

  // Inserts the row (values cut to their sizes) and returns its EventID, which the row takes.
  int64_t Insert(TPanelEventRow& Row);
  std::optional<TPanelEventRow> Read(int64_t EventID) const;
  std::vector<TPanelEventRow> Select(const TPanelEventFilter& Filter) const;
  int64_t Count() const;
  // The rows the filter's conditions let through (its order and limit do not count).
  int64_t Count(const TPanelEventFilter& Filter) const;
  // EventStatus 1 on the rows with these ids, in one transaction; a failure rolls every row
  // back and raises. The number of rows changed (an id without a row changes none).
  int64_t MarkDeleted(const std::vector<int64_t>& EventIDs);
  // Removes the rows with these ids in one transaction, as MarkDeleted.
  int64_t DeleteRows(const std::vector<int64_t>& EventIDs);

 private:
  int64_t ChangeRows(const std::string& Sql, const std::vector<int64_t>& EventIDs);

  TSQLiteConnection& FDb;
  platform::Guid FPanelGUID;
  std::string FTableName;
};

}  // namespace receiver
