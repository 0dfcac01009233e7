// Security profiles and operators: the validation rules with their units, the driver's
// profile record, the built-in set, and the id rules of both lists.
#include "receiver/records/receiver_profiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "receiver/records/receiver_operators.h"

namespace receiver_profiles_test {

using namespace receiver;

// Sets only the polling fields. Event and supervision values and units keep what the constructor
// gave them, so a test that depends on those must set them itself.
void Profile(THVXReceiverProfile& p, uint32_t polling, TTimeUnit pollingUnit, uint8_t retries,
             uint32_t retryTime, TTimeUnit retryUnit) {
  p.SetPollingInterval(polling);
  p.SetPollingTimeUnit(pollingUnit);
  p.SetPollingRetries(retries);
  p.SetPollingRetryTimeOut(retryTime);
  p.SetPollingRetryTimeUnit(retryUnit);
}

// Each row checks one validator on a fresh profile. The polling rows put the bounds between 19 s
// and 1 minute below and at 24 hours above, whatever unit the value is given in.
TEST(ReceiverProfiles, ValidationCases) {
  enum Check { Polling, RetryTime, EventTime, Retry, Supervision };
  struct Case {
    const char* name;
    Check check;
    TTimeUnit unit;
    // Wide and signed, so that -1, 256 and the day counts around the 32-bit limit reach the
    // validators uncut.
    int64_t value;
    bool valid;
  };
  const Case cases[] = {
      {"polling 1 minute", Polling, tuMinute, 1, true},
      {"polling 0 minutes", Polling, tuMinute, 0, false},
      {"polling 19 s", Polling, tuSecond, 19, false},
      {"polling 24 h", Polling, tuHour, 24, true},
      {"polling 25 h", Polling, tuHour, 25, false},
      {"polling 1 day", Polling, tuDay, 1, true},  // a day is 86,400 s, not 0
      {"polling 2 days", Polling, tuDay, 2, false},
      {"retry time 20 s", RetryTime, tuSecond, 20, true},
      {"retry time 1 day", RetryTime, tuDay, 1, true},
      {"event time 5 s", EventTime, tuSecond, 5, true},
      {"event time 4 s", EventTime, tuSecond, 4, false},
      {"event time 255 s", EventTime, tuSecond, 255, true},
      {"event time 256 s", EventTime, tuSecond, 256, false},  // one byte in the driver
      {"event time 4 minutes", EventTime, tuMinute, 4, true},
      {"event time 5 minutes", EventTime, tuMinute, 5, false},
      {"retries 0", Retry, tuSecond, 0, false},
      {"retries -1", Retry, tuSecond, -1, false},
      {"retries 1", Retry, tuSecond, 1, true},
      {"retries 255", Retry, tuSecond, 255, true},
      {"retries 256", Retry, tuSecond, 256, false},
      {"supervision negative", Supervision, tuSecond, -1, false},
      {"supervision 84 s", Supervision, tuSecond, 84, false},  // minimum 25 + 3 x 20
      {"supervision 85 s", Supervision, tuSecond, 85, true},
      {"supervision 1 minute", Supervision, tuMinute, 1, true},  // 85 s is 1 minute rounded down
      {"supervision 1 day", Supervision, tuDay, 1, true},
      {"supervision 49710 days", Supervision, tuDay, 49710, true},   // 4,294,944,000 s
      {"supervision 49711 days", Supervision, tuDay, 49711, false},  // above 32 bits
  };
  for (const Case& c : cases) {
    THVXReceiverProfile p;
    // Fixes the supervision minimum at 25 + 3 x 20 = 85 s for the supervision rows. The validators
    // take the value as an argument but read its unit from the profile.
    Profile(p, 25, tuSecond, 3, 20, tuSecond);
    // Only the field under test gets the row's unit. The others stay in seconds, because a polling
    // interval of 25 minutes, for example, would move the supervision minimum.
    p.SetPollingTimeUnit(c.check == Polling ? c.unit : tuSecond);
    p.SetPollingRetryTimeUnit(c.check == RetryTime ? c.unit : tuSecond);
    p.SetEventTimeoutUnit(c.check == EventTime ? c.unit : tuSecond);
    p.SetSupervisionTimeUnit(c.check == Supervision ? c.unit : tuSecond);
    HRESULT result = 0;
    switch (c.check) {
      case Polling: result = p.ValidatePollingTime(c.value); break;
      case RetryTime: result = p.ValidatePollingRetryTimeOut(c.value); break;
      case EventTime: result = p.ValidateEventTimeOut(c.value); break;
      // Static and given no unit, so the unit in the retry rows has no effect. The accepted counts
      // are 1 to 255.
      case Retry: result = THVXReceiverProfile::ValidateRetryValue(c.value); break;
      case Supervision: result = p.ValidateSupervisionTimeOut(c.value); break;
    }
    // Only zero or non-zero is compared, so a row doesn't pin down which error code a rejected
    // value gives.
    EXPECT_EQ(result == 0, c.valid) << c.name;
  }
}

TEST(ReceiverProfiles, UnitConversions) {
  EXPECT_EQ(THVXReceiverProfile::ConvertTimeUnitToSeconds(3, tuMinute), 180);
  EXPECT_EQ(THVXReceiverProfile::ConvertTimeUnitToSeconds(2, tuHour), 7200);
  EXPECT_EQ(THVXReceiverProfile::ConvertTimeUnitToSeconds(2, tuDay), 172800);
  // 100,000 x 86,400 does not fit in 32 bits, so the multiplication and the result must both be 64
  // bits wide.
  EXPECT_EQ(THVXReceiverProfile::ConvertTimeUnitToSeconds(100000, tuDay), 8640000000);
  // The way back drops the remainder: 210 s is 3.5 minutes and gives 3, and 172,799 s is one
  // second short of two days and gives 1.
  EXPECT_EQ(THVXReceiverProfile::ConvertSecondsToTimeUnit(210, tuMinute), 3);
  EXPECT_EQ(THVXReceiverProfile::ConvertSecondsToTimeUnit(172799, tuDay), 1);
}

TEST(ReceiverProfiles, SaveAsStructureSendsSeconds) {
  struct Case {
    const char* name;
    uint32_t supervision;
    TTimeUnit supervisionUnit;
    uint8_t eventTime;
    TTimeUnit eventUnit;
    uint32_t wantSupervision;
    uint8_t wantEventTime;
  };
  // The first three rows convert exactly, such as 10 x 60 = 600 s. The last two exceed their field
  // and are held at its largest value: 60,000 days are 5,184,000,000 s, which wrapping would turn
  // into a far shorter time.
  const Case cases[] = {
      {"seconds", 90, tuSecond, 20, tuSecond, 90, 20},
      {"minutes", 10, tuMinute, 4, tuMinute, 600, 240},
      // A silent account must still be reported lost: days are 86,400 s each.
      {"days", 2, tuDay, 20, tuSecond, 172800, 20},
      // The byte holds the longest wait the driver knows, not 300's low bits (44).
      {"event time 5 minutes", 90, tuSecond, 5, tuMinute, 90, 255},
      {"above 32 bits", 60000, tuDay, 20, tuSecond, 0xFFFFFFFFu, 20},
  };
  for (const Case& c : cases) {
    THVXReceiverProfile p;
    // Gives 2 x 60 = 120 s of polling in the record, while the retry time is already in seconds
    // and passes through as 30.
    Profile(p, 2, tuMinute, 4, 30, tuSecond);
    p.SetProfileID(7);
    p.SetSupervisionTimeOut(c.supervision);
    p.SetSupervisionTimeUnit(c.supervisionUnit);
    p.SetEventTimeOut(c.eventTime);
    p.SetEventTimeoutUnit(c.eventUnit);
    p.SetEventRetries(6);
    TSecurityProfileEx record;
    // Zero is expected for the limited rows too: a value cut to the field's maximum still counts
    // as a successful save.
    ASSERT_EQ(p.SaveAsStructure(record), 0);
    // The plus turns the field into a temporary integer, so the macro binds no reference to the
    // record's field and a byte prints as a number, not as a character.
    EXPECT_EQ(+record.ProfileID, 7) << c.name;
    EXPECT_EQ(+record.PollingInterval, 120u) << c.name;
    EXPECT_EQ(+record.PollingRetries, 4) << c.name;
    EXPECT_EQ(+record.PollingRetryTimeout, 30u) << c.name;
    EXPECT_EQ(+record.SupervisionTimeOut, c.wantSupervision) << c.name;
    EXPECT_EQ(+record.EventTimeOut, c.wantEventTime) << c.name;
    EXPECT_EQ(+record.EventRetries, 6) << c.name;
  }
}

// The minimum here is 120 + 3 x 30 = 210 s, and the profile starts at 1 minute. The first call
// raises the value and reports failure, the second finds nothing to raise.
TEST(ReceiverProfiles, AdjustSupervisionValueRaisesToTheMinimum) {
  THVXReceiverProfile p;
    Profile(p, 2, tuMinute, 3, 30, tuSecond);
  p.SetSupervisionTimeOut(1);
  p.SetSupervisionTimeUnit(tuMinute);
  // The setters above may have marked the profile, so the mark is cleared to show that the
  // adjustment itself leaves it alone.
  p.SetChanged(false);
  EXPECT_EQ(p.AdjustSupervisionValue(), netmsg::E_FAIL);
  EXPECT_EQ(p.SupervisionTimeOut(), 3u);  // 210 s in minutes
  EXPECT_TRUE(p.Highlighted);
  EXPECT_FALSE(p.Changed());
  // The raised 3 minutes are only 180 s, yet they pass, because the minimum is rounded down to
  // whole minutes before the comparison. A passing call also takes the highlight away again.
  EXPECT_EQ(p.AdjustSupervisionValue(), 0);
  EXPECT_FALSE(p.Highlighted);

  // A minimum of 100 s is 1 minute: 1 minute passes.
  THVXReceiverProfile q;
    Profile(q, 40, tuSecond, 3, 20, tuSecond);
  q.SetSupervisionTimeUnit(tuMinute);
  EXPECT_EQ(q.ValidateSupervisionTimeOut(1), 0);
}

TEST(ReceiverProfiles, DefaultsAndCopies) {
  THVXReceiverProfile fresh;
  EXPECT_EQ(fresh.ProfileName(), "Custom");
  EXPECT_EQ(fresh.ProfileType, spCustom);
  struct Row {
    uint8_t id;
    const char* name;
    uint32_t pollingSeconds, supervisionSeconds;
  };
  // Ids 0 to 4 each have their own defaults, and 9 stands for the ids outside that range, which
  // get the custom ones. Times are listed in seconds, as the driver's record holds them.
  const Row rows[] = {{0, "No supervision", 21600, 0},   {1, "Low security", 1200, 7200},
                      {2, "Medium Security", 600, 2400}, {3, "High Security", 120, 600},
                      {4, "Maximum security", 25, 90},   {9, "Custom", 25, 80}};
  for (const Row& r : rows) {
    THVXReceiverProfile p;
    // The id must be set before the reset, since ResetToDefault chooses the name, type and times
    // by it.
    p.SetProfileID(r.id);
    // Clears the mark so that the check below proves the reset sets it.
    p.SetChanged(false);
    p.ResetToDefault();
    TSecurityProfileEx record;
    // Reading the defaults through the record makes them comparable in seconds, whatever unit the
    // profile keeps them in.
    p.SaveAsStructure(record);
    EXPECT_EQ(p.ProfileName(), r.name);
    EXPECT_EQ(p.ProfileType, r.id <= 4 ? spDefault : spCustom) << r.name;
    EXPECT_TRUE(p.Changed());
    EXPECT_EQ(+record.PollingInterval, r.pollingSeconds) << r.name;
    EXPECT_EQ(+record.SupervisionTimeOut, r.supervisionSeconds) << r.name;
    EXPECT_EQ(+record.PollingRetries, 3);
    EXPECT_EQ(+record.PollingRetryTimeout, 20u);
    EXPECT_EQ(+record.EventTimeOut, 20);
    EXPECT_EQ(+record.EventRetries, 3);
  }
  THVXReceiverProfile source;
  source.SetProfileID(6);
  source.ItemID = 3;
  source.Highlighted = true;
  source.AccountsCount = 2;
  THVXReceiverProfile copy;
  // Assign takes the profile's data, including the account count, but not its place in a list or
  // its highlight, so the copy keeps its own ItemID and Highlighted.
  copy.Assign(source);
  EXPECT_EQ(copy.ProfileID(), 6);
  EXPECT_EQ(copy.AccountsCount, 2);
  EXPECT_EQ(copy.ItemID, 0);
  EXPECT_FALSE(copy.Highlighted);
}

// Clears first, so one list can serve several cases in a test. The list takes ownership of each
// profile, and ids are added in the order given.
void FillProfiles(THVXReceiverProfileList& list, const std::vector<int>& ids) {
  list.Clear();
  for (int id : ids) {
    auto p = std::make_unique<THVXReceiverProfile>();
    p->SetProfileID(static_cast<uint8_t>(id));
    list.Add(std::move(p));
  }
}

TEST(ReceiverProfileList, IdRules) {
  THVXReceiverProfileList list;
  FillProfiles(list, {0, 1, 2, 3, 4, 8, 5, 6});
  EXPECT_EQ(list.GetNextAvailableProfileID(), 7);
  // Id 8 was added at position 5, so finding id 5 there shows that the list orders its items
  // itself.
  EXPECT_EQ(list.GetItem(5)->ProfileID(), 5);  // sorted by id
  FillProfiles(list, {0, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(list.GetNextAvailableProfileID(), 7);
  // Ids 0 to 31 use up the range, and -1 then says that no further profile can be added.
  std::vector<int> full;
  for (int i = 0; i < 32; ++i) full.push_back(i);
  FillProfiles(list, full);
  EXPECT_EQ(list.GetNextAvailableProfileID(), -1);

  FillProfiles(list, {0, 1, 2, 3, 4, 5, 6});
  // After these three calls the profile still counts as used by an account, so deletion is refused
  // with -2. The two later calls with 1 release it.
  list.UpdateProfileAccountsCount(6, 0);
  list.UpdateProfileAccountsCount(6, 0);
  list.UpdateProfileAccountsCount(6, 2);
  EXPECT_EQ(list.DeleteItem(6), -2);
  // The same -1 answers for built-in profile 3 and for 9, which is not in the list. A successful
  // deletion returns the id instead.
  EXPECT_EQ(list.DeleteItem(3), -1);
  EXPECT_EQ(list.DeleteItem(9), -1);
  list.UpdateProfileAccountsCount(6, 1);
  list.UpdateProfileAccountsCount(6, 1);
  EXPECT_EQ(list.DeleteItem(6), 6);
  EXPECT_EQ(list.Count(), 6);
}

// ---- operators -----------------------------------------------------------------------------

void FillOperators(THVXReceiverOperatorList& list, const std::vector<int>& ids) {
  list.Clear();
  for (int id : ids) {
    auto o = std::make_unique<THVXReceiverOperator>();
    o->OperatorID = id;
    o->SetUserName("user" + std::to_string(id));
    // Operator 2 gets no password, which ListRules relies on to show that CopyFrom leaves such an
    // operator out.
    o->SetPassword(id == 2 ? "" : "pw");
    list.Add(std::move(o));
  }
}

TEST(ReceiverOperators, NextIdCases) {
  struct Case {
    std::vector<int> ids;
    int next;
  };
  std::vector<int> full;
  for (int i = 0; i < 256; ++i) full.push_back(i);
  // The lowest free id is wanted, so a gap is filled before the list grows: {0, 1, 3} gives 2.
  // Insertion order doesn't matter, and 256 operators leave nothing, hence -1.
  const Case cases[] = {{{0, 1, 3}, 2}, {{0, 2}, 1}, {{0}, 1}, {{3, 0, 1, 2}, 4}, {full, -1}};
  for (const Case& c : cases) {
    THVXReceiverOperatorList list;
    FillOperators(list, c.ids);
    EXPECT_EQ(list.GetNextOperatorID(), c.next) << c.ids.size();
  }
}

TEST(ReceiverOperators, ListRules) {
  THVXReceiverOperatorList list;
  FillOperators(list, {0, 1, 2});
  list.GetItem(1)->SetUserName("\xC3\xA4rger");  // "ärger"
  // An empty result means that the name is taken, compared without regard to case. A free name
  // comes back unchanged.
  EXPECT_EQ(list.ValidateUniqueName("\xC3\x84RGER"), "");  // upper case by the case tables
  EXPECT_EQ(list.ValidateUniqueName("USER0"), "");
  EXPECT_EQ(list.ValidateUniqueName("new"), "new");
  // Operator 0 can't be deleted, and the next line confirms that the refused call left it in
  // place.
  EXPECT_EQ(list.DeleteItem(0), -1);
  EXPECT_EQ(list.GetOperator(0), list.GetItem(0));

  THVXReceiverOperatorList copy;
  ASSERT_EQ(copy.CopyFrom(&list), 0);
  ASSERT_EQ(copy.Count(), 2);  // operator 2 has no password
  EXPECT_EQ(copy.GetOperator(2), nullptr);
  // Operator 2 was skipped only in the copy. The source list still holds it, so the first deletion
  // returns its id and the second finds nothing.
  EXPECT_EQ(list.DeleteItem(2), 2);
  EXPECT_EQ(list.DeleteItem(2), -1);
}

TEST(ReceiverOperators, ChangeMarksAndCopies) {
  THVXReceiverOperator op;
  EXPECT_EQ(op.SecretQuestion(), -1);
  EXPECT_TRUE(op.Enabled());
  // Setting the value already held is not a change. Only the different password below sets the
  // mark.
  op.SetPassword("");
  EXPECT_FALSE(op.Changed());
  op.SetPassword("s3cret");
  EXPECT_TRUE(op.Changed());
  op.ChangingPassword = true;
  op.SetGroup(ogAdmin);
  THVXReceiverOperator copy;
  copy.Assign(op);
  EXPECT_EQ(copy.Password(), "s3cret");
  EXPECT_EQ(copy.Group(), ogAdmin);
  // Unlike a profile's highlight, the operator's ChangingPassword flag does travel with Assign.
  EXPECT_TRUE(copy.ChangingPassword);
  EXPECT_TRUE(copy.Changed());
}

}  // namespace receiver_profiles_test
