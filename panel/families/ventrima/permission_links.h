// Linking many users to the alarm-permission list in one read.
#pragma once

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

}  // namespace panel::ventrima
