/*
 * Forwards FFmpeg log lines from the constructing thread to the notifier; the sink captures this,
 * so the destructor must remove it.
 */
#include "forms/video_player/video_logger.h"

namespace forms {

TVideoLogger::TVideoLogger(receiver::IPlayerLogNotifier& Notifier)
    : FNotifier(Notifier), mainFormThreadId(std::this_thread::get_id()) {
  receiver::SetFFmpegLogSink([this](const std::string& Line) {
    if (std::this_thread::get_id() == mainFormThreadId) FNotifier.NotifyLogObservers(this, Line);
  });
}

TVideoLogger::~TVideoLogger() { receiver::SetFFmpegLogSink(nullptr); }

}  // namespace forms
