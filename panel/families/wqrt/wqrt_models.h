// The five models built on the custom WQ/RT panel (WQ1430, WQ1470, RT1630, RT1670, RT1710),
// each with its chain of firmware classes, and their version pickers. A model class fixes
// the product id and name, the panel inputs, its on-board outputs and how its outputs are
// wired to the bus modules; each firmware class adds the capability flags and the wireless
// keypads and sirens its firmware generation has. The flags a firmware class adds "at
// set-up" are set in CreateModelObjects (parent first); those its constructor adds, with its
// extra devices, in AfterCreateModelObjects after its parent's, so that they come after
// every set-up flag (TWQ1470Panel_V4_9 turns the fail-to-communicate delay off again).
// Made through CreatePanelObject (Ver, Rev: the firmware's BCD bytes) or the pickers. Main
// thread only.
#pragma once

#include "panel/families/wqrt/wq_rt_custom_panel.h"

#include <cstdint>

namespace panel {

// Enters the five version pickers (kCreateWQ1430Panel ...) in the panel factory.
void RegisterWQRTModelPickers();

// Carries what all WQ1430 firmware shares: the classes below it override only CreateModelObjects
// and AfterCreateModelObjects, so the output methods here answer for every WQ1430 version. A
// change to them therefore reaches the whole chain, from V2_0 to V4_7.
class TWQ1430Panel : public TWQ_RT_CustomPanel {
  NX_CLASS(TWQ1430Panel, TWQ_RT_CustomPanel)
 public:
  // Both arguments default to 0, so the class can be made without a version, and explicit keeps a
  // bare number from turning into a panel. The constructor only hands the values up; the devices
  // and flags come later, from the two virtual set-up methods.
  explicit TWQ1430Panel(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ_RT_CustomPanel(Ver, Rev) {}
  // Outputs 1-2.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override;
  // Works on the whole list in one call, while the two tests above answer for a single output.
  void AssignPGMModules(TPGMList* PGMList) override;

 protected:
  // Root of the WQ1430 set-up chain. An override further down has to call its parent's version
  // first, or the id, name and inputs fixed here would be missing when its own flags are set.
  void CreateModelObjects() override;
};

// Overrides nothing, so an object of this class is set up just as the model class is and differs
// in its type alone.
class TWQ1430Panel_V2_0 : public TWQ1430Panel {
  NX_CLASS(TWQ1430Panel_V2_0, TWQ1430Panel)
 public:
  explicit TWQ1430Panel_V2_0(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel(Ver, Rev) {}
};

// First class of the chain with an AfterCreateModelObjects of its own. The later WQ1430 classes
// all descend from it, so whatever is added here is also present in V4_7.
class TWQ1430Panel_V2_1 : public TWQ1430Panel_V2_0 {
  NX_CLASS(TWQ1430Panel_V2_1, TWQ1430Panel_V2_0)
 public:
  explicit TWQ1430Panel_V2_1(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V2_0(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// From here to V3_3 the chain adds no override. Such an object runs the model's CreateModelObjects
// and the AfterCreateModelObjects of V2_1.
class TWQ1430Panel_V2_2 : public TWQ1430Panel_V2_1 {
  NX_CLASS(TWQ1430Panel_V2_2, TWQ1430Panel_V2_1)
 public:
  explicit TWQ1430Panel_V2_2(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V2_1(Ver, Rev) {}
};

class TWQ1430Panel_V2_3 : public TWQ1430Panel_V2_2 {
  NX_CLASS(TWQ1430Panel_V2_3, TWQ1430Panel_V2_2)
 public:
  explicit TWQ1430Panel_V2_3(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V2_2(Ver, Rev) {}
};

class TWQ1430Panel_V2_4 : public TWQ1430Panel_V2_3 {
  NX_CLASS(TWQ1430Panel_V2_4, TWQ1430Panel_V2_3)
 public:
  explicit TWQ1430Panel_V2_4(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V2_3(Ver, Rev) {}
};

class TWQ1430Panel_V3_0 : public TWQ1430Panel_V2_4 {
  NX_CLASS(TWQ1430Panel_V3_0, TWQ1430Panel_V2_4)
 public:
  explicit TWQ1430Panel_V3_0(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V2_4(Ver, Rev) {}
};

class TWQ1430Panel_V3_2 : public TWQ1430Panel_V3_0 {
  NX_CLASS(TWQ1430Panel_V3_2, TWQ1430Panel_V3_0)
 public:
  explicit TWQ1430Panel_V3_2(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V3_0(Ver, Rev) {}
};

class TWQ1430Panel_V3_3 : public TWQ1430Panel_V3_2 {
  NX_CLASS(TWQ1430Panel_V3_3, TWQ1430Panel_V3_2)
 public:
  explicit TWQ1430Panel_V3_3(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V3_2(Ver, Rev) {}
};

// Overrides both set-up methods, while the V4_0 classes of the other four models override only
// AfterCreateModelObjects. A change made to one V4_0 can't be copied blindly to the others.
class TWQ1430Panel_V4_0 : public TWQ1430Panel_V3_3 {
  NX_CLASS(TWQ1430Panel_V4_0, TWQ1430Panel_V3_3)
 public:
  explicit TWQ1430Panel_V4_0(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V3_3(Ver, Rev) {}

 protected:
  // What is set here is in place before any AfterCreateModelObjects of the chain runs, including
  // that of V2_1, although V2_1 is the older class.
  void CreateModelObjects() override;
  void AfterCreateModelObjects() override;
};

// Adds to the set-up step only; the last AfterCreateModelObjects to run for a V4_1 object is still
// the one of V4_0.
class TWQ1430Panel_V4_1 : public TWQ1430Panel_V4_0 {
  NX_CLASS(TWQ1430Panel_V4_1, TWQ1430Panel_V4_0)
 public:
  explicit TWQ1430Panel_V4_1(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V4_0(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Adds to the later step only, so its additions come after the set-up flags of every class, even
// those of the newer V4_7.
class TWQ1430Panel_V4_5 : public TWQ1430Panel_V4_1 {
  NX_CLASS(TWQ1430Panel_V4_5, TWQ1430Panel_V4_1)
 public:
  explicit TWQ1430Panel_V4_5(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V4_1(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// Set up exactly as V4_5; it gives V4_7 its parent.
class TWQ1430Panel_V4_6 : public TWQ1430Panel_V4_5 {
  NX_CLASS(TWQ1430Panel_V4_6, TWQ1430Panel_V4_5)
 public:
  explicit TWQ1430Panel_V4_6(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V4_5(Ver, Rev) {}
};

// Creating a V4_7 runs CreateModelObjects for the model, V4_0, V4_1 and V4_7 in that order, then
// AfterCreateModelObjects for V2_1, V4_0 and V4_5. A flag set here can still be changed by one of
// those three.
class TWQ1430Panel_V4_7 : public TWQ1430Panel_V4_6 {
  NX_CLASS(TWQ1430Panel_V4_7, TWQ1430Panel_V4_6)
 public:
  explicit TWQ1430Panel_V4_7(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1430Panel_V4_6(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// The WQ1430 class for a firmware version: the first range holding it (both bounds
// included), else the model class.
TPanelPtr<THalvion_Panel> CreateWQ1430Panel(const foundation::TVersion& Version);

// Root of a chain of its own beside TWQ1430Panel: neither model inherits from the other, so a
// capability common to both has to be set in both chains. The firmware classes below leave the
// output methods alone and use these.
class TWQ1470Panel : public TWQ_RT_CustomPanel {
  NX_CLASS(TWQ1470Panel, TWQ_RT_CustomPanel)
 public:
  explicit TWQ1470Panel(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ_RT_CustomPanel(Ver, Rev) {}
  // Outputs 1-4.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override;
  void AssignPGMModules(TPGMList* PGMList) override;

 protected:
  // Fixes the model's identity before any firmware class adds its flags; the first override below
  // it is in V4_1, so the versions up to V4_0 use this one as it is.
  void CreateModelObjects() override;
};

// Adds a type but no behaviour; set-up is that of the model class.
class TWQ1470Panel_V2_0 : public TWQ1470Panel {
  NX_CLASS(TWQ1470Panel_V2_0, TWQ1470Panel)
 public:
  explicit TWQ1470Panel_V2_0(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel(Ver, Rev) {}
};

// Start of the AfterCreateModelObjects chain for WQ1470, which V4_0, V4_5 and V4_9 continue.
class TWQ1470Panel_V2_1 : public TWQ1470Panel_V2_0 {
  NX_CLASS(TWQ1470Panel_V2_1, TWQ1470Panel_V2_0)
 public:
  explicit TWQ1470Panel_V2_1(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V2_0(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// The classes from here to V3_3 are plain links and are set up like V2_1. Adding an override to
// one of them would change every later WQ1470 version as well.
class TWQ1470Panel_V2_2 : public TWQ1470Panel_V2_1 {
  NX_CLASS(TWQ1470Panel_V2_2, TWQ1470Panel_V2_1)
 public:
  explicit TWQ1470Panel_V2_2(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V2_1(Ver, Rev) {}
};

class TWQ1470Panel_V2_3 : public TWQ1470Panel_V2_2 {
  NX_CLASS(TWQ1470Panel_V2_3, TWQ1470Panel_V2_2)
 public:
  explicit TWQ1470Panel_V2_3(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V2_2(Ver, Rev) {}
};

class TWQ1470Panel_V2_4 : public TWQ1470Panel_V2_3 {
  NX_CLASS(TWQ1470Panel_V2_4, TWQ1470Panel_V2_3)
 public:
  explicit TWQ1470Panel_V2_4(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V2_3(Ver, Rev) {}
};

class TWQ1470Panel_V3_0 : public TWQ1470Panel_V2_4 {
  NX_CLASS(TWQ1470Panel_V3_0, TWQ1470Panel_V2_4)
 public:
  explicit TWQ1470Panel_V3_0(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V2_4(Ver, Rev) {}
};

class TWQ1470Panel_V3_2 : public TWQ1470Panel_V3_0 {
  NX_CLASS(TWQ1470Panel_V3_2, TWQ1470Panel_V3_0)
 public:
  explicit TWQ1470Panel_V3_2(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V3_0(Ver, Rev) {}
};

class TWQ1470Panel_V3_3 : public TWQ1470Panel_V3_2 {
  NX_CLASS(TWQ1470Panel_V3_3, TWQ1470Panel_V3_2)
 public:
  explicit TWQ1470Panel_V3_3(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V3_2(Ver, Rev) {}
};

// Overrides only the later step, so the set-up flags of a V4_0 object are still those of the model
// class.
class TWQ1470Panel_V4_0 : public TWQ1470Panel_V3_3 {
  NX_CLASS(TWQ1470Panel_V4_0, TWQ1470Panel_V3_3)
 public:
  explicit TWQ1470Panel_V4_0(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V3_3(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// First WQ1470 firmware class with set-up flags of its own. V4_7 and V4_9 both inherit them
// through V4_5.
class TWQ1470Panel_V4_1 : public TWQ1470Panel_V4_0 {
  NX_CLASS(TWQ1470Panel_V4_1, TWQ1470Panel_V4_0)
 public:
  explicit TWQ1470Panel_V4_1(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V4_0(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// The chain forks here: V4_7 and V4_9 both derive from this class. There is no V4_6 class as there
// is for WQ1430.
class TWQ1470Panel_V4_5 : public TWQ1470Panel_V4_1 {
  NX_CLASS(TWQ1470Panel_V4_5, TWQ1470Panel_V4_1)
 public:
  explicit TWQ1470Panel_V4_5(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V4_1(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// One of two branches from V4_5. Its set-up flags stay in this class, because V4_9 is not derived
// from it.
class TWQ1470Panel_V4_7 : public TWQ1470Panel_V4_5 {
  NX_CLASS(TWQ1470Panel_V4_7, TWQ1470Panel_V4_5)
 public:
  explicit TWQ1470Panel_V4_7(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V4_5(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Derives from V4_5, not from V4_7. A flag that V4_7 sets is therefore absent here unless this
// class sets it too, and a cast of a V4_9 object to the V4_7 class fails.
class TWQ1470Panel_V4_9 : public TWQ1470Panel_V4_5 {
  NX_CLASS(TWQ1470Panel_V4_9, TWQ1470Panel_V4_5)
 public:
  explicit TWQ1470Panel_V4_9(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ1470Panel_V4_5(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
  // The parent's version has to run first: if it ran last, an inherited step could turn the delay
  // on again after this class had turned it off.
  void AfterCreateModelObjects() override;
};

// The WQ1470 class for a firmware version: the first range holding it (both bounds
// included), else the model class.
TPanelPtr<THalvion_Panel> CreateWQ1470Panel(const foundation::TVersion& Version);

// Has the same on-board output numbers as WQ1430 but shares no class with it below the custom
// panel, so the two sets of output methods are maintained separately.
class TRT1630Panel : public TWQ_RT_CustomPanel {
  NX_CLASS(TRT1630Panel, TWQ_RT_CustomPanel)
 public:
  explicit TRT1630Panel(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ_RT_CustomPanel(Ver, Rev) {}
  // Outputs 1-2.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override;
  void AssignPGMModules(TPGMList* PGMList) override;

 protected:
  void CreateModelObjects() override;
};

// Set up as the model class; only the type differs.
class TRT1630Panel_V2_0 : public TRT1630Panel {
  NX_CLASS(TRT1630Panel_V2_0, TRT1630Panel)
 public:
  explicit TRT1630Panel_V2_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel(Ver, Rev) {}
};

// First class here to extend AfterCreateModelObjects; all later RT1630 versions inherit the
// addition.
class TRT1630Panel_V2_1 : public TRT1630Panel_V2_0 {
  NX_CLASS(TRT1630Panel_V2_1, TRT1630Panel_V2_0)
 public:
  explicit TRT1630Panel_V2_1(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V2_0(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// V2_2 to V3_3 add no override, so an object of any of them is set up like V2_1.
class TRT1630Panel_V2_2 : public TRT1630Panel_V2_1 {
  NX_CLASS(TRT1630Panel_V2_2, TRT1630Panel_V2_1)
 public:
  explicit TRT1630Panel_V2_2(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V2_1(Ver, Rev) {}
};

class TRT1630Panel_V2_3 : public TRT1630Panel_V2_2 {
  NX_CLASS(TRT1630Panel_V2_3, TRT1630Panel_V2_2)
 public:
  explicit TRT1630Panel_V2_3(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V2_2(Ver, Rev) {}
};

class TRT1630Panel_V2_4 : public TRT1630Panel_V2_3 {
  NX_CLASS(TRT1630Panel_V2_4, TRT1630Panel_V2_3)
 public:
  explicit TRT1630Panel_V2_4(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V2_3(Ver, Rev) {}
};

class TRT1630Panel_V3_0 : public TRT1630Panel_V2_4 {
  NX_CLASS(TRT1630Panel_V3_0, TRT1630Panel_V2_4)
 public:
  explicit TRT1630Panel_V3_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V2_4(Ver, Rev) {}
};

class TRT1630Panel_V3_2 : public TRT1630Panel_V3_0 {
  NX_CLASS(TRT1630Panel_V3_2, TRT1630Panel_V3_0)
 public:
  explicit TRT1630Panel_V3_2(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V3_0(Ver, Rev) {}
};

class TRT1630Panel_V3_3 : public TRT1630Panel_V3_2 {
  NX_CLASS(TRT1630Panel_V3_3, TRT1630Panel_V3_2)
 public:
  explicit TRT1630Panel_V3_3(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V3_2(Ver, Rev) {}
};

// Extends the later step only; CreateModelObjects is still the model's at this point of the chain.
class TRT1630Panel_V4_0 : public TRT1630Panel_V3_3 {
  NX_CLASS(TRT1630Panel_V4_0, TRT1630Panel_V3_3)
 public:
  explicit TRT1630Panel_V4_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V3_3(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// Its set-up flags are inherited by V4_5, V4_7 and V4_9, which follow one another in a single
// line.
class TRT1630Panel_V4_1 : public TRT1630Panel_V4_0 {
  NX_CLASS(TRT1630Panel_V4_1, TRT1630Panel_V4_0)
 public:
  explicit TRT1630Panel_V4_1(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V4_0(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Adds to AfterCreateModelObjects, after the additions of V2_1 and V4_0.
class TRT1630Panel_V4_5 : public TRT1630Panel_V4_1 {
  NX_CLASS(TRT1630Panel_V4_5, TRT1630Panel_V4_1)
 public:
  explicit TRT1630Panel_V4_5(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V4_1(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// The one V4_7 class of the five models that overrides both methods; the others override
// CreateModelObjects alone.
class TRT1630Panel_V4_7 : public TRT1630Panel_V4_5 {
  NX_CLASS(TRT1630Panel_V4_7, TRT1630Panel_V4_5)
 public:
  explicit TRT1630Panel_V4_7(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V4_5(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
  void AfterCreateModelObjects() override;
};

// Derives from V4_7, unlike its WQ1470 namesake, and so keeps what V4_7 adds. Creation runs
// CreateModelObjects for the model, V4_1, V4_7 and V4_9, then AfterCreateModelObjects for V2_1,
// V4_0, V4_5 and V4_7.
class TRT1630Panel_V4_9 : public TRT1630Panel_V4_7 {
  NX_CLASS(TRT1630Panel_V4_9, TRT1630Panel_V4_7)
 public:
  explicit TRT1630Panel_V4_9(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1630Panel_V4_7(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// The RT1630 class for a firmware version: the first range holding it (both bounds
// included), else the model class.
TPanelPtr<THalvion_Panel> CreateRT1630Panel(const foundation::TVersion& Version);

// Besides the output methods, this model overrides the lookup of a serial from an event's group
// numbers, which the other four models leave to their base. Its firmware classes inherit all of
// these unchanged.
class TRT1670Panel : public TWQ_RT_CustomPanel {
  NX_CLASS(TRT1670Panel, TWQ_RT_CustomPanel)
 public:
  explicit TRT1670Panel(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ_RT_CustomPanel(Ver, Rev) {}
  // Outputs 1-5.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override;
  void AssignPGMModules(TPGMList* PGMList) override;
  // The serial of the zone numbered SubGroupId; empty for none.
  std::string GetSerialNoFromGroupId(uint32_t EventId, uint32_t GroupID, uint32_t SubGroupId) override;
 protected:
  void CreateModelObjects() override;
};

// Adds no override to the model class.
class TRT1670Panel_V2_0 : public TRT1670Panel {
  NX_CLASS(TRT1670Panel_V2_0, TRT1670Panel)
 public:
  explicit TRT1670Panel_V2_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel(Ver, Rev) {}
};

// Beginning of the AfterCreateModelObjects additions; V4_0 and V4_5 are the next to extend them.
class TRT1670Panel_V2_1 : public TRT1670Panel_V2_0 {
  NX_CLASS(TRT1670Panel_V2_1, TRT1670Panel_V2_0)
 public:
  explicit TRT1670Panel_V2_1(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V2_0(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

class TRT1670Panel_V2_2 : public TRT1670Panel_V2_1 {
  NX_CLASS(TRT1670Panel_V2_2, TRT1670Panel_V2_1)
 public:
  explicit TRT1670Panel_V2_2(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V2_1(Ver, Rev) {}
};

class TRT1670Panel_V2_3 : public TRT1670Panel_V2_2 {
  NX_CLASS(TRT1670Panel_V2_3, TRT1670Panel_V2_2)
 public:
  explicit TRT1670Panel_V2_3(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V2_2(Ver, Rev) {}
};

class TRT1670Panel_V2_4 : public TRT1670Panel_V2_3 {
  NX_CLASS(TRT1670Panel_V2_4, TRT1670Panel_V2_3)
 public:
  explicit TRT1670Panel_V2_4(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V2_3(Ver, Rev) {}
};

// A step that only the RT1670 chain has. V3_0 derives from it, so its set-up flags are present in
// every later version.
class TRT1670Panel_V2_5 : public TRT1670Panel_V2_4 {
  NX_CLASS(TRT1670Panel_V2_5, TRT1670Panel_V2_4)
 public:
  explicit TRT1670Panel_V2_5(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V2_4(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// V3_0, V3_2 and V3_3 are set up like V2_5: its CreateModelObjects and the AfterCreateModelObjects
// of V2_1.
class TRT1670Panel_V3_0 : public TRT1670Panel_V2_5 {
  NX_CLASS(TRT1670Panel_V3_0, TRT1670Panel_V2_5)
 public:
  explicit TRT1670Panel_V3_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V2_5(Ver, Rev) {}
};

class TRT1670Panel_V3_2 : public TRT1670Panel_V3_0 {
  NX_CLASS(TRT1670Panel_V3_2, TRT1670Panel_V3_0)
 public:
  explicit TRT1670Panel_V3_2(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V3_0(Ver, Rev) {}
};

class TRT1670Panel_V3_3 : public TRT1670Panel_V3_2 {
  NX_CLASS(TRT1670Panel_V3_3, TRT1670Panel_V3_2)
 public:
  explicit TRT1670Panel_V3_3(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V3_2(Ver, Rev) {}
};

// Adds to the later step only, and so acts after the set-up flags of V2_5 and of any newer class.
class TRT1670Panel_V4_0 : public TRT1670Panel_V3_3 {
  NX_CLASS(TRT1670Panel_V4_0, TRT1670Panel_V3_3)
 public:
  explicit TRT1670Panel_V4_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V3_3(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

class TRT1670Panel_V4_1 : public TRT1670Panel_V4_0 {
  NX_CLASS(TRT1670Panel_V4_1, TRT1670Panel_V4_0)
 public:
  explicit TRT1670Panel_V4_1(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V4_0(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Another step without a counterpart in the other chains; V4_5 derives from it rather than from
// V4_1.
class TRT1670Panel_V4_2 : public TRT1670Panel_V4_1 {
  NX_CLASS(TRT1670Panel_V4_2, TRT1670Panel_V4_1)
 public:
  explicit TRT1670Panel_V4_2(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V4_1(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Extends both methods, and is the last RT1670 class to extend AfterCreateModelObjects.
class TRT1670Panel_V4_5 : public TRT1670Panel_V4_2 {
  NX_CLASS(TRT1670Panel_V4_5, TRT1670Panel_V4_2)
 public:
  explicit TRT1670Panel_V4_5(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V4_2(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
  void AfterCreateModelObjects() override;
};

// Common parent of V4_7, V4_8 and V4_9. A flag that all three need belongs here or higher up.
class TRT1670Panel_V4_6 : public TRT1670Panel_V4_5 {
  NX_CLASS(TRT1670Panel_V4_6, TRT1670Panel_V4_5)
 public:
  explicit TRT1670Panel_V4_6(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V4_5(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// A sibling of V4_8 and V4_9, not their parent; its flags do not reach them.
class TRT1670Panel_V4_7 : public TRT1670Panel_V4_6 {
  NX_CLASS(TRT1670Panel_V4_7, TRT1670Panel_V4_6)
 public:
  explicit TRT1670Panel_V4_7(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V4_6(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Takes nothing from V4_7. Creation runs CreateModelObjects for the model, V2_5, V4_1, V4_2, V4_5,
// V4_6 and V4_8, then AfterCreateModelObjects for V2_1, V4_0 and V4_5.
class TRT1670Panel_V4_8 : public TRT1670Panel_V4_6 {
  NX_CLASS(TRT1670Panel_V4_8, TRT1670Panel_V4_6)
 public:
  explicit TRT1670Panel_V4_8(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V4_6(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Derived from V4_6 as well, so flags that V4_7 or V4_8 set have to be repeated here if this
// version has them.
class TRT1670Panel_V4_9 : public TRT1670Panel_V4_6 {
  NX_CLASS(TRT1670Panel_V4_9, TRT1670Panel_V4_6)
 public:
  explicit TRT1670Panel_V4_9(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1670Panel_V4_6(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// The RT1670 class for a firmware version: the first range holding it (both bounds
// included), else the model class.
TPanelPtr<THalvion_Panel> CreateRT1670Panel(const foundation::TVersion& Version);

// Has on-board outputs 1-5 as RT1670 does, but its chain is separate and lacks the V2_5, V4_2,
// V4_6 and V4_8 steps.
class TRT1710Panel : public TWQ_RT_CustomPanel {
  NX_CLASS(TRT1710Panel, TWQ_RT_CustomPanel)
 public:
  explicit TRT1710Panel(uint32_t Ver = 0, uint32_t Rev = 0) : TWQ_RT_CustomPanel(Ver, Rev) {}
  // Outputs 1-5.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override;
  void AssignPGMModules(TPGMList* PGMList) override;

 protected:
  void CreateModelObjects() override;
};

// Behaves as the model class under a type of its own.
class TRT1710Panel_V2_0 : public TRT1710Panel {
  NX_CLASS(TRT1710Panel_V2_0, TRT1710Panel)
 public:
  explicit TRT1710Panel_V2_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel(Ver, Rev) {}
};

// Its AfterCreateModelObjects additions are shared by every RT1710 class below.
class TRT1710Panel_V2_1 : public TRT1710Panel_V2_0 {
  NX_CLASS(TRT1710Panel_V2_1, TRT1710Panel_V2_0)
 public:
  explicit TRT1710Panel_V2_1(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V2_0(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// No override from here to V3_3; these versions are set up like V2_1.
class TRT1710Panel_V2_2 : public TRT1710Panel_V2_1 {
  NX_CLASS(TRT1710Panel_V2_2, TRT1710Panel_V2_1)
 public:
  explicit TRT1710Panel_V2_2(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V2_1(Ver, Rev) {}
};

class TRT1710Panel_V2_3 : public TRT1710Panel_V2_2 {
  NX_CLASS(TRT1710Panel_V2_3, TRT1710Panel_V2_2)
 public:
  explicit TRT1710Panel_V2_3(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V2_2(Ver, Rev) {}
};

class TRT1710Panel_V2_4 : public TRT1710Panel_V2_3 {
  NX_CLASS(TRT1710Panel_V2_4, TRT1710Panel_V2_3)
 public:
  explicit TRT1710Panel_V2_4(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V2_3(Ver, Rev) {}
};

class TRT1710Panel_V3_0 : public TRT1710Panel_V2_4 {
  NX_CLASS(TRT1710Panel_V3_0, TRT1710Panel_V2_4)
 public:
  explicit TRT1710Panel_V3_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V2_4(Ver, Rev) {}
};

class TRT1710Panel_V3_2 : public TRT1710Panel_V3_0 {
  NX_CLASS(TRT1710Panel_V3_2, TRT1710Panel_V3_0)
 public:
  explicit TRT1710Panel_V3_2(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V3_0(Ver, Rev) {}
};

class TRT1710Panel_V3_3 : public TRT1710Panel_V3_2 {
  NX_CLASS(TRT1710Panel_V3_3, TRT1710Panel_V3_2)
 public:
  explicit TRT1710Panel_V3_3(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V3_2(Ver, Rev) {}
};

// Continues the later step after V2_1 and leaves the set-up flags as the model class sets them.
class TRT1710Panel_V4_0 : public TRT1710Panel_V3_3 {
  NX_CLASS(TRT1710Panel_V4_0, TRT1710Panel_V3_3)
 public:
  explicit TRT1710Panel_V4_0(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V3_3(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// First RT1710 firmware class to add set-up flags.
class TRT1710Panel_V4_1 : public TRT1710Panel_V4_0 {
  NX_CLASS(TRT1710Panel_V4_1, TRT1710Panel_V4_0)
 public:
  explicit TRT1710Panel_V4_1(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V4_0(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Last of this chain to extend AfterCreateModelObjects, so V4_7 and V4_9 finish with this step.
class TRT1710Panel_V4_5 : public TRT1710Panel_V4_1 {
  NX_CLASS(TRT1710Panel_V4_5, TRT1710Panel_V4_1)
 public:
  explicit TRT1710Panel_V4_5(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V4_1(Ver, Rev) {}

 protected:
  void AfterCreateModelObjects() override;
};

// Parent of V4_9, so flags set here hold for both versions.
class TRT1710Panel_V4_7 : public TRT1710Panel_V4_5 {
  NX_CLASS(TRT1710Panel_V4_7, TRT1710Panel_V4_5)
 public:
  explicit TRT1710Panel_V4_7(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V4_5(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// Creation runs CreateModelObjects for the model, V4_1, V4_7 and V4_9, then
// AfterCreateModelObjects for V2_1, V4_0 and V4_5.
class TRT1710Panel_V4_9 : public TRT1710Panel_V4_7 {
  NX_CLASS(TRT1710Panel_V4_9, TRT1710Panel_V4_7)
 public:
  explicit TRT1710Panel_V4_9(uint32_t Ver = 0, uint32_t Rev = 0) : TRT1710Panel_V4_7(Ver, Rev) {}

 protected:
  void CreateModelObjects() override;
};

// The RT1710 class for a firmware version: the first range holding it (both bounds
// included), else the model class.
TPanelPtr<THalvion_Panel> CreateRT1710Panel(const foundation::TVersion& Version);

// Enters every model and firmware class in the class registry.
void RegisterWQRTModelClasses();

}  // namespace panel
