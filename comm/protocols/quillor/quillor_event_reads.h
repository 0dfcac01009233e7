// The arithmetic of the Quillor panels' event memories: which reads cover the events an
// upload asks for, and how the unique event numbers are made. No link, no panel: the protocol
// builds its messages from these answers.
//
// Variable-length (OLA) panels keep circular lists of events (one list of 2048, or a
// security list of 512 and an access list of 3072) with a next-event pointer P, an
// oldest-event pointer S and a wrap counter. The 37-byte (WQ/RT/Y) panels keep 256 records;
// the older firmware is read by ranges of unique event numbers [Low, High), event k being
// record k mod 256.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace comm {

inline constexpr uint32_t kOlaOneListSize = 2048;
inline constexpr uint32_t kOlaSecurityListSize = 512;
inline constexpr uint32_t kOlaAccessListSize = 3072;
inline constexpr uint32_t kQuillor37Records = 256;
// Where the 37-byte records lie: firmware 4.10 and up, older firmware.
inline constexpr uint32_t kQuillor37NewFirstRecord = 4288, kQuillor37NewRecordSize = 13;
inline constexpr uint32_t kQuillor37OldFirstRecord = 4352, kQuillor37OldRecordSize = 12;
inline constexpr uint32_t kQuillor37NewPointerBlock = 4097, kQuillor37OldPointerBlock = 4215;
// An offline module's event memory: 24 reads of 32 bytes.
inline constexpr uint32_t kModuleEventsAddress = 31744;
inline constexpr int kModuleEventReads = 24;
inline constexpr uint8_t kModuleEventReadSize = 32;

// One read of Count events from buffer index StartAt.
struct TOlaEventRead {
  uint32_t StartAt = 0;
  uint8_t Count = 0;
  bool operator==(const TOlaEventRead&) const = default;
};

// A list's pointers as the panel gave them, and as the upload takes them: a P of 0 is the
// list's last index; a wrapped list (or an S of 0) has its oldest event at the last index.
struct TOlaListPointers {
  uint32_t P = 0, S = 0;
  int32_t Cycle = 0;
};
TOlaListPointers TakeOlaPointers(TOlaListPointers Read, uint32_t Size);
// The events between the pointers: P - S, or Size - S + P when the list wrapped (S above P),
// none when they meet.
uint32_t OlaPointerCount(const TOlaListPointers& Taken, uint32_t Size);
// The reads of Count events, newest first: downward from P (to S when the count came from the
// pointers and S < P, else to 0), then, when the list wrapped or the count is fixed, from the
// top of the list down to S (or to P - 2 for a fixed count). Each pass reads five at a time
// and ends with one read of what is left above its floor; every event is read once.
std::vector<TOlaEventRead> OlaReads(const TOlaListPointers& Taken, uint32_t Size, uint32_t Count,
                                    bool FromPointers);
// The reads of the range [Low, High) of one list, downward from High - 5, the rest last.
std::vector<TOlaEventRead> OlaRangeReads(int64_t Low, int64_t High);

// A range of unique event numbers [Low, High) announced for reading, with its delta.
struct TQuillorEventRange {
  int32_t Low = 0, High = 0, Delta = 0;
  bool operator==(const TQuillorEventRange&) const = default;
};
struct TQuillorRangePlan {
  std::vector<TQuillorEventRange> Ranges;  // in the order they are announced
  int32_t CycleCounter = 0;                 // the wrap counter the numbers are made with
  uint32_t EventStart = 0, EventEnd = 0, EventCount = 0;
  bool CountOfRanges = false;  // the site manager's count of its ranges may stand for EventCount
};
// Older 37-byte firmware, all-new upload: the events after the store's newest number H, from
// the next-record pointer p and the wrap counter C (raised from H when the panel's counter
// is behind a store beyond 65535). Nothing when the store is ahead or already has them.
TQuillorRangePlan NewEventRanges(uint32_t p, int32_t C, int32_t H);
// The same for a fixed count Q (1-256) of the newest events.
TQuillorRangePlan FixedEventRanges(uint32_t p, int32_t C, uint32_t Q);

// One 37-byte record read: its memory address and the unique number of its event.
struct TQuillor37Read {
  uint32_t Address = 0;
  int32_t UniqueID = 0;
  bool operator==(const TQuillor37Read&) const = default;
};
// The reads of the ranges, newest first within each, each event number k from record k mod
// 256 (never negative); a range longer than the memory keeps its newest 256 events.
std::vector<TQuillor37Read> Quillor37RangeReads(const std::vector<TQuillorEventRange>& Ranges);
// Firmware 4.10 and up: every record, newest (the one before X) first.
std::vector<uint32_t> Quillor37AllRecordAddresses(uint8_t X);

// The number an offline module's serial number gives its events (eight hexadecimal
// characters, the first pair most significant); false for any other serial number.
bool ModuleSerialValue(const std::string& SerialNo, uint32_t& Value);

}  // namespace comm
