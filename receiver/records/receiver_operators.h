// Operators: the people who log in to the receiver program, each with a user name, a
// password, a rights group, contact data and a secret question. Id 0 is the built-in
// administrator, which cannot be deleted. The password and the secret answer are kept as
// the login check needs them; they never go into a log line or a debug text.
#pragma once

#include <cstdint>
#include <string>

#include "common/records/receiver_types.h"
#include "receiver/records/receiver_objects.h"

namespace receiver {

constexpr int kMaxOperators = 256;

class THVXReceiverOperator : public THVXReceiverObject {
  NX_CLASS(THVXReceiverOperator, THVXReceiverObject)
 public:
  int32_t OperatorID = 0;
  bool ChangingPassword = false;  // in the middle of a password change

  // Setters mark the operator changed when the value differs.
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& Value);
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value);
  TOperatorGroup Group() const { return FGroup; }
  void SetGroup(TOperatorGroup Value);
  const std::string& FullName() const { return FFullName; }
  void SetFullName(const std::string& Value);
  const std::string& EmailAddress() const { return FEmailAddress; }
  void SetEmailAddress(const std::string& Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int32_t SecretQuestion() const { return FSecretQuestion; }  // -1: none chosen
  void SetSecretQuestion(int32_t Value);
  const std::string& SecretAnswer() const { return FSecretAnswer; }
  void SetSecretAnswer(const std::string& Value);
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }

  // Every property, Changed and ChangingPassword included.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::string FUserName;
  std::string FPassword;
  TOperatorGroup FGroup = ogGuest;
  std::string FFullName;
  std::string FEmailAddress;
  bool FEnabled = true;
  int32_t FSecretQuestion = -1;
  std::string FSecretAnswer;
  bool FChanged = false;
};

class THVXReceiverOperatorList : public THVXReceiverObjectList<THVXReceiverOperator> {
 public:
  // -1 for ids 0 and below and for an unknown id; else deletes the first operator with the
  // id and returns its former index.
  int DeleteItem(int32_t OperatorID);
  THVXReceiverOperator* GetOperator(int32_t OperatorID) const;
  // -1 for a full list; else sorts the list by id and returns the smallest free id from 1.
  int GetNextOperatorID();
  // The name when no operator has it (letter case ignored); else the empty text.
  std::string ValidateUniqueName(const std::string& Name) const;

 protected:
  // Only operators with both a user name and a password are copied.
  bool CopiesItem(const THVXReceiverOperator& Item) const override;
};

}  // namespace receiver

namespace netmsg {
NX_ENUM_NAMES(receiver::TOperatorGroup, "ogGuest", "ogHigh", "ogAdmin", "ogMedium", "ogLow");
}  // namespace netmsg
