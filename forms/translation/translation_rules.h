// The translation editor's rules that need no window: the sort key of its columns, the
// window placement file, the character-set and Windows-language tables, the status
// cycles, the save checks, the row search with its wrap-around, and the update of the
// setup program's language XML file.
#pragma once

#include <QFontDatabase>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/language_manager.h"

namespace forms::translation {

// ---- Sorting ------------------------------------------------------------------------------

// The key a column text sorts by: the first and last words (separated by characters 1 to 32
// and the ASCII punctuation but the grave accent). A trailing number after a word that is
// not one moves to the end padded with "0" to at least 4 digits; a text that starts and
// ends with numbers sorts by its last number, padded the same way; any other text is its
// own key.
std::string TranslationSortKey(const std::string& Text);
// The keys of both texts compared without regard to ASCII letter case (<0, 0, >0).
int CompareTranslationTexts(const std::string& A, const std::string& B);

// ---- Window placement ("Ini/LanguageTranslation.ini", section "MainForm") ----------------

struct TTranslationPlacement {
  bool Maximized = true;  // no section, no folder, or WindowState 2
  int Left = 0;
  int Top = 0;
  int Width = 800;
  int Height = 600;
};
// What the file says; FolderUsable false (the "Ini" folder could not be made) reads as
// maximised.
TTranslationPlacement ReadTranslationPlacement(const std::string& IniFile, bool FolderUsable);
// Writes the five keys into the file (other sections kept), the whole file replaced at
// once. WindowState: 0 normal, 1 minimised, 2 maximised. False when it cannot be written.
bool WriteTranslationPlacement(const std::string& IniFile, int Left, int Top, int Width, int Height,
                               int WindowState);

// ---- Character sets, code pages and Windows languages -------------------------------------

inline constexpr uint8_t kDefaultCharset = 1;

// One Windows character set: its number, the ANSI code page that goes with it, the writing
// system a font must support to offer it, and the script name the font dialogs show.
struct TCharsetRow {
  uint8_t Charset;
  uint16_t CodePage;
  QFontDatabase::WritingSystem WritingSystem;
  const char* ScriptName;
};
const std::vector<TCharsetRow>& CharsetTable();
// The character set of a code page (ANSI 0 for one the table does not know).
uint8_t CharsetOfCodePage(uint16_t CodePage);
// The character sets a font family offers, by the writing systems it supports.
std::vector<uint8_t> CharsetsOfFamily(const std::string& Family);

// A Windows language the editor offers: its three-letter extension, its name and its
// default ANSI code page (0: none of its own, the system's ANSI code page is used).
struct TWindowsLanguage {
  const char* Ext;
  const char* Name;
  uint16_t DefaultAnsiCodePage;
};
// Sorted by name.
const std::vector<TWindowsLanguage>& WindowsLanguages();
// The language's default ANSI code page, else the system's ANSI code page.
uint16_t LanguageCodePage(const TWindowsLanguage& Language);

// The 14 entries of the code-page list, in list order.
struct TCodePageEntry {
  uint16_t CodePage;
  const char* Text;
};
const std::vector<TCodePageEntry>& CodePageEntries();
int CodePageIndex(uint16_t CodePage);  // -1 when not listed

// Which font takes a wanted character set: the current font when it offers it; else
// "Arial" when TryArial and Arial offers it; else, scanning Fonts from index From, the first
// font whose name has no "Unicode" and that offers it. Empty when none does.
std::string FitFontToCharset(uint8_t Charset, const std::string& CurrentFont, bool TryArial,
                             const std::vector<std::string>& Fonts, int From,
                             const std::function<bool(const std::string& Font, uint8_t Charset)>& Offers);

// ---- Entries ------------------------------------------------------------------------------

// The status cycles of the two status columns.
foundation::TLStatus NextDefaultStatus(foundation::TLStatus Value);
foundation::TLStatus NextStatus(foundation::TLStatus Value);
// Whether translator mode shows the entry (a default text with more than characters 0..32).
bool ShownInTranslatorMode(const foundation::TLTranslated& Entry);
// Whether Save drops the entry: a key that is exactly "C_" once trimmed, or no default text.
bool DroppedAtSave(const foundation::TLTranslated& Entry);
// The first key that two entries share (exact comparison); empty when none.
std::string FindDuplicateNameID(const foundation::TLTranslatedList& List);
// True when a language of the list has this name and its file (LanguageDir + file name)
// is not the translated file.
bool LanguageNameAlreadyExists(const foundation::TLanguageList& Languages, const std::string& LanguageDir,
                               const std::string& LanguageName, const std::string& TranslatedFile);

// ---- Search -------------------------------------------------------------------------------

// The text a column shows of an entry for sorting (columns 0..7).
std::string SortTextOf(const foundation::TLTranslated& Entry, int Column);
// Whether the entry's cell in Column contains Text, ignoring case (columns 1 and 2 never).
bool CellMatches(const foundation::TLTranslated& Entry, int Column, const std::string& Text);
// The first row from From on (wrapping past the last row to row 0) for which Match is true,
// stopping before StopAt is reached again; -1 when none. Wrap false: From to the end only.
int FindRow(int Count, int From, int StopAt, bool Wrap, const std::function<bool(int Row)>& Match);

// ---- Setup program's language XML ---------------------------------------------------------

// Sets, for every entry whose key contains "C_MSG_" and whose text reduced to the ANSI
// code page is not blank, the text of "VKD31Messages/Messages/<key without its first two
// characters>" (missing elements skipped), and writes the file whole. The document is read
// without network, entities or DTD loading; a document with a DOCTYPE, or one that does
// not parse, is refused with Error set and the file left as it was. Returns the number of
// elements set, -1 on refusal.
int UpdateSetupLanguageXml(const std::string& FileName, const foundation::TLTranslatedList& List,
                           std::string& Error);

}  // namespace forms::translation
