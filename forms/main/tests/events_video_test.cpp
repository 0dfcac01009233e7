// The main window's video commands: the events list's Play of a stored video-verification
// event opens the player window, owned by the main window and observing its video log (the
// video library's lines of the main thread); the window takes the player with it when it
// goes. Offscreen with SDL's dummy sound.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <filesystem>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

#include "forms/event_lists/event_lists.h"
#include "forms/main/events_form.h"
#include "forms/main/tests/events_fixture.h"
#include "forms/video_player/video_player_form.h"
#include "foundation/app_message.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/video_player/testing/test_clips.h"

namespace events_video_test {

using forms::TfrmVideoPlayer;

class EventsVideo : public events_fixture::EventsForm {
 protected:
  void SetUp() override {
    EventsForm::SetUp();
    video_player_testing::UseDummyAudio();
    foundation::SetAppMessageHook([this](const std::string& Msg, const std::string&, foundation::TMsgDlgType,
                                         const std::vector<foundation::TMsgDlgBtn>&, const std::vector<std::string>&) {
      messages.push_back(Msg);
      return foundation::mrOk;
    });
  }
  void TearDown() override {
    EventsForm::TearDown();
    foundation::SetAppMessageHook(nullptr);
  }

  video_player_testing::TClipFolder folder;
  std::vector<std::string> messages;
};

bool Logged(const TfrmVideoPlayer& W, const std::string& Line) {
  for (const forms::THVXVideoLog& item : W.LogItems())
    if (item.FDescription.find(Line) != std::string::npos) return true;
  return false;
}

TEST_F(EventsVideo, PlayOfAStoredVideoEventOpensThePlayerThatObservesTheWindowsVideoLog) {
  forms::TfrmEvents& w = MakeWindow();
  const std::string clip = folder.Path() + "/clip.mp4";
  std::string error;
  ASSERT_TRUE(video_player_testing::MakeMp4Clip(clip, {}, &error)) << error;
  auto event = std::make_unique<receiver::THVXReceiverEvent>();
  event->EventType = receiver::etAccountEvent;
  event->IsOQ50PEvent = true;
  event->EventVisualId = 9;
  auto* item = event->HVXOQ50P().ItemFileList().Add();
  item->FileType = "360pMP4";
  item->FileName = clip;
  receiver::THVXReceiverEvent* stored = event.get();
  {
    std::lock_guard<platform::CriticalSection> lock(receiver::ReceiverListsLock);
    dm_->StoreEvent(std::move(event));
  }
  ASSERT_TRUE(dm_->WaitForStoredEvents());
  forms::TEventLists& lists = *w.FEventLists;
  controls::TVirtualNode* node = lists.VSTEvents->FindEventObject(stored);
  ASSERT_NE(node, nullptr);
  lists.VSTEvents->SetSelected(node, true);
  lists.mnuPlayRecordedVideo->trigger();

  auto* player = w.findChild<TfrmVideoPlayer*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(dm_->MonitoringWindows.VideoPlayerInterface(&w, false), player);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->pnlPlayVideo->FramesShown() >= 2; }, 30000));
  EXPECT_EQ(w.LogObserverCount(), 1u);
  av_log(nullptr, AV_LOG_WARNING, "main window video log line\n");
  EXPECT_TRUE(Logged(*player, "main window video log line"));

  // The window takes its player (and the player's thread) with it.
  QPointer<TfrmVideoPlayer> gone = player;
  window_.reset();
  EXPECT_TRUE(gone.isNull());
}

}  // namespace events_video_test
