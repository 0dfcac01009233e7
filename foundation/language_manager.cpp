/*
 * Holds the texts of a default and a translated language and looks them up by position or by name
 * for the rest of the program. InitLanguageManager derives a file from the environment's locale,
 * loads it as the default language, lists the language files of the folder and loads the same file
 * again as the translated one. TranslateConst and TranslateNameID then read the translated texts
 * through the global LanguageManager, and return the caller's default text while there is no
 * manager. The folder, font, code page and locale are globals beside the manager and outlive it.
 */
#include "foundation/language_manager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/errors.h"
#include "foundation/language_files.h"
#include "foundation/language_fonts.h"
#include "foundation/mem_ini_stream.h"
#include "platform/clock.h"
#include "platform/folders.h"

namespace foundation {

// Owns the one manager the lookup routines use. It is null before InitLanguageManager and after
// FreeLanguageManager, so code that uses it directly must test it.
std::unique_ptr<TLManager> LanguageManager;
// File names are appended with no separator between, so the value must end with one.
std::string LanguageFolder;
// Full path of the default file. InitLanguageManager leaves the former value in place when the
// language folder does not exist.
std::string DefaultLanguageFile;
std::string CurrentFontName = "Arial";
uint8_t CurrentFontCharset = 1;
uint32_t CurrentLocaleID = 0x0409;
uint16_t CurrentCodePage = 1252;
// Set first from the installed fonts, then replaced by the font name of the translated file once
// one has loaded.
std::string FormFontName;

namespace {

// Three-letter Windows language abbreviations, their locale ids, the POSIX locale names they
// stand for, their names and default ANSI code pages (0: none). The first entry of a language
// is its default.
constexpr TWindowsLanguageRow kLanguages[] = {
    {"ENU", 0x0409, "en_US", "English (United States)", 1252},
    {"ENG", 0x0809, "en_GB", "English (United Kingdom)", 1252},
    {"ENA", 0x0C09, "en_AU", "English (Australia)", 1252},
    {"ENC", 0x1009, "en_CA", "English (Canada)", 1252},
    {"ENZ", 0x1409, "en_NZ", "English (New Zealand)", 1252},
    {"ENI", 0x1809, "en_IE", "English (Ireland)", 1252},
    {"DEU", 0x0407, "de_DE", "German (Germany)", 1252},
    {"DES", 0x0807, "de_CH", "German (Switzerland)", 1252},
    {"DEA", 0x0C07, "de_AT", "German (Austria)", 1252},
    {"FRA", 0x040C, "fr_FR", "French (France)", 1252},
    {"FRB", 0x080C, "fr_BE", "French (Belgium)", 1252},
    {"FRC", 0x0C0C, "fr_CA", "French (Canada)", 1252},
    {"FRS", 0x100C, "fr_CH", "French (Switzerland)", 1252},
    {"ITA", 0x0410, "it_IT", "Italian (Italy)", 1252},
    {"ESN", 0x0C0A, "es_ES", "Spanish (Spain, International Sort)", 1252},
    {"ESP", 0x040A, "es_ES", "Spanish (Spain, Traditional Sort)", 1252},
    {"ESM", 0x080A, "es_MX", "Spanish (Mexico)", 1252},
    {"NLD", 0x0413, "nl_NL", "Dutch (Netherlands)", 1252},
    {"NLB", 0x0813, "nl_BE", "Dutch (Belgium)", 1252},
    {"PTB", 0x0416, "pt_BR", "Portuguese (Brazil)", 1252},
    {"PTG", 0x0816, "pt_PT", "Portuguese (Portugal)", 1252},
    {"CHS", 0x0804, "zh_CN", "Chinese (Simplified, PRC)", 936},
    {"CHT", 0x0404, "zh_TW", "Chinese (Traditional, Taiwan)", 950},
    {"ZHH", 0x0C04, "zh_HK", "Chinese (Traditional, Hong Kong SAR)", 950},
    {"ZHI", 0x1004, "zh_SG", "Chinese (Simplified, Singapore)", 936},
    {"ZHM", 0x1404, "zh_MO", "Chinese (Traditional, Macao SAR)", 950},
    {"HEB", 0x040D, "he_IL", "Hebrew (Israel)", 1255},
    {"ARA", 0x0401, "ar_SA", "Arabic (Saudi Arabia)", 1256},
    {"ARE", 0x0C01, "ar_EG", "Arabic (Egypt)", 1256},
    {"RUS", 0x0419, "ru_RU", "Russian (Russia)", 1251},
    {"PLK", 0x0415, "pl_PL", "Polish (Poland)", 1250},
    {"CSY", 0x0405, "cs_CZ", "Czech (Czech Republic)", 1250},
    {"SKY", 0x041B, "sk_SK", "Slovak (Slovakia)", 1250},
    {"HUN", 0x040E, "hu_HU", "Hungarian (Hungary)", 1250},
    {"ROM", 0x0418, "ro_RO", "Romanian (Romania)", 1250},
    {"TRK", 0x041F, "tr_TR", "Turkish (Turkey)", 1254},
    {"ELL", 0x0408, "el_GR", "Greek (Greece)", 1253},
    {"SVE", 0x041D, "sv_SE", "Swedish (Sweden)", 1252},
    {"NOR", 0x0414, "nb_NO", "Norwegian, Bokmal (Norway)", 1252},
    {"DAN", 0x0406, "da_DK", "Danish (Denmark)", 1252},
    {"FIN", 0x040B, "fi_FI", "Finnish (Finland)", 1252},
    {"JPN", 0x0411, "ja_JP", "Japanese (Japan)", 932},
    {"KOR", 0x0412, "ko_KR", "Korean (Korea)", 949},
    {"THA", 0x041E, "th_TH", "Thai (Thailand)", 874},
    {"VIT", 0x042A, "vi_VN", "Vietnamese (Vietnam)", 1258},
    {"IND", 0x0421, "id_ID", "Indonesian (Indonesia)", 1252},
    {"UKR", 0x0422, "uk_UA", "Ukrainian (Ukraine)", 1251},
    {"BGR", 0x0402, "bg_BG", "Bulgarian (Bulgaria)", 1251},
    {"HRV", 0x041A, "hr_HR", "Croatian (Croatia)", 1250},
    {"SLV", 0x0424, "sl_SI", "Slovenian (Slovenia)", 1250},
    {"ETI", 0x0425, "et_EE", "Estonian (Estonia)", 1257},
    {"LVI", 0x0426, "lv_LV", "Latvian (Latvia)", 1257},
    {"LTH", 0x0427, "lt_LT", "Lithuanian (Lithuania)", 1257},
    {"FAR", 0x0429, "fa_IR", "Persian (Iran)", 1256},
    {"HIN", 0x0439, "hi_IN", "Hindi (India)", 0},
    {"MSL", 0x043E, "ms_MY", "Malay (Malaysia)", 1252},
    {"ISL", 0x040F, "is_IS", "Icelandic (Iceland)", 1252},
    {"CAT", 0x0403, "ca_ES", "Catalan (Catalan)", 1252},
    {"EUQ", 0x042D, "eu_ES", "Basque (Basque)", 1252},
    {"SRL", 0x081A, "sr_RS", "Serbian (Latin, Serbia)", 1250},
};

// Follows the POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. An empty
// variable counts as unset, and the result is empty when none has a value.
std::string LocaleSetting() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return {};
}

// Tries the full locale name first, then the language alone. "de_CH.UTF-8" is cut to "de_CH" and
// gives 0x0807; "de_LU" has no row, so "de" picks the first German row, 0x0407. The order of the
// rows therefore matters: "es_ES" stands in two rows and gives 0x0C0A, the earlier one.
uint16_t LangIdOfLocale(std::string locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  for (const auto& row : kLanguages)
    if (locale == row.Posix) return row.LCID;
  std::string language = locale.substr(0, locale.find('_'));
  for (const auto& row : kLanguages)
    if (language == std::string(row.Posix).substr(0, 2) && !language.empty()) return row.LCID;
  return 0x0409;  // "C", "POSIX" and unknown locales read as English
}

std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// ---- Lists ------------------------------------------------------------------------------------

TLWideString* TLWideStringList::AddWideString(const std::string& NameID, const std::string& Text) {
  // Each entry is allocated on its own, so the returned pointer stays valid while the list grows;
  // it ends when the entry is removed. Names are not checked for duplicates.
  FItems.push_back(std::make_unique<TLWideString>(TLWideString{NameID, Text}));
  return FItems.back().get();
}
// A linear, case-sensitive search that gives the first of several equal names. An empty name finds
// nothing, even if entries without a name exist. The list keeps ownership of the result.
TLWideString* TLWideStringList::GetObject(const std::string& NameID) const {
  if (NameID.empty()) return nullptr;
  for (const auto& item : FItems)
    if (item->NameID == NameID) return item.get();
  return nullptr;
}
// A missing name and an entry with an empty text give the same result; use GetObject to tell them
// apart.
std::string TLWideStringList::GetText(const std::string& NameID) const {
  TLWideString* item = GetObject(NameID);
  return item ? item->Text : std::string();
}
// The two ends differ: with 10 entries, 9 gives the last text and 10 gives an empty text, while -1
// is an index error. TLDS relies on the empty text to fall back to its default.
std::string TLWideStringList::GetText(int ConstID) const {
  if (ConstID < 0) RaiseListIndexError(ConstID);
  return ConstID < Count() ? FItems[static_cast<size_t>(ConstID)]->Text : std::string();
}
// Unlike GetText, an index past the end is an error here too, since there is no entry to refer to.
TLWideString& TLWideStringList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return *FItems[static_cast<size_t>(Index)];
}
void TLWideStringList::Assign(const TLWideStringList& Source) {
  // Without this test, assigning a list to itself would clear the entries before they are copied.
  if (&Source == this) return;
  FItems.clear();
  // Copies every entry anew, so the two lists share none and a change in one does not show in the
  // other.
  for (const auto& item : Source.FItems) AddWideString(item->NameID, item->Text);
}

// Returns the position of the new entry. Equal names may be added twice; GetLanguageFileName then
// finds the first.
int TLanguageList::Add(const std::string& FileName, const std::string& LangName) {
  FItems.push_back({FileName, LangName});
  return Count() - 1;
}
// Matches the whole name, case included, and returns an empty text when there is none. Entries
// made by FillSupportedLanguages hold the file name without its folder, so the caller has to add
// it.
std::string TLanguageList::GetLanguageFileName(const std::string& LanguageName) const {
  for (const auto& item : FItems)
    if (item.LanguageName == LanguageName) return item.LanguageFileName;
  return {};
}
const TLanguageObject& TLanguageList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

// ---- Information block -----------------------------------------------------------------------

TLInformation::TLInformation() { InitData(); }

// Leaves IsDefault, FChanged and OnChanged alone, which is why the roles given in the manager's
// constructor survive a Clear. The update time is the moment of the call, not a fixed value.
void TLInformation::InitData() {
  LanguageName = "My Language";
  LanguageExt = "ENU";
  LanguageFontName = "Arial";
  LanguageFontCharSet = 0;
  CompanyName = "My Company";
  CodePage = 1252;
  FileVersion = "4.1.0";
  FileBuild = 0;
  TranslationVersion = "1.0.0";
  UpdateDateTime = platform::Now();
  FileName.clear();
}

// Copies the data and the changed flag but not the OnChanged handler. The flag is written directly
// rather than through SetChanged, so assigning does not fire the event.
void TLInformation::Assign(const TLInformation& Source) {
  IsDefault = Source.IsDefault;
  LanguageName = Source.LanguageName;
  LanguageExt = Source.LanguageExt;
  LanguageFontName = Source.LanguageFontName;
  LanguageFontCharSet = Source.LanguageFontCharSet;
  CompanyName = Source.CompanyName;
  CodePage = Source.CodePage;
  FileVersion = Source.FileVersion;
  FileBuild = Source.FileBuild;
  TranslationVersion = Source.TranslationVersion;
  UpdateDateTime = Source.UpdateDateTime;
  FileName = Source.FileName;
  FChanged = Source.FChanged;
}

// With a handler attached, setting true calls it and then drops the flag, so the next true calls
// it again. Without one the flag stays true until it is set to false. A handler that sets true
// itself returns at the first test, because the flag is already up, and so causes no recursion.
void TLInformation::SetChanged(bool Value) {
  if (Value == FChanged) return;
  FChanged = Value;
  if (Value && OnChanged) {
    OnChanged(*this);
    FChanged = false;
  }
}

// Comes from the global locale, not from this block, so the default and translated blocks report
// the same value.
uint32_t TLInformation::GetLCID() const { return CurrentLocaleID; }

// ---- Manager ---------------------------------------------------------------------------------

TLManager::TLManager() {
  DefaultInfo.IsDefault = true;
  TranslatedInfo.IsDefault = false;
  Clear();
}

TLManager::~TLManager() = default;

// Empties the texts, statuses, versions and file streams and resets both information blocks. The
// language folder, file extension, programmer mode and list of supported languages are kept.
void TLManager::Clear() {
  TranslatedList.Clear();
  FDefaultStrings.Clear();
  FTranslatedStrings.Clear();
  FDescriptionStrings.Clear();
  FStatusList.Clear();
  FDefaultStatusList.Clear();
  FVersionList.clear();
  FDefaultFileStream.Clear();
  FTranslatedFileStream.Clear();
  DefaultInfo.InitData();
  TranslatedInfo.InitData();
}

void TLManager::Assign(const TLManager& Source) {
  // Needed because the status lists are cleared before they are refilled from Source; assigning a
  // manager to itself would lose them.
  if (&Source == this) return;
  FileExtension = Source.FileExtension;
  LanguageDir = Source.LanguageDir;
  ProgrammerMode = Source.ProgrammerMode;
  DefaultInfo.Assign(Source.DefaultInfo);
  TranslatedInfo.Assign(Source.TranslatedInfo);
  FDefaultStrings.Assign(Source.FDefaultStrings);
  FTranslatedStrings.Assign(Source.FTranslatedStrings);
  FDescriptionStrings.Assign(Source.FDescriptionStrings);
  FStatusList.Clear();
  FStatusList.AddIntegers(Source.FStatusList);
  FDefaultStatusList.Clear();
  FDefaultStatusList.AddIntegers(Source.FDefaultStatusList);
  FVersionList = Source.FVersionList;
  FDefaultFileStream = TMemoryStream(Source.FDefaultFileStream.View());
  FTranslatedFileStream = TMemoryStream(Source.FTranslatedFileStream.View());
  SupportedLanguageList.Assign(Source.SupportedLanguageList);
}

// A missing file changes nothing. Once the file exists, the texts and statuses of both languages
// are cleared, so a translated file has to be loaded after this one, not before. Without an
// information section the result is false and the lists remain empty.
bool TLManager::LoadDefaultLanguageFile(const std::string& LanguageFile) {
  if (!platform::FileExists(LanguageFile)) return false;
  TranslatedList.Clear();
  FDefaultFileStream.LoadFromFile(LanguageFile);
  FDefaultStrings.Clear();
  FTranslatedStrings.Clear();
  FDescriptionStrings.Clear();
  FStatusList.Clear();
  FDefaultStatusList.Clear();
  FVersionList.clear();
  FDefaultFileStream.SetPosition(0);
  TMemIniStream ini(&FDefaultFileStream);
  // Must come before the texts: the file version read here decides how ReadLanguageTexts decodes
  // them.
  if (!ReadLanguageInformation(ini, DefaultInfo)) return false;
  ReadLanguageTexts(ini, DefaultInfo, FDefaultStrings);
  ReadLanguageIntegers(ini, kDefaultStatusSection, FDefaultStatusList);
  ReadLanguageStrings(ini, kDefaultVersionSection, FVersionList);
  ReadLanguagePlainTexts(ini, kDescriptionSection, FDescriptionStrings);
  // Set last, so the block names only a file that was read through.
  DefaultInfo.FileName = LanguageFile;
  return true;
}

// Leaves the default texts alone, so another language can be chosen by calling this again without
// reloading the default file.
bool TLManager::LoadTranslatedLanguageFile(const std::string& LanguageFile) {
  if (!platform::FileExists(LanguageFile)) return false;
  FTranslatedFileStream.LoadFromFile(LanguageFile);
  FTranslatedFileStream.SetPosition(0);
  TMemIniStream ini(&FTranslatedFileStream);
  // Without an information section the previous language's texts stay.
  if (!ReadLanguageInformation(ini, TranslatedInfo)) return false;
  FTranslatedStrings.Clear();
  ReadLanguageTexts(ini, TranslatedInfo, FTranslatedStrings);
  FStatusList.Clear();
  ReadLanguageIntegers(ini, kStatusSection, FStatusList);
  TranslatedInfo.FileName = LanguageFile;
  // The global manager's block takes precedence over this object's. When a second manager loads a
  // file while the global one exists, the form font therefore remains that of the global manager.
  FormFontName = (LanguageManager ? LanguageManager->TranslatedInfo : TranslatedInfo).LanguageFontName;
  return true;
}

// Lists the files by the name in their information section. The order is that of the directory
// iteration, which is unspecified, so positions in the list should not be stored.
void TLManager::FillSupportedLanguages(const std::string& LangPath) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(LangPath, ec), end; !ec && it != end; it.increment(ec)) {
    // The extension is compared exactly, so a file ending in ".LAN" is not listed.
    if (it->path().extension() == kLanguageFileExtension && it->is_regular_file(ec))
      files.push_back(it->path().string());
  }
  // A folder that is missing or has no language files leaves the former list as it was.
  if (files.empty()) return;
  SupportedLanguageList.Clear();
  for (const auto& file : files) {
    TMemoryStream stream;
    if (!stream.LoadFromFile(file)) continue;
    TMemIniStream ini(&stream);
    int section = ini.SectionExistsEx(kInformationSection);
    // A file without the information section is left out; one with the section but no "Language
    // Name" key is listed under an empty name.
    if (section < 0) continue;
    SupportedLanguageList.Add(FileNameOnly(file), ini.ReadStringEx(section, "Language Name", ""));
  }
}

// Gives the translated text at position ConstNo, or DefaultText when that is empty or past the
// end. With three texts, 2 gives the third and 7 gives DefaultText; a negative number is an index
// error, not a fallback.
std::string TLManager::TLDS(int32_t ConstNo, const std::string& DefaultText) const {
  std::string text = FTranslatedStrings.GetText(ConstNo);
  return text.empty() ? DefaultText : text;
}

// Here a default text that is not empty wins, the reverse of TLDS; the name is looked up only when
// DefaultText is empty.
std::string TLManager::TLD(const std::string& NameID, const std::string& DefaultText) const {
  if (!DefaultText.empty()) return DefaultText;
  return FTranslatedStrings.GetText(NameID);
}

// ---- Unit-level routines ---------------------------------------------------------------------

std::string TranslateConst(int32_t ConstNo, const std::string& DefaultText) {
  // Lets callers ask for texts before the manager is created or after it is freed.
  if (!LanguageManager) return DefaultText;
  return LanguageManager->TLDS(ConstNo, DefaultText);
}

std::string TranslateNameID(const std::string& NameID, const std::string& DefaultText) {
  if (!LanguageManager) return DefaultText;
  return LanguageManager->TLD(NameID, DefaultText);
}

// Reads the environment on each call, so a locale variable changed while the program runs affects
// later calls.
uint16_t GetSystemDefaultLangID() { return LangIdOfLocale(LocaleSetting()); }

uint32_t ThreadLocaleID() { return LangIdOfLocale(LocaleSetting()); }

std::span<const TWindowsLanguageRow> WindowsLanguageRows() { return kLanguages; }

// Matches the abbreviation exactly: "DEA" gives 0x0C07, while "dea" or an unknown one gives the
// locale of the environment.
uint32_t LocaleOfLanguageExt(const std::string& LanguageExt) {
  for (const auto& row : kLanguages)
    if (LanguageExt == row.Ext) return row.LCID;
  return ThreadLocaleID();
}

std::string DefaultLanguageFileNameFor(uint16_t langId) {
  switch (langId) {
    // These are the ids of the five Chinese rows of the table in decimal; 2052 is 0x0804 and 3076
    // is 0x0C04. Another Chinese locale added there needs its id here as well, or it gets the
    // English file.
    case 1028: case 2052: case 3076: case 4100: case 5124: return kChineseLanguageFile;
    default: return kEnglishLanguageFile;
  }
}

// LanguageFolder must be set before this is called, because the path is built from it.
std::string GetDefaultLanguageFileName() {
  return LanguageFolder + DefaultLanguageFileNameFor(GetSystemDefaultLangID());
}

void InitLanguageManager() {
  // The documents folder comes without a trailing separator, hence the leading slash; the closing
  // one is needed because file names are appended directly.
  InitLanguageManager(GetCommonDocumentsFolder() +
                      "/Halvion Security Systems/HRVS-7/{775BE354-DC43-7DCA-EB29-87612A4D739F}/Languages/");
}

// Can be called again: the former manager is destroyed, and pointers into its lists with it. Each
// early return leaves a manager without texts, with which TranslateConst gives the caller's
// default text.
void InitLanguageManager(const std::string& languageFolder) {
  LanguageManager = std::make_unique<TLManager>();
  CurrentFontName = "Arial";
  CurrentFontCharset = 1;
  CurrentCodePage = 1252;
  // Character set 1 is not one of the Chinese ones, so this yields "Arial" or "Arial Unicode MS".
  FormFontName = PickLanguageFontName(1);
  LanguageFolder = languageFolder;
  CurrentLocaleID = ThreadLocaleID();
  if (!platform::FolderExists(LanguageFolder)) return;
  LanguageManager->LanguageDir = LanguageFolder;
  DefaultLanguageFile = GetDefaultLanguageFileName();
  if (!platform::FileExists(DefaultLanguageFile)) {
    // Falls back to the English file when the one for the locale is absent. With "zh_HK.UTF-8" the
    // id is 3076, so the Chinese file is tried first and this one second.
    DefaultLanguageFile = LanguageFolder + kEnglishLanguageFile;
    if (!platform::FileExists(DefaultLanguageFile)) return;
  }
  if (LanguageManager->LoadDefaultLanguageFile(DefaultLanguageFile)) {
    LanguageManager->FillSupportedLanguages(LanguageFolder);
    // The lookups read the translated texts, so the default file is loaded into that role too
    // until another language is chosen. It has to follow LoadDefaultLanguageFile, which clears
    // those texts.
    LanguageManager->LoadTranslatedLanguageFile(DefaultLanguageFile);
  }
}

// Afterwards the lookups return the caller's default text; the folder, font and locale globals
// keep their last values.
void FreeLanguageManager() { LanguageManager.reset(); }

}  // namespace foundation
