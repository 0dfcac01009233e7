#include "foundation/rtl_labels.h"

#include <fribidi.h>

#include <algorithm>
#include <array>
#include <climits>
#include <exception>

#include "platform/text_utf16.h"

namespace foundation {
namespace {

constexpr char32_t kSpace = U' ';

// ---- UTF-8 <-> code points -------------------------------------------------------------

std::u32string ToCodePoints(std::string_view utf8) {
  const std::u16string units = platform::Utf8ToUtf16(utf8);
  std::u32string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    // Utf8ToUtf16 only produces complete surrogate pairs.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      out += static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ToUtf8(std::u32string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (char32_t c : text) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (c >> 10));
      units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else if (c > 0x10FFFF) {
      units += u'\uFFFD';
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return platform::Utf16ToUtf8(units);
}

// ---- Visual order ----------------------------------------------------------------------

bool IsHebrewLetter(char32_t c) { return c >= 0x05D0 && c <= 0x05EA; }

bool IsArabicIndicDigit(char32_t c) {
  return (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

// Arabic letters and signs, including the presentation forms that LCD codes read back as.
// The Arabic-Indic digits are excluded: a number reads left to right even in Arabic text.
bool IsArabicRunStart(char32_t c) {
  if (IsArabicIndicDigit(c)) return false;
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFC);
}

struct LevelRun {
  size_t start;
  size_t end;
  int level;
};

// Lays the text out in a left-to-right paragraph: its runs of one embedding level are put
// into visual order, and a run whose first character after leading blanks passes
// `reverses` has its characters reversed (blanks included). False when the bidirectional
// algorithm fails.
bool VisualOrder(const std::u32string& text, bool (*reverses)(char32_t), std::u32string& out) {
  out.clear();
  if (text.empty()) return true;
  if (text.size() > static_cast<size_t>(INT_MAX)) return false;
  const auto length = static_cast<FriBidiStrIndex>(text.size());

  std::vector<FriBidiChar> chars(text.begin(), text.end());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  fribidi_get_bidi_types(chars.data(), length, types.data());
  fribidi_get_bracket_types(chars.data(), length, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_LTR;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                          levels.data()) == 0) {
    return false;
  }

  std::vector<LevelRun> runs;
  for (size_t i = 0; i < text.size(); ++i) {
    if (runs.empty() || runs.back().level != levels[i]) {
      runs.push_back({i, i + 1, levels[i]});
    } else {
      runs.back().end = i + 1;
    }
  }

  // Reorder the runs: from the highest level down to the lowest odd level, reverse every
  // stretch of runs at that level or above.
  int highest = 0;
  int lowestOdd = INT_MAX;
  for (const LevelRun& run : runs) {
    highest = std::max(highest, run.level);
    if (run.level % 2 == 1) lowestOdd = std::min(lowestOdd, run.level);
  }
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // With only even levels, going down to 1 turns every reversed stretch back again.
  if (lowestOdd == INT_MAX) lowestOdd = 1;
  for (int level = highest; level >= lowestOdd; --level) {
    size_t i = 0;
    while (i < order.size()) {
      if (runs[order[i]].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && runs[order[j]].level >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }

  out.reserve(text.size());
  for (size_t index : order) {
    std::u32string segment = text.substr(runs[index].start, runs[index].end - runs[index].start);
    const size_t first = segment.find_first_not_of(kSpace);
    if (first != std::u32string::npos && reverses(segment[first])) {
      std::reverse(segment.begin(), segment.end());
    }
    out += segment;
  }
  return true;
}

std::u32string ArabicVisual(const std::u32string& text) {
  std::u32string out;
  if (!VisualOrder(text, IsArabicRunStart, out)) out.clear();
  return out;
}

// ---- Arabic LCD codes ------------------------------------------------------------------

enum Column { kIsolated, kInitial, kMedial, kFinal };

struct ArabicGlyphs {
  char16_t letter;
  std::uint8_t codes[4];  // isolated, initial, medial, final; 0: none
  // The letter's isolated presentation form (0: none). The final form follows it; letters
  // that join on both sides have their initial and medial forms after that, the others
  // use the isolated form for those places.
  char16_t isolatedForm;
  bool joinsBothSides;
};

constexpr ArabicGlyphs kArabicGlyphs[] = {
    {0x0621, {157, 0, 0, 0}, 0xFE80, false},        // hamza
    {0x0623, {243, 243, 0, 0}, 0xFE83, false},      // alef with hamza above
    {0x0624, {247, 247, 0, 0}, 0xFE85, false},      // waw with hamza above
    {0x0625, {245, 245, 0, 0}, 0xFE87, false},      // alef with hamza below
    {0x0626, {149, 182, 204, 226}, 0xFE89, true},   // yeh with hamza above
    {0x0627, {150, 150, 150, 227}, 0xFE8D, false},  // alef
    {0x0628, {128, 161, 183, 205}, 0xFE8F, true},   // beh
    {0x0629, {159, 0, 0, 235}, 0xFE93, false},      // teh marbuta
    {0x062A, {129, 162, 184, 206}, 0xFE95, true},   // teh
    {0x062B, {130, 163, 185, 207}, 0xFE99, true},   // theh
    {0x062C, {131, 164, 186, 208}, 0xFE9D, true},   // jeem
    {0x062D, {132, 165, 187, 209}, 0xFEA1, true},   // hah
    {0x062E, {133, 166, 188, 210}, 0xFEA5, true},   // khah
    {0x062F, {151, 151, 151, 228}, 0xFEA9, false},  // dal
    {0x0630, {152, 152, 152, 229}, 0xFEAB, false},  // thal
    {0x0631, {153, 153, 153, 230}, 0xFEAD, false},  // reh
    {0x0632, {154, 154, 154, 231}, 0xFEAF, false},  // zain
    {0x0633, {134, 167, 189, 211}, 0xFEB1, true},   // seen
    {0x0634, {135, 168, 190, 212}, 0xFEB5, true},   // sheen
    {0x0635, {136, 169, 191, 213}, 0xFEB9, true},   // sad
    {0x0636, {137, 170, 192, 214}, 0xFEBD, true},   // dad
    {0x0637, {138, 171, 193, 215}, 0xFEC1, true},   // tah
    {0x0638, {139, 172, 194, 216}, 0xFEC5, true},   // zah
    {0x0639, {140, 173, 195, 217}, 0xFEC9, true},   // ain
    {0x063A, {141, 174, 196, 218}, 0xFECD, true},   // ghain
    {0x0641, {142, 175, 197, 219}, 0xFED1, true},   // feh
    {0x0642, {143, 176, 198, 220}, 0xFED5, true},   // qaf
    {0x0643, {144, 177, 199, 221}, 0xFED9, true},   // kaf
    {0x0644, {145, 178, 200, 222}, 0xFEDD, true},   // lam
    {0x0645, {146, 179, 201, 223}, 0xFEE1, true},   // meem
    {0x0646, {147, 180, 202, 224}, 0xFEE5, true},   // noon
    {0x0647, {155, 155, 155, 232}, 0xFEE9, true},   // heh
    {0x0648, {156, 156, 156, 233}, 0xFEED, false},  // waw
    {0x0649, {160, 0, 0, 236}, 0xFEEF, false},      // alef maksura
    {0x064A, {148, 181, 203, 225}, 0xFEF1, true},   // yeh
    {0xFEFB, {158, 0, 0, 234}, 0, false},           // lam with alef, isolated
    {0xFEFC, {0, 0, 0, 234}, 0, false},             // lam with alef, final
    {0xFE84, {0, 0, 244, 244}, 0, false},           // alef with hamza above, final
    {0xFE86, {0, 0, 248, 248}, 0, false},           // waw with hamza above, final
    {0xFE88, {0, 0, 246, 246}, 0, false},           // alef with hamza below, final
};

// The presentation form of a letter for one place in the word (0: none).
char32_t PresentationForm(const ArabicGlyphs& glyphs, Column column) {
  if (glyphs.isolatedForm == 0) return 0;
  switch (column) {
    case kIsolated:
      return glyphs.isolatedForm;
    case kFinal:
      return glyphs.isolatedForm + 1;
    case kInitial:
      return glyphs.joinsBothSides ? glyphs.isolatedForm + 2 : glyphs.isolatedForm;
    case kMedial:
      return glyphs.joinsBothSides ? glyphs.isolatedForm + 3 : glyphs.isolatedForm;
  }
  return 0;
}

// Characters with one code wherever they stand (0: none).
std::uint8_t PlaceIndependentCode(char32_t ch) {
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  if (ch >= 0x0660 && ch <= 0x0669) return static_cast<std::uint8_t>('0' + (ch - 0x0660));
  switch (ch) {
    case 0x00B0: return 242;  // degree sign
    case 0x060C: return 237;  // Arabic comma
    case 0x060D: return 238;  // Arabic date separator
    case 0x061B: return 239;  // Arabic semicolon
    case 0x061E: return 240;  // Arabic triple dot punctuation mark
    case 0x061F: return 241;  // Arabic question mark
    default: return 0;
  }
}

constexpr std::array<char16_t, 256> BuildLcdCharacters() {
  std::array<char16_t, 256> table{};
  std::array<bool, 256> taken{};
  for (int code = 0; code < 256; ++code) table[code] = static_cast<char16_t>(code);
  for (const ArabicGlyphs& glyphs : kArabicGlyphs) {
    for (std::uint8_t code : glyphs.codes) {
      // The first letter listed for a code wins: 234 reads back as the isolated
      // lam-alef ligature, like 158.
      if (code != 0 && !taken[code]) {
        table[code] = glyphs.letter;
        taken[code] = true;
      }
    }
  }
  table[237] = 0x060C;
  table[238] = 0x060D;
  table[239] = 0x061B;
  table[240] = 0x061E;
  table[241] = 0x061F;
  table[242] = 0x00B0;
  return table;
}

constexpr std::array<char16_t, 256> kLcdCharacters = BuildLcdCharacters();

// ---- Code page 1255 labels -------------------------------------------------------------

bool IsCp1255HebrewLetter(unsigned char c) { return c >= 224 && c <= 250; }

bool IsLeftToRightRunChar(unsigned char c) {
  return c == '(' || c == ')' || (c >= '0' && c <= '9') || (c >= 65 && c <= 122);
}

std::string TrimSpaces(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

// Reverses, in place, each run of characters that pass `inRun`. A blank inside a started
// run continues it when the first non-blank character after it passes `inRun`; the look
// ahead goes no further than the last-but-one character.
void ReverseRuns(std::string& s, bool (*inRun)(unsigned char)) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto blankContinues = [&](size_t blank) {
    if (s.size() < 2) return false;
    for (size_t j = blank + 1; j <= s.size() - 2; ++j) {
      if (at(j) != ' ') return inRun(at(j));
    }
    return false;
  };
  size_t i = 0;
  while (i < s.size()) {
    if (!inRun(at(i))) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < s.size() && (inRun(at(end)) || (at(end) == ' ' && blankContinues(end)))) {
      ++end;
    }
    std::reverse(s.begin() + static_cast<std::ptrdiff_t>(i),
                 s.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
}

bool IsPunctuationToMove(char32_t c) { return c == U'!' || c == U'.' || c == U'?'; }

}  // namespace

std::string HebrewToVisualOrder(std::string_view text) {
  try {
    std::u32string out;
    if (!VisualOrder(ToCodePoints(text), IsHebrewLetter, out)) return {};
    return ToUtf8(out);
  } catch (const std::exception&) {
    return {};
  }
}

std::string ArabicToVisualOrder(std::string_view text) {
  try {
    return ToUtf8(ArabicVisual(ToCodePoints(text)));
  } catch (const std::exception&) {
    return {};
  }
}

std::string MoveRtlPunctuation(std::string_view text) {
  try {
    const std::u32string input = ToCodePoints(text);
    const bool hasNonAscii =
        std::any_of(input.begin(), input.end(), [](char32_t c) { return c > 0x80; });
    const bool hasPunctuation = input.find_first_of(U",.?!") != std::u32string::npos;
    if (!hasNonAscii || !hasPunctuation || input == U"???" || input == U"?" ||
        input.find(U"??") != std::u32string::npos || input.find(U'%') != std::u32string::npos) {
      return std::string(text);
    }

    std::u32string copy = input;
    for (size_t p = 0; p < input.size(); ++p) {
      const char32_t c = input[p];
      const char32_t n = p + 1 < input.size() ? input[p + 1] : 0;
      if ((c == U',' || c == U':') && n == kSpace) {
        std::swap(copy[p], copy[p + 1]);
      } else if (IsPunctuationToMove(c) && p > 0) {
        const char32_t moved = copy[p];
        copy.erase(p, 1);
        size_t insertAt = 0;
        for (size_t q = p - 1; q >= 1; --q) {
          if (copy[q] == kSpace) {
            insertAt = q + 1;
            break;
          }
        }
        copy.insert(insertAt, 1, moved);
      }
    }
    return ToUtf8(copy);
  } catch (const std::exception&) {
    return std::string(text);
  }
}

std::uint8_t ArabicCharToLcdCode(char32_t ch, ArabicLetterPosition position) {
  if (const std::uint8_t code = PlaceIndependentCode(ch); code != 0 || ch == 0) return code;
  const auto column = static_cast<Column>(position);
  for (const ArabicGlyphs& glyphs : kArabicGlyphs) {
    const std::uint8_t code = glyphs.codes[column];
    if (code == 0) continue;
    if (ch == glyphs.letter || ch == PresentationForm(glyphs, column)) return code;
  }
  return 0;
}

LcdBytes ArabicTextToLcdString(std::string_view text) {
  const std::u32string visual = ArabicVisual(ToCodePoints(text));
  LcdBytes out;
  size_t i = 0;
  while (i < visual.size()) {
    if (visual[i] == kSpace) {
      ++i;
      continue;
    }
    size_t end = visual.find(kSpace, i);
    if (end == std::u32string::npos) end = visual.size();
    if (!out.empty()) out.push_back(' ');
    for (size_t k = i; k < end; ++k) {
      ArabicLetterPosition position = ArabicLetterPosition::Medial;
      if (end - i == 1) {
        position = ArabicLetterPosition::Isolated;
      } else if (k == i) {
        position = ArabicLetterPosition::Final;  // the visual word is the logical one reversed
      } else if (k == end - 1) {
        position = ArabicLetterPosition::Initial;
      }
      out.push_back(ArabicCharToLcdCode(visual[k], position));
    }
    i = end;
  }
  return out;
}

std::int32_t ArabicTextToLcdBytes(std::string_view text, std::span<std::uint8_t> buf) {
  try {
    LcdBytes codes = ArabicTextToLcdString(text);
    codes.resize(buf.size(), ' ');
    std::copy(codes.begin(), codes.end(), buf.begin());
    return 0;
  } catch (const std::exception&) {
    return kArabicLcdConversionFailed;
  }
}

char16_t ArabicLcdByteToChar(std::uint8_t code) { return kLcdCharacters[code]; }

std::string ArabicLcdBytesToText(std::span<const std::uint8_t> bytes) {
  try {
    std::u32string chars;
    chars.reserve(bytes.size());
    for (std::uint8_t code : bytes) chars += ArabicLcdByteToChar(code);
    return ToUtf8(ArabicVisual(chars));
  } catch (const std::exception&) {
    return {};
  }
}

AnsiString ReverseHebrewRuns(const AnsiString& label) {
  std::string trimmed = TrimSpaces(label.view());
  try {
    std::string result = trimmed;
    ReverseRuns(result, IsCp1255HebrewLetter);
    return AnsiString(std::move(result));
  } catch (const std::exception&) {
    return AnsiString(std::move(trimmed));
  }
}

AnsiString ReverseRightToLeftLabel(const AnsiString& label) {
  constexpr size_t kMostBlanksAdded = 92;
  const std::string_view view = label.view();
  const size_t lastNonBlank = view.find_last_not_of(' ');
  const size_t width = lastNonBlank == std::string_view::npos ? 0 : lastNonBlank + 1;
  std::string trimmed = TrimSpaces(view);
  const auto padded = [&](std::string s) {
    if (s.size() < width) s.append(std::min(width - s.size(), kMostBlanksAdded), ' ');
    return AnsiString(std::move(s));
  };
  try {
    std::string result(trimmed.rbegin(), trimmed.rend());
    ReverseRuns(result, IsLeftToRightRunChar);
    return padded(std::move(result));
  } catch (const std::exception&) {
    return padded(std::move(trimmed));
  }
}

}  // namespace foundation
