// The programmable LCD messages of the OLA833 keypad line: a text with a priority and an
// enabled flag, and the list that holds them. The keypads keep the list as a holder of
// settings; no map row moves it to or from an image.
#pragma once

#include "netmsg/object_model/halvion_object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

enum class TLCD_Messages_Priority : uint8_t { mp_Low, mp_High };

class TLCD_Message : public foundation::TCustomHalvionObject {
  NX_CLASS(TLCD_Message, foundation::TCustomHalvionObject)
 public:
  TLCD_Message() = default;
  explicit TLCD_Message(foundation::IHvxIntfBase* OwnerObject) : TLCD_Message() { SetOwner(OwnerObject); }

  // A different value is stored and marks the message changed (texts compare exactly, so
  // a change of letter case is a change).
  TLCD_Messages_Priority Priority() const { return FPriority; }
  void SetPriority(TLCD_Messages_Priority Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const std::string& MessageText() const { return FMessageText; }
  // At most 255 bytes are kept.
  void SetMessageText(const std::string& Value);

  // The item's copy; from another message also Enabled, Priority and MessageText (no mark).
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TLCD_Messages_Priority FPriority = TLCD_Messages_Priority::mp_Low;
  bool FEnabled = false;
  std::string FMessageText;
};

class TLCD_MessageList : public foundation::THalvionObjectList {
  NX_CLASS(TLCD_MessageList, foundation::THalvionObjectList)
 public:
  TLCD_MessageList();
  explicit TLCD_MessageList(foundation::IHvxIntfBase* OwnerObject) : TLCD_MessageList() { SetOwner(OwnerObject); }

  TLCD_Message* GetItem(int Index) const override {
    return dynamic_cast<TLCD_Message*>(foundation::THalvionObjectList::GetItem(Index));
  }
  using foundation::THalvionObjectList::SetItem;
  void SetItem(int Index, std::unique_ptr<TLCD_Message> AItem) {
    foundation::THalvionObjectList::SetItem(Index, std::move(AItem));
  }

  // The list's copy (fresh items of the source's classes), then, from another message
  // list, each item assigned from the source's item at its index.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Each item assigned from the source's item at its index where that is a message; a
  // source shorter than this list gives the common part, then the list-index error.
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

}  // namespace panel
