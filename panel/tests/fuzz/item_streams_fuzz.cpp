// Item lists are read back from stored streams: any bytes must load (wholly, or up to the
// reader's error, keeping what was read) without crashing, hanging or leaking, and what was
// loaded must save and load again to the same stream. The first byte picks the loader:
//   0  TAccessScheduleList.LoadFromStream
//   1  TRiloOutputNoList.LoadFromStream
//   2  THalvionItemUIDList.LoadFromStream
//   3  TAccessCardObj.Read_Data (an object part of two blocks)
//   0x40  TDoorGroupList.LoadFromStream
//   0x41  TAccessPermissionList.LoadFromStream
//   0x42  TAlarmPermissionList.LoadFromStream
//   0x43  TACMReaderList.LoadFromStream
//   0x44  TReaderOnACMList.LoadFromStream
//   0x45  TDoorList.LoadFromStream
//   0x46  TUserAccessCardList.LoadFromStream (three object blocks a card)
//   0x47  TUserRemoteControlList.LoadFromStream (two object blocks a remote)
//   0x60  TKeySwitchList.LoadFromStream (labels and numbers)
//   0x61  TExtraRemoteData.LoadFromStream (two object blocks)
//   0x62  TExtraUserData.LoadFromStream (two object blocks, the picture's records kept)
// the rest is the stream. Later item kinds take the next numbers.
#include "foundation/errors.h"
#include "foundation/streams.h"
#include "panel/items/access_card.h"
#include "panel/items/access_permissions.h"
#include "panel/items/acm_readers.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/key_switches.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/remote_controls.h"
#include "panel/items/schedules.h"
#include "panel/items/site_numbers.h"
#include "panel/items/user_cards.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Fill(foundation::TMemoryStream& ms, const uint8_t* data, size_t size) {
  ms.Write(data, static_cast<int64_t>(size));
  ms.SetPosition(0);
}

template <class List>
std::string Saved(const List& list) {
  foundation::TMemoryStream ms;
  list.SaveToStream(ms);
  return std::string(ms.View());
}

// Saves the list, loads that into a fresh list (which then holds what the saved form says)
// and gives the fresh list's saved form.
template <class List, class Prepare>
std::string Trip(const List& list, Prepare prepare) {
  const std::string saved = Saved(list);
  List again;
  foundation::TMemoryStream ms;
  ms.Write(saved.data(), static_cast<int64_t>(saved.size()));
  ms.SetPosition(0);
  again.LoadFromStream(ms);
  prepare(again);
  return Saved(again);
}

// Loads the bytes; what was loaded must save and load again. The first trip may normalise
// (text, and flags a stream sets in an order the setters tie together: Active read after
// Used); from the second on the saved form stays the same.
template <class List, class Prepare>
void ListTrip(const uint8_t* data, size_t size, Prepare prepare) {
  List list;
  try {
    foundation::TMemoryStream ms;
    Fill(ms, data, size);
    list.LoadFromStream(ms);
  } catch (const foundation::Exception&) {
    // What was read before the error stays.
  }
  prepare(list);
  const std::string second = Trip(list, prepare);
  List reread;
  foundation::TMemoryStream ms;
  ms.Write(second.data(), static_cast<int64_t>(second.size()));
  ms.SetPosition(0);
  reread.LoadFromStream(ms);
  prepare(reread);
  if (Trip(reread, prepare) != second) std::abort();
}

void CardTrip(const uint8_t* data, size_t size) {
  panel::TAccessCardObj card;
  try {
    foundation::TMemoryStream ms;
    Fill(ms, data, size);
    netmsg::TPSReader reader(ms);
    card.Read_Data(reader);
  } catch (const foundation::Exception&) {
  }
  foundation::TMemoryStream out;
  {
    netmsg::TPSWriter writer(out);
    card.Write_Data(writer);
  }
  const std::string first(out.View());
  panel::TAccessCardObj again;
  out.SetPosition(0);
  netmsg::TPSReader reader(out);
  again.Read_Data(reader);
  if (again.SerialNo() != card.SerialNo() || again.SerialNoFamily() != card.SerialNoFamily() ||
      again.RecordIndex != card.RecordIndex)
    std::abort();
}

void ExtraRemoteDataTrip(const uint8_t* data, size_t size) {
  panel::TExtraRemoteData extra;
  try {
    foundation::TMemoryStream ms;
    Fill(ms, data, size);
    extra.LoadFromStream(ms);
  } catch (const foundation::Exception&) {
    // What was read before the error stays.
  }
  foundation::TMemoryStream out;
  extra.SaveToStream(out);
  out.SetPosition(0);
  panel::TExtraRemoteData again;
  again.LoadFromStream(out);
  if (again.RemType() != extra.RemType()) std::abort();
}

void ExtraUserDataTrip(const uint8_t* data, size_t size) {
  panel::TExtraUserData extra;
  try {
    foundation::TMemoryStream ms;
    Fill(ms, data, size);
    extra.LoadFromStream(ms);
  } catch (const foundation::Exception&) {
    // What was read before the error stays.
  }
  const std::string first = Saved(extra);
  panel::TExtraUserData again;
  foundation::TMemoryStream ms;
  ms.Write(first.data(), static_cast<int64_t>(first.size()));
  again.LoadFromStream(ms);
  if (Saved(again) != first || again.UserPicture().Entries != extra.UserPicture().Entries) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // As at the program's start: the classes streams name are registered first.
  static const bool registered = (panel::RegisterPanelModelClasses(), true);
  (void)registered;
  const uint8_t selector = data[0];
  ++data;
  --size;
  switch (selector) {
    case 0:
      // Reading marks schedules changed; the saved form carries the flag, so it is cleared
      // before each save.
      ListTrip<panel::TAccessScheduleList>(data, size, [](panel::TAccessScheduleList& l) { l.ResetChanged(); });
      break;
    case 1:
      ListTrip<panel::TRiloOutputNoList>(data, size, [](panel::TRiloOutputNoList&) {});
      break;
    case 2:
      ListTrip<panel::THalvionItemUIDList>(data, size, [](panel::THalvionItemUIDList&) {});
      break;
    case 3:
      CardTrip(data, size);
      break;
    case 0x40:
      ListTrip<panel::TDoorGroupList>(data, size, [](panel::TDoorGroupList& l) { l.ResetChanged(); });
      break;
    case 0x41:
      ListTrip<panel::TAccessPermissionList>(data, size, [](panel::TAccessPermissionList& l) { l.ResetChanged(); });
      break;
    case 0x42:
      ListTrip<panel::TAlarmPermissionList>(data, size, [](panel::TAlarmPermissionList& l) { l.ResetChanged(); });
      break;
    case 0x43:
      ListTrip<panel::TACMReaderList>(data, size, [](panel::TACMReaderList& l) { l.ResetChanged(); });
      break;
    case 0x44:
      ListTrip<panel::TReaderOnACMList>(data, size, [](panel::TReaderOnACMList& l) { l.ResetChanged(); });
      break;
    case 0x45:
      // A serial read from the stream marks its door changed.
      ListTrip<panel::TDoorList>(data, size, [](panel::TDoorList& l) { l.ResetChanged(); });
      break;
    case 0x46:
      ListTrip<panel::TUserAccessCardList>(data, size, [](panel::TUserAccessCardList& l) { l.ResetChanged(); });
      break;
    case 0x47:
      ListTrip<panel::TUserRemoteControlList>(data, size,
                                              [](panel::TUserRemoteControlList& l) { l.ResetChanged(); });
      break;
    case 0x61:
      ExtraRemoteDataTrip(data, size);
      break;
    case 0x62:
      ExtraUserDataTrip(data, size);
      break;
    case 0x60:
      ListTrip<panel::TKeySwitchList>(data, size, [](panel::TKeySwitchList&) {});
      break;
    default:
      break;
  }
  return 0;
}
