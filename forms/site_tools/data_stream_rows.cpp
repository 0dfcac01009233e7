/*
 * Turns a panel's programming image into the rows and texts of a tree view, with no widget code.
 * An image nests record types, records and groups, and a group's bytes sit in an EEPROM item that
 * it may lack, so each walk skips null entries and copes with a missing item. PlanRows flattens an
 * image into rows that point into it, and TDataStreamTexts then turns a row and a column into a
 * cell text or a sort key, so the image must outlive its rows. The search looks in the sort keys,
 * not in the displayed cells.
 */
#include "forms/site_tools/data_stream_rows.h"

#include <cstdio>
#include <memory>

#include "panel/record_types.h"

namespace forms::site_tools {

namespace {

constexpr uint32_t kSolvantaProduct = 173;

bool IsWQ1550Product(uint32_t PanelId) { return PanelId == 45397 || PanelId == 45412 || PanelId == 45413; }

// The group's EEPROM item, without making one (the source of a copy stays as it is).
const panel::TEepromData* FindEepromData(const panel::TDataStream& Group) {
  for (const auto& item : Group.List())
    if (item && item->ClassInfo().Name() == panel::TEepromData::StaticClassInfo().Name())
      return static_cast<const panel::TEepromData*>(item.get());
  return nullptr;
}

void CopyImage(const panel::TDSMemoryStream& Source, panel::TDSMemoryStream& Target) {
  if (Source.Size() == 0) return;
  Target.SetBytes(Source.Memory(), static_cast<size_t>(Source.Size()));
}

const panel::TRecordTypeList* FindRecordType(const panel::TRecordTypeGroupList& Image, int32_t RecordType) {
  for (const auto& list : Image.List())
    if (list && list->RecordType == RecordType) return list.get();
  return nullptr;
}

const panel::TDataStreamList* FindRecord(const panel::TRecordTypeList& Type, int32_t RecordNo) {
  for (const auto& record : Type.List())
    if (record && record->RecordNo == RecordNo) return record.get();
  return nullptr;
}

std::string Formatted(const char* Format, int32_t Value) {
  char text[32];
  std::snprintf(text, sizeof text, Format, static_cast<int>(Value));
  return text;
}

// "[%.5d] %s"
std::string BracketKey(int32_t Number, const std::string& Caption) {
  return "[" + Formatted("%.5d", Number) + "] " + Caption;
}

// A byte as a character of the text: the code point of that byte, in UTF-8.
void AppendByteChar(std::string& Text, uint8_t Byte) {
  if (Byte < 32) {
    Text += '.';
  } else if (Byte < 0x80) {
    Text += static_cast<char>(Byte);
  } else {
    // Bytes from 0x80 up become two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
    // 0xA9. Appending the byte as it is would make the text invalid UTF-8.
    Text += static_cast<char>(0xC0 | (Byte >> 6));
    Text += static_cast<char>(0x80 | (Byte & 0x3F));
  }
}

// Blanks, control characters and ASCII punctuation end a word. The backquote, 0x7F and bytes from
// 0x80 up count as part of it, so a multi-byte UTF-8 character is not split.
bool IsWordSeparator(unsigned char C) {
  if (C < 32 || C == ' ') return true;
  if (C == '`') return false;
  return (C >= '!' && C <= '/') || (C >= ':' && C <= '@') || (C >= '[' && C <= '^') || C == '_' ||
         (C >= '{' && C <= '~');
}

bool AllDigits(const std::string& Word) {
  if (Word.empty()) return false;
  for (unsigned char c : Word)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string PadTo4(const std::string& Word) {
  return Word.size() >= 4 ? Word : std::string(4 - Word.size(), '0') + Word;
}

}  // namespace

void CopyRecordImage(const panel::TRecordTypeGroupList& Source, panel::TRecordTypeGroupList& Target) {
  // Target is emptied before Source is read, so the two must be different images.
  Target.Clear();
  for (const auto& sourceType : Source.List()) {
    if (!sourceType) continue;
    bool isNew = false;
    panel::TRecordTypeList* targetType = Target.GetRecordTypeList(sourceType->RecordType, isNew);
    for (const auto& sourceRecord : sourceType->List()) {
      if (!sourceRecord) continue;
      panel::TDataStreamList* targetRecord = targetType->GetDataStreamList(sourceRecord->RecordNo, isNew);
      for (const auto& sourceGroup : sourceRecord->List()) {
        if (!sourceGroup) continue;
        panel::TDataStream* targetGroup = targetRecord->GetDataStream(sourceGroup->GroupID);
        if (targetGroup == nullptr) {
          auto made = std::make_unique<panel::TDataStream>();
          made->GroupID = sourceGroup->GroupID;
          // The raw pointer is taken before the move, because made is null afterwards while the
          // group lives on in targetRecord.
          targetGroup = made.get();
          targetRecord->Add(std::move(made));
        }
        const panel::TEepromData* images = FindEepromData(*sourceGroup);
        // By now the group exists in the target, so a source group without images is copied as an
        // empty one and still gets its rows.
        if (images == nullptr) continue;
        panel::TEepromData* target = targetGroup->EepromData();
        CopyImage(images->FileData(), target->FileData());
        CopyImage(images->TempFileData(), target->TempFileData());
        CopyImage(images->DeviceData(), target->DeviceData());
      }
    }
  }
}

std::string RecordTypeCaption(uint32_t PanelId, int32_t RecordType) {
  // The unsigned cast sends a negative type to the software names: -1 becomes 0xFFFFFFFF, which is
  // above 0xFFFF. 65535 is the last number looked up among the panel's own names.
  const auto type = static_cast<uint32_t>(RecordType);
  if (PanelId == kSolvantaProduct)
    return type > 0xFFFF ? panel::GetSoftwareRecordTypeName(type) : panel::GetYClassRecordTypeName(type);
  if (IsWQ1550Product(PanelId))
    return type > 0xFFFF ? panel::GetWQ1550SoftwareRecordTypeName(type) : panel::GetWQ1550RecordTypeName(type);
  return {};
}

std::string GroupCaption(uint32_t PanelId, int32_t RecordType, int32_t GroupID) {
  const auto type = static_cast<uint32_t>(RecordType);
  const auto group = static_cast<uint32_t>(GroupID);
  if (PanelId == kSolvantaProduct) {
    std::string name = panel::GetYClassGroupName(type, group);
    // Unlike record types, groups are not split by number: the panel's own names are tried first,
    // the software names second. The test is on the exact text the first lookup returns for an
    // unknown group, so a change of that wording would disable the fallback.
    return name == "GROUP ID UNKNOWN" ? panel::GetSoftwareGroupName(type, group) : name;
  }
  if (IsWQ1550Product(PanelId)) {
    std::string name = panel::GetWQ1550GroupName(type, group);
    return name == "GROUP ID UNKNOWN" ? panel::GetWQ1550SoftwareGroupName(type, group) : name;
  }
  return {};
}

std::string ImageText(const panel::TDSMemoryStream& Image) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto size = static_cast<size_t>(Image.Size());
  const uint8_t* bytes = Image.Memory();
  std::string text;
  text.reserve(size * 4 + 24);
  for (size_t i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
    text += ' ';
  }
  text += "  [";
  for (size_t i = 0; i < size; ++i) AppendByteChar(text, bytes[i]);
  text += "] (" + std::to_string(size) + ")";
  return text;
}

TRowPlan PlanRows(const panel::TRecordTypeGroupList& Image) {
  TRowPlan plan;
  for (const auto& type : Image.List()) {
    if (!type) continue;
    // A row's index is its position before the push, and Parents grows in step with Rows, so
    // Parents[i] belongs to Rows[i] and a parent comes before its children. One type with one
    // record and two groups gives 1 + 1 + 2 * 4 = 10 rows.
    const auto typeRow = static_cast<int32_t>(plan.Rows.size());
    plan.Rows.push_back({type.get(), type->RecordType, -1, -1, TLineKind::Heading});
    plan.Parents.push_back(-1);
    for (const auto& record : type->List()) {
      if (!record) continue;
      const auto recordRow = static_cast<int32_t>(plan.Rows.size());
      plan.Rows.push_back({record.get(), type->RecordType, record->RecordNo, -1, TLineKind::Heading});
      plan.Parents.push_back(typeRow);
      for (const auto& group : record->List()) {
        if (!group) continue;
        // Counted per group and outside the loop over the four lines, so a group's bytes are added
        // once and not four times.
        if (group->GroupID >= 0 && group->GroupID < 65536)
          if (const panel::TEepromData* images = FindEepromData(*group)) plan.TotalBytes += images->DeviceData().Size();
        for (TLineKind kind : {TLineKind::File, TLineKind::TmpFile, TLineKind::Device, TLineKind::Default}) {
          plan.Rows.push_back({group.get(), type->RecordType, record->RecordNo, group->GroupID, kind});
          plan.Parents.push_back(recordRow);
        }
      }
    }
  }
  return plan;
}

std::string TDataStreamTexts::CellText(const TDataStreamRow& Row, int Column) const {
  if (Row.Object == nullptr) return {};
  switch (Column) {
    case kColRecordType:
      if (Row.RecordType < 0) return {};
      if (Row.IsRecordTypeRow())
        return BracketKey(Row.RecordType, RecordTypeCaption(FPanelId, Row.RecordType)) + " (" +
               std::to_string(static_cast<const panel::TRecordTypeList*>(Row.Object)->Count()) + ")";
      if (Row.IsRecordRow()) return "Record #";
      // Only the File line, the first of a group's four, repeats the type, record number and
      // group; the other three leave these columns blank.
      if (Row.LineKind == TLineKind::File) return BracketKey(Row.RecordType, RecordTypeCaption(FPanelId, Row.RecordType));
      return {};
    case kColRecordNo:
      if (Row.RecordNo < 0 || Row.IsRecordTypeRow()) return {};
      if (Row.IsRecordRow() || Row.LineKind == TLineKind::File) return Formatted("%.5d", Row.RecordNo);
      return {};
    case kColGroup: {
      if (Row.RecordType < 0 || Row.GroupID < 0 || Row.LineKind != TLineKind::File) return {};
      char head[48];
      // Group 10 reads "[010:0A] ", its number in decimal and then in hex.
      std::snprintf(head, sizeof head, "[%.3d:%.2X] ", static_cast<int>(Row.GroupID), static_cast<unsigned>(Row.GroupID));
      return head + GroupCaption(FPanelId, Row.RecordType, Row.GroupID);
    }
    case kColData: {
      if (Row.LineKind == TLineKind::Heading) return {};
      if (Row.LineKind == TLineKind::Default) return "Default: " + DefaultText(Row);
      const auto* group = static_cast<const panel::TDataStream*>(Row.Object);
      const panel::TEepromData* images = FindEepromData(*group);
      // Used for a group without an EEPROM item, whose lines then show an empty image, "[] (0)".
      static const panel::TDSMemoryStream kEmpty;
      switch (Row.LineKind) {
        case TLineKind::File: return "File:    " + ImageText(images ? images->FileData() : kEmpty);
        case TLineKind::Device: return "Device:  " + ImageText(images ? images->DeviceData() : kEmpty);
        default: return "TmpFile: " + ImageText(images ? images->TempFileData() : kEmpty);
      }
    }
    default: return {};
  }
}

std::string TDataStreamTexts::DefaultText(const TDataStreamRow& Row) const {
  if (FDefaults == nullptr) return {};
  // The group is looked up again by its three numbers, because the row's Object points into the
  // image shown and not into the defaults. A gap at any step, or an empty file image, gives no
  // text, and the cell then holds only its "Default: " label.
  const panel::TRecordTypeList* type = FindRecordType(*FDefaults, Row.RecordType);
  const panel::TDataStreamList* record = type ? FindRecord(*type, Row.RecordNo) : nullptr;
  const panel::TDataStream* group = record ? record->GetDataStream(Row.GroupID) : nullptr;
  const panel::TEepromData* images = group ? FindEepromData(*group) : nullptr;
  if (images == nullptr || images->FileEepromIsEmpty()) return {};
  return ImageText(images->FileData());
}

// A key can differ from its cell: group 10 has the key "[00010] " plus its caption, while the cell
// starts with "[010:0A] ". The four lines of a group share their keys, and the data column has
// none, so the search finds nothing there.
std::string TDataStreamTexts::SortKey(const TDataStreamRow& Row, int Column) const {
  switch (Column) {
    case kColRecordType:
      return Row.RecordType < 0 ? std::string() : BracketKey(Row.RecordType, RecordTypeCaption(FPanelId, Row.RecordType));
    case kColRecordNo: return Row.RecordNo < 0 ? std::string() : Formatted("%.5d", Row.RecordNo);
    case kColGroup:
      return Row.RecordType < 0 || Row.GroupID < 0
                 ? std::string()
                 : BracketKey(Row.GroupID, GroupCaption(FPanelId, Row.RecordType, Row.GroupID));
    default: return {};
  }
}

bool TDataStreamTexts::Matches(const TDataStreamRow& Row, int Column, const std::string& Upper) const {
  const std::string key = SortKey(Row, Column);
  // An empty Upper is found in any text, so it matches each row that has a key.
  return !key.empty() && UpperText(key).find(Upper) != std::string::npos;
}

std::string UpperText(const std::string& Text) {
  std::string upper = Text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string NaturalKey(const std::string& Key) {
  std::string first, last;
  size_t i = 0;
  // One pass keeps the first and the last word. A key of a single word has it as both, so "00012"
  // takes the all-digits path and stays "00012".
  while (i < Key.size()) {
    while (i < Key.size() && IsWordSeparator(static_cast<unsigned char>(Key[i]))) ++i;
    const size_t start = i;
    while (i < Key.size() && !IsWordSeparator(static_cast<unsigned char>(Key[i]))) ++i;
    if (i > start) {
      if (first.empty()) first = Key.substr(start, i - start);
      last = Key.substr(start, i - start);
    }
  }
  std::string natural = Key;
  if (AllDigits(last)) {
    if (AllDigits(first)) {
      natural = PadTo4(last);
    } else {
      // "Zone 7" is cut to "Zone " and becomes "Zone 0007", which sorts before "Zone 0010". Only
      // separators can follow the last word, so rfind hits that word itself and not an earlier
      // equal one.
      natural.erase(natural.rfind(last), last.size());
      natural += PadTo4(last);
    }
  }
  return UpperText(natural);
}

int NaturalCompare(const std::string& A, const std::string& B) { return NaturalKey(A).compare(NaturalKey(B)); }

}  // namespace forms::site_tools
