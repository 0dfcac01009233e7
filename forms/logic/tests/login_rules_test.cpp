// The rules of the operator windows without Qt: restored placement, the load-event choices,
// the process-wide failed-attempt counts, and the password check on a real database file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "forms/logic/balloon_position.h"
#include "forms/logic/form_bounds.h"
#include "forms/logic/load_events.h"
#include "forms/logic/login_policy.h"
#include "forms/logic/password_check.h"
#include "forms/logic/tests/login_fixture.h"

namespace login_rules_test {

using forms::TLoginPolicy;

TEST(FormBounds, SavedOriginsOffTheScreenStartAtZero) {
  const struct {
    int origin, extent, screen, expected;
  } cases[] = {
      {1900, 100, 1920, 0},    // less than 40 pixels left on the screen
      {1870, 40, 1920, 1870},  // fits exactly
      {1870, 60, 1920, 0},     // its far edge would leave the screen
      {1880, 30, 1920, 1880},  // 40 pixels still on the screen
      {1881, 30, 1920, 0},    {-5, 100, 1920, 0}, {100, 800, 1920, 100}, {2147483600, 10, 1920, 0},  // no wrap-around
  };
  for (const auto& c : cases)
    EXPECT_EQ(forms::RestoredFormOrigin(c.origin, c.extent, c.screen), c.expected) << c.origin << " " << c.extent;
}

TEST(LoadEvents, EachChoiceAsksForItsBufferRead) {
  using forms::TLoadEventsChoice;
  const struct {
    TLoadEventsChoice choice;
    int index;
    bool call;
    int events, access;
  } cases[] = {
      {TLoadEventsChoice::NewEvents, -1, true, 0, 0},        {TLoadEventsChoice::LastEvents, 0, true, 10, 10},
      {TLoadEventsChoice::LastEvents, 1, true, 20, 20},      {TLoadEventsChoice::LastEvents, 2, true, 50, 50},
      {TLoadEventsChoice::LastEvents, 3, true, 100, 100},    {TLoadEventsChoice::LastEvents, 4, true, 250, 250},
      {TLoadEventsChoice::LastEvents, 5, true, 500, 500},    {TLoadEventsChoice::LastEvents, 6, true, 1000, 0},
      {TLoadEventsChoice::LastEvents, -1, false, 0, 0},      {TLoadEventsChoice::LastEvents, 7, false, 0, 0},
      {TLoadEventsChoice::AllEvents, 3, true, 65535, 65535},
  };
  ASSERT_EQ(forms::LoadEventsCounts().size(), 7u);
  for (const auto& c : cases) {
    const auto request = forms::LoadEventsRequest(c.choice, c.index);
    ASSERT_EQ(request.has_value(), c.call) << c.index;
    if (!request) continue;
    EXPECT_EQ(request->NumOfEvents, c.events);
    EXPECT_EQ(request->NumOfAccessEvents, c.access);
  }
}

TEST(LoginPolicy, CountsSurviveTheWindowAndEndOnlyWithSuccessOrUnlock) {
  TLoginPolicy& policy = TLoginPolicy::Instance();
  policy.Reset();
  // Operator 3 four times, an unknown name in between changes nothing, another operator
  // restarts the count for itself.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(policy.LoginFailed(3).LockApp);
  policy.LoginFailed(-1);
  EXPECT_EQ(policy.OperatorInvalidAttempts(), 2u);
  EXPECT_EQ(policy.LastOperatorID(), 3);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(policy.LoginFailed(3).DisableOperatorID, -1);
  const forms::TLoginFailureAction fifth = policy.LoginFailed(3);
  EXPECT_EQ(fifth.DisableOperatorID, 3);
  EXPECT_FALSE(fifth.LockApp);
  EXPECT_EQ(policy.OperatorInvalidAttempts(), 0u);
  EXPECT_EQ(policy.LoginFailed(2).DisableOperatorID, -1);
  EXPECT_EQ(policy.OperatorInvalidAttempts(), 1u);
  EXPECT_EQ(policy.LastOperatorID(), 2);
  // Failures 8 and 9, then the tenth locks, and so does every later one.
  policy.LoginFailed(-1);
  EXPECT_FALSE(policy.LoginFailed(-1).LockApp);
  EXPECT_TRUE(policy.LoginFailed(-1).LockApp);
  EXPECT_TRUE(policy.LoginFailed(-1).LockApp);
  policy.LoginSucceeded();
  EXPECT_EQ(policy.SystemInvalidAttempts(), 0u);
  EXPECT_EQ(policy.LastOperatorID(), -1);
  // The administrator's fifth wrong password locks the application.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(policy.LoginFailed(0).LockApp);
  const forms::TLoginFailureAction admin = policy.LoginFailed(0);
  EXPECT_TRUE(admin.LockApp);
  EXPECT_EQ(admin.DisableOperatorID, -1);

  // Answers count per trimmed user name; keys until an unlock.
  EXPECT_FALSE(policy.AnswerFailed("carol"));
  EXPECT_FALSE(policy.AnswerFailed(" dave"));
  EXPECT_FALSE(policy.AnswerFailed("carol "));
  EXPECT_EQ(policy.AnswerInvalidAttempts("dave"), 1u);
  EXPECT_TRUE(policy.AnswerFailed(" carol"));
  EXPECT_EQ(policy.AnswerInvalidAttempts("carol"), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(policy.KeyFailed());
  policy.Unlocked();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(policy.KeyFailed());
  EXPECT_TRUE(policy.KeyFailed());
  EXPECT_EQ(policy.KeyInvalidAttempts(), 0u);
  policy.Reset();
}

class PasswordCheck : public login_fixture::LoginDatabase {
 protected:
  void Sql(const std::string& statement) { db_.Connection().Execute(statement); }
};

TEST_F(PasswordCheck, RowsAnswerAsTheLoginReadsThem) {
  // The first check makes the administrator row from the installer's defaults.
  EXPECT_TRUE(forms::PasswordIsValid(*dm_, "admin", "7731").Valid);
  ASSERT_NE(dm_->GetAdminOperator(), nullptr);
  AddOperators({"carol", "dave", "erin"});
  const int32_t dave = dm_->GetOperator(std::string("dave"))->OperatorID;
  const int32_t erin = dm_->GetOperator(std::string("erin"))->OperatorID;
  const int32_t carol = dm_->GetOperator(std::string("carol"))->OperatorID;
  ASSERT_TRUE(dm_->DisableOperator(dave, false));
  Sql("UPDATE users SET user_lockstatus = 1 WHERE operator_id = " + std::to_string(erin));

  const struct {
    const char* name;
    const char* password;
    bool valid;
    int32_t id;
    bool access;
  } cases[] = {
      {"nobody", "x", false, -1, true},     // unknown name: the invalid-password message
      {"Admin", "7731", false, -1, true},   // names are case-sensitive
      {" admin", "7731", false, -1, true},  // and compared untrimmed
      {"carol", "CAROL1", false, carol, true}, {"carol", "carol1", true, carol, true},
      {"dave", "dave1", false, dave, false},  // disabled: access denied
      {"erin", "erin1", false, erin, false},  // a lock on its row: access denied
      {"admin", "7731", true, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dm_->SetCurrentOperatorID(-1);
    const forms::TPasswordCheck check = forms::PasswordIsValid(*dm_, c.name, c.password);
    EXPECT_EQ(check.Valid, c.valid);
    EXPECT_EQ(check.OperatorID, c.id);
    EXPECT_EQ(check.Access, c.access);
    EXPECT_EQ(dm_->CurrentOperatorID(), c.valid ? c.id : -1);
  }

  // The administrator's row is barred by neither column; an empty user_enabled still shows
  // access denied on a wrong password, and the right password clears the application lock.
  ASSERT_EQ(dm_->LockApp(1), 0);
  ASSERT_TRUE(dm_->AppIsLock());
  Sql("UPDATE users SET user_enabled = NULL WHERE operator_id = 0");
  const forms::TPasswordCheck wrong = forms::PasswordIsValid(*dm_, "admin", "nope");
  EXPECT_FALSE(wrong.Valid);
  EXPECT_EQ(wrong.OperatorID, 0);
  EXPECT_FALSE(wrong.Access);
  EXPECT_TRUE(dm_->AppIsLock());
  EXPECT_TRUE(forms::PasswordIsValid(*dm_, "admin", "7731").Valid);
  EXPECT_FALSE(dm_->AppIsLock());
}

}  // namespace login_rules_test

namespace login_rules_test {

TEST(BalloonPosition, EachCornerPointsAtTheControl) {
  using forms::TBalloonPosition;
  const forms::TBalloonPoint p{500, 400};  // control 120 x 20, balloon 200 x 80
  const struct {
    TBalloonPosition position;
    int x, y;
  } cases[] = {
      {TBalloonPosition::bpTopLeft, 500 + 100 - 110, 400 + 20 - 100},
      {TBalloonPosition::bpTopRight, 500 - 180 - 110, 400 + 20 - 100},
      {TBalloonPosition::bpBottomLeft, 500 + 100 - 110, 400 - 80 - 100},
      {TBalloonPosition::bpBottomRight, 500 - 180 - 110, 400 - 80 - 100},
      {TBalloonPosition::bpNone, 500 - 110, 400 - 100},
  };
  for (const auto& c : cases) {
    const forms::TBalloonPoint at = forms::BalloonOrigin(c.position, p, 120, 20, 200, 80);
    EXPECT_EQ(at.X, c.x) << static_cast<int>(c.position);
    EXPECT_EQ(at.Y, c.y) << static_cast<int>(c.position);
  }
}

}  // namespace login_rules_test
