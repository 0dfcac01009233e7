/*
 * Stateless lookups and arithmetic: a rule table indexed by player state, conversion both ways
 * between bar position and clip time, and device codes turned into messages.
 */
#include "receiver/video_player/player_states.h"

#include <limits>

namespace receiver {

namespace {

// Indexed by the numeric value of TFFPlayerState, so the rows must keep that enum's order.
constexpr TPlayerStateRule kStateRules[] = {
    {"Play", true, false},  {"Pause", false, false}, {"Resume", false, false},
    {"Step", false, false}, {"Stop", false, true},   {"End", false, true},
};

}  // namespace

const TPlayerStateRule& PlayerStateRule(TFFPlayerState State) {
  const int index = static_cast<int>(State);
  // A value outside 0 to 5 falls back to row 4, Stop.
  return kStateRules[index >= 0 && index < 6 ? index : 4];
}

std::string PlayerStateLogLine(TFFPlayerState State, TVideoPlayerMode Mode) {
  return std::string(PlayerStateRule(State).Name) + " " +
         (Mode == vpm_playrecordedvideo ? "video file" : "live streaming");
}

int ProgressForTime(int64_t TimeUs, int64_t DurationUs, int Maximum) {
  if (TimeUs < 0 || DurationUs <= 0 || Maximum <= 0) return 0;
  // Long double avoids integer overflow in the product; 2500000 of 10000000 with Maximum 1000
  // gives 250.
  const long double value = static_cast<long double>(Maximum) * TimeUs / DurationUs;
  if (value >= Maximum) return Maximum;
  return static_cast<int>(value);
}

int64_t TimeForProgress(int Position, int Maximum, int64_t DurationUs) {
  if (Maximum <= 0 || Position <= 0 || DurationUs <= 0) return 0;
  if (Position >= Maximum) return DurationUs;
  return static_cast<int64_t>(static_cast<long double>(DurationUs) * Position / Maximum);
}

std::string LiveStreamingErrorText(int32_t Code, const std::string& Text) {
  // Codes with the top bit set arrive as negative numbers; unsigned, they match the hex labels.
  switch (static_cast<uint32_t>(Code)) {
    case 0x80040000u:
      return "The m3u8 file format received is invalid.";
    case 0x80040001u:
      return "The host session expired or is invalid.";
    case 0x80040003u:
      return "Access denied. VOD is disabled by account's system master.";
    case 0x80040005u:
      return "An internal error occured. Please try again.";
    default:
      return Text;
  }
}

}  // namespace receiver
