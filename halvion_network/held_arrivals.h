// The unsolicited messages a manager holds for its owner until it takes them, shared
// between the addresses they came from.
//
// The owner takes messages at its own pace; a peer that sends faster than that would fill
// the whole bound with its own messages and leave no room for anyone else's. So when the
// bound is reached, a new message from an address that holds less than an even share of
// the bound (the bound divided by the number of addresses holding messages, its own
// counted) takes the place of the newest message of the address holding most; a message
// from an address holding its share or more is not kept. Every address thus keeps room for
// an even share, however fast others send, and addresses at their share do not push each
// other out in turn. Messages that come from no address (a serial line, the library's own
// notices) share the key 0.
//
// No I/O and no lock: the manager calls it under its own lock (HasRoom aside).
//
// One thread stores (the channel's) and another takes (the owner's): a block allocated by
// one and freed by the other costs both threads the allocator's cross-thread path, under the
// manager's lock. So the messages are held in slots that are used again (with links of their
// own for the lists of a number and of an address, found through two small open-addressed
// tables), the message buffers of taken messages are kept for the next messages (a few), and
// in the steady state a message held and taken neither allocates nor frees.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace halvion_network {

class HeldArrivals {
 public:
  using Bytes = std::vector<uint8_t>;

  enum class Stored {
    kKept,               // kept, nothing else dropped
    kKeptDroppingOther,  // kept in place of the newest message of `dropped`'s address
    kNotKept,            // the bound is reached and this address holds its share: not kept
    kNotAnnounced,       // `announce` failed: nothing kept, nothing dropped
  };
  struct Result {
    Stored stored = Stored::kNotKept;
    uint32_t droppedSender = 0;  // kKeptDroppingOther: whose message made room
    uint32_t droppedNumber = 0;  // and its number
  };

  explicit HeldArrivals(size_t limit) : limit_(limit) {}

  // Keeps `bytes` under `number` from `sender`. `announce` tells the owner (it runs once the
  // message is in and before anything is dropped for it); when it fails the message is
  // taken out again and nothing else is dropped. With sharing off the bound simply refuses
  // whatever comes once it is reached. `asFields` marks the bytes as a frame's fields rather
  // than a stream (the manager's concern; kept with them).
  // (`announce` is called as bool(): a template, so that a store costs no function object.)
  template <class Announce>
  Result Store(uint32_t number, uint32_t sender, Bytes bytes, Announce&& announce,
               bool asFields = false) {
    Slot victim = kNone;
    const Slot slot = Place(number, sender, std::move(bytes), asFields, victim);
    if (slot == kNone) return {};  // kNotKept
    return Settle(slot, victim, announce());
  }

  // Whether a message from `sender` would be kept now (so that one that would not need not
  // even be built).
  bool WouldKeep(uint32_t sender) const;

  // The oldest message held under `number`, or null, and whether it was stored as fields;
  // Take removes it and gives its bytes (empty when there is none).
  const Bytes* Peek(uint32_t number, bool* asFields = nullptr) const;
  Bytes Take(uint32_t number);
  // Removes the oldest message held under `number` (nothing when there is none), keeping
  // its buffer for SpareBytes.
  void Drop(uint32_t number);
  // An empty buffer, with the room of one of a message taken before when one is kept.
  Bytes SpareBytes();

  size_t Count() const { return count_.load(std::memory_order_relaxed); }
  // Whether the bound has room (then every message is kept): may be asked without the lock
  // the stores and takes run under, and then tells what it was a moment ago.
  bool HasRoom() const { return Count() < limit_; }
  size_t CountOf(uint32_t sender) const;
  void Clear();

  // Whether a full bound makes room by dropping from the address holding most (on, the
  // default) or refuses every new message (off).
  void SetSharing(bool on) { sharing_ = on; }

 private:
  using Slot = uint32_t;
  static constexpr Slot kNone = UINT32_MAX;
  // A message held, or a free slot (then `nextOfNumber` links the free ones).
  struct Entry {
    uint32_t number = 0;
    uint32_t sender = 0;
    Bytes bytes;
    bool asFields = false;
    Slot prevOfNumber = kNone, nextOfNumber = kNone;  // its number's list, oldest first
    Slot prevOfSender = kNone, nextOfSender = kNone;  // its address's list, newest last
  };
  // The messages of one number or one address: the ends of their list and how many.
  struct Chain {
    uint32_t key = 0;
    Slot first = kNone, last = kNone;
    uint32_t count = 0;
  };
  // The chains of the keys holding messages, side by side (so that the addresses can all be
  // looked at), found by key through an open-addressed table of their places.
  class Chains {
   public:
    Chain* Find(uint32_t key);
    const Chain* Find(uint32_t key) const;
    Chain& Add(uint32_t key);  // a key not there yet
    void Erase(uint32_t key);  // a key that is there
    const std::vector<Chain>& All() const { return chains_; }
    void Clear();

   private:
    size_t Home(uint32_t key) const;
    size_t PlaceOf(uint32_t key) const;  // its place in `table_` (it is there)
    void Grow();
    std::vector<Chain> chains_;
    std::vector<uint32_t> table_;  // index into chains_, or kNone
  };
  // How many buffers are kept, and the largest room kept: a buffer is kept only up to the
  // usual message's room, so that a large one (a batch) does not stay. Peers with a window of
  // frames in flight have that many held at once before the owner takes them, so as many as
  // the widest window are kept (never more than the busiest moment held).
  static constexpr size_t kKeptBuffers = 256;
  static constexpr size_t kKeptBufferRoom = 4096;

  // The address whose newest message makes room for one from `sender`; none when the bound
  // has room or `sender` holds its share.
  std::optional<uint32_t> MakesRoom(uint32_t sender) const;
  // Store's halves: the message put in a slot at the end of its lists (kNone when it is not
  // kept; `victim`: the message that will make room for it, or kNone), then, once the owner
  // was told or not, the victim dropped or the message taken out again.
  Slot Place(uint32_t number, uint32_t sender, Bytes bytes, bool asFields, Slot& victim);
  Result Settle(Slot slot, Slot victim, bool announced);
  void Remove(Slot slot);
  // Puts `slot` at the end of the list of `key` (made when missing) / takes it out of that
  // list (the key goes with its last message); the list runs through the entries' Prev and
  // Next members.
  template <Slot Entry::*Prev, Slot Entry::*Next>
  void Append(Chains& chains, uint32_t key, Slot slot);
  template <Slot Entry::*Prev, Slot Entry::*Next>
  void Unlink(Chains& chains, uint32_t key, Slot slot);

  const size_t limit_;
  bool sharing_ = true;
  // Changed under the owner's lock only (a load and a store, no atomic step); read without
  // it by HasRoom.
  std::atomic<size_t> count_{0};
  void SetCount(size_t count) { count_.store(count, std::memory_order_relaxed); }
  std::vector<Entry> entries_;
  Slot free_ = kNone;
  Chains byNumber_;
  Chains bySender_;
  std::vector<Bytes> keptBuffers_;
};

}  // namespace halvion_network
