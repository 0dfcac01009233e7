/*
 * Holds the rules for showing, sorting, searching and filtering panel event rows, as functions
 * that keep no state. Display, comparison and search take a column number and fall back on
 * ColumnField for the plain text columns. Sorting pads numbers with zeros and appends the sequence
 * key, so that comparing text also orders the numbers. The filter functions work on a list of
 * check marks in which item 0 excludes the others.
 */
#include "forms/panel_history/panel_event_rules.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "receiver/datamodule/panel_event_tables.h"

namespace forms {

namespace {

// Codes 1 to 32 and ASCII punctuation separate words, except the backquote. Bytes from 128 up
// belong to words, so UTF-8 letters are not split.
bool IsWordSeparator(unsigned char c) {
  if (c >= 1 && c <= 32) return true;
  return c < 128 && std::ispunct(c) && c != '`';
}

bool AllDigits(const std::string& Word) {
  return !Word.empty() && std::all_of(Word.begin(), Word.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Text already at or over the width is returned whole, never cut.
std::string LeftPadZeros(const std::string& Text, size_t Width) {
  return Text.size() >= Width ? Text : std::string(Width - Text.size(), '0') + Text;
}

// The text a column compares and searches (column 2 compares on its parts).
const std::string* ColumnField(const receiver::TEventRec& Rec, int Column) {
  switch (Column) {
    case pecLabel: return &Rec.Name;
    case pecType: return &Rec.Details1;
    case pecLocation: return &Rec.Type2;
    case pecSerial: return &Rec.Details2;
    case pecDescription: return &Rec.Type3;
    case pecAddInfo: return &Rec.Details3;
    case pecUserLabel: return &Rec.UserLabel;
    case pecFirstName: return &Rec.FirstName;
    case pecLastName: return &Rec.LastName;
    default: return nullptr;
  }
}

template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNoCase(const std::string& a, const std::string& b) {
  const int c = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Pads a trailing number to four digits: "Zone 7" becomes "Zone 0007" and so sorts before "Zone
// 0012". Text that does not end in a number, or whose first word is itself a number, comes back
// unchanged.
std::string PadStrings(const std::string& Text) {
  std::vector<std::string> words;
  std::string word;
  for (unsigned char c : Text) {
    if (IsWordSeparator(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += static_cast<char>(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.empty()) return Text;
  const std::string& first = words.front();
  const std::string& last = words.back();
  if (!AllDigits(last) || AllDigits(first)) return Text;
  std::string result = Text;
  // Only separators can follow the last word, so rfind hits that word. Such separators end up
  // before the number: "Zone 7)" gives "Zone )0007".
  result.erase(result.rfind(last), last.size());
  return result + LeftPadZeros(last, 4);
}

// Seven digits make text order equal number order up to 9999999: 42 becomes "0000042".
std::string EventOrderKey(int64_t EvSequence) { return LeftPadZeros(std::to_string(EvSequence), 7); }

std::string PanelEventCellText(const receiver::TEventRec& Rec, int Column) {
  switch (Column) {
    case pecDateTime: return Rec.DateTime == 0 ? std::string() : receiver::FormatDateTimeEx(Rec.DateTime);
    case pecLabel: {
      size_t start = 0;
      while (start < Rec.Name.size() && static_cast<unsigned char>(Rec.Name[start]) <= 32) ++start;
      // For a name of blanks only, start equals the size and substr returns an empty string.
      return Rec.Name.substr(start);
    }
    case pecType:
      if (!Rec.Type1.empty() && Rec.Type1 != "0" && Rec.Details1 != "System") return Rec.Details1 + ": " + Rec.Type1;
      return Rec.Details1;
    case pecOrder: return Rec.EvSequence > 0 ? std::to_string(Rec.EvSequence) : "-";
    case pecTimeNoOffset: return Rec.DateTime == 0 ? std::string() : receiver::FormatDateTimeEx(Rec.TimeOffset);
    default: {
      const std::string* field = ColumnField(Rec, Column);
      return field ? *field : std::string();
    }
  }
}

int ComparePanelEventRows(const receiver::TEventRec& Rec1, const receiver::TEventRec& Rec2, int Column,
                          uint8_t COMProtocolVersion) {
  // Placeholder and unfilled rows, then troubles, stay where they are.
  if (Rec1.ID == -1) return 0;
  if (Rec2.ID == -1) return -1;
  if (Rec1.ID == 0) return 0;
  if (Rec2.ID == 0) return -1;
  if (Rec1.Type1 == "Trouble") return 0;
  if (Rec2.Type1 == "Trouble") return -1;
  const std::string key1 = EventOrderKey(Rec1.EvSequence), key2 = EventOrderKey(Rec2.EvSequence);
  switch (Column) {
    case pecDateTime:
      // From version 2 on TimeOffset alone decides; below it, rows with equal DateTime are ordered
      // by sequence.
      if (COMProtocolVersion >= 2) return Order(Rec1.TimeOffset, Rec2.TimeOffset);
      if (Rec1.DateTime != Rec2.DateTime) return Order(Rec1.DateTime, Rec2.DateTime);
      return Order(key1, key2);
    case pecType:
      // Padding Type1 to six digits puts "5" before "12" within the same details, and the key at
      // the end settles ties.
      return CompareNoCase(PadStrings(Rec1.Details1) + LeftPadZeros(Rec1.Type1, 6) + key1,
                           PadStrings(Rec2.Details1) + LeftPadZeros(Rec2.Type1, 6) + key2);
    case pecOrder: return Order(key1, key2);
    case pecTimeNoOffset: return 0;
    default: {
      const std::string* f1 = ColumnField(Rec1, Column);
      const std::string* f2 = ColumnField(Rec2, Column);
      if (!f1 || !f2) return 0;
      return CompareNoCase(PadStrings(*f1) + key1, PadStrings(*f2) + key2);
    }
  }
}

// Compares to the minute and ignores seconds. A search value below one day, such as 0.5, matches
// noon on any date; a value without a fraction matches the whole day; otherwise day and time must
// both agree.
bool MatchesDateTimeSearch(platform::DateTime Value, platform::DateTime Search) {
  const platform::DateTimeParts v = platform::DecodeDateTime(Value);
  const platform::DateTimeParts s = platform::DecodeDateTime(Search);
  const bool sameTime = v.hour == s.hour && v.minute == s.minute;
  const bool sameDay = v.year == s.year && v.month == s.month && v.day == s.day;
  if (std::trunc(Search) == 0) return sameTime;
  if (Search == std::trunc(Search)) return sameDay;
  return sameDay && sameTime;
}

bool MatchesPanelEventSearch(const receiver::TEventRec& Rec, int Column, const std::string& Text,
                             platform::DateTime SearchDateTime, bool FindNext) {
  if (Column == pecDateTime) return MatchesDateTimeSearch(Rec.DateTime, SearchDateTime);
  if (Column == pecTimeNoOffset) return false;
  if (Column == pecOrder) return FindNext && std::to_string(Rec.ID) == Text;
  const std::string field = Column == pecType ? PanelEventCellText(Rec, pecType)
                                              : (ColumnField(Rec, Column) ? *ColumnField(Rec, Column) : std::string());
  // Both sides are upper-cased, so case does not matter, and an empty search text matches any row.
  return QString::fromStdString(field).toUpper().contains(QString::fromStdString(Text).toUpper());
}

// Called once the item at Index has been toggled. Checking item 0 clears the others, checking
// another clears item 0, and unchecking the last one checks item 0 again, so a valid call never
// leaves the list without a check mark.
void CheckFilterItems(std::vector<bool>& Checked, int Index) {
  if (Checked.empty() || Index < 0 || Index >= static_cast<int>(Checked.size())) return;
  if (Index == 0 && Checked[0]) {
    std::fill(Checked.begin() + 1, Checked.end(), false);
  } else if (Index > 0 && Checked[Index]) {
    Checked[0] = false;
  } else if (!Checked[0] && std::none_of(Checked.begin() + 1, Checked.end(), [](bool b) { return b; })) {
    Checked[0] = true;
  }
}

receiver::TPanelEventFilter PanelEventBankFilter(const std::vector<bool>& Checked) {
  receiver::TPanelEventFilter filter;
  filter.EventStatus = 0;
  filter.Order = receiver::TPanelEventOrder::EventID;
  filter.Descending = true;
  // Item i selects bank i - 1: with items 1 and 3 checked the banks are 0 and 2. Item 0 adds
  // nothing, so on its own it leaves the bank list as constructed.
  for (size_t i = 1; i < Checked.size() && i < 6; ++i)
    if (Checked[i]) filter.EventBanks.push_back(static_cast<int32_t>(i - 1));
  return filter;
}

}  // namespace forms
