/*
 * Turns dates, times and numbers into text and back, with separators and patterns taken from a
 * TFormatSettings. FormatDateTime does the date output: DateToStr and TimeToStr hand it a pattern
 * from the settings, and its codes "c" and "ddddd" lead back to those patterns. ShortDateFormat
 * must therefore hold neither code, or the recursion has no end. Date and time input is split into
 * plain numbers, put in order and range-checked. The Try functions answer an empty optional for
 * text they refuse, which StrToDateTime turns into EConvertError.
 */
#include "foundation/format_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/errors.h"
#include "foundation/helpers.h"

namespace foundation {

namespace {

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

std::string Two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Case is ignored, so "Mmm" is one run of 3. The result is at least 1, which keeps the format loop
// moving.
size_t RunLength(std::string_view p, size_t i) {
  size_t n = 1;
  while (i + n < p.size() && LowerChar(p[i + n]) == LowerChar(p[i])) ++n;
  return n;
}

// Reads up to `maxNumbers` unsigned numbers separated by any one non-digit character.
bool SplitNumbers(std::string_view s, char separator, std::vector<int>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v = v * 10 + (s[i] - '0');
      // Stopping inside the loop keeps v from overflowing however many digits follow, and keeps it
      // within int.
      if (v > 100000) return false;
      ++i;
    }
    // An empty group fails, so "/5" and "5//6" are refused; the check after the separator refuses
    // "5/".
    if (i == start) return false;
    out.push_back(static_cast<int>(v));
    if (i == s.size()) break;
    if (s[i] != separator) return false;
    ++i;
    if (i == s.size()) return false;
  }
  return !out.empty();
}

}  // namespace

// One shared object, built at the first call. Callers get a reference, so a change is seen by all
// who use it, and nothing here locks it.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

std::string FormatDateTime(std::string_view p, DateTime value, const TFormatSettings& fs) {
  platform::DateTimeParts t = platform::DecodeDateTime(value);
  // Day of week: 1899-12-30 was a Saturday.
  long dayNumber = static_cast<long>(std::floor(value));
  // Index 0 is Sunday. Day 0 gives (0 + 7 + 6) % 7 = 6, Saturday; the added 7 keeps days before it
  // from giving a negative index: day -1 gives 5, Friday.
  int dow = static_cast<int>(((dayNumber % 7) + 7 + 6) % 7);
  std::string out;
  bool lastWasHour = false;
  for (size_t i = 0; i < p.size();) {
    char c = p[i];
    char lc = LowerChar(c);
    size_t n = RunLength(p, i);
    if (c == '"' || c == '\'') {
      // Quoted text is copied without reading codes in it; an unclosed quote runs to the end of
      // the pattern.
      size_t end = p.find(c, i + 1);
      if (end == std::string_view::npos) end = p.size();
      out.append(p.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (lc == 'a' && (p.substr(i, 5) == "am/pm" || p.substr(i, 5) == "AM/PM")) {
      bool upper = p[i] == 'A';
      out += t.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
      i += 5;
      continue;
    }
    switch (lc) {
      case 'y':
        out += n <= 2 ? Two(t.year % 100) : std::to_string(t.year);
        break;
      case 'm':
        // After an hour, "m" and "mm" are minutes, so "hh:mm" needs no "n"; "mmm" stays a month
        // name even there.
        if (lastWasHour && n <= 2) {
          out += n == 1 ? std::to_string(t.minute) : Two(t.minute);
        } else if (n == 1) {
          out += std::to_string(t.month);
        } else if (n == 2) {
          out += Two(t.month);
        } else if (n == 3) {
          out += kShortMonths[t.month - 1];
        } else {
          out += kLongMonths[t.month - 1];
        }
        break;
      case 'd':
        if (n == 1) out += std::to_string(t.day);
        else if (n == 2) out += Two(t.day);
        else if (n == 3) out += kShortDays[dow];
        else if (n == 4) out += kLongDays[dow];
        else if (n == 5) out += FormatDateTime(fs.ShortDateFormat, value, fs);
        else out += FormatDateTime(fs.ShortDateFormat, value, fs);
        break;
      case 'h': {
        int h = t.hour;
        // The whole pattern is searched because the marker usually follows the hour. On the
        // 12-hour clock 0 becomes 12 and 13 becomes 1.
        if (p.find("am/pm") != std::string_view::npos || p.find("AM/PM") != std::string_view::npos) {
          h = h % 12;
          if (h == 0) h = 12;
        }
        out += n == 1 ? std::to_string(h) : Two(h);
        break;
      }
      case 'n':
        out += n == 1 ? std::to_string(t.minute) : Two(t.minute);
        break;
      case 's':
        out += n == 1 ? std::to_string(t.second) : Two(t.second);
        break;
      case 'z': {
        char b[8];
        std::snprintf(b, sizeof b, n >= 3 ? "%03d" : "%d", t.millisecond);
        out += b;
        break;
      }
      case 'c':
        out += DateTimeToStr(value, fs);
        // Only one character is consumed, whatever the run length, so each "c" is expanded by
        // itself.
        n = 1;
        break;
      case '/':
        out.append(n, fs.DateSeparator);
        break;
      case ':':
        out.append(n, fs.TimeSeparator);
        break;
      default:
        out.append(n, c);
        break;
    }
    // Colons and blanks keep the hour in force: "h:m" gives minutes, while the "m" in "h/m" is a
    // month. Quoted text and the am/pm marker skip this step and leave the state as it was.
    if (lc == 'h') lastWasHour = true;
    else if (lc != ':' && lc != ' ') lastWasHour = false;
    i += n;
  }
  return out;
}

std::string DateToStr(DateTime value, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, value, fs);
}

std::string TimeToStr(DateTime value, const TFormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, value, fs);
}

std::string DateTimeToStr(DateTime value, const TFormatSettings& fs) {
  std::string s = DateToStr(value, fs);
  // A whole number is midnight, and then the time is left out.
  if (value != std::floor(value)) s += " " + TimeToStr(value, fs);
  return s;
}

std::optional<DateTime> TryStrToDate(std::string_view text, const TFormatSettings& fs) {
  text = TrimBlanks(text);
  std::vector<int> numbers;
  if (!SplitNumbers(text, fs.DateSeparator, numbers)) return std::nullopt;
  // Order of year, month and day as the short date format gives it.
  std::string order;
  // The first appearance of each letter counts: "dd/mm/yyyy" gives "dmy".
  for (char c : fs.ShortDateFormat) {
    char l = LowerChar(c);
    if ((l == 'y' || l == 'm' || l == 'd') && order.find(l) == std::string::npos) order += l;
  }
  // A format that lacks one of the three letters is read as year, month, day.
  if (order.size() != 3) order = "ymd";
  int y = 0, m = 0, d = 0;
  if (numbers.size() == 3) {
    for (int k = 0; k < 3; ++k) {
      if (order[k] == 'y') y = numbers[k];
      else if (order[k] == 'm') m = numbers[k];
      else d = numbers[k];
    }
  } else if (numbers.size() == 2) {
    // Without a year the other two keep their order and the current year is used: under "dmy", 3/4
    // is 3 April.
    std::string md = order;
    md.erase(md.find('y'), 1);
    for (int k = 0; k < 2; ++k) {
      if (md[k] == 'm') m = numbers[k];
      else d = numbers[k];
    }
    y = platform::DecodeDateTime(platform::Now()).year;
  } else {
    return std::nullopt;
  }
  if (y < 100 && numbers.size() == 3) {
    // Two-digit years: the century within 50 years of now.
    int now = platform::DecodeDateTime(platform::Now()).year;
    // With now at 2024, 74 becomes 2074 and stays, while 75 becomes 2075, is beyond 2074 and drops
    // to 1975.
    int century = now - now % 100;
    y += century;
    if (y > now + 50) y -= 100;
  }
  // The month is checked before DaysInMonth runs, because that function uses it as an array index.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  return platform::EncodeDateTime(y, m, d);
}

std::optional<DateTime> TryStrToTime(std::string_view text, const TFormatSettings& fs) {
  text = TrimBlanks(text);
  int pm = -1;
  auto endsWith = [&](std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t k = 0; k < suffix.size(); ++k)
      if (LowerChar(text[text.size() - suffix.size() + k]) != suffix[k]) return false;
    return true;
  };
  if (endsWith("am")) pm = 0;
  else if (endsWith("pm")) pm = 1;
  if (pm >= 0) text = TrimBlanks(text.substr(0, text.size() - 2));
  int ms = 0;
  size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    std::string_view z = text.substr(dot + 1);
    if (z.empty() || z.size() > 3) return std::nullopt;
    for (char c : z)
      if (c < '0' || c > '9') return std::nullopt;
    ms = std::stoi(std::string(z));
    text = text.substr(0, dot);
  }
  std::vector<int> numbers;
  if (!SplitNumbers(text, fs.TimeSeparator, numbers) || numbers.size() < 2 || numbers.size() > 3)
    return std::nullopt;
  int h = numbers[0], n = numbers[1], s = numbers.size() == 3 ? numbers[2] : 0;
  if (pm >= 0) {
    if (h < 1 || h > 12) return std::nullopt;
    // 12 am becomes 0, 12 pm stays 12 and 1 pm becomes 13.
    h = h % 12 + (pm ? 12 : 0);
  }
  if (h > 23 || n > 59 || s > 59) return std::nullopt;
  // The result is a fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
  return (h * 3600000.0 + n * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

std::optional<DateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& fs) {
  text = TrimBlanks(text);
  size_t blank = text.find(' ');
  // A single word is tried as a date first, then as a time.
  if (blank == std::string_view::npos) {
    if (auto d = TryStrToDate(text, fs)) return d;
    return TryStrToTime(text, fs);
  }
  auto d = TryStrToDate(text.substr(0, blank), fs);
  auto t = TryStrToTime(text.substr(blank + 1), fs);
  if (!d || !t) return std::nullopt;
  // The date supplies the whole days and the time the fraction, so the sum holds both.
  return *d + *t;
}

DateTime StrToDateTime(std::string_view text, const TFormatSettings& fs) {
  auto v = TryStrToDateTime(text, fs);
  if (!v) throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return *v;
}

std::optional<int64_t> TryStrToInt64(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
  bool negative = false;
  // The sign is taken here because from_chars reads no sign into an unsigned number; a second one,
  // as in "+-5", therefore fails.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  uint64_t v = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  auto r = std::from_chars(first, last, v, base);
  // The whole rest must be used up, so trailing characters, blanks included, are refused although
  // leading blanks are skipped.
  if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
  if (base == 16) {
    // Hexadecimal texts give the bit pattern.
    int64_t s = static_cast<int64_t>(v);
    return negative ? -s : s;
  }
  if (negative) {
    // One more than INT64_MAX is allowed so that the lowest value can be read; the negation is
    // done unsigned, where wrapping is defined.
    if (v > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - v);
  }
  if (v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(v);
}

std::optional<int32_t> TryStrToInt(std::string_view text) {
  auto v = TryStrToInt64(text);
  if (!v) return std::nullopt;
  // A decimal text that parsed cannot contain these characters, so finding one proves the
  // hexadecimal form.
  bool hex = text.find('$') != std::string_view::npos || text.find('x') != std::string_view::npos ||
             text.find('X') != std::string_view::npos;
  if (hex) {
    // Values up to UINT32_MAX pass as bit patterns: "$FFFFFFFF" gives -1, while decimal 4294967295
    // is refused below.
    if (*v < INT32_MIN || *v > static_cast<int64_t>(UINT32_MAX)) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*v));
  }
  if (*v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& fs) {
  text = TrimBlanks(text);
  std::string s;
  for (char c : text) {
    // The separator is tested first, so a point passes where it is the separator. With a comma as
    // separator "1,5" is read as 1.5 and "1.5" is refused.
    if (c == fs.DecimalSeparator) s += '.';
    else if (c == '.') return std::nullopt;  // a point that is not the separator
    else s += c;
  }
  // from_chars accepts a leading minus but no plus.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  // from_chars also reads "inf" and "nan", which are refused here.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15G", value);
  std::string s = b;
  std::string mantissa = s, exponent;
  size_t e = s.find('E');
  if (e != std::string::npos) {
    mantissa = s.substr(0, e);
    std::string ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    // The exponent loses its plus sign and leading zeros but keeps its last digit: "1E+20" becomes
    // "1E20" and "1E-05" becomes "1E-5".
    size_t k = (ex[0] == '-' || ex[0] == '+') ? 1 : 0;
    while (k + 1 < ex.size() && ex[k] == '0') ++k;
    exponent = std::string("E") + (neg ? "-" : "") + ex.substr(k);
  }
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  for (char& c : mantissa)
    if (c == '.') c = fs.DecimalSeparator;
  return mantissa + exponent;
}

std::string FormatFloat(std::string_view pattern, double value, const TFormatSettings& fs) {
  std::string prefix, suffix;
  int minInt = 0, minDec = 0, maxDec = 0;
  bool thousands = false, inDecimals = false, seenDigit = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '"' || c == '\'') {
      size_t end = pattern.find(c, i + 1);
      if (end == std::string_view::npos) end = pattern.size();
      (seenDigit ? suffix : prefix).append(pattern.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if (c == '0' || c == '#') {
      seenDigit = true;
      // Once text has followed the digits, later placeholders are ignored.
      if (!suffix.empty()) continue;
      if (inDecimals) {
        ++maxDec;
        // The last "0" sets the minimum: "0.0#" shows one decimal at least and two at most.
        if (c == '0') minDec = maxDec;
      } else if (c == '0') {
        ++minInt;
      }
    } else if (c == '.') {
      inDecimals = true;
    } else if (c == ',') {
      if (!inDecimals) thousands = true;
    } else {
      (seenDigit ? suffix : prefix) += c;
    }
  }
  if (!std::isfinite(value)) return {};
  char b[400];
  // Rounding to maxDec places happens here, on the absolute value; the sign is added at the end.
  std::snprintf(b, sizeof b, "%.*f", maxDec, std::fabs(value));
  std::string digits = b;
  std::string intPart = digits, decPart;
  size_t dot = digits.find('.');
  if (dot != std::string::npos) {
    intPart = digits.substr(0, dot);
    decPart = digits.substr(dot + 1);
  }
  while (static_cast<int>(decPart.size()) > minDec && decPart.back() == '0') decPart.pop_back();
  // Without a "0" before the point a zero integer part disappears: "#.00" shows 0.5 as ".50".
  if (intPart == "0" && minInt == 0) intPart.clear();
  while (static_cast<int>(intPart.size()) < minInt) intPart.insert(0, "0");
  if (thousands && fs.ThousandSeparator) {
    // Working from the right keeps the positions still to come valid: 1234567 is split at 4, then
    // at 1, giving 1,234,567.
    for (int k = static_cast<int>(intPart.size()) - 3; k > 0; k -= 3) intPart.insert(k, 1, fs.ThousandSeparator);
  }
  std::string number = intPart;
  if (!decPart.empty()) number += fs.DecimalSeparator + decPart;
  // A value rounded to nothing shows no minus: -0.001 under "0.00" gives "0.00".
  bool allZero = number.find_first_of("123456789") == std::string::npos;
  if (value < 0 && !allZero) number.insert(0, "-");
  return prefix + number + suffix;
}

}  // namespace foundation
