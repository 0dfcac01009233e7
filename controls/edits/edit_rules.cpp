/*
 * Decides what numeric, time and IP address edits accept, show and store. The functions take text,
 * caret or selection and settings, and return a result for the caller to apply; they keep nothing
 * between calls. For numbers, typed characters are filtered, the text is read and limited, and
 * values are formatted back with optional decorations. Time functions rely on the fixed columns
 * that TimeText produces. IP functions convert between text, four octets and a packed integer.
 */
#include "controls/edits/edit_rules.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"

namespace controls {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Removes control characters along with blanks. The unsigned comparison keeps bytes above 127 from
// looking negative and being trimmed.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// The decimal value of a text made only of 1 to 9 digits, or -1.
long DigitsValue(std::string_view s) {
  // Nine digits give at most 999999999, which fits even a 32-bit long, so the sum below cannot
  // overflow.
  if (s.empty() || s.size() > 9) return -1;
  long v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The integer text of a long double already rounded to an integer ("%.0Lf", no "-0").
std::string IntegerText(long double Value) {
  if (Value == 0) Value = 0;  // no negative zero
  // The largest value of an 80-bit or 128-bit long double has 4933 digits in this notation, which
  // fits here.
  char buf[8192];
  std::snprintf(buf, sizeof buf, "%.0Lf", Value);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Numeric spin edit

long double WithinLimits(long double Value, const TSpinLimits& Limits) {
  // Equal limits without CheckRange mean no limit: with both at 0, 500 passes unchanged, but
  // becomes 0 when CheckRange is set. NaN fails both comparisons and also passes through.
  if (Limits.Max != Limits.Min || Limits.CheckRange) {
    if (Value < Limits.Min) return Limits.Min;
    if (Value > Limits.Max) return Limits.Max;
  }
  return Value;
}

std::string FixedText(long double Value, int Decimals, const foundation::TFormatSettings& Fs) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  constexpr int kPrecision = 18;
  Decimals = std::clamp(Decimals, 0, kPrecision);
  if (Value == 0) Value = 0;  // no negative zero
  // The value rounded to 18 significant digits: "d.ddddddddddddddddde+XX".
  char sci[64];
  // One digit before the point and 17 after it make 18 significant digits. Taking the exponent
  // from this rounded text means a carry, as from 9.99... to 10, is already included.
  std::snprintf(sci, sizeof sci, "%.*Le", kPrecision - 1, Value);
  const char* e = std::strchr(sci, 'e');
  const int exponent = e ? std::atoi(e + 1) : 0;
  std::string text;
  // 1e18 needs 19 integer digits, so it takes this branch: the mantissa loses its trailing zeros
  // and point, and the text becomes "1E18".
  if (exponent >= kPrecision) {
    // More integer digits than the precision holds: scientific notation.
    std::string mantissa(sci, e ? static_cast<size_t>(e - sci) : std::strlen(sci));
    if (mantissa.find('.') != std::string::npos) {
      while (mantissa.back() == '0') mantissa.pop_back();
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    text = mantissa + "E" + std::to_string(exponent);
  } else if (exponent + 1 + Decimals <= kPrecision) {
    // Integer digits and decimals together fit the precision, so printf can round directly. 1234.5
    // with 2 decimals has exponent 3, and 3 + 1 + 2 is 6, giving "1234.50".
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*Lf", Decimals, Value);
    text = buf;
  } else {
    // All 18 significant digits show; the decimals past them are zeros.
    std::string digits;
    // Stops at the 'e' so that the digits of the exponent are not collected.
    for (const char* p = sci; p != e && *p; ++p)
      if (IsDigit(*p)) digits += *p;
    text = Value < 0 ? "-" : "";
    // Decimals is at most 18, so the exponent is at least 0 here and there is an integer digit to
    // take. 123456789012345.5 with 4 decimals has 15 integer digits; the 3 digits left, "500", are
    // padded to "5000".
    text += digits.substr(0, exponent + 1);
    std::string fraction = digits.substr(exponent + 1);
    fraction.resize(Decimals, '0');
    if (!fraction.empty()) text += "." + fraction;
  }
  // Rounding can leave a sign on nothing but zeros: -0.001 with 2 decimals prints "-0.00" and is
  // shown as "0.00".
  if (text.find_first_of("123456789") == std::string::npos && !text.empty() && text[0] == '-') text.erase(0, 1);
  for (char& c : text)
    if (c == '.') c = Fs.DecimalSeparator;
  return text;
}

// The value is narrowed to double first, so digits beyond that precision are lost.
std::string GeneralText(long double Value, const foundation::TFormatSettings& Fs) {
  return foundation::FloatToStr(static_cast<double>(Value), Fs);
}

// Copies the text piece by piece into a form std::from_chars understands, and refuses whatever
// does not fit the pattern. With ',' as separator, "+1,5" is rebuilt as "1.5".
std::optional<long double> ReadNumber(std::string_view Text, const foundation::TFormatSettings& Fs) {
  Text = TrimBlanks(Text);
  std::string s;
  size_t i = 0;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
    // A plus sign is skipped without being copied, because from_chars does not accept one in front
    // of a number.
    if (Text[i] == '-') s += '-';
    ++i;
  }
  int mantissaDigits = 0;
  while (i < Text.size() && IsDigit(Text[i])) {
    s += Text[i++];
    ++mantissaDigits;
  }
  if (i < Text.size() && Text[i] == Fs.DecimalSeparator) {
    s += '.';
    ++i;
    while (i < Text.size() && IsDigit(Text[i])) {
      s += Text[i++];
      ++mantissaDigits;
    }
  }
  // Digits on either side of the separator are enough: "5." and ".5" pass this check, a lone "."
  // or "-" does not.
  if (mantissaDigits == 0) return std::nullopt;
  if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
    s += 'e';
    ++i;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) s += Text[i++];
    int exponentDigits = 0;
    while (i < Text.size() && IsDigit(Text[i])) {
      s += Text[i++];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  // Characters left over, such as a blank inside the number, make the whole text unreadable.
  if (i != Text.size()) return std::nullopt;
  long double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Also refuses values beyond the range, such as 1e5000, instead of returning infinity.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string SpinValueText(long double Value, int Decimals, const TSpinDecorations& Decorations, bool Decorate,
                          const foundation::TFormatSettings& Fs) {
  // The value is tested, not its rounded text: 0.001 with 2 decimals is not replaced, although it
  // shows zeros.
  if (Decorate && Decorations.ReplaceZeroBy && Value == 0) return std::string(1, Decorations.ReplaceZeroBy);
  std::string text = FixedText(Value, Decimals, Fs);
  if (Decorate && Decorations.AddSpecialChar && Value > 0) text.insert(text.begin(), Decorations.AddSpecialChar);
  return text;
}

// The decorations are recognised where the display puts them: the zero character alone,
// the special character in front. (Anywhere in the text, a zero character "-" would turn
// every negative value into 0.)
std::string SpinUndecoratedText(const std::string& Text, int Decimals, const TSpinDecorations& Decorations,
                                const foundation::TFormatSettings& Fs) {
  if (Decorations.ReplaceZeroBy && Text == std::string(1, Decorations.ReplaceZeroBy))
    return FixedText(0, Decimals, Fs);
  if (Decorations.AddSpecialChar && !Text.empty() && Text[0] == Decorations.AddSpecialChar) return Text.substr(1);
  return Text;
}

// Turns the edit's text into a value that can be stored, whatever was typed. NewText is filled
// just where an empty text has to be replaced by a visible one.
TSpinRead ReadSpinText(const std::string& Text, const TSpinReadSetup& Setup, const foundation::TFormatSettings& Fs) {
  TSpinRead read;
  std::optional<long double> value;
  const TSpinDecorations& d = Setup.Decorations;
  if (Text.empty()) {
    if (Setup.AllowBlank) {
      // The blank value passes through WithinLimits below like a typed one, so an active range can
      // change it.
      value = Setup.BlankValue;
    } else if (d.ReplaceZeroBy && Setup.Limits.Min == 0) {
      read.NewText = std::string(1, d.ReplaceZeroBy);
      value = 0.0L;
    } else {
      read.NewText = GeneralText(Setup.Limits.Min, Fs);
      // Reading the generated text back makes the value agree with what the edit will show,
      // including any digits GeneralText dropped.
      value = ReadNumber(*read.NewText, Fs);
    }
  } else if (d.ReplaceZeroBy && Text == std::string(1, d.ReplaceZeroBy)) {
    value = 0.0L;
  } else if (d.AddSpecialChar && Text[0] == d.AddSpecialChar) {
    value = ReadNumber(std::string_view(Text).substr(1), Fs);
  } else {
    value = ReadNumber(Text, Fs);
  }
  // Unreadable text falls back to the lower limit, with NewText left unset.
  read.Value = value ? WithinLimits(*value, Setup.Limits) : Setup.Limits.Min;
  return read;
}

bool SpinAcceptsChar(char Ch, const std::string& Text, int SelStart, int SelLength, const TSpinCharSetup& Setup,
                     const foundation::TFormatSettings& Fs) {
  const auto c = static_cast<unsigned char>(Ch);
  // Enter is refused, Backspace counts as editing, and other control characters pass even when
  // AllowKeyEdit is off.
  if (c < 32) {
    if (c == '\r') return false;
    if (c == '\b') return Setup.AllowKeyEdit;
    return true;
  }
  if (!Setup.AllowKeyEdit) return false;
  if (IsDigit(Ch)) return true;
  const int size = static_cast<int>(Text.size());
  // The clamped selection keeps the substr calls below within the text.
  SelStart = std::clamp(SelStart, 0, size);
  SelLength = std::clamp(SelLength, 0, size - SelStart);
  if (Ch == '+' || Ch == '-') {
    // A sign may replace the entire text, or go in front of a text that has no sign yet. A sign in
    // an exponent counts as well, so "1e-5" takes no leading minus.
    const bool whole = SelStart == 0 && SelLength == size;
    const bool first = SelStart == 0 && Text.find_first_of("+-") == std::string::npos;
    return whole || first;
  }
  if (Ch == Fs.DecimalSeparator && !Setup.IntegersOnly) {
    // A separator inside the selection is about to be overwritten and does not count: in "1.5"
    // with ".5" selected, a new separator is accepted.
    const std::string outside = Text.substr(0, SelStart) + Text.substr(SelStart + SelLength);
    return outside.find(Fs.DecimalSeparator) == std::string::npos;
  }
  return false;
}

// Both limits count: with Min -100 and Max 5, "-100" needs four characters.
int SpinMaxLength(const TSpinLimits& Limits, bool IntegersOnly) {
  if (!IntegersOnly) return 0;
  // Fractions are cut off before measuring, so -5.7 counts as "-5" with two characters. A limit
  // that is not finite adds no length.
  const auto length = [](long double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(IntegerText(std::trunc(v)).size());
  };
  return std::max(length(Limits.Min), length(Limits.Max));
}

// Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. NaN gives 0.
int32_t RoundHalfEven(long double Value) {
  if (std::isnan(Value)) return 0;
  const long double r = std::nearbyint(Value);  // the default rounding: to nearest, halves to even
  // Values outside the range stop at its ends. The comparison comes before the cast because
  // converting an out-of-range value to int32_t is undefined.
  if (r <= static_cast<long double>(INT32_MIN)) return INT32_MIN;
  if (r >= static_cast<long double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// ---------------------------------------------------------------------------------------
// Time spin edit

bool TimeFormatIs24Hour(std::string_view LongTimeFormat) {
  // Adding 5 to i, rather than subtracting it from the unsigned size, keeps formats shorter than
  // five characters from wrapping around; they count as 24-hour.
  for (size_t i = 0; i + 5 <= LongTimeFormat.size(); ++i) {
    std::string s(LongTimeFormat.substr(i, 5));
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (s == "am/pm") return false;
  }
  return true;
}

std::string TimeText(const TTimeFields& Time, TRzTimeDisplay Display, bool ShowSeconds,
                     const foundation::TFormatSettings& Fs) {
  // Two digits per field give fixed columns: hour at 0, minute at 3, second at 6, and AM/PM at 9
  // or, without seconds, at 6. StepTimeField and TypeTimeChar work from these numbers, so a change
  // here must be made there too.
  std::string pattern = ShowSeconds ? "hh:nn:ss" : "hh:nn";
  if (Display == TRzTimeDisplay::td12Hour) pattern += " AM/PM";
  return foundation::FormatDateTime(pattern, TimeValueOf(Time), Fs);
}

std::optional<TTimeFields> ReadTimeText(std::string_view Text, const foundation::TFormatSettings& Fs) {
  const auto value = foundation::TryStrToTime(Text, Fs);
  if (!value) return std::nullopt;
  return TimeFieldsOf(*value);
}

TTimeFields TimeFieldsOf(double Value) {
  if (!std::isfinite(Value)) return {0, 0, 0};
  // Only the time of day counts: the fraction of the day, for dates before 1899 as well.
  double fraction = std::fabs(Value - std::trunc(Value));
  // Rounding to milliseconds absorbs the small error left by TimeValueOf's division, which could
  // otherwise drop a time to the second before. 0.75 gives 64800000, which is 18:00:00.
  long ms = std::lround(fraction * 86400000.0);
  if (ms >= 86400000L) ms = 86400000L - 1000;  // rounds into the next day: the last second
  // Parts of a second are cut off, not rounded up.
  const long seconds = ms / 1000;
  return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

double TimeValueOf(const TTimeFields& Time) {
  return (Time.Hour * 3600.0 + Time.Minute * 60.0 + Time.Second) / 86400.0;
}

// Calling it twice restores the hour: 0 becomes 12 and back, 23 becomes 11 and back.
int ToggleAmPm(int Hour) { return Hour < 12 ? Hour + 12 : Hour - 12; }

TTimeStep StepTimeField(const TTimeFields& Time, int Caret, bool Up, TRzTimeDisplay Display, bool ShowSeconds) {
  enum { kNone, kHour, kMinute, kSecond, kAmPm } field = kNone;
  const bool twelve = Display == TRzTimeDisplay::td12Hour;
  // The column just behind a field still belongs to it, so a caret at 2 steps the hour. In 12-hour
  // display without seconds, columns 6 to 8 hold AM/PM.
  if (Caret >= 0 && Caret <= 2) field = kHour;
  else if (Caret >= 3 && Caret <= 5) field = kMinute;
  else if (Caret >= 6 && Caret <= 8) field = (!twelve || ShowSeconds) ? kSecond : kAmPm;
  else if (Caret >= 9 && Caret <= 11 && twelve) field = kAmPm;
  const int d = Up ? 1 : -1;
  // Starts as "nothing changed" with an empty selection at the caret, which is what a caret
  // outside the fields returns.
  TTimeStep step{Time, Caret, 0};
  TTimeFields& t = step.Time;
  switch (field) {
    case kHour:
      if (twelve) {
        const int half = t.Hour < 12 ? 0 : 12;  // the hour stays in its half of the day
        // Adding 12 keeps the remainder from going negative. Up from 23 gives 12 + (11 + 1 + 12) %
        // 12, which is 12; down from 12 gives 23.
        t.Hour = half + (t.Hour - half + d + 12) % 12;
      } else {
        t.Hour = (t.Hour + d + 24) % 24;
      }
      step.SelStart = 0;
      step.SelLength = 2;
      break;
    case kMinute:
      // Wraps within the field without a carry: up from 59 gives 0 and leaves the hour alone.
      // Seconds behave the same way.
      t.Minute = (t.Minute + d + 60) % 60;
      step.SelStart = 3;
      step.SelLength = 2;
      break;
    case kSecond:
      t.Second = (t.Second + d + 60) % 60;
      step.SelStart = 6;
      step.SelLength = 2;
      break;
    case kAmPm:
      t.Hour = ToggleAmPm(t.Hour);
      // Selects the AM/PM columns, which move from 6 to 9 when seconds are shown.
      step.SelStart = ShowSeconds ? 9 : 6;
      step.SelLength = 3;
      break;
    case kNone:
      break;
  }
  return step;
}

std::optional<TTimeTyped> TypeTimeChar(const std::string& Text, int Caret, char Ch, TRzTimeDisplay Display,
                                       bool ShowSeconds, const foundation::TFormatSettings& Fs) {
  std::string copy = Text;
  const bool onDigit = Caret == 0 || Caret == 1 || Caret == 3 || Caret == 4 ||
                       (ShowSeconds && (Caret == 6 || Caret == 7));
  // Overwrites the digit under the caret instead of inserting, so the columns stay in place. At
  // other columns Ch is ignored and the text is read as it stands.
  if (onDigit && Caret < static_cast<int>(copy.size())) copy[Caret] = Ch;
  const auto time = ReadTimeText(TrimBlanks(copy), Fs);
  // The whole text must still read as a time after the change; otherwise the key has no result and
  // the caller gets nothing to apply.
  if (!time) return std::nullopt;
  TTimeTyped typed{*time, Caret};
  const bool twelve = Display == TRzTimeDisplay::td12Hour;
  // The caret moves past the digit just typed and jumps over a separator, as from 1 to 3.
  switch (Caret) {
    case 0: typed.NewCaret = 1; break;
    case 1: typed.NewCaret = 3; break;
    case 3: typed.NewCaret = 4; break;
    case 4: typed.NewCaret = twelve ? 6 : 4; break;
    case 6: typed.NewCaret = twelve ? 7 : 6; break;
    case 7: typed.NewCaret = twelve ? 9 : 7; break;
    default: break;
  }
  return typed;
}

// Sets digits to '0' instead of removing them, so the text keeps its columns. With "10:45 PM" and
// the caret at 5, the text becomes "10:40 PM", the time 22:40:00 and the new caret 4.
TTimeBackspace TimeBackspace(const std::string& Text, int SelStart, int SelLength) {
  const int size = static_cast<int>(Text.size());
  SelStart = std::clamp(SelStart, 0, size);
  SelLength = std::clamp(SelLength, 0, size - SelStart);
  TTimeBackspace result;
  result.Time = {0, 0, 0};
  result.NewCaret = SelStart;
  // With everything selected the time becomes midnight and the caret goes to the start.
  if (size > 0 && SelLength == size) {
    result.Changed = true;
    result.NewCaret = 0;
    return result;
  }
  if (SelLength == 0 && SelStart == 0) return result;
  // Without a selection the range is the one character before the caret; the check above made sure
  // there is one.
  const int from = SelLength > 0 ? SelStart : SelStart - 1;
  const int to = SelLength > 0 ? SelStart + SelLength : SelStart;
  std::string copy = Text;
  for (int i = from; i < to; ++i)
    if (IsDigit(copy[i])) copy[i] = '0';
  // Set before the comparison below, so the caret also steps left over a separator or a digit that
  // is already 0.
  result.NewCaret = std::max(0, SelStart - 1);
  if (copy == Text) return result;
  // The digits read back in three groups: hour, minute, second.
  long groups[3] = {0, 0, 0};
  int found = 0;
  bool valid = true;
  for (size_t i = 0; i < copy.size() && found < 3;) {
    if (!IsDigit(copy[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < copy.size() && IsDigit(copy[j])) ++j;
    // A run of more than nine digits comes back as -1 and marks the time as invalid.
    const long v = DigitsValue(std::string_view(copy).substr(i, j - i));
    if (v < 0) valid = false;
    groups[found++] = v;
    i = j;
  }
  std::string lower = copy;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  long hour = groups[0];
  // 12-hour text is converted to 0 to 23: "01 PM" becomes 13, "12 PM" stays 12 and "12 AM" becomes
  // 0. An hour zeroed by the backspace in a PM time becomes 12.
  if (lower.find('p') != std::string::npos && hour <= 11) hour += 12;
  if (lower.find('a') != std::string::npos && hour == 12) hour = 0;
  result.Changed = true;
  // Fields out of range leave the time at midnight, while Changed is still reported.
  if (valid && hour >= 0 && hour <= 23 && groups[1] >= 0 && groups[1] <= 59 && groups[2] >= 0 && groups[2] <= 59)
    result.Time = {static_cast<int>(hour), static_cast<int>(groups[1]), static_cast<int>(groups[2])};
  return result;
}

// ---------------------------------------------------------------------------------------
// IP address edit

uint32_t IPLongOf(const TIPOctets& Octets) {
  return static_cast<uint32_t>(Octets[0]) | static_cast<uint32_t>(Octets[1]) << 8 |
         static_cast<uint32_t>(Octets[2]) << 16 | static_cast<uint32_t>(Octets[3]) << 24;
}

// Reverses IPLongOf; each cast to uint8_t keeps just the lowest eight bits of the shifted value.
TIPOctets OctetsOfIPLong(uint32_t IPLong) {
  return {static_cast<uint8_t>(IPLong), static_cast<uint8_t>(IPLong >> 8), static_cast<uint8_t>(IPLong >> 16),
          static_cast<uint8_t>(IPLong >> 24)};
}

std::string IPTextOf(const TIPOctets& Octets) {
  return std::to_string(Octets[0]) + "." + std::to_string(Octets[1]) + "." + std::to_string(Octets[2]) + "." +
         std::to_string(Octets[3]);
}

std::optional<TIPOctets> ReadIPText(std::string_view Text) {
  // Commas count as full stops; every part must be a decimal integer.
  std::string joined;
  size_t start = 0;
  // Runs one step past the last character, so the end of the text closes the final part just as a
  // separator does.
  for (size_t i = 0; i <= Text.size(); ++i) {
    if (i < Text.size() && Text[i] != '.' && Text[i] != ',') continue;
    const std::string_view part = Text.substr(start, i - start);
    // Hexadecimal spellings are refused here, before the conversion gets to see them.
    if (part.find_first_of("$xX") != std::string_view::npos) return std::nullopt;
    const auto value = foundation::TryStrToInt(part);
    if (!value) return std::nullopt;
    if (!joined.empty() || start > 0) joined += '.';
    // Writing the number back drops leading zeros. inet_aton would otherwise take "010" as octal
    // 8; here it goes in as 10.
    joined += std::to_string(*value);
    start = i + 1;
  }
  in_addr address{};
  // inet_aton checks the ranges and also accepts fewer than four parts, where the last one fills
  // the remaining bytes: "10.1" gives 10.0.0.1.
  if (inet_aton(joined.c_str(), &address) == 0) return std::nullopt;
  TIPOctets octets{};
  std::memcpy(octets.data(), &address.s_addr, sizeof octets);  // network byte order: IP1 first
  return octets;
}

// Checks the form but not the octet range: "300" returns 300, while an empty text, a fourth
// character or a non-digit returns -1.
int OctetTextValue(const std::string& Text) {
  if (Text.empty() || Text.size() > 3) return -1;
  return static_cast<int>(DigitsValue(Text));
}

bool OctetAcceptsDigit(const std::string& Text, int SelStart, int SelLength, char Digit) {
  if (!IsDigit(Digit)) return false;
  const int size = static_cast<int>(Text.size());
  SelStart = std::clamp(SelStart, 0, size);
  SelLength = std::clamp(SelLength, 0, size - SelStart);
  // The text as it would look after the key is what gets judged. Adding '6' to "25" gives 256 and
  // is refused; with the "5" selected it gives "26" and is accepted.
  const std::string after = Text.substr(0, SelStart) + Digit + Text.substr(SelStart + SelLength);
  const long v = DigitsValue(after);
  return v >= 0 && v <= 255;
}

// An empty or unreadable text becomes 0, but a number that is too large keeps the earlier octet:
// "300" with Previous 10 returns 10.
uint8_t OctetValueOnLeave(const std::string& Text, uint8_t Previous) {
  const long v = DigitsValue(Text);
  if (v < 0) return 0;
  if (v > 255) return Previous;
  return static_cast<uint8_t>(v);
}

}  // namespace controls
