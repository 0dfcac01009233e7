// The progress of a request link's requests: how the library's notices move an item and its
// children, and the list's stream form.
#include "comm/manager/com_prog.h"

#include <gtest/gtest.h>

#include <memory>

#include "netmsg/memory_stream.h"
#include "netmsg/message_lists.h"

namespace comm::com_prog_test {

using S = TComProgItemStatus;

// An item of tag 0x0102 with four children numbered 11..14.
std::unique_ptr<TComProgItem> Batch() {
  auto item = std::make_unique<TComProgItem>();
  item->Tag = 0x0102;
  item->MsgNumber = 10;
  for (uint32_t n = 11; n <= 14; ++n) {
    auto child = std::make_unique<TComProgItem>();
    child->MsgNumber = n;
    item->List().Add(std::move(child));
  }
  return item;
}

TEST(ComProgList, ACompletedChildSetsThePercentOfItsItemAndLeavesTheItemsStatus) {
  TComProgList list;
  list.Add(Batch());
  TComProgItem* item = list.UpdateProgress(13, S::cpisDone);  // the third child, position 2
  ASSERT_EQ(item, list.First());
  EXPECT_EQ(item->Percent, 50);
  EXPECT_EQ(item->List().GetItems(2)->Status, S::cpisDone);
  EXPECT_EQ(item->Status, S::cpisPending);
  EXPECT_EQ(list.UpdateProgress(99, S::cpisDone), nullptr);
  EXPECT_EQ(list.UpdateProgress(10, S::cpisStarted), item);  // the item's own number
  EXPECT_EQ(item->Status, S::cpisStarted);
}

TEST(ComProgList, AProgressReportForAChildAlreadyInProgressChangesNothing) {
  TComProgList list;
  list.Add(Batch());
  netmsg::TNXCustomProgress report;
  report.Tag = 0x0102;
  report.ItemCount = 4;
  report.ItemNumber = 1;
  report.ItemMsgNumber = 12;
  report.ResultCode = -5;  // a failing inner message stays in the reported status
  TComProgItem* item = list.UpdateProgress(report, S::cpisProgress);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Status, S::cpisProgress);
  EXPECT_EQ(item->Percent, 25);
  EXPECT_EQ(item->CurrentItemNo, 1);
  EXPECT_EQ(item->List().GetItems(1)->Status, S::cpisProgress);
  EXPECT_EQ(list.UpdateProgress(report, S::cpisProgress), nullptr);
}

TEST(ComProgList, TheListAndItsChildrenComeBackFromTheirStream) {
  TComProgList list;
  list.Add(Batch());
  list.First()->List().GetItems(3)->ResultCode = -7;
  netmsg::TNXMemoryStream stream;
  list.SaveToStream(stream);
  TComProgList back;
  back.Add(std::make_unique<TComProgItem>());  // emptied by the load
  back.LoadFromStream(stream);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.First()->Tag, 0x0102);
  ASSERT_EQ(back.First()->List().Count(), 4);
  EXPECT_EQ(back.First()->List().GetItems(3)->MsgNumber, 14u);
  EXPECT_EQ(back.First()->List().GetItems(3)->ResultCode, -7);
}

}  // namespace comm::com_prog_test
