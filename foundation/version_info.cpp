/*
 * Reads the version record out of a program file and answers a few questions about the host and
 * its users. GetVersionInfo clears the object, has ReadElfSection fetch the bytes of the record's
 * section, and hands them to ReadRecord, which fills the numbers from fixed offsets and the texts
 * from key and value pairs. Failures along this path are not raised as errors: an empty section
 * result is refused by ReadRecord, and the object stays cleared. The running program is read the
 * same way, through its own file and not from memory.
 */
#include "foundation/version_info.h"

#include <elf.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/application_environment.h"
#include "foundation/version_record.h"
#include "version_info_build.h"

namespace foundation {

// The running program's record, filled in by the build. (One more macro level, so the
// number lists expand into separate arguments.)
#define HRVS_VERSION_RECORD_OF(...) HRVS_VERSION_RECORD(__VA_ARGS__)
// The "used" attribute in the macro makes the compiler keep this constant although no code refers
// to it; it is reached only by reading the program's file.
HRVS_VERSION_RECORD_OF(HrvsProgramVersionRecord, HRVS_VERSION_FILE_NUMBERS, HRVS_VERSION_PRODUCT_NUMBERS,
                       HRVS_VERSION_STRINGS);

namespace {

// Joins two bytes, low byte first: BD 04 gives 0x04BD. The casts to uint8_t stop a char of 0x80 or
// more from being sign-extended into the high byte. The caller must make sure that Offset + 1 is
// inside the string.
uint16_t VersionRecordWord(const std::string& Bytes, size_t Offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(Bytes[Offset]) | static_cast<uint8_t>(Bytes[Offset + 1]) << 8);
}

// Walks the section header table and returns the bytes of the first section with the wanted name.
// Offsets and sizes come from the file, so each is checked against the image before it is used;
// one that does not fit gives an empty result or skips the section. The template covers the 32-bit
// and 64-bit layouts, which differ only in the header types.
template <typename Ehdr, typename Shdr>
std::string ElfSectionOf(const std::string& Image, const std::string& SectionName) {
  if (Image.size() < sizeof(Ehdr)) return {};
  Ehdr header;
  std::memcpy(&header, Image.data(), sizeof header);
  // sectionAt steps by sizeof(Shdr), so a table with another entry size would be read at the wrong
  // places.
  if (header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0) return {};
  const uint64_t table = header.e_shoff;
  const uint64_t count = header.e_shnum;
  // Subtracting and dividing avoids the overflow that table + count * size could have. With 1000
  // bytes, a table at 900 and 64-byte entries, (1000 - 900) / 64 leaves room for one entry, so a
  // count of 2 is refused.
  if (table > Image.size() || count > (Image.size() - table) / sizeof(Shdr)) return {};
  auto sectionAt = [&](uint64_t Index) {
    Shdr section;
    // Copied out because the table may lie at an offset that is not aligned for Shdr.
    std::memcpy(&section, Image.data() + table + Index * sizeof(Shdr), sizeof section);
    return section;
  };
  // This entry describes the section that holds all section names; sh_name is an offset into it.
  if (header.e_shstrndx >= count) return {};
  const Shdr names = sectionAt(header.e_shstrndx);
  if (names.sh_offset > Image.size() || names.sh_size > Image.size() - names.sh_offset) return {};
  for (uint64_t index = 0; index < count; ++index) {
    const Shdr section = sectionAt(index);
    // A SHT_NOBITS section occupies no bytes in the file, so there is nothing to return for it.
    if (section.sh_type == SHT_NOBITS || section.sh_name >= names.sh_size) continue;
    const char* name = Image.data() + names.sh_offset + section.sh_name;
    const size_t room = names.sh_size - section.sh_name;
    // strnlen returns room when no null ends the name inside the table. That test must come first,
    // because the comparison after it reads up to a null.
    if (strnlen(name, room) == room || SectionName != name) continue;
    if (section.sh_offset > Image.size() || section.sh_size > Image.size() - section.sh_offset) return {};
    return Image.substr(section.sh_offset, section.sh_size);
  }
  return {};
}

}  // namespace

// Loads the whole file into memory. The length test against EI_NIDENT comes first so that the
// magic, EI_DATA and EI_CLASS bytes can be read.
std::string ReadElfSection(const std::string& FileName, const std::string& SectionName) {
  std::ifstream file(FileName, std::ios::binary);
  if (!file) return {};
  std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return {};
  // Only little-endian files are read; the program is built for little-endian hosts.
  if (image[EI_DATA] != ELFDATA2LSB) return {};
  if (image[EI_CLASS] == ELFCLASS64) return ElfSectionOf<Elf64_Ehdr, Elf64_Shdr>(image, SectionName);
  if (image[EI_CLASS] == ELFCLASS32) return ElfSectionOf<Elf32_Ehdr, Elf32_Shdr>(image, SectionName);
  return {};
}

std::string GetProgramFileName() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length. On failure
  // the path is empty, and GetVersionInfo then leaves everything cleared.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Each object built this way reads the complete program file from disk.
TVersionInfo::TVersionInfo() { GetVersionInfo(GetProgramFileName()); }

// A new text field needs an entry here as well as in the key table of ReadRecord; otherwise it
// would keep the value of the file read before.
void TVersionInfo::Clear() {
  for (std::string* text :
       {&FCompanyName, &FFileDescription, &FFileVersion, &FInternalName, &FLegalCopyright, &FLegalTrademarks,
        &FOrginalFilename, &FProductName, &FProductVersion, &FComments, &FPrivateBuild, &FSpecialBuild,
        &FInternalVersion, &FServicePack, &FUpdate, &FTranslation, &FTypeVersion})
    text->clear();
  FSignature = 0;
  FStructureVersion = {};
  FFileVersionRec = {};
  FProductVersionRec = {};
}

void TVersionInfo::GetVersionInfo(const std::string& sFilename) {
  Clear();
  const std::string record = ReadElfSection(sFilename, kVersionSectionName);
  if (!ReadRecord(record)) Clear();
}

// The size test guarantees the 32 header bytes (8 + 4 + 4 + 8 + 8), so the fixed offsets up to 31
// below are valid. Only the magic decides whether the record is accepted; the signature is stored
// without being compared.
bool TVersionInfo::ReadRecord(const std::string& Record) {
  if (Record.size() < kVersionRecordHeaderSize ||
      std::memcmp(Record.data(), kVersionRecordMagic, sizeof kVersionRecordMagic) != 0)
    return false;
  // The low word comes first: 0x04BD at offset 8 and 0xFEEF at offset 10 give 0xFEEF04BD. The high
  // word is widened before the shift so that it is not shifted as a signed int.
  FSignature =
      static_cast<uint32_t>(VersionRecordWord(Record, 8)) | static_cast<uint32_t>(VersionRecordWord(Record, 10)) << 16;
  FStructureVersion = {VersionRecordWord(Record, 12), VersionRecordWord(Record, 14)};
  FFileVersionRec = {VersionRecordWord(Record, 16), VersionRecordWord(Record, 18), VersionRecordWord(Record, 20),
                     VersionRecordWord(Record, 22)};
  FProductVersionRec = {VersionRecordWord(Record, 24), VersionRecordWord(Record, 26), VersionRecordWord(Record, 28),
                        VersionRecordWord(Record, 30)};
  // Keys must match exactly, including case. An unknown key is passed over together with its
  // value, and if a key is repeated the last value stays.
  const std::pair<const char*, std::string TVersionInfo::*> keys[] = {
      {"CompanyName", &TVersionInfo::FCompanyName},
      {"FileDescription", &TVersionInfo::FFileDescription},
      {"FileVersion", &TVersionInfo::FFileVersion},
      {"InternalName", &TVersionInfo::FInternalName},
      {"LegalCopyright", &TVersionInfo::FLegalCopyright},
      {"LegalTrademarks", &TVersionInfo::FLegalTrademarks},
      {"OriginalFilename", &TVersionInfo::FOrginalFilename},
      {"ProductName", &TVersionInfo::FProductName},
      {"ProductVersion", &TVersionInfo::FProductVersion},
      {"Comments", &TVersionInfo::FComments},
      {"PrivateBuild", &TVersionInfo::FPrivateBuild},
      {"SpecialBuild", &TVersionInfo::FSpecialBuild},
      {"InternalVersion", &TVersionInfo::FInternalVersion},
      {"ServicePack", &TVersionInfo::FServicePack},
      {"Update", &TVersionInfo::FUpdate},
      {"Translation", &TVersionInfo::FTranslation},
      {"Type", &TVersionInfo::FTypeVersion},
  };
  // Key and value pairs up to the empty key; a pair cut off by the end of the record ends
  // the reading (what was read stays).
  size_t at = kVersionRecordHeaderSize;
  auto next = [&](std::string& Text) {
    const size_t end = Record.find('\0', at);
    if (end == std::string::npos) return false;
    Text = Record.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string key, value;
  // The empty key is tested before a value is read, so the end mark is not taken for half a pair.
  // With "Type", "A" and the empty key from offset 32, the key ends at 36, the value at 38, and
  // the empty key at 39 stops the loop.
  while (next(key) && !key.empty() && next(value))
    for (const auto& [name, field] : keys)
      if (key == name) this->*field = value;
  return true;
}

// The major number is left out. A cleared object gives "V0.0.0".
std::string TVersionInfo::GetHalvionVersionStr() const {
  return "V" + std::to_string(FFileVersionRec.Minor) + "." + std::to_string(FFileVersionRec.Release) + "." +
         std::to_string(FFileVersionRec.Build);
}

// A name that already holds a backslash is accepted without a lookup. For others getpwnam_r can
// return 0 and still find nobody, so found has to be tested too; an entry too large for the buffer
// also counts as unknown. The host name is used in full here, not shortened as in
// GetLocalComputerName.
bool GetQualifiedAccountName(const std::string& Name, std::string& Qualified) {
  Qualified = Name;
  if (Name.find('\\') != std::string::npos) return true;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (Name.empty() || ::getpwnam_r(Name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return false;
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return false;
  Qualified = std::string(host) + "\\" + Name;
  return true;
}

// Cuts at the dot before limiting the length: "reception-desk-12.lan" becomes "reception-desk-12"
// and then "reception-desk-". Empty when the host name cannot be read.
std::string GetLocalComputerName() {
  // Zero-filled and passed one byte short, so the name is terminated even if gethostname cuts it
  // off.
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  std::string name(host);
  name = name.substr(0, name.find('.'));
  if (name.size() > 15) name.resize(15);
  return name;
}

}  // namespace foundation
