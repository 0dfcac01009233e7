// TLoginPolicy: the failed-attempt counts of the login, the password recovery and the lock
// dialog. They are process-wide, so closing and reopening a window does not start them
// afresh: the login counts (all attempts, and the consecutive ones against the last named
// operator) end only with a successful login, the wrong keys only with an unlock, and the
// wrong answers of a user name when they disable it. Windows use it on the main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace forms {

// What a failed login leads to (both may happen at once).
struct TLoginFailureAction {
  bool LockApp = false;
  int32_t DisableOperatorID = -1;  // an operator other than the administrator, else -1
};

class TLoginPolicy {
 public:
  static constexpr unsigned kSystemAttempts = 10;   // any user name
  static constexpr unsigned kOperatorAttempts = 5;  // in a row for one operator
  static constexpr unsigned kAnswerAttempts = 3;    // wrong secret answers per operator
  static constexpr unsigned kKeyAttempts = 5;       // wrong unlock keys

  static TLoginPolicy& Instance();

  // A failed password check; OperatorID is the named operator's id, -1 for an unknown name
  // (which neither counts against nor resets the last operator's count).
  TLoginFailureAction LoginFailed(int32_t OperatorID);
  void LoginSucceeded();

  // A wrong secret answer for a user name that names an existing operator; true when the
  // name has reached the limit (its count then restarts).
  bool AnswerFailed(const std::string& UserName);

  // A wrong unlock key; true when the limit is reached (the count then restarts).
  bool KeyFailed();
  void Unlocked();

  // Everything back to the start (tests).
  void Reset();

  unsigned SystemInvalidAttempts() const { return FSystemInvalidAttempts; }
  unsigned OperatorInvalidAttempts() const { return FOperatorInvalidAttempts; }
  int32_t LastOperatorID() const { return FLastOperatorID; }
  unsigned AnswerInvalidAttempts(const std::string& UserName) const;
  unsigned KeyInvalidAttempts() const { return FKeyInvalidAttempts; }

 private:
  unsigned FSystemInvalidAttempts = 0;
  unsigned FOperatorInvalidAttempts = 0;
  int32_t FLastOperatorID = -1;
  std::map<std::string, unsigned> FAnswerInvalidAttempts;  // by trimmed user name
  unsigned FKeyInvalidAttempts = 0;
};

}  // namespace forms
