/*
 * Holds viewer logic that needs no window: reading numbers and go-to entries, filling blocks,
 * importing CSV, listing differences between two images, and keeping the settings file. Bad input
 * is reported by throwing TEepromViewerError or by an empty result. CSV import goes from
 * ImportCsvText through SplitTextLines to AddLine, which builds up one Image over all lines.
 * TEepromViewerIni loads its file into a memory stream when constructed, reads and writes through
 * an ini object over that stream, and writes to disk only in Flush.
 */
#include "forms/site_tools/eeprom_viewer_rules.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "foundation/file_replace.h"
#include "foundation/helpers.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"
#include "platform/folders.h"

namespace forms::site_tools {

namespace {

using foundation::HexDigitValue;

// The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and count
// as control characters.
bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

bool AllHexDigits(std::string_view Text) {
  return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char C) { return HexDigitValue(C) >= 0; });
}

// Hex digits to a value that stays at the top of the 64-bit range instead of wrapping.
uint64_t SaturatedHex(std::string_view Digits) {
  // Expects hex digits only; callers check with AllHexDigits first, since a negative digit value
  // would spoil the result.
  uint64_t value = 0;
  for (char c : Digits) {
    // Once the value exceeds the maximum shifted right by 4, another shift would push bits out at
    // the top.
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) return std::numeric_limits<uint64_t>::max();
    value = value << 4 | static_cast<uint64_t>(HexDigitValue(c));
  }
  return value;
}

// Whether Text begins with "0x", or, holding no "0x" at all, with "0X": the first of those
// that occurs at all decides.
bool StartsWithHexPrefix(std::string_view Text) {
  const size_t lower = Text.find("0x");
  // "0X10,4,0xFF" is therefore refused: a "0x" occurs, but not at the start.
  if (lower != std::string_view::npos) return lower == 0;
  return Text.find("0X") == 0;
}

std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && IsBlankOrControl(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlankOrControl(Text.back())) Text.remove_suffix(1);
  return Text;
}

}  // namespace

// ---- Search texts ---------------------------------------------------------------------

bool IsHexDataText(std::string_view Text) {
  // Blanks of any kind are allowed at the ends, but inside the text only spaces are. The number of
  // digits is not checked, so "12 3" passes.
  const std::string_view trimmed = Trimmed(Text);
  return !trimmed.empty() &&
         std::all_of(trimmed.begin(), trimmed.end(), [](char C) { return C == ' ' || HexDigitValue(C) >= 0; });
}

// ---- Go to ----------------------------------------------------------------------------

uint64_t ReadRadixNumber(std::string_view Text) {
  // Decimal unless a prefix or suffix says otherwise: "0x1F", "$1F" and "1Fh" give 31, "o17" and
  // "17o" give 15, "%101" and "101%" give 5. Text with no digits left gives 0.
  int base = 10;
  auto dropPrefix = [&](std::string_view Prefix, int Base, bool AnyCase) {
    if (Text.size() < Prefix.size()) return false;
    for (size_t i = 0; i < Prefix.size(); ++i) {
      const char c = Text[i];
      const char p = Prefix[i];
      if (!(c == p || (AnyCase && (c | 0x20) == p))) return false;
    }
    Text.remove_prefix(Prefix.size());
    base = Base;
    return true;
  };
  auto dropSuffix = [&](char Lower, int Base) {
    if (Text.empty() || (Text.back() | 0x20) != Lower) return false;
    Text.remove_suffix(1);
    base = Base;
    return true;
  };
  // A suffix is tried only when no prefix matched. In "0x1Fh" the h stays in the text and is
  // reported as an invalid character.
  if (!dropPrefix("0x", 16, true) && !dropPrefix("$", 16, false) && !dropPrefix("o", 8, true) &&
      !dropPrefix("%", 2, false))
    (void)(dropSuffix('h', 16) || dropSuffix('o', 8) || dropSuffix('%', 2));
  uint64_t value = 0;
  bool saturated = false;
  for (char c : Text) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || digit >= base) {
      char message[96];
      std::snprintf(message, sizeof message, "Invalid character %c, cannot convert using radix %Xh", c, base);
      throw TEepromViewerError(message);
    }
    // After saturation the loop goes on only to check the remaining characters, so a bad one still
    // throws.
    if (saturated) continue;
    const auto b = static_cast<uint64_t>(base);
    // Tests for overflow before multiplying, by dividing the remaining room by the base.
    if (value > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / b) {
      value = std::numeric_limits<uint64_t>::max();
      saturated = true;
    } else {
      value = value * b + static_cast<uint64_t>(digit);
    }
  }
  return value;
}

// A plain number is an offset from the start, "!" counts back from the last byte, and "+" and "-"
// move from the cursor. With Size 256, "!10h" gives 255 - 16 = 239; with the cursor at 5, "+0x10"
// gives 21 and "-0x10" is clamped to 0.
std::optional<int64_t> GotoPosition(std::string_view Text, int64_t Cursor, int64_t Size) {
  if (Text.empty()) return std::nullopt;
  char prefix = 0;
  if (Text.front() == '!' || Text.front() == '+' || Text.front() == '-') {
    prefix = Text.front();
    Text.remove_prefix(1);
  }
  // Read before the size check, so malformed text throws even when there is no data.
  const uint64_t read = ReadRadixNumber(Text);
  if (Size <= 0) return std::nullopt;
  // Past any image in either direction: the far end of the data.
  const int64_t amount = read > static_cast<uint64_t>(kMaxEepromImageSize) * 4
                             ? kMaxEepromImageSize * 4
                             : static_cast<int64_t>(read);
  const int64_t last = Size - 1;
  int64_t position = amount;
  switch (prefix) {
    case '!':
      position = last - amount;
      break;
    case '+':
      // A negative cursor is treated as offset 0.
      position = std::max<int64_t>(Cursor, 0) + amount;
      break;
    case '-':
      position = std::max<int64_t>(Cursor, 0) - amount;
      break;
    default:
      break;
  }
  return std::clamp<int64_t>(position, 0, last);
}

// ---- New image ------------------------------------------------------------------------

TBlockOp FillBlock(std::vector<uint8_t>& Stream, int64_t Start, int64_t Count, uint8_t Value) {
  // Writes Value to Count bytes from Start, growing the data if needed; a negative Count fills
  // nothing. Start may equal the current size, which appends. Both checks come before the resize,
  // so a refused call leaves Stream unchanged.
  TBlockOp block;
  block.StartBlock = Start;
  block.EndBlock = Start + std::max<int64_t>(Count, 0);
  block.EndOfFile = static_cast<int64_t>(Stream.size());
  // Bytes behind the block, measured before any growth: 16 bytes with Start 8 and Count 4 give 4,
  // and a block running past the old end gives a negative number.
  block.BlockSize = block.EndOfFile - block.EndBlock;
  if (Start < 0 || Start > block.EndOfFile)
    throw TEepromViewerError("Filling Block Offset cannot be beyond End of File");
  if (block.EndBlock > kMaxEepromImageSize) throw TEepromViewerError("Error Filling Block");
  if (block.EndBlock > block.EndOfFile) Stream.resize(static_cast<size_t>(block.EndBlock));
  std::fill(Stream.begin() + Start, Stream.begin() + block.EndBlock, Value);
  return block;
}

// ---- CSV import -----------------------------------------------------------------------

std::vector<std::string> SplitCsvFields(std::string_view Line) {
  // A character 0 ends the line.
  if (const size_t nul = Line.find('\0'); nul != std::string_view::npos) Line = Line.substr(0, nul);
  std::vector<std::string> fields;
  size_t p = 0;
  const size_t n = Line.size();
  auto skipBlanks = [&] {
    while (p < n && IsBlankOrControl(Line[p])) ++p;
  };
  skipBlanks();
  // Blanks separate fields just as commas do, so "0x10 4" has two fields. Two commas in a row give
  // an empty field between them.
  while (p < n) {
    std::string field;
    if (Line[p] == '"') {
      ++p;
      while (p < n) {
        if (Line[p] == '"') {
          // A doubled quote inside a quoted field stands for one quote. A field with no closing
          // quote runs to the end of the line.
          if (p + 1 < n && Line[p + 1] == '"') {
            field.push_back('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field.push_back(Line[p++]);
      }
    } else {
      const size_t start = p;
      while (p < n && !IsBlankOrControl(Line[p]) && Line[p] != ',') ++p;
      field.assign(Line.substr(start, p - start));
    }
    fields.push_back(std::move(field));
    skipBlanks();
    if (p < n && Line[p] == ',') {
      // A comma as the very last character adds an empty field after it.
      if (p + 1 == n) fields.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return fields;
}

std::string JoinCsvFields(const std::vector<std::string>& Fields) {
  // A single empty field is written as a pair of quotes; otherwise it would look the same as no
  // fields at all.
  if (Fields.size() == 1 && Fields.front().empty()) return "\"\"";
  std::string text;
  for (size_t i = 0; i < Fields.size(); ++i) {
    const std::string& f = Fields[i];
    if (i > 0) text.push_back(',');
    // Quotes are added only where SplitCsvFields would otherwise break the field up or misread it.
    const bool quote = std::any_of(f.begin(), f.end(), [](char C) { return IsBlankOrControl(C) || C == '"' || C == ','; });
    if (!quote) {
      text += f;
      continue;
    }
    text.push_back('"');
    for (char c : f) {
      if (c == '"') text.push_back('"');
      text.push_back(c);
    }
    text.push_back('"');
  }
  return text;
}

std::vector<std::string> SplitTextLines(std::string_view Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Accepts CR, LF and CR LF as line ends. Empty lines in the middle are kept, so line numbers
  // match the text, but a final line end adds no further line.
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n') continue;
    lines.emplace_back(Text.substr(start, i - start));
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < Text.size()) lines.emplace_back(Text.substr(start));
  return lines;
}

// Reads address, count and an optional value: "0x10,4,0xFF" sets bytes 16 to 19 to 255. The count
// is hex without a prefix, so "10" means 16. Returns false for a line, such as a heading, that
// does not start with a hex prefix.
bool TCsvImport::AddLine(std::string_view Line, int LineNo) {
  const std::vector<std::string> fields = SplitCsvFields(Line);
  // Tested on the rejoined fields, so leading blanks or quotes around the address do not matter.
  if (!StartsWithHexPrefix(JoinCsvFields(fields))) return false;
  uint64_t address = 0;
  uint64_t count = 0;
  if (fields.size() >= 2) {
    const std::string& a = fields[0];
    if (StartsWithHexPrefix(a) && a.size() > 2 && AllHexDigits(std::string_view(a).substr(2)))
      address = SaturatedHex(std::string_view(a).substr(2));
    if (AllHexDigits(fields[1])) count = SaturatedHex(fields[1]);
  }
  if (fields.size() == 2) {
    Value = 0x20;
  } else if (fields.size() == 3) {
    const std::string& v = fields[2];
    // "0x1FF" stores 0xFF. A single character stands for its own code, so "5" stores 0x35 and not
    // 5; other text stores 0.
    const std::string_view digits = std::string_view(v).substr(std::min<size_t>(2, v.size()));
    if (v.size() >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
      // The low byte: the value of the last two digits.
      Value = AllHexDigits(digits) ? static_cast<uint8_t>(SaturatedHex(digits.substr(digits.size() - std::min<size_t>(2, digits.size()))))
                                   : 0;
    else if (v.size() == 1)
      Value = IsBlankOrControl(v[0]) ? 0x20 : static_cast<uint8_t>(v[0]);
    else
      Value = 0;
  }
  // The image a line asks for is bounded: a line reaching past the largest image is
  // refused whole, before anything is allocated.
  const auto limit = static_cast<uint64_t>(kMaxEepromImageSize);
  // Comparing count with limit - address avoids a sum that could wrap. The subtraction is reached
  // only when address is below limit, and saturated values are refused here too.
  if (address >= limit || count > limit - address) {
    std::string shown(Line.substr(0, 80));
    throw TEepromViewerError("CSV line " + std::to_string(LineNo) + " \"" + shown +
                             "\" reaches beyond the largest image of " + std::to_string(kMaxEepromImageSize) +
                             " bytes.");
  }
  Image.resize(static_cast<size_t>(address) + 1, 0);
  if (count > 0) {
    if (Image.size() < address + count) Image.resize(static_cast<size_t>(address + count), 0);
    std::fill_n(Image.begin() + static_cast<std::ptrdiff_t>(address), static_cast<size_t>(count), Value);
  }
  return true;
}

std::optional<std::vector<uint8_t>> ImportCsvText(std::string_view Text) {
  const std::vector<std::string> lines = SplitTextLines(Text);
  if (lines.empty()) return std::nullopt;
  TCsvImport import;
  // Lines are numbered from 1 for the error message. Skipped lines are ignored, but an exception
  // ends the whole import. Text without a usable line still returns Image and not nullopt.
  for (size_t i = 0; i < lines.size(); ++i) import.AddLine(lines[i], static_cast<int>(i + 1));
  // The move is explicit because a member of a local object is not moved from automatically on
  // return.
  return std::move(import.Image);
}

// ---- Differences ----------------------------------------------------------------------

void DifferenceLists(const TDifferenceSide& File, const TDifferenceSide& Device, std::vector<TDifferenceRow>& FileRows,
                     std::vector<TDifferenceRow>& DeviceRows) {
  FileRows.clear();
  DeviceRows.clear();
  const size_t size = File.Data.size();
  // Images of different sizes, or empty ones, give two empty lists.
  if (size == 0 || size != Device.Data.size()) return;
  // Pads offsets to the digits of the size: with 1000 bytes, offset 5 is shown as "0005".
  const int width = static_cast<int>(std::to_string(size).size());
  auto hex = [](uint8_t B, bool Swap) {
    if (Swap) B = static_cast<uint8_t>(B << 4 | B >> 4);
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(B));
    return std::string(text);
  };
  auto row = [&](const TDifferenceSide& Side, size_t Offset, const std::string& Address) {
    TDifferenceRow r;
    r.Offset = static_cast<int64_t>(Offset);
    r.Address = Address;
    r.Data = hex(Side.Data[Offset], Side.SwapNibbles);
    // The old value is filled in only when a loaded copy of the same size exists and its byte
    // differs from the current one.
    if (Side.Loaded.size() == size && Side.Loaded[Offset] != Side.Data[Offset])
      r.OldData = hex(Side.Loaded[Offset], Side.SwapNibbles);
    return r;
  };
  for (size_t i = 0; i < size; ++i) {
    if (File.Data[i] == Device.Data[i]) continue;
    char address[32];
    std::snprintf(address, sizeof address, "%0*zu", width, i);
    FileRows.push_back(row(File, i, address));
    DeviceRows.push_back(row(Device, i, address));
  }
}

// ---- Settings file --------------------------------------------------------------------

namespace {
constexpr const char* kEditor = "Editor";
constexpr const char* kBookmarks = "Bookmarks";
constexpr const char* kFilePaths = "File Paths";
constexpr const char* kFormState = "Form State";
}  // namespace

TEepromViewerIni::TEepromViewerIni(std::string FileName)
    : FFileName(std::move(FileName)), FStream(std::make_unique<foundation::TMemoryStream>()) {
  if (!FFileName.empty() && platform::FileExists(FFileName)) FStream->LoadFromFile(FFileName);
  // Back to the start, so the ini object reads the loaded bytes from the beginning.
  FStream->SetPosition(0);
  FIni = std::make_unique<foundation::TMemIniStream>(FStream.get());
  FIni->SetWriteUtf8(true);
}

// Does not write the file; changes made since the last Flush are dropped.
TEepromViewerIni::~TEepromViewerIni() = default;

std::string TEepromViewerIni::FileIn(const std::string& Folder) {
  if (Folder.empty()) return "EepromViewer.hvxrconfig";
  return Folder + (Folder.back() == '/' ? "" : "/") + "EepromViewer.hvxrconfig";
}

std::vector<std::string> TEepromViewerIni::EditorLines() {
  std::vector<std::string> lines;
  FIni->ReadSectionValues(kEditor, lines);
  std::erase_if(lines, [](const std::string& L) { return L.find('=') == std::string::npos; });
  return lines;
}

void TEepromViewerIni::WriteEditorLines(const std::vector<std::string>& Lines) {
  // Cleared first, so settings missing from Lines do not linger in the section.
  FIni->EraseSection(kEditor);
  for (const std::string& line : Lines) {
    // Split at the first "=", so a value may contain more of them. Lines with no "=" or an empty
    // name are skipped.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    FIni->WriteString(kEditor, line.substr(0, eq), line.substr(eq + 1));
  }
}

std::string TEepromViewerIni::Bookmarks(const std::string& File) {
  return File.empty() ? std::string() : FIni->ReadString(kBookmarks, File, "");
}

void TEepromViewerIni::WriteBookmarks(const std::string& File, const std::string& Text) {
  if (File.empty()) return;
  // Empty text removes the key, so files without bookmarks leave no entry behind.
  if (Text.empty())
    FIni->DeleteKey(kBookmarks, File);
  else
    FIni->WriteString(kBookmarks, File, Text);
}

bool TEepromViewerIni::ReadReload() { return FIni->ReadBool(kFilePaths, "Reload", true); }

void TEepromViewerIni::WriteFilePaths(const std::string& FileView, const std::string& DeviceView, bool Reload) {
  // An empty path leaves the one stored earlier in place.
  if (!FileView.empty()) FIni->WriteString(kFilePaths, "Eeprom File", FileView);
  if (!DeviceView.empty()) FIni->WriteString(kFilePaths, "Eeprom Device", DeviceView);
  FIni->WriteBool(kFilePaths, "Reload", Reload);
}

TEepromViewerFormState TEepromViewerIni::ReadFormState() {
  TEepromViewerFormState state;
  auto read = [&](const char* Key, int& Value, int Min, int Max) {
    const int v = FIni->ReadInteger(kFormState, Key, Value);
    // A stored value outside its range is ignored and the default from the state stays.
    if (v >= Min && v <= Max) Value = v;
  };
  read("LEFT", state.Left, -32000, 32000);
  read("TOP", state.Top, -32000, 32000);
  read("WIDTH", state.Width, 200, 32000);
  read("HEIGHT", state.Height, 150, 32000);
  // Read after WIDTH because the accepted width is its upper limit.
  read("FileHexEditorWidth", state.FileHexEditorWidth, 0, state.Width);
  return state;
}

void TEepromViewerIni::WriteFormState(const TEepromViewerFormState& State) {
  FIni->WriteInteger(kFormState, "LEFT", State.Left);
  FIni->WriteInteger(kFormState, "TOP", State.Top);
  FIni->WriteInteger(kFormState, "WIDTH", State.Width);
  FIni->WriteInteger(kFormState, "HEIGHT", State.Height);
  FIni->WriteInteger(kFormState, "FileHexEditorWidth", State.FileHexEditorWidth);
}

bool TEepromViewerIni::Flush() {
  // With no file name there is nothing to write, and that counts as success.
  if (FFileName.empty()) return true;
  // Emptied before the ini object writes itself back, so no bytes of the loaded text remain in
  // what is saved.
  FStream->Clear();
  FIni->UpdateStream();
  return foundation::ReplaceFileContents(FFileName, FStream->View());
}

}  // namespace forms::site_tools
