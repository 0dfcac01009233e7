/*
 * Shows one recorded clip or live stream at a time, with playback controls and a log. Init resets
 * the window and stores what to play; Play then resumes a paused player, opens the file or starts
 * the streamer. The player's callbacks post queued calls to this window, where buttons, slider and
 * picture are changed. FGeneration rises at each reset and each new start, and state, open,
 * position and frame reports stamped with an older number are dropped. FTrackChanging tells slider
 * moves made by the code from those of the user, which seek.
 */
#include "forms/video_player/video_player_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

#include "foundation/app_message.h"
#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "platform/folders.h"
#include "receiver/datamodule/panel_event_tables.h"

namespace forms {

namespace {

// A log row sorted by its entry's time.
class TVideoLogRow : public QTreeWidgetItem {
 public:
  TVideoLogRow(const THVXVideoLog& Item) : FTime(Item.FDateTime) {
    setText(0, QString::fromStdString(Item.FDescription));
    setText(1, QString::fromStdString(receiver::FormatDateTimeEx(Item.FDateTime)));
  }
  // The time column compares the stored time, not its formatted text; the other column uses Qt's
  // text order. The cast relies on each row of the tree being a TVideoLogRow, as AddLog makes
  // them.
  bool operator<(const QTreeWidgetItem& Other) const override {
    if (treeWidget() && treeWidget()->sortColumn() == 1) {
      return FTime < static_cast<const TVideoLogRow&>(Other).FTime;
    }
    return QTreeWidgetItem::operator<(Other);
  }

 private:
  platform::DateTime FTime;
};

}  // namespace

TVideoPanel::TVideoPanel(QWidget* Parent) : QWidget(Parent) {
  // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
  // panel itself, which its black fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(320, 240);
}

void TVideoPanel::SetFrame(QImage Frame) {
  FFrame = std::move(Frame);
  // Counts pictures handed over, not paints: update() only schedules a repaint, and Qt may merge
  // several into one.
  ++FFramesShown;
  update();
}

void TVideoPanel::Clear() {
  FFrame = QImage();
  update();
}

void TVideoPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (FFrame.isNull()) return;
  // A 640x360 picture in a 640x480 panel keeps its size, as the width is the limit, and is drawn
  // 60 pixels down, leaving equal black bars above and below.
  const QSize size = FFrame.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, FFrame);
}

TfrmVideoPlayer::TfrmVideoPlayer(QWidget* AOwner)
    : TFormDesktop(AOwner),
      FStreamer(std::make_unique<receiver::THVXOQ50P_GUI>()),
      fplyr1(std::make_unique<receiver::TFFPlayer>()) {
  setObjectName("frmVideoPlayer");
  setWindowTitle("Halvion Video Player");
  ApplyLanguageFontToForm(this);
  resize(720, 620);

  pnlPlayVideo = new TVideoPanel(this);
  pnlPlayVideo->setObjectName("pnlPlayVideo");
  // A child of the picture panel that belongs to no layout, so it floats over the picture and
  // ShowLoading has to place it by hand.
  pnlLoading = new QWidget(pnlPlayVideo);
  pnlLoading->setObjectName("pnlLoading");
  pnlLoading->setAutoFillBackground(true);
  AniLoading = new QLabel(pnlLoading);
  AniLoading->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
  lblLoading = new QLabel(pnlLoading);
  auto* loadingLayout = new QHBoxLayout(pnlLoading);
  loadingLayout->addWidget(AniLoading);
  loadingLayout->addWidget(lblLoading);
  pnlLoading->hide();

  btnPlay = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QString(), this);
  btnPlay->setObjectName("btnPlay");
  btnStop = new QPushButton(style()->standardIcon(QStyle::SP_MediaStop), QString(), this);
  btnStop->setObjectName("btnStop");
  btnPause = new QPushButton(style()->standardIcon(QStyle::SP_MediaPause), QString(), this);
  btnPause->setObjectName("btnPause");
  btnRecord = new QPushButton(this);
  btnRecord->setObjectName("btnRecord");
  btnRecord->hide();
  btnRecord->setEnabled(false);
  TrackBarVideoProgress = new QSlider(Qt::Horizontal, this);
  TrackBarVideoProgress->setObjectName("TrackBarVideoProgress");
  TrackBarVideoProgress->setToolTip("Seek");
  TrackBarVideoProgress->setTickPosition(QSlider::TicksBelow);
  btnVolume = new QToolButton(this);
  btnVolume->setObjectName("btnVolume");
  btnVolume->setCheckable(true);
  btnVolume->setChecked(true);
  btnVolume->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
  TrackBarVolume = new QSlider(Qt::Horizontal, this);
  TrackBarVolume->setObjectName("TrackBarVolume");
  TrackBarVolume->setToolTip("Volume");
  TrackBarVolume->setRange(0, 128);
  TrackBarVolume->setValue(50);
  TrackBarVolume->setTickInterval(10);
  TrackBarVolume->setTickPosition(QSlider::TicksBelow);
  TrackBarVolume->setMaximumWidth(140);

  VSTLog = new QTreeWidget(this);
  VSTLog->setObjectName("VSTLog");
  VSTLog->setColumnCount(2);
  VSTLog->setHeaderLabels({"Log", "Date/Time"});
  VSTLog->setRootIsDecorated(false);
  VSTLog->setSortingEnabled(true);
  VSTLog->sortByColumn(1, Qt::AscendingOrder);
  VSTLog->header()->resizeSection(0, 460);
  VSTLog->setContextMenuPolicy(Qt::CustomContextMenu);
  VSTLog->setMaximumHeight(160);
  auto* mnuClearLog = new QMenu(VSTLog);
  mnuClearLog->setObjectName("mnuClearLog");
  mnuClearLog->addAction("Clear", VSTLog, [this] { VSTLog->clear(); });
  connect(VSTLog, &QWidget::customContextMenuRequested, this,
          [this, mnuClearLog](const QPoint& At) { mnuClearLog->popup(VSTLog->viewport()->mapToGlobal(At)); });

  auto* controls = new QHBoxLayout;
  controls->addWidget(btnPlay);
  controls->addWidget(btnStop);
  controls->addWidget(btnPause);
  controls->addWidget(btnRecord);
  controls->addWidget(TrackBarVideoProgress, 1);
  controls->addWidget(btnVolume);
  controls->addWidget(TrackBarVolume);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlPlayVideo, 1);
  layout->addLayout(controls);
  layout->addWidget(VSTLog);

  connect(btnPlay, &QPushButton::clicked, this, [this] { Play(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { Stop(); });
  connect(btnPause, &QPushButton::clicked, this, [this] { Pause(); });
  connect(TrackBarVideoProgress, &QSlider::valueChanged, this, [this](int Position) {
    // Moves by MoveBar must not seek, or each position report would make the player jump. Moves
    // during a drag are left to sliderReleased.
    if (FTrackChanging || TrackBarVideoProgress->isSliderDown()) return;
    fplyr1->Seek(receiver::TimeForProgress(Position, TrackBarVideoProgress->maximum(), FDuration));
  });
  // A drag seeks once, where it ends.
  connect(TrackBarVideoProgress, &QSlider::sliderReleased, this, [this] {
    fplyr1->Seek(
        receiver::TimeForProgress(TrackBarVideoProgress->value(), TrackBarVideoProgress->maximum(), FDuration));
  });
  connect(TrackBarVolume, &QSlider::valueChanged, this, [this](int Position) { fplyr1->SetVolume(Position); });
  connect(btnVolume, &QToolButton::toggled, this, [this](bool Down) {
    // The button is checked while sound is on, so its state is inverted for SetMute.
    fplyr1->SetMute(!Down);
    TrackBarVolume->setEnabled(Down);
    btnVolume->setIcon(style()->standardIcon(Down ? QStyle::SP_MediaVolume : QStyle::SP_MediaVolumeMuted));
    AddLog(Down ? foundation::TranslateConst(1858, "Unmute audio") : foundation::TranslateConst(1857, "Mute audio"));
  });

  ConnectPlayer();
  // The slider got its value before its signal was connected, so the player has to be told the
  // starting volume here.
  fplyr1->SetVolume(TrackBarVolume->value());
  SetRestButtons();
  TrackBarVideoProgress->setValue(0);

  // A null owner, or one without this interface, leaves the notifier null, and the window then
  // gets no lines through NotifyLog.
  if (auto* notifier = dynamic_cast<receiver::IPlayerLogNotifier*>(AOwner)) {
    IntfPlayerLogNotifier = notifier;
    IntfPlayerLogNotifier->Attach(this);
  }
}

TfrmVideoPlayer::~TfrmVideoPlayer() {
  // Detached first, so that the notifier no longer holds a pointer to a window being destroyed.
  // The player is stopped next, while the members its callbacks use still exist.
  if (IntfPlayerLogNotifier) IntfPlayerLogNotifier->Detach(this);
  fplyr1->Stop(true);
}

TfrmVideoPlayer* TfrmVideoPlayer::GetUniqueInstanceEx(QWidget* Owner) {
  if (Owner) {
    if (auto* own = Owner->findChild<TfrmVideoPlayer*>(QString(), Qt::FindDirectChildrenOnly)) return own;
  }
  // Searched even when an owner was given, so a window opened under another owner is reused
  // instead of a second one being made.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* player = qobject_cast<TfrmVideoPlayer*>(widget)) {
      if (player->isMinimized()) player->showNormal();
      return player;
    }
  }
  return nullptr;
}

TfrmVideoPlayer* TfrmVideoPlayer::CreateUniqueInstance(QWidget* Owner, bool& NewInstance) {
  TfrmVideoPlayer* player = GetUniqueInstanceEx(Owner);
  // Tells the caller whether the window was made by this call or already existed.
  NewInstance = player == nullptr;
  return player ? player : new TfrmVideoPlayer(Owner);
}

void TfrmVideoPlayer::ConnectPlayer() {
  // Reports arrive on the player's thread; each is queued to this window with the
  // playback it belongs to.
  fplyr1->OnState = [this](receiver::TFFPlayerState State) {
    // The number is read when the report is made, not when it is handled. A report queued before a
    // restart therefore keeps the old number and is dropped by PlayerState.
    const uint64_t generation = FGeneration.load();
    QMetaObject::invokeMethod(
        this, [this, generation, State] { PlayerState(generation, State); }, Qt::QueuedConnection);
  };
  fplyr1->OnFileOpen = [this](bool Ok, int64_t DurationUs, const std::string& Error) {
    const uint64_t generation = FGeneration.load();
    QMetaObject::invokeMethod(
        this, [this, generation, Ok, DurationUs, Error] { PlayerFileOpen(generation, Ok, DurationUs, Error); },
        Qt::QueuedConnection);
  };
  fplyr1->OnPosition = [this](int64_t TimeUs) {
    const uint64_t generation = FGeneration.load();
    QMetaObject::invokeMethod(
        this, [this, generation, TimeUs] { PlayerPosition(generation, TimeUs); }, Qt::QueuedConnection);
  };
  fplyr1->OnFrame = [this](std::shared_ptr<const receiver::TVideoFrame> Frame) {
    const uint64_t generation = FGeneration.load();
    QImage image(Frame->Width, Frame->Height, QImage::Format_RGB32);
    for (int y = 0; y < Frame->Height; ++y) {
      // Rows are copied one at a time because the frame's Stride may differ from the image's own
      // row length. With a Width of 640, 2560 bytes are copied per row, and row 2 is read from
      // offset 2 * Stride. The copy also frees the queued call from the frame's lifetime.
      std::memcpy(image.scanLine(y), Frame->Pixels.data() + static_cast<size_t>(y) * Frame->Stride,
                  static_cast<size_t>(Frame->Width) * 4);
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, image] {
          if (generation == FGeneration.load()) pnlPlayVideo->SetFrame(image);
        },
        Qt::QueuedConnection);
  };
  // Log lines carry no generation, so a line queued by an earlier playback is still listed.
  fplyr1->OnLog = [this](const std::string& Line) {
    QMetaObject::invokeMethod(
        this, [this, Line] { AddLog(Line); }, Qt::QueuedConnection);
  };
}

// Prepares the window without starting anything; Play must follow. With English texts, account
// "1230" and event 17 give the title "Halvion Video Player - [Account: #1230, Event: #17]".
void TfrmVideoPlayer::Init(const std::string& AccountNo, int32_t EventID, const receiver::THVXOQ50P* hvxOQ50P,
                           const std::string& IPAddress, const std::string& FileName,
                           receiver::TVideoPlayerMode PlayMode) {
  setWindowTitle(QString::asprintf("Halvion Video Player - [%s: #%s, %s: #%d]", foundation::TranslateConst(181, "Account").c_str(),
                                   AccountNo.c_str(), foundation::TranslateConst(302, "Event").c_str(), EventID));
  // The old playback is stopped before the fields below change, so it never runs alongside the new
  // file, mode or address.
  ResetPlayer();
  FFileName = FileName;
  FPlayMode = PlayMode;
  FIPAddress = IPAddress;
  FStreamer->Assign(hvxOQ50P);
  MoveBar(0);
  TrackBarVideoProgress->setVisible(FPlayMode == receiver::vpm_playrecordedvideo);
}

void TfrmVideoPlayer::ResetPlayer() {
  fplyr1->Stop(true);
  // Raised after the stop, so reports made up to that point carry the old number and cannot touch
  // the cleared window.
  ++FGeneration;
  VSTLog->clear();
  pnlPlayVideo->Clear();
  btnVolume->setChecked(true);
  FDuration = 0;
  FSelEnd = 0;
  ShowLoading(false);
  SetRestButtons();
}

void TfrmVideoPlayer::Play() {
  btnPlay->setEnabled(false);
  btnStop->setEnabled(true);
  btnPause->setEnabled(true);
  // Mute and volume are sent again on each Play, so the player follows the controls whatever it
  // was last told.
  fplyr1->SetMute(!btnVolume->isChecked());
  fplyr1->SetVolume(TrackBarVolume->value());
  TrackBarVolume->setEnabled(btnVolume->isChecked());
  try {
    // Tested before the mode, because a paused clip or stream must go on where it stands instead
    // of being opened anew.
    if (fplyr1->Paused()) {
      fplyr1->Resume();
    } else if (FPlayMode == receiver::vpm_playrecordedvideo) {
      PlayVideoFile();
      btnRecord->setEnabled(true);
    } else {
      LiveStreaming();
    }
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TfrmVideoPlayer::ShowError(const std::string& Text) {
  foundation::AppMessageBox(Text, foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError,
                            {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
}

void TfrmVideoPlayer::PlayVideoFile() {
  AddLog(foundation::TranslateConst(1831, "Load video file"));
  ShowLoading(true, foundation::TranslateConst(1832, "Loading video file..."));
  // The file may have gone since Init, so it is checked again before the running playback is
  // stopped. The loading box is hidden before each throw, as no later report would do it.
  if (!platform::FileExists(FFileName)) {
    ShowLoading(false);
    throw foundation::Exception("Video file does not exist");
  }
  fplyr1->Stop(true);
  ++FGeneration;
  receiver::TFFPlayerOpenOptions options;
  // Limits FFmpeg to local files, so a clip that refers to other addresses cannot make it open a
  // network connection.
  options.ProtocolWhitelist = "file";
  options.ReadTimeOutMs = 20000;
  // False means the opening failed at once. Otherwise the outcome comes through OnFileOpen and is
  // handled in PlayerFileOpen.
  if (!fplyr1->Open(FFileName, options)) {
    ShowLoading(false);
    throw foundation::Exception(fplyr1->LastError());
  }
}

void TfrmVideoPlayer::LiveStreaming() {
  AddLog(foundation::TranslateConst(1833, "Start live streaming"));
  ShowLoading(true, foundation::TranslateConst(1834, "Starting live streaming..."));
  fplyr1->Stop(true);
  ++FGeneration;
  FStreamer->initStreaming();
  // Taken after the increment and captured by value, so both callbacks below belong to this start.
  // Once another start or reset raises the number, their queued calls do nothing.
  const uint64_t generation = FGeneration.load();
  FStreamer->playStreaming(
      FIPAddress, receiver::pvf360P_256K, *fplyr1,
      [this, generation] {
        // The streamer's callbacks are queued like the player's, so widgets are touched only on
        // the window's thread.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
              if (generation == FGeneration.load()) ShowLoading(false);
            },
            Qt::QueuedConnection);
      },
      [this, generation](int32_t Code, const std::string& Text) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, Code, Text] {
              if (generation == FGeneration.load()) LiveStreamingError(Code, Text);
            },
            Qt::QueuedConnection);
      },
      "");
}

void TfrmVideoPlayer::LiveStreamingError(int32_t Code, const std::string& Text) {
  // Stopping comes first, so the buttons and the bar are already at rest when the message appears.
  Stop();
  AddLog(foundation::TranslateConst(1836, "Stop live streaming"));
  ShowLoading(false);
  foundation::AppMessageBox(
      foundation::TranslateConst(1837, "Unable to start live streaming.") + "\n\n" + receiver::LiveStreamingErrorText(Code, Text),
      foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK},
      {foundation::TranslateConst(33, "Ok")});
}

void TfrmVideoPlayer::Stop() {
  if (FPlayMode == receiver::vpm_playrecordedvideo) {
    fplyr1->Stop(false);
  } else {
    // The streamer is given the player as well as the address, so a live stream is ended through
    // it and not by a direct Stop on the player.
    FStreamer->stopStreaming(FIPAddress, fplyr1.get());
  }
  SetRestButtons();
  MoveBar(0);
  ShowLoading(false);
}

void TfrmVideoPlayer::Pause() {
  // Play stays available, and its Paused() branch then resumes from the same place.
  btnPlay->setEnabled(true);
  btnStop->setEnabled(true);
  btnPause->setEnabled(false);
  btnRecord->setEnabled(false);
  fplyr1->Pause();
}

void TfrmVideoPlayer::SetRestButtons() {
  btnPlay->setEnabled(true);
  btnStop->setEnabled(false);
  btnPause->setEnabled(false);
  btnRecord->setEnabled(false);
}

void TfrmVideoPlayer::MoveBar(int Value) {
  // setValue emits valueChanged before it returns, so the flag covers exactly that call and the
  // slider's handler skips its seek. Code that moves the bar should go through here; a bare
  // setValue would seek the player.
  FTrackChanging = true;
  TrackBarVideoProgress->setValue(Value);
  FTrackChanging = false;
}

void TfrmVideoPlayer::PlayerState(uint64_t Generation, receiver::TFFPlayerState State) {
  if (Generation != FGeneration.load()) return;
  AddLog(receiver::PlayerStateLogLine(State, FPlayMode));
  const receiver::TPlayerStateRule& rule = receiver::PlayerStateRule(State);
  if (rule.ShowsPlaying) {
    btnPlay->setEnabled(false);
    btnStop->setEnabled(true);
    btnPause->setEnabled(true);
  }
  // At such a state the player is paused and taken back to the start instead of being closed. The
  // next Play can then resume it from 0 without opening the file again.
  if (rule.Rewinds) {
    fplyr1->Pause();
    fplyr1->Seek(0);
    MoveBar(0);
    SetRestButtons();
  }
}

void TfrmVideoPlayer::PlayerFileOpen(uint64_t Generation, bool Ok, int64_t DurationUs, const std::string& Error) {
  if (Generation != FGeneration.load()) return;
  if (!Ok) {
    ShowLoading(false);
    if (FPlayMode == receiver::vpm_startlivestreaming) {
      // A failed open after the stream was stopped is expected and gives no message. Otherwise -1
      // is passed as the code, since the player supplies only a text.
      if (!FStreamer->StreamingStopped()) LiveStreamingError(-1, Error);
    } else {
      ShowError(Error);
    }
    return;
  }
  TrackBarVideoProgress->setTickInterval(5);
  // One step per pixel of the bar: a bar 400 pixels wide runs from 0 to 400. The lower limit of 1
  // keeps the maximum above zero for the conversions between time and position.
  TrackBarVideoProgress->setRange(0, std::max(1, TrackBarVideoProgress->width()));
  FSelEnd = 0;
  FDuration = DurationUs;
  // A clip of unknown length cannot be mapped to the bar, so the bar is hidden for it.
  if (FPlayMode == receiver::vpm_playrecordedvideo) TrackBarVideoProgress->setVisible(DurationUs > 0);
  MoveBar(0);
}

void TfrmVideoPlayer::PlayerPosition(uint64_t Generation, int64_t TimeUs) {
  // Without a duration there is no position to work out, so nothing is changed, not even the
  // loading box; for a live stream the streamer's own callback hides that.
  if (Generation != FGeneration.load() || TimeUs < 0 || FDuration == 0) return;
  // The first usable position shows that playback is under way, which ends the loading notice for
  // a clip.
  ShowLoading(false);
  const int value = receiver::ProgressForTime(TimeUs, FDuration, TrackBarVideoProgress->maximum());
  FSelEnd = value;
  // While the user drags or holds the left button the bar is left alone, so it does not slip from
  // under the pointer. FSelEnd is already updated by then and keeps following the playback.
  if (FTrackChanging || TrackBarVideoProgress->isSliderDown() || (QApplication::mouseButtons() & Qt::LeftButton)) {
    return;
  }
  MoveBar(value);
}

void TfrmVideoPlayer::ShowLoading(bool On, const std::string& Text) {
  if (!On) {
    pnlLoading->hide();
    return;
  }
  lblLoading->setText(QString::fromStdString(Text.empty() ? foundation::TranslateConst(1835, "Loading...") : Text));
  // The size must follow the new text before the box is placed. A 200x30 box in a 640x360 panel
  // lands at 220, 320: centred, 10 pixels above the bottom edge.
  pnlLoading->adjustSize();
  pnlLoading->move((pnlPlayVideo->width() - pnlLoading->width()) / 2,
                   pnlPlayVideo->height() - pnlLoading->height() - 10);
  pnlLoading->show();
  pnlLoading->raise();
}

void TfrmVideoPlayer::AddLog(const std::string& Description) {
  FLogitemList.push_back({Description, platform::Now()});
  // The row copies text and time, so it stays valid when the vector grows and moves its entries.
  auto* row = new TVideoLogRow(FLogitemList.back());
  VSTLog->addTopLevelItem(row);
  // Sorting is on, so the new row may land anywhere in the list; scrolling to the row itself finds
  // it under either column and order.
  VSTLog->scrollToItem(row);
}

// Adds the line directly, without queueing as OnLog does, so it must be called on the window's
// thread. TVideoLogger keeps to this by forwarding only lines of the thread that made it.
void TfrmVideoPlayer::NotifyLog(void*, const std::string& aMsg) { AddLog(aMsg); }

void TfrmVideoPlayer::closeEvent(QCloseEvent* Event) {
  // A closed window can be found and used again, so playback is ended here and not left to the
  // destructor.
  if (fplyr1->Running()) Stop();
  TFormDesktop::closeEvent(Event);
}

}  // namespace forms
