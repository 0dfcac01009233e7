// TMemTable: the in-memory table the data grid shows. Typed fields, rows in insertion
// order, a current record, Edit and Post, an ascending order by field names or a named
// index (descending, case-insensitive), Locate, and the notifications its views follow.
// Plain C++: nothing here needs Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace controls {

enum class TFieldType { ftString, ftInteger, ftBoolean, ftFloat, ftDateTime, ftBlob, ftMemo };

// Null, text (string, blob, memo), integer, Boolean, float or date-time (days since
// 1899-12-30, as a float).
using TFieldValue = std::variant<std::monostate, std::string, int64_t, bool, double>;

struct TField {
  std::string FieldName;
  TFieldType DataType = TFieldType::ftString;
  std::string DisplayLabel;  // empty: the field name
  int DisplayWidth = 10;     // characters
  bool ReadOnly = false;
  bool Visible = true;

  const std::string& Label() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
  bool IsLargeObject() const { return DataType == TFieldType::ftBlob || DataType == TFieldType::ftMemo; }
};

enum TIndexOption : unsigned { ixDescending = 1, ixCaseInsensitive = 2 };
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
enum class TDataSetState { dsInactive, dsBrowse, dsEdit };

// What a view of the table has to redo. Row is a position in the current order.
enum class TTableChange {
  Reset,     // rows or their order changed
  Row,       // the values of one row changed
  AllRows,   // values of any rows may have changed (controls enabled again)
  Field,     // a field of the current record was set (Field names it)
  Scrolled,  // the current record moved
};
using TTableObserver = std::function<void(TTableChange Change, int Row, int Field)>;

using TBookmark = std::size_t;  // identifies a record for as long as it exists

// The display text of a value of a field type ("" for null; "(MEMO)" and "(BLOB)").
std::string FieldDisplayText(TFieldType Type, const TFieldValue& Value);
// Text converted to a value of the type; false when it does not read as one.
bool FieldValueFromText(TFieldType Type, const std::string& Text, TFieldValue& Value);

class TMemTable {
 public:
  TMemTable() = default;
  TMemTable(const TMemTable&) = delete;
  TMemTable& operator=(const TMemTable&) = delete;

  // Structure (while inactive or empty).
  int AddField(const std::string& Name, TFieldType Type, const std::string& Label = {}, int Width = 10,
               bool ReadOnly = false);
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  const TField& Fields(int Index) const { return FFields.at(static_cast<std::size_t>(Index)); }
  TField& Fields(int Index) { return FFields.at(static_cast<std::size_t>(Index)); }
  int FindField(const std::string& Name) const;  // -1 when none (case-insensitive)

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const;

  // Rows. Appending makes the new record current.
  void AppendRecord(const std::vector<TFieldValue>& Values);
  void Delete();  // the current record
  void EmptyTable();
  int RecordCount() const { return static_cast<int>(FOrder.size()); }
  bool IsEmpty() const { return FOrder.empty(); }

  // Navigation. RecNo is 1-based in the current order; 0 when there is no record.
  int RecNo() const { return FOrder.empty() ? 0 : FCurrent + 1; }
  void SetRecNo(int Value);
  void First() { SetRecNo(1); }
  void Last() { SetRecNo(RecordCount()); }
  void Next() { SetRecNo(RecNo() + 1); }
  bool Eof() const { return FOrder.empty() || FCurrent + 1 >= RecordCount(); }
  TBookmark Bookmark() const;
  TBookmark BookmarkAt(int Row) const;  // Row 0-based in the current order
  bool BookmarkValid(TBookmark Mark) const;
  bool GotoBookmark(TBookmark Mark);
  int RowOf(TBookmark Mark) const;  // -1 when gone

  // Values. The current record's values while editing are the edit buffer's.
  const TFieldValue& Value(int Field) const;
  const TFieldValue& ValueAt(int Row, int Field) const;
  std::string DisplayText(int Field) const { return FieldDisplayText(Fields(Field).DataType, Value(Field)); }
  std::string DisplayTextAt(int Row, int Field) const {
    return FieldDisplayText(Fields(Field).DataType, ValueAt(Row, Field));
  }

  // Editing the current record. SetFieldValue needs the edit state.
  void Edit();
  void SetFieldValue(int Field, const TFieldValue& Value);
  void Post();
  void Cancel();

  // Order: IndexFieldNames ("A;B") sorts ascending; IndexName selects an added index.
  // Setting either clears the other. The current record stays current.
  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(const std::string& Value);
  const std::string& IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const std::string& Value);
  void AddIndex(const std::string& Name, const std::string& Fields, unsigned Options);
  void DeleteIndex(const std::string& Name);
  bool HasIndex(const std::string& Name) const { return FIndexes.count(Name) != 0; }
  std::string IndexFields(const std::string& Name) const;  // "" when no such index

  // Finds the first row from the first one (in the current order) whose fields ("A;B")
  // match Values; moves there and answers true, or stays and answers false. A text key
  // for a field of another type is read as that type (Boolean "1"/"0"). Partial key
  // compares the start of text fields.
  bool Locate(const std::string& FieldNames, const std::vector<TFieldValue>& Values, unsigned Options);
  // The row (0-based) such a search finds from From on; -1 when none.
  int FindRow(const std::string& FieldNames, const std::vector<TFieldValue>& Values, unsigned Options,
              int From = 0) const;

  // While disabled no view is told anything; enabling tells what was missed.
  void DisableControls() { ++FDisabled; }
  void EnableControls();
  bool ControlsDisabled() const { return FDisabled > 0; }

  std::function<void(TMemTable&)> AfterScroll;

  int AddObserver(TTableObserver Observer);
  void RemoveObserver(int Id);

 private:
  struct TIndex {
    std::vector<int> Fields;
    unsigned Options = 0;
  };
  std::vector<int> FieldList(const std::string& Names) const;  // empty when one is unknown
  void Rebuild();  // sorts FOrder by the current order, keeping the current record
  void Notify(TTableChange Change, int Row = -1, int Field = -1);
  void Scrolled();

  std::vector<TField> FFields;
  std::vector<std::vector<TFieldValue>> FRows;  // by bookmark
  std::vector<bool> FAlive;                     // by bookmark
  std::vector<TBookmark> FOrder;                // bookmarks in the current order
  int FCurrent = 0;
  bool FActive = false;
  bool FEditing = false;
  std::vector<TFieldValue> FBuffer;
  std::string FIndexName, FIndexFieldNames;
  std::map<std::string, TIndex> FIndexes;
  int FDisabled = 0;
  bool FMissedReset = false, FMissedRows = false, FMissedScroll = false;
  std::map<int, TTableObserver> FObservers;
  int FNextObserver = 1;
};

}  // namespace controls
