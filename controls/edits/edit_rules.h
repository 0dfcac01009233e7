// The rules of the spin edits and the IP address edit, apart from their widgets: how a value
// is shown and read back, which characters a key may add, how the time edit steps and
// overwrites its fields and what the octets of an address accept. Plain C++ (no Qt), so the
// readers of outside texts (settings files, panels) are fuzzed in the core build.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/format_settings.h"

namespace controls {

// ---------------------------------------------------------------------------------------
// Numeric spin edit

// The limits of a spin edit. Min equal to Max means "no limits" unless CheckRange is set.
struct TSpinLimits {
  long double Min = 0.0L;
  long double Max = 100.0L;
  bool CheckRange = false;
};

// Value brought into [Min, Max] when Max differs from Min or CheckRange is set.
long double WithinLimits(long double Value, const TSpinLimits& Limits);

// The decorations shown while the edit does not have the focus: a character before positive
// values and one shown alone instead of zero (0: none).
struct TSpinDecorations {
  char AddSpecialChar = 0;
  char ReplaceZeroBy = 0;
};

// Fixed-point text of Value with 18 significant digits and Decimals decimals (the decimal
// separator of Fs); values of more than 18 integer digits come in scientific notation.
std::string FixedText(long double Value, int Decimals, const foundation::TFormatSettings& Fs);
// General notation with up to 15 significant digits ("1.5", "-100").
std::string GeneralText(long double Value, const foundation::TFormatSettings& Fs);
// Reads a number: optional blanks, sign, digits with the decimal separator of Fs and an
// optional exponent. Nothing for any other text or a value out of range.
std::optional<long double> ReadNumber(std::string_view Text, const foundation::TFormatSettings& Fs);

// The text of a value (Value already within the limits): decorated when Decorate is set.
std::string SpinValueText(long double Value, int Decimals, const TSpinDecorations& Decorations, bool Decorate,
                          const foundation::TFormatSettings& Fs);

// The text with the decorations taken away, as on entering the edit: the zero character
// becomes 0 with Decimals decimals, a leading special character goes.
std::string SpinUndecoratedText(const std::string& Text, int Decimals, const TSpinDecorations& Decorations,
                                const foundation::TFormatSettings& Fs);

// What reading the text of a numeric edit gives.
struct TSpinReadSetup {
  TSpinLimits Limits;
  TSpinDecorations Decorations;
  bool AllowBlank = false;
  long double BlankValue = 0.0L;
};
struct TSpinRead {
  long double Value = 0.0L;
  std::optional<std::string> NewText;  // the text the edit takes instead (an empty text)
};
TSpinRead ReadSpinText(const std::string& Text, const TSpinReadSetup& Setup, const foundation::TFormatSettings& Fs);

// Whether a typed character goes into a numeric edit. Text, SelStart and SelLength are the
// edit's before the key; Ch is the character (control characters below 32).
struct TSpinCharSetup {
  bool IntegersOnly = true;
  bool AllowKeyEdit = false;
};
bool SpinAcceptsChar(char Ch, const std::string& Text, int SelStart, int SelLength, const TSpinCharSetup& Setup,
                     const foundation::TFormatSettings& Fs);

// The maximum text length after a key release: the longer of the integer texts of Min and
// Max when IntegersOnly, else 0 (unlimited).
int SpinMaxLength(const TSpinLimits& Limits, bool IntegersOnly);

// The integer nearest to Value, halves to even, saturated to the 32-bit range.
int32_t RoundHalfEven(long double Value);

// ---------------------------------------------------------------------------------------
// Time spin edit

enum class TRzTimeDisplay { td24Hour, td12Hour };

struct TTimeFields {
  int Hour = 12;  // 0 to 23
  int Minute = 0;
  int Second = 0;
  bool operator==(const TTimeFields&) const = default;
};

// True when a long time format shows no AM/PM (a 24-hour clock).
bool TimeFormatIs24Hour(std::string_view LongTimeFormat);

// "hh:mm[:ss]" for 24 hours, "hh:mm[:ss] AM" for 12 hours, with the time separator of Fs.
std::string TimeText(const TTimeFields& Time, TRzTimeDisplay Display, bool ShowSeconds,
                     const foundation::TFormatSettings& Fs);
// The fields of a time text in the format of Fs (an AM/PM after it is read); nothing when
// the text does not read as a time of day.
std::optional<TTimeFields> ReadTimeText(std::string_view Text, const foundation::TFormatSettings& Fs);
// The time part of a date-time value (days since 1899-12-30) and back.
TTimeFields TimeFieldsOf(double Value);
double TimeValueOf(const TTimeFields& Time);

// AM/PM: an hour below 12 gains 12, any other loses 12.
int ToggleAmPm(int Hour);

// One step of the field under Caret, wrapping within its range; the field's selection after
// the step (SelLength 0 when the caret stood on no field).
struct TTimeStep {
  TTimeFields Time;
  int SelStart = 0;
  int SelLength = 0;
};
TTimeStep StepTimeField(const TTimeFields& Time, int Caret, bool Up, TRzTimeDisplay Display, bool ShowSeconds);

// A character typed at Caret overwrites the digit after it; nothing when the text no longer
// reads as a time (the edit beeps). NewCaret is where the caret moves.
struct TTimeTyped {
  TTimeFields Time;
  int NewCaret = 0;
};
std::optional<TTimeTyped> TypeTimeChar(const std::string& Text, int Caret, char Ch, TRzTimeDisplay Display,
                                       bool ShowSeconds, const foundation::TFormatSettings& Fs);

// Backspace on a time text with the selection [SelStart, SelStart + SelLength): the taken
// digits become 0 and the time is read back. Nothing happens when there is nothing to take.
struct TTimeBackspace {
  bool Changed = false;  // the time was set
  TTimeFields Time;
  int NewCaret = 0;
};
TTimeBackspace TimeBackspace(const std::string& Text, int SelStart, int SelLength);

// ---------------------------------------------------------------------------------------
// IP address edit

using TIPOctets = std::array<uint8_t, 4>;  // IP1 first

// IP1 in the lowest byte: the in-memory form of an address in network byte order.
uint32_t IPLongOf(const TIPOctets& Octets);
TIPOctets OctetsOfIPLong(uint32_t IPLong);
// "a.b.c.d", IP1 first.
std::string IPTextOf(const TIPOctets& Octets);
// The address a text gives: its parts, split at full stops or commas, must each be a decimal
// integer, and the joined text an address the socket library's conversion accepts. Nothing
// otherwise.
std::optional<TIPOctets> ReadIPText(std::string_view Text);

// Whether a digit typed into an octet keeps it at most 255 (the selection replaced).
bool OctetAcceptsDigit(const std::string& Text, int SelStart, int SelLength, char Digit);
// The value of an octet's text when it is left: a text that does not read counts as 0; one
// above 255 (a paste) keeps Previous.
uint8_t OctetValueOnLeave(const std::string& Text, uint8_t Previous);
// The decimal value of an octet's text, or -1 when it is not made of 1 to 3 digits.
int OctetTextValue(const std::string& Text);

}  // namespace controls
