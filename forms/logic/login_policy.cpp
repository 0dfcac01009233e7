/*
 * Counts failed logins, secret answers and unlock keys in one shared object and tells the caller
 * when a limit is reached. It locks and disables nothing itself: the caller acts on the returned
 * action or on true. A success or an unlock must be reported back through LoginSucceeded or
 * Unlocked, or the old failures keep counting.
 */
#include "forms/logic/login_policy.h"

#include "foundation/helpers.h"

namespace forms {

namespace {

// "carol " and " carol" share one count this way.
std::string PolicyUserKey(const std::string& UserName) { return std::string(foundation::TrimBlanks(UserName)); }

}  // namespace

TLoginPolicy& TLoginPolicy::Instance() {
  static TLoginPolicy policy;
  return policy;
}

TLoginFailureAction TLoginPolicy::LoginFailed(int32_t OperatorID) {
  TLoginFailureAction action;
  ++FSystemInvalidAttempts;
  // Id 0, the administrator, is counted here like the others; negative ids reach neither branch.
  if (OperatorID >= 0 && OperatorID == FLastOperatorID) {
    ++FOperatorInvalidAttempts;
  } else if (OperatorID >= 0) {
    FOperatorInvalidAttempts = 1;
    FLastOperatorID = OperatorID;
  }
  // Every further failure after the tenth locks again, until a login succeeds.
  if (FSystemInvalidAttempts >= kSystemAttempts) action.LockApp = true;
  if (FOperatorInvalidAttempts >= kOperatorAttempts) {
    if (FLastOperatorID == 0)
      action.LockApp = true;
    else
      action.DisableOperatorID = FLastOperatorID;
    // FLastOperatorID stays, so the same operator's next failure counts as 1 and four more are
    // needed to reach the limit again.
    FOperatorInvalidAttempts = 0;
  }
  return action;
}

void TLoginPolicy::LoginSucceeded() {
  FSystemInvalidAttempts = 0;
  FOperatorInvalidAttempts = 0;
  FLastOperatorID = -1;
}

bool TLoginPolicy::AnswerFailed(const std::string& UserName) {
  unsigned& count = FAnswerInvalidAttempts[PolicyUserKey(UserName)];
  if (++count < kAnswerAttempts) return false;
  FAnswerInvalidAttempts.erase(PolicyUserKey(UserName));
  return true;
}

unsigned TLoginPolicy::AnswerInvalidAttempts(const std::string& UserName) const {
  const auto found = FAnswerInvalidAttempts.find(PolicyUserKey(UserName));
  return found == FAnswerInvalidAttempts.end() ? 0 : found->second;
}

bool TLoginPolicy::KeyFailed() {
  if (++FKeyInvalidAttempts < kKeyAttempts) return false;
  FKeyInvalidAttempts = 0;
  return true;
}

void TLoginPolicy::Unlocked() { FKeyInvalidAttempts = 0; }

void TLoginPolicy::Reset() { *this = TLoginPolicy(); }

}  // namespace forms
