// The J931 keypad (family 210): the J924 model with 8 partitions, 192 zones and 16-character
// messages, read through the J924 keys with "_J931" appended, plus the fields of its own
// list (keys "Map_J931_"): key sensitivity, key backlight, its own scrolling-delay coding
// and, from firmware 1.60 (TJ931_V1_60), the input zone configuration.
//
// The J931's extra-message row starts on its main message (96) and runs over zone labels 1
// to 13 (112 to 319): only the main message is read and written, so the extra messages 1 to
// 14 keep their defaults and never overwrite the zone labels. Kept as the layout gives it:
// Muting and MuteControl share bit 0 of byte 50; MuteControl is written last and wins.
#pragma once

#include "panel/modules/keypads/j924_keypads.h"

#include <cstdint>

namespace panel {

const TMapTable& J931ModuleMapList();

enum class TKeySensitivity : uint8_t { ks_Low, ks_Normal, ks_High };

class TJ931 : public TJ924 {
  NX_CLASS(TJ931, TJ924)
 public:
  TJ931();

  TKeySensitivity KeySensitivity() const { return FKeySensitivity; }
  void SetKeySensitivity(TKeySensitivity Value) { StoreOption(FKeySensitivity, Value); }
  uint8_t KeyBackLight() const { return FKeyBackLight; }
  void SetKeyBackLight(uint8_t Value) { StoreOption(FKeyBackLight, Value); }

  // 8 partitions and 192 zones.
  void InitKeypadSizes() override;
  // The J924's copy, then the key sensitivity and backlight.
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  // Image byte 12, 8, 4, 2 for 0, 1, 2, 3; any other byte reads 0, any value above 3 is
  // written as 12.
  void ReadScrollingDelay() override;
  void WriteScrollingDelay() override;
  // The main message only.
  void ReadExtraMessages() override { ReadMainMessage(); }
  void WriteExtraMessages() override { WriteMainMessage(); }
  // 0, 1, 2 as their sensitivity, any other byte ks_Low.
  void ReadKeySensitivity();
  void WriteKeySensitivity() { WriteByte("Map_J931_KeySensitivity", static_cast<uint8_t>(FKeySensitivity)); }
  void ReadKeyBackLight();
  void WriteKeyBackLight() { WriteByte("Map_J931_KeyBackLight", FKeyBackLight); }

 protected:
  // The line's, the J924 unit's and this unit's lists.
  const TMapTable& MapList() const override;
  bool UsesJ931Keys() const override { return true; }

 private:
  TKeySensitivity FKeySensitivity = TKeySensitivity::ks_Low;
  uint8_t FKeyBackLight = 0;
};

class TJ931_V1_60 : public TJ931 {
  NX_CLASS(TJ931_V1_60, TJ931)
 public:
  TJ931_V1_60() = default;

  uint8_t InputZoneConfig() const { return fEOL; }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // The raw byte; a key that yields nothing reads 0.
  virtual void ReadInputZoneConfig();
  virtual void WriteInputZoneConfig() { WriteByte("Map_J931_InputZoneConfig", fEOL); }

 private:
  uint8_t fEOL = 0;
};

}  // namespace panel
