/*
 * Puts a display record into its reset state before a caller fills it, and looks up the word of a
 * kind code in a constant table; the two functions share no state.
 */
#include "comm/events/panel_event_record.h"

#include <array>

#include "platform/guid.h"

namespace comm {

void InitPanelEventRecord(TEventRec& Rec) {
  Rec.ID = -1;
  Rec.DateTime = platform::Now();
  Rec.Name.clear();
  Rec.Type1.clear();
  Rec.Details1.clear();
  Rec.Type2.clear();
  Rec.Details2.clear();
  Rec.Type3.clear();
  Rec.Details3.clear();
  Rec.UserLabel.clear();
  Rec.FirstName.clear();
  Rec.LastName.clear();
  Rec.HighLightTime = 0;
  Rec.FlashTime = 0;
  Rec.EvFeature = -1;
  Rec.EvBuffered = false;
  Rec.EvSequence = -1;
  Rec.EvBufSequence = -1;
  Rec.EvGUID = platform::GuidToString(platform::Guid{});
  // A second clock read, so it can differ slightly from the DateTime set above.
  Rec.TimeOffset = platform::Now();
  Rec.Stream = nullptr;
}

namespace {

// Index = kind code; the views show these words untranslated.
constexpr std::array<const char*, 42> kKindWords = {
    "",  // 0: no kind
    "System", "Alarm", "Trouble", "Access", "Arming_Disarming",  // 1..5
    "Operator", "Home Automation", "Partition", "Zone", "User",  // 6..10
    "Door", "Module", "Serial", "Keyswitch", "Utility Key",  // 11..15
    "Card", "Output", "Macro", "Macro #", "Schedule",  // 16..20
    "Rilo Controller", "Rilo Switch", "Event", "Light", "Sprinkler",  // 21..25
    "Shutter", "Manual", "Timer", "PGM", "AUX",  // 26..30
    "Installer", "Remote", "Phone", "Level", "Temp.",  // 31..35
    "Time", "Dialer", "IP", "GPRS", "Voice",  // 36..40
    "Panic",  // 41
};

}  // namespace

std::string EventKindToText(int32_t Kind, bool AddColon) {
  // The range is checked before the cast, so a negative code cannot turn into a huge index. Code
  // 41 gives "Panic", 42 already the empty text.
  if (Kind < 1 || Kind >= static_cast<int32_t>(kKindWords.size())) return std::string();
  std::string word = kKindWords[static_cast<size_t>(Kind)];
  // Code 9 gives "Zone: "; an unknown code has returned above, so no lone colon appears.
  if (AddColon) word += ": ";
  return word;
}

}  // namespace comm
