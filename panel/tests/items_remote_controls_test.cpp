// Remote controls: the model rule, numbering, look-ups, CopyFrom and the model record stream.
#include "panel/items/remote_controls.h"

#include "foundation/streams.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ds_test_support.h"
#include "dsm_test_support.h"

namespace panel {
namespace items_remote_controls_test {

using testing::DataPath;
using testing::Hex;

constexpr auto kPanic = TPanelButtonAction::baPanic1;  // value 8

// Writes kPanic through each of the nine setters, so a button that reads anything else after a
// model change was cleared by that change.
void SetAllButtons(TWQRemoteControl& r) {
  r.SetButtonA(kPanic); r.SetButtonB(kPanic); r.SetButtonC(kPanic); r.SetButtonBC(kPanic); r.SetButtonD(kPanic);
  r.SetButtonE(kPanic); r.SetButtonF(kPanic); r.SetButtonCD(kPanic); r.SetButtonEF(kPanic);
}

// Which of A, B, C, BC, D, E, F, CD, EF are still set.
std::string KeptButtons(const TWQRemoteControl& r) {
  std::string kept;
  // The order here fixes what each digit of the result means: the fourth is BC and the ninth EF,
  // so "111011111" says that BC alone was cleared.
  const TPanelButtonAction b[] = {r.ButtonA(), r.ButtonB(), r.ButtonC(), r.ButtonBC(), r.ButtonD(),
                                  r.ButtonE(), r.ButtonF(), r.ButtonCD(), r.ButtonEF()};
  for (TPanelButtonAction a : b) kept += a == kPanic ? '1' : '0';
  return kept;
}

TEST(ItemRemoteControls, ModelRuleTable) {
  struct Case {
    TRemType model;
    const char* kept;
    bool oneTouch;
  };
  // KLQ2_6 keeps A, B, C and BC, KLQ4 loses just BC, and KLQ987 keeps just BC. The flag is the
  // expected state of both one-touch options.
  const Case cases[] = {
      {TRemType::rtKLQ2_6, "111100000", false},
      {TRemType::rtKLQ61, "111111111", true},
      {TRemType::rtKLQ4, "111011111", true},
      {TRemType::rtKLQ987, "000100000", false},
  };
  for (const Case& c : cases) {
    TWQRemoteControl remote;
    // KLQ61 keeps all nine buttons and both options, so whatever is missing after the second
    // SetRemType was removed by the rule of the model in the row.
    remote.SetRemType(TRemType::rtKLQ61);
    SetAllButtons(remote);
    remote.SetRemType(c.model);
    EXPECT_EQ(remote.RemType(), c.model);
    EXPECT_EQ(KeptButtons(remote), c.kept) << static_cast<int>(c.model);
    EXPECT_EQ(remote.RemoteOptions().KLQ4OneTouchOutputButton(), c.oneTouch);
    EXPECT_EQ(remote.RemoteOptions().KLQ4OneTouchDisarm(), c.oneTouch);
  }
}

TEST(ItemRemoteControls, SameModelAppliesTheRuleAgain) {
  TWQRemoteControl remote;  // rtKLQ2_6, one-touch options true
  EXPECT_TRUE(remote.RemoteOptions().KLQ4OneTouchDisarm());
  remote.SetButtonD(kPanic);
  remote.SetChanged(false);
  // The model stays equal, yet D is cleared: the rule runs on every one of these calls, not just
  // on a real change of model.
  remote.SetRemType(TRemType::rtKLQ2_6);
  EXPECT_EQ(remote.ButtonD(), TPanelButtonAction::baDisabled);
  EXPECT_TRUE(remote.Changed());  // through the one-touch options that were true

  // The first call left both one-touch options false, so this pass has only D to clear. That
  // separates the two effects: switching an option off marks the remote, clearing a button does
  // not.
  remote.SetButtonD(kPanic);
  remote.SetChanged(false);
  remote.SetRemType(TRemType::rtKLQ2_6);
  EXPECT_EQ(remote.ButtonD(), TPanelButtonAction::baDisabled);
  EXPECT_FALSE(remote.Changed());  // buttons are cleared without a mark

  TWQ1550RemoteControl wq1550;
  wq1550.SetButtonBC(TWQ1550ButtonOption::bwqPanic1);
  // The rule also holds for the WQ1550 class with its own button type: KLQ4 has no BC, as in the
  // table above.
  wq1550.SetRemType(TRemType::rtKLQ4);
  EXPECT_EQ(wq1550.ButtonBC(), TWQ1550ButtonOption::bwqDisabled);
}

TEST(ItemRemoteControls, CopyFromAndRemoteOptions) {
  TWQRemoteControl source;
  source.SetRemType(TRemType::rtKLQ61);
  SetAllButtons(source);
  TWQRemoteControl target;
  // The result is false here, where model and buttons arrive, and false again below, where nothing
  // does, so callers can't use it to learn whether a copy took place.
  EXPECT_FALSE(target.CopyFrom(&source));
  EXPECT_EQ(target.RemType(), TRemType::rtKLQ61);
  EXPECT_EQ(KeptButtons(target), "111111111");

  // The source is of another class, so the target keeps the model and the disabled button it was
  // created with.
  TWQ1550RemoteControl other;
  EXPECT_FALSE(other.CopyFrom(&source));
  EXPECT_EQ(other.RemType(), TRemType::rtKLQ2_6);
  EXPECT_EQ(other.ButtonA(), TWQ1550ButtonOption::bwqDisabled);

  TWQRemoteOptions given;
  given.SetKLQ4OneTouchDisarm(false);  // flagged changed
  TWQRemoteControl remote;
  remote.SetRemoteOptions(&given);
  EXPECT_FALSE(remote.RemoteOptions().KLQ4OneTouchDisarm());
  EXPECT_TRUE(remote.Changed());
  TWQRemoteOptions untouched;
  // New options already hold true, so this set changes nothing and the remote that takes them
  // stays unmarked, unlike the one above.
  untouched.SetKLQ4OneTouchDisarm(true);
  TWQRemoteControl quiet;
  quiet.SetRemoteOptions(&untouched);
  EXPECT_FALSE(quiet.Changed());
}

TEST(ItemRemoteControls, ListNumberingAndLookUps) {
  struct Case {
    const netmsg::TClassInfo* cls;
    int count;
    uint32_t firstNo;
  };
  // The first two classes number from 0 and the module from 1, so the last IDs are 0 + 33 - 1 =
  // 32, 0 + 17 - 1 = 16 and 1 + 2 - 1 = 2.
  for (const Case& c : {Case{&TWQRemoteControl::StaticClassInfo(), 33, 0},
                        Case{&TWQ1550RemoteControl::StaticClassInfo(), 17, 0},
                        Case{&TRemoteControlModule::StaticClassInfo(), 2, 1}}) {
    TRemoteControlList list;
    list.CreateItems(c.cls, c.count);
    EXPECT_EQ(list.GetItem(0)->RemoteControlID(), c.firstNo);
    EXPECT_EQ(list.GetItem(c.count - 1)->RemoteControlID(), c.firstNo + static_cast<uint32_t>(c.count) - 1);
  }
  TRemoteControlList list;
  list.CreateItems(&TWQRemoteControl::StaticClassInfo(), 3);
  // 0xFFFFFFFF is what -1 becomes as a uint32_t. The look-up must still return null for -1 instead
  // of matching this item through the conversion.
  list.GetItem(2)->SetRemoteControlID(0xFFFFFFFFu);
  EXPECT_EQ(list.GetRemoteControlWithNo(-1), nullptr);
  EXPECT_EQ(list.GetRemoteControlWithNo(1), list.GetItem(1));
  EXPECT_EQ(list.GetRemoteControl(list.GetItem(1)->Guid()), list.GetItem(1));
  // Each item carries two GUIDs, and the look-up compares Guid() only; passing RemoteControlGUID()
  // finds nothing.
  EXPECT_EQ(list.GetRemoteControl(list.GetItem(1)->RemoteControlGUID()), nullptr);
}

TEST(ItemRemoteControls, ExtraRemoteDataMatchesGoldenAndRoundTrips) {
  TExtraRemoteData data;
  data.SetRemType(TRemType::rtKLQ4);
  foundation::TMemoryStream ms;
  data.SaveToStream(ms);
  const std::string golden = testing::ItemStreamFixture("extra_remote_data.bin");
  EXPECT_EQ(std::string(ms.View()), golden) << Hex(std::string(ms.View()));

  TExtraRemoteData loaded;
  // Loading starts from the fixture, not from the bytes just saved, so reading is checked even if
  // the writer is wrong.
  foundation::TMemoryStream in(golden);
  loaded.LoadFromStream(in);
  EXPECT_EQ(loaded.RemType(), TRemType::rtKLQ4);

  // A stream that ends too early must raise EReadError rather than leave a half-read record
  // unnoticed.
  TExtraRemoteData cut;
  foundation::TMemoryStream cutStream(testing::ItemStreamFixture("extra_remote_data_cut.bin"));
  EXPECT_THROW(cut.LoadFromStream(cutStream), netmsg::EReadError);
}

}  // namespace items_remote_controls_test
}  // namespace panel
