/*
 * Holds the behaviour of key switches and virtual inputs: setting, comparing, copying and
 * streaming their values. Each switch owns its option object, and a virtual input, itself a key
 * switch, owns a second one; SetOnChanged hands the same handler to all of them. Setters compare
 * first and mark the object changed only on a difference, while Assign writes nearly all fields
 * directly. The lists build on these Assign methods when they copy, and the key-switch list also
 * has a short stream form that its load must read in the order the save wrote it.
 */
#include "panel/items/key_switches.h"

#include "foundation/ansi_text.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

#include <algorithm>

namespace panel {

NX_DEFINE_CLASS(TKeySwitchOptions)
NX_DEFINE_CLASS(TPanelKeySwitch)
NX_DEFINE_CLASS(TSolvanta_VirtualInputOptionsB)
NX_DEFINE_CLASS(TSolvanta_VirtualInput)
NX_DEFINE_CLASS(TKeySwitchList)
NX_DEFINE_CLASS(TSolvanta_VirtualInputList)

namespace {

// A serial number that names a module: not blank, not eight "0" or eight "F" digits.
bool KeySwitchSerialNamesModule(const std::string& serial) {
  if (serial == "00000000" || serial == "FFFFFFFF") return false;
  // An empty text finds nothing either, so it counts as blank just like one made of spaces.
  return serial.find_first_not_of(' ') != std::string::npos;
}

}  // namespace

// ---- TKeySwitchOptions ---------------------------------------------------------------------------

void TKeySwitchOptions::SetAssignKeyswitchToPartition(int k, bool Value) {
  // Areas count from 1 but the array from 0: area 8 is element 7, and 0 or 9 would index outside
  // it.
  if (k < 1 || k > 8) return;
  StoreAndMark(*this, FPartitions[static_cast<size_t>(k - 1)], Value);
}

void TKeySwitchOptions::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TKeySwitchOptions*>(&Source)) {
    FPartitions = source->FPartitions;
    FDisarmOnly = source->FDisarmOnly;
    FDisarmOnlyIfStayInstantArmed = source->FDisarmOnlyIfStayInstantArmed;
    FArmOnly = source->FArmOnly;
    FArmingMethod = source->FArmingMethod;
  }
}

bool TKeySwitchOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TKeySwitchOptions*>(Source);
  // Without a TKeySwitchOptions to compare with, the base class decides alone.
  if (!source) return inherited::IsDifferent(Source);
  return inherited::IsDifferent(Source) || FPartitions != source->FPartitions || FDisarmOnly != source->FDisarmOnly ||
         FDisarmOnlyIfStayInstantArmed != source->FDisarmOnlyIfStayInstantArmed || FArmOnly != source->FArmOnly ||
         FArmingMethod != source->FArmingMethod;
}

// ---- TPanelKeySwitch -----------------------------------------------------------------------------

TPanelKeySwitch::TPanelKeySwitch() : FKeySwitchOption(std::make_unique<TKeySwitchOptions>(this)) {}

void TPanelKeySwitch::SetKeySwitchSerialNo(const std::string& Value) {
  // A new key switch already holds "00000000", so setting that text again ends here, with no
  // module request and no change mark.
  if (!StoreIfDifferent(FKeySwitchSerialNo, Value)) return;
  if (KeySwitchSerialNamesModule(FKeySwitchSerialNo)) SetUsed(true);
  // The handler gets the module field by reference and can replace it without its setter; the
  // SetChanged below covers the serial number and the module together.
  if (OnGetKeySwitchModule) OnGetKeySwitchModule(FKeySwitchSerialNo, FKeySwitchModule);
  SetChanged(true);
}

void TPanelKeySwitch::SetKeySwitchOption(const TKeySwitchOptions* Value) {
  // Null, the switch's own options or equal options leave everything as it was, so no change is
  // marked for them.
  if (!Value || Value == FKeySwitchOption.get() || !FKeySwitchOption->IsDifferent(Value)) return;
  FKeySwitchOption->Assign(*Value);
  SetChanged(true);
}

void TPanelKeySwitch::SetOnChanged(foundation::TNotifyEvent Handler) {
  // The handler is copied here and moved only in the call after it; the other order would give the
  // options an emptied handler.
  FKeySwitchOption->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TPanelKeySwitch::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TPanelKeySwitch*>(&Source)) {
    // Written directly rather than through SetKeySwitchSerialNo, so OnGetKeySwitchModule is not
    // asked; the module is taken from the source below.
    FKeySwitchSerialNo = source->FKeySwitchSerialNo;
    FKeySwitchLabel = source->FKeySwitchLabel;
    FKeySwitchStatus = source->FKeySwitchStatus;
    // The one field that goes through its setter: a differing module marks this switch changed
    // before the fields below are copied. Both switches then point to the same module object.
    SetKeySwitchModule(source->FKeySwitchModule);
    FKeySwitchInputNo = source->FKeySwitchInputNo;
    FModuleGuid = source->FModuleGuid;
    FKeySwitchType = source->FKeySwitchType;
    FOlaKeySwitchType = source->FOlaKeySwitchType;
    FAreaAssign = source->FAreaAssign;
    // Both option objects exist from construction, so neither needs a null check; the values are
    // copied and each switch keeps its own object.
    FKeySwitchOption->Assign(*source->FKeySwitchOption);
  }
}

// ---- Virtual inputs ------------------------------------------------------------------------------

void TSolvanta_VirtualInputOptionsB::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_VirtualInputOptionsB*>(&Source)) FUnknown = source->FUnknown;
}

bool TSolvanta_VirtualInputOptionsB::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TSolvanta_VirtualInputOptionsB*>(Source);
  // A source of another class adds nothing here, and the base class's answer stands.
  return inherited::IsDifferent(Source) || (source && FUnknown != source->FUnknown);
}

TSolvanta_VirtualInput::TSolvanta_VirtualInput()
    : FVirtualInputOptionsB(std::make_unique<TSolvanta_VirtualInputOptionsB>()) {
  // A virtual call in a constructor runs this class's version even when a derived object is being
  // built, so a derived class with another count has to set it again in its own constructor.
  SetNbrPartitions();
}

void TSolvanta_VirtualInput::SetNbrPartitions() { FNbrPartitions = 32; }

size_t TSolvanta_VirtualInput::FlagsInUse() const {
  // The count is a signed field that derived classes can write, so it is held within the array: -1
  // gives 0 flags, and a count above the array size gives the array size.
  return static_cast<size_t>(std::clamp<int32_t>(FNbrPartitions, 0, static_cast<int32_t>(FAreaAssignment.size())));
}

void TSolvanta_VirtualInput::SetAreaAssignment(const TSolvantaPartitionOptions& Value) {
  // Flags past the count in use are neither compared nor stored.
  for (size_t k = 0; k < FlagsInUse(); ++k) StoreAndMark(*this, FAreaAssignment[k], Value[k]);
}

void TSolvanta_VirtualInput::SetVirtualInputOptionsB(const TSolvanta_VirtualInputOptionsB* Value) {
  // SetUnknown on the options marks nothing, so it is this setter that marks the input when the
  // options differ.
  if (!Value || Value == FVirtualInputOptionsB.get() || !FVirtualInputOptionsB->IsDifferent(Value)) return;
  FVirtualInputOptionsB->Assign(*Value);
  SetChanged(true);
}

void TSolvanta_VirtualInput::SetOnChanged(foundation::TNotifyEvent Handler) {
  // The inherited call also passes the handler to the key-switch options, so the input and both
  // its option objects share it.
  FVirtualInputOptionsB->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TSolvanta_VirtualInput::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_VirtualInput*>(&Source)) {
    FVirtualInputOptionsB->Assign(*source->FVirtualInputOptionsB);
    // The smaller count limits the copy: with 32 flags in use here and 16 in the source, the first
    // 16 are copied and the other 16 keep their values.
    const size_t flags = std::min(FlagsInUse(), source->FlagsInUse());
    std::copy_n(source->FAreaAssignment.begin(), flags, FAreaAssignment.begin());
  }
}

// ---- Lists ---------------------------------------------------------------------------------------

#define HRVS_KEY_SWITCH_LIST_DEFINE(List, Item)                                          \
  List::List() { SetClassRef(&Item::StaticClassInfo()); }                                \
  void List::CopyList(const foundation::THalvionObjectList* Source) {                    \
    if (!Source) return;                                                                 \
    foundation::THalvionObjectList::CopyList(Source);                                    \
    if (dynamic_cast<const List*>(Source)) AssignCopiedItems(*this, *Source, #List);     \
  }                                                                                      \
  void List::SyncList(const foundation::THalvionObjectList* Source) {                    \
    if (Source) SyncItemsFrom(*this, *Source, Item::StaticClassInfo());                  \
  }

// For both lists CopyList runs the base copy first and then assigns item by item, the latter only
// from a source of the same list class; a source shorter than this list then raises, for example,
// "TKeySwitchList.CopyList count". A null source changes nothing in either method.
HRVS_KEY_SWITCH_LIST_DEFINE(TKeySwitchList, TPanelKeySwitch)
HRVS_KEY_SWITCH_LIST_DEFINE(TSolvanta_VirtualInputList, TSolvanta_VirtualInput)

#undef HRVS_KEY_SWITCH_LIST_DEFINE

void TKeySwitchList::SaveToStream(foundation::TStream& Stream) const {
  foundation::THVXWriter writer(Stream);
  writer.WriteSignature();
  writer.WriteString(ClassName());
  writer.WriteListBegin();
  for (int k = 0; k < Count(); ++k) {
    const TPanelKeySwitch* item = GetItem(k);
    // A skipped item leaves no gap in the stream: the next label follows directly.
    if (!item) continue;
    writer.WriteString(foundation::ToAnsi(item->KeySwitchLabel()).str());
    writer.WriteInteger(static_cast<int32_t>(item->KeyswitchNo()));
  }
  writer.WriteListEnd();
}

void TKeySwitchList::LoadFromStream(foundation::TStream& Stream) {
  Clear();
  foundation::THVXReader reader(Stream);
  reader.ReadSignature();
  // The list is already cleared at this point, so a stream of another class leaves it empty.
  if (reader.ReadString() != ClassName()) return;
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    // Label and number are read in the order SaveToStream writes them, and both must be taken
    // before EndOfList is asked again, or the next read would start in the middle of an item.
    const std::string label = foundation::FromAnsi(foundation::AnsiString(reader.ReadString()));
    const int32_t number = reader.ReadInteger();
    auto item = std::make_unique<TPanelKeySwitch>();
    item->SetKeySwitchLabel(label);
    // Reverses the cast made when saving: 4294967295 is stored as -1 and becomes 4294967295 again.
    item->SetKeyswitchNo(static_cast<uint32_t>(number));
    Add(std::move(item));
  }
  reader.ReadListEnd();
}

}  // namespace panel
