// Keypad LCD character sets. Labels go to the panels' LCD keypads as bytes of the
// keypad's character generator: a character set map gives, for every byte of the label's
// Windows code page, the LCD character code (0: no LCD form). Maps come from the keypad
// definition files (".kpd") of the installation's "DefData" folder, else the built-in
// Latin map, and are patched for panel languages whose letters live in the LCD's
// user-defined characters 1 to 7.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/ansi_text.h"

namespace foundation {

using TCharsetMap = std::array<uint8_t, 256>;

inline constexpr uint16_t kWQ1550ProductID = 45397;
inline constexpr uint16_t kWQ1550UniversalProductID = 45412;

// The built-in map of code page 1252.
void FillDefaultCharsetMap(TCharsetMap& Map);

// The keypad definition file for a product id, relative to the documents folder of the
// installation ("DefData/Defaults.kpd" and the two WQ1550 files).
std::string KeypadDefinitionFile(uint16_t ProductID);

// Loads the map of a Windows font character set from the product's definition file under
// FolderDocGUID and applies the language patch. False, with Map and CodePage unchanged and
// no patch, when the "DefData" folder or the file is missing. An unknown character set or
// a section missing or without exactly 256 key lines gives the default map and code page
// 1252 (patched, false).
bool LoadCharsetMap(uint8_t Charset, TCharsetMap& Map, uint16_t ProductID, uint16_t& CodePage, uint8_t LanguageID);
// The same with the folder that holds "DefData/" given (ending with '/').
bool LoadCharsetMap(const std::string& DocumentsFolder, uint8_t Charset, TCharsetMap& Map, uint16_t ProductID,
                    uint16_t& CodePage, uint8_t LanguageID);

// Sets the LCD's user-defined characters of a panel language in the map.
void ApplyLanguagePatch(TCharsetMap& Map, uint8_t LanguageID);

// A label into an LCD field: visual order first for code page 1255, converted to the code
// page, each byte through the map when UseMap; cut at the field's width and padded with
// spaces (32, not mapped); a 0 is written as a space.
void TextToLcdBytes(const std::string& Text, std::span<uint8_t> Buf, bool UseMap, uint16_t CodePage,
                    const TCharsetMap& Map);
// An LCD field back to text: each byte through FindCharInCharsetMap when UseMap, then
// from the code page (visual order undone for 1255). Trailing spaces are kept.
std::string LcdBytesToText(const AnsiString& Bytes, const TCharsetMap& Map, uint16_t CodePage, bool UseMap);
// The lowest code-page byte whose LCD code is LcdCode; a space when that is 0 or none.
uint8_t FindCharInCharsetMap(uint8_t LcdCode, const TCharsetMap& Map);
// FindCharInCharsetMap for every LCD code at once, as a table indexed by the code: made in
// one pass over the map and kept (per thread) with a copy of the map it was made from, so
// that the labels of a panel, all through the same map, share it. Valid until the thread
// asks for another map's table.
const std::array<uint8_t, 256>& CharsetMapCharacters(const TCharsetMap& Map);

}  // namespace foundation
