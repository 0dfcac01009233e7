/*
 * Keeps the button programming of remotes in line with their model, copies it between objects, and
 * numbers and finds remotes in a list. A model change goes through SetRemType: the base class
 * stores the model, then the WQ classes reset what that model lacks, in their own buttons and in
 * the options object the remote owns. Assign copies fields directly, level by level up the class
 * chain, and runs no model rule. CopyFrom uses the setters instead, so there the model has to come
 * before the buttons. TExtraRemoteData carries just a model to and from a stream.
 */
#include "panel/items/remote_controls.h"

#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

#include <array>
#include <type_traits>

namespace panel {

NX_DEFINE_CLASS(TWQRemoteOptions)
NX_DEFINE_CLASS(TPanelRemoteControl)
NX_DEFINE_CLASS(TWQRemoteControl)
NX_DEFINE_CLASS(TWQ1550RemoteControl)
NX_DEFINE_CLASS(TRemoteControlModule)
NX_DEFINE_CLASS(TRemoteControlList)
NX_DEFINE_CLASS(TExtraRemoteData, NX_PROP_RW(RemType, RemType, SetRemType))

namespace {

// Which buttons a model keeps: A, B, C, BC, D, E, F, CD, EF, and whether it has the
// one-touch buttons (a model without them has both options set false).
struct TRemoteModelRule {
  // Indexed by position, so this order must match the button pointers that ApplyModelRule passes.
  bool keep[9];
  bool oneTouch;
};

// The rows stand in the order of TRemType, whose value is the index. A new model needs a row at
// its own position and a higher bound in the check below.
const TRemoteModelRule& RemoteModelRule(TRemType Model) {
  static const TRemoteModelRule rules[] = {
      {{true, true, true, true, false, false, false, false, false}, false},  // rtKLQ2_6
      {{true, true, true, true, true, true, true, true, true}, true},        // rtKLQ61
      {{true, true, true, false, true, true, true, true, true}, true},       // rtKLQ4
      {{false, false, false, true, false, false, false, false, false}, false},  // rtKLQ987
  };
  const auto index = static_cast<size_t>(Model);
  // A value outside the table, such as 7, gets row 0 and is treated as rtKLQ2_6.
  return rules[index < 4 ? index : 0];
}

// Clears the buttons the model lacks (A, B, C, BC, D, E, F, CD, EF) and, for a model without
// the one-touch buttons, sets both one-touch options false through their setters.
template <class Action>
void ApplyRemoteModelRule(const std::array<Action*, 9>& Buttons, TWQRemoteOptions& Options, TRemType Model) {
  const TRemoteModelRule& rule = RemoteModelRule(Model);
  // Action{} is the value 0, the disabled action of both button enums. For rtKLQ987 only index 3
  // (BC) is kept and the other eight buttons are reset. The write goes past the setters, so it
  // sets no change mark of its own.
  for (size_t k = 0; k < Buttons.size(); ++k)
    if (!rule.keep[k]) *Buttons[k] = Action{};
  // The rule only takes away. Going from rtKLQ61 to rtKLQ987 and back to rtKLQ61 leaves the
  // one-touch options false and the cleared buttons disabled until they are set again.
  if (!rule.oneTouch) {
    Options.SetKLQ4OneTouchOutputButton(false);
    Options.SetKLQ4OneTouchDisarm(false);
  }
}

}  // namespace

// ---- Options and remotes -------------------------------------------------------------------------

void TWQRemoteOptions::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A source of another class fails the cast and contributes only what the inherited Assign takes
  // from it. The other Assign methods here work the same way.
  if (const auto* source = dynamic_cast<const TWQRemoteOptions*>(&Source)) {
    FKLQ4OneTouchOutputButton = source->FKLQ4OneTouchOutputButton;
    FKLQ4OneTouchDisarm = source->FKLQ4OneTouchDisarm;
  }
}

// Each remote gets a new GUID and its own options object, with the remote as owner. The options
// exist from construction on, which lets RemoteOptions() dereference the pointer without a check.
TPanelRemoteControl::TPanelRemoteControl()
    : FRemoteControlGUID(platform::CreateGuid()), FRemoteOptions(std::make_unique<TWQRemoteOptions>(this)) {}

// Stores the model and nothing more. TRemoteControlModule does not override this, so its buttons
// stay as they are when the model changes.
void TPanelRemoteControl::SetRemType(TRemType Value) { StoreAndMark(*this, FRemType, Value); }

void TPanelRemoteControl::SetRemoteOptions(const TWQRemoteOptions* Value) {
  // The options are copied into the existing object, so references obtained from RemoteOptions()
  // stay valid.
  if (!TakeChangedGroup(*FRemoteOptions, Value)) return;
  SetChanged(true);
}

void TPanelRemoteControl::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // FRemoteControlGUID is left out, so the target keeps its own. FRemType is copied without the
  // virtual SetRemType, so no button is reset here.
  if (const auto* source = dynamic_cast<const TPanelRemoteControl*>(&Source)) {
    FSerialNo = source->FSerialNo;
    FRemType = source->FRemType;
    FRemoteOptions->Assign(*source->FRemoteOptions);
  }
}

// Both WQ classes have the same button names but different action enums, so one macro defines the
// methods for both. The action type is passed explicitly because a template argument cannot be
// deduced from a braced list. The order of the pointers must be that of TRemoteModelRule::keep.
#define HRVS_WQ_REMOTE_DEFINE(Class)                                                      \
  void Class::SetRemType(TRemType Value) {                                                \
    TPanelRemoteControl::SetRemType(Value);                                               \
    ApplyModelRule(Value);                                                                \
  }                                                                                       \
  void Class::ApplyModelRule(TRemType Model) {                                            \
    ApplyRemoteModelRule<std::remove_reference_t<decltype(FButtonA)>>(                    \
        {&FButtonA, &FButtonB, &FButtonC, &FButtonBC, &FButtonD, &FButtonE, &FButtonF,    \
         &FButtonCD, &FButtonEF},                                                         \
        RemoteOptions(), Model);                                                          \
  }                                                                                       \
  void Class::Assign(const netmsg::TPersistent& Source) {                                 \
    inherited::Assign(Source);                                                            \
    if (const auto* source = dynamic_cast<const Class*>(&Source)) {                       \
      FButtonA = source->FButtonA;                                                        \
      FButtonB = source->FButtonB;                                                        \
      FButtonC = source->FButtonC;                                                        \
      FButtonBC = source->FButtonBC;                                                      \
      FButtonD = source->FButtonD;                                                        \
      FButtonE = source->FButtonE;                                                        \
      FButtonF = source->FButtonF;                                                        \
      FButtonCD = source->FButtonCD;                                                      \
      FButtonEF = source->FButtonEF;                                                      \
    }                                                                                     \
  }

HRVS_WQ_REMOTE_DEFINE(TWQRemoteControl)
HRVS_WQ_REMOTE_DEFINE(TWQ1550RemoteControl)

#undef HRVS_WQ_REMOTE_DEFINE

bool TWQRemoteControl::CopyFrom(const TPanelRemoteControl* Source) {
  // A null source or a remote of another class ends the copy before anything is changed.
  const auto* source = dynamic_cast<const TWQRemoteControl*>(Source);
  if (!source) return false;
  // The model must be set first: SetRemType resets the buttons the model lacks, so calling it last
  // could wipe values just copied, such as BC for rtKLQ4. The one-touch options are not taken from
  // the source; they change only where the model rule turns them off.
  SetRemType(source->RemType());
  SetButtonA(source->ButtonA());
  SetButtonB(source->ButtonB());
  SetButtonC(source->ButtonC());
  SetButtonBC(source->ButtonBC());
  SetButtonD(source->ButtonD());
  SetButtonE(source->ButtonE());
  SetButtonF(source->ButtonF());
  SetButtonCD(source->ButtonCD());
  SetButtonEF(source->ButtonEF());
  return false;
}

// The WQ1550 remote takes nothing through CopyFrom.
bool TWQ1550RemoteControl::CopyFrom(const TPanelRemoteControl*) { return false; }

void TRemoteControlModule::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TRemoteControlModule*>(&Source)) {
    FUserNo = source->FUserNo;
    FButtonA = source->FButtonA;
    FButtonB = source->FButtonB;
    FButtonC = source->FButtonC;
    FButtonD = source->FButtonD;
    FButtonAB = source->FButtonAB;
    FButtonCD = source->FButtonCD;
    FButtonAC = source->FButtonAC;
    FButtonBD = source->FButtonBD;
  }
}

// ---- List ----------------------------------------------------------------------------------------

TRemoteControlList::TRemoteControlList() { SetClassRef(&TPanelRemoteControl::StaticClassInfo()); }

foundation::THalvionObject* TRemoteControlList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  // A plain or module remote fails both casts and keeps the number it has. The third item, if it
  // is a WQ remote, gets 2.
  if (dynamic_cast<TWQRemoteControl*>(item) || dynamic_cast<TWQ1550RemoteControl*>(item))
    static_cast<TPanelRemoteControl*>(item)->SetRemoteControlID(static_cast<uint32_t>(Count() - 1));
  return item;
}

void TRemoteControlList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  // A source list of another class gets the base copy alone, without AssignCopiedItems.
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TRemoteControlList*>(Source)) AssignCopiedItems(*this, *Source, "TRemoteControlList");
}

void TRemoteControlList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TPanelRemoteControl::StaticClassInfo());
}

TPanelRemoteControl* TRemoteControlList::GetRemoteControl(const platform::Guid& Guid) const {
  for (int k = 0; k < Count(); ++k)
    if (TPanelRemoteControl* item = GetItem(k); item && item->Guid() == Guid) return item;
  return nullptr;
}

TPanelRemoteControl* TRemoteControlList::GetRemoteControlWithNo(int64_t Number) const {
  // The 32-bit ID is widened to 64 bits for the comparison, so 4294967296 matches nothing instead
  // of wrapping to remote 0.
  if (Number < 0) return nullptr;
  for (int k = 0; k < Count(); ++k)
    if (TPanelRemoteControl* item = GetItem(k); item && item->RemoteControlID() == Number) return item;
  return nullptr;
}

// ---- TExtraRemoteData ----------------------------------------------------------------------------

void TExtraRemoteData::SaveToStream(foundation::TStream& Stream) const {
  foundation::THVXWriter writer(Stream);
  writer.WriteSignature();
  foundation::WriteObjectProperties(writer, *this);
  Write_Data(writer);
}

void TExtraRemoteData::LoadFromStream(foundation::TStream& Stream) {
  // Must read in the order SaveToStream writes: signature, properties, then the data block. Each
  // step starts where the previous one left the stream.
  foundation::THVXReader reader(Stream);
  reader.ReadSignature();
  foundation::ReadObjectProperties(reader, *this);
  Read_Data(reader);
}

}  // namespace panel
