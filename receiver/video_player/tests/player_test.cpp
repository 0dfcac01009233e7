// The player engine on clips made at test time, with SDL's dummy sound driver: the open's
// duration, advancing positions, pause and resume without a new open, seeking, the end,
// refused addresses, and stopping that leaves no thread behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "receiver/video_player/ff_player.h"
#include "receiver/video_player/testing/test_clips.h"

namespace player_test {

using namespace std::chrono_literals;
using receiver::TFFPlayer;
using receiver::TFFPlayerOpenOptions;
using receiver::TFFPlayerState;

// What the player reported, with waits.
struct Reports : video_player_testing::TReportLock {
  std::vector<TFFPlayerState> states;
  std::vector<int64_t> positions;
  int frames = 0;
  bool opened = false;
  bool openOk = false;
  int64_t duration = -1;
  std::string openError;
  std::vector<std::string> log;

  void Attach(TFFPlayer& p) {
    p.OnFileOpen = [this](bool ok, int64_t d, const std::string& e) {
      Set([&] { opened = true, openOk = ok, duration = d, openError = e; });
    };
    p.OnState = [this](TFFPlayerState s) { Set([&] { states.push_back(s); }); };
    p.OnPosition = [this](int64_t t) { Set([&] { positions.push_back(t); }); };
    p.OnFrame = [this](std::shared_ptr<const receiver::TVideoFrame> f) {
      Set([&] {
        if (f && f->Width == 160 && f->Height == 120 && f->Pixels.size() == 160u * 120 * 4) ++frames;
      });
    };
    p.OnLog = [this](const std::string& l) { Set([&] { log.push_back(l); }); };
  }
  size_t Count(TFFPlayerState s) {
    return Get([&] { return static_cast<size_t>(std::count(states.begin(), states.end(), s)); });
  }
  int64_t LastPosition() {
    return Get([&] { return positions.empty() ? int64_t{-1} : positions.back(); });
  }
  size_t PositionCount() {
    return Get([&] { return positions.size(); });
  }
};

using video_player_testing::ThreadCount;

// Waits for a state of the player's thread that no callback reports (at most ten seconds).
bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    video_player_testing::UseDummyAudio();
    clip = folder.Path() + "/clip_360p.mp4";
    std::string error;
    video_player_testing::TClipSpec spec;
    spec.Frames = 50;  // two seconds
    ASSERT_TRUE(video_player_testing::MakeMp4Clip(clip, spec, &error)) << error;
  }
  video_player_testing::TClipFolder folder;
  std::string clip;
};

TEST_F(Player, PlaysPausesResumesSeeksAndEnds) {
  const int threadsBefore = ThreadCount();
  {
    Reports r;  // outlives the player's thread
    TFFPlayer player;
    r.Attach(player);
    ASSERT_TRUE(player.Open(clip, TFFPlayerOpenOptions{}));
    ASSERT_TRUE(r.WaitFor([&] { return r.opened; }));
    ASSERT_TRUE(r.openOk) << r.openError;
    EXPECT_NEAR(static_cast<double>(r.duration), 2000000.0, 100000.0);
    EXPECT_TRUE(player.AudioOpen());
    // Sound leaves SIGTERM to the program, whose orderly stop hangs on it.
    struct sigaction term {};
    ::sigaction(SIGTERM, nullptr, &term);
    EXPECT_EQ(term.sa_handler, SIG_DFL);
    ASSERT_TRUE(r.WaitFor([&] { return r.positions.size() >= 5; }));
    EXPECT_EQ(r.Count(TFFPlayerState::psPlay), 1u);
    r.Get([&] {
      EXPECT_TRUE(std::is_sorted(r.positions.begin(), r.positions.end()));
      EXPECT_GT(r.positions.back(), r.positions.front());
      EXPECT_GE(r.frames, 5);
    });

    player.Pause();
    EXPECT_TRUE(player.Paused());
    EXPECT_EQ(r.Count(TFFPlayerState::psPause), 1u);
    // The thread comes to rest (at most the picture it was showing follows), and then shows
    // nothing new.
    const size_t shown = r.PositionCount();
    ASSERT_TRUE(WaitUntil([&] { return player.WaitsPaused(); }));
    EXPECT_LE(r.PositionCount(), shown + 1);
    EXPECT_TRUE(player.WaitsPaused());

    player.Resume();
    EXPECT_EQ(r.Count(TFFPlayerState::psResume), 1u);
    const size_t resumedAt = r.PositionCount();
    ASSERT_TRUE(r.WaitFor([&] { return r.positions.size() > resumedAt + 3; }));
    EXPECT_EQ(player.OpenCount(), 1);

    ASSERT_TRUE(r.WaitFor([&] { return std::count(r.states.begin(), r.states.end(), TFFPlayerState::psEnd) == 1; }));
    EXPECT_GE(r.LastPosition(), 1800000);

    // After the end a seek plays again from the target.
    player.Seek(1000000);
    const size_t before = r.PositionCount();
    ASSERT_TRUE(r.WaitFor([&] { return r.positions.size() > before; }));
    r.Get([&] {
      EXPECT_GE(r.positions[before], 1000000);
      EXPECT_LT(r.positions[before], 1200000);
    });
    ASSERT_TRUE(r.WaitFor([&] { return std::count(r.states.begin(), r.states.end(), TFFPlayerState::psEnd) == 2; }));
    EXPECT_EQ(player.OpenCount(), 1);

    player.Stop(true);
    EXPECT_FALSE(player.Running());
    EXPECT_EQ(r.Count(TFFPlayerState::psStop), 1u);
  }
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(Player, StopWithoutWaitingEndsTheThreadAndTheNextOpenJoinsIt) {
  const int threadsBefore = ThreadCount();
  Reports r;  // outlives the player's thread
  TFFPlayer player;
  r.Attach(player);
  ASSERT_TRUE(player.Open(clip, TFFPlayerOpenOptions{}));
  ASSERT_TRUE(r.WaitFor([&] { return r.positions.size() >= 2; }));
  player.Stop(false);
  ASSERT_TRUE(r.WaitFor([&] { return std::count(r.states.begin(), r.states.end(), TFFPlayerState::psStop) == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return !player.Running() && ThreadCount() == threadsBefore; }));
  EXPECT_FALSE(player.Running());
  EXPECT_EQ(ThreadCount(), threadsBefore);

  ASSERT_TRUE(player.Open(clip, TFFPlayerOpenOptions{}));
  ASSERT_TRUE(r.WaitFor([&] { return std::count(r.states.begin(), r.states.end(), TFFPlayerState::psPlay) == 2; }));
  EXPECT_EQ(player.OpenCount(), 2);
}

TEST_F(Player, AddressesTheOpenDoesNotAdmitAreNeverOpened) {
  struct OpenCase {
    const char* name;
    std::string url;
    std::string whitelist;
    bool admitAll;
  };
  const std::vector<OpenCase> cases = {
      {"a missing file", folder.Path() + "/missing.mp4", "file", true},
      {"a file the open does not admit", clip, "file", false},
      {"http while only files are allowed", "http://127.0.0.1:9/clip.mp4", "file", true},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reports r;  // outlives the player's thread
    TFFPlayer player;
    r.Attach(player);
    TFFPlayerOpenOptions options;
    options.ProtocolWhitelist = c.whitelist;
    if (c.admitAll) {
      options.Admit = [](const std::string&) { return true; };
    } else {
      options.Admit = [](const std::string&) { return false; };
    }
    ASSERT_TRUE(player.Open(c.url, options));
    ASSERT_TRUE(r.WaitFor([&] { return r.opened; }));
    EXPECT_FALSE(r.openOk);
    EXPECT_FALSE(r.openError.empty());
    EXPECT_EQ(r.frames, 0);
  }
}

TEST_F(Player, OpenedPausedShowsNothingUntilResumed) {
  Reports r;  // outlives the player's thread
  TFFPlayer player;
  r.Attach(player);
  TFFPlayerOpenOptions options;
  options.Paused = true;
  player.SetVolume(500);
  EXPECT_EQ(player.Volume(), 128);
  player.SetMute(true);
  ASSERT_TRUE(player.Open(clip, options));
  ASSERT_TRUE(r.WaitFor([&] { return r.opened; }));
  ASSERT_TRUE(WaitUntil([&] { return player.WaitsPaused(); }));
  EXPECT_EQ(r.PositionCount(), 0u);
  EXPECT_EQ(r.Count(TFFPlayerState::psPlay), 0u);
  player.Resume();
  ASSERT_TRUE(r.WaitFor([&] { return r.positions.size() >= 2; }));
}

TEST_F(Player, WithoutASoundDeviceThePictureStillPlays) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Reports r;  // outlives the player's thread
  TFFPlayer player;
  r.Attach(player);
  ASSERT_TRUE(player.Open(clip, TFFPlayerOpenOptions{}));
  ASSERT_TRUE(r.WaitFor([&] { return r.positions.size() >= 3; }));
  EXPECT_FALSE(player.AudioOpen());
  r.Get([&] {
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.front().rfind("No sound", 0), 0u);
  });
  player.Stop(true);
  video_player_testing::UseDummyAudio();
}

}  // namespace player_test
