/*
 * Checks two helpers for panel events: the text for a kind of event, and the reset of an event
 * record to its starting values. The tests share no state; the first walks a table of inputs, the
 * second fills a record, resets it once and looks at the fields.
 */
#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "platform/clock.h"
#include "comm/events/panel_event_record.h"

namespace comm {
namespace panel_event_record_test {

// Asking for the colon adds a colon and a space, but not to an empty text: 9 gives "Zone: ", while
// 0, 42 and -1 stay empty even with the colon asked for.
TEST(EventKindToText, WordsColonAndCodesOutsideTheList) {
  struct Case {
    int32_t kind;
    bool colon;
    const char* text;
  };
  const Case cases[] = {
      {9, true, "Zone: "},          {9, false, "Zone"},
      {0, true, ""},                {0, false, ""},
      {42, false, ""},              {42, true, ""},
      {-1, true, ""},               {1, false, "System"},
      {5, false, "Arming_Disarming"}, {19, true, "Macro #: "},
      {35, false, "Temp."},         {41, false, "Panic"},
  };
  for (const Case& c : cases) EXPECT_EQ(EventKindToText(c.kind, c.colon), c.text) << c.kind << " " << c.colon;
}

TEST(InitPanelEventRecord, ResetsAllButTheTwoConstants) {
  foundation::TMemoryStream stream;
  TEventRec rec;
  // The fields get values unlike the reset ones, so a field the reset skipped would show up below.
  rec.ID = 12;
  rec.DateTime = 1.5;
  rec.Name = "Zone 1";
  rec.Type1 = "1";
  rec.Type1Constant = 17;
  rec.Details1 = "Zone";
  rec.Details1Constant = 9;
  rec.Type2 = rec.Details2 = rec.Type3 = rec.Details3 = "x";
  rec.UserLabel = rec.FirstName = rec.LastName = "y";
  rec.HighLightTime = 3;
  rec.FlashTime = 4;
  rec.EvFeature = 46;
  rec.EvBuffered = true;
  rec.EvSequence = 5;
  rec.EvBufSequence = 6;
  rec.EvGUID = "{11111111-1111-1111-1111-111111111111}";
  rec.TimeOffset = 2.5;
  rec.Stream = &stream;

  // The reset stamps DateTime and TimeOffset with the current time, so both are checked against
  // readings taken just before and after it.
  const platform::DateTime before = platform::Now();
  InitPanelEventRecord(rec);
  const platform::DateTime after = platform::Now();

  EXPECT_EQ(rec.ID, -1);
  EXPECT_GE(rec.DateTime, before);
  EXPECT_LE(rec.DateTime, after);
  EXPECT_GE(rec.TimeOffset, before);
  EXPECT_LE(rec.TimeOffset, after);
  for (const std::string* text : {&rec.Name, &rec.Type1, &rec.Details1, &rec.Type2, &rec.Details2, &rec.Type3,
                                  &rec.Details3, &rec.UserLabel, &rec.FirstName, &rec.LastName})
    EXPECT_TRUE(text->empty());
  EXPECT_EQ(rec.Type1Constant, 17);
  EXPECT_EQ(rec.Details1Constant, 9);
  EXPECT_EQ(rec.HighLightTime, 0);
  EXPECT_EQ(rec.FlashTime, 0);
  EXPECT_EQ(rec.EvFeature, -1);
  EXPECT_FALSE(rec.EvBuffered);
  EXPECT_EQ(rec.EvSequence, -1);
  EXPECT_EQ(rec.EvBufSequence, -1);
  EXPECT_EQ(rec.EvGUID, "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(rec.Stream, nullptr);
}

}  // namespace panel_event_record_test
}  // namespace comm
