// The receiver's small shared routines: panel and module models by product id, firmware
// tests, text forms of account numbers, serial numbers and MAC addresses, text-to-byte
// conversions, the translated texts of the receiver's enumerations, the event-code text by
// format, the backup result text and a few stream helpers.
//
// Texts are UTF-8 unless the routine says 8-bit (foundation::AnsiString, the ANSI code
// page). Translated texts come from the language manager by text id, with the English
// wording as the fallback. A stream given as null gives the empty text; the text forms read
// a stream from its first byte and leave its position where it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/records/receiver_types.h"
#include "foundation/ansi_text.h"
#include "foundation/streams.h"
#include "platform/guid.h"

namespace receiver {

// A decimal number with an optional sign and nothing else; false for any other text or a
// value outside 32 bits.
bool TryParseDecimal(std::string_view text, int32_t& value);

// ---- Panels and modules by product id -------------------------------------------------

// The model name of a panel product id ("VU46", "WQ_1510", ...); any other id leaves the
// text empty.
void ProductIdToModelName(uint16_t ProductId, std::string& Name);
// The product id of a panel name held in the stream as 8-bit text (trimmed, letter case
// ignored); 0 for any other name. Not every model name reads back: "VU46", "OLA45" and
// "WQ1550" give 0, and id 48, named "WQ_1510", is read from "WQ1510".
uint16_t PanelNameToProductID(foundation::TStream* Stream);
// The product id of a module name held in the stream (the same text handling); 0 for any
// other name.
uint16_t ModuleNameToProductID(foundation::TStream* Stream);
// Whether the stream names a module the receiver's settings list (not GSM903 or MDX896).
bool IsSupportedModuleName(foundation::TStream* Stream);

// Firmware tests that select newer event and status layouts; false for any product id
// the test is not made for.
bool IsPanelVersionAbove415(uint16_t ProductId, uint16_t Version, uint16_t Revision);
bool IsPanelVersionAbove4144(uint16_t ProductId, uint16_t Version, uint16_t Revision,
                             uint16_t Build);
bool IsPanelVersionBelow4144(uint16_t ProductId, uint16_t Version, uint16_t Revision);
bool IsPanelVersionAbove517(uint16_t ProductId, uint16_t Version, uint16_t Revision);
bool IsPanelVersionAbove5(uint16_t ProductId, uint16_t Version);

// ---- Text forms of byte data ----------------------------------------------------------

// AccountNoStreamToStr (account_text.h) for the first Count bytes only (fewer when the
// stream is shorter).
std::string AccountNoBytesToStr(foundation::TStream* Stream, int Count);
// The first 8 hexadecimal digits of the stream's bytes; "N/A" when that text is empty or
// "00000000".
std::string SerialNoStreamToStr(foundation::TStream* Stream);
// The bytes as two-digit upper-case hexadecimal numbers joined by ":".
std::string MACAddressStreamToStr(foundation::TStream* Stream);
// The whole content as 8-bit text.
foundation::AnsiString StreamToAnsiText(foundation::TStream* Stream);
// At least four upper-case hexadecimal digits (a negative number as its 32 bits).
std::string IntToHex4(int32_t Number);
// The last Count characters of twenty "0" followed by the decimal number.
std::string IntToZeroPaddedStr(int32_t Number, int Count);

// ---- Text to bytes -----------------------------------------------------------------------

// Fills Buffer[0..HighestIndex] from a dotted text: each byte takes the decimal value of
// the next part up to a "."; once no "." is left, the remaining part fills every further
// byte ("10.1" gives 10, 1, 1, 1). A part that is not a number gives 0; a value above 255
// keeps its low 8 bits. The text is trimmed; an empty text leaves zeros.
void StrToIPBytes(std::string_view Text, uint8_t* Buffer, int HighestIndex);
// Zero-fills Count bytes, then copies the first characters of the text (at most Count),
// each as the low byte of its character code.
void StrToByteArray(std::string_view Text, int Count, uint8_t* Buffer);
// A two-character text: first digit times 16 plus the second; any other length: the sum of
// its digits' values. Characters that are not hexadecimal digits count 0. One byte.
uint8_t HexDigitsToByte(std::string_view Text);
// The address of exactly six bytes, and true; any other length gives zeros and false.
bool ByteArrayToMACAddress(std::span<const uint8_t> Bytes, TMACAddress& Result);

// ---- Texts of enumerations (translated) ---------------------------------------------------

// "Non-reporting" for module property 1, else the status's text.
std::string AccountStatusText(uint8_t ModuleProperty, uint8_t Status);
// The text of a reporting status (the driver's TEventStatus byte); "Unknown" for any other.
std::string EventStatusText(uint8_t Status);
// The empty text for a value that is not a group.
std::string OperatorGroupText(uint8_t Group);
// The empty text for a value that is not a unit.
std::string TimeUnitText(uint8_t Unit);
// The unit whose translated name equals the text; tuSecond when none does.
TTimeUnit TextToTimeUnit(const std::string& Text);
// "Invalid events archive" for the archive codes, else "Unknown error" and the code as
// eight hexadecimal digits; 8-bit text.
foundation::AnsiString BackupErrorText(int32_t ResultCode);
// Format 0: ContactIdEventText; format 1: SiaEventText (event_code_texts.h); any other
// format gives the empty text.
void EventCodeText(const std::string& Qualifier, const std::string& Code, bool Video,
                   std::string& Result, int Format);

// ---- Stream helpers (at the stream's position; true when every byte was transferred) ------

bool WriteWordToStream(foundation::TStream* Stream, uint16_t Value);  // little-endian
bool ReadWordFromStream(foundation::TStream* Stream, uint16_t& Value);
bool WriteGUIDToStream(foundation::TStream* Stream, const platform::Guid& Value);
bool ReadGUIDFromStream(foundation::TStream* Stream, platform::Guid& Value);
// A 4-byte character count, then that many UTF-16 characters. False, with the stream back
// where it was, when the count is 0 or not that many bytes follow.
bool ReadWideStringFromStream(foundation::TStream* Stream, std::string& Result);
// The same layout for any text; a count of 0 reads as the empty text.
bool WriteStringToStream(foundation::TStream* Stream, const std::string& Text);
bool ReadStringFromStream(foundation::TStream* Stream, std::string& Result);

}  // namespace receiver
