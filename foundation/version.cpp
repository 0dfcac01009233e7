/*
 * Parses, formats and compares three-part version numbers. Well-formed text passes through
 * SetVersionHEX, which recodes the first two numbers as binary-coded decimal; bytes already in
 * that form go straight to SetVersionINT, where both paths end and the display text is rebuilt
 * along with the bytes. The comparisons all come down to Compare on those bytes. Their string
 * forms build a temporary TVersion first, so malformed text can raise EConvertError from a
 * comparison too.
 */
#include "foundation/version.h"

#include <cstdio>

#include "foundation/errors.h"
#include "foundation/format_settings.h"

namespace foundation {

namespace {

// Raises EConvertError when TryStrToInt yields no value; SetVersion lets the exception through to
// its caller.
uint8_t DecimalPart(const std::string& part) {
  auto v = TryStrToInt(part);
  if (!v) throw EConvertError("'" + part + "' is not a valid integer value");
  return static_cast<uint8_t>(*v);
}

}  // namespace

// Goes through SetVersionINT although the bytes already start at zero, because FText has to read
// "0.00.000" and not be empty.
TVersion::TVersion() { SetVersionINT(0, 0, 0); }

TVersion::TVersion(const std::string& Version) : TVersion() { SetVersion(Version); }

// The one place that writes the fields, so text and bytes stay in step. %X shows a binary-coded
// decimal byte as its decimal digits, while Build is printed in decimal. The longest result,
// "FF.FF.255", fits the buffer easily.
void TVersion::SetVersionINT(uint8_t Version, uint8_t Revision, uint8_t Build) {
  FVersion = Version;
  FRevision = Revision;
  FBuild = Build;
  char text[32];
  std::snprintf(text, sizeof text, "%X.%.2X.%.3d", Version, Revision, Build);
  FText = text;
}

void TVersion::HexToInt(uint8_t& Version, uint8_t& Revision, uint8_t& Build) {
  // Writes the number in decimal and reads the digits back in base 16: 15 becomes "15", then 0x15,
  // which is 21. Build is left alone because it is kept in binary.
  auto bcd = [](uint8_t v) { return static_cast<uint8_t>(std::stoul(std::to_string(v), nullptr, 16)); };
  Version = bcd(Version);
  Revision = bcd(Revision);
}

// Expects plain decimal numbers. A byte that is already binary-coded decimal belongs in
// SetVersionINT: 0x15 passed here is 21 and would be stored as 0x21.
void TVersion::SetVersionHEX(uint8_t Version, uint8_t Revision, uint8_t Build) {
  HexToInt(Version, Revision, Build);
  SetVersionINT(Version, Revision, Build);
}

void TVersion::SetVersion(const TVersion& From) { SetVersionINT(From.FVersion, From.FRevision, From.FBuild); }

void TVersion::SetVersion(const std::string& Version) {
  size_t dot = Version.find('.');
  if (dot == std::string::npos || dot == 0) {
    SetVersionINT(0, 0, 0);
    return;
  }
  // Converted before the second dot is looked for, so "abc.1" raises, while "4.15" gets past this
  // line and then gives zeros.
  uint8_t v = DecimalPart(Version.substr(0, dot));
  std::string rest = Version.substr(dot + 1);
  size_t dot2 = rest.find('.');
  if (dot2 == std::string::npos || dot2 == 0) {
    SetVersionINT(0, 0, 0);
    return;
  }
  uint8_t r = DecimalPart(rest.substr(0, dot2));
  // Everything after the second dot counts as the third part. All three parts are converted before
  // anything is stored, which is why an exception leaves the old value whole.
  uint8_t b = DecimalPart(rest.substr(dot2 + 1));
  SetVersionHEX(v, r, b);
}

// The first byte that differs decides. Binary-coded decimal keeps the decimal order (0x09 is below
// 0x10), but a revision passed as plain 10 is 0x0A and would sort below 0x10, so callers must pass
// coded bytes.
int TVersion::Compare(uint8_t V, uint8_t R, uint8_t B) const {
  if (FVersion != V) return FVersion < V ? -1 : 1;
  if (FRevision != R) return FRevision < R ? -1 : 1;
  if (FBuild != B) return FBuild < B ? -1 : 1;
  return 0;
}

bool TVersion::IsEqualTo(const TVersion& V) const { return Compare(V) == 0; }
bool TVersion::IsEqualTo(const std::string& V) const { return Compare(TVersion(V)) == 0; }
bool TVersion::IsEqualToINT(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) == 0; }
bool TVersion::IsEqualToHEX(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) == 0; }
bool TVersion::IsDifferentThan(const TVersion& V) const { return Compare(V) != 0; }
bool TVersion::IsDifferentThan(const std::string& V) const { return Compare(TVersion(V)) != 0; }
bool TVersion::IsDifferentThanINT(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) != 0; }
bool TVersion::IsDifferentThanHEX(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) != 0; }
bool TVersion::IsLowerThan(const TVersion& V) const { return Compare(V) < 0; }
bool TVersion::IsLowerThan(const std::string& V) const { return Compare(TVersion(V)) < 0; }
bool TVersion::IsLowerThanINT(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) < 0; }
bool TVersion::IsLowerThanHEX(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) < 0; }
bool TVersion::IsLowerOrEqualTo(const TVersion& V) const { return Compare(V) <= 0; }
bool TVersion::IsLowerOrEqualTo(const std::string& V) const { return Compare(TVersion(V)) <= 0; }
bool TVersion::IsLowerOrEqualToINT(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) <= 0; }
bool TVersion::IsLowerOrEqualToHEX(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) <= 0; }
bool TVersion::IsGreaterThan(const TVersion& V) const { return Compare(V) > 0; }
bool TVersion::IsGreaterThan(const std::string& V) const { return Compare(TVersion(V)) > 0; }
bool TVersion::IsGreaterThanINT(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) > 0; }
bool TVersion::IsGreaterThanHEX(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) > 0; }
bool TVersion::IsGreaterOrEqualTo(const TVersion& V) const { return Compare(V) >= 0; }
bool TVersion::IsGreaterOrEqualTo(const std::string& V) const { return Compare(TVersion(V)) >= 0; }
bool TVersion::IsGreaterOrEqualToINT(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) >= 0; }
bool TVersion::IsGreaterOrEqualToHEX(uint8_t V, uint8_t R, uint8_t B) const { return Compare(V, R, B) >= 0; }

bool TVersion::IsInside(const TVersion& Low, const TVersion& High) const {
  return Compare(Low) >= 0 && Compare(High) <= 0;
}
bool TVersion::IsInside(const std::string& Low, const std::string& High) const {
  return IsInside(TVersion(Low), TVersion(High));
}
bool TVersion::IsInsideINT(uint8_t V1, uint8_t R1, uint8_t B1, uint8_t V2, uint8_t R2, uint8_t B2) const {
  return Compare(V1, R1, B1) >= 0 && Compare(V2, R2, B2) <= 0;
}
bool TVersion::IsInsideHEX(uint8_t V1, uint8_t R1, uint8_t B1, uint8_t V2, uint8_t R2, uint8_t B2) const {
  return IsInsideINT(V1, R1, B1, V2, R2, B2);
}
// The exact opposite of IsInside for the same bounds. If Low is above High, no version is inside
// and every version is outside.
bool TVersion::IsOutside(const TVersion& Low, const TVersion& High) const {
  return Compare(Low) < 0 || Compare(High) > 0;
}
bool TVersion::IsOutside(const std::string& Low, const std::string& High) const {
  return IsOutside(TVersion(Low), TVersion(High));
}
bool TVersion::IsOutsideINT(uint8_t V1, uint8_t R1, uint8_t B1, uint8_t V2, uint8_t R2, uint8_t B2) const {
  return Compare(V1, R1, B1) < 0 || Compare(V2, R2, B2) > 0;
}
bool TVersion::IsOutsideHEX(uint8_t V1, uint8_t R1, uint8_t B1, uint8_t V2, uint8_t R2, uint8_t B2) const {
  return IsOutsideINT(V1, R1, B1, V2, R2, B2);
}

}  // namespace foundation
