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

std::unique_ptr<TLManager> LanguageManager;
std::string LanguageFolder;
std::string DefaultLanguageFile;
std::string CurrentFontName = "Arial";
uint8_t CurrentFontCharset = 1;
uint32_t CurrentLocaleID = 0x0409;
uint16_t CurrentCodePage = 1252;
std::string FormFontName;

namespace {

// Three-letter Windows language abbreviations, their locale ids and the POSIX locale
// names they stand for. The first entry of a language is its default.
struct LanguageRow {
  const char* ext;
  uint16_t lcid;
  const char* posix;
};
constexpr LanguageRow kLanguages[] = {
    {"ENU", 0x0409, "en_US"}, {"ENG", 0x0809, "en_GB"}, {"ENA", 0x0C09, "en_AU"}, {"ENC", 0x1009, "en_CA"},
    {"ENZ", 0x1409, "en_NZ"}, {"ENI", 0x1809, "en_IE"}, {"DEU", 0x0407, "de_DE"}, {"DES", 0x0807, "de_CH"},
    {"DEA", 0x0C07, "de_AT"}, {"FRA", 0x040C, "fr_FR"}, {"FRB", 0x080C, "fr_BE"}, {"FRC", 0x0C0C, "fr_CA"},
    {"FRS", 0x100C, "fr_CH"}, {"ITA", 0x0410, "it_IT"}, {"ESN", 0x0C0A, "es_ES"}, {"ESP", 0x040A, "es_ES"},
    {"ESM", 0x080A, "es_MX"}, {"NLD", 0x0413, "nl_NL"}, {"NLB", 0x0813, "nl_BE"}, {"PTB", 0x0416, "pt_BR"},
    {"PTG", 0x0816, "pt_PT"}, {"CHS", 0x0804, "zh_CN"}, {"CHT", 0x0404, "zh_TW"}, {"ZHH", 0x0C04, "zh_HK"},
    {"ZHI", 0x1004, "zh_SG"}, {"ZHM", 0x1404, "zh_MO"}, {"HEB", 0x040D, "he_IL"}, {"ARA", 0x0401, "ar_SA"},
    {"ARE", 0x0C01, "ar_EG"}, {"RUS", 0x0419, "ru_RU"}, {"PLK", 0x0415, "pl_PL"}, {"CSY", 0x0405, "cs_CZ"},
    {"SKY", 0x041B, "sk_SK"}, {"HUN", 0x040E, "hu_HU"}, {"ROM", 0x0418, "ro_RO"}, {"TRK", 0x041F, "tr_TR"},
    {"ELL", 0x0408, "el_GR"}, {"SVE", 0x041D, "sv_SE"}, {"NOR", 0x0414, "nb_NO"}, {"DAN", 0x0406, "da_DK"},
    {"FIN", 0x040B, "fi_FI"}, {"JPN", 0x0411, "ja_JP"}, {"KOR", 0x0412, "ko_KR"}, {"THA", 0x041E, "th_TH"},
    {"VIT", 0x042A, "vi_VN"}, {"IND", 0x0421, "id_ID"}, {"UKR", 0x0422, "uk_UA"}, {"BGR", 0x0402, "bg_BG"},
    {"HRV", 0x041A, "hr_HR"}, {"SLV", 0x0424, "sl_SI"}, {"ETI", 0x0425, "et_EE"}, {"LVI", 0x0426, "lv_LV"},
    {"LTH", 0x0427, "lt_LT"}, {"FAR", 0x0429, "fa_IR"}, {"HIN", 0x0439, "hi_IN"}, {"MSL", 0x043E, "ms_MY"},
    {"ISL", 0x040F, "is_IS"}, {"CAT", 0x0403, "ca_ES"}, {"EUQ", 0x042D, "eu_ES"}, {"SRL", 0x081A, "sr_RS"},
};

std::string LocaleSetting() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return {};
}

uint16_t LangIdOfLocale(std::string locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  for (const auto& row : kLanguages)
    if (locale == row.posix) return row.lcid;
  std::string language = locale.substr(0, locale.find('_'));
  for (const auto& row : kLanguages)
    if (language == std::string(row.posix).substr(0, 2) && !language.empty()) return row.lcid;
  return 0x0409;  // "C", "POSIX" and unknown locales read as English
}

std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// ---- Lists ------------------------------------------------------------------------------------

TLWideString* TLWideStringList::AddWideString(const std::string& NameID, const std::string& Text) {
  FItems.push_back(std::make_unique<TLWideString>(TLWideString{NameID, Text}));
  return FItems.back().get();
}
TLWideString* TLWideStringList::GetObject(const std::string& NameID) const {
  if (NameID.empty()) return nullptr;
  for (const auto& item : FItems)
    if (item->NameID == NameID) return item.get();
  return nullptr;
}
std::string TLWideStringList::GetText(const std::string& NameID) const {
  TLWideString* item = GetObject(NameID);
  return item ? item->Text : std::string();
}
std::string TLWideStringList::GetText(int ConstID) const {
  if (ConstID < 0) RaiseListIndexError(ConstID);
  return ConstID < Count() ? FItems[static_cast<size_t>(ConstID)]->Text : std::string();
}
TLWideString& TLWideStringList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return *FItems[static_cast<size_t>(Index)];
}
void TLWideStringList::Assign(const TLWideStringList& Source) {
  if (&Source == this) return;
  FItems.clear();
  for (const auto& item : Source.FItems) AddWideString(item->NameID, item->Text);
}

int TLanguageList::Add(const std::string& FileName, const std::string& LangName) {
  FItems.push_back({FileName, LangName});
  return Count() - 1;
}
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

void TLInformation::SetChanged(bool Value) {
  if (Value == FChanged) return;
  FChanged = Value;
  if (Value && OnChanged) {
    OnChanged(*this);
    FChanged = false;
  }
}

uint32_t TLInformation::GetLCID() const { return CurrentLocaleID; }

// ---- Manager ---------------------------------------------------------------------------------

TLManager::TLManager() {
  DefaultInfo.IsDefault = true;
  TranslatedInfo.IsDefault = false;
  Clear();
}

TLManager::~TLManager() = default;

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
  if (!ReadLanguageInformation(ini, DefaultInfo)) return false;
  ReadLanguageTexts(ini, DefaultInfo, FDefaultStrings);
  ReadLanguageIntegers(ini, kDefaultStatusSection, FDefaultStatusList);
  ReadLanguageStrings(ini, kDefaultVersionSection, FVersionList);
  ReadLanguagePlainTexts(ini, kDescriptionSection, FDescriptionStrings);
  DefaultInfo.FileName = LanguageFile;
  return true;
}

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
  FormFontName = (LanguageManager ? LanguageManager->TranslatedInfo : TranslatedInfo).LanguageFontName;
  return true;
}

void TLManager::FillSupportedLanguages(const std::string& LangPath) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(LangPath, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == kLanguageFileExtension && it->is_regular_file(ec))
      files.push_back(it->path().string());
  }
  if (files.empty()) return;
  SupportedLanguageList.Clear();
  for (const auto& file : files) {
    TMemoryStream stream;
    if (!stream.LoadFromFile(file)) continue;
    TMemIniStream ini(&stream);
    int section = ini.SectionExistsEx(kInformationSection);
    if (section < 0) continue;
    SupportedLanguageList.Add(FileNameOnly(file), ini.ReadStringEx(section, "Language Name", ""));
  }
}

std::string TLManager::TLDS(int32_t ConstNo, const std::string& DefaultText) const {
  std::string text = FTranslatedStrings.GetText(ConstNo);
  return text.empty() ? DefaultText : text;
}

std::string TLManager::TLD(const std::string& NameID, const std::string& DefaultText) const {
  if (!DefaultText.empty()) return DefaultText;
  return FTranslatedStrings.GetText(NameID);
}

// ---- Unit-level routines ---------------------------------------------------------------------

std::string TranslateConst(int32_t ConstNo, const std::string& DefaultText) {
  if (!LanguageManager) return DefaultText;
  return LanguageManager->TLDS(ConstNo, DefaultText);
}

std::string TranslateNameID(const std::string& NameID, const std::string& DefaultText) {
  if (!LanguageManager) return DefaultText;
  return LanguageManager->TLD(NameID, DefaultText);
}

uint16_t GetSystemDefaultLangID() { return LangIdOfLocale(LocaleSetting()); }

uint32_t ThreadLocaleID() { return LangIdOfLocale(LocaleSetting()); }

uint32_t LocaleOfLanguageExt(const std::string& LanguageExt) {
  for (const auto& row : kLanguages)
    if (LanguageExt == row.ext) return row.lcid;
  return ThreadLocaleID();
}

std::string DefaultLanguageFileNameFor(uint16_t langId) {
  switch (langId) {
    case 1028: case 2052: case 3076: case 4100: case 5124: return kChineseLanguageFile;
    default: return kEnglishLanguageFile;
  }
}

std::string GetDefaultLanguageFileName() {
  return LanguageFolder + DefaultLanguageFileNameFor(GetSystemDefaultLangID());
}

void InitLanguageManager() {
  InitLanguageManager(GetCommonDocumentsFolder() +
                      "/Halvion Security Systems/HRVS-7/{775BE354-DC43-7DCA-EB29-87612A4D739F}/Languages/");
}

void InitLanguageManager(const std::string& languageFolder) {
  LanguageManager = std::make_unique<TLManager>();
  CurrentFontName = "Arial";
  CurrentFontCharset = 1;
  CurrentCodePage = 1252;
  FormFontName = PickLanguageFontName(1);
  LanguageFolder = languageFolder;
  CurrentLocaleID = ThreadLocaleID();
  if (!platform::FolderExists(LanguageFolder)) return;
  LanguageManager->LanguageDir = LanguageFolder;
  DefaultLanguageFile = GetDefaultLanguageFileName();
  if (!platform::FileExists(DefaultLanguageFile)) {
    DefaultLanguageFile = LanguageFolder + kEnglishLanguageFile;
    if (!platform::FileExists(DefaultLanguageFile)) return;
  }
  if (LanguageManager->LoadDefaultLanguageFile(DefaultLanguageFile)) {
    LanguageManager->FillSupportedLanguages(LanguageFolder);
    LanguageManager->LoadTranslatedLanguageFile(DefaultLanguageFile);
  }
}

void FreeLanguageManager() { LanguageManager.reset(); }

}  // namespace foundation
