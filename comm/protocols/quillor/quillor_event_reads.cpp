/*
 * Turns panel pointers and store numbers into plain lists of reads and number ranges, sending
 * nothing and keeping no state between calls. For the circular lists the raw pointers pass through
 * TakeOlaPointers first, and the count and the reads must both be made from that adjusted pair.
 * For the 256-record memory one of two planners yields ranges of event numbers, which
 * Quillor37RangeReads later turns into addresses. Differences and counter products are formed in
 * 64 bits, so that a step below zero or a large counter does not wrap.
 */
#include "comm/protocols/quillor/quillor_event_reads.h"

#include <algorithm>
#include <string>

namespace comm {

TOlaListPointers TakeOlaPointers(TOlaListPointers Read, uint32_t Size) {
  if (Read.P == 0) Read.P = Size - 1;
  if (Read.S == 0 || Read.Cycle > 0) Read.S = Size - 1;
  return Read;
}

uint32_t OlaPointerCount(const TOlaListPointers& Taken, uint32_t Size) {
  if (Taken.S < Taken.P) return Taken.P - Taken.S;
  // With Size 2048, P 100 and S 2047 this gives 2048 - 2047 + 100 = 101. An S beyond the list,
  // possible as it is read from 12 bits, can make the sum negative, and that counts as 0.
  if (Taken.P < Taken.S) return static_cast<uint32_t>(std::max<int64_t>(int64_t{Size} - Taken.S + Taken.P, 0));
  return 0;
}

namespace {

// Downward from Top to Floor in reads of five, the rest in one last read; Count lowered by
// what was read.
void Walk(std::vector<TOlaEventRead>& Reads, int64_t Top, int64_t Floor, int64_t& Count) {
  while (Count > 0 && Top > Floor) {
    const int64_t c = std::min<int64_t>({5, Count, Top - Floor});
    Reads.push_back({static_cast<uint32_t>(Top - c), static_cast<uint8_t>(c)});
    Top -= c;
    Count -= c;
  }
}

}  // namespace

std::vector<TOlaEventRead> OlaReads(const TOlaListPointers& Taken, uint32_t Size, uint32_t Count,
                                    bool FromPointers) {
  std::vector<TOlaEventRead> reads;
  int64_t left = Count;
  const int64_t P = Taken.P, S = Taken.S;
  Walk(reads, P, FromPointers && S < P ? S : 0, left);
  if (P < Size && (!FromPointers || S >= P)) {
    // For a fixed count it is Count that ends the walk: with Size 2048, P 100 and Count 2048 the
    // first pass takes 100, and the remaining 1948 end at index 100, above the floor of 98.
    const int64_t floor = FromPointers && S > P ? S : std::max<int64_t>(P - 2, 0);
    Walk(reads, Size, floor, left);
  }
  return reads;
}

std::vector<TOlaEventRead> OlaRangeReads(int64_t Low, int64_t High) {
  std::vector<TOlaEventRead> reads;
  int64_t left = High - Low;
  Walk(reads, High, Low, left);
  return reads;
}

namespace {

// [Low, High) unless it is empty: an empty range would make the range read drop them all.
void Announce(TQuillorRangePlan& Plan, int64_t Low, int64_t High, int64_t Delta) {
  if (High <= Low) return;
  Plan.Ranges.push_back({static_cast<int32_t>(Low), static_cast<int32_t>(High), static_cast<int32_t>(Delta)});
}

void WholeMemory(TQuillorRangePlan& Plan, int64_t Base, int64_t p) {
  // With p up to 255 the two ranges name each of the 256 records once. A p of 0 leaves the second
  // one empty, and Announce drops it.
  Announce(Plan, Base + p, Base + kQuillor37Records, 0);
  Announce(Plan, Base, Base + p, 0);
  Plan.EventStart = static_cast<uint32_t>(Base);
  Plan.EventEnd = static_cast<uint32_t>(Base + p);
}

}  // namespace

TQuillorRangePlan NewEventRanges(uint32_t p, int32_t C, int32_t H) {
  TQuillorRangePlan plan;
  int64_t cycle = C;
  // A raised counter leads to a whole-memory read: H 70000 with C 17 gives cycle 274, so d is 1
  // and base is 70144.
  if (H > 65535 && int64_t{C} * 256 < H) cycle = H / 256 + 1;
  plan.CycleCounter = static_cast<int32_t>(cycle);
  const int64_t d = cycle - H / 256;
  const int64_t base = cycle * 256;
  if (d >= 1) {
    WholeMemory(plan, base, p);
    plan.EventCount = kQuillor37Records;
  } else if (d == 0) {
    // H 1000, C 3 and p 240 give base 768 and the range [1001, 1008), seven events. A negative d
    // falls past both branches and leaves the plan without ranges.
    const int64_t start = int64_t{H} + 1, end = base + p;
    // The store already holds every event up to the pointer: nothing to read.
    if (end > start) {
      Announce(plan, start, end, int64_t{p} - H);
      plan.EventStart = static_cast<uint32_t>(start);
      plan.EventEnd = static_cast<uint32_t>(end);
      plan.EventCount = static_cast<uint32_t>(end - start);
      plan.CountOfRanges = true;
    }
  }
  return plan;
}

TQuillorRangePlan FixedEventRanges(uint32_t p, int32_t C, uint32_t Q) {
  TQuillorRangePlan plan;
  plan.CycleCounter = C;
  const int64_t base = int64_t{C} * 256;
  if (Q == kQuillor37Records) {
    WholeMemory(plan, base, p);
  } else if (Q < p) {
    Announce(plan, base + p - Q, base + p, p);
    plan.CountOfRanges = true;
  } else if (C == 0) {
    // Nothing was written before the first record: the newest p events are all there is.
    Announce(plan, 0, p, p);
    Q = p;
  } else {
    // C 2, p 10 and Q 30 give [492, 512) and [512, 522), 20 and 10 events. When Q equals p the
    // first range is empty and is dropped.
    Announce(plan, base - (int64_t{Q} - p), base, p);
    Announce(plan, base, base + p, p);
  }
  if (!plan.Ranges.empty()) {
    plan.EventStart = static_cast<uint32_t>(plan.Ranges.back().Low);
    plan.EventEnd = static_cast<uint32_t>(plan.Ranges.back().High);
  }
  plan.EventCount = Q;
  return plan;
}

std::vector<TQuillor37Read> Quillor37RangeReads(const std::vector<TQuillorEventRange>& Ranges) {
  std::vector<TQuillor37Read> reads;
  for (const TQuillorEventRange& r : Ranges) {
    const int64_t high = r.High;
    const int64_t low = std::max<int64_t>(r.Low, high - kQuillor37Records);
    for (int64_t k = high - 1; k >= low; --k) {
      // Adding 256 keeps the record in 0 to 255 for a negative k: -1 becomes 255. Event 1003 is
      // record 235, at 4352 + 12 * 235 = 7172.
      const auto record = static_cast<uint32_t>(((k % 256) + 256) % 256);
      reads.push_back({kQuillor37OldFirstRecord + kQuillor37OldRecordSize * record, static_cast<int32_t>(k)});
    }
  }
  return reads;
}

std::vector<uint32_t> Quillor37AllRecordAddresses(uint8_t X) {
  // The record before 0 is 255. X 3 gives the order 2, 1, 0, 255, down to 3.
  const int newest = X == 0 ? 255 : X - 1;
  std::vector<uint32_t> addresses;
  addresses.reserve(kQuillor37Records);
  for (int i = newest; i >= 0; --i) addresses.push_back(kQuillor37NewFirstRecord + kQuillor37NewRecordSize * i);
  for (int i = 255; i > newest; --i) addresses.push_back(kQuillor37NewFirstRecord + kQuillor37NewRecordSize * i);
  return addresses;
}

bool ModuleSerialValue(const std::string& SerialNo, uint32_t& Value) {
  if (SerialNo.size() != 8) return false;
  uint32_t v = 0;
  for (char c : SerialNo) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else return false;
    v = v * 16 + digit;
  }
  // Eight digits fill 32 bits exactly, so v cannot overflow. Value is written on success alone and
  // keeps its old content otherwise.
  Value = v;
  return true;
}

}  // namespace comm
