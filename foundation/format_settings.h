// Number and date formats of the user's settings, and the conversions that follow them.
// The formats are fixed defaults (not the process locale, so that files written on one
// machine read the same everywhere); the program may change them at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace foundation {

using platform::DateTime;

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '-';
  char TimeSeparator = ':';
  // Patterns: "/" stands for DateSeparator, ":" for TimeSeparator (see FormatDateTime).
  std::string ShortDateFormat = "yyyy/mm/dd";
  std::string LongTimeFormat = "hh:nn:ss";
};

// The program-wide settings (read by everything that formats for people).
TFormatSettings& FormatSettings();

// Date-time patterns: d dd ddd dddd, m mm mmm mmmm, yy yyyy, h hh, n nn, s ss, z zzz,
// am/pm, c (short date and long time), / and :, text in quotes taken as it is.
std::string FormatDateTime(std::string_view pattern, DateTime value,
                           const TFormatSettings& fs = FormatSettings());
std::string DateToStr(DateTime value, const TFormatSettings& fs = FormatSettings());
std::string TimeToStr(DateTime value, const TFormatSettings& fs = FormatSettings());
// Short date, a blank and the long time; the time is left out at exactly midnight.
std::string DateTimeToStr(DateTime value, const TFormatSettings& fs = FormatSettings());

// Reading dates: numbers in the order of ShortDateFormat, separated by DateSeparator;
// times as h:n[:s[.z]] with an optional AM/PM. Nothing when the text does not convert.
std::optional<DateTime> TryStrToDate(std::string_view text, const TFormatSettings& fs = FormatSettings());
std::optional<DateTime> TryStrToTime(std::string_view text, const TFormatSettings& fs = FormatSettings());
std::optional<DateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& fs = FormatSettings());
// The same, raising EConvertError ("'x' is not a valid date").
DateTime StrToDateTime(std::string_view text, const TFormatSettings& fs = FormatSettings());

// Integers: optional blanks, an optional sign, decimal digits, or "$" / "0x" and
// hexadecimal digits. Nothing when the text does not convert or does not fit.
std::optional<int32_t> TryStrToInt(std::string_view text);
std::optional<int64_t> TryStrToInt64(std::string_view text);
// Floats with the given decimal separator (and an optional exponent); no thousands separators.
std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& fs = FormatSettings());
// Up to 15 significant digits, the shortest form ("1.5", "1E20").
std::string FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
// Patterns of "0" (digit), "#" (optional digit), "." (decimal separator), "," (thousands);
// text in quotes is copied. Sections for negative values are not supported.
std::string FormatFloat(std::string_view pattern, double value, const TFormatSettings& fs = FormatSettings());

}  // namespace foundation
