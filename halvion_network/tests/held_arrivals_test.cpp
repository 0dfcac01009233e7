// The bound of unsolicited messages a manager holds for its owner, shared between the
// addresses they came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "halvion_network/held_arrivals.h"

namespace held_arrivals_test {

using halvion_network::HeldArrivals;
using Stored = HeldArrivals::Stored;

constexpr uint32_t kFlooder = 0x7F000005;  // 127.0.0.5
constexpr uint32_t kPanel = 0x7F000001;
constexpr uint32_t kOtherPanel = 0x7F000002;

HeldArrivals::Result Store(HeldArrivals& held, uint32_t number, uint32_t sender) {
  return held.Store(number, sender, {static_cast<uint8_t>(number)}, [] { return true; });
}

// Messages of several addresses held and all taken again, in an order of their own, so that
// what comes next goes into the places those left.
void WearIn(HeldArrivals& held) {
  const uint32_t senders[] = {kPanel, 0x7F000009, kFlooder, kOtherPanel, 0x7F00000A};
  for (uint32_t n = 1000; n < 1040; ++n) Store(held, n, senders[n % 5]);
  for (uint32_t n = 1000; n < 1040; n += 2) held.Drop(n);
  for (uint32_t n = 1039; n > 1000; n -= 2) held.Take(n);
  ASSERT_EQ(held.Count(), 0u);
}

TEST(HeldArrivals, AFullBoundMakesRoomForAddressesBelowTheirShare) {
  for (const bool wornIn : {false, true}) {
    SCOPED_TRACE(wornIn ? "after other messages came and went" : "fresh");
    HeldArrivals held(8);
    if (wornIn) WearIn(held);
    for (uint32_t n = 1; n <= 8; ++n) EXPECT_EQ(Store(held, n, kFlooder).stored, Stored::kKept);

    // One step at a time: who sends, what becomes of it, and what is held afterwards.
    struct Step {
      uint32_t number;
      uint32_t sender;
      Stored stored;
      uint32_t droppedNumber;  // kKeptDroppingOther: the newest of the address holding most
      size_t flooder, panel, other;
    };
    const Step steps[] = {
        {9, kFlooder, Stored::kNotKept, 0, 8, 0, 0},           // holds its share (all): not kept
        {10, kPanel, Stored::kKeptDroppingOther, 8, 7, 1, 0},  // takes the flooder's newest
        {11, kPanel, Stored::kKeptDroppingOther, 7, 6, 2, 0},
        {12, kOtherPanel, Stored::kKeptDroppingOther, 6, 5, 2, 1},
        {13, kPanel, Stored::kKeptDroppingOther, 5, 4, 3, 1},
        {14, kPanel, Stored::kNotKept, 0, 4, 3, 1},  // 3 of 8 with 3 addresses: its share
        {15, kOtherPanel, Stored::kKeptDroppingOther, 4, 3, 3, 2},
        {16, kFlooder, Stored::kNotKept, 0, 3, 3, 2},  // addresses at their share keep their places
        {17, kOtherPanel, Stored::kKeptDroppingOther, 3, 2, 3, 3},
        {18, kOtherPanel, Stored::kNotKept, 0, 2, 3, 3},
    };
    for (const Step& s : steps) {
      const auto result = Store(held, s.number, s.sender);
      EXPECT_EQ(result.stored, s.stored) << s.number;
      if (s.stored == Stored::kKeptDroppingOther) {
        EXPECT_EQ(result.droppedNumber, s.droppedNumber) << s.number;
      }
      EXPECT_EQ(held.Count(), 8u) << s.number;
      EXPECT_EQ(held.CountOf(kFlooder), s.flooder) << s.number;
      EXPECT_EQ(held.CountOf(kPanel), s.panel) << s.number;
      EXPECT_EQ(held.CountOf(kOtherPanel), s.other) << s.number;
    }
    // What was dropped is gone; what was kept is there, its bytes as given.
    for (uint32_t gone : {3u, 8u, 14u}) EXPECT_EQ(held.Peek(gone), nullptr) << gone;
    ASSERT_NE(held.Peek(1), nullptr);
    ASSERT_NE(held.Peek(17), nullptr);
    EXPECT_EQ(*held.Peek(17), std::vector<uint8_t>{17});
    // WouldKeep says beforehand what Store does.
    EXPECT_FALSE(held.WouldKeep(kOtherPanel));
    EXPECT_TRUE(held.WouldKeep(0x7F000009));
  }
}

// The buffer of a message taken goes to the next one (SpareBytes), unless it is larger than
// the usual message's room; as many as a window of frames in flight are kept, not more.
TEST(HeldArrivals, ATakenMessagesBufferIsKeptForTheNextUpToTheUsualRoom) {
  HeldArrivals held(64);
  EXPECT_EQ(held.SpareBytes().capacity(), 0u);  // none taken yet
  struct Case {
    size_t size;
    bool kept;
  };
  for (const Case c : {Case{1, true}, Case{200, true}, Case{4096, true}, Case{4097, false},
                       Case{1 << 20, false}}) {
    SCOPED_TRACE(c.size);
    held.Store(1, kPanel, std::vector<uint8_t>(c.size, 0x5A), [] { return true; });
    held.Drop(1);
    EXPECT_EQ(held.Peek(1), nullptr);
    const std::vector<uint8_t> spare = held.SpareBytes();
    EXPECT_TRUE(spare.empty());
    EXPECT_EQ(spare.capacity() >= c.size, c.kept);
    EXPECT_EQ(held.SpareBytes().capacity(), 0u);  // one taken, one kept
  }
  // A whole window of frames held at once (up to the widest a peer uses, 256 registrations in
  // flight) leaves all its buffers for the next window, and no more stay after a larger burst.
  struct Burst {
    uint32_t held;
    size_t kept;
  };
  for (const Burst b : {Burst{64, 64}, Burst{256, 256}, Burst{300, 256}}) {
    SCOPED_TRACE(b.held);
    HeldArrivals many(1024);
    for (uint32_t n = 1; n <= b.held; ++n)
      many.Store(n, kPanel, std::vector<uint8_t>(100, 1), [] { return true; });
    for (uint32_t n = 1; n <= b.held; ++n) many.Drop(n);
    size_t kept = 0;
    while (many.SpareBytes().capacity() > 0) ++kept;
    EXPECT_EQ(kept, b.kept);
  }
}

TEST(HeldArrivals, ATakenMessageMakesRoomAndSeveralUnderOneNumberGoOldestFirst) {
  HeldArrivals held(3);
  EXPECT_EQ(held.Store(7, kPanel, {1}, [] { return true; }).stored, Stored::kKept);
  EXPECT_EQ(held.Store(7, kPanel, {2}, [] { return true; }).stored, Stored::kKept);
  EXPECT_EQ(held.Store(8, kPanel, {3}, [] { return true; }).stored, Stored::kKept);
  EXPECT_EQ(Store(held, 9, kPanel).stored, Stored::kNotKept);
  EXPECT_EQ(*held.Peek(7), std::vector<uint8_t>{1});
  EXPECT_EQ(held.Take(7), std::vector<uint8_t>{1});
  EXPECT_EQ(*held.Peek(7), std::vector<uint8_t>{2});
  EXPECT_TRUE(held.Take(12345).empty());
  EXPECT_EQ(held.CountOf(kPanel), 2u);
  EXPECT_EQ(Store(held, 9, kPanel).stored, Stored::kKept);
  held.Take(7);
  held.Take(7);  // nothing more under 7: no change
  EXPECT_EQ(held.Peek(7), nullptr);
  EXPECT_EQ(held.Count(), 2u);
}

TEST(HeldArrivals, AFailedAnnouncementKeepsAndDropsNothing) {
  HeldArrivals held(2);
  Store(held, 1, kFlooder);
  Store(held, 2, kFlooder);
  EXPECT_EQ(held.Store(3, kPanel, {3}, [] { return false; }).stored, Stored::kNotAnnounced);
  EXPECT_EQ(held.CountOf(kFlooder), 2u);
  EXPECT_EQ(held.CountOf(kPanel), 0u);
  EXPECT_EQ(held.Peek(3), nullptr);
  ASSERT_NE(held.Peek(2), nullptr);
}

// A flooding address sends three messages for each one the owner takes; a panel sends one
// now and then. With sharing every panel message reaches the owner; without it, most of
// them find the bound full of the flooder's.
TEST(HeldArrivals, AFloodCannotCrowdOutAnotherAddress) {
  for (const bool sharing : {true, false}) {
    HeldArrivals held(64);
    held.SetSharing(sharing);
    std::deque<uint32_t> announced;  // the owner takes in the order it was told
    uint32_t number = 1;
    int panelSent = 0, panelTaken = 0;
    auto send = [&](uint32_t sender) {
      const uint32_t n = number++;
      if (held.Store(n, sender, {static_cast<uint8_t>(sender)}, [] { return true; }).stored !=
          Stored::kNotKept)
        announced.push_back(n);
    };
    for (int step = 0; step < 20000; ++step) {
      for (int i = 0; i < 3; ++i) send(kFlooder);
      if (step % 50 == 0) {
        send(kPanel);
        ++panelSent;
      }
      // The owner takes one: a number whose message was dropped is found empty.
      while (!announced.empty()) {
        const uint32_t n = announced.front();
        announced.pop_front();
        if (const auto* bytes = held.Peek(n)) {
          if ((*bytes)[0] == static_cast<uint8_t>(kPanel)) ++panelTaken;
          held.Take(n);
          break;
        }
      }
    }
    while (!announced.empty()) {
      if (const auto* bytes = held.Peek(announced.front()))
        if ((*bytes)[0] == static_cast<uint8_t>(kPanel)) ++panelTaken;
      held.Take(announced.front());
      announced.pop_front();
    }
    if (sharing) {
      EXPECT_EQ(panelTaken, panelSent);
    } else {
      EXPECT_LT(panelTaken, panelSent / 2);
    }
  }
}

// Many stores, takes and drops, some under the same number, from a few addresses into a
// small bound, against a plain list of what should be held (in the order stored): after
// each step the same is held, found by number and counted by address, and each full bound
// drops the same message.
TEST(HeldArrivals, ManyStoresTakesAndDropsHoldWhatAPlainListHolds) {
  struct Held {
    uint32_t number;
    uint32_t sender;
    std::vector<uint8_t> bytes;
  };
  constexpr size_t kLimit = 12;
  const uint32_t senders[] = {0, kPanel, kOtherPanel, kFlooder, 0x7F000009};
  HeldArrivals held(kLimit);
  std::vector<Held> model;  // oldest first
  auto countOf = [&](uint32_t sender) {
    return static_cast<size_t>(std::count_if(model.begin(), model.end(),
                                             [&](const Held& h) { return h.sender == sender; }));
  };
  auto oldestOf = [&](uint32_t number) {
    return std::find_if(model.begin(), model.end(), [&](const Held& h) { return h.number == number; });
  };
  std::mt19937 random(85);
  bool sharing = true;
  uint32_t serial = 0;
  for (int step = 0; step < 40000; ++step) {
    const uint32_t number = random() % 16;
    const int what = static_cast<int>(random() % 10);
    if (what < 5) {
      // The flooder sends more than the others.
      const uint32_t sender = senders[random() % 2 == 0 ? 3 : random() % 5];
      const bool announced = random() % 16 != 0;
      const std::vector<uint8_t> bytes = {static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                                          static_cast<uint8_t>(serial >> 16)};
      ++serial;
      // What should become of it.
      Stored expected = Stored::kKept;
      std::vector<Held>::iterator victim = model.end();
      if (model.size() >= kLimit) {
        expected = Stored::kNotKept;
        const size_t mine = countOf(sender);
        size_t holders = mine == 0 ? 1 : 0;
        uint32_t busiest = 0;
        size_t most = 0;
        for (const uint32_t s : senders) {
          const size_t n = countOf(s);
          if (n > 0) ++holders;
          if (n > most || (n == most && n > 0 && s > busiest)) {
            most = n;
            busiest = s;
          }
        }
        if (sharing && mine * holders < kLimit) {
          expected = Stored::kKeptDroppingOther;
          for (auto it = model.begin(); it != model.end(); ++it)
            if (it->sender == busiest) victim = it;  // its newest
        }
      }
      EXPECT_EQ(held.WouldKeep(sender), expected != Stored::kNotKept) << step;
      if (expected != Stored::kNotKept && !announced) expected = Stored::kNotAnnounced;
      const auto result = held.Store(number, sender, bytes, [&] { return announced; });
      ASSERT_EQ(result.stored, expected) << step;
      if (expected == Stored::kKeptDroppingOther) {
        EXPECT_EQ(result.droppedSender, victim->sender) << step;
        EXPECT_EQ(result.droppedNumber, victim->number) << step;
        model.erase(victim);
      }
      if (expected == Stored::kKept || expected == Stored::kKeptDroppingOther)
        model.push_back({number, sender, bytes});
    } else if (what < 8) {
      const auto oldest = oldestOf(number);
      const std::vector<uint8_t> taken = held.Take(number);
      if (oldest == model.end()) {
        EXPECT_TRUE(taken.empty()) << step;
      } else {
        EXPECT_EQ(taken, oldest->bytes) << step;
        model.erase(oldest);
      }
    } else if (what < 9) {
      held.Drop(number);
      if (const auto oldest = oldestOf(number); oldest != model.end()) model.erase(oldest);
    } else if (random() % 200 == 0) {
      held.Clear();
      model.clear();
    } else if (random() % 50 == 0) {
      sharing = !sharing;
      held.SetSharing(sharing);
    }
    ASSERT_EQ(held.Count(), model.size()) << step;
    for (const uint32_t s : senders) ASSERT_EQ(held.CountOf(s), countOf(s)) << step;
    for (uint32_t n = 0; n < 16; ++n) {
      const auto oldest = oldestOf(n);
      const std::vector<uint8_t>* peeked = held.Peek(n);
      ASSERT_EQ(peeked == nullptr, oldest == model.end()) << step << " " << n;
      if (peeked != nullptr) {
        ASSERT_EQ(*peeked, oldest->bytes) << step << " " << n;
      }
    }
  }
}

}  // namespace held_arrivals_test
