// What the data-stream viewer shows of a record-based panel's programming image, without
// widgets: the window's own copy of an image, the rows of the tree (record types, records
// and four lines per group), each cell's text, the sort keys and their natural compare, the
// search texts and the byte count. The window (data_stream_form) only places these.
//
// A row names what it shows by a pointer into the window's own copy and by its numbers; the
// copy changes only in a rebuild, which makes every row again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panel/data_stream.h"

namespace forms::site_tools {

// The four columns, in order.
enum TDataStreamColumn : int { kColRecordType = 0, kColRecordNo = 1, kColGroup = 2, kColData = 3 };

// What a row shows: a heading (record type or record) or one image of a group.
enum class TLineKind : int32_t { Heading = 0, File = 1, Device = 2, TmpFile = 3, Default = 4 };

struct TDataStreamRow {
  // The record type list, the record (TDataStreamList) or the group (TDataStream).
  const void* Object = nullptr;
  int32_t RecordType = -1;
  int32_t RecordNo = -1;  // -1 on record-type rows
  int32_t GroupID = -1;   // -1 on record-type and record rows
  TLineKind LineKind = TLineKind::Heading;

  bool IsRecordTypeRow() const { return LineKind == TLineKind::Heading && RecordNo < 0; }
  bool IsRecordRow() const { return LineKind == TLineKind::Heading && RecordNo >= 0; }
  // The identity a rebuild finds a row by again.
  bool SameRow(const TDataStreamRow& Other) const {
    return RecordType == Other.RecordType && LineKind == Other.LineKind && GroupID == Other.GroupID &&
           RecordNo == Other.RecordNo;
  }
};

// Source into Target: Target emptied, then every record type, record and group of Source
// found or made in it; each of a group's file, temporary file and device images that is not
// empty is copied (an empty one leaves the target's image as it is).
void CopyRecordImage(const panel::TRecordTypeGroupList& Source, panel::TRecordTypeGroupList& Target);

// The captions by the panel's product id: the Solvanta panel (173), the WQ1550 panel
// (45397, 45412, 45413), empty for any other.
std::string RecordTypeCaption(uint32_t PanelId, int32_t RecordType);
std::string GroupCaption(uint32_t PanelId, int32_t RecordType, int32_t GroupID);

// "41 0D 42   [A.B] (3)": each byte as two hex digits and a blank, two blanks, the bytes as
// characters in brackets (below 32 as "."), the length in parentheses.
std::string ImageText(const panel::TDSMemoryStream& Image);

// The rows of an image in tree order, with each row's parent (an index into the list, -1
// for a top-level row) and the bytes the image holds (device images of groups 0-65535).
struct TRowPlan {
  std::vector<TDataStreamRow> Rows;
  std::vector<int32_t> Parents;
  int64_t TotalBytes = 0;
};
TRowPlan PlanRows(const panel::TRecordTypeGroupList& Image);

// The viewer's texts of one panel: cells, sort keys, search texts.
class TDataStreamTexts {
 public:
  TDataStreamTexts(uint32_t PanelId, const panel::TRecordTypeGroupList* Defaults)
      : FPanelId(PanelId), FDefaults(Defaults) {}

  uint32_t PanelId() const { return FPanelId; }
  // The text of a cell (empty for a row without an object).
  std::string CellText(const TDataStreamRow& Row, int Column) const;
  // The key of a row in a column; empty for a row without the value. The search matches
  // its text against the same key.
  std::string SortKey(const TDataStreamRow& Row, int Column) const;
  // Whether Row's key in Column holds Upper (already in upper case); rows without the
  // value never match.
  bool Matches(const TDataStreamRow& Row, int Column, const std::string& Upper) const;

 private:
  std::string DefaultText(const TDataStreamRow& Row) const;
  uint32_t FPanelId;
  const panel::TRecordTypeGroupList* FDefaults;
};

// The natural form of a key: with its last word all digits and its first not, the key
// without the last occurrence of that word followed by the word padded with "0" to four
// characters; with both all digits, that padded word alone; else the key as it is. Then
// folded to upper case, so that two natural keys compare as bytes.
std::string NaturalKey(const std::string& Key);
// The compare of two keys by their natural forms, without regard to case (<0, 0, >0).
int NaturalCompare(const std::string& A, const std::string& B);

// ASCII upper case (what the search compares).
std::string UpperText(const std::string& Text);

}  // namespace forms::site_tools
