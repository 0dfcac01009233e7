/*
 * Holds the decisions of the translation editor that need no window: how rows sort and match a
 * search, which status follows a click, what a save drops or refuses, which font fits a character
 * set and where the window was placed. The functions work on what they are given and share only
 * fixed tables that are built on first use. Two of them write files, the placement file and the
 * setup program's XML; both load the whole file, change it in memory and then replace its
 * contents.
 */
#include "forms/translation/translation_rules.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_map>

#include "foundation/ansi_text.h"
#include "foundation/file_replace.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"
#include "platform/folders.h"
#include "receiver/cms/cms_xml.h"

#include <libxml/tree.h>

namespace forms::translation {

namespace {

// Characters 1 to 32 and ASCII punctuation except the backquote separate words. Bytes from 128 up
// count as word characters, so a letter stored in several UTF-8 bytes is not split.
bool IsKeySeparator(unsigned char c) {
  if (c >= 1 && c <= 32) return true;
  return c < 128 && c != '`' && std::ispunct(c);
}

// An empty word is not a number, so a text without any word, such as " - ", keeps itself as its
// sort key.
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// "7" becomes "0007", which makes a comparison by characters agree with the numeric order up to
// 9999. Longer numbers stay as they are.
std::string PadNumber(const std::string& digits) {
  return digits.size() >= 4 ? digits : std::string(4 - digits.size(), '0') + digits;
}

// Skips leading separators and reads up to the next one: "12 - 345" gives "12". A text of
// separators only gives an empty word.
std::string FirstWordOf(const std::string& text) {
  size_t b = 0;
  while (b < text.size() && IsKeySeparator(static_cast<unsigned char>(text[b]))) ++b;
  size_t e = b;
  while (e < text.size() && !IsKeySeparator(static_cast<unsigned char>(text[e]))) ++e;
  return text.substr(b, e - b);
}

// The same from the other end: "12 - 345" gives "345". For a text of one word both functions give
// that word.
std::string LastWordOf(const std::string& text) {
  size_t e = text.size();
  while (e > 0 && IsKeySeparator(static_cast<unsigned char>(text[e - 1]))) --e;
  size_t b = e;
  while (b > 0 && !IsKeySeparator(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(b, e - b);
}

// Removes bytes up to 32 from both ends, zero included, and leaves the inner ones alone.
std::string TrimControls(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

const char* const kPlacementSection = "MainForm";

}  // namespace

// ---- Sorting ------------------------------------------------------------------------------

std::string TranslationSortKey(const std::string& Text) {
  const std::string first = FirstWordOf(Text), last = LastWordOf(Text);
  const bool lastNumber = AllDigits(last), firstNumber = AllDigits(first);
  // A text that is a single number also comes here, since its first and last word are the same:
  // "10" gives "0010".
  if (lastNumber && firstNumber) return PadNumber(last);
  if (lastNumber) {
    std::string key = Text;
    // Nothing but separators can follow the last word, so rfind meets that word itself. Those
    // separators stay in front of the padded number: "Item (2)" becomes "Item ()0002".
    key.erase(key.rfind(last), last.size());
    return key + PadNumber(last);
  }
  return Text;
}

int CompareTranslationTexts(const std::string& A, const std::string& B) {
  const std::string a = TranslationSortKey(A), b = TranslationSortKey(B);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Case is ignored byte by byte. The cast is needed because tolower is undefined for negative
    // values other than EOF.
    int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one key is the beginning of the other, the shorter comes first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---- Window placement ---------------------------------------------------------------------

TTranslationPlacement ReadTranslationPlacement(const std::string& IniFile, bool FolderUsable) {
  // The untouched default stands for a maximised window, so each early return below means
  // maximised.
  TTranslationPlacement result;
  if (!FolderUsable) return result;
  foundation::TMemoryStream stream;
  // A missing file leaves the stream empty and so ends like a file without the section.
  if (platform::FileExists(IniFile)) stream.LoadFromFile(IniFile);
  foundation::TMemIniStream ini(&stream);
  if (ini.SectionExistsEx(kPlacementSection) < 0) return result;
  result.Left = ini.ReadInteger(kPlacementSection, "Left", 0);
  result.Top = ini.ReadInteger(kPlacementSection, "Top", 0);
  result.Width = ini.ReadInteger(kPlacementSection, "Width", 800);
  result.Height = ini.ReadInteger(kPlacementSection, "Height", 600);
  // Only 2 means maximised; a missing or other value gives a normal window with the values read
  // above.
  result.Maximized = ini.ReadInteger(kPlacementSection, "WindowState", 0) == 2;
  return result;
}

bool WriteTranslationPlacement(const std::string& IniFile, int Left, int Top, int Width, int Height,
                               int WindowState) {
  foundation::TMemoryStream stream;
  // The old contents are loaded first so that the other sections of the file are written back with
  // the new values.
  if (platform::FileExists(IniFile)) stream.LoadFromFile(IniFile);
  foundation::TMemIniStream ini(&stream);
  ini.WriteInteger(kPlacementSection, "Left", Left);
  ini.WriteInteger(kPlacementSection, "Top", Top);
  ini.WriteInteger(kPlacementSection, "Width", Width);
  ini.WriteInteger(kPlacementSection, "Height", Height);
  ini.WriteInteger(kPlacementSection, "WindowState", WindowState);
  // The stream still holds the old text, so it is emptied before UpdateStream writes the sections
  // into it; the replacement of the file comes last.
  stream.Clear();
  ini.UpdateStream();
  return foundation::ReplaceFileContents(IniFile, stream.View());
}

// ---- Character sets, code pages and Windows languages -------------------------------------

const std::vector<TCharsetRow>& CharsetTable() {
  using W = QFontDatabase;
  // Qt knows a single Latin writing system, so the character sets 0, 162, 186 and 238 share it,
  // and a family with Latin letters is reported as offering all four.
  static const std::vector<TCharsetRow> rows = {
      {0, 1252, W::Latin, "Western"},           {128, 932, W::Japanese, "Japanese"},
      {129, 949, W::Korean, "Hangul"},          {134, 936, W::SimplifiedChinese, "CHINESE_GB2312"},
      {136, 950, W::TraditionalChinese, "CHINESE_BIG5"}, {161, 1253, W::Greek, "Greek"},
      {162, 1254, W::Latin, "Turkish"},         {163, 1258, W::Vietnamese, "Vietnamese"},
      {177, 1255, W::Hebrew, "Hebrew"},         {178, 1256, W::Arabic, "Arabic"},
      {186, 1257, W::Latin, "Baltic"},          {204, 1251, W::Cyrillic, "Cyrillic"},
      {222, 874, W::Thai, "Thai"},              {238, 1250, W::Latin, "Central European"},
  };
  return rows;
}

uint8_t CharsetOfCodePage(uint16_t CodePage) {
  for (const auto& row : CharsetTable())
    if (row.CodePage == CodePage) return row.Charset;
  // An unknown code page gets the same value as 1252, so the result does not tell the two apart.
  return 0;
}

std::vector<uint8_t> CharsetsOfFamily(const std::string& Family) {
  const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(QString::fromStdString(Family));
  std::vector<uint8_t> result;
  for (const auto& row : CharsetTable())
    if (systems.contains(row.WritingSystem)) result.push_back(row.Charset);
  return result;
}

const std::vector<TWindowsLanguage>& WindowsLanguages() {
  // Built and sorted on the first call. Later calls share the same vector, so references to it
  // stay valid.
  static const std::vector<TWindowsLanguage> languages = [] {
    std::vector<TWindowsLanguage> rows;
    for (const foundation::TWindowsLanguageRow& row : foundation::WindowsLanguageRows())
      rows.push_back({row.Ext, row.Name, row.AnsiCodePage});
    std::sort(rows.begin(), rows.end(),
              [](const TWindowsLanguage& a, const TWindowsLanguage& b) { return std::string(a.Name) < b.Name; });
    return rows;
  }();
  return languages;
}

uint16_t LanguageCodePage(const TWindowsLanguage& Language) {
  // A language whose code page is 0 takes the one foundation::AnsiCodePage gives.
  return Language.DefaultAnsiCodePage != 0 ? Language.DefaultAnsiCodePage : foundation::AnsiCodePage();
}

const std::vector<TCodePageEntry>& CodePageEntries() {
  // In ascending order. CodePageIndex answers positions in this list, so a control that uses them
  // has to be filled in the same order.
  static const std::vector<TCodePageEntry> entries = {
      {874, "874 (Thai)"},           {932, "932 (Japanese Shift-JIS)"},
      {936, "936 (Simplified Chinese GBK)"}, {949, "949 (Korean)"},
      {950, "950 (Traditional Chinese Big5)"}, {1250, "1250 (Central Europe)"},
      {1251, "1251 (Cyrillic)"},     {1252, "1252 (Latin I)"},
      {1253, "1253 (Greek)"},        {1254, "1254 (Turkish)"},
      {1255, "1255 (Hebrew)"},       {1256, "1256 (Arabic)"},
      {1257, "1257 (Baltic)"},       {1258, "1258 (Vietnam)"},
  };
  return entries;
}

int CodePageIndex(uint16_t CodePage) {
  const auto& entries = CodePageEntries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].CodePage == CodePage) return static_cast<int>(i);
  return -1;
}

std::string FitFontToCharset(uint8_t Charset, const std::string& CurrentFont, bool TryArial,
                             const std::vector<std::string>& Fonts, int From,
                             const std::function<bool(const std::string& Font, uint8_t Charset)>& Offers) {
  // The current font wins, then Arial if allowed, then the first fitting font from From on. A
  // negative From counts as 0, one past the end finds nothing, and an empty result means that no
  // font fits.
  if (!CurrentFont.empty() && Offers(CurrentFont, Charset)) return CurrentFont;
  if (TryArial && Offers("Arial", Charset)) return "Arial";
  for (int i = std::max(From, 0); i < static_cast<int>(Fonts.size()); ++i) {
    const std::string& font = Fonts[static_cast<size_t>(i)];
    // Fonts with "Unicode" in their name are passed over here; one can still be the result as the
    // current font.
    if (font.find("Unicode") == std::string::npos && Offers(font, Charset)) return font;
  }
  return {};
}

// ---- Entries ------------------------------------------------------------------------------

using foundation::TLStatus;

foundation::TLStatus NextDefaultStatus(TLStatus Value) {
  switch (Value) {
    case TLStatus::lsNotTranslated: return TLStatus::lsTranslated;
    case TLStatus::lsTranslated: return TLStatus::lsCorrectionNeeded;
    case TLStatus::lsCorrectionNeeded: return TLStatus::lsError;
    case TLStatus::lsError: return TLStatus::lsNotTranslated;
    // A status outside the cycle, such as lsNew or lsDefaultTextChanged, stays as it is.
    default: return Value;
  }
}

foundation::TLStatus NextStatus(TLStatus Value) {
  // A click turns a new text into a translated one; from there the status follows the same cycle
  // as the default status.
  return Value == TLStatus::lsNew ? TLStatus::lsTranslated : NextDefaultStatus(Value);
}

bool ShownInTranslatorMode(const foundation::TLTranslated& Entry) { return !TrimControls(Entry.DefaultText()).empty(); }

bool DroppedAtSave(const foundation::TLTranslated& Entry) {
  // A default text of blanks is not empty, so its row stays in the file although
  // ShownInTranslatorMode hides it. The ID is trimmed, so " C_ " counts as unfinished too.
  return TrimControls(Entry.NameID()) == "C_" || Entry.DefaultText().empty();
}

std::string FindDuplicateNameID(const foundation::TLTranslatedList& List) {
  std::unordered_map<std::string, int> counts;
  // Counts first and then goes through the list again, because the map has no order: the answer is
  // the first row in list order whose ID repeats. IDs are compared exactly, case included.
  for (int i = 0; i < List.Count(); ++i) ++counts[List.Items(i).NameID()];
  for (int i = 0; i < List.Count(); ++i)
    if (counts[List.Items(i).NameID()] > 1) return List.Items(i).NameID();
  return {};
}

bool LanguageNameAlreadyExists(const foundation::TLanguageList& Languages, const std::string& LanguageDir,
                               const std::string& LanguageName, const std::string& TranslatedFile) {
  namespace fs = std::filesystem;
  for (int i = 0; i < Languages.Count(); ++i) {
    const auto& language = Languages.Items(i);
    if (language.LanguageName != LanguageName) continue;
    std::error_code ec;
    // The file being saved may keep its own name. equivalent recognises it under another spelling
    // or through a link, but gives false when a file does not exist; the path texts decide then.
    if (!fs::equivalent(LanguageDir + language.LanguageFileName, TranslatedFile, ec) &&
        LanguageDir + language.LanguageFileName != TranslatedFile)
      return true;
  }
  return false;
}

// ---- Search -------------------------------------------------------------------------------

std::string SortTextOf(const foundation::TLTranslated& Entry, int Column) {
  // Numbers and statuses are given as decimal text, which TranslationSortKey pads, so that 2 sorts
  // before 10.
  switch (Column) {
    case 0: return std::to_string(Entry.NumberID);
    case 1: return Entry.Version();
    case 2: return std::to_string(static_cast<int>(Entry.DefaultStatus()));
    case 3: return std::to_string(static_cast<int>(Entry.Status()));
    case 4: return Entry.NameID();
    case 5: return Entry.DefaultText();
    case 6: return Entry.Text();
    case 7: return Entry.Description();
    default: return {};
  }
}

bool CellMatches(const foundation::TLTranslated& Entry, int Column, const std::string& Text) {
  // Version and default status cannot be searched. The status in column 3 is matched by its
  // number, and an empty Text matches any row of a searchable column.
  if (Column == 1 || Column == 2 || Column < 0 || Column > 7) return false;
  return QString::fromStdString(SortTextOf(Entry, Column)).contains(QString::fromStdString(Text), Qt::CaseInsensitive);
}

int FindRow(int Count, int From, int StopAt, bool Wrap, const std::function<bool(int Row)>& Match) {
  if (Count <= 0) return -1;
  // StopAt plays no part here: the search runs to the last row and leaves it to the caller to
  // start again.
  if (!Wrap) {
    for (int row = std::max(From, 0); row < Count; ++row)
      if (Match(row)) return row;
    return -1;
  }
  // Brings both rows into range, negative ones too: with 5 rows, 5 becomes 0 and -1 becomes 4.
  int row = ((From % Count) + Count) % Count;
  const int stop = ((StopAt % Count) + Count) % Count;
  // The start row is tried even when it is the stop row, which gives a full round; otherwise the
  // stop row ends the search untried. With 5 rows, from 4 and stop 1, only 4 and 0 are tried.
  for (int n = 0; n < Count; ++n) {
    if (n > 0 && row == stop) break;
    if (Match(row)) return row;
    row = (row + 1) % Count;
    if (row == stop) break;
  }
  return -1;
}

// ---- Setup program's language XML ---------------------------------------------------------

namespace {

// Finds the first direct child element of exactly this name. A null parent gives null, so a
// missing list needs no check by the caller.
xmlNodePtr ChildElement(xmlNodePtr parent, const std::string& name) {
  if (parent == nullptr) return nullptr;
  for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(child->name)) return child;
  return nullptr;
}

}  // namespace

int UpdateSetupLanguageXml(const std::string& FileName, const foundation::TLTranslatedList& List, std::string& Error) {
  std::vector<const foundation::TLTranslated*> messages;
  for (int i = 0; i < List.Count(); ++i)
    if (List.Items(i).NameID().find("C_MSG_") != std::string::npos) messages.push_back(&List.Items(i));
  // Without any message the file is not even opened, so a missing file is no error in that case.
  if (messages.empty()) return 0;
  foundation::TMemoryStream stream;
  if (!stream.LoadFromFile(FileName)) {
    Error = "Cannot open file \"" + FileName + "\"";
    return -1;
  }
  receiver::TCMSxml document("VKD31Messages");
  try {
    document.SetText(std::string(stream.View()));
  } catch (const receiver::ECMSXmlParseError& e) {
    Error = e.what();
    return -1;
  }
  xmlNodePtr root = document.DocumentElement();
  // Under another root name, or without a Messages element, list is null and no entry finds its
  // element, so the count stays 0.
  xmlNodePtr list = root != nullptr && std::string(reinterpret_cast<const char*>(root->name)) == "VKD31Messages"
                        ? ChildElement(root, "Messages")
                        : nullptr;
  int set = 0;
  for (const auto* entry : messages) {
    // The text goes through its ANSI form and back, so it is written only as that code page can
    // hold it.
    const foundation::AnsiString reduced = foundation::ToAnsi(entry->Text());
    const std::string text = TrimControls(reduced.str()).empty() ? std::string() : foundation::FromAnsi(reduced);
    if (text.empty() || entry->NameID().size() < 2) continue;
    // The element name is the ID without "C_": C_MSG_Welcome fills MSG_Welcome. A message without
    // an element is skipped and none is created.
    xmlNodePtr element = ChildElement(list, entry->NameID().substr(2));
    if (element == nullptr) continue;
    // xmlNodeSetContent reads entity references in its argument, so special characters have to be
    // escaped first. The escaped copy belongs to this function and is freed after libxml has taken
    // the content.
    xmlChar* escaped = xmlEncodeSpecialChars(element->doc, reinterpret_cast<const xmlChar*>(text.c_str()));
    xmlNodeSetContent(element, escaped);
    xmlFree(escaped);
    ++set;
  }
  // Reached only after the loop has set the texts, so a file that cannot be read or parsed is left
  // alone.
  if (!foundation::ReplaceFileContents(FileName, document.GetText())) {
    Error = "Cannot create file \"" + FileName + "\"";
    return -1;
  }
  return set;
}

}  // namespace forms::translation
