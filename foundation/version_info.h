// TVersionInfo: the version record of a program file (its ELF section ".hrvs_version",
// version_record.h, written by the build), its string values and version numbers; and the
// user and computer names the program reports.
#pragma once

#include <cstdint>
#include <string>

namespace foundation {

struct TVersionInfo_StructureVersion {
  uint16_t Major = 0;
  uint16_t Minor = 0;
};

struct TVersionInfo_Version {
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Release = 0;
  uint16_t Build = 0;
};

class TVersionInfo {
 public:
  // Reads the running program's own file.
  TVersionInfo();

  // Clears every value, then reads the record of the named file; a file that cannot be read,
  // is no ELF file or has no (well-formed) record leaves everything cleared. A key that is
  // absent leaves its value empty.
  void GetVersionInfo(const std::string& sFilename);

  // "V" minor "." release "." build of the file version (1.4.2.15 gives V4.2.15).
  std::string GetHalvionVersionStr() const;

  const std::string& CompanyName() const { return FCompanyName; }
  const std::string& FileDescription() const { return FFileDescription; }
  const std::string& FileVersion() const { return FFileVersion; }
  const std::string& InternalName() const { return FInternalName; }
  const std::string& LegalCopyright() const { return FLegalCopyright; }
  const std::string& LegalTrademarks() const { return FLegalTrademarks; }
  const std::string& OrginalFilename() const { return FOrginalFilename; }
  const std::string& ProductName() const { return FProductName; }
  const std::string& ProductVersion() const { return FProductVersion; }
  const std::string& Comments() const { return FComments; }
  const std::string& PrivateBuild() const { return FPrivateBuild; }
  const std::string& SpecialBuild() const { return FSpecialBuild; }
  const std::string& InternalVersion() const { return FInternalVersion; }
  const std::string& ServicePack() const { return FServicePack; }
  const std::string& Update() const { return FUpdate; }
  const std::string& Translation() const { return FTranslation; }
  const std::string& TypeVersion() const { return FTypeVersion; }
  uint32_t Signature() const { return FSignature; }
  const TVersionInfo_StructureVersion& StructureVersion() const { return FStructureVersion; }
  const TVersionInfo_Version& FileVersionRec() const { return FFileVersionRec; }
  const TVersionInfo_Version& ProductVersionRec() const { return FProductVersionRec; }

 private:
  void Clear();
  bool ReadRecord(const std::string& Record);

  std::string FCompanyName, FFileDescription, FFileVersion, FInternalName, FLegalCopyright, FLegalTrademarks,
      FOrginalFilename, FProductName, FProductVersion, FComments, FPrivateBuild, FSpecialBuild, FInternalVersion,
      FServicePack, FUpdate, FTranslation, FTypeVersion;
  uint32_t FSignature = 0;
  TVersionInfo_StructureVersion FStructureVersion;
  TVersionInfo_Version FFileVersionRec;
  TVersionInfo_Version FProductVersionRec;
};

// The bytes of the named ELF section of a file; empty when the file cannot be read, is no
// ELF file or has no such section.
std::string ReadElfSection(const std::string& FileName, const std::string& SectionName);

// The path of the running program (/proc/self/exe).
std::string GetProgramFileName();

// The account name qualified by the host: a name holding "\" is returned unchanged (true);
// a name the system's user database knows becomes host name + "\" + name (true); any other
// name gives false and Qualified is not meaningful.
bool GetQualifiedAccountName(const std::string& Name, std::string& Qualified);

// The host name up to its first ".", 15 characters at most.
std::string GetLocalComputerName();

}  // namespace foundation
