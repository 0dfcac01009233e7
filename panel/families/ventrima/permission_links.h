// Linking many users to the alarm-permission list in one read.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "panel/items/alarm_permissions.h"
#include "platform/guid.h"

namespace foundation {
class THalvionObjectList;
}

namespace panel::ventrima {

// While it lives, the linking of users to the items of List (the panel's alarm permissions)
// finds an item by its GUID or by its options through an index of the list, kept up to date
// with the items the linking adds, instead of walking the list for every user. One at a
// time, on the main thread.
class TAlarmPermissionLinks {
 public:
  // Adding: how many items the linking may add at most (the users it links), so that the
  // index takes its room once.
  explicit TAlarmPermissionLinks(const foundation::THalvionObjectList* List, int Adding = 0);
  ~TAlarmPermissionLinks();
  TAlarmPermissionLinks(const TAlarmPermissionLinks&) = delete;
  TAlarmPermissionLinks& operator=(const TAlarmPermissionLinks&) = delete;

 private:
  bool FOwns = false;  // false for a scope inside another: the outer one's index serves
};

// A new item of the alarm-permission list that a fill's linking gave a user, kept as the values
// the item would have held: a random image asks for about a thousand items that nothing reads
// before the next fill, and an item is a model object with owned options, hooked into the list.
// The values are copies taken at the linking (not the user's or the image's later ones).
// What a copy of a user's code options (Assign) takes from them, as plain values.
struct TKeptCodeOptions {
#define HRVS_KEPT_CODE_OPTION_(Type, Name, Default, Visibility, Access) Type Name = Default;
  HRVS_KRN_CODE_OPTIONS(HRVS_KEPT_CODE_OPTION_)
#undef HRVS_KEPT_CODE_OPTION_
  platform::Guid Guid{};
  uint32_t No = 0;
  uint32_t ItemIndex = 0;
  bool UserHasAccess = true;
  bool Changed = false;
  uint8_t Byte = 0;  // the options as the image holds them (CodeOptionsByte)

  // Source's values (its GUID drawn first when it waits for one, as Assign draws it).
  void Take(const TKRNCodeOptions& Source);
  // Target (an object without owner) becomes a source that Assign copies these values from.
  void Give(TKRNCodeOptions& Target) const;
};

struct TKeptAlarmPermission {
  platform::Guid Guid{};  // the item's own GUID and its permission GUID
  uint32_t No = 0;        // its number: the list's next one, or the user's own
  uint32_t ItemIndex = 0;
  std::string Label;
  TUserPartitions Partitions;
  TKeptCodeOptions Options;  // the user's options as the item's copy took them
};

// The kept items of a panel's alarm-permission list, in list order after its items, and the
// object through which a user takes one of them as it takes a list item (Assign).
struct TKeptAlarmPermissions {
  std::deque<TKeptAlarmPermission> Items;
  TKRNAlarmPermission Taken;
};

// Target (an item not in a list, or the object a user takes a kept item through) takes the
// values of Kept that a new list item is given, its number and place aside; without
// WithOptions its areas and code options are left as they are.
void ShapeAlarmPermission(TKRNAlarmPermission& Target, const TKeptAlarmPermission& Kept, bool WithOptions = true);

}  // namespace panel::ventrima
