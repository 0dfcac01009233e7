// The stream forms of the access schedule list, the output-number and item-identifier
// lists and the access card, against streams assembled by hand
// (tests/data/build_item_stream_fixtures.py), never by our own writer.
#include "panel/items/access_card.h"
#include "panel/items/schedules.h"
#include "panel/items/site_numbers.h"

#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ds_test_support.h"

namespace panel {
namespace items_streams_test {

using testing::Content;
using testing::DataPath;
using testing::Hex;
using testing::SetContent;

// Compares the stored forms of several item lists and the access card with fixture files. The
// usual path is to fill an object, save it and compare the bytes as hex, then load the same
// fixture into a new object and check its values. Further fixtures hold items of other classes or
// a count larger than the data, to show what a load skips, renumbers or keeps when it fails.
// SetWindow sets the three values of one schedule interval, so the schedules under test are fully
// determined.
void SetWindow(TIntervalSchedule& window, double start, double end, TDaysSchedules days) {
  window.SetSchedule_StartTime(start);
  window.SetSchedule_EndTime(end);
  window.SetDaysSchedules(days);
}

TEST(ItemStreams, AccessScheduleListMatchesTheAssembledStream) {
  TAccessScheduleList list;
  list.CreateItems(&TPanelAccessSchedule::StaticClassInfo(), 2);
  auto* first = list.GetAccessSchedule(1);
  auto* night = list.GetAccessSchedule(2);
  SetWindow(first->ScheduleIntervalA(), 0.5, 0.75, {TDaysSchedule::_dayMonday, TDaysSchedule::_dayFriday});
  SetWindow(first->ScheduleIntervalB(), 0, 0, {});
  night->SetScheduleLabel(u"Night");
  night->SetBackupSchedule(19);
  night->SetIsPrimary(false);
  SetWindow(night->ScheduleIntervalA(), 0.5, 0.75, {TDaysSchedule::_dayHoliday});
  SetWindow(night->ScheduleIntervalB(), 0, 0, {});
  // The setters may leave marks on the list and its schedules. They are cleared before saving, so
  // the bytes compared are those of an unmarked list.
  list.ResetChanged();
  const std::string golden = testing::ItemStreamFixture("access_schedules.bin");
  EXPECT_EQ(Hex(testing::Saved(list)), Hex(golden));

  TAccessScheduleList read;
  testing::LoadBytes(read, golden);
  ASSERT_EQ(read.Count(), 2);
  const TPanelAccessSchedule* n = read.GetAccessSchedule(2);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->ScheduleLabel(), u"Night");
  EXPECT_EQ(n->BackupSchedule(), 19u);
  EXPECT_FALSE(n->IsPrimary());
  EXPECT_TRUE(n->Used());
  EXPECT_EQ(n->ScheduleIntervalA().Schedule_EndTime(), 0.75);
  EXPECT_EQ(n->ScheduleIntervalA().DaysSchedules(), TDaysSchedules{TDaysSchedule::_dayHoliday});
  EXPECT_EQ(read.GetAccessSchedule(1)->ScheduleIntervalA().Schedule_StartTime(), 0.5);
  read.ResetChanged();
  EXPECT_EQ(Hex(testing::Saved(read)), Hex(golden));

  // A stream of another list leaves the list empty.
  TAccessScheduleList other;
  // The schedule made here matters: a count of 0 after the load shows that earlier content is
  // dropped, not just that nothing was added.
  other.CreateItems(&TPanelAccessSchedule::StaticClassInfo(), 1);
  testing::LoadBytes(other, testing::ItemStreamFixture("output_numbers.bin"));
  EXPECT_EQ(other.Count(), 0);
}

// Numbers read are replaced by the smallest free ones (IsPrimary stays as read); an
// unregistered class name and a registered class of another kind are passed over.
TEST(ItemStreams, AccessScheduleListRenumbersAndMakesOnlySchedules) {
  TAccessScheduleList list;
  testing::LoadBytes(list, testing::ItemStreamFixture("access_schedules_skipped.bin"));
  ASSERT_EQ(list.Count(), 2);
  for (int k = 0; k < list.Count(); ++k) EXPECT_TRUE(list.GetItem(k)->Is<TPanelAccessSchedule>()) << k;
  EXPECT_EQ(list.GetItem(0)->ScheduleLabel(), u"Seven");
  // Position in the stream decides the new number: "Seven" comes first and gets 1, "Three" follows
  // and gets 2.
  EXPECT_EQ(list.GetItem(0)->No, 1u);
  EXPECT_EQ(list.GetItem(1)->ScheduleLabel(), u"Three");
  EXPECT_EQ(list.GetItem(1)->No, 2u);
  EXPECT_FALSE(list.GetAccessSchedule(2)->IsPrimary());
}

TEST(ItemStreams, OutputNumberListMatchesTheAssembledStream) {
  TRiloOutputNoList list;
  for (int32_t n : {12, 3, 700}) list.SetOutputNo(n);
  const std::string golden = testing::ItemStreamFixture("output_numbers.bin");
  EXPECT_EQ(Hex(testing::Saved(list)), Hex(golden));

  TRiloOutputNoList read;
  // None of 12, 3 and 700 lies in the range 5 to 6, yet all three load, so the range is not
  // applied to numbers read from a stream.
  read.MinOutputNo = 5;
  read.MaxOutputNo = 6;
  testing::LoadBytes(read, golden);
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.GetItems(2)->OutputNo(), 700);
  EXPECT_EQ(read.MinOutputNo, 5u);  // the range is not streamed
  EXPECT_EQ(TRiloOutputNoList().MaxOutputNo, 1024u);
}

TEST(ItemStreams, OutputNumberListMakesOnlyOutputNumbersAndReservesNothing) {
  TRiloOutputNoList list;
  testing::LoadBytes(list, testing::ItemStreamFixture("output_numbers_skipped.bin"));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.GetItems(0)->Is<TRiloOutputNo>());
  EXPECT_EQ(list.GetItems(0)->OutputNo(), 5);

  // A count far beyond the bytes: what is there is read, then the stream's end.
  TRiloOutputNoList huge;
  // The load raises at the stream's end and does not roll back: the one number read before it
  // stays in the list.
  EXPECT_THROW(testing::LoadBytes(huge, testing::ItemStreamFixture("output_numbers_huge_count.bin")), netmsg::EReadError);
  ASSERT_EQ(huge.Count(), 1);
  EXPECT_EQ(huge.GetItems(0)->OutputNo(), 9);
}

TEST(ItemStreams, ItemIdentifierListMatchesTheAssembledStream) {
  THalvionItemUIDList list;
  for (auto [type, id] : {std::pair<uint32_t, int32_t>{1, 100}, {4, -2}}) {
    auto item = std::make_unique<THalvionItemUID>();
    item->ItemType = type;
    // The second identifier is negative, so the round trip also shows that the sign survives.
    item->SetItemUID(id);
    list.Add(std::move(item));
  }
  const std::string golden = testing::ItemStreamFixture("item_uids.bin");
  EXPECT_EQ(Hex(testing::Saved(list)), Hex(golden));
  THalvionItemUIDList read;
  testing::LoadBytes(read, golden);
  ASSERT_EQ(read.Count(), 2);
  // The lookup goes by ItemType, not by position or identifier: 4 finds the item holding -2, and a
  // type that is not in the list gives null.
  ASSERT_NE(read.GetHalvionItemUID(4), nullptr);
  EXPECT_EQ(read.GetHalvionItemUID(4)->ItemUID(), -2);
  EXPECT_EQ(read.GetHalvionItemUID(9), nullptr);
}

TEST(ItemStreams, AccessCardWritesItsBlockTwice) {
  TAccessCardObj card;
  card.SetSerialNoFamily("9");
  card.SetSerialNo("58");
  card.RecordIndex = 4;
  TDSMemoryStream ms;
  {
    // The inner scope destroys the writer before the stream's bytes are taken, so output it might
    // still hold back cannot be missing from the comparison.
    netmsg::TPSWriter writer(ms);
    card.Write_Data(writer);
  }
  const std::string golden = testing::ItemStreamFixture("access_card.bin");
  EXPECT_EQ(Hex(Content(ms)), Hex(golden));

  TAccessCardObj read;
  TDSMemoryStream in;
  SetContent(in, golden);
  in.SetPosition(0);
  netmsg::TPSReader reader(in);
  read.Read_Data(reader);
  // The reader must end exactly at the end of the data; reading one block and leaving its
  // repetition behind would stop short.
  EXPECT_EQ(reader.Position(), static_cast<int64_t>(golden.size()));
  // The texts are filled with leading zeros, the family to three characters and the number to
  // five: "9" reads "009" and "58" reads "00058".
  EXPECT_EQ(read.SerialNoFamily(), "009");
  EXPECT_EQ(read.SerialNo(), "00058");
  EXPECT_EQ(read.RecordIndex, 4u);
}

}  // namespace items_streams_test
}  // namespace panel
