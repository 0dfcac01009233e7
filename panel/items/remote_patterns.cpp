/*
 * Copies, labels and numbers button patterns and finds them in their list. Each class in the
 * pattern hierarchy copies only its own fields in Assign after calling the inherited one, so a
 * copy between different classes carries what their common ancestors hold. The list numbers new
 * patterns through the ID setter, while default labels are built from No, a separate value.
 */
#include "panel/items/remote_patterns.h"

#include "foundation/helpers.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

namespace panel {

NX_DEFINE_CLASS(TBaseRemoteControlPattern)
NX_DEFINE_CLASS(TRemoteControlPattern)
NX_DEFINE_CLASS(TOLA46_150_RemoteControlPattern)
NX_DEFINE_CLASS(TOLA45_889_V210_RemoteControlPattern)
NX_DEFINE_CLASS(TRemoteControlPatternList)

std::string TBaseRemoteControlPattern::RemoteControlPatternLabel() const {
  // A label of blanks counts as missing. The numbered default runs one behind No, because No 1 has
  // a name of its own: No 2 gives "Remote Profile 01" and No 5 gives "Remote Profile 04".
  if (!TrimLeftBlanks(FRemoteControlPatternLabel).empty()) return FRemoteControlPatternLabel;
  if (No == 1) return TranslateText(454, "Default Remote Profile");
  return TranslateText(455, "Remote Profile") + " " +
         foundation::IntToStrZeroPadded(static_cast<int32_t>(No) - 1, 2);
}

void TBaseRemoteControlPattern::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TBaseRemoteControlPattern*>(&Source)) {
    FRemoteControlPatternID = source->FRemoteControlPatternID;
    RecordType = source->RecordType;
  }
}

void TRemoteControlPattern::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TRemoteControlPattern*>(&Source)) {
    FButtonA = source->FButtonA;
    FButtonB = source->FButtonB;
    FButtonC = source->FButtonC;
  }
}

void TOLA46_150_RemoteControlPattern::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A plain TRemoteControlPattern as source fills A, B and C through the inherited Assign and
  // leaves this pattern's BC as it was.
  if (const auto* source = dynamic_cast<const TOLA46_150_RemoteControlPattern*>(&Source)) FButtonBC = source->FButtonBC;
}

void TOLA45_889_V210_RemoteControlPattern::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // TOLA46_150_RemoteControlPattern is a sibling, not an ancestor, and fails this cast. From such
  // a source only A, B, C and the base fields arrive; its BC does not, although both classes have
  // that button.
  if (const auto* source = dynamic_cast<const TOLA45_889_V210_RemoteControlPattern*>(&Source)) {
    FButtonD = source->FButtonD;
    FButtonE = source->FButtonE;
    FButtonF = source->FButtonF;
    FButtonCD = source->FButtonCD;
    FButtonEF = source->FButtonEF;
    FOLA_KLQ4_LeftAssignment_Template = source->FOLA_KLQ4_LeftAssignment_Template;
    FOLA_KLQ4_RightAssignment_Template = source->FOLA_KLQ4_RightAssignment_Template;
    FOLA_KLQ4_OneTouchPGMKeys = source->FOLA_KLQ4_OneTouchPGMKeys;
    FOLA_KLQ4_OneTouchDisarmKeys = source->FOLA_KLQ4_OneTouchDisarmKeys;
    FButtonBC = source->FButtonBC;
  }
}

TRemoteControlPatternList::TRemoteControlPatternList() { SetClassRef(&TBaseRemoteControlPattern::StaticClassInfo()); }

foundation::THalvionObject* TRemoteControlPatternList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  // IDs start at 1 here, where the remote list starts at 0. An item that is only a
  // TBaseRemoteControlPattern keeps its ID.
  if (auto* pattern = dynamic_cast<TRemoteControlPattern*>(item))
    pattern->SetRemoteControlPatternID(static_cast<uint32_t>(Count()));
  return item;
}

void TRemoteControlPatternList::CopyList(const foundation::THalvionObjectList* Source) {
  // A null source leaves the list untouched instead of emptying it.
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TRemoteControlPatternList*>(Source))
    AssignCopiedItems(*this, *Source, "TRemoteControlPatternList");
}

void TRemoteControlPatternList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TBaseRemoteControlPattern::StaticClassInfo());
}

TBaseRemoteControlPattern* TRemoteControlPatternList::GetRemoteControlPattern(const platform::Guid& Guid) const {
  // Empty slots are skipped and the first match is returned. The comparison uses Guid(), so
  // passing a RemoteControlPatternGUID is not a substitute.
  for (int k = 0; k < Count(); ++k)
    if (TBaseRemoteControlPattern* item = GetItem(k); item && item->Guid() == Guid) return item;
  return nullptr;
}

}  // namespace panel
