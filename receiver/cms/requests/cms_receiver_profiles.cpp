// "ReceiverProfile": add, read, modify and delete security profiles. Values are the
// profile's raw numbers in its own time units, as the windows keep them.
#include <stdexcept>
#include <string>
#include <vector>

#include "receiver/cms/cms_names.h"
#include "receiver/cms/requests/cms_receiver_builders.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/datamodule/data_module.h"

namespace receiver {

namespace {

// Add and modify change the live profiles item by item, inserting these events as they go, and
// then save all profiles with one call at the end. Delete has no such common save: it goes through
// the data module for each item.
constexpr int32_t kEventProfileAdded = 4152;
constexpr int32_t kEventProfileModified = 4153;
constexpr int32_t kEventProfileDeleted = 4160;

// Sets the keys the element has.
void TakeProfileKeys(THVXReceiverProfile& P, TCMSElement E) {
  auto has = [&](const char* Key) { return TCMSxml::AttributeExists(E, Key); };
  // An absent key gives back the current value, so the setters below can run unconditionally: they
  // then write what was already there.
  auto number = [&](const char* Key, int32_t Current) { return TCMSxml::ReadInteger(E, Key, Current); };
  // The label needs the presence test because its default is "", which would blank the name of a
  // profile whose element has no "Label".
  if (has(cms_key::kLabel)) P.SetProfileName(TCMSxml::ReadString(E, cms_key::kLabel, ""));
  // The field is unsigned but the XML helper works with int32_t, so the value is cast both ways. A
  // stored 4294967295 becomes -1 as the default and 4294967295 again when set, so an absent key
  // changes nothing.
  P.SetPollingInterval(static_cast<uint32_t>(number(cms_key::kPollingTime, static_cast<int32_t>(P.PollingInterval()))));
  P.SetPollingRetries(static_cast<uint8_t>(number(cms_key::kPollingRetries, P.PollingRetries())));
  P.SetPollingRetryTimeOut(
      static_cast<uint32_t>(number(cms_key::kPollingRetryDelay, static_cast<int32_t>(P.PollingRetryTimeOut()))));
  P.SetSupervisionTimeOut(
      static_cast<uint32_t>(number(cms_key::kSupervisionTime, static_cast<int32_t>(P.SupervisionTimeOut()))));
  P.SetEventTimeOut(static_cast<uint8_t>(number(cms_key::kEventRetryDelay, P.EventTimeOut())));
  P.SetEventRetries(static_cast<uint8_t>(number(cms_key::kEventRetries, P.EventRetries())));
}

// The counterpart of TakeProfileKeys: the same seven keys in the same units, so an item that was
// read can be sent back as a modify without changing the profile. A key added to one of the two
// belongs in the other as well.
void WriteProfileKeys(TCMSElement Item, const THVXReceiverProfile& P) {
  TCMSxml::WriteString(Item, cms_key::kLabel, P.ProfileName());
  // An interval above 2147483647 goes out as a negative number; TakeProfileKeys casts it back to
  // the same value.
  TCMSxml::WriteInteger(Item, cms_key::kPollingTime, static_cast<int32_t>(P.PollingInterval()));
  TCMSxml::WriteInteger(Item, cms_key::kPollingRetries, P.PollingRetries());
  TCMSxml::WriteInteger(Item, cms_key::kPollingRetryDelay, static_cast<int32_t>(P.PollingRetryTimeOut()));
  TCMSxml::WriteInteger(Item, cms_key::kSupervisionTime, static_cast<int32_t>(P.SupervisionTimeOut()));
  TCMSxml::WriteInteger(Item, cms_key::kEventRetryDelay, P.EventTimeOut());
  TCMSxml::WriteInteger(Item, cms_key::kEventRetries, P.EventRetries());
}

// The profiles' rows (and the driver's profiles) after a change; a failure fails the request.
void SaveProfiles(TDMHalvionReceiver& DM) {
  // One save covers all profiles, so its failure cannot be pinned on a single item whose
  // ResultCode may already be 0. It is raised instead and leaves the builder.
  if (DM.SaveProfilesToDB() != 0) throw std::runtime_error("the profiles could not be saved");
}

int32_t AddProfiles(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  // Only the profiles this request created are listed, so that a failed save can remove them again
  // and leave the older ones alone.
  std::vector<int32_t> added;
  for (TCMSElement element : Request.Elements(cms_element::kProfile)) {
    TCMSElement item = Reply.AddElement(cms_element::kProfile);
    TCMSxml::WriteString(item, cms_key::kLabel, TCMSxml::ReadString(element, cms_key::kLabel, ""));
    THVXReceiverProfile* profile = C.DM.AddSecurityProfile();
    if (profile == nullptr) {
      CMSItemFailed(item, cms_result::kNoMoreProfiles);
      continue;
    }
    // Set here as well because TakeProfileKeys skips an absent label: a profile added without one
    // gets an empty name, not whatever name AddSecurityProfile gave it.
    profile->SetProfileName(TCMSxml::ReadString(element, cms_key::kLabel, ""));
    TakeProfileKeys(*profile, element);
    CMSInsertInternalEvent(C, kEventProfileAdded);
    // The profile id goes out unchanged, without the plus 1 that operator IDs carry.
    TCMSxml::WriteInteger(item, cms_key::kNo, profile->ProfileID());
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
    added.push_back(profile->ProfileID());
  }
  // With every item refused there is nothing to save; the failures are already in the reply.
  if (added.empty()) return 0;
  try {
    SaveProfiles(C.DM);
  } catch (...) {
    // Profiles that were not stored are not kept.
    for (const int32_t id : added) C.DM.HVXReceiverProfileList()->DeleteItem(id);
    // Raised again after the clean-up, so the request still fails as a whole.
    throw;
  }
  return 0;
}

// The "No" attribute of one element holds the list of profile numbers. Each entry is answered on
// its own, so an unknown number fails its item and the next one is still read.
int32_t ReadProfiles(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TCMSIntegerList ids;
  ids.StrIntToList(Request.ReadString(cms_element::kProfile, cms_key::kNo, ""));
  for (int i = 0; i < ids.Count(); ++i) {
    TCMSElement item = Reply.AddElement(cms_element::kProfile);
    TCMSxml::WriteInteger(item, cms_key::kNo, ids[i]);
    const THVXReceiverProfile* profile = C.DM.GetSecurityProfile(ids[i]);
    if (profile == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidProfileID);
      continue;
    }
    WriteProfileKeys(item, *profile);
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
  }
  return 0;
}

int32_t ModifyProfiles(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  // Stays false when every number was unknown, and then nothing is saved. One valid item is enough
  // to save, whatever happened to the others.
  bool modified = false;
  for (TCMSElement element : Request.Elements(cms_element::kProfile)) {
    TCMSElement item = Reply.AddElement(cms_element::kProfile);
    const int32_t no = TCMSxml::ReadInteger(element, cms_key::kNo, -1);
    TCMSxml::WriteInteger(item, cms_key::kNo, no);
    THVXReceiverProfile* profile = C.DM.GetSecurityProfile(no);
    if (profile == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidProfileID);
      continue;
    }
    TakeProfileKeys(*profile, element);
    CMSInsertInternalEvent(C, kEventProfileModified);
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
    modified = true;
  }
  if (modified) SaveProfiles(C.DM);
  return 0;
}

int32_t DeleteProfiles(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TCMSIntegerList ids;
  ids.StrIntToList(Request.ReadString(cms_element::kProfile, cms_key::kNo, ""));
  for (int i = 0; i < ids.Count(); ++i) {
    TCMSElement item = Reply.AddElement(cms_element::kProfile);
    TCMSxml::WriteInteger(item, cms_key::kNo, ids[i]);
    // Looked up first so that an unknown number is answered with kInvalidProfileID, while a
    // profile the data module does not delete gets the general failure.
    if (C.DM.GetSecurityProfile(ids[i]) == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidProfileID);
    } else if (C.DM.DeleteSecurityProfile(ids[i]) != 0) {
      CMSItemFailed(item, cms_result::kFailure);
    } else {
      // Built-in profiles and profiles in use stay; the answer is the same.
      CMSInsertInternalEvent(C, kEventProfileDeleted);
      TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
    }
  }
  return 0;
}

}  // namespace

// Profiles cannot be enabled or disabled, so cmsItemEnable gives null here, unlike for operators.
TCMSBuilder CMSProfileBuilder(uint8_t SubCommand) {
  switch (SubCommand) {
    case cmsItemAdd: return AddProfiles;
    case cmsItemRead: return ReadProfiles;
    case cmsItemModify: return ModifyProfiles;
    case cmsItemDelete: return DeleteProfiles;
    default: return nullptr;
  }
}

}  // namespace receiver
