/*
 * Shows the snapshots, download progress and video buttons of the selected event, and hides itself
 * for an event without video. ShowEvent resets the panel and hands the event's picture files to a
 * loader, which fills the shared picture list from its own thread; that list is touched under
 * ThumbnailLock. A timer, independent of the loader, takes one picture per tick and starts itself
 * again. EventStatusChanged moves the progress bar and loads the pictures again once a download is
 * complete. The panel keeps a bare pointer to the event, so Forget has to be called before that
 * event is destroyed.
 */
#include "forms/event_lists/video_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <mutex>

#include "forms/event_lists/event_list_texts.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_event_objects.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

// Delay from the selection to the first tick, which removes the loading sign whether or not a
// picture has arrived; later ticks follow the speed setting.
constexpr int kFirstThumbnailMs = 100;
constexpr int kPreviewWidth = 240;
constexpr int kPreviewHeight = 180;

QToolButton* PanelButton(QWidget* Owner, const char* Name) {
  auto* button = new QToolButton(Owner);
  button->setObjectName(Name);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

}  // namespace

TVideoVerificationPanel::TVideoVerificationPanel(receiver::TDMHalvionReceiver& DM, QWidget* Parent)
    : QWidget(Parent), FDM(DM) {
  setObjectName("pnlEventVideoDetails");
  // The 12 extra pixels are the left and right margins of 6 set below, so the preview's 240 make a
  // panel 252 wide.
  setFixedWidth(kPreviewWidth + 12);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  imgVideoPreview = new QLabel(this);
  imgVideoPreview->setObjectName("imgVideoPreview");
  imgVideoPreview->setFixedSize(kPreviewWidth, kPreviewHeight);
  imgVideoPreview->setAlignment(Qt::AlignCenter);
  imgVideoPreview->setStyleSheet("background: black");
  layout->addWidget(imgVideoPreview);
  // The loading sign lies over the preview, with the same bounds.
  pnlLoading = new QWidget(this);
  pnlLoading->setObjectName("pnlLoading");
  pnlLoading->setAutoFillBackground(true);
  lblLoading = new QLabel(pnlLoading);
  lblLoading->setObjectName("lblLoading");
  lblLoading->setAlignment(Qt::AlignCenter);
  AniLoading = new QProgressBar(pnlLoading);
  AniLoading->setObjectName("AniLoading");
  AniLoading->setTextVisible(false);
  auto* loading = new QVBoxLayout(pnlLoading);
  loading->addStretch();
  loading->addWidget(lblLoading);
  loading->addWidget(AniLoading);
  loading->addStretch();
  pnlLoading->hide();
  lblThumbnailDetails = new QLabel(this);
  lblThumbnailDetails->setObjectName("lblThumbnailDetails");
  layout->addWidget(lblThumbnailDetails);
  progressVideoFiles = new QProgressBar(this);
  progressVideoFiles->setObjectName("progressVideoFiles");
  progressVideoFiles->setRange(0, 100);
  layout->addWidget(progressVideoFiles);
  btnPlayVideo = PanelButton(this, "btnPlayVideo");
  btnStartVOD = PanelButton(this, "btnStartVOD");
  btnVideoFileLocation = PanelButton(this, "btnVideoFileLocation");
  layout->addWidget(btnPlayVideo);
  layout->addWidget(btnStartVOD);
  layout->addWidget(btnVideoFileLocation);
  layout->addStretch();
  HideProgress();
  // FEvent is read at the click, so the handler gets the event shown at that moment. A handler
  // that isn't set makes the button do nothing.
  connect(btnPlayVideo, &QToolButton::clicked, this, [this] {
    if (OnPlayVideo) OnPlayVideo(FEvent);
  });
  connect(btnStartVOD, &QToolButton::clicked, this, [this] {
    if (OnStartLiveStreaming) OnStartLiveStreaming(FEvent);
  });
  connect(btnVideoFileLocation, &QToolButton::clicked, this, [this] {
    if (OnOpenFileLocation) OnOpenFileLocation(FEvent);
  });
  // Each tick starts the timer again itself, so a changed speed setting takes effect from the next
  // tick.
  TimerThumbnail.setSingleShot(true);
  connect(&TimerThumbnail, &QTimer::timeout, this, &TVideoVerificationPanel::TimerThumbnailTick);
  // The loader reports from its own thread; the report reaches this window only while it
  // exists (the loader is joined before the window goes).
  FLoader = std::make_unique<TThumbnailLoader>(imgListVideoThumbnail, [this](uint64_t Generation) {
    // The queued call moves the write to the panel's own thread, so FLoadedGeneration needs no
    // lock.
    QMetaObject::invokeMethod(
        this, [this, Generation] { FLoadedGeneration = Generation; }, Qt::QueuedConnection);
  });
  FillCaptions();
  hide();
}

TVideoVerificationPanel::~TVideoVerificationPanel() {
  TimerThumbnail.stop();
  FLoader.reset();  // joins the loader before the list it fills goes
}

void TVideoVerificationPanel::FillCaptions() {
  btnPlayVideo->setText(foundation::TranslateQ(1841, "Play Recorded Video"));
  btnPlayVideo->setToolTip(foundation::TranslateQ(1842, "Play recorded alarm video"));
  btnStartVOD->setText(foundation::TranslateQ(1855, "Start Live Streaming"));
  btnStartVOD->setToolTip(foundation::TranslateQ(1843, "Start live video streaming"));
  btnVideoFileLocation->setText(foundation::TranslateQ(1844, "Open File Location"));
  btnVideoFileLocation->setToolTip(foundation::TranslateQ(1845, "Open video file location"));
  lblLoading->setText(foundation::TranslateQ(1835, "Loading..."));
}

// The loader's thread may be filling the list, so even its size is read under the lock.
size_t TVideoVerificationPanel::ThumbnailCount() const {
  std::lock_guard<platform::CriticalSection> lock(ThumbnailLock());
  return imgListVideoThumbnail.size();
}

void TVideoVerificationPanel::HideProgress() {
  progressVideoFiles->setValue(0);
  progressVideoFiles->hide();
}

void TVideoVerificationPanel::ShowDownloadProgress(const receiver::THVXReceiverEvent& Event) {
  // Only 0 to 99 percent counts as in progress: 40 shows the bar at 40, while 100, a negative
  // value or another status hides it and sets it back to 0.
  if (Event.DownloadStatus == receiver::dst_downloadinprogress && Event.DownloadProgress >= 0 &&
      Event.DownloadProgress <= 99) {
    progressVideoFiles->setValue(Event.DownloadProgress);
    progressVideoFiles->show();
  } else {
    HideProgress();
  }
}

void TVideoVerificationPanel::ShowLoading(bool Visible) {
  if (Visible) {
    // The sign is in no layout, so it takes the preview's current bounds each time it is shown.
    pnlLoading->setGeometry(imgVideoPreview->geometry());
    AniLoading->setRange(0, 0);  // running
    pnlLoading->raise();
    pnlLoading->show();
  } else {
    // A range from 0 to 0 makes Qt draw an endless busy bar; a real range stops that animation.
    AniLoading->setRange(0, 1);
    pnlLoading->hide();
  }
}

void TVideoVerificationPanel::LoadThumbnails() {
  if (!FEvent) return;
  // The file names are gathered from the event here, on the calling thread, before the loader is
  // started.
  FLoader->Load(JPEGFileNames(FEvent->HVXOQ50P().ItemFileList()));
}

void TVideoVerificationPanel::ShowEvent(receiver::THVXReceiverEvent* Event) {
  // Stopped first, so that the old event's pending tick can't cut short the new event's loading
  // sign.
  TimerThumbnail.stop();
  FEvent = Event;
  if (!Event) {
    // A load still running for the previous event is cancelled, as its pictures are no longer
    // wanted.
    FLoader->Cancel();
    hide();
    imgVideoPreview->clear();
    return;
  }
  if (!Event->IsOQ50PEvent) {
    FLoader->Cancel();
    ShowLoading(false);
    hide();
    return;
  }
  // An event selected while its files are still coming shows how far they are at once: its
  // earlier progress changes reached the lists while another event (or none) was shown.
  ShowDownloadProgress(*Event);
  imgVideoPreview->clear();
  FVideoThumbnailIndex = 0;
  {
    // A newer selection's snapshots never show an older event's pictures.
    std::lock_guard<platform::CriticalSection> lock(ThumbnailLock());
    imgListVideoThumbnail.clear();
  }
  lblThumbnailDetails->setText(QString::fromStdString(EventListDateText(Event->HVXOQ50P().ItemDateTime())));
  show();
  receiver::THVXReceiverSettings* settings = FDM.HVXReceiverSettings();
  // The preview is shown when there are no settings; otherwise the setting decides.
  imgVideoPreview->setVisible(!settings || settings->DisplayVideoThumbnail);
  ShowLoading(true);
  TimerThumbnail.start(kFirstThumbnailMs);
  LoadThumbnails();
}

void TVideoVerificationPanel::Forget(const receiver::THVXReceiverEvent* Event) {
  // Only the addresses are compared, and ShowEvent(nullptr) replaces FEvent without reading
  // through it. Forgetting an event that isn't shown changes nothing.
  if (Event && Event == FEvent) ShowEvent(nullptr);
}

void TVideoVerificationPanel::TimerThumbnailTick() {
  TimerThumbnail.stop();
  if (FEvent && FEvent->IsOQ50PEvent) {
    ShowLoading(false);
    QImage picture;
    {
      std::lock_guard<platform::CriticalSection> lock(ThumbnailLock());
      // With no pictures yet the preview is left blank, and the next tick looks again, so
      // snapshots that load late still appear.
      if (!imgListVideoThumbnail.empty()) {
        // Wraps around: with three pictures the index goes 0, 1, 2, and at 3 returns to 0. It also
        // covers a list that a new load has made shorter.
        if (FVideoThumbnailIndex >= static_cast<int>(imgListVideoThumbnail.size())) FVideoThumbnailIndex = 0;
        // The picture is copied under the lock and scaled after it is released, so the loader
        // isn't held up by the scaling.
        picture = imgListVideoThumbnail[static_cast<size_t>(FVideoThumbnailIndex)];
        ++FVideoThumbnailIndex;
      }
    }
    imgVideoPreview->clear();
    if (!picture.isNull())
      imgVideoPreview->setPixmap(QPixmap::fromImage(picture).scaled(imgVideoPreview->size(), Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation));
  }
  receiver::THVXReceiverSettings* settings = FDM.HVXReceiverSettings();
  // The setting is in seconds: 5 gives 5000 ms. Missing settings or a value of 0 or less give one
  // second, which keeps the timer from firing without a pause.
  const int seconds = settings && settings->VideoThumbnailSpeed > 0 ? settings->VideoThumbnailSpeed : 1;
  TimerThumbnail.start(seconds * 1000);
}

void TVideoVerificationPanel::EventStatusChanged(receiver::THVXReceiverEvent* Event) {
  // Events are matched by id, not by address, so the progress is read from the event passed in
  // while the pictures come from the one shown.
  if (!Event || !FEvent || Event->EventId != FEvent->EventId) return;
  if (Event->DownloadStatus == receiver::dst_downloadinprogress) {
    ShowDownloadProgress(*Event);
  } else if (Event->DownloadStatus == receiver::dst_downloadcompleted) {
    HideProgress();
    // Files that were missing at the selection may exist now, so the pictures are loaded again. A
    // status other than these two leaves the bar as it is.
    LoadThumbnails();
  }
}

}  // namespace forms
