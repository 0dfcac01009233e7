// "ReceiverOperator": add, read, modify, delete, enable or disable operators.
#include <string>

#include "foundation/helpers.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/requests/cms_receiver_builders.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/database/operator_rows.h"
#include "receiver/datamodule/data_module.h"

namespace receiver {

namespace {

// These events are inserted one per changed operator, and only after the database call has
// reported success. Add, modify and enable work on the live operator list: they check the item
// first, change the object in memory, store it, and undo the change in memory when storing fails.
// An item that was refused or undone therefore leaves no event.
constexpr int32_t kEventOperatorAdded = 4146;
constexpr int32_t kEventOperatorModified = 4147;
constexpr int32_t kEventOperatorDeleted = 4148;
constexpr int32_t kEventOperatorEnabled = 4149;
constexpr int32_t kEventOperatorDisabled = 4150;

// Used both when names are compared and when one is stored, so " anna " and "anna" count as the
// same name.
std::string TrimmedName(const std::string& Text) { return std::string(foundation::TrimBlanks(Text)); }

// Why the request element's user name and password cannot be stored for operator Self
// (null for a new one): 0x82002A03 for an empty name, one another operator has (letter case
// ignored: the login takes the first match) or one longer than the store keeps; 0x82002A05
// for a password longer than the store keeps. Nothing is ever cut. 0 when they can.
int32_t CheckNameAndPassword(const TDMHalvionReceiver& DM, TCMSElement Element, const THVXReceiverOperator* Self) {
  // A new operator must bring a name: an absent key reads as "" and is refused below. An existing
  // operator is checked only when the key is present, because an absent key leaves its name alone.
  if (Self == nullptr || TCMSxml::AttributeExists(Element, cms_key::kUsername)) {
    const std::string name = TrimmedName(TCMSxml::ReadString(Element, cms_key::kUsername, ""));
    if (name.empty() || Utf8CharacterCount(name) > kOperatorUserNameMax) return cms_result::kInvalidOperatorName;
    const THVXReceiverOperatorList& list = *DM.HVXReceiverOperatorList();
    const std::string upper = foundation::Utf8UpperCase(name);
    for (int i = 0; i < list.Count(); ++i) {
      const THVXReceiverOperator* other = list.GetItem(i);
      // Self is skipped by address, so an operator may send its own name back or change only its
      // letter case. For a new operator Self is null and the whole list is compared.
      if (other != Self && foundation::Utf8UpperCase(TrimmedName(other->UserName())) == upper)
        return cms_result::kInvalidOperatorName;
    }
  }
  // The password is measured as sent, blanks included, because TakeOperatorKeys stores it
  // untrimmed.
  if (TCMSxml::AttributeExists(Element, cms_key::kPassword) &&
      Utf8CharacterCount(TCMSxml::ReadString(Element, cms_key::kPassword, "")) > kOperatorPasswordMax)
    return cms_result::kInvalidOperatorPassword;
  return 0;
}

// Sets the keys the element has; "Rights" only when SetRights.
void TakeOperatorKeys(THVXReceiverOperator& Op, TCMSElement Element, bool SetRights) {
  // Presence decides, not content: Email="" clears the address, while an element without "Email"
  // leaves it as it is.
  auto has = [&](const char* Key) { return TCMSxml::AttributeExists(Element, Key); };
  auto text = [&](const char* Key) { return TCMSxml::ReadString(Element, Key, ""); };
  if (has(cms_key::kFullname)) Op.SetFullName(text(cms_key::kFullname));
  // Trimmed exactly as in CheckNameAndPassword, so the name stored is the name that was compared.
  if (has(cms_key::kUsername)) Op.SetUserName(TrimmedName(text(cms_key::kUsername)));
  if (has(cms_key::kPassword)) Op.SetPassword(text(cms_key::kPassword));
  if (SetRights && has(cms_key::kRights)) Op.SetGroup(StrToOperatorGroup(text(cms_key::kRights)));
  if (has(cms_key::kEmail)) Op.SetEmailAddress(text(cms_key::kEmail));
  if (has(cms_key::kSecretQuestion)) Op.SetSecretQuestion(StrToSecretQuestion(text(cms_key::kSecretQuestion)));
  if (has(cms_key::kSecretAnswer)) Op.SetSecretAnswer(text(cms_key::kSecretAnswer));
}

// The operator of a payload "ID" (the operator id plus 1); null when there is none.
THVXReceiverOperator* OperatorOfID(const TDMHalvionReceiver& DM, int32_t ID) {
  // ID 1 is operator 0, the built-in one. An ID of 0 or less, including the -1 the callers use for
  // a missing "ID", gives null without a lookup.
  return ID >= 1 ? DM.GetOperator(ID - 1) : nullptr;
}

// Elements are handled in order against the live list, so an operator added by an earlier element
// counts for the later ones. Of two elements with the same new user name, the first is added and
// the second refused. The check runs before AddOperator, so a refusal leaves nothing to undo.
int32_t AddOperators(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TDMHalvionReceiver& DM = C.DM;
  for (TCMSElement element : Request.Elements(cms_element::kOperator)) {
    TCMSElement item = Reply.AddElement(cms_element::kOperator);
    // The full name is echoed first because a failed item has no ID by which the sender could
    // match it to its request.
    TCMSxml::WriteString(item, cms_key::kFullname, TCMSxml::ReadString(element, cms_key::kFullname, ""));
    if (const int32_t refused = CheckNameAndPassword(DM, element, nullptr)) {
      CMSItemFailed(item, refused);
      continue;
    }
    THVXReceiverOperator* op = DM.AddOperator();
    if (op == nullptr) {
      CMSItemFailed(item, cms_result::kNoMoreOperators);
      continue;
    }
    // The failure path removes the list entry by this id, and the reply sends it plus 1: operator
    // 4 is answered as ID 5.
    const int32_t id = op->OperatorID;
    TakeOperatorKeys(*op, element, true);
    // The new operator gets its row; when it cannot, it is not kept.
    HRESULT stored = cms_result::kFail;
    try {
      // An exception is turned into a failure code, so it takes the same clean-up path as a failed
      // return and the remaining elements are still handled.
      stored = DM.InsertOperatorToDB(op);
    } catch (const std::exception&) {
      stored = cms_result::kFail;
    }
    if (stored != 0) {
      DM.HVXReceiverOperatorList()->DeleteItem(id);
      CMSItemFailed(item, cms_result::kFailure);
      continue;
    }
    CMSInsertInternalEvent(C, kEventOperatorAdded);
    TCMSxml::WriteInteger(item, cms_key::kID, id + 1);
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
  }
  return 0;
}

// Unlike add and modify, which read one element per operator, this takes a list of IDs from a
// single "ID" attribute. Each list entry gets its own reply item, in list order; an empty list
// gives no items and still returns 0.
int32_t ReadOperators(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TCMSIntegerList ids;
  ids.StrIntToList(Request.ReadString(cms_element::kOperator, cms_key::kID, ""));
  for (int i = 0; i < ids.Count(); ++i) {
    TCMSElement item = Reply.AddElement(cms_element::kOperator);
    TCMSxml::WriteInteger(item, cms_key::kID, ids[i]);
    const THVXReceiverOperator* op = OperatorOfID(C.DM, ids[i]);
    if (op == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidOperatorID);
      continue;
    }
    TCMSxml::WriteString(item, cms_key::kFullname, op->FullName());
    TCMSxml::WriteString(item, cms_key::kUsername, op->UserName());
    TCMSxml::WriteString(item, cms_key::kRights, OperatorGroupToStr(op->Group()));
    TCMSxml::WriteString(item, cms_key::kEmail, op->EmailAddress());
    TCMSxml::WriteString(item, cms_key::kSecretQuestion, SecretQuestionToStr(op->SecretQuestion()));
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
  }
  return 0;
}

// The keys go straight into the live object, since that is what SaveOperatorToDB is given. Every
// refusal therefore has to come before TakeOperatorKeys, and a failed save has to restore the
// object.
int32_t ModifyOperators(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TDMHalvionReceiver& DM = C.DM;
  for (TCMSElement element : Request.Elements(cms_element::kOperator)) {
    TCMSElement item = Reply.AddElement(cms_element::kOperator);
    const int32_t id = TCMSxml::ReadInteger(element, cms_key::kID, -1);
    TCMSxml::WriteInteger(item, cms_key::kID, id);
    THVXReceiverOperator* op = OperatorOfID(DM, id);
    if (op == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidOperatorID);
      continue;
    }
    if (const int32_t refused = CheckNameAndPassword(DM, element, op)) {
      CMSItemFailed(item, refused);
      continue;
    }
    // The built-in operator keeps its group.
    THVXReceiverOperator before;
    // The whole object is copied because several fields may have changed by the time the save
    // fails.
    before.Assign(*op);
    // For ID 1 (operator 0) a "Rights" key is passed over without an error, while its other keys
    // still apply.
    TakeOperatorKeys(*op, element, op->OperatorID > 0);
    HRESULT stored = cms_result::kFail;
    try {
      stored = DM.SaveOperatorToDB(op);
    } catch (const std::exception&) {
      stored = cms_result::kFail;
    }
    if (stored != 0) {
      op->Assign(before);
      CMSItemFailed(item, cms_result::kFailure);
      continue;
    }
    CMSInsertInternalEvent(C, kEventOperatorModified);
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
  }
  return 0;
}

// The built-in operator is refused before the data module is asked to delete anything. After
// DeleteOperator has been called, op must not be used again, as its object may be gone.
int32_t DeleteOperators(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TCMSIntegerList ids;
  ids.StrIntToList(Request.ReadString(cms_element::kOperator, cms_key::kID, ""));
  for (int i = 0; i < ids.Count(); ++i) {
    TCMSElement item = Reply.AddElement(cms_element::kOperator);
    TCMSxml::WriteInteger(item, cms_key::kID, ids[i]);
    const THVXReceiverOperator* op = OperatorOfID(C.DM, ids[i]);
    if (op == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidOperatorID);
    } else if (op->OperatorID == 0) {
      CMSItemFailed(item, cms_result::kOperatorIsSystemAdmin);
    } else if (C.DM.DeleteOperator(op->OperatorID) != 0) {
      CMSItemFailed(item, cms_result::kFailure);
    } else {
      CMSInsertInternalEvent(C, kEventOperatorDeleted);
      TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
    }
  }
  return 0;
}

// Serves both directions: Enable="false" disables, and an element without the key enables. The
// built-in operator is refused either way.
int32_t EnableOperators(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  for (TCMSElement element : Request.Elements(cms_element::kOperator)) {
    TCMSElement item = Reply.AddElement(cms_element::kOperator);
    const int32_t id = TCMSxml::ReadInteger(element, cms_key::kID, -1);
    TCMSxml::WriteInteger(item, cms_key::kID, id);
    THVXReceiverOperator* op = OperatorOfID(C.DM, id);
    if (op == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidOperatorID);
      continue;
    }
    if (op->OperatorID == 0) {
      CMSItemFailed(item, cms_result::kOperatorIsSystemAdmin);
      continue;
    }
    const bool enable = TCMSxml::ReadBoolean(element, cms_key::kEnable, true);
    // The old state is kept rather than derived from the request, which may repeat the present
    // state. If enabling an already enabled operator fails to save, it must stay enabled;
    // restoring !enable would switch it off.
    const bool was = op->Enabled();
    op->SetEnabled(enable);
    HRESULT stored = cms_result::kFail;
    try {
      stored = C.DM.SaveOperatorToDB(op);
    } catch (const std::exception&) {
      stored = cms_result::kFail;
    }
    if (stored != 0) {
      op->SetEnabled(was);
      CMSItemFailed(item, cms_result::kFailure);
      continue;
    }
    // The event follows the requested state, so repeating the present state also inserts one.
    CMSInsertInternalEvent(C, enable ? kEventOperatorEnabled : kEventOperatorDisabled);
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
  }
  return 0;
}

}  // namespace

// The builders sit in the unnamed namespace, so this switch is the only way to reach them from
// outside; a new sub-command needs a case here.
TCMSBuilder CMSOperatorBuilder(uint8_t SubCommand) {
  switch (SubCommand) {
    case cmsItemAdd: return AddOperators;
    case cmsItemRead: return ReadOperators;
    case cmsItemModify: return ModifyOperators;
    case cmsItemDelete: return DeleteOperators;
    case cmsItemEnable: return EnableOperators;
    default: return nullptr;
  }
}

}  // namespace receiver
