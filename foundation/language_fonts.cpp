/*
 * Extracts family names directly from font file bytes, chooses a language's font face among them,
 * and resolves folder ids to paths that it creates when needed. ListInstalledFonts hands the bytes
 * of each font file to FontFamilyNames, which walks the faces through FindTable, IsSymbolFont and
 * FamilyName, all sharing one FontBytes reader. Nothing is cached, so the one-argument
 * PickLanguageFontName scans the font folders again on every call.
 */
#include "foundation/language_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/helpers.h"
#include "platform/folders.h"
#include "platform/text_utf16.h"

namespace foundation {

namespace {

// Folds ASCII letters only; the other bytes stay as they are, so multi-byte UTF-8 names are not
// damaged.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool Contains(const std::vector<std::string>& fonts, const std::string& name) {
  std::string wanted = Lower(name);
  return std::any_of(fonts.begin(), fonts.end(), [&](const std::string& f) { return Lower(f) == wanted; });
}

// Bounds-checked big-endian reads of a font file.
struct FontBytes {
  std::string_view data;
  // Sticky: the first read past the end clears it and nothing sets it again. Such a read gives 0,
  // so callers test ok before they believe a value, and the table loops end on it.
  bool ok = true;
  uint32_t U16(size_t at) {
    if (at + 2 > data.size()) {
      ok = false;
      return 0;
    }
    return (static_cast<uint8_t>(data[at]) << 8) | static_cast<uint8_t>(data[at + 1]);
  }
  uint32_t U32(size_t at) { return (U16(at) << 16) | U16(at + 2); }
};

// Offset of a table of the face whose table directory starts at `face`; 0 when missing.
uint32_t FindTable(FontBytes& f, uint32_t face, const char* tag, uint32_t& length) {
  // The 16-bit table count is at face + 4 and the 16-byte records start at face + 12, so record 2
  // lies at face + 44.
  uint32_t count = f.U16(face + 4);
  for (uint32_t k = 0; k < count && f.ok; ++k) {
    size_t rec = face + 12 + 16 * static_cast<size_t>(k);
    if (rec + 16 > f.data.size()) return 0;
    if (f.data.substr(rec, 4) == std::string_view(tag, 4)) {
      uint32_t offset = f.U32(rec + 8);
      length = f.U32(rec + 12);
      // Subtracting instead of adding offset and length keeps the test right for values whose sum
      // would wrap around 32 bits.
      if (offset > f.data.size() || length > f.data.size() - offset) return 0;
      return offset;
    }
  }
  return 0;
}

// A face is a symbol font when it has a platform 3, encoding 0 character map and no Unicode one.
// Without a cmap table it counts as an ordinary font.
bool IsSymbolFont(FontBytes& f, uint32_t face) {
  uint32_t length = 0;
  uint32_t cmap = FindTable(f, face, "cmap", length);
  if (!cmap) return false;
  uint32_t count = f.U16(cmap + 2);
  bool symbol = false, unicode = false;
  for (uint32_t k = 0; k < count && f.ok; ++k) {
    uint32_t platform = f.U16(cmap + 4 + 8 * k), encoding = f.U16(cmap + 6 + 8 * k);
    if (platform == 3 && encoding == 0) symbol = true;
    if (platform == 0 || (platform == 3 && encoding != 0)) unicode = true;
  }
  return symbol && !unicode;
}

// Looks for name id 1. A platform 3 record in language 0x409 is returned at once; otherwise the
// first other usable record, from platform 3 or 1, is kept as the fallback.
std::string FamilyName(FontBytes& f, uint32_t face) {
  uint32_t length = 0;
  uint32_t name = FindTable(f, face, "name", length);
  if (!name) return {};
  uint32_t count = f.U16(name + 2), strings = name + f.U16(name + 4);
  std::string mac;
  for (uint32_t k = 0; k < count && f.ok; ++k) {
    size_t rec = name + 6 + 12 * static_cast<size_t>(k);
    uint32_t platform = f.U16(rec), lang = f.U16(rec + 4), id = f.U16(rec + 6);
    uint32_t len = f.U16(rec + 8), off = f.U16(rec + 10);
    if (id != 1 || !f.ok) continue;
    size_t at = static_cast<size_t>(strings) + off;
    // A record pointing outside the file is skipped without clearing ok, so the later records can
    // still supply the name.
    if (at > f.data.size() || len > f.data.size() - at) continue;
    std::string_view raw = f.data.substr(at, len);
    if (platform == 3 && (lang == 0x409 || mac.empty())) {
      std::u16string units;
      // Testing i + 1 drops an odd last byte instead of reading beyond the record.
      for (size_t i = 0; i + 1 < raw.size(); i += 2)
        units += static_cast<char16_t>((static_cast<uint8_t>(raw[i]) << 8) | static_cast<uint8_t>(raw[i + 1]));
      std::string utf8 = platform::Utf16ToUtf8(units);
      if (lang == 0x409) return utf8;
      mac = utf8;
    } else if (platform == 1 && mac.empty()) {
      mac = std::string(raw);
    }
  }
  return mac;
}

}  // namespace

// One reader serves all faces, so a read past the end in one face also ends the search of those
// after it; names found earlier are kept.
std::vector<std::string> FontFamilyNames(std::string_view bytes) {
  std::vector<std::string> names;
  FontBytes f{bytes};
  std::vector<uint32_t> faces;
  if (bytes.substr(0, 4) == "ttcf") {
    uint32_t count = f.U32(8);
    // The face offsets of a collection start at byte 12, four bytes each, so face 2 is read at
    // byte 20. The cap of 256 bounds the work when the count is absurd.
    for (uint32_t k = 0; k < count && k < 256 && f.ok; ++k) faces.push_back(f.U32(12 + 4 * k));
  } else {
    faces.push_back(0);
  }
  for (uint32_t face : faces) {
    if (!f.ok || face >= bytes.size()) break;
    if (IsSymbolFont(f, face)) continue;
    std::string family = FamilyName(f, face);
    if (f.ok && !family.empty()) names.push_back(family);
  }
  return names;
}

// The error_code overloads keep a missing or unreadable folder from throwing; an error while
// stepping through a root ends that root and the next one is tried.
void ListInstalledFonts(std::vector<std::string>* List) {
  if (!List) return;
  List->clear();
  std::vector<std::string> roots = {"/usr/share/fonts", "/usr/local/share/fonts", platform::UserDataFolder() + "fonts"};
  if (const char* home = std::getenv("HOME")) roots.push_back(std::string(home) + "/.fonts");
  namespace fs = std::filesystem;
  for (const auto& root : roots) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::string ext = Lower(it->path().extension().string());
      if (ext != ".ttf" && ext != ".otf" && ext != ".ttc") continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Styles of one family usually share its name, so repeats are dropped without regard to case
      // and the first spelling found stays.
      for (auto& name : FontFamilyNames(bytes))
        if (!Contains(*List, name)) List->push_back(name);
    }
  }
}

std::string PickLanguageFontName(uint8_t Charset) {
  std::vector<std::string> fonts;
  ListInstalledFonts(&fonts);
  return PickLanguageFontName(Charset, fonts);
}

// Later tests override earlier ones: for charset 134 with both "Arial Unicode MS" and "Microsoft
// YaHei" installed, the result goes from "Arial Unicode MS" to "Arial" to "Microsoft YaHei".
std::string PickLanguageFontName(uint8_t Charset, const std::vector<std::string>& installedFonts) {
  std::string result = "Arial Unicode MS";
  if (Contains(installedFonts, "Arial Unicode MS")) result = "Arial";
  if ((Charset == 134 || Charset == 136) && Contains(installedFonts, "Microsoft YaHei")) result = "Microsoft YaHei";
  return result;
}

std::string AnsiToWideString(const AnsiString& Text, uint16_t CodePage) {
  return Text.empty() ? std::string() : FromAnsi(Text, CodePage);
}

AnsiString WideToAnsiString(const std::string& Text, uint16_t CodePage) { return ToAnsi(Text); }

std::string InstallationDataFolder() {
  namespace fs = std::filesystem;
  std::string folder;
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("HRVS_DATA_DIR"); dir && *dir) {
    folder = dir;
  } else {
    std::error_code ec;
    // weakly_canonical removes the ".." even when the last folders do not exist yet, which matters
    // because the folder is created afterwards.
    fs::path p = fs::weakly_canonical(fs::path(platform::ExecutableFolder()) / ".." / "share" / "hrvs7", ec);
    folder = p.string();
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  platform::ForceFolders(folder);
  return folder;
}

std::string GetShellFolderPath(int CSIDL) {
  std::string folder;
  switch (CSIDL) {
    case CSIDL_COMMON_DOCUMENTS:
    case CSIDL_COMMON_APPDATA:
      // Returned directly, since InstallationDataFolder has already trimmed and created the
      // folder.
      return InstallationDataFolder();
    case CSIDL_APPDATA:
      folder = platform::UserConfigFolder();
      break;
    case CSIDL_LOCAL_APPDATA:
      folder = platform::UserDataFolder();
      break;
    case CSIDL_PERSONAL: {
      const char* docs = std::getenv("XDG_DOCUMENTS_DIR");
      const char* home = std::getenv("HOME");
      // Without a usable XDG_DOCUMENTS_DIR the folder is "Documents" under HOME, or
      // "/tmp/Documents" when HOME is not set either.
      folder = docs && *docs ? docs : std::string(home ? home : "/tmp") + "/Documents";
      break;
    }
    default:
      return {};
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing separators are gone by now, except that a lone "/" is kept as the root.
  platform::ForceFolders(folder);
  return folder;
}

std::string GetCommonDocumentsFolder() { return GetShellFolderPath(CSIDL_COMMON_DOCUMENTS); }

}  // namespace foundation
