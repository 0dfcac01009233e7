// Readable descriptions of the Contact ID and SIA event codes that panels report, from two
// fixed tables (code, English description, text id); the language manager translates each
// by its text id.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace receiver {

struct TContactIdText {
  uint16_t Code;
  int32_t TextId;
  const char* Text;  // English, UTF-8
};

struct TSiaText {
  char Code[3];
  int32_t TextId;
  const char* Text;
};

// The whole tables, sorted by code.
std::span<const TContactIdText> ContactIdTexts();
std::span<const TSiaText> SiaTexts();

// With the video flag: "Alarm with Video Verification". Otherwise the description of the
// code when qualifier and code are both numbers and the code is in the table, followed by a
// blank and "Restore" for qualifier 3; "N/A" when not found.
void ContactIdEventText(const std::string& Qualifier, const std::string& Code, bool Video,
                        std::string& Result);
// The description of the trimmed, upper-cased two-letter code; "N/A" when not found.
void SiaEventText(const std::string& Code, std::string& Result);

}  // namespace receiver
