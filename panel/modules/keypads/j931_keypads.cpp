/*
 * Adapts the J924 code to a smaller keypad by switching to the "_J931" keys, restoring the line's
 * own sizes and adding a few fields. FillModule and UpdateModule run the inherited work first and
 * then handle the added fields, each class in the chain adding its own. These fields are touched
 * only when UseInternalMapping is set.
 */
#include "panel/modules/keypads/j931_keypads.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TJ931)
HRVS_DEFINE_CREATED_CLASS(TJ931_V1_60)

namespace {

// The scrolling-delay row names the same byte 46 as the J924 list's "_J931" row; the key differs
// because the coding does.
constexpr TMapEntry kJ931Rows[] = {
    {"Map_J931_KeySensitivity", "001 001 00074 255"},
    {"Map_J931_KeyBackLight", "001 001 00080 255"},
    {"Map_J931_InputZoneConfig", "001 001 00092 255"},
    {"Map_J931_ScrollingDelay", "001 001 0046 255"},
};

// Scrolling delay k (0 to 3) is image byte kScrollingBytes[k].
constexpr uint8_t kScrollingBytes[] = {12, 8, 4, 2};

}  // namespace

const TMapTable& J931ModuleMapList() {
  static const TMapTable table(kJ931Rows);
  return table;
}

TJ931::TJ931() {
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 95, true);
  AddressList().AddAddressInterval(256, 288, true);
  AddressList().AddAddressInterval(53344, 53792, true);
}

const TMapTable& TJ931::MapList() const {
  static const TJoinedMapTable table{&OLA833ModuleMapList(), &J924ModuleMapList(), &J931ModuleMapList()};
  return table.Table();
}

// Steps past TBaseJ924, whose version would set 32 partitions and 384 zones.
void TJ931::InitKeypadSizes() { TBaseOLA833::InitKeypadSizes(); }

void TJ931::Assign(const netmsg::TPersistent& Source) {
  TJ924::Assign(Source);
  const auto* source = dynamic_cast<const TJ931*>(&Source);
  if (!source || source == this) return;
  FKeySensitivity = source->FKeySensitivity;
  FKeyBackLight = source->FKeyBackLight;
}

void TJ931::ReadScrollingDelay() {
  uint8_t value = 0;
  if (!ReadByteValue("Map_J931_ScrollingDelay", value)) return;
  // Reset only after a successful read. Byte 4 then gives 2, while byte 5 matches nothing, gives 0
  // and is later written as 12.
  FScrollingDelay = 0;
  for (uint8_t k = 0; k < std::size(kScrollingBytes); ++k)
    if (kScrollingBytes[k] == value) FScrollingDelay = k;
}

void TJ931::WriteScrollingDelay() {
  // The bound keeps the index inside the table: a delay of 5 is written as 12.
  WriteByte("Map_J931_ScrollingDelay", FScrollingDelay < std::size(kScrollingBytes) ? kScrollingBytes[FScrollingDelay]
                                                                                      : kScrollingBytes[0]);
}

void TJ931::ReadKeySensitivity() {
  uint8_t value = 0;
  if (ReadByteValue("Map_J931_KeySensitivity", value))
    FKeySensitivity = value <= 2 ? static_cast<TKeySensitivity>(value) : TKeySensitivity::ks_Low;
}

void TJ931::ReadKeyBackLight() {
  TValuesArray values;
  // Anything but exactly one value leaves the backlight as it was.
  if (ReadField("Map_J931_KeyBackLight", values) == 1 && !values.empty()) FKeyBackLight = values[0];
}

void TJ931::FillModule() {
  TJ924::FillModule();
  if (!UseInternalMapping) return;
  ReadKeySensitivity();
  ReadKeyBackLight();
}

void TJ931::UpdateModule() {
  TJ924::UpdateModule();
  if (!UseInternalMapping) return;
  WriteKeySensitivity();
  WriteKeyBackLight();
}

void TJ931_V1_60::Assign(const netmsg::TPersistent& Source) {
  TJ931::Assign(Source);
  const auto* source = dynamic_cast<const TJ931_V1_60*>(&Source);
  if (!source || source == this) return;
  fEOL = source->fEOL;
}

void TJ931_V1_60::ReadInputZoneConfig() {
  // Starts from one zero, so unlike the backlight, a read that delivers nothing does not keep the
  // old value.
  TValuesArray values(1, 0);
  ReadField("Map_J931_InputZoneConfig", values);
  fEOL = values.empty() ? 0 : values[0];
}

void TJ931_V1_60::FillModule() {
  TJ931::FillModule();
  if (UseInternalMapping) ReadInputZoneConfig();
}

void TJ931_V1_60::UpdateModule() {
  TJ931::UpdateModule();
  if (UseInternalMapping) WriteInputZoneConfig();
}

}  // namespace panel
