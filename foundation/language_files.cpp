/*
 * Translates between the sections of a language file and the program's lists, and builds whole
 * files from entries. The information section has to be read first: its file version decides how
 * ReadLanguageTexts decodes the texts. Reading or writing that section also switches the program's
 * current font, locale and code page. The text, status and version sections are read in line
 * order, which lets the caller match them by position.
 */
#include "foundation/language_files.h"

#include "foundation/ansi_text.h"
#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "foundation/mem_ini_stream.h"
#include "platform/text_utf16.h"

namespace foundation {

namespace {

// Makes the block the current language's font, locale and code page.
void MakeCurrent(const TLInformation& info) {
  // These are shared by the whole program, so the last information block read or written wins.
  CurrentFontName = info.LanguageFontName;
  CurrentFontCharset = info.LanguageFontCharSet;
  CurrentLocaleID = LocaleOfLanguageExt(info.LanguageExt);
  CurrentCodePage = info.CodePage;
}

}  // namespace

std::string DecodeLanguageText(std::string_view value, bool oldForm) {
  // The old form has two hex digits per character, so it reaches only codes 1 to 255: "4142" gives
  // "AB".
  if (oldForm) {
    std::u16string units;
    for (size_t i = 0; 2 * i < value.size(); ++i) {
      std::string_view piece = value.substr(2 * i, 2);
      int byte = 0;
      for (size_t k = 0; k < piece.size(); ++k) {
        int d = HexDigitValue(piece[k]);
        if (d < 0) d = 0;
        // A single digit left at the end counts as its own value: "414" gives the codes 65 and 4.
        // A character that is no hex digit counts as 0.
        byte += (piece.size() == 2 && k == 0) ? 16 * d : d;
      }
      // Zero codes are dropped, so they never end up inside the text.
      if (byte != 0) units += static_cast<char16_t>(byte);
    }
    return platform::Utf16ToUtf8(units);
  }
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < value.size(); i += 2) {
    int hi = HexDigitValue(value[i]), lo = HexDigitValue(value[i + 1]);
    // Unlike the old form, a bad digit ends the text here, and what was decoded before it is kept.
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  std::u16string units;
  // Four digits make one UTF-16 unit, high byte first: "0041" gives 0 * 256 + 65, "A". A byte
  // without a partner at the end is ignored.
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) units += static_cast<char16_t>(bytes[k] * 256 + bytes[k + 1]);
  return platform::Utf16ToUtf8(units);
}

std::string EncodeLanguageText(std::string_view utf8) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Works on UTF-16 units, so a character outside the basic plane becomes two units and eight
  // digits. This is the form DecodeLanguageText reads with oldForm false.
  for (char16_t unit : platform::Utf8ToUtf16(utf8)) {
    uint8_t hi = static_cast<uint8_t>(unit >> 8), lo = static_cast<uint8_t>(unit & 0xFF);
    out += digits[hi >> 4];
    out += digits[hi & 15];
    out += digits[lo >> 4];
    out += digits[lo & 15];
  }
  return out;
}

bool ReadLanguageInformation(TMemIniStream& ini, TLInformation& info) {
  int section = ini.SectionExistsEx(kInformationSection);
  if (section < 0) return false;
  // Each field's present value is passed as the default, so a key missing from the file leaves the
  // field as the caller set it.
  info.LanguageName = ini.ReadStringEx(section, "Language Name", info.LanguageName);
  info.CompanyName = ini.ReadStringEx(section, "Company Name", info.CompanyName);
  info.LanguageFontName = ini.ReadStringEx(section, "Language Font Name", info.LanguageFontName);
  info.LanguageFontCharSet =
      static_cast<uint8_t>(ini.ReadIntegerEx(section, "Language Font CharSet", info.LanguageFontCharSet));
  info.LanguageExt = ini.ReadStringEx(section, "Language Ext", info.LanguageExt);
  info.CodePage = static_cast<uint16_t>(ini.ReadIntegerEx(section, "Code Page", info.CodePage));
  info.FileVersion = ini.ReadStringEx(section, "File Version", info.FileVersion);
  info.FileBuild = static_cast<uint32_t>(
      ini.ReadIntegerEx(section, "File Build", static_cast<int32_t>(info.FileBuild)));
  info.UpdateDateTime = ini.ReadDateTimeEx(section, "Update Date Time", info.UpdateDateTime);
  info.TranslationVersion = ini.ReadStringEx(section, "Translation Version", info.TranslationVersion);
  // Placed after the last read so that the switch uses the file's values; without an information
  // section nothing is switched.
  MakeCurrent(info);
  return true;
}

std::vector<std::string> LanguageInformationLines(const TLInformation& info) {
  // Composing the lines has this side effect too, so building a file makes its language the
  // current one.
  MakeCurrent(info);
  return {
      "Language Name=" + info.LanguageName,
      "Company Name=" + info.CompanyName,
      "Language Font Name=" + info.LanguageFontName,
      "Language Font CharSet=" + std::to_string(info.LanguageFontCharSet),
      "Language Ext=" + info.LanguageExt,
      "Code Page=" + std::to_string(info.CodePage),
      "File Version=" + info.FileVersion,
      "File Build=" + std::to_string(info.FileBuild),
      "Update Date Time=" + DateToStr(info.UpdateDateTime),
      "Translation Version=" + info.TranslationVersion,
  };
}

void ReadLanguageTexts(TMemIniStream& ini, const TLInformation& info, TLWideStringList& texts) {
  int section = ini.SectionExistsEx(kTextSection);
  if (section < 0) return;
  // Decided once for the whole file; info must already hold the values read from this same file.
  bool oldForm = info.FileVersion == kOldTextFormVersion;
  const TSHashedStringList& lines = ini.SectionLines(section);
  for (int k = 0; k < lines.Count(); ++k)
    texts.AddWideString(lines.Names(k), DecodeLanguageText(lines.ValueFromIndex(k), oldForm));
}

void ReadLanguageIntegers(TMemIniStream& ini, const char* section, TIntegerList& values) {
  int index = ini.SectionExistsEx(section);
  if (index < 0) return;
  const TSHashedStringList& lines = ini.SectionLines(index);
  for (int k = 0; k < lines.Count(); ++k) {
    auto v = TryStrToInt(lines.ValueFromIndex(k));
    // An unreadable number is stored as 0 instead of being skipped, since a gap would shift all
    // later values against their keys.
    values.Add(v ? *v : 0);
  }
}

void ReadLanguageStrings(TMemIniStream& ini, const char* section, std::vector<std::string>& values) {
  int index = ini.SectionExistsEx(section);
  if (index < 0) return;
  const TSHashedStringList& lines = ini.SectionLines(index);
  // Only the values are kept, in line order, so duplicates and empty ones hold their place as
  // well.
  for (int k = 0; k < lines.Count(); ++k) values.push_back(lines.ValueFromIndex(k));
}

void ReadLanguagePlainTexts(TMemIniStream& ini, const char* section, TLWideStringList& texts) {
  int index = ini.SectionExistsEx(section);
  if (index < 0) return;
  const TSHashedStringList& lines = ini.SectionLines(index);
  // These values are taken as they stand, not as hex digits like those of the text section.
  for (int k = 0; k < lines.Count(); ++k) texts.AddWideString(lines.Names(k), lines.ValueFromIndex(k));
}

namespace {

std::string Build(const TLInformation& info, const std::vector<TLanguageFileEntry>& entries, bool defaultFile) {
  std::string text = std::string("[") + kInformationSection + "]\r\n";
  for (const auto& line : LanguageInformationLines(info)) text += line + "\r\n";
  text += std::string("[") + kTextSection + "]\r\n";
  // The sections below repeat the same keys in the same order, which keeps a status or version at
  // the position of its text. An entry with key Caption, text "A" and status 2 gives
  // "Caption=0041" here and "Caption=2" under the status heading.
  for (const auto& e : entries) text += e.NameID + "=" + EncodeLanguageText(e.Text) + "\r\n";
  text += std::string("[") + (defaultFile ? kDefaultStatusSection : kStatusSection) + "]\r\n";
  for (const auto& e : entries) text += e.NameID + "=" + std::to_string(e.Status) + "\r\n";
  // A translated file has no version section, so the Version of its entries is not used and may be
  // empty.
  if (defaultFile) {
    text += std::string("[") + kDefaultVersionSection + "]\r\n";
    for (const auto& e : entries) text += e.NameID + "=" + e.Version + "\r\n";
  }
  return ToAnsi(text).str();
}

}  // namespace

std::string BuildDefaultLanguageFile(const TLInformation& info, const std::vector<TLanguageFileEntry>& entries) {
  return Build(info, entries, true);
}

std::string BuildTranslatedLanguageFile(const TLInformation& info, const std::vector<TLanguageFileEntry>& entries) {
  return Build(info, entries, false);
}

}  // namespace foundation
