// The display record of one panel event or panel trouble in the event views, and the words of
// the kind codes stored with every panel event (EventType, EventType1 ... EventType4).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/streams.h"
#include "platform/clock.h"

namespace comm {

// A plain record; InitPanelEventRecord gives it its reset values.
struct TEventRec {
  int32_t ID = 0;                  // row id of the event; -1 when none
  platform::DateTime DateTime = 0;  // date and time shown for the event
  std::string Name;                // main label (zone, area, user, door, module)
  std::string Type1;               // item number as text
  int32_t Type1Constant = 0;       // item number
  std::string Details1;            // kind word of the item
  int32_t Details1Constant = 0;    // kind code of the item
  std::string Type2;
  std::string Details2;            // serial number
  std::string Type3;               // the event text
  std::string Details3;            // second detail (kind word and text)
  std::string UserLabel;
  std::string FirstName;
  std::string LastName;
  int32_t HighLightTime = 0;
  int32_t FlashTime = 0;
  int32_t EvFeature = 0;           // event feature code; -1 when none
  bool EvBuffered = false;         // the event came from the panel's buffer
  int64_t EvSequence = 0;          // number in the panel's event numbering; -1 when none
  int64_t EvBufSequence = 0;       // the buffered event's number; -1 when none
  std::string EvGUID;
  platform::DateTime TimeOffset = 0;  // the panel's own date-time of the event
  foundation::TStream* Stream = nullptr;  // attached data; not owned by the record
};

// Resets the record before it is filled. Type1Constant and Details1Constant keep their values;
// the stream is dropped, not freed.
void InitPanelEventRecord(TEventRec& Rec);

// The word of a kind code 1..41 ("Zone", "Partition"...; not translated), with ": " appended
// when AddColon is set; the empty text for 0 and every other code.
std::string EventKindToText(int32_t Kind, bool AddColon);

}  // namespace comm
