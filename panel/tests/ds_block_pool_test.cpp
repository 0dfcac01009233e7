#include "panel/ds_block_pool.h"
#include "panel/item_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using Pool = panel::dspool::TBlockPool<64>;

// Blocks freed by a thread that then ends go back to the shared list and are given again; a
// block in use is never given twice, and each holds its whole size.
TEST(DSBlockPool, BlocksFreedOnAnotherThreadAreGivenAgainAndNeverTwice) {
  constexpr size_t kCount = 1000;
  std::vector<void*> first;
  for (size_t k = 0; k < kCount; ++k) {
    first.push_back(Pool::Allocate());
    std::memset(first.back(), static_cast<int>(k & 0xFF), 64);
  }
  const std::set<void*> freed(first.begin(), first.end());
  ASSERT_EQ(freed.size(), kCount);
  for (size_t k = 0; k < kCount; ++k)
    for (size_t i = 0; i < 64; ++i) ASSERT_EQ(static_cast<unsigned char*>(first[k])[i], k & 0xFF);
  std::thread([&first] {
    for (void* p : first) Pool::Release(p);
  }).join();

  std::vector<void*> second;
  for (size_t k = 0; k < kCount; ++k) second.push_back(Pool::Allocate());
  const std::set<void*> given(second.begin(), second.end());
  EXPECT_EQ(given.size(), kCount);
#ifndef HRVS_DS_POOL_HEAP
  size_t reused = 0;
  for (void* p : second) reused += freed.count(p);
  // Only what this thread still held of its last batch comes before the freed blocks.
  EXPECT_GE(reused, kCount - 256);
#endif
  for (void* p : second) Pool::Release(p);
}

// A pooled class's objects come and go through the pool, and what they hold is theirs.
TEST(DSBlockPool, PooledItemsKeepTheirImages) {
  std::vector<std::unique_ptr<panel::TItemData>> items;
  for (int k = 0; k < 600; ++k) {
    auto item = std::make_unique<panel::TEepromData>();
    item->SetFileEeprom(panel::TDynArray(static_cast<size_t>(k % 17 + 1), static_cast<uint8_t>(k)));
    items.push_back(std::move(item));
  }
  for (int k = 0; k < 600; ++k) {
    panel::TDynArray bytes;
    ASSERT_EQ(static_cast<panel::TEepromData&>(*items[static_cast<size_t>(k)]).GetFileEeprom(bytes),
              static_cast<uint32_t>(k % 17 + 1));
    EXPECT_EQ(bytes, panel::TDynArray(static_cast<size_t>(k % 17 + 1), static_cast<uint8_t>(k)));
  }
}

}  // namespace
