// The video player window's rules that need no window: what each player state does to the
// buttons and the log, the arithmetic between the progress bar and the clip's time, and
// the texts of the live-streaming failures.
#pragma once

#include <cstdint>
#include <string>

#include "receiver/video_player/ff_player.h"

namespace receiver {

enum TVideoPlayerMode { vpm_playrecordedvideo = 0, vpm_startlivestreaming = 1 };

// What a state change does: the log line ("<state> video file" or "<state> live
// streaming"), and for Play the buttons of playing, for Stop and End the rewind (pause,
// back to the start) and the buttons of rest.
struct TPlayerStateRule {
  const char* Name;   // "Play", "Pause", "Resume", "Step", "Stop", "End"
  bool ShowsPlaying;  // Play off, Stop and Pause on
  bool Rewinds;       // pause, seek to 0, Play on, Stop, Pause and Record off
};
const TPlayerStateRule& PlayerStateRule(TFFPlayerState State);
std::string PlayerStateLogLine(TFFPlayerState State, TVideoPlayerMode Mode);

// The progress bar's value for a presentation time: Maximum × time / duration; 0 for a
// zero duration or a negative time.
int ProgressForTime(int64_t TimeUs, int64_t DurationUs, int Maximum);
// The time the bar's position seeks to: duration × position / maximum (0 when the maximum
// is not positive).
int64_t TimeForProgress(int Position, int Maximum, int64_t DurationUs);

// The message of a live-streaming failure: the known device codes have their own text,
// any other code shows the given one.
std::string LiveStreamingErrorText(int32_t Code, const std::string& Text);

}  // namespace receiver
