// What the EEPROM viewer works out without widgets: the hex-data test of the find and replace dialogs, the go-to texts, the block fill of a new
// image, the CSV import of a default image, the rows of the differences window and the
// viewer's settings file. The windows (eeprom_viewer_form, eeprom_viewer_dialogs) only
// place these.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {
class TMemoryStream;
class TMemIniStream;
}  // namespace foundation

namespace forms::site_tools {

// The largest image the viewer makes or imports.
constexpr int64_t kMaxEepromImageSize = 51'200'000;

// A failure the viewer shows as an error box.
class TEepromViewerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Search texts ---------------------------------------------------------------------

// Whether a search text counts as hex data: after trimming not empty, and only blanks and
// hex digits.
bool IsHexDataText(std::string_view Text);

// The search request of the find dialog and the viewer's last one.
struct TFindRec {
  std::string StrText;
  std::string StrData;  // bytes; empty: no search defined
  bool BoolIgnoreCase = false;
  bool BoolFindText = false;
};

// The replace request of the replace dialog and the viewer's last one.
struct TReplaceRec {
  std::string StrTextToFind;
  std::string StrTextToReplace;
  std::string StrDataToFind;     // bytes
  std::string StrDataToReplace;  // bytes
  bool BoolIgnoreCase = false;
  bool BoolFindText = false;
  bool BoolReplaceText = false;
  bool BoolReplaceAll = false;
};

// ---- Go to ----------------------------------------------------------------------------

// A number of the go-to prompt: decimal; hexadecimal with "0x" (any case) or "$" before or
// "h"/"H" after; octal with "o"/"O" before or after; binary with "%" before or after.
// Throws TEepromViewerError "Invalid character %s, cannot convert using radix %xh" for a
// character outside the base. Values beyond the 64-bit range stay at its top.
uint64_t ReadRadixNumber(std::string_view Text);

// Where "[-|+|!]<Amount>" moves the cursor of data of Size bytes standing at Cursor: held
// to 0 .. Size - 1; nothing for no data or an empty text. Throws as ReadRadixNumber.
std::optional<int64_t> GotoPosition(std::string_view Text, int64_t Cursor, int64_t Size);

// ---- New image ------------------------------------------------------------------------

// One block of a stream.
struct TBlockOp {
  int64_t StartBlock = 0;
  int64_t EndBlock = 0;   // StartBlock + number of bytes
  int64_t BlockSize = 0;  // EndOfFile - EndBlock: the bytes after the block
  int64_t EndOfFile = 0;  // size of the stream
};

// Writes Value Count times into Stream from Start (it grows as needed) and answers the
// block; a start beyond the end fails with "Filling Block Offset cannot be beyond End of
// File".
TBlockOp FillBlock(std::vector<uint8_t>& Stream, int64_t Start, int64_t Count, uint8_t Value);

// ---- CSV import -----------------------------------------------------------------------

// The fields of a line: separated by a comma or by blanks and control characters, those
// skipped around fields; a field starting with a double quote runs to its closing quote (a
// doubled quote stands for one); a comma at the very end adds an empty last field.
std::vector<std::string> SplitCsvFields(std::string_view Line);
// The fields joined with commas, a field holding blanks, control characters, quotes or
// commas quoted.
std::string JoinCsvFields(const std::vector<std::string>& Fields);

// The lines of a text file: parted at CR, LF or CR LF; a last line break adds no line.
std::vector<std::string> SplitTextLines(std::string_view Text);

// The CSV import: one line after the other into Image, Value the fill of the previous
// taken line. A line that is no address line changes nothing. A line reaching beyond
// kMaxEepromImageSize throws TEepromViewerError naming its number (1-based) and text.
struct TCsvImport {
  std::vector<uint8_t> Image;
  uint8_t Value = 0;
  // Whether the line was taken.
  bool AddLine(std::string_view Line, int LineNo);
};

// The image a CSV text builds; nothing when it has no line (the device view then stays as
// it is). Throws as TCsvImport::AddLine.
std::optional<std::vector<uint8_t>> ImportCsvText(std::string_view Text);

// ---- Differences ----------------------------------------------------------------------

struct TDifferenceRow {
  int64_t Offset = 0;
  std::string Address;  // decimal, zero-padded to the digits of the size
  std::string Data;     // two hex digits
  std::optional<std::string> OldData;
};

// One view as the differences window reads it.
struct TDifferenceSide {
  std::span<const uint8_t> Data;
  std::span<const uint8_t> Loaded;  // what the view loaded
  bool SwapNibbles = false;
  std::vector<uint8_t> LoadedCopy;  // where a window keeps Loaded while it reads them
};

// The rows of both lists: one per offset where file and device differ, only when both hold
// data of the same size.
void DifferenceLists(const TDifferenceSide& File, const TDifferenceSide& Device, std::vector<TDifferenceRow>& FileRows,
                     std::vector<TDifferenceRow>& DeviceRows);

// ---- Settings file --------------------------------------------------------------------

struct TEepromViewerFormState {
  int Left = 50;
  int Top = 50;
  int Width = 673;
  int Height = 532;
  int FileHexEditorWidth = 339;
};

// "EepromViewer.hvxrconfig": INI text read whole at open and written whole by Flush.
// Values out of their range are skipped (the default stays).
class TEepromViewerIni {
 public:
  // FileName empty: kept in memory only.
  explicit TEepromViewerIni(std::string FileName);
  ~TEepromViewerIni();
  TEepromViewerIni(const TEepromViewerIni&) = delete;
  TEepromViewerIni& operator=(const TEepromViewerIni&) = delete;

  const std::string& FileName() const { return FFileName; }
  // The settings file in the given per-user settings folder.
  static std::string FileIn(const std::string& Folder);

  // "Editor": the name=value lines, and their replacement.
  std::vector<std::string> EditorLines();
  void WriteEditorLines(const std::vector<std::string>& Lines);
  // "Bookmarks": the text kept for a file; an empty text deletes the key.
  std::string Bookmarks(const std::string& File);
  void WriteBookmarks(const std::string& File, const std::string& Text);
  // "File Paths".
  bool ReadReload();
  void WriteFilePaths(const std::string& FileView, const std::string& DeviceView, bool Reload);
  // "Form State".
  TEepromViewerFormState ReadFormState();
  void WriteFormState(const TEepromViewerFormState& State);
  // Writes the text to the file; false when it could not.
  bool Flush();

 private:
  std::string FFileName;
  std::unique_ptr<foundation::TMemoryStream> FStream;
  std::unique_ptr<foundation::TMemIniStream> FIni;
};

}  // namespace forms::site_tools
