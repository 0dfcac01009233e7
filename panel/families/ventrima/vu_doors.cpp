// The doors, door groups (access levels) and access permissions of the VU panel. The bodies run
// on every panel derived from the VU panel; where the OLA panels differ they replace the
// operation (ola_doors.cpp), and the map and the mirror of each write are chosen by ReadField
// and WriteField.
#include <optional>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format_settings.h"
#include "netmsg/published_properties.h"
#include "panel/eeprom_fields.h"
#include "panel/families/ventrima/vu_label_codec.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/door_groups.h"
#include "panel/items/panel_module.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// Levels run from 1 to 15. CreateModelObjects makes the same number of door groups, and both the
// level lookup and the bitmap reader refuse anything above this.
constexpr uint32_t kVUDoorLevels = 15;
constexpr size_t kVUDoorLabelBytes = 16;
// The 32 bits fill the four-byte buffers that FillAccessLevel and SetDoorGroupDoors declare with a
// literal 4, so a larger value here would index past their end.
constexpr uint32_t kVUDoorBitmapBits = 32;
// The access permission list kept whole in the data stream.
constexpr uint32_t kPermissionListRecordType = 65537;
constexpr uint32_t kPermissionListRecordNo = 1;
constexpr uint32_t kPermissionListGroup = 65536;

// Keeps the five mode bits and clears the upper three, so that a caller can OR the result into a
// mode byte without touching its other bits.
uint8_t ModeBits(TAccessModes Value) { return static_cast<uint8_t>(Value.Bits & 0x1F); }

}  // namespace

// ---- Lookups ------------------------------------------------------------------------------------

TPanelDoor* TVentrimaPanel_VU::Door(uint32_t DoorNo) const {
  // Door numbers start at 1 and list positions at 0. Zero is refused before the subtraction, which
  // would otherwise wrap around. With no door list DoorCount is 0, so every number is refused
  // before the list is used.
  if (DoorNo == 0 || DoorNo > DoorCount()) return nullptr;
  return GetDoorList()->GetItem(static_cast<int>(DoorNo - 1));
}

// Finds a group by its position, not by its ID: level 1 is item 0. This agrees with the IDs only
// because CreateModelObjects renumbers the groups from 1 in list order.
TPanelDoorGroup* TVentrimaPanel_VU::DoorGroupOfLevel(uint32_t Level) const {
  if (Level == 0 || Level > kVUDoorLevels || Level > DoorGroupCount()) return nullptr;
  return GetDoorGroupList()->GetItem(static_cast<int>(Level - 1));
}

// ---- Door readers -------------------------------------------------------------------------------

void TVentrimaPanel_VU::InitDoorsUsed() {
  for (uint32_t n = 1; n <= DoorCount(); ++n)
    if (TPanelDoor* door = Door(n)) door->SetUsed(true);
}

// Reads one field for each door in turn and hands the raw bytes to the caller's function. The
// function is called before this returns and is not kept, so callers may capture locals by
// reference.
void TVentrimaPanel_VU::ReadDoorField(const TVentrimaField& Field, size_t Bytes,
                                      const std::function<void(TPanelDoor&, const TValuesArray&)>& Use) {
  for (uint32_t n = 1; n <= DoorCount(); ++n) {
    // A new zeroed buffer for each door keeps the bytes of one door from showing up under the
    // next.
    TValuesArray values(Bytes, 0);
    ReadField(Field, n, values);
    if (TPanelDoor* door = Door(n)) Use(*door, values);
  }
}

void TVentrimaPanel_VU::FillDoorSerialNos() {
  ReadDoorField(fields::kDoorSerialNo, 4, [this](TPanelDoor& Item, const TValuesArray& Bytes) {
    // The old serial goes first, so a door for which the callback below is not run ends with an
    // empty serial instead of a stale one.
    Item.SetDoorSerialNo("");
    // The serial is stored and its module looked up from the same text, which keeps the door's
    // AccessModule in step with its serial number.
    SetSerialInSteps(Bytes, [this, &Item](const std::string& Text) {
      Item.SetDoorSerialNo(Text);
      GetModule(Text, Item.AccessModule);
    });
  });
}

void TVentrimaPanel_VU::FillDoorLabels() {
  const TLabelCodec codec = ventrima::VULabelCodec(*this);
  ReadDoorField(fields::kDoorLabel, kVUDoorLabelBytes, [&codec](TPanelDoor& Item, const TValuesArray& Bytes) {
    Item.SetDoorLabel(u"");
    Item.SetDoorLabel(netmsg::Utf8ToWide(DecodeLabel(Bytes, codec, true)));
  });
}

void TVentrimaPanel_VU::FillDoorAccessModes() {
  ReadDoorField(fields::kDoorMode, 1, [](TPanelDoor& Item, const TValuesArray& Bytes) {
    Item.SetAccessModes(TAccessModes{});
    // Only the low five bits are modes. A stored byte of 0xE5 gives modes 0x05, and
    // SetDoorAccessModes preserves the 0xE0 part when it writes back.
    Item.SetAccessModes(TAccessModes::FromBits(static_cast<uint8_t>(Bytes[0] & 0x1F)));
  });
}

// ---- Door writers -------------------------------------------------------------------------------

void TVentrimaPanel_VU::SetDoorUsed(uint32_t DoorNo, bool Used) {
  TPanelDoor* door = Door(DoorNo);
  if (!door) return;
  door->SetUsed(Used);
  // The used flag goes to a data stream record and not to the image. Without a data stream manager
  // it changes only on the door object.
  if (DSMan()) DSMan()->SetRecord(kVUDoorUsedRecordType, DoorNo, kVUUsedFlagGroup, Used);
}

void TVentrimaPanel_VU::SetDoorSerialNo(uint32_t DoorNo, const std::string& Value) {
  TPanelDoor* door = Door(DoorNo);
  if (!door) return;
  // The object and the image both take the padded text, so the serial held in memory is the one
  // whose bytes are written.
  const std::string padded = PadSerial(Value);
  door->SetDoorSerialNo(padded);
  TValuesArray bytes(4, 0);
  HexToSerialBytes(padded, bytes);
  WriteField(fields::kDoorSerialNo, DoorNo, bytes);
}

void TVentrimaPanel_VU::SetDoorAccessModes(uint32_t DoorNo, TAccessModes Value) {
  TPanelDoor* door = Door(DoorNo);
  if (!door) return;
  door->SetAccessModes(Value);
  // The mode shares its byte with three other bits, so the byte is read first and merged. With
  // 0xE3 stored and a new value of 0x05, 0xE0 is kept and 0xE5 is written.
  TValuesArray current(1, 0);
  ReadField(fields::kDoorMode, DoorNo, current);
  const auto byte = static_cast<uint8_t>((current[0] & 0xE0) | ModeBits(Value));
  WriteField(fields::kDoorMode, DoorNo, TValuesArray{byte});
}

void TVentrimaPanel_VU::SetDoorLabel(uint32_t DoorNo, const std::string& Value) {
  TPanelDoor* door = Door(DoorNo);
  if (!door) return;
  const std::u16string label = netmsg::Utf8ToWide(Value);
  // An equal label ends the call here, before the image is written.
  if (door->DoorLabel() == label) return;
  door->SetDoorLabel(label);
  // The buffer starts as sixteen spaces, so positions the encoder leaves alone reach the image as
  // blanks.
  TValuesArray bytes(kVUDoorLabelBytes, ' ');
  EncodeLabel(Value, bytes, ventrima::VULabelCodec(*this));
  WriteField(fields::kDoorLabel, DoorNo, bytes);
}

// Modules are matched by the exact serial text, and the loop does not stop at the first match:
// each module with the door's serial gets the flag.
void TVentrimaPanel_VU::SetDoorModuleMissing(uint32_t DoorNo, bool Missing) {
  TPanelDoor* door = Door(DoorNo);
  TModuleList* modules = ModuleList();
  if (!door || !modules) return;
  for (int i = 0; i < modules->Count(); ++i)
    if (TPanelModule* module = modules->GetItem(i); module && module->SerialNo() == door->DoorSerialNo())
      module->SetMissing(Missing);
}

void TVentrimaPanel_VU::WriteDoor(const TPanelDoor& Item) {
  // The number comes from the given item, and each setter looks up the panel's own door by it. An
  // item with a number out of range is therefore ignored by all four calls.
  const uint32_t n = Item.DoorNo();
  SetDoorUsed(n, Item.Used());
  SetDoorLabel(n, netmsg::WideToUtf8(Item.DoorLabel()));
  SetDoorSerialNo(n, Item.DoorSerialNo());
  SetDoorAccessModes(n, Item.AccessModes());
}

void TVentrimaPanel_VU::SetDoorList(TDoorList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (TPanelDoor* item = Value->GetItem(i)) WriteDoor(*item);
}

// ---- Access levels ------------------------------------------------------------------------------

void TVentrimaPanel_VU::InitDoorGroupsUsed() {
  TDoorGroupList* groups = GetDoorGroupList();
  if (!groups) return;
  for (int i = 0; i < groups->Count(); ++i)
    if (TPanelDoorGroup* group = groups->GetItem(i)) group->SetUsed(true);
}

void TVentrimaPanel_VU::FillAccessLevels() {
  InitDoorGroupsUsed();
  for (uint32_t k = 1; k <= kVUDoorLevels; ++k) {
    TPanelDoorGroup* group = DoorGroupOfLevel(k);
    if (!group) continue;
    // FillAccessLevel appends, so the list is emptied here. Otherwise a second fill would list
    // every door of the level twice.
    group->SetDoorList({});
    FillAccessLevel(k, group);
  }
}

// The doors of the level in ascending order, appended to what the group holds.
void TVentrimaPanel_VU::FillAccessLevel(uint32_t Level, TPanelDoorGroup* Group) {
  if (!Group || Level == 0 || Level > kVUDoorLevels) return;
  TValuesArray bitmap(4, 0);
  ReadField(fields::kAccessLevel, Level, bitmap);
  // The decimal texts of the door numbers, made once: every user's level lists its doors.
  static const std::vector<std::u16string> kDoorTexts = [] {
    // One more entry than there are doors leaves index 0 unused, and a door number then serves
    // directly as the index.
    std::vector<std::u16string> texts(kVUDoorBitmapBits + 1);
    for (uint32_t d = 1; d <= kVUDoorBitmapBits; ++d) texts[d] = netmsg::Utf8ToWide(std::to_string(d));
    return texts;
  }();
  // This is a reference into the group, so its lines are copied into a separate vector before
  // SetDoorList replaces them.
  const std::vector<std::u16string>& held = Group->DoorList();
  std::vector<std::u16string> doors;
  doors.reserve(held.size() + kVUDoorBitmapBits);
  doors.insert(doors.end(), held.begin(), held.end());
  // Door d is bit (d - 1) % 8 of byte (d - 1) / 8. Door 10, for instance, is bit 1 of byte 1, mask
  // 0x02.
  for (uint32_t d = 1; d <= kVUDoorBitmapBits; ++d)
    if (bitmap[(d - 1) / 8] & (1u << ((d - 1) % 8))) doors.push_back(kDoorTexts[d]);
  Group->SetDoorList(doors);
}

void TVentrimaPanel_VU::SetDoorGroupUsed(uint32_t GroupNo, bool Used) {
  TPanelDoorGroup* group = DoorGroupOfLevel(GroupNo);
  if (!group) return;
  group->SetUsed(Used);
  if (DSMan()) DSMan()->SetRecord(kDoorGroupUsedRecordType, GroupNo, kVUUsedFlagGroup, Used);
}

void TVentrimaPanel_VU::SetDoorGroupDoors(TPanelDoorGroup* Value) {
  if (!Value) return;
  const uint32_t level = Value->DoorGroupID();
  TPanelDoorGroup* group = DoorGroupOfLevel(level);
  if (!group) return;
  // Every line is converted before the group or the image changes.
  TValuesArray bitmap(4, 0);
  // Text that is not a number throws from this loop, while the group and the image still hold
  // their old doors.
  for (const std::u16string& line : Value->DoorList()) {
    const std::string text = netmsg::WideToUtf8(line);
    const std::optional<int32_t> door = foundation::TryStrToInt(text);
    if (!door) throw foundation::EConvertError("'" + text + "' is not a valid integer value");
    // A number that parses but lies outside the door count or the 32 bits sets no bit and raises
    // no error.
    if (*door <= 0 || static_cast<uint32_t>(*door) > DoorCount() || *door > static_cast<int32_t>(kVUDoorBitmapBits))
      continue;
    // The inverse of the mapping in FillAccessLevel. Doors 1, 9 and 32 give the bytes 01 01 00 80.
    const auto bit = static_cast<uint32_t>(*door - 1);
    bitmap[bit / 8] = static_cast<uint8_t>(bitmap[bit / 8] | (1u << (bit % 8)));
  }
  // Value may be the panel's own group. The copy has to be taken before the list is cleared, or
  // clearing it would empty the source as well.
  const std::vector<std::u16string> doors = Value->DoorList();
  group->SetDoorList({});
  group->SetDoorList(doors);
  WriteField(fields::kAccessLevel, level, bitmap);
}

void TVentrimaPanel_VU::SetDoorGroupList(TDoorGroupList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TPanelDoorGroup* item = Value->GetItem(i);
    if (!item) continue;
    // Items are handled one at a time, so a conversion error thrown by the next call leaves the
    // groups before it already written.
    SetDoorGroupUsed(item->DoorGroupID(), item->Used());
    SetDoorGroupDoors(item);
  }
}

// ---- Access permissions -------------------------------------------------------------------------

void TVentrimaPanel_VU::SetAccessPermissionList(TAccessPermissionList* Value) {
  TAccessPermissionList* own = GetAccessPermissionList();
  if (!Value || !own) return;
  // When the caller passes the panel's own list, there is nothing to synchronise and only the
  // steps below run.
  if (Value != own) SyncObjectList(Value, own);
  // Users are updated from the panel's own permissions, after the synchronisation, and only for
  // those marked as changed. The list is then saved whole, whether or not one was changed.
  for (int i = 0; i < own->Count(); ++i) {
    auto* permission = dynamic_cast<TPanelAccessPermission*>(own->GetItem(i));
    if (permission && permission->Changed()) UpdateUsersOfAccessPermission(permission);
  }
  SaveListToRecord(kPermissionListRecordType, kPermissionListRecordNo, *own, kPermissionListGroup);
}

}  // namespace panel
