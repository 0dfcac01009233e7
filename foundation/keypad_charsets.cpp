/*
 * Converts label text to the bytes of an LCD field and back through a 256-entry map from code-page
 * byte to LCD code. LoadCharsetMap picks the definition file by product and the section by
 * character set, falls back to the built-in map, and lays the language patch over either. The map
 * and code page it returns belong together and go to both TextToLcdBytes and LcdBytesToText. The
 * way back uses a reversed map that is cached per thread.
 */
#include "foundation/keypad_charsets.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/application_environment.h"
#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/rtl_labels.h"
#include "foundation/streams.h"
#include "platform/folders.h"

namespace foundation {

namespace {

// Code-page byte to LCD code where the default map does not keep the byte or drop it.
constexpr std::pair<uint8_t, uint8_t> kDefaultEntries[] = {
    {131, 182}, {161, 165}, {162, 204}, {163, 183}, {164, 198}, {165, 92},  {167, 176}, {168, 209}, {174, 197},
    {176, 210}, {181, 200}, {182, 188}, {183, 208}, {186, 138}, {188, 191}, {191, 143}, {195, 203}, {196, 153},
    {197, 152}, {198, 175}, {200, 145}, {201, 146}, {202, 144}, {203, 147}, {204, 162}, {205, 163}, {206, 161},
    {207, 164}, {208, 194}, {209, 166}, {210, 136}, {211, 137}, {212, 135}, {213, 206}, {216, 192}, {217, 129},
    {218, 130}, {219, 128}, {220, 131}, {223, 195}, {224, 156}, {225, 157}, {226, 155}, {227, 205}, {228, 158},
    {229, 154}, {231, 196}, {232, 149}, {233, 150}, {234, 148}, {235, 151}, {241, 167}, {242, 140}, {243, 141},
    {244, 139}, {245, 207}, {246, 142}, {248, 201}, {249, 133}, {250, 134}, {251, 132}, {255, 202},
};

// Ties a font character set to its section in the definition file and to the code page the
// section's map is indexed by.
struct CharsetSection {
  uint8_t charset;
  const char* section;
  uint16_t codePage;
};
constexpr CharsetSection kSections[] = {
    {0, "1252 Latin", 1252},           {134, "936 Simplified Chinese GBK", 936}, {161, "1253 Greek", 1253},
    {162, "1254 Turkish", 1254},       {163, "1258 Vietnam", 1258},             {177, "1255 Hebrew", 1255},
    {178, "1256 Arabic", 1256},        {186, "1257 Baltic", 1257},              {204, "1251 Cyrillic", 1251},
    {238, "1250 Central Europe", 1250},
};

// Reads the 256 values of a section in line order; false unless it holds exactly 256 key lines.
bool ReadSectionMap(TMemIniStream& ini, const char* section, TCharsetMap& map) {
  // The keys are not looked at: the position of a line alone decides which byte it describes, so a
  // line out of place would shift the meaning of its neighbours.
  int index = ini.SectionExistsEx(section);
  if (index < 0) return false;
  const TSHashedStringList& lines = ini.SectionLines(index);
  std::vector<std::string> values;
  for (const std::string& line : lines.Strings()) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) values.push_back(line.substr(eq + 1));
  }
  // Checked before map is written, so a section of the wrong length leaves it untouched.
  if (values.size() != 256) return false;
  for (size_t n = 0; n < 256; ++n) {
    std::string value = values[n];
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(value.begin());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    auto number = value.empty() ? std::nullopt : TryStrToInt(value);
    // Text that is no number becomes a space (32), and larger numbers keep their low byte: 300 is
    // stored as 44.
    map[n] = number ? static_cast<uint8_t>(*number & 0xFF) : 32;
  }
  return true;
}

}  // namespace

void FillDefaultCharsetMap(TCharsetMap& Map) {
  // Bytes not set below stay 0, which TextToLcdBytes writes as a space. Byte 92 is one of them:
  // LCD code 92 is reached from byte 165 instead.
  Map.fill(0);
  for (int b = 32; b <= 125; ++b)
    if (b != 92) Map[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
  Map[177] = 177;
  Map[189] = 189;
  for (auto [byte, code] : kDefaultEntries) Map[byte] = code;
}

std::string KeypadDefinitionFile(uint16_t ProductID) {
  if (ProductID == 0) return "DefData/Defaults.kpd";
  if (ProductID == kWQ1550ProductID) return "DefData/DefaultsWQ1550.kpd";
  // Taken for every other nonzero product id, not just kWQ1550UniversalProductID.
  return "DefData/DefaultsWQ1550Universal.kpd";
}

void ApplyLanguagePatch(TCharsetMap& Map, uint8_t LanguageID) {
  // Overwrites single entries and keeps the rest of the map, so it has to run after the map is
  // filled.
  auto set = [&Map](std::initializer_list<std::pair<uint8_t, uint8_t>> entries) {
    for (auto [index, code] : entries) Map[index] = code;
  };
  switch (LanguageID) {
    // Two bytes share each code here, so the way back cannot tell them apart: code 1 is set for
    // 191 and 175, and the reverse lookup prefers the lower, 175.
    case 5:
      set({{191, 1}, {230, 2}, {185, 3}, {234, 4}, {159, 5}, {179, 6}, {156, 7},
           {175, 1}, {198, 2}, {165, 3}, {202, 4}, {143, 5}, {163, 6}, {140, 7}});
      break;
    case 6: set({{227, 1}}); break;
    case 7: set({{252, 1}}); break;
    case 8: set({{252, 1}, {253, 2}}); break;
    case 9: set({{193, 1}, {219, 2}, {213, 3}, {245, 4}}); break;
    case 17: set({{227, 1}, {186, 2}, {254, 3}}); break;
    case 25: set({{252, 1}}); break;
    // Byte 216 moves from 192 in the built-in map to 201, the code that map also gives byte 248.
    case 31: set({{230, 1}, {216, 201}}); break;
    default: break;
  }
}

bool LoadCharsetMap(uint8_t Charset, TCharsetMap& Map, uint16_t ProductID, uint16_t& CodePage, uint8_t LanguageID) {
  return LoadCharsetMap(ApplicationEnvironment.FolderDocGUID, Charset, Map, ProductID, CodePage, LanguageID);
}

bool LoadCharsetMap(const std::string& DocumentsFolder, uint8_t Charset, TCharsetMap& Map, uint16_t ProductID,
                    uint16_t& CodePage, uint8_t LanguageID) {
  std::string fileName = DocumentsFolder + KeypadDefinitionFile(ProductID);
  // Leaves before any output is written, so the caller's Map and CodePage survive.
  if (DocumentsFolder.empty() || !platform::FolderExists(DocumentsFolder + "DefData/") ||
      !platform::FileExists(fileName))
    return false;
  bool loaded = false;
  // Stands unless a section is read in full. Charset 204 then gives 1251, while a charset without
  // a row in kSections keeps 1252 and the built-in map.
  CodePage = 1252;
  const CharsetSection* row = nullptr;
  for (const auto& candidate : kSections)
    if (candidate.charset == Charset) row = &candidate;
  if (row) {
    TMemoryStream stream;
    TCharsetMap read{};
    if (stream.LoadFromFile(fileName)) {
      // The reader works on stream, which is declared first and so outlives it.
      TMemIniStream ini(&stream);
      loaded = ReadSectionMap(ini, row->section, read);
    }
    if (loaded) {
      Map = read;
      CodePage = row->codePage;
    }
  }
  if (!loaded) FillDefaultCharsetMap(Map);
  // Applied to a loaded map and to the built-in one alike; the result still tells the caller which
  // of them it got.
  ApplyLanguagePatch(Map, LanguageID);
  return loaded;
}

void TextToLcdBytes(const std::string& Text, std::span<uint8_t> Buf, bool UseMap, uint16_t CodePage,
                    const TCharsetMap& Map) {
  // Reordering works on whole characters, so it comes before the conversion to bytes;
  // LcdBytesToText undoes the steps in the opposite order.
  std::string text = CodePage == 1255 ? HebrewToVisualOrder(Text) : Text;
  AnsiString bytes = UnicodeToAnsiCP(text, CodePage);
  // Runs over the field, not the text, so exactly Buf.size() bytes are written: "AB" into a field
  // of 4 gives A, B and two spaces.
  for (size_t i = 0; i < Buf.size(); ++i) {
    uint8_t value = 32;
    if (i < bytes.size()) {
      value = static_cast<uint8_t>(bytes[i]);
      if (UseMap) value = Map[value];
    }
    Buf[i] = value == 0 ? 32 : value;
  }
}

std::string LcdBytesToText(const AnsiString& Bytes, const TCharsetMap& Map, uint16_t CodePage, bool UseMap) {
  AnsiString bytes = Bytes;
  if (UseMap) {
    // One pass over the map instead of a search per byte.
    const std::array<uint8_t, 256>& character = CharsetMapCharacters(Map);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(character[static_cast<uint8_t>(bytes[i])]);
  }
  if (CodePage == 1255) return HebrewToVisualOrder(AnsiToUnicodeCP(bytes, 1255));
  return AnsiToUnicodeCP(bytes, CodePage);
}

const std::array<uint8_t, 256>& CharsetMapCharacters(const TCharsetMap& Map) {
  // A code's first place in the map, 32 for a code the map lacks or holds first at place 0.
  struct Reverse {
    TCharsetMap map{};
    std::array<uint8_t, 256> character{};
    bool made = false;
  };
  // One table per thread needs no lock, but a call with a different map refills the same array, so
  // a reference kept from an earlier call then shows the new map's characters.
  thread_local Reverse reverse;
  // The made flag matters for a map of all zeros: it equals the initial reverse.map, though the
  // table has not been filled yet.
  if (!reverse.made || reverse.map != Map) {
    reverse.character.fill(32);
    // Runs downwards so that the lowest byte is written last and wins: with code 65 at places 200
    // and 65, the entry is first 200, then 65.
    for (size_t i = Map.size(); i-- > 0;) reverse.character[Map[i]] = i == 0 ? 32 : static_cast<uint8_t>(i);
    reverse.map = Map;
    reverse.made = true;
  }
  return reverse.character;
}

uint8_t FindCharInCharsetMap(uint8_t LcdCode, const TCharsetMap& Map) {
  auto it = std::find(Map.begin(), Map.end(), LcdCode);
  // A first hit at place 0 counts as none, the same rule as in CharsetMapCharacters; the two must
  // stay in step.
  if (it == Map.end() || it == Map.begin()) return 32;
  return static_cast<uint8_t>(it - Map.begin());
}

}  // namespace foundation
