/*
 * Writes, reads, counts and removes the event rows of one panel's SQLite table. One column list
 * fixes the order for both directions: Insert binds its parameters along it and ReadPanelEventRow
 * takes its result columns along it, so a new column has to be added to the list and to both
 * functions at the same position. Select and the filtered Count build their conditions with
 * FilterWhere and bind the values with BindFilter, which share a fixed numbering of parameters.
 * MarkDeleted and DeleteRows differ in their SQL alone and run through ChangeRows in one
 * transaction.
 */
#include "receiver/database/panel_event_rows.h"

#include <algorithm>
#include <iterator>

#include "platform/text_utf16.h"
#include "receiver/database/database_schema.h"

namespace receiver {

namespace {

// The columns in the order the insert binds and the reads take them (EventID first).
constexpr const char* kPanelEventColumns[] = {
    "EventID", "FK_PanelItemNo", "AccountNo", "EventPanelTime", "EventPCTime", "EventGroup", "EventFeature",
    "EventType", "EventType1", "EventType2", "EventType3", "EventType4", "EventNameID", "EventName", "EventData1",
    "EventData2", "EventData3", "EventData4", "EventData5", "EventData6", "EventStatus", "EventSource",
    "EventBuffered", "EventExtra", "EventGUID", "EventTime", "EventTypeNumber1", "EventTypeNumber2",
    "EventTypeNumber3", "EventBank", "EventReportTime", "EventReportedTo", "EventSpecialOptions", "EventLabel",
    "EventLocation", "EventSerialNo", "EventRawData", "EventsGUID", "EventTimeOffset", "EventDateTimeDisplayed",
};
constexpr int kColumnCount = static_cast<int>(std::size(kPanelEventColumns));

// Called with 0 for the reads, which need EventID, and with 1 for the insert, which leaves EventID
// out so that SQLite assigns it.
std::string PanelColumnList(int first) {
  std::string list;
  for (int i = first; i < kColumnCount; ++i) {
    if (i > first) list += ", ";
    list += QuoteIdentifier(kPanelEventColumns[i]);
  }
  return list;
}

// The result is a view into the caller's bytes, not a copy, so those bytes must outlive it.
std::string_view CutBytes(std::string_view bytes, size_t size) { return bytes.substr(0, std::min(bytes.size(), size)); }

// A wide-string column's size counts UTF-16 units; a pair is never split.
std::string CutWide(const std::string& utf8, size_t size) {
  // The text is counted in UTF-16, since its UTF-8 length says little about the column's size. A
  // text that fits is returned as it came, without a trip back through the conversion.
  std::u16string wide = platform::Utf8ToUtf16(utf8);
  if (wide.size() <= size) return utf8;
  size_t keep = size;
  // With size 250, a high surrogate at index 249 has its low half at index 250, which would be cut
  // off; keep then drops to 249 and the whole pair goes.
  if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
  wide.resize(keep);
  return platform::Utf16ToUtf8(wide);
}

// An empty optional is stored as NULL, so that it stays distinct from a stored 0; ColumnOptional
// is the reverse.
void BindOptionalInt(TSQLiteStatement& s, int index, const std::optional<int32_t>& value) {
  if (value)
    s.Bind(index, static_cast<int64_t>(*value));
  else
    s.BindNull(index);
}

// Views the array's own bytes, so the array must outlive the view. The length is N, zero bytes
// included.
template <size_t N>
std::string_view BlobOf(const std::array<uint8_t, N>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), N);
}

// Accepts a blob of another length without an error: a longer one is cut, a shorter one is padded
// with zeroes. A 5-byte blob read into the 7 bytes of EventReportedTo leaves bytes 5 and 6 at
// zero, and an empty one clears the target.
template <size_t N>
void ReadFixedBytes(std::string_view blob, std::array<uint8_t, N>& target) {
  target.fill(0);
  std::copy_n(blob.begin(), std::min(blob.size(), N), target.begin());
}

std::optional<int32_t> ColumnOptional(const TSQLiteStatement& s, int column) {
  if (s.IsNull(column)) return std::nullopt;
  return static_cast<int32_t>(s.Int(column));
}

int32_t ColumnInt(const TSQLiteStatement& s, int column) { return static_cast<int32_t>(s.Int(column)); }

// Read as a blob, as Insert binds it, because the bytes are in the row's code page and not in
// UTF-8.
foundation::AnsiString ColumnAnsi(const TSQLiteStatement& s, int column) {
  return foundation::AnsiString(s.Blob(column));
}

// The result columns must be those of PanelColumnList(0). The counter c moves by one for each
// column, so a read left out or added here shifts the fields after it.
TPanelEventRow ReadPanelEventRow(const TSQLiteStatement& s) {
  TPanelEventRow row;
  int c = 0;
  row.EventID = s.Int(c++);
  row.FK_PanelItemNo = ColumnInt(s, c++);
  row.AccountNo = ColumnInt(s, c++);
  row.EventPanelTime = s.Real(c++);
  row.EventPCTime = s.Real(c++);
  // Columns 5 to 11; the order of the pointers is the order of the columns, and Insert has the
  // same list.
  for (std::optional<int32_t>* field : {&row.EventGroup, &row.EventFeature, &row.EventType, &row.EventType1,
                                        &row.EventType2, &row.EventType3, &row.EventType4})
    *field = ColumnOptional(s, c++);
  row.EventNameID = ColumnInt(s, c++);
  row.EventName = s.Text(c++);
  for (foundation::AnsiString& data : row.EventData) data = ColumnAnsi(s, c++);
  row.EventStatus = ColumnInt(s, c++);
  row.EventSource = ColumnInt(s, c++);
  row.EventBuffered = s.Int(c++) != 0;
  ReadFixedBytes(s.Blob(c++), row.EventExtra);
  row.EventGUID = s.Text(c++);
  row.EventTime = s.Real(c++);
  row.EventTypeNumber1 = ColumnInt(s, c++);
  row.EventTypeNumber2 = ColumnInt(s, c++);
  row.EventTypeNumber3 = ColumnInt(s, c++);
  row.EventBank = ColumnInt(s, c++);
  row.EventReportTime = ColumnInt(s, c++);
  ReadFixedBytes(s.Blob(c++), row.EventReportedTo);
  row.EventSpecialOptions = ColumnInt(s, c++);
  row.EventLabel = ColumnAnsi(s, c++);
  row.EventLocation = ColumnAnsi(s, c++);
  row.EventSerialNo = ColumnAnsi(s, c++);
  row.EventRawData = std::string(s.Blob(c++));
  // The column is looked at twice, so c moves on in a step of its own. A text that is no GUID
  // leaves the field empty, as NULL does.
  if (!s.IsNull(c)) row.EventsGUID = platform::StringToGuid(s.Text(c));
  ++c;
  row.EventTimeOffset = ColumnOptional(s, c++);
  row.EventDateTimeDisplayed = s.Real(c++);
  return row;
}

// Numbers 1 to 8 belong to the single conditions and to Select's limit; the banks, whose count
// varies, take the numbers from 9 on.
constexpr size_t kFirstBankParameter = 9;

// The sort column cannot be a bound parameter in SQL, so it is picked from these fixed names; a
// value outside the enumeration falls back to EventID.
const char* PanelOrderColumn(TPanelEventOrder order) {
  switch (order) {
    case TPanelEventOrder::EventType: return "EventType";
    case TPanelEventOrder::EventType1: return "EventType1";
    case TPanelEventOrder::EventType2: return "EventType2";
    case TPanelEventOrder::EventType3: return "EventType3";
    case TPanelEventOrder::EventType4: return "EventType4";
    case TPanelEventOrder::EventPanelTime: return "EventPanelTime";
    case TPanelEventOrder::EventID: break;
  }
  return "EventID";
}

// The conditions of a filter; their texts are fixed here, their values bound by BindFilter.
std::string FilterWhere(const TPanelEventFilter& Filter) {
  std::string where;
  const auto add = [&where](const std::string& condition) {
    where += (where.empty() ? " WHERE " : " AND ") + condition;
  };
  // Each condition keeps its number whichever others are missing: a filter with EventStatus alone
  // gives " WHERE EventStatus = ?7". Number 6 is left out because Select uses it for its LIMIT.
  if (Filter.EventGroup) add("EventGroup = ?1");
  if (Filter.EventFeature) add("EventFeature = ?2");
  if (Filter.PanelTimeFrom) add("EventPanelTime >= ?3");
  if (Filter.PanelTimeTo) add("EventPanelTime <= ?4");
  if (Filter.EventBuffered) add("EventBuffered = ?5");
  if (Filter.EventStatus) add("EventStatus = ?7");
  if (Filter.BelowEventID) add("EventID < ?8");
  // Three banks give "EventBank IN (?9, ?10, ?11)". An empty list adds no condition, since an
  // empty IN list would match no row instead of every bank.
  if (!Filter.EventBanks.empty()) {
    std::string banks;
    for (size_t i = 0; i < Filter.EventBanks.size(); ++i)
      banks += (i > 0 ? ", ?" : "?") + std::to_string(kFirstBankParameter + i);
    add("EventBank IN (" + banks + ")");
  }
  return where;
}

// The tests mirror those of FilterWhere one for one, so a value is bound exactly when its
// parameter stands in the SQL. Both functions must be given the same filter, and a new condition
// belongs in both.
void BindFilter(TSQLiteStatement& s, const TPanelEventFilter& Filter) {
  if (Filter.EventGroup) s.Bind(1, static_cast<int64_t>(*Filter.EventGroup));
  if (Filter.EventFeature) s.Bind(2, static_cast<int64_t>(*Filter.EventFeature));
  if (Filter.PanelTimeFrom) s.Bind(3, *Filter.PanelTimeFrom);
  if (Filter.PanelTimeTo) s.Bind(4, *Filter.PanelTimeTo);
  if (Filter.EventBuffered) s.Bind(5, static_cast<int64_t>(*Filter.EventBuffered ? 1 : 0));
  if (Filter.EventStatus) s.Bind(7, static_cast<int64_t>(*Filter.EventStatus));
  if (Filter.BelowEventID) s.Bind(8, *Filter.BelowEventID);
  for (size_t i = 0; i < Filter.EventBanks.size(); ++i)
    s.Bind(static_cast<int>(kFirstBankParameter + i), static_cast<int64_t>(Filter.EventBanks[i]));
}

}  // namespace

// The bytes are zeroed here, not packed: ToExtraData has to follow before ExtraData carries
// CodePage.
void TEventCodePages::Reset(uint16_t CodePage) {
  ExtraData.fill(0);
  NameCodePage = CodePage;
  DataCodePage.fill(CodePage);
}

// Code page 1252 is 0x04E4 and is stored as the bytes E4 04. The name's page takes bytes 0 and 1,
// the page of EventData1 bytes 2 and 3, that of EventData6 bytes 12 and 13.
void TEventCodePages::ToExtraData() {
  for (int i = 0; i < kCount; ++i) {
    const uint16_t page = i == 0 ? NameCodePage : DataCodePage[i - 1];
    ExtraData[2 * i] = static_cast<uint8_t>(page & 0xFF);
    ExtraData[2 * i + 1] = static_cast<uint8_t>(page >> 8);
  }
}

void TEventCodePages::FromExtraData() {
  for (int i = 0; i < kCount; ++i) {
    // The reverse of ToExtraData: the bytes E4 04 give 0x04E4 again, whatever the byte order of
    // the machine.
    const uint16_t page = static_cast<uint16_t>(ExtraData[2 * i] | (ExtraData[2 * i + 1] << 8));
    (i == 0 ? NameCodePage : DataCodePage[i - 1]) = page;
  }
}

std::optional<platform::Guid> ParsePanelGUID(std::string_view Text) { return platform::StringToGuid(Text); }

// Keeps a reference to the connection, which must outlive this object. The database is not touched
// until a method is called.
TPanelEventRows::TPanelEventRows(TSQLiteConnection& Db, const platform::Guid& PanelGUID)
    : FDb(Db), FPanelGUID(PanelGUID), FTableName(PanelEventTableName(PanelGUID)) {}

// The upgrade comes first, so that the columns an existing table lacks are there when
// CreatePanelEventTable runs. Both share one transaction, so a failure does not leave the table
// half changed.
void TPanelEventRows::Create() {
  TSQLiteTransaction transaction(FDb);
  UpgradePanelEventTable(FDb, FPanelGUID);
  CreatePanelEventTable(FDb, FPanelGUID);
  transaction.Commit();
}

bool TPanelEventRows::Exists() const { return FDb.TableExists(FTableName); }

// The EventID the row comes with is ignored and replaced. Cutting applies to the bound values
// alone: the caller's row keeps its full texts and can therefore differ from what Read returns.
int64_t TPanelEventRows::Insert(TPanelEventRow& Row) {
  // The columns and parameters are the same for every table: built once, not per row.
  static const std::string kColumnsAndValues = [] {
    // The list starts at index 1, so 39 of the 40 columns are named with ?1 to ?39, and a
    // parameter's number equals its column's index in kPanelEventColumns.
    std::string text = " (" + PanelColumnList(1) + ") VALUES (";
    for (int i = 1; i < kColumnCount; ++i) text += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return text + ")";
  }();
  std::string sql = "INSERT INTO " + QuoteIdentifier(FTableName);
  sql += kColumnsAndValues;
  // The prepared statement is reused between inserts and SQLite keeps old bindings, so every
  // parameter is bound again, the empty ones with NULL; a skipped one would repeat the value of an
  // earlier row.
  TSQLiteStatement& s = FDb.PrepareCached(sql);
  int p = 1;
  s.Bind(p++, static_cast<int64_t>(Row.FK_PanelItemNo));
  s.Bind(p++, static_cast<int64_t>(Row.AccountNo));
  s.Bind(p++, Row.EventPanelTime);
  s.Bind(p++, Row.EventPCTime);
  for (const std::optional<int32_t>* field : {&Row.EventGroup, &Row.EventFeature, &Row.EventType, &Row.EventType1,
                                              &Row.EventType2, &Row.EventType3, &Row.EventType4})
    BindOptionalInt(s, p++, *field);
  s.Bind(p++, static_cast<int64_t>(Row.EventNameID));
  s.BindText(p++, CutWide(Row.EventName, TPanelEventRow::kNameSize));
  // Each text has its own limit: 100 bytes in EventData3 are cut to 75, while in EventData1 they
  // fit.
  for (size_t i = 0; i < Row.EventData.size(); ++i)
    s.BindBlob(p++, CutBytes(Row.EventData[i].view(), TPanelEventRow::kDataSize[i]));
  s.Bind(p++, static_cast<int64_t>(Row.EventStatus));
  s.Bind(p++, static_cast<int64_t>(Row.EventSource));
  s.Bind(p++, static_cast<int64_t>(Row.EventBuffered ? 1 : 0));
  s.BindBlob(p++, BlobOf(Row.EventExtra));
  s.BindText(p++, CutBytes(Row.EventGUID, TPanelEventRow::kGUIDSize));
  s.Bind(p++, Row.EventTime);
  for (int32_t value : {Row.EventTypeNumber1, Row.EventTypeNumber2, Row.EventTypeNumber3, Row.EventBank,
                        Row.EventReportTime})
    s.Bind(p++, static_cast<int64_t>(value));
  s.BindBlob(p++, BlobOf(Row.EventReportedTo));
  s.Bind(p++, static_cast<int64_t>(Row.EventSpecialOptions));
  s.BindBlob(p++, CutBytes(Row.EventLabel.view(), TPanelEventRow::kLabelSize));
  s.BindBlob(p++, CutBytes(Row.EventLocation.view(), TPanelEventRow::kLocationSize));
  s.BindBlob(p++, CutBytes(Row.EventSerialNo.view(), TPanelEventRow::kSerialNoSize));
  s.BindBlob(p++, Row.EventRawData);
  if (Row.EventsGUID)
    s.BindText(p++, platform::GuidToString(*Row.EventsGUID));
  else
    s.BindNull(p++);
  BindOptionalInt(s, p++, Row.EventTimeOffset);
  s.Bind(p++, Row.EventDateTimeDisplayed);
  s.Run();
  // Has to be read before another insert on this connection, as SQLite remembers just the last row
  // id.
  Row.EventID = FDb.LastInsertRowId();
  return Row.EventID;
}

// Looks at the id alone, so a row marked as deleted is returned too.
std::optional<TPanelEventRow> TPanelEventRows::Read(int64_t EventID) const {
  TSQLiteStatement s =
      FDb.Prepare("SELECT " + PanelColumnList(0) + " FROM " + QuoteIdentifier(FTableName) + " WHERE EventID = ?1");
  s.Bind(1, EventID);
  if (!s.Step()) return std::nullopt;
  return ReadPanelEventRow(s);
}

std::vector<TPanelEventRow> TPanelEventRows::Select(const TPanelEventFilter& Filter) const {
  const char* direction = Filter.Descending ? " DESC" : " ASC";
  // EventID as the second key, in the same direction, gives rows with equal sort values a fixed
  // order.
  const std::string order = std::string(" ORDER BY ") + QuoteIdentifier(PanelOrderColumn(Filter.Order)) + direction +
                            ", EventID" + direction;
  TSQLiteStatement s = FDb.Prepare("SELECT " + PanelColumnList(0) + " FROM " + QuoteIdentifier(FTableName) +
                                   FilterWhere(Filter) + order + " LIMIT ?6");
  BindFilter(s, Filter);
  // The LIMIT stands in the SQL whatever the filter holds, so it is bound without a test; SQLite
  // takes -1 as no limit.
  s.Bind(6, Filter.Limit);
  std::vector<TPanelEventRow> rows;
  while (s.Step()) rows.push_back(ReadPanelEventRow(s));
  return rows;
}

int64_t TPanelEventRows::Count() const {
  TSQLiteStatement s = FDb.Prepare("SELECT count(*) FROM " + QuoteIdentifier(FTableName));
  return s.Step() ? s.Int(0) : 0;
}

int64_t TPanelEventRows::Count(const TPanelEventFilter& Filter) const {
  TSQLiteStatement s = FDb.Prepare("SELECT count(*) FROM " + QuoteIdentifier(FTableName) + FilterWhere(Filter));
  BindFilter(s, Filter);
  return s.Step() ? s.Int(0) : 0;
}

int64_t TPanelEventRows::MarkDeleted(const std::vector<int64_t>& EventIDs) {
  return ChangeRows("UPDATE " + QuoteIdentifier(FTableName) + " SET EventStatus = 1 WHERE EventID = ?1", EventIDs);
}

int64_t TPanelEventRows::DeleteRows(const std::vector<int64_t>& EventIDs) {
  return ChangeRows("DELETE FROM " + QuoteIdentifier(FTableName) + " WHERE EventID = ?1", EventIDs);
}

// Sql must have the id as its single parameter ?1. An id given twice counts twice in MarkDeleted,
// because SQLite counts an update that changes nothing, but once in DeleteRows, where the second
// pass finds no row.
int64_t TPanelEventRows::ChangeRows(const std::string& Sql, const std::vector<int64_t>& EventIDs) {
  if (EventIDs.empty()) return 0;
  TSQLiteTransaction transaction(FDb);
  TSQLiteStatement s = FDb.Prepare(Sql);
  int64_t changed = 0;
  for (int64_t id : EventIDs) {
    // SQLite refuses new bindings on a statement still in progress, so it is reset before the next
    // id is bound.
    s.Reset();
    s.Bind(1, id);
    s.Run();
    changed += FDb.Changes();
  }
  transaction.Commit();
  return changed;
}

}  // namespace receiver
