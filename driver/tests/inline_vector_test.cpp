// TInlineVector: every length behaves as a std::vector's, on both sides of the inline room,
// and a secret leaves no byte behind where it was held.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "driver/account_registry.h"
#include "driver/inline_vector.h"

namespace inline_vector_test {

using TBytes = TInlineVector<uint8_t, 32>;
using TSecret = TInlineVector<uint8_t, 32, true>;
using TSmall = TInlineVector<uint8_t, 4>;  // room for 8 (the heap pointer's)
using TDigests = TInlineVector<uint64_t, 8>;

// Lengths around the inline room of each kind: empty, one, the room's edge, a heap block,
// one long enough to grow that block again.
const size_t kLengths[] = {0, 1, 3, 7, 8, 9, 31, 32, 33, 40, 64, 65, 200};

template <class T>
std::vector<T> Values(size_t count, int seed) {
  std::vector<T> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = static_cast<T>(seed * 31 + static_cast<int>(i) * 7 + 1);
  return values;
}

template <class V>
std::vector<typename V::value_type> AsVector(const V& v) {
  return std::vector<typename V::value_type>(v.begin(), v.end());
}

// From every length to every length, each way of writing it gives what a std::vector gives.
template <class V>
void FromEveryLengthToEvery() {
  using T = typename V::value_type;
  for (size_t from : kLengths) {
    for (size_t to : kLengths) {
      SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
      const std::vector<T> first = Values<T>(from, 1), second = Values<T>(to, 2);

      V assigned(first);
      assigned.assign(second.begin(), second.end());
      EXPECT_EQ(AsVector(assigned), second);
      EXPECT_EQ(assigned.size(), to);
      EXPECT_EQ(assigned.empty(), to == 0);
      EXPECT_EQ(assigned.on_heap(), to > V::kInline);

      V resized(first);
      std::vector<T> model = first;
      resized.resize(to, T{9});
      model.resize(to, T{9});
      EXPECT_EQ(AsVector(resized), model);
      resized.resize(from);
      model.resize(from);
      EXPECT_EQ(AsVector(resized), model);

      V pushed(first);
      model = first;
      for (T value : second) {
        pushed.push_back(value);
        model.push_back(value);
      }
      EXPECT_EQ(AsVector(pushed), model);

      V filled(first);
      filled.assign(to, T{5});
      EXPECT_EQ(AsVector(filled), std::vector<T>(to, T{5}));

      V copied(first), target(second);
      target = copied;
      EXPECT_EQ(AsVector(target), first);
      EXPECT_EQ(AsVector(copied), first);
      EXPECT_TRUE(target == copied);
      EXPECT_TRUE(target == first);
      EXPECT_EQ(target == V(second), first == second);

      V moved(second);
      V taker(first);
      taker = std::move(moved);
      EXPECT_EQ(AsVector(taker), second);
      EXPECT_TRUE(moved.empty());
      V constructed(std::move(taker));
      EXPECT_EQ(AsVector(constructed), second);
      EXPECT_TRUE(taker.empty());

      V fromVector(first);
      std::vector<T> source = second;
      fromVector = std::move(source);
      EXPECT_EQ(AsVector(fromVector), second);
      EXPECT_TRUE(source.empty());

      constructed.clear();
      EXPECT_TRUE(constructed.empty());
      EXPECT_FALSE(constructed.on_heap());
    }
  }
}

TEST(InlineVector, EveryLengthBehavesAsAVector) {
  FromEveryLengthToEvery<TBytes>();
  FromEveryLengthToEvery<TSecret>();
  FromEveryLengthToEvery<TSmall>();
  FromEveryLengthToEvery<TDigests>();
}

TEST(InlineVector, HoldsUpToItsRoomInsideAndTheRestOnTheHeap) {
  EXPECT_EQ(TSmall::kInline, 8u);
  EXPECT_EQ(TBytes::kInline, 32u);
  EXPECT_EQ(TDigests::kInline, 8u);
  EXPECT_EQ(sizeof(TSmall), 16u);
  EXPECT_EQ(sizeof(TBytes), 40u);
  TBytes bytes;
  bytes.assign(32, 1);
  const auto* self = reinterpret_cast<const char*>(&bytes);
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  EXPECT_TRUE(data >= self && data + 32 <= self + sizeof bytes);
  bytes.push_back(2);
  data = reinterpret_cast<const char*>(bytes.data());
  EXPECT_FALSE(data >= self && data < self + sizeof bytes);
}

// A secret built in a buffer we can read after it let go of its bytes.
struct SecretInBuffer {
  alignas(TSecret) unsigned char buffer[sizeof(TSecret)];
  TSecret* secret;
  SecretInBuffer() {
    std::memset(buffer, 0xEE, sizeof buffer);
    secret = new (buffer) TSecret;
  }
  // The inline room's bytes from `from` on (the heap pointer shares the first 8).
  bool RoomZeroFrom(size_t from) const {
    for (size_t i = from; i < TSecret::kInline; ++i)
      if (buffer[i] != 0) return false;
    return true;
  }
};

TEST(InlineVector, ASecretZeroesWhatItLetsGo) {
  const std::vector<uint8_t> key = Values<uint8_t>(32, 3);
  {
    SecretInBuffer held;
    *held.secret = key;
    held.secret->assign(key.begin(), key.begin() + 5);  // overwritten with fewer
    EXPECT_TRUE(held.RoomZeroFrom(5));
    held.secret->~TSecret();
    EXPECT_TRUE(held.RoomZeroFrom(0));
  }
  {
    SecretInBuffer held;
    *held.secret = key;
    held.secret->resize(40);  // moved to the heap
    EXPECT_TRUE(held.RoomZeroFrom(sizeof(void*)));
    held.secret->~TSecret();
  }
  {
    SecretInBuffer held;
    *held.secret = key;
    TSecret taker(std::move(*held.secret));
    EXPECT_TRUE(held.RoomZeroFrom(0));
    EXPECT_EQ(taker, key);
    held.secret->~TSecret();
  }
  {
    // A key handed over from a std::vector leaves none in that vector's block.
    TSecret secret;
    std::vector<uint8_t> line = key;
    const uint8_t* block = line.data();
    secret = std::move(line);
    EXPECT_EQ(secret, key);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(line.data(), block);  // cleared, the block kept
    for (size_t i = 0; i < key.size(); ++i) EXPECT_EQ(block[i], 0) << i;
  }
}

TEST(InlineVector, AnAccountsKeyIsZeroedWhenTheAccountGoes) {
  alignas(TNXIPRAccount) unsigned char buffer[sizeof(TNXIPRAccount)];
  std::memset(buffer, 0xEE, sizeof buffer);
  auto* account = new (buffer) TNXIPRAccount;
  account->fAccountKey = Values<uint8_t>(32, 4);
  const size_t at = static_cast<size_t>(reinterpret_cast<unsigned char*>(account->fAccountKey.data()) - buffer);
  ASSERT_LE(at + 32, sizeof buffer);
  account->~TNXIPRAccount();
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(buffer[at + i], 0) << i;
}

}  // namespace inline_vector_test
