// The LCD messages of keypad-type modules: texts of limited length with their kind (zone,
// user, area, door...) and their place in the module's image, and the lists of one kind
// each that the keypads fill.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/items/item_lists.h"

#include <cstdint>
#include <string>

namespace panel {

enum class TModuleMessageType : uint8_t {
  msgNotDefined = 0,
  msgZone,
  msgUser,
  msgExtra,
  msgArea,
  msgDoor,
  msgPhone,
  msgRemote,
  msgKeyswitch,
  msgKey,
  msgLabelDefault,
  msgBusModuleLabel
};

// Its start values are given through the setters, so a new message is marked changed.
class TModuleMessage : public foundation::TCustomHalvionObject {
  NX_CLASS(TModuleMessage, foundation::TCustomHalvionObject)
 public:
  TModuleMessage();
  explicit TModuleMessage(foundation::IHvxIntfBase* OwnerObject) : TModuleMessage() { SetOwner(OwnerObject); }

  uint32_t MaxLength() const { return FMaxLength; }
  // A lower length cuts the text only when Text is set again.
  void SetMaxLength(uint32_t Value) { StoreAndMark(*this, FMaxLength, Value); }
  const std::string& DefaultText() const { return FDefaultText; }
  void SetDefaultText(const std::string& Value) { StoreAndMark(*this, FDefaultText, Value); }
  const std::string& Text() const { return FText; }
  // A different text is stored and marks the message; then the stored text is cut to
  // MaxLength characters in any case.
  void SetText(const std::string& Value);
  TModuleMessageType MessageType() const { return FMessageType; }
  void SetMessageType(TModuleMessageType Value) { StoreAndMark(*this, FMessageType, Value); }
  int32_t Offset() const { return FOffset; }
  void SetOffset(int32_t Value) { StoreAndMark(*this, FOffset, Value); }

  // The item's copy, then MaxLength, Text and MessageType (not DefaultText, not Offset).
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint32_t FMaxLength = 0;
  std::string FDefaultText;
  std::string FText;
  TModuleMessageType FMessageType = TModuleMessageType::msgNotDefined;
  int32_t FOffset = 0;
};

class TModuleMessageList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TModuleMessageList, TModuleMessage)
 public:
  // ACount new messages of the list's item class at the end.
  virtual void AddMessages(int ACount);

 protected:
  // The same, then the new messages (only those) take Kind.
  void AddMessagesOfKind(int ACount, TModuleMessageType Kind);
};

// A list whose AddMessages gives its new messages one kind.
#define HRVS_MODULE_MESSAGE_LIST(List, Kind)                                                  \
  class List : public TModuleMessageList {                                                    \
    NX_CLASS(List, TModuleMessageList)                                                        \
   public:                                                                                    \
    List() = default;                                                                         \
    explicit List(foundation::IHvxIntfBase* OwnerObject) : TModuleMessageList(OwnerObject) {} \
    void AddMessages(int ACount) override { AddMessagesOfKind(ACount, TModuleMessageType::Kind); } \
  };

HRVS_MODULE_MESSAGE_LIST(TModuleZoneMessageList, msgZone)
HRVS_MODULE_MESSAGE_LIST(TModuleUserMessageList, msgUser)
HRVS_MODULE_MESSAGE_LIST(TModuleExtraMessageList, msgExtra)
HRVS_MODULE_MESSAGE_LIST(TModuleLabelsDefaultMessageList, msgLabelDefault)
HRVS_MODULE_MESSAGE_LIST(TModuleAreaMessageList, msgArea)
HRVS_MODULE_MESSAGE_LIST(TModuleDoorMessageList, msgDoor)
HRVS_MODULE_MESSAGE_LIST(TModulePhoneMessageList, msgPhone)
HRVS_MODULE_MESSAGE_LIST(TModuleRemoteMessageList, msgRemote)
HRVS_MODULE_MESSAGE_LIST(TModuleKswMessageList, msgKeyswitch)
HRVS_MODULE_MESSAGE_LIST(TModuleKeyMessageList, msgKey)

}  // namespace panel
