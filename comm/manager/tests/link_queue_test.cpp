// The order rules of a request link's result queue.
#include "comm/manager/link_queue.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/streams.h"

namespace comm::link_queue_test {

class LinkQueue : public ::testing::Test {
 protected:
  foundation::TMemoryStream a, b, c;
  TComLinkQueue q;
};

TEST_F(LinkQueue, PushedEntriesLeaveFirstInFirstOutAndTheSignalFollowsTheContent) {
  EXPECT_TRUE(q.Empty());
  q.Push(&a, 1);
  EXPECT_TRUE(q.Signal().IsSet());
  q.Push(&b, 2);
  q.Push(&c, 3);
  EXPECT_EQ(q.Peek(), &a);
  EXPECT_EQ(q.MsgNumber(), 1u);
  EXPECT_EQ(q.Pop(), &a);
  EXPECT_EQ(q.Pop(), &b);
  EXPECT_TRUE(q.Signal().IsSet());
  EXPECT_EQ(q.Pop(), &c);
  EXPECT_FALSE(q.Signal().IsSet());
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.Pop(), nullptr);
  EXPECT_EQ(q.MsgNumber(), 0u);
}

TEST_F(LinkQueue, AddAndPushBackPutAnEntryWhereItIsTakenNext) {
  q.Push(&a, 1);
  q.Add(&b, 2);
  EXPECT_EQ(q.Pop(), &b);
  q.PushBack(&c);
  q.PushBack(&c);  // queued already: nothing added
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q.Pop(), &c);
  EXPECT_EQ(q.Pop(), &a);
}

TEST_F(LinkQueue, PopByNumberTakesTheFirstFromTheFrontAndLeavesAMissingNumberAlone) {
  q.Push(&a, 7);
  q.Push(&b, 9);
  q.Push(&c, 7);  // front: c(7), b(9), a(7)
  EXPECT_EQ(q.Pop(8), nullptr);
  EXPECT_EQ(q.Count(), 3);
  EXPECT_EQ(q.Pop(7), &c);
  EXPECT_EQ(q.Find(uint32_t{7}), 1);
  EXPECT_EQ(q.Find(&b), 0);
  EXPECT_EQ(q.FindType<foundation::TMemoryStream>(), 0);
  EXPECT_EQ(q.GetItem(5), nullptr);
  EXPECT_EQ(q.Extract(-1), nullptr);
  EXPECT_FALSE(q.Full());
}

TEST_F(LinkQueue, ClearFreesTheObjectsOnlyWhenTold) {
  auto* owned = new foundation::TMemoryStream;
  q.Push(owned, 1);
  q.Push(&a, 2);
  q.Remove(&a);
  q.Clear(true);  // frees `owned`; the sanitizer build sees a leak or double free otherwise
  EXPECT_TRUE(q.Empty());
  EXPECT_FALSE(q.Signal().IsSet());
}

}  // namespace comm::link_queue_test
