// Language files: INI text whose translatable texts are hexadecimal UTF-16 (high byte
// first), so they never depend on the code page. The text with number n is the line at
// position n of the texts section; statuses, default statuses and versions are taken by
// position too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class TMemIniStream;
class TLInformation;
class TLWideStringList;
class TIntegerList;

inline constexpr const char* kLanguageFileExtension = ".lan";
inline constexpr const char* kLanguageBackupExtension = ".~lan";
inline constexpr const char* kEnglishLanguageFile = "ENU_Halvion.lan";
inline constexpr const char* kChineseLanguageFile = "Chinese.lan";

inline constexpr const char* kInformationSection = "<<Information>>";
inline constexpr const char* kTextSection = "<<Translated Text>>";
inline constexpr const char* kDescriptionSection = "<<Description Text>>";
inline constexpr const char* kStatusSection = "<<STATUS>>";
inline constexpr const char* kDefaultStatusSection = "<<DEFAULT_STATUS>>";
inline constexpr const char* kDefaultVersionSection = "<<DEFAULT_VERSION>>";

// The "File Version" of the old text form (two hexadecimal digits per character 0..255).
inline constexpr const char* kOldTextFormVersion = "4.0.0";

enum class TLStatus : uint8_t {
  lsNotTranslated = 0,
  lsTranslated = 1,
  lsCorrectionNeeded = 2,
  lsError = 3,
  lsNew = 4,
  lsDefaultTextChanged = 5,
};

// A stored text value to UTF-8: current form (UTF-16 code units, high byte first, either
// case; stops at the first pair that is not hexadecimal; an odd last digit or byte is
// dropped) or the old form.
std::string DecodeLanguageText(std::string_view value, bool oldForm);
// UTF-8 to the current form: upper-case digits, nothing for an empty text.
std::string EncodeLanguageText(std::string_view utf8);

// Reads the information section into the block (a key missing from the file keeps the
// block's value) and makes it the current language's font, locale and code page.
// False (nothing set) when the section is missing.
bool ReadLanguageInformation(TMemIniStream& ini, TLInformation& info);
// The ten information lines, in their order ("Update Date Time" as the short date), and
// the block becomes the current language's font, locale and code page.
std::vector<std::string> LanguageInformationLines(const TLInformation& info);

// The texts section, decoded by the file version, in file order.
void ReadLanguageTexts(TMemIniStream& ini, const TLInformation& info, TLWideStringList& texts);
// A section of integers in file order (0 for a value that is not one).
void ReadLanguageIntegers(TMemIniStream& ini, const char* section, TIntegerList& values);
// A section of texts in file order.
void ReadLanguageStrings(TMemIniStream& ini, const char* section, std::vector<std::string>& values);
// A section of plain key and value lines.
void ReadLanguagePlainTexts(TMemIniStream& ini, const char* section, TLWideStringList& texts);

// One text of a file to be written.
struct TLanguageFileEntry {
  std::string NameID;
  std::string Text;  // UTF-8
  int32_t Status = 0;
  std::string Version;
};

// The bytes of a whole file in its written layout (ANSI code page, CR LF, no blank lines):
// a default file holds the texts, default statuses and default versions; a translated
// file the texts and statuses.
std::string BuildDefaultLanguageFile(const TLInformation& info, const std::vector<TLanguageFileEntry>& entries);
std::string BuildTranslatedLanguageFile(const TLInformation& info, const std::vector<TLanguageFileEntry>& entries);

}  // namespace foundation
