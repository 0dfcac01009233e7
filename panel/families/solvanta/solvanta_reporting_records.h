// Where the Solvanta panel keeps its phone numbers, reporting accounts and system options in
// its record store (record types 11, 12 and 14), shared by the units that read and write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "netmsg/published_properties.h"
#include "panel/data_stream_manager.h"
#include "panel/options/option_types.h"
#include "panel/options/record_items.h"

namespace panel::solvanta_reporting {

// Record type 11: phone number n is record n.
inline constexpr uint32_t kPhoneRecordType = 11;
inline constexpr uint32_t kPhoneDigitsGroup = 0;
inline constexpr uint32_t kPhoneDigitsLength = 16;
inline constexpr size_t kPhoneDigitCount = 32;
inline constexpr uint32_t kPhoneFormatGroup = 1;
inline constexpr uint32_t kPhoneLabelGroup = 2;
inline constexpr uint32_t kPhoneFlagsGroup = 3;
inline constexpr uint32_t kPhoneLengthGroup = 4;
// Numbers 1 to 4 are the dialer's (the only ones with a format), 5 to 37 the voice numbers,
// 38 to 69 the SMS numbers.
inline constexpr uint32_t kDialerPhoneCount = 4;
inline constexpr uint32_t kLastVoicePhoneNo = 37;

// The phone type of number No: the dialer's numbers, the voice numbers, the SMS numbers.
inline TPhoneType PhoneTypeOf(uint32_t No) {
  if (No <= kDialerPhoneCount) return ptCSTN;
  return No <= kLastVoicePhoneNo ? ptBDMQ : ptSMS;
}

// The code of digit Index (from 0) of a digits group: the high half of byte Index / 2 for an
// even index, the low half for an odd one.
inline uint8_t PhoneDigitCode(const TDynArray& DA, size_t Index) {
  return static_cast<uint8_t>(Index % 2 == 0 ? DA[Index / 2] >> 4 : DA[Index / 2] & 0x0F);
}

// Record type 12: telephone account n is record n, IP reporting account n record 32 + n.
inline constexpr uint32_t kAccountRecordType = 12;
inline constexpr uint32_t kIPAccountRecordOffset = 32;
inline constexpr uint32_t kAccountDigitsGroup = 0;
inline constexpr uint32_t kAccountDigitsLength = 4;
inline constexpr uint32_t kAccountLabelGroup = 1;
inline constexpr uint32_t kAccountFlagsGroup = 2;
// Only the first four accounts are read for their numbers when the accounts follow the
// phone numbers (and always for the IP accounts).
inline constexpr uint32_t kNumberedAccountCount = 4;

// Flag groups: bit 0 used, bit 1 active.
inline constexpr uint8_t kUsedBit = 0x01;
inline constexpr uint8_t kActiveBit = 0x02;

inline constexpr uint32_t kRecordLabelLength = 32;

// Record type 14, record 1: the system options.
inline constexpr uint32_t kSystemOptionsRecordType = 14;
inline constexpr uint32_t kSystemOptionsGroup = 0;
inline constexpr uint32_t kSystemOptionsLength = 13;
inline constexpr size_t kReportingOptions1Byte = 9;
inline constexpr uint8_t kSelectReportingAccountBit = 0x02;

// A label (UTF-8) as a 32-byte group: the low byte of each character, blank-padded; a longer
// label keeps its first 32 characters.
inline TDynArray PaddedLabel(const std::string& Label) {
  TDynArray da;
  TDataStreamManager::StringToDynArray(LabelBytes(netmsg::Utf8ToWide(Label)), da,
                                       static_cast<int32_t>(kRecordLabelLength));
  return da;
}

}  // namespace panel::solvanta_reporting
