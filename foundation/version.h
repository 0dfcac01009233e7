// TVersion: the firmware version of a panel, module or keypad as three bytes: Version and
// Revision in binary-coded decimal (revision 15 is the byte 0x15), Build in binary.
// Every comparison is a plain comparison of the three bytes, Version first.
#pragma once

#include <cstdint>
#include <string>

namespace foundation {

class TVersion {
 public:
  TVersion();
  // Raises EConvertError when a part of the text is not a decimal number.
  explicit TVersion(const std::string& Version);

  uint8_t Version() const { return FVersion; }
  uint8_t Revision() const { return FRevision; }
  uint8_t Build() const { return FBuild; }
  // "%X.%.2X.%.3d": 4, 0x15, 7 reads "4.15.007".
  const std::string& Text() const { return FText; }

  void SetVersionINT(uint8_t Version, uint8_t Revision, uint8_t Build);
  // Version and Revision given in decimal, stored as binary-coded decimal.
  void SetVersionHEX(uint8_t Version, uint8_t Revision, uint8_t Build);
  // Version and Revision: their decimal digits read as hexadecimal digits (low 8 bits).
  static void HexToInt(uint8_t& Version, uint8_t& Revision, uint8_t& Build);
  void SetVersion(const TVersion& From);
  // "version.revision.build" in decimal; a text without a dot, or beginning with one,
  // gives 0.00.000. A part that is no number raises EConvertError and leaves the value.
  void SetVersion(const std::string& Version);

  // The HEX forms take the bytes as they are, exactly like the INT forms.
  bool IsEqualTo(const TVersion& V) const;
  bool IsEqualTo(const std::string& V) const;
  bool IsEqualToINT(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsEqualToHEX(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsDifferentThan(const TVersion& V) const;
  bool IsDifferentThan(const std::string& V) const;
  bool IsDifferentThanINT(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsDifferentThanHEX(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsLowerThan(const TVersion& V) const;
  bool IsLowerThan(const std::string& V) const;
  bool IsLowerThanINT(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsLowerThanHEX(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsLowerOrEqualTo(const TVersion& V) const;
  bool IsLowerOrEqualTo(const std::string& V) const;
  bool IsLowerOrEqualToINT(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsLowerOrEqualToHEX(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsGreaterThan(const TVersion& V) const;
  bool IsGreaterThan(const std::string& V) const;
  bool IsGreaterThanINT(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsGreaterThanHEX(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsGreaterOrEqualTo(const TVersion& V) const;
  bool IsGreaterOrEqualTo(const std::string& V) const;
  bool IsGreaterOrEqualToINT(uint8_t V, uint8_t R, uint8_t B) const;
  bool IsGreaterOrEqualToHEX(uint8_t V, uint8_t R, uint8_t B) const;

  // Both bounds included.
  bool IsInside(const TVersion& Low, const TVersion& High) const;
  bool IsInside(const std::string& Low, const std::string& High) const;
  bool IsInsideINT(uint8_t V1, uint8_t R1, uint8_t B1, uint8_t V2, uint8_t R2, uint8_t B2) const;
  bool IsInsideHEX(uint8_t V1, uint8_t R1, uint8_t B1, uint8_t V2, uint8_t R2, uint8_t B2) const;
  bool IsOutside(const TVersion& Low, const TVersion& High) const;
  bool IsOutside(const std::string& Low, const std::string& High) const;
  bool IsOutsideINT(uint8_t V1, uint8_t R1, uint8_t B1, uint8_t V2, uint8_t R2, uint8_t B2) const;
  bool IsOutsideHEX(uint8_t V1, uint8_t R1, uint8_t B1, uint8_t V2, uint8_t R2, uint8_t B2) const;

 private:
  // <0, 0, >0 as this version is below, equal to or above the bytes.
  int Compare(uint8_t V, uint8_t R, uint8_t B) const;
  int Compare(const TVersion& V) const { return Compare(V.FVersion, V.FRevision, V.FBuild); }

  uint8_t FVersion = 0;
  uint8_t FRevision = 0;
  uint8_t FBuild = 0;
  std::string FText;
};

}  // namespace foundation
