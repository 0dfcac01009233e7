// The player window for the screenshots under Xvfb: a clip made in the given folder plays
// for a moment and pauses, so that a picture, the bar and the log show; the window stays
// until the program is ended.
//
//   hrvs_video_player_screen FOLDER
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/video_player/video_player_form.h"
#include "receiver/video_player/testing/test_clips.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hrvs_video_player_screen FOLDER\n");
    return 2;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string clip = std::string(argv[1]) + "/clip_360p.mp4";
  video_player_testing::TClipSpec spec;
  spec.Width = 640;
  spec.Height = 360;
  spec.Frames = 250;
  std::string error;
  if (!video_player_testing::MakeMp4Clip(clip, spec, &error)) {
    std::fprintf(stderr, "hrvs_video_player_screen: %s\n", error.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  forms::TfrmVideoPlayer window(nullptr);
  window.Init("1230", 17, nullptr, "", clip, receiver::vpm_playrecordedvideo);
  window.show();
  window.Play();
  QTimer::singleShot(2000, &window, [&window] { window.Pause(); });
  return app.exec();
}
