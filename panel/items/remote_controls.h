// Wireless remote controls of the WQ/RT and WQ1550 panels, the four-button module remote,
// their list, and the object in which the WQ/RT family keeps a remote's model.
#pragma once

#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "panel/items/item_lists.h"
#include "platform/guid.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

enum class TRemType : uint8_t { rtKLQ2_6, rtKLQ61, rtKLQ4, rtKLQ987 };

// Each action type has sixteen values (four bits).
enum class TPanelButtonAction : uint8_t {
  baDisabled, baRegularArming, baStayArming, baInstantArm, baSleepArming, baPGMGroup22, baPGMGroup23, baNA2,
  baPanic1, baPanic2, baPanic3, baPGMGroup8, baPGMGroup9, baPGMGroup10, baPGMGroup11, baParamedicAlarm,
};
enum class TWQ1550ButtonOption : uint8_t {
  bwqDisabled, bwqDisarm, bwqStayArm, bwqSleepArm, bwqRegularArm, bwqActivateWindowModeHoldQ, bwqActivatePGMg8,
  bwqActivatePGMg9, bwqActivatePGMg10, bwqActivatePGMgroup11, bwqActivatePGMgroup12, bwqActivatePGMgroup13,
  bwqPanic1, bwqPanic2, bwqPanic3, bwqParamedicAlarm,
};
enum class TBtnModuleAction : uint8_t {
  bmaNotUsed, bmaRegularArm, bmaStayArm, bmaInstantArm, bmaForceArm, bmaDisarm, bmaStayInsArm, bmaPanic1,
  bmaPanic2, bmaPanic3, bmaSmokeReset, bmaUtilityKey1, bmaUtilityKey2, bmaUtilityKey3, bmaUtilityKey4,
  bmaUtilityKey5,
};

class TWQRemoteOptions : public foundation::THalvionObject {
  NX_CLASS(TWQRemoteOptions, foundation::THalvionObject)
 public:
  TWQRemoteOptions() = default;
  explicit TWQRemoteOptions(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  bool KLQ4OneTouchOutputButton() const { return FKLQ4OneTouchOutputButton; }
  void SetKLQ4OneTouchOutputButton(bool Value) { StoreAndMark(*this, FKLQ4OneTouchOutputButton, Value); }
  bool KLQ4OneTouchDisarm() const { return FKLQ4OneTouchDisarm; }
  void SetKLQ4OneTouchDisarm(bool Value) { StoreAndMark(*this, FKLQ4OneTouchDisarm, Value); }
  // Stored; marks nothing changed.
  bool LowBattery = false;
  // The two one-touch options (not LowBattery).
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FKLQ4OneTouchOutputButton = true;
  bool FKLQ4OneTouchDisarm = true;
};

class TPanelRemoteControl : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelRemoteControl, foundation::TCustomHalvionObject)
 public:
  TPanelRemoteControl();
  explicit TPanelRemoteControl(foundation::IHvxIntfBase* OwnerObject) : TPanelRemoteControl() { SetOwner(OwnerObject); }

  const std::string& SerialNo() const { return FSerialNo; }
  void SetSerialNo(const std::string& Value) { StoreAndMark(*this, FSerialNo, Value); }
  const platform::Guid& RemoteControlGUID() const { return FRemoteControlGUID; }
  TRemType RemType() const { return FRemType; }
  // A different model is stored and marks the remote changed; the WQ remotes then apply
  // their model rule on every set.
  virtual void SetRemType(TRemType Value);
  TWQRemoteOptions& RemoteOptions() const { return *FRemoteOptions; }
  // Given options flagged changed are copied in and the remote marked changed.
  void SetRemoteOptions(const TWQRemoteOptions* Value);
  uint32_t RemoteControlID() const { return No; }
  void SetRemoteControlID(uint32_t Value) { StoreAndMark(*this, No, Value); }
  // Takes the source's programming; false here.
  virtual bool CopyFrom(const TPanelRemoteControl* Source) { return false; }

  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  TRemType FRemType = TRemType::rtKLQ2_6;

 private:
  std::string FSerialNo;
  platform::Guid FRemoteControlGUID;
  std::unique_ptr<TWQRemoteOptions> FRemoteOptions;
};

// The nine buttons of the WQ remotes (a two-letter name: both buttons pressed together).
#define HRVS_REMOTE_BUTTON(T, N)                                          \
 public:                                                                  \
  T N() const { return F##N; }                                            \
  void Set##N(T Value) { ::panel::StoreAndMark(*this, F##N, Value); }     \
                                                                          \
 protected:                                                               \
  T F##N = T{};

// The model rule clears the buttons a model lacks (directly) and, for the models without
// the one-touch buttons, sets both one-touch options false through their setters.
#define HRVS_WQ_REMOTE_CLASS(Class, Action)                                                     \
  class Class : public TPanelRemoteControl {                                                    \
    NX_CLASS(Class, TPanelRemoteControl)                                                        \
   public:                                                                                      \
    Class() = default;                                                                          \
    explicit Class(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }            \
    void SetRemType(TRemType Value) override;                                                   \
    bool CopyFrom(const TPanelRemoteControl* Source) override;                                  \
    void Assign(const netmsg::TPersistent& Source) override;                                    \
                                                                                                \
   private:                                                                                     \
    void ApplyModelRule(TRemType Model);                                                        \
    HRVS_REMOTE_BUTTON(Action, ButtonA)                                                         \
    HRVS_REMOTE_BUTTON(Action, ButtonB)                                                         \
    HRVS_REMOTE_BUTTON(Action, ButtonC)                                                         \
    HRVS_REMOTE_BUTTON(Action, ButtonBC)                                                        \
    HRVS_REMOTE_BUTTON(Action, ButtonD)                                                         \
    HRVS_REMOTE_BUTTON(Action, ButtonE)                                                         \
    HRVS_REMOTE_BUTTON(Action, ButtonF)                                                         \
    HRVS_REMOTE_BUTTON(Action, ButtonCD)                                                        \
    HRVS_REMOTE_BUTTON(Action, ButtonEF)                                                        \
  };

HRVS_WQ_REMOTE_CLASS(TWQRemoteControl, TPanelButtonAction)
HRVS_WQ_REMOTE_CLASS(TWQ1550RemoteControl, TWQ1550ButtonOption)

#undef HRVS_WQ_REMOTE_CLASS

class TRemoteControlModule : public TPanelRemoteControl {
  NX_CLASS(TRemoteControlModule, TPanelRemoteControl)
 public:
  TRemoteControlModule() = default;
  explicit TRemoteControlModule(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  uint32_t UserNo() const { return FUserNo; }
  void SetUserNo(uint32_t Value) { StoreAndMark(*this, FUserNo, Value); }
  void Assign(const netmsg::TPersistent& Source) override;
  HRVS_REMOTE_BUTTON(TBtnModuleAction, ButtonA)
  HRVS_REMOTE_BUTTON(TBtnModuleAction, ButtonB)
  HRVS_REMOTE_BUTTON(TBtnModuleAction, ButtonC)
  HRVS_REMOTE_BUTTON(TBtnModuleAction, ButtonD)
  HRVS_REMOTE_BUTTON(TBtnModuleAction, ButtonAB)
  HRVS_REMOTE_BUTTON(TBtnModuleAction, ButtonCD)
  HRVS_REMOTE_BUTTON(TBtnModuleAction, ButtonAC)
  HRVS_REMOTE_BUTTON(TBtnModuleAction, ButtonBD)

 private:
  uint32_t FUserNo = 0;
};

#undef HRVS_REMOTE_BUTTON

class TRemoteControlList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TRemoteControlList, foundation::THalvionObjectList, TPanelRemoteControl)
  // Numbers a new WQ or WQ1550 remote from 0 (RemoteControlID Count - 1).
  foundation::THalvionObject* AddNewItem() override;
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Raises the list's index error when the source is shorter than the list.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // By the object GUID (not RemoteControlGUID); null when none.
  TPanelRemoteControl* GetRemoteControl(const platform::Guid& Guid) const;
  // Null for a negative number or when none holds it.
  TPanelRemoteControl* GetRemoteControlWithNo(int64_t Number) const;
};

// The model of one remote, as the WQ/RT family keeps it in its programming data.
class TExtraRemoteData : public foundation::THalvionObject {
  NX_CLASS(TExtraRemoteData, foundation::THalvionObject)
 public:
  TRemType RemType() const { return FRemType; }
  void SetRemType(TRemType Value) { FRemType = Value; }
  // Signature, then two object blocks (class name, RemType).
  void SaveToStream(foundation::TStream& Stream) const override;
  // A cut or malformed stream raises the reader's error.
  void LoadFromStream(foundation::TStream& Stream) override;

 private:
  TRemType FRemType = TRemType::rtKLQ2_6;
};

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TRemType, "rtKLQ2_6", "rtKLQ61", "rtKLQ4", "rtKLQ987");
}
