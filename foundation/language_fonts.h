// Language fonts and text conversions that go with the language manager: the font face
// for a language (a name only; drawing belongs to the windows), conversions between
// Unicode and 8-bit text of a code page, and the shared documents folder under which the
// Languages folder lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ansi_text.h"

namespace foundation {

// Folder ids of GetShellFolderPath.
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_COMMON_APPDATA = 35;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 46;

// "Arial" when "Arial Unicode MS" is installed, "Arial Unicode MS" when it is not; for the
// Chinese character sets 134 and 136 "Microsoft YaHei" when that is installed.
std::string PickLanguageFontName(uint8_t Charset);
std::string PickLanguageFontName(uint8_t Charset, const std::vector<std::string>& installedFonts);

// Empties the list and fills it with the family name of every installed font (the font
// folders of the system and of the user), leaving out symbol fonts; nothing for null.
void ListInstalledFonts(std::vector<std::string>* List);
// The family name of a TrueType/OpenType file's bytes (every face of a collection);
// symbol fonts are left out. Malformed data gives nothing.
std::vector<std::string> FontFamilyNames(std::string_view fontFileBytes);

// 8-bit text of a code page to Unicode (UTF-8 inside).
std::string AnsiToWideString(const AnsiString& Text, uint16_t CodePage);
// Unicode to 8-bit text of the ANSI code page. CodePage is accepted and not used: callers
// that need a given code page use UnicodeToAnsiCP.
AnsiString WideToAnsiString(const std::string& Text, uint16_t CodePage);

// The installation's data folder (HRVS_DATA_DIR when set, else "share/hrvs7" beside the
// program's bin folder), without a trailing separator; created when missing.
std::string InstallationDataFolder();
// The path of a shared folder (created when missing), without a trailing separator:
// the all-users documents and application data folders are the installation data folder;
// the user's folders come from XDG. An unknown id gives the empty text.
std::string GetShellFolderPath(int CSIDL);
std::string GetCommonDocumentsFolder();

}  // namespace foundation
