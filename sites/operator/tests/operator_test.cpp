#include "sites/operator/operator.h"

#include "netmsg/memory_stream.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace operator_test {

using sites::TOperator;
using sites::TOperatorPicture;
using sites::TOperatorRight;

std::string Bytes(netmsg::TNXMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// One property record of a Boolean: length-prefixed name, vaTrue or vaFalse.
std::string BoolRecord(const std::string& name, bool value) {
  return std::string(1, static_cast<char>(name.size())) + name + (value ? '\x09' : '\x08');
}

const char* const kRightNames[] = {
    "Operator_AddDelete", "Operator_Edit", "Operator_View", "Right_AddDelete", "Right_Edit",
    "Right_View", "Right_ViewUserCode", "Right_ViewInstallerCode", "Group_AddDelete",
    "Group_Edit", "Account_AddDelete", "Account_Edit", "Account_Backup", "Account_Restore",
    "Connect", "ReceiveProgramming", "SendProgramming", "View_EventList"};

}  // namespace operator_test

using namespace operator_test;

// The stored form of a right set: signature, class name, the eighteen rights in their order
// and nothing else; read back it takes only the rights (edge case: name, description and
// ids keep the reader's values).
TEST(OperatorRight, GoldenBytesAndLoadTakesOnlyTheRights) {
  TOperatorRight right;
  right.SetOperator_View(true);
  right.SetConnect(true);
  right.SetView_EventList(true);
  right.SetName("Night shift");
  right.ItemNo = 4;
  right.OperatorRightID = 9;

  netmsg::TNXMemoryStream stream;
  right.SaveRightToStream(stream);

  // "TPF0", the class name as a short string value (vaString, length 14), vaList.
  std::string expected("TPF0\x06\x0ETOperatorRight\x01", 21);
  for (const char* name : kRightNames) {
    const std::string n = name;
    expected += BoolRecord(n, n == "Operator_View" || n == "Connect" || n == "View_EventList");
  }
  expected += '\x00';
  EXPECT_EQ(Bytes(stream), expected);

  TOperatorRight loaded;
  loaded.SetName("Kept");
  loaded.SetDescription("Also kept");
  loaded.ItemNo = 1;
  loaded.OperatorRightID = 2;
  loaded.SetAccount_Edit(true);  // not in the stream as true: the stream's false wins
  stream.SetPosition(0);
  loaded.LoadRightFromStream(stream);
  EXPECT_TRUE(loaded.Operator_View());
  EXPECT_TRUE(loaded.Connect());
  EXPECT_TRUE(loaded.View_EventList());
  EXPECT_FALSE(loaded.Account_Edit());
  EXPECT_EQ(loaded.Name(), "Kept");
  EXPECT_EQ(loaded.Description(), "Also kept");
  EXPECT_EQ(loaded.ItemNo, 1);
  EXPECT_EQ(loaded.OperatorRightID, 2);

  // A stream without the signature is refused.
  netmsg::TNXMemoryStream bad;
  bad.Write("TPF1", 4);
  bad.SetPosition(0);
  EXPECT_THROW(loaded.LoadRightFromStream(bad), foundation::EStreamError);
}

// FK_FRight: the same key keeps the right set, another key drops it.
TEST(Operator, SetFK_FRightCases) {
  struct Case { int32_t value; bool keepsRight; };
  for (const Case c : {Case{3, true}, Case{4, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.value);
    TOperator op;
    ASSERT_NE(op.Right(), nullptr);
    op.Right()->SetConnect(true);
    op.SetFK_FRight(c.value);
    EXPECT_EQ(op.FK_FRight(), c.value);
    EXPECT_EQ(op.Right() != nullptr, c.keepsRight);
    if (c.keepsRight) {
      EXPECT_TRUE(op.Right()->Connect());
    }
  }
}

// Assign copies the fields and the owned objects; a source without a right set leaves the
// target's own right set as it was; the picture follows the source (copied or dropped).
TEST(Operator, AssignCases) {
  struct Case { bool sourceHasRight; bool sourceHasPicture; };
  for (const Case c : {Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << c.sourceHasRight << c.sourceHasPicture);
    TOperator source;
    source.OperatorID = 7;
    source.SetLoginName("night");
    source.SetLoginPassword("pw");
    source.Language = "German";
    source.Preferences()->AutoCloseDialogBox = true;
    source.Right()->SetSendProgramming(true);
    if (c.sourceHasPicture)
      source.SetPicture(std::make_unique<TOperatorPicture>(TOperatorPicture{2, 1, {0xFF112233u, 0x00ABCDEFu}}));
    if (!c.sourceHasRight) source.SetFK_FRight(5);

    TOperator target;
    target.Right()->SetAccount_Backup(true);
    target.SetPicture(std::make_unique<TOperatorPicture>(TOperatorPicture{1, 1, {1u}}));
    target.Assign(source);

    EXPECT_EQ(target.OperatorID, 7);
    EXPECT_EQ(target.LoginName(), "night");
    EXPECT_EQ(target.LoginPassword(), "pw");
    EXPECT_EQ(target.Language, "German");
    EXPECT_EQ(target.FK_FRight(), source.FK_FRight());
    EXPECT_TRUE(target.Preferences()->AutoCloseDialogBox);
    ASSERT_NE(target.Right(), nullptr);
    EXPECT_EQ(target.Right()->SendProgramming(), c.sourceHasRight);
    EXPECT_EQ(target.Right()->Account_Backup(), !c.sourceHasRight);
    if (c.sourceHasPicture) {
      ASSERT_NE(target.Picture(), nullptr);
      EXPECT_EQ(*target.Picture(), *source.Picture());
      EXPECT_NE(target.Picture(), source.Picture());
    } else {
      EXPECT_EQ(target.Picture(), nullptr);
    }
  }
}

TEST(Operator, LoginSettersTellOnChangedOnlyForANewValue) {
  TOperator op;
  int calls = 0;
  op.SetOnChanged([&calls](netmsg::TPersistent*) { ++calls; });
  op.SetLoginName("a");
  op.SetLoginName("a");
  op.SetLoginPassword("b");
  op.SetLoginPassword("b");
  EXPECT_EQ(calls, 2);
}

// An operator round-trips through its stream with its rights, preferences and picture; the
// login password is not stored.
TEST(Operator, RoundTripsThroughItsStream) {
  TOperator op;
  op.ItemNo = 2;
  op.OperatorID = 11;
  op.IsSystemDefault = true;
  op.SetLoginName("night");
  op.SetLoginPassword("secret-pw");
  op.FirstName = "Ada";
  op.TelCell = "555";
  op.HLCInstallerName = "inst";
  op.DateCreated = "2026-01-02";
  op.Deleted = 1;
  op.Right()->SetRight_ViewInstallerCode(true);
  op.Preferences()->Changed = true;
  op.SetPicture(std::make_unique<TOperatorPicture>(TOperatorPicture{2, 2, {1u, 2u, 0xFFFFFFFFu, 0x80000000u}}));

  netmsg::TNXMemoryStream stream;
  op.SaveToStream(stream);
  EXPECT_EQ(Bytes(stream).find("secret-pw"), std::string::npos);

  TOperator back;
  back.SetFK_FRight(8);  // no right set: the stream's is read into a fresh one
  back.LoadFromStream(stream);
  EXPECT_EQ(back.ItemNo, 2);
  EXPECT_EQ(back.OperatorID, 11);
  EXPECT_TRUE(back.IsSystemDefault);
  EXPECT_EQ(back.LoginName(), "night");
  EXPECT_EQ(back.LoginPassword(), "");
  EXPECT_EQ(back.FirstName, "Ada");
  EXPECT_EQ(back.TelCell, "555");
  EXPECT_EQ(back.HLCInstallerName, "inst");
  EXPECT_EQ(back.DateCreated, "2026-01-02");
  EXPECT_EQ(back.Deleted, 1);
  EXPECT_EQ(back.FK_FRight(), 3);
  ASSERT_NE(back.Right(), nullptr);
  EXPECT_TRUE(back.Right()->Right_ViewInstallerCode());
  EXPECT_TRUE(back.Preferences()->Changed);
  ASSERT_NE(back.Picture(), nullptr);
  EXPECT_EQ(*back.Picture(), *op.Picture());

  // A picture whose size disagrees with its pixel count is refused.
  std::string bytes = Bytes(stream);
  const size_t at = bytes.find("Picture");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 7 + 1 + 4] = 3;  // width 3 for four pixels of a 2-pixel height
  netmsg::TNXMemoryStream bad;
  bad.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  TOperator refused;
  EXPECT_THROW(refused.LoadFromStream(bad), foundation::EStreamError);
  EXPECT_EQ(refused.Picture(), nullptr);
}
