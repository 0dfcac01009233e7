// The video-verification panel beside the events list (pnlEventVideoDetails): the selected
// event's snapshots shown in turn, its date, the download progress and the Play, Live and
// Open-folder buttons. The panel keeps a plain pointer to the event it shows; the lists
// tell it (Forget) before the data module frees that event.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "forms/event_lists/jpeg_image_list.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverEvent;
}  // namespace receiver

namespace forms {

class TVideoVerificationPanel : public QWidget {
  Q_OBJECT
 public:
  TVideoVerificationPanel(receiver::TDMHalvionReceiver& DM, QWidget* Parent);
  ~TVideoVerificationPanel() override;

  // The focused event changed (null: none). A video-verification event shows the panel and
  // starts loading its snapshots; any other hides it.
  void ShowEvent(receiver::THVXReceiverEvent* Event);
  // A status change of an event: the progress of the shown event's download.
  void EventStatusChanged(receiver::THVXReceiverEvent* Event);
  // The event is about to be freed: the panel lets go of it.
  void Forget(const receiver::THVXReceiverEvent* Event);
  receiver::THVXReceiverEvent* CurrentEvent() const { return FEvent; }
  // TimerThumbnail: the next snapshot in the preview.
  void TimerThumbnailTick();
  void FillCaptions();

  // The video player's commands, taking the shown event (empty: nothing).
  std::function<void(receiver::THVXReceiverEvent*)> OnPlayVideo;
  std::function<void(receiver::THVXReceiverEvent*)> OnStartLiveStreaming;
  std::function<void(receiver::THVXReceiverEvent*)> OnOpenFileLocation;

  // For the tests: the generation of the last filled list, and the number of pictures.
  uint64_t LoadedGeneration() const { return FLoadedGeneration; }
  size_t ThumbnailCount() const;
  const TThumbnailLoader& Loader() const { return *FLoader; }

  QLabel* imgVideoPreview = nullptr;
  QWidget* pnlLoading = nullptr;
  QLabel* lblLoading = nullptr;
  QProgressBar* AniLoading = nullptr;
  QLabel* lblThumbnailDetails = nullptr;
  QProgressBar* progressVideoFiles = nullptr;
  QToolButton* btnPlayVideo = nullptr;
  QToolButton* btnStartVOD = nullptr;
  QToolButton* btnVideoFileLocation = nullptr;
  QTimer TimerThumbnail;
  int FVideoThumbnailIndex = 0;

 private:
  void LoadThumbnails();
  void ShowLoading(bool Visible);
  void HideProgress();
  void ShowDownloadProgress(const receiver::THVXReceiverEvent& Event);

  receiver::TDMHalvionReceiver& FDM;
  receiver::THVXReceiverEvent* FEvent = nullptr;
  // imgListVideoThumbnail: filled by the loader, read by the timer, both under ThumbnailLock.
  std::vector<QImage> imgListVideoThumbnail;
  uint64_t FLoadedGeneration = 0;
  std::unique_ptr<TThumbnailLoader> FLoader;
};

}  // namespace forms
