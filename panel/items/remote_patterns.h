// Remote-control button patterns (remote profiles) of the OLA access panels: numbered,
// labelled sets of button actions, and the list that holds them.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/items/item_lists.h"
#include "platform/guid.h"

#include <cstdint>
#include <string>

namespace panel {

enum class TButtonOption : uint8_t {
  boDisabled, boRegularArm, boStayArm, boInstantArm, boForceArm, boUtilityKey5, boUtilityKey6, boNA5, boPanic1,
  boPanic2, boPanic3, boUtilityKey1, boUtilityKey2, boUtilityKey3, boUtilityKey4, boNA6,
};

enum class TOLA_KLQ4_Assignment_Template : uint8_t {
  raAllUserPartition, raPartition1, raPartition2, raPartition3, raPartition4, raPartition5, raPartition6,
  raPartition7, raPartition8, raNA9, raNA10, raNA11, raNA12, raNA13, raNA14, raNoPartition,
};

class TBaseRemoteControlPattern : public foundation::TCustomHalvionObject {
  NX_CLASS(TBaseRemoteControlPattern, foundation::TCustomHalvionObject)
 public:
  TBaseRemoteControlPattern() = default;
  explicit TBaseRemoteControlPattern(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }

  uint32_t RemoteControlPatternID() const { return FRemoteControlPatternID; }
  void SetRemoteControlPatternID(uint32_t Value) { StoreAndMark(*this, FRemoteControlPatternID, Value); }
  const platform::Guid& RemoteControlPatternGUID() const { return FRemoteControlPatternGUID; }
  // The stored label, or when that is blank the default: No 1 "Default Remote Profile",
  // any other "Remote Profile" and No - 1 as two digits.
  virtual std::string RemoteControlPatternLabel() const;
  const std::string& StoredRemoteControlPatternLabel() const { return FRemoteControlPatternLabel; }
  void SetRemoteControlPatternLabel(const std::string& Value) { StoreAndMark(*this, FRemoteControlPatternLabel, Value); }
  uint32_t RecordType = 0;

  // ID and RecordType (not the label or GUID).
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  platform::Guid FRemoteControlPatternGUID{};
  std::string FRemoteControlPatternLabel;

 private:
  uint32_t FRemoteControlPatternID = 0;
};

#define HRVS_PATTERN_FIELD(T, N)                                          \
 public:                                                                  \
  T N() const { return F##N; }                                            \
  void Set##N(T Value) { ::panel::StoreAndMark(*this, F##N, Value); }     \
                                                                          \
 private:                                                                 \
  T F##N = T{};

class TRemoteControlPattern : public TBaseRemoteControlPattern {
  NX_CLASS(TRemoteControlPattern, TBaseRemoteControlPattern)
 public:
  TRemoteControlPattern() = default;
  explicit TRemoteControlPattern(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  void Assign(const netmsg::TPersistent& Source) override;
  HRVS_PATTERN_FIELD(TButtonOption, ButtonA)
  HRVS_PATTERN_FIELD(TButtonOption, ButtonB)
  HRVS_PATTERN_FIELD(TButtonOption, ButtonC)
};

// The firmware 1.50 pattern.
class TOLA46_150_RemoteControlPattern : public TRemoteControlPattern {
  NX_CLASS(TOLA46_150_RemoteControlPattern, TRemoteControlPattern)
 public:
  // With a GUID of its own.
  TOLA46_150_RemoteControlPattern() { FRemoteControlPatternGUID = platform::CreateGuid(); }
  explicit TOLA46_150_RemoteControlPattern(foundation::IHvxIntfBase* OwnerObject) : TOLA46_150_RemoteControlPattern() {
    SetOwner(OwnerObject);
  }
  void Assign(const netmsg::TPersistent& Source) override;
  HRVS_PATTERN_FIELD(TButtonOption, ButtonBC)
};

class TOLA45_889_V210_RemoteControlPattern : public TRemoteControlPattern {
  NX_CLASS(TOLA45_889_V210_RemoteControlPattern, TRemoteControlPattern)
 public:
  // With a GUID of its own.
  TOLA45_889_V210_RemoteControlPattern() { FRemoteControlPatternGUID = platform::CreateGuid(); }
  explicit TOLA45_889_V210_RemoteControlPattern(foundation::IHvxIntfBase* OwnerObject)
      : TOLA45_889_V210_RemoteControlPattern() {
    SetOwner(OwnerObject);
  }
  void Assign(const netmsg::TPersistent& Source) override;
  HRVS_PATTERN_FIELD(TButtonOption, ButtonD)
  HRVS_PATTERN_FIELD(TButtonOption, ButtonE)
  HRVS_PATTERN_FIELD(TButtonOption, ButtonF)
  HRVS_PATTERN_FIELD(TButtonOption, ButtonCD)
  HRVS_PATTERN_FIELD(TButtonOption, ButtonEF)
  HRVS_PATTERN_FIELD(TOLA_KLQ4_Assignment_Template, OLA_KLQ4_LeftAssignment_Template)
  HRVS_PATTERN_FIELD(TOLA_KLQ4_Assignment_Template, OLA_KLQ4_RightAssignment_Template)
  HRVS_PATTERN_FIELD(bool, OLA_KLQ4_OneTouchPGMKeys)
  HRVS_PATTERN_FIELD(bool, OLA_KLQ4_OneTouchDisarmKeys)

 public:
  TButtonOption ButtonBC() const { return FButtonBC; }
  // Stored as given, without a change mark (the panel family relies on that).
  void SetButtonBC(TButtonOption Value) { FButtonBC = Value; }

 private:
  TButtonOption FButtonBC = TButtonOption::boDisabled;
};

#undef HRVS_PATTERN_FIELD

class TRemoteControlPatternList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TRemoteControlPatternList, foundation::THalvionObjectList, TBaseRemoteControlPattern)
  // A new pattern of TRemoteControlPattern (or a descendant) gets the ID Count.
  foundation::THalvionObject* AddNewItem() override;
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Raises the list's index error when the source is shorter than the list.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // By the object GUID; null when none.
  TBaseRemoteControlPattern* GetRemoteControlPattern(const platform::Guid& Guid) const;
};

}  // namespace panel
