/*
 * Keeps records in memory and presents them in a sorted or insertion order with one current
 * record. A bookmark is a record's fixed index in FRows, while FOrder lists the live bookmarks in
 * view order and FCurrent is a position in FOrder. Edit copies the current record into FBuffer,
 * SetFieldValue changes that copy, and Post stores it and sorts again through Rebuild, whereas
 * Cancel drops it. Changes reach observers through Notify, which only notes them while controls
 * are disabled, until EnableControls sends a summary.
 */
#include "controls/edits/mem_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace controls {

namespace {

// Each byte passes as unsigned char because std::tolower is undefined for negative values.
std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Text;
}

// Empty parts are dropped: "a;;b;" gives a and b, and an empty text gives an empty list.
std::vector<std::string> SplitNames(const std::string& Names) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= Names.size()) {
    const std::size_t end = Names.find(';', start);
    const std::string part = Names.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) out.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// -1, 0, 1; nulls first, texts optionally without regard to case.
int CompareValues(const TFieldValue& A, const TFieldValue& B, bool CaseInsensitive) {
  // Values of different types are ordered by their position in the variant. Past this line both
  // hold the same type, which the std::get on B relies on.
  if (A.index() != B.index()) return A.index() < B.index() ? -1 : 1;
  if (const auto* a = std::get_if<std::string>(&A)) {
    const auto& b = std::get<std::string>(B);
    const int c = CaseInsensitive ? Lower(*a).compare(Lower(b)) : a->compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (A < B) return -1;
  if (B < A) return 1;
  return 0;
}

// Value() returns a reference, so the null it gives for an empty table must outlive the call.
const TFieldValue kNull;

}  // namespace

// Null gives an empty text, and memo and blob fields give a placeholder whatever they hold.
// Otherwise the type held in the value decides, and Type matters only to tell a date from a plain
// number.
std::string FieldDisplayText(TFieldType Type, const TFieldValue& Value) {
  if (std::holds_alternative<std::monostate>(Value)) return {};
  switch (Type) {
    case TFieldType::ftMemo: return "(MEMO)";
    case TFieldType::ftBlob: return "(BLOB)";
    default: break;
  }
  if (const auto* s = std::get_if<std::string>(&Value)) return *s;
  if (const auto* i = std::get_if<int64_t>(&Value)) return std::to_string(*i);
  if (const auto* b = std::get_if<bool>(&Value)) return *b ? "True" : "False";
  const double d = std::get<double>(Value);
  char text[192];
  if (Type == TFieldType::ftDateTime) {
    // Days since 1899-12-30 to a civil date (days-from-civil inverse) and a time of day.
    const double whole = std::floor(d);
    // Floor keeps the fraction non-negative before day 0 too: -0.25 is day -1 plus 0.75, or
    // 18:00:00.
    long long seconds = std::llround((d - whole) * 86400.0);
    long long z = static_cast<long long>(whole) - 25569 + 719468;  // 1970-01-01 is day 25569
    // Rounding can reach a full day: a fraction of 0.999999 gives 86400 seconds, which becomes
    // 00:00:00 of the next day instead of 24:00:00.
    if (seconds >= 86400) seconds -= 86400, ++z;
    // An era is 400 years, or 146097 days. Integer division truncates toward zero, so a negative z
    // is shifted first to round down.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, which puts the leap day at the year's end; January and February
    // therefore add one to the year. For 25569.5, z is 719468, doy 306 and mp 10, giving
    // 1970-01-01 12:00:00.
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
  }
  // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3.
  std::snprintf(text, sizeof text, "%.15g", d);
  return text;
}

// On false, Value is left unchanged. Numbers must use up the whole text, so "12x" is refused.
bool FieldValueFromText(TFieldType Type, const std::string& Text, TFieldValue& Value) {
  switch (Type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: Value = Text; return true;
    case TFieldType::ftInteger: {
      int64_t v = 0;
      const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
      // Overflow and empty text set the error code, while the pointer test catches trailing
      // characters.
      if (r.ec != std::errc() || r.ptr != Text.data() + Text.size()) return false;
      Value = v;
      return true;
    }
    case TFieldType::ftBoolean: {
      const std::string t = Lower(Text);
      if (t == "1" || t == "true") Value = true;
      else if (t == "0" || t == "false") Value = false;
      else return false;
      return true;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftDateTime: {
      // Without this test an empty text would pass as 0, since strtod stops at once and that is
      // also the end of the text.
      if (Text.empty()) return false;
      char* end = nullptr;
      const double v = std::strtod(Text.c_str(), &end);
      if (end != Text.c_str() + Text.size()) return false;
      Value = v;
      return true;
    }
  }
  return false;
}

int TMemTable::AddField(const std::string& Name, TFieldType Type, const std::string& Label, int Width, bool ReadOnly) {
  TField f;
  f.FieldName = Name;
  f.DataType = Type;
  f.DisplayLabel = Label;
  f.DisplayWidth = Width;
  f.ReadOnly = ReadOnly;
  FFields.push_back(f);
  // Every stored record, deleted ones included, gets a null for the new field, so field indexes
  // stay valid in each row.
  for (auto& row : FRows) row.emplace_back();
  Notify(TTableChange::Reset);
  return FieldCount() - 1;
}

int TMemTable::FindField(const std::string& Name) const {
  const std::string n = Lower(Name);
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (Lower(FFields[i].FieldName) == n) return static_cast<int>(i);
  return -1;
}

// Closing drops an open edit without posting it. The records stay, and the cursor goes to the
// first one.
void TMemTable::SetActive(bool Value) {
  if (Value == FActive) return;
  if (!Value) FEditing = false;
  FActive = Value;
  FCurrent = 0;
  Notify(TTableChange::Reset);
}

TDataSetState TMemTable::State() const {
  if (!FActive) return TDataSetState::dsInactive;
  return FEditing ? TDataSetState::dsEdit : TDataSetState::dsBrowse;
}

// Missing values become null and surplus ones are ignored. An open edit is posted first, while
// FCurrent still points at its record.
void TMemTable::AppendRecord(const std::vector<TFieldValue>& Values) {
  if (FEditing) Post();
  std::vector<TFieldValue> row(FFields.size());
  for (std::size_t i = 0; i < row.size() && i < Values.size(); ++i) row[i] = Values[i];
  FRows.push_back(std::move(row));
  FAlive.push_back(true);
  const TBookmark mark = FRows.size() - 1;
  FOrder.push_back(mark);
  // Rebuild follows the record at FCurrent, so pointing it at the new one first keeps the cursor
  // there after sorting.
  FCurrent = static_cast<int>(FOrder.size()) - 1;
  Rebuild();
  GotoBookmark(mark);
  Notify(TTableChange::Reset);
  Scrolled();
}

// An open edit is discarded. The record leaves FOrder but keeps its slot in FRows, so other
// bookmarks do not shift. The cursor keeps its position, now the following record, or steps back
// to the new last one.
void TMemTable::Delete() {
  if (FOrder.empty()) return;
  FEditing = false;
  FAlive[FOrder[static_cast<std::size_t>(FCurrent)]] = false;
  FOrder.erase(FOrder.begin() + FCurrent);
  if (FCurrent >= RecordCount()) FCurrent = std::max(0, RecordCount() - 1);
  Notify(TTableChange::Reset);
  Scrolled();
}

void TMemTable::EmptyTable() {
  FEditing = false;
  for (TBookmark m : FOrder) FAlive[m] = false;
  FOrder.clear();
  FCurrent = 0;
  Notify(TTableChange::Reset);
}

// Value counts from 1 and is clamped: with three records, 0 goes to the first and 9 to the last.
// Asking for the current record returns early and leaves an open edit open.
void TMemTable::SetRecNo(int Value) {
  if (FOrder.empty()) return;
  const int target = std::clamp(Value, 1, RecordCount()) - 1;
  if (target == FCurrent) return;
  // The buffer belongs to the record at FCurrent, so it must be posted before the cursor moves.
  if (FEditing) Post();
  FCurrent = target;
  Scrolled();
}

// The -1 of an empty table converts to a huge index, which BookmarkValid rejects.
TBookmark TMemTable::Bookmark() const { return FOrder.empty() ? TBookmark(-1) : FOrder[static_cast<std::size_t>(FCurrent)]; }

TBookmark TMemTable::BookmarkAt(int Row) const { return FOrder.at(static_cast<std::size_t>(Row)); }

bool TMemTable::BookmarkValid(TBookmark Mark) const { return Mark < FAlive.size() && FAlive[Mark]; }

int TMemTable::RowOf(TBookmark Mark) const {
  if (!BookmarkValid(Mark)) return -1;
  const auto it = std::find(FOrder.begin(), FOrder.end(), Mark);
  return it == FOrder.end() ? -1 : static_cast<int>(it - FOrder.begin());
}

bool TMemTable::GotoBookmark(TBookmark Mark) {
  const int row = RowOf(Mark);
  if (row < 0) return false;
  SetRecNo(row + 1);
  return true;
}

const TFieldValue& TMemTable::Value(int Field) const {
  if (FOrder.empty()) return kNull;
  if (FEditing) return FBuffer.at(static_cast<std::size_t>(Field));
  return ValueAt(FCurrent, Field);
}

// The record being edited is read from the buffer, so views and FindRow see values not yet posted.
// Rebuild reads FRows directly and sorts by stored values.
const TFieldValue& TMemTable::ValueAt(int Row, int Field) const {
  if (FEditing && Row == FCurrent) return FBuffer.at(static_cast<std::size_t>(Field));
  return FRows.at(FOrder.at(static_cast<std::size_t>(Row))).at(static_cast<std::size_t>(Field));
}

// Does nothing on a closed or empty table; a SetFieldValue after that throws, as no edit is open.
void TMemTable::Edit() {
  if (!FActive || FOrder.empty() || FEditing) return;
  FBuffer = FRows[FOrder[static_cast<std::size_t>(FCurrent)]];
  FEditing = true;
}

void TMemTable::SetFieldValue(int Field, const TFieldValue& Value) {
  if (!FEditing) throw std::logic_error("the table is not in edit state");
  if (Field < 0 || Field >= FieldCount()) throw std::out_of_range("no such field");
  FBuffer[static_cast<std::size_t>(Field)] = Value;
  Notify(TTableChange::Field, FCurrent, Field);
}

void TMemTable::Post() {
  if (!FEditing) return;
  const TBookmark mark = FOrder[static_cast<std::size_t>(FCurrent)];
  FRows[mark] = FBuffer;
  // Cleared before the notices go out, so observers read the stored record and see the browse
  // state.
  FEditing = false;
  const std::vector<TBookmark> before = FOrder;
  Rebuild();
  // A changed field may be part of the sort key. Only if the order really changed do views need a
  // full reset; otherwise one row is enough.
  if (FOrder != before) Notify(TTableChange::Reset);
  else Notify(TTableChange::Row, FCurrent);
}

void TMemTable::Cancel() {
  if (!FEditing) return;
  FEditing = false;
  Notify(TTableChange::Row, FCurrent);
}

// An index name and a list of index fields exclude each other: setting one non-empty clears the
// other. An unknown index name leaves insertion order.
void TMemTable::SetIndexName(const std::string& Value) {
  if (FEditing) Post();
  FIndexName = Value;
  if (!Value.empty()) FIndexFieldNames.clear();
  Rebuild();
  Notify(TTableChange::Reset);
}

void TMemTable::SetIndexFieldNames(const std::string& Value) {
  if (FEditing) Post();
  FIndexFieldNames = Value;
  if (!Value.empty()) FIndexName.clear();
  Rebuild();
  Notify(TTableChange::Reset);
}

// Stores the definition without sorting, replacing an index of the same name. A single unknown
// field makes it throw.
void TMemTable::AddIndex(const std::string& Name, const std::string& Fields, unsigned Options) {
  const std::vector<int> list = FieldList(Fields);
  if (list.empty()) throw std::invalid_argument("unknown index field: " + Fields);
  FIndexes[Name] = TIndex{list, Options};
}

// Deleting the index in use puts the rows back in insertion order; an unknown name is ignored.
void TMemTable::DeleteIndex(const std::string& Name) {
  if (FIndexes.erase(Name) == 0) return;
  if (FIndexName == Name) {
    FIndexName.clear();
    Rebuild();
    Notify(TTableChange::Reset);
  }
}

std::string TMemTable::IndexFields(const std::string& Name) const {
  const auto it = FIndexes.find(Name);
  if (it == FIndexes.end()) return {};
  std::string out;
  for (int f : it->second.Fields) out += (out.empty() ? "" : ";") + FFields[static_cast<std::size_t>(f)].FieldName;
  return out;
}

// One unknown name empties the whole result. Callers take that as a failure or, in Rebuild, as no
// sorting.
std::vector<int> TMemTable::FieldList(const std::string& Names) const {
  std::vector<int> out;
  for (const std::string& n : SplitNames(Names)) {
    const int f = FindField(n);
    if (f < 0) return {};
    out.push_back(f);
  }
  return out;
}

void TMemTable::Rebuild() {
  // Positions change in the sort, so the current record is remembered by bookmark and looked up
  // again at the end.
  const TBookmark current = FOrder.empty() ? 0 : FOrder[static_cast<std::size_t>(FCurrent)];
  TIndex order;
  if (!FIndexName.empty()) {
    const auto it = FIndexes.find(FIndexName);
    if (it != FIndexes.end()) order = it->second;
  } else {
    order.Fields = FieldList(FIndexFieldNames);
  }
  // Unsorted is insertion order; equal keys keep it too.
  std::sort(FOrder.begin(), FOrder.end());
  if (!order.Fields.empty()) {
    const bool desc = (order.Options & ixDescending) != 0, ci = (order.Options & ixCaseInsensitive) != 0;
    // Later fields count only when earlier ones are equal. Keys 5, 7, 5 on bookmarks 0, 1, 2 give
    // 0, 2, 1 ascending and 1, 0, 2 descending: ties keep insertion order both ways.
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](TBookmark a, TBookmark b) {
      for (int f : order.Fields) {
        const int c = CompareValues(FRows[a][static_cast<std::size_t>(f)], FRows[b][static_cast<std::size_t>(f)], ci);
        if (c != 0) return desc ? c > 0 : c < 0;
      }
      return false;
    });
  }
  const int row = FOrder.empty() ? -1 : static_cast<int>(std::find(FOrder.begin(), FOrder.end(), current) - FOrder.begin());
  FCurrent = row < 0 || row >= RecordCount() ? 0 : row;
}

// Returns the first matching row at or after From, or -1, without moving the cursor. All fields
// must match, and there must be one value per field.
int TMemTable::FindRow(const std::string& FieldNames, const std::vector<TFieldValue>& Values, unsigned Options,
                       int From) const {
  const std::vector<int> fields = FieldList(FieldNames);
  if (fields.empty() || fields.size() != Values.size()) return -1;
  const bool ci = (Options & loCaseInsensitive) != 0, partial = (Options & loPartialKey) != 0;
  // Keys in the fields' own types; a key that cannot be one matches nothing but null.
  std::vector<TFieldValue> keys(Values.size());
  std::vector<bool> usable(Values.size(), true);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const TField& f = FFields[static_cast<std::size_t>(fields[k])];
    const auto* text = std::get_if<std::string>(&Values[k]);
    const bool textField =
        f.DataType == TFieldType::ftString || f.DataType == TFieldType::ftMemo || f.DataType == TFieldType::ftBlob;
    // Text is parsed for a non-text field, and a number sought in a text field becomes text, so 42
    // is compared as "42".
    if (text && !textField) usable[k] = FieldValueFromText(f.DataType, *text, keys[k]);
    else if (!text && textField && !std::holds_alternative<std::monostate>(Values[k]))
      keys[k] = FieldDisplayText(TFieldType::ftString, Values[k]);
    else keys[k] = Values[k];
  }
  for (int row = std::max(0, From); row < RecordCount(); ++row) {
    bool match = true;
    for (std::size_t k = 0; k < fields.size() && match; ++k) {
      const TFieldValue& v = ValueAt(row, fields[k]);
      // A key that failed to convert rejects the record whatever the field holds.
      if (!usable[k]) {
        match = false;
      } else if (const auto* key = std::get_if<std::string>(&keys[k])) {
        const auto* s = std::get_if<std::string>(&v);
        if (!s) {
          match = false;
        } else {
          const std::string a = ci ? Lower(*s) : *s, b = ci ? Lower(*key) : *key;
          // A partial key matches the start of the text: "ab" finds "Abacus" when case is ignored,
          // and an empty key finds any non-null text.
          match = partial ? a.compare(0, b.size(), b) == 0 : a == b;
        }
      } else {
        match = CompareValues(v, keys[k], false) == 0;
      }
    }
    if (match) return row;
  }
  return -1;
}

bool TMemTable::Locate(const std::string& FieldNames, const std::vector<TFieldValue>& Values, unsigned Options) {
  if (!FActive) return false;
  // Posting may reorder the rows, so it has to come before the search for the row number to hold.
  if (FEditing) Post();
  const int row = FindRow(FieldNames, Values, Options, 0);
  if (row < 0) return false;
  SetRecNo(row + 1);
  return true;
}

// Calls nest: only the one that brings the count to zero sends notices, and a surplus call is
// ignored. A missed reset covers row changes and also sends a scroll, with -1 for an empty table.
void TMemTable::EnableControls() {
  if (FDisabled == 0 || --FDisabled > 0) return;
  const bool reset = FMissedReset, rows = FMissedRows, scroll = FMissedScroll;
  // Cleared before notifying, so changes missed during an observer's own disabled stretch are
  // recorded afresh.
  FMissedReset = FMissedRows = FMissedScroll = false;
  if (reset) Notify(TTableChange::Reset);
  else if (rows) Notify(TTableChange::AllRows);
  if (scroll || reset) Notify(TTableChange::Scrolled, FOrder.empty() ? -1 : FCurrent);
}

int TMemTable::AddObserver(TTableObserver Observer) {
  FObservers[FNextObserver] = std::move(Observer);
  return FNextObserver++;
}

void TMemTable::RemoveObserver(int Id) { FObservers.erase(Id); }

void TMemTable::Notify(TTableChange Change, int Row, int Field) {
  if (FDisabled > 0) {
    // Single field and row changes are merged into one flag, so their positions are lost and all
    // rows are refreshed later.
    if (Change == TTableChange::Reset) FMissedReset = true;
    else if (Change == TTableChange::Scrolled) FMissedScroll = true;
    else FMissedRows = true;
    return;
  }
  // A copy: an observer may add or remove observers.
  const auto observers = FObservers;
  for (const auto& [id, observer] : observers)
    if (observer) observer(Change, Row, Field);
}

void TMemTable::Scrolled() {
  Notify(TTableChange::Scrolled, FCurrent);
  // Runs even while controls are disabled, since only the observers' notice is held back.
  if (AfterScroll) AfterScroll(*this);
}

}  // namespace controls
