// TfrmVideoPlayer: plays the recorded clip of a video-verification event or the live stream
// of its device, with a time-stamped log of what happened. One window is kept and reused
// (the data module's VideoPlayerInterface finds or makes it). The pictures come from the
// player engine's thread and are painted here; every player report is moved to this
// window's thread first.
#pragma once

#include <QImage>
#include <QTreeWidget>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/form_bases.h"
#include "platform/clock.h"
#include "receiver/datamodule/monitoring_window.h"
#include "receiver/video_player/ff_player.h"
#include "receiver/video_player/oq50p_gui.h"
#include "receiver/video_player/player_log.h"
#include "receiver/video_player/player_states.h"

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace forms {

// The black panel the pictures are painted on, scaled to fit with their aspect kept.
class TVideoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TVideoPanel(QWidget* Parent);
  void SetFrame(QImage Frame);
  void Clear();
  int FramesShown() const { return FFramesShown; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QImage FFrame;
  int FFramesShown = 0;
};

// One log entry.
struct THVXVideoLog {
  std::string FDescription;
  platform::DateTime FDateTime = 0;
};

class TfrmVideoPlayer : public TFormDesktop, public receiver::IVideoPlayerWindow, public receiver::IPlayerLogObserver {
  Q_OBJECT
 public:
  // With an owner that offers IPlayerLogNotifier, the window observes its log lines.
  explicit TfrmVideoPlayer(QWidget* AOwner);
  ~TfrmVideoPlayer() override;

  // The window among the owner's children, else among the open windows (a minimised one is
  // restored), else none.
  static TfrmVideoPlayer* GetUniqueInstanceEx(QWidget* Owner);
  static TfrmVideoPlayer* CreateUniqueInstance(QWidget* Owner, bool& NewInstance);

  void Init(const std::string& AccountNo, int32_t EventID, const receiver::THVXOQ50P* hvxOQ50P,
            const std::string& IPAddress, const std::string& FileName, receiver::TVideoPlayerMode PlayMode);
  void Play();
  void Stop();
  void Pause();
  void ResetPlayer();

  void NotifyLog(void* aObject, const std::string& aMsg) override;

  // Components.
  TVideoPanel* pnlPlayVideo = nullptr;
  QWidget* pnlLoading = nullptr;
  QLabel* lblLoading = nullptr;
  QLabel* AniLoading = nullptr;
  QPushButton* btnPlay = nullptr;
  QPushButton* btnStop = nullptr;
  QPushButton* btnPause = nullptr;
  QPushButton* btnRecord = nullptr;
  QSlider* TrackBarVideoProgress = nullptr;
  QSlider* TrackBarVolume = nullptr;
  QToolButton* btnVolume = nullptr;
  QTreeWidget* VSTLog = nullptr;

  receiver::TFFPlayer& Player() { return *fplyr1; }
  receiver::THVXOQ50P_GUI& Streamer() { return *FStreamer; }
  const std::vector<THVXVideoLog>& LogItems() const { return FLogitemList; }
  int64_t Duration() const { return FDuration; }
  // The progress bar's selection end (how far the clip has played).
  int ProgressSelEnd() const { return FSelEnd; }
  receiver::TVideoPlayerMode PlayMode() const { return FPlayMode; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void PlayVideoFile();
  void LiveStreaming();
  void LiveStreamingError(int32_t Code, const std::string& Text);
  void ShowLoading(bool On, const std::string& Text = {});
  void AddLog(const std::string& Description);
  void SetRestButtons();
  void MoveBar(int Value);
  // Player reports, on this window's thread; Generation tells reports of an earlier
  // playback apart.
  void PlayerState(uint64_t Generation, receiver::TFFPlayerState State);
  void PlayerFileOpen(uint64_t Generation, bool Ok, int64_t DurationUs, const std::string& Error);
  void PlayerPosition(uint64_t Generation, int64_t TimeUs);
  void ConnectPlayer();
  void ShowError(const std::string& Text);

  std::string FFileName;
  receiver::TVideoPlayerMode FPlayMode = receiver::vpm_playrecordedvideo;
  std::string FIPAddress;
  bool FTrackChanging = false;
  std::vector<THVXVideoLog> FLogitemList;
  receiver::IPlayerLogNotifier* IntfPlayerLogNotifier = nullptr;
  int64_t FDuration = 0;
  int FSelEnd = 0;
  std::atomic<uint64_t> FGeneration{0};  // read by the player's thread
  // The streamer before the player: the player (and its thread) goes first.
  std::unique_ptr<receiver::THVXOQ50P_GUI> FStreamer;
  std::unique_ptr<receiver::TFFPlayer> fplyr1;
};

}  // namespace forms
