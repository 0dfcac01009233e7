#include "panel/items/panel_model_classes.h"

#include "panel/address_intervals.h"
#include "panel/data_stream.h"
#include "panel/default_file.h"
#include "panel/eeprom_map.h"
#include "panel/item_data.h"
#include "panel/items/access_permissions.h"
#include "panel/items/acm_readers.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/key_switches.h"
#include "panel/items/remote_controls.h"
#include "panel/items/schedules.h"
#include "panel/items/site_numbers.h"
#include "panel/items/user_cards.h"
#include "panel/options/option_classes.h"

namespace panel {

void RegisterPanelModelClasses() {
  // In the order of the units that own them: the data stream, the site's output numbers
  // and item numbers, schedules, remote controls, door groups, access and alarm
  // permissions, key switches; then the items of the access-module reader lists, the
  // doors, and the users' extra data, access cards and remote controls.
  for (const netmsg::TClassInfo* info : {
           &TEepromData::StaticClassInfo(),          &TExtraData::StaticClassInfo(),
           &TPictureData::StaticClassInfo(),         &TTextData::StaticClassInfo(),
           &TAddressRange::StaticClassInfo(),        &TDataStream::StaticClassInfo(),
           &TDataStreamList::StaticClassInfo(),      &TRecordTypeList::StaticClassInfo(),
           &TRecordTypeGroupList::StaticClassInfo(), &TDefaultFileWrapper::StaticClassInfo(),
           &TIntegerRange::StaticClassInfo(),        &TIntegerRange_List::StaticClassInfo(),
           &TAddressInterval::StaticClassInfo(),     &TAddressIntervalList::StaticClassInfo(),
           &TRiloOutputNo::StaticClassInfo(),        &THalvionItemUID::StaticClassInfo(),
           &TPanelAccessSchedule::StaticClassInfo(), &TExtraRemoteData::StaticClassInfo(),
           &TPanelDoorGroup::StaticClassInfo(),      &TPanelAccessPermission::StaticClassInfo(),
           &TAccessControlOptions::StaticClassInfo(), &TPanelAlarmPermission::StaticClassInfo(),
           &TKRNCodeOptions::StaticClassInfo(),      &TKRNAlarmPermission::StaticClassInfo(),
           &TWQCodeOptions::StaticClassInfo(),       &TWQAlarmPermission::StaticClassInfo(),
           &TSolvanta_AlarmPermission::StaticClassInfo(), &TPanelKeySwitch::StaticClassInfo(),
           &TPanelReader::StaticClassInfo(),         &TReaderOnACM::StaticClassInfo(),
           &TPanelDoor::StaticClassInfo(),           &TSolvanta_PanelDoor::StaticClassInfo(),
           &TExtraUserData::StaticClassInfo(),       &TUserAccessCard::StaticClassInfo(),
           &TUserRemoteControl::StaticClassInfo(),
       })
    netmsg::RegisterClass(*info);
  // The option groups and the panel's settings objects.
  RegisterOptionClasses();
}

}  // namespace panel
