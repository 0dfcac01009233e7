// The readers of the edits' texts (addresses, numbers and times from settings files and
// panels): the first byte picks the reader and its set-up, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/edits/edit_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The empty input has to leave here: the next two lines read Data[0] and compute Size - 1, which
  // would wrap round for a Size of 0.
  if (Size == 0) return 0;
  const uint8_t pick = Data[0];
  const std::string text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const foundation::TFormatSettings fs;
  // The upper five bits give 0 to 31, folded to a caret of -1 to 12, so positions before the text
  // and past its end are tried too. The cases reuse these bits: a pick of 27 selects case 3 with
  // caret 2 and bit 8 set.
  const int caret = static_cast<int>(pick >> 3) % 14 - 1;
  switch (pick & 7) {
    case 0:
      if (const auto octets = controls::ReadIPText(text)) {
        // Read back, an address gives its own octets.
        if (controls::ReadIPText(controls::IPTextOf(*octets)) != octets) __builtin_trap();
      }
      break;
    case 1: {
      controls::TSpinReadSetup setup;
      setup.Decorations = {'+', '-'};
      setup.Limits = {-1e6L, 1e6L, false};
      const auto read = controls::ReadSpinText(text, setup, fs);
      if (read.Value < setup.Limits.Min || read.Value > setup.Limits.Max) __builtin_trap();
      // The shift binds before the mask, so this argument is 0 to 7. The next line must pass the
      // same one to undo the decoration; its reading is not compared with the first.
      const std::string shown = controls::SpinValueText(read.Value, pick >> 3 & 7, setup.Decorations, true, fs);
      controls::ReadSpinText(controls::SpinUndecoratedText(shown, pick >> 3 & 7, setup.Decorations, fs), setup, fs);
      break;
    }
    case 2:
      if (const auto time = controls::ReadTimeText(text, fs)) {
        if (time->Hour > 23 || time->Minute > 59 || time->Second > 59) __builtin_trap();
      }
      break;
    case 3: {
      const auto back = controls::TimeBackspace(text, caret, pick & 8 ? 1 : 0);
      if (back.Time.Hour > 23 || back.Time.Minute > 59 || back.Time.Second > 59) __builtin_trap();
      break;
    }
    case 4:
      // The first character is the key typed and the rest is the text it goes into, which may be
      // empty.
      if (!text.empty()) {
        const auto typed = controls::TypeTimeChar(text.substr(1), caret, text[0],
                                                  pick & 8 ? controls::TRzTimeDisplay::td12Hour
                                                           : controls::TRzTimeDisplay::td24Hour,
                                                  pick & 16, fs);
        // The hour limit is 23 for the 12-hour display as well.
        if (typed && typed->Time.Hour > 23) __builtin_trap();
      }
      break;
    case 5:
      if (const auto number = controls::ReadNumber(text, fs)) controls::FixedText(*number, pick >> 3, fs);
      break;
    case 6:
      if (!text.empty()) {
        controls::SpinAcceptsChar(text[0], text.substr(1), caret, pick >> 5, {false, true}, fs);
        controls::OctetAcceptsDigit(text.substr(1), caret, pick >> 5, text[0]);
        controls::OctetValueOnLeave(text, 7);
      }
      break;
    default:
      // Nothing is compared here; only a crash or a sanitizer report can fail this case.
      controls::ReadNumber(text, fs);
      break;
  }
  return 0;
}
