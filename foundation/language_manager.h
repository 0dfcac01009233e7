// The user-interface language: every caption and message is asked for by number through
// TranslateConst with its English wording; the answer comes from the loaded language
// file, the English wording is the fallback. One global manager, LanguageManager, holds
// the default file (set, order and English wording of all texts) and the translated file
// (whose texts TranslateConst returns). Texts are UTF-8 inside; the files hold them as
// hexadecimal UTF-16 (language_files.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/format_settings.h"
#include "foundation/integer_list.h"
#include "foundation/language_editing.h"
#include "foundation/streams.h"

namespace foundation {

class TLWideString {
 public:
  std::string NameID;
  std::string Text;
  void Assign(const TLWideString& Source) {
    NameID = Source.NameID;
    Text = Source.Text;
  }
};

class TLWideStringList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TLWideString* AddWideString(const std::string& NameID, const std::string& Text);
  // The first item whose NameID equals the argument exactly; null when empty or none.
  TLWideString* GetObject(const std::string& NameID) const;
  std::string GetText(const std::string& NameID) const;
  // The text at a position below Count, else the empty text; a negative position raises
  // EListError.
  std::string GetText(int ConstID) const;
  TLWideString& Items(int Index) const;
  void Clear() { FItems.clear(); }
  void Assign(const TLWideStringList& Source);

 private:
  std::vector<std::unique_ptr<TLWideString>> FItems;
};

// The information block of one language file.
class TLInformation {
 public:
  TLInformation();
  // The values of a fresh block.
  void InitData();
  // Every value but OnChanged.
  void Assign(const TLInformation& Source);
  // True calls the handler (when set), then the flag goes back to false.
  void SetChanged(bool Value);
  bool Changed() const { return FChanged; }
  uint32_t GetLCID() const;

  bool IsDefault = false;
  std::string LanguageName;
  std::string LanguageExt;
  std::string LanguageFontName;
  uint8_t LanguageFontCharSet = 0;
  std::string CompanyName;
  uint16_t CodePage = 1252;
  std::string FileVersion;
  uint32_t FileBuild = 0;
  std::string TranslationVersion;
  DateTime UpdateDateTime = 0;
  std::string FileName;
  std::function<void(TLInformation&)> OnChanged;

 private:
  bool FChanged = false;
};

struct TLanguageObject {
  std::string LanguageFileName;  // without folder
  std::string LanguageName;
};

class TLanguageList {
 public:
  int Add(const std::string& FileName, const std::string& LangName);
  // The file of the first entry whose name equals LanguageName exactly; empty when none.
  std::string GetLanguageFileName(const std::string& LanguageName) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  const TLanguageObject& Items(int Index) const;
  void Clear() { FItems.clear(); }
  void Assign(const TLanguageList& Source) { FItems = Source.FItems; }

 private:
  std::vector<TLanguageObject> FItems;
};

class TLManager {
 public:
  TLManager();
  ~TLManager();
  TLManager(const TLManager&) = delete;
  TLManager& operator=(const TLManager&) = delete;

  void Clear();
  void Assign(const TLManager& Source);
  // False (nothing changed) when the file does not exist or has no information section.
  bool LoadDefaultLanguageFile(const std::string& LanguageFile);
  bool LoadTranslatedLanguageFile(const std::string& LanguageFile);
  // Lists the "*.lan" files of the folder that have an information section; a folder
  // without such files keeps the list as it was.
  void FillSupportedLanguages(const std::string& LangPath);

  std::string TLDS(int32_t ConstNo, const std::string& DefaultText) const;
  std::string TLD(int32_t ConstNo, const std::string& DefaultText) const { return TLDS(ConstNo, DefaultText); }
  std::string TLD(const std::string& NameID, const std::string& DefaultText) const;

  // ---- Editing of language files (the translation editor's own manager) ----
  // Builds TranslatedList from the default file: one entry per key of its texts section,
  // texts joined by key, statuses and versions by position.
  void LoadAllStrings();
  // Rewrites (ParseAgain, or a first entry without version) or stores the default file,
  // keeping the first ".~lan" backup; false when the file does not exist.
  bool SaveDefaultLanguage(bool ParseAgain);
  // The same for the translated file; false (and no OnSaveLanguage) without a file name.
  bool SaveTranslatedLanguage(bool ParseAgain);
  void ResetIsDuplicated();
  void DoOnSaveLanguageNotify();
  // Writes ConstFileFolder + "TLConstant.h": one constant per entry of TranslatedList,
  // named after its key, valued by its index. Raises Exception when it cannot be written.
  void CreateConstFile();
  // Copies LanguageFolder + FileName to LanguageFolder + "C_" + FileName with "C_" in
  // front of every key line from the texts section on.
  void ConvertStringFileToConstFile(const std::string& FileName);
  // The entry handler: handles the first of the entry's recorded changes (key renamed,
  // description) in the file contents held in memory.
  void TranslatedEntryChanged(TLTranslated& Entry);

  TLTranslatedList TranslatedList;
  std::function<void(TLManager* Sender, const std::string& LanguageName)> OnSaveLanguage;
  // The folder of the developers' tree that receives the constants source.
  std::string ConstFileFolder = DefaultConstFileFolder();

  unsigned StringCount() const { return static_cast<unsigned>(FDefaultStrings.Count()); }

  TLInformation DefaultInfo;
  TLInformation TranslatedInfo;
  std::string LanguageDir;
  std::string FileExtension = ".lan";
  bool ProgrammerMode = false;
  TLanguageList SupportedLanguageList;

  const TLWideStringList& DefaultStrings() const { return FDefaultStrings; }
  const TLWideStringList& TranslatedStrings() const { return FTranslatedStrings; }
  const TLWideStringList& DescriptionStrings() const { return FDescriptionStrings; }
  const TIntegerList& StatusList() const { return FStatusList; }
  const TIntegerList& DefaultStatusList() const { return FDefaultStatusList; }
  const std::vector<std::string>& VersionList() const { return FVersionList; }
  TMemoryStream& DefaultFileStream() { return FDefaultFileStream; }
  TMemoryStream& TranslatedFileStream() { return FTranslatedFileStream; }

 private:
  TLWideStringList FDefaultStrings;
  TLWideStringList FTranslatedStrings;
  TLWideStringList FDescriptionStrings;
  TIntegerList FStatusList;
  TIntegerList FDefaultStatusList;
  std::vector<std::string> FVersionList;
  TMemoryStream FDefaultFileStream;
  TMemoryStream FTranslatedFileStream;
};

// Values shared by every manager; they follow the information block read or written last.
extern std::unique_ptr<TLManager> LanguageManager;
extern std::string LanguageFolder;
extern std::string DefaultLanguageFile;
extern std::string CurrentFontName;
extern uint8_t CurrentFontCharset;
extern uint32_t CurrentLocaleID;
extern uint16_t CurrentCodePage;
extern std::string FormFontName;

// The text with number ConstNo (its position in the translated file's texts section), or
// DefaultText when there is none, it is empty, or no language is loaded.
std::string TranslateConst(int32_t ConstNo, const std::string& DefaultText);
// DefaultText when it is not empty; otherwise the translation stored under NameID.
std::string TranslateNameID(const std::string& NameID, const std::string& DefaultText);

// A Windows language: its three-letter abbreviation ("ENU"), locale id, POSIX locale name,
// name and default ANSI code page (0: none).
struct TWindowsLanguageRow {
  const char* Ext;
  uint16_t LCID;
  const char* Posix;
  const char* Name;
  uint16_t AnsiCodePage;
};
// The languages the program knows, a language's default first.
std::span<const TWindowsLanguageRow> WindowsLanguageRows();

// The system language id, from the locale settings (LC_ALL, LC_MESSAGES, LANG).
uint16_t GetSystemDefaultLangID();
// The locale id of a three-letter language abbreviation ("ENU"), else the thread's locale.
uint32_t LocaleOfLanguageExt(const std::string& LanguageExt);
// The calling thread's locale id (from the locale settings).
uint32_t ThreadLocaleID();
// LanguageFolder + "Chinese.lan" for the Chinese language ids, else "ENU_Halvion.lan".
std::string GetDefaultLanguageFileName();
std::string DefaultLanguageFileNameFor(uint16_t langId);

// Start-up: creates LanguageManager, finds the Languages folder under the documents
// folder and loads the default language (which is also the first translated one).
// Without the folder or its files every lookup gives the caller's text.
void InitLanguageManager();
// The same with another Languages folder (ending with '/').
void InitLanguageManager(const std::string& languageFolder);
void FreeLanguageManager();

}  // namespace foundation
