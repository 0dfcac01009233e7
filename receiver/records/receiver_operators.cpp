/*
 * Gives operators change-marking setters and whole-object copying, and gives their owning list its
 * lookup, deletion, id and name checks. Setters go through SetMarked, so FChanged rises only on a
 * real difference, while Assign carries the source's mark over. The list searches linearly by
 * OperatorID, and GetNextOperatorID also reorders it, so indexes taken earlier no longer hold.
 */
#include "receiver/records/receiver_operators.h"

#include "foundation/ansi_text.h"

namespace receiver {

// FChanged and ChangingPassword are not listed, so they are not among the published properties of
// an operator's object stream.
NX_DEFINE_CLASS(THVXReceiverOperator, NX_PROP(OperatorID),
                ::netmsg::MakeUtf8Prop<&Self::FUserName>("UserName"),
                ::netmsg::MakeUtf8Prop<&Self::FPassword>("Password"), NX_PROP_AS("Group", FGroup),
                ::netmsg::MakeUtf8Prop<&Self::FFullName>("FullName"),
                ::netmsg::MakeUtf8Prop<&Self::FEmailAddress>("EmailAddress"),
                NX_PROP_AS("Enabled", FEnabled), NX_PROP_AS("SecretQuestion", FSecretQuestion),
                ::netmsg::MakeUtf8Prop<&Self::FSecretAnswer>("SecretAnswer"))

void THVXReceiverOperator::SetUserName(const std::string& Value) { SetMarked(FUserName, Value, FChanged); }
void THVXReceiverOperator::SetPassword(const std::string& Value) { SetMarked(FPassword, Value, FChanged); }
void THVXReceiverOperator::SetGroup(TOperatorGroup Value) { SetMarked(FGroup, Value, FChanged); }
void THVXReceiverOperator::SetFullName(const std::string& Value) { SetMarked(FFullName, Value, FChanged); }
void THVXReceiverOperator::SetEmailAddress(const std::string& Value) {
  SetMarked(FEmailAddress, Value, FChanged);
}
void THVXReceiverOperator::SetEnabled(bool Value) { SetMarked(FEnabled, Value, FChanged); }
void THVXReceiverOperator::SetSecretQuestion(int32_t Value) { SetMarked(FSecretQuestion, Value, FChanged); }
void THVXReceiverOperator::SetSecretAnswer(const std::string& Value) {
  SetMarked(FSecretAnswer, Value, FChanged);
}

void THVXReceiverOperator::Assign(const netmsg::TPersistent& Source) {
  // A source of another class is ignored without an error, and the check is what makes the cast
  // below valid.
  if (!Source.Is<THVXReceiverOperator>() || &Source == this) return;
  const auto& s = static_cast<const THVXReceiverOperator&>(Source);
  OperatorID = s.OperatorID;
  FUserName = s.FUserName;
  FPassword = s.FPassword;
  FGroup = s.FGroup;
  FFullName = s.FFullName;
  FEmailAddress = s.FEmailAddress;
  FEnabled = s.FEnabled;
  FSecretQuestion = s.FSecretQuestion;
  FSecretAnswer = s.FSecretAnswer;
  FChanged = s.FChanged;
  ChangingPassword = s.ChangingPassword;
}

bool THVXReceiverOperatorList::CopiesItem(const THVXReceiverOperator& Item) const {
  // CopyFrom asks this for each source item; the list's own Assign does not and copies incomplete
  // operators too.
  return !Item.UserName().empty() && !Item.Password().empty();
}

int THVXReceiverOperatorList::DeleteItem(int32_t OperatorID) {
  // Keeps the built-in administrator, id 0, out of reach of deletion.
  if (OperatorID <= 0) return -1;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->OperatorID == OperatorID) {
      Delete(i);
      return i;
    }
  return -1;
}

THVXReceiverOperator* THVXReceiverOperatorList::GetOperator(int32_t OperatorID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->OperatorID == OperatorID) return GetItem(i);
  return nullptr;
}

int THVXReceiverOperatorList::GetNextOperatorID() {
  if (Count() >= kMaxOperators) return -1;
  if (Count() == 0) return 0;
  // Gaps show only between neighbours in id order. Ids 0, 1, 3 give 2, because 3 is greater than 1
  // + 1.
  SortItems([](const THVXReceiverOperator& a, const THVXReceiverOperator& b) {
    return a.OperatorID < b.OperatorID;
  });
  int32_t previous = GetItem(0)->OperatorID;
  for (int i = 1; i < Count(); ++i) {
    const int32_t id = GetItem(i)->OperatorID;
    if (id > previous + 1) return previous + 1;
    previous = id;
  }
  // Without a gap the count is the next id when the ids are unique and start at 0: 0, 1, 2 give 3.
  // Nothing is reserved, so a second call before an Add gives the same id.
  return Count();
}

std::string THVXReceiverOperatorList::ValidateUniqueName(const std::string& Name) const {
  const std::string wanted = foundation::Utf8UpperCase(Name);
  // Every operator is compared, so an operator's own current name also counts as taken.
  for (int i = 0; i < Count(); ++i)
    if (foundation::Utf8UpperCase(GetItem(i)->UserName()) == wanted) return std::string();
  return Name;
}

}  // namespace receiver
