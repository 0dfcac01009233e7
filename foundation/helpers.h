// Small routines used all over the program: freeing and clearing a reference, bit tests,
// hexadecimal and nibble conversions, trimming blanks, zero-padded numbers, code-page conversions, dotted
// IPv4 texts, telephone digit codes, quoted-list splitting, pseudo-record map lines,
// keypad language-name codes, label sort keys, and the process-wide CommonSemaphore.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/ansi_text.h"

namespace foundation {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// Writes a line to the debugging output (standard error).
void DebugOutput(const std::string& text);

// Clears the reference first, then frees the object; an error raised by its destructor is
// swallowed and "FreeAndNilEx Exception" goes to the debugging output.
template <class T>
void FreeAndNilEx(std::unique_ptr<T>& ref) noexcept {
  T* object = ref.release();
  if (!object) return;
  try {
    delete object;
  } catch (...) {
    DebugOutput("FreeAndNilEx Exception");
  }
}

// Bit n mod 32.
bool IsBitSet(uint32_t value, uint32_t n);
uint32_t SetBit(uint32_t value, uint32_t n);
uint32_t ClearBit(uint32_t value, uint32_t n);
// Bit n mod 32 of a byte; nothing when n mod 32 is 8 or more.
void SetByteBit(uint8_t& value, uint32_t n, bool flag);
// Bit n itself; n above 31 changes nothing (reads false).
void SetModuleBit(uint32_t& value, uint32_t n);
void ClearModuleBit(uint32_t& value, uint32_t n);
bool IsModuleBitSet(uint32_t value, uint32_t n);
bool IsModuleBitClear(uint32_t value, uint32_t n);
// 2^n for n from 0 to 31.
uint32_t SetBitByPower(uint32_t value, int n);
uint32_t ClearBitByPower(uint32_t value, int n);
bool IsBitSetByPower(uint32_t value, int n);

inline uint8_t HiNibble(uint8_t b) { return b >> 4; }
inline uint8_t HighNibbleOf(uint8_t b) { return b >> 4; }
inline uint8_t LoNibble(uint8_t b) { return b & 15; }
inline uint8_t LowNibbleOf(uint8_t b) { return b & 15; }

// The folder with a '/' at its end.
std::string WithDelimiter(std::string folder);

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

// s without the blanks and control characters (bytes up to 32) at either end.
std::string_view TrimBlanks(std::string_view s);

// Two digits: high and low nibble; one digit: its value (flag 1: the high nibble);
// three or more: the sum of the digit values mod 256. Non-digits add nothing.
uint8_t HexToByte(const AnsiString& text, uint8_t flag);
uint8_t HexTextToByte(const AnsiString& text);
// Character k (from 1) weighted 16^(4-k): "FF" gives 65280.
uint16_t HexTextToWord(const AnsiString& text);
int32_t IntPow(int32_t base, int32_t exponent);
// The last n characters of twenty "0" followed by the decimal value.
std::string IntToStrZeroPadded(int32_t value, int n);
std::string ZeroPadNumber(int32_t value, int n);

// 8-bit text of a Windows code page to UTF-8 and back ('?' for what the code page lacks).
std::string AnsiToUnicodeCP(const AnsiString& text, uint16_t codePage);
AnsiString UnicodeToAnsiCP(const std::string& utf8, uint16_t codePage);

// Dotted IPv4 text to four bytes: spaces removed, each part's low 8 bits, 0 for a part
// that is no number; missing parts give 0.
void IPTextToBytes(const std::string& text, uint8_t& b1, uint8_t& b2, uint8_t& b3, uint8_t& b4);

// Telephone number characters to the digit codes panels store, and back. A character or
// code outside the table raises Exception with the routine's name as message.
uint8_t ConvertSpecialphoneNumberKeyToByte(char c);
uint8_t ConvertSpecialphoneNumberKeyToByteForWQ1550(char c);
uint8_t NewConvertSpecialphoneNumberKeyToByte(char c);
std::string NewConvertByteToSpecialphoneNumberKey(uint8_t code);

// Month 1..12; February takes 29 days in years divisible by 4 and not by 100; there is
// no lower bound on the day. The first form uses the current year.
bool IsValidDayOfMonth(int day, int month);
bool IsValidDayOfMonth(int day, int month, int year);

// Splits at `separator` outside double quotes; a ":" ends the reading and drops the
// piece being collected. The list is cleared first.
void SplitQuotedText(std::vector<std::string>& list, const std::string& text, char separator);

struct TPseudoRecordLine {
  uint8_t ByteCount = 0;
  uint8_t Stride = 0;
  int32_t StartAddress = 0;
  uint8_t BitsUsed = 0;
  uint16_t RecordType = 0;
  uint16_t FirstIndex = 0;
  uint16_t LastIndex = 0;
  uint16_t GroupId = 0;
};
// Fixed columns after the first "="; E_FAIL (line unchanged) when the text is too short.
HRESULT ParsePseudoRecordLine(const std::string& text, TPseudoRecordLine& line);

// A code of a keypad's language-name memory to a character byte (a space when unknown).
uint8_t KeypadCodeToChar(uint8_t code, bool alternate = false);

AnsiString RepeatString(const AnsiString& text, int count);
// "Zone 5" gives "Zone 0005": a trailing number padded to four digits for sorting.
AnsiString PadTrailingNumber(const AnsiString& text);

// A value handed to VariantToByteArray.
using TVariant = std::variant<std::monostate, bool, uint8_t, std::vector<uint8_t>>;
// A byte array gives its bytes (S_OK); a Boolean one byte, 255 or 0, with E_FAIL; anything
// else nothing with E_FAIL.
HRESULT VariantToByteArray(const TVariant& value, std::vector<uint8_t>& bytes);

// A counting semaphore with one permit that hands work to the main thread one at a time.
class TCommonSemaphore {
 public:
  // True when taken within timeoutMs (0xFFFFFFFF waits as long as needed).
  bool Acquire(uint32_t timeoutMs);
  void Release();

 private:
  std::counting_semaphore<2147483647> semaphore_{1};
};

extern TCommonSemaphore CommonSemaphore;

}  // namespace foundation
