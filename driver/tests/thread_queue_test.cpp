// TNXThreadQueue: order of Push, Add and Pop, the signal's life, and what the removing
// operations leave behind.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "driver/thread_queue.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid002a_messages.h"

namespace thread_queue_test {

using netmsg::TNXChannel_DisconnectMessage;
using netmsg::TNXPID002A_ConnectRequestMessage;
using netmsg::TNXPID002A_Message;

TEST(TNXThreadQueue, OrderAndSignal) {
  TNXThreadQueue q;
  TNXPID002A_ConnectRequestMessage a, b, c;
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.Pop(), nullptr);

  q.Push(&a);
  q.Push(&b);
  EXPECT_FALSE(q.Empty());
  EXPECT_EQ(q.Peek(), &a);
  EXPECT_EQ(q.Pop(), &a);
  EXPECT_FALSE(q.Empty());
  EXPECT_EQ(q.Pop(), &b);
  EXPECT_TRUE(q.Empty());  // reset with the last Pop
  EXPECT_EQ(q.Pop(), nullptr);

  q.Add(&a);
  q.Push(&b);
  EXPECT_EQ(q.Pop(), &a);  // Add puts it where Pop takes next

  // PushBack of a queued item changes nothing; of a new one, appends.
  q.PushBack(&b);
  EXPECT_EQ(q.Count(), 1);
  q.PushBack(&c);
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q.Find(&c), 1);
  EXPECT_EQ(q.Find(&a), -1);

  // Extract out of range returns none and keeps the signal while items remain.
  EXPECT_EQ(q.Extract(-1), nullptr);
  EXPECT_EQ(q.Extract(q.Count()), nullptr);
  EXPECT_FALSE(q.Empty());
  EXPECT_EQ(q.Extract(0), &b);
  q.Remove(&c);
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.Extract(0), nullptr);
  EXPECT_TRUE(q.Empty());
}

TEST(TNXThreadQueue, CapacityItemsTypesAndClear) {
  TNXThreadQueue q;
  q.MaxItems = 2;
  TNXPID002A_ConnectRequestMessage a, b;
  TNXChannel_DisconnectMessage other;
  q.Add(&other);
  EXPECT_FALSE(q.Full());
  q.Add(&a);
  EXPECT_TRUE(q.Full());
  q.Add(&b);  // nothing enforces the capacity
  EXPECT_EQ(q.Count(), 3);
  EXPECT_EQ(q.FindType(TNXPID002A_Message::StaticClassInfo()), 1);
  EXPECT_EQ(q.FindType(netmsg::TNXCustomMessage::StaticClassInfo()), 0);

  EXPECT_EQ(q.GetItem(5), nullptr);
  q.SetItem(5, &a);  // out of range: nothing
  q.SetItem(0, nullptr);
  q.Pack();
  EXPECT_EQ(q.Count(), 2);
  q.Remove(0);
  EXPECT_EQ(q.GetItem(0), &b);

  q.Clear(false);  // the items live on
  EXPECT_EQ(q.Count(), 0);
  EXPECT_TRUE(q.Empty());

  // Clear(true) frees them (the sanitizer build would report a leak otherwise).
  q.Add(new TNXPID002A_ConnectRequestMessage());
  q.Add(new TNXChannel_DisconnectMessage());
  q.Clear(true);
  EXPECT_EQ(q.Count(), 0);
}

TEST(TNXThreadQueue, AConsumerWakesOnTheSignal) {
  TNXThreadQueue q;
  TNXPID002A_ConnectRequestMessage item;
  netmsg::TPersistent* taken = nullptr;
  std::thread consumer([&] {
    while (taken == nullptr) {
      q.Signal().Wait();
      taken = q.Pop();  // a waiter that wakes still looks
    }
  });
  q.Add(&item);
  consumer.join();
  EXPECT_EQ(taken, &item);
  EXPECT_TRUE(q.Empty());
}

}  // namespace thread_queue_test
