// Posts by window id: a registered poster gets them, an unknown or unregistered id fails as
// a closed window does, a send with a time-out is a post, and the main thread's tasks go
// only where one registered.
#include "comm/window_target/window_target.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace comm::window_target_test {

using Post = std::tuple<uint32_t, uintptr_t, intptr_t>;

TEST(WindowTarget, PostsReachTheRegisteredPosterUntilItIsUnregistered) {
  std::vector<Post> got;
  const TWindowHandle window = RegisterWindowTarget([&](uint32_t m, uintptr_t w, intptr_t l) {
    got.emplace_back(m, w, l);
    return true;
  });
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(PostWindowMessage(window, 0xA017, 5, 1200));
  EXPECT_TRUE(SendWindowMessageTimeout(window, 0xA01A, 9, 0, 2000));
  EXPECT_EQ(got, (std::vector<Post>{{0xA017, 5, 1200}, {0xA01A, 9, 0}}));

  UnregisterWindowTarget(window);
  EXPECT_FALSE(PostWindowMessage(window, 0xA017, 5, 1));
  EXPECT_FALSE(SendWindowMessageTimeout(window, 0xA01A, 9, 0, 2000));
  EXPECT_EQ(got.size(), 2u);
  // Ids are not reused.
  const TWindowHandle next = RegisterWindowTarget([](uint32_t, uintptr_t, intptr_t) { return true; });
  EXPECT_NE(next, window);
  UnregisterWindowTarget(next);
}

TEST(WindowTarget, NoWindowAndAClosedWindowFail) {
  EXPECT_FALSE(PostWindowMessage(0, 0xA017, 0, 0));
  EXPECT_FALSE(PostWindowMessage(0x7FFFFFFF, 0xA017, 0, 0));
  const TWindowHandle closed = RegisterWindowTarget([](uint32_t, uintptr_t, intptr_t) { return false; });
  EXPECT_FALSE(PostWindowMessage(closed, 0xA017, 0, 0));
  UnregisterWindowTarget(closed);
}

TEST(WindowTarget, MainThreadTasksGoOnlyWhereOneRegistered) {
  int ran = 0;
  EXPECT_FALSE(PostToMainThread([&] { ++ran; }));
  std::vector<std::function<void()>> queued;
  SetMainThreadPoster([&](std::function<void()> task) { queued.push_back(std::move(task)); });
  EXPECT_TRUE(PostToMainThread([&] { ++ran; }));
  EXPECT_EQ(ran, 0);  // queued, not run by the poster's caller
  ASSERT_EQ(queued.size(), 1u);
  queued[0]();
  EXPECT_EQ(ran, 1);
  SetMainThreadPoster({});
  EXPECT_FALSE(PostToMainThread([&] { ++ran; }));
}

}  // namespace comm::window_target_test
