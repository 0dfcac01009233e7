#include "foundation/cached_cast.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace cached_cast_test {

struct Base {
  virtual ~Base() = default;
  int base = 1;
};
struct Other {
  virtual ~Other() = default;
  int other = 2;
};
struct Target : Base {
  int target = 3;
};
struct MoreTarget : Target {};
struct NotTarget : Base {};
// The Base part sits behind Other, so a static downcast from Base moves the pointer.
struct ShiftedTarget : Other, Target {};
// Two Base parts: only the one inside Target leads to a Target by a static downcast.
struct Twice : Target, NotTarget {};

// Every object of a list in turn, twice over, so the remembered class changes between
// calls: the answer must be the dynamic_cast's every time.
TEST(CachedDownCast, AnswersAsDynamicCastWhateverClassWasProvedBefore) {
  std::vector<std::unique_ptr<Base>> items;
  items.push_back(std::make_unique<Target>());
  items.push_back(std::make_unique<Target>());
  items.push_back(std::make_unique<NotTarget>());
  items.push_back(std::make_unique<MoreTarget>());
  items.push_back(std::make_unique<ShiftedTarget>());
  items.push_back(std::make_unique<Target>());
  items.push_back(nullptr);
  Twice twice;
  std::vector<Base*> objects;
  for (const auto& item : items) objects.push_back(item.get());
  // The same object through each of its Base parts, the one inside Target first.
  objects.push_back(static_cast<Base*>(static_cast<Target*>(&twice)));
  objects.push_back(static_cast<Base*>(static_cast<NotTarget*>(&twice)));
  foundation::TCastCache seen{nullptr};
  for (int pass = 0; pass < 2; ++pass) {
    for (Base* object : objects) {
      Target* expected = dynamic_cast<Target*>(object);
      EXPECT_EQ(foundation::CachedDownCast<Target>(object, seen), expected);
      // The same object again: now through the remembered class where it was proved.
      EXPECT_EQ(foundation::CachedDownCast<Target>(object, seen), expected);
    }
  }
}

// The same with a few classes remembered: fewer entries than classes, so entries are
// replaced while the objects come round again.
TEST(CachedDownCast, SeveralClassesAnswerAsDynamicCast) {
  Target target;
  MoreTarget more;
  NotTarget notTarget;
  ShiftedTarget shifted;
  Twice twice;
  const std::vector<Base*> objects{&target,
                                   &more,
                                   &notTarget,
                                   &shifted,
                                   nullptr,
                                   static_cast<Base*>(static_cast<Target*>(&twice)),
                                   static_cast<Base*>(static_cast<NotTarget*>(&twice))};
  foundation::TCastCacheSet<2> seen;
  for (int pass = 0; pass < 3; ++pass)
    for (Base* object : objects) {
      EXPECT_EQ(foundation::CachedDownCast<Target>(object, seen), dynamic_cast<Target*>(object));
      EXPECT_EQ(foundation::CachedDownCast<Target>(object, seen), dynamic_cast<Target*>(object));
    }
}

}  // namespace cached_cast_test
