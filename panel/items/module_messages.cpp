#include "panel/items/module_messages.h"

#include "netmsg/published_properties.h"

namespace panel {

NX_DEFINE_CLASS(TModuleMessage)
HRVS_OPTION_LIST_DEFINE(TModuleMessageList, TModuleMessage, )
NX_DEFINE_CLASS(TModuleZoneMessageList)
NX_DEFINE_CLASS(TModuleUserMessageList)
NX_DEFINE_CLASS(TModuleExtraMessageList)
NX_DEFINE_CLASS(TModuleLabelsDefaultMessageList)
NX_DEFINE_CLASS(TModuleAreaMessageList)
NX_DEFINE_CLASS(TModuleDoorMessageList)
NX_DEFINE_CLASS(TModulePhoneMessageList)
NX_DEFINE_CLASS(TModuleRemoteMessageList)
NX_DEFINE_CLASS(TModuleKswMessageList)
NX_DEFINE_CLASS(TModuleKeyMessageList)

TModuleMessage::TModuleMessage() {
  SetMaxLength(16);
  SetDefaultText("");
  SetText("");
  SetMessageType(TModuleMessageType::msgNotDefined);
  SetOffset(-1);
}

void TModuleMessage::SetText(const std::string& Value) {
  StoreAndMark(*this, FText, Value);
  // MaxLength characters of the UTF-8 text: a character of several bytes stays whole.
  size_t characters = 0;
  for (size_t at = 0; at < FText.size(); ++at) {
    if ((static_cast<unsigned char>(FText[at]) & 0xC0) == 0x80) continue;
    if (characters == FMaxLength) {
      FText.resize(at);
      break;
    }
    ++characters;
  }
}

void TModuleMessage::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TModuleMessage*>(&Source);
  if (!source) return;
  FMaxLength = source->FMaxLength;
  FText = source->FText;
  FMessageType = source->FMessageType;
}

void TModuleMessageList::AddMessages(int ACount) {
  for (int k = 0; k < ACount; ++k) AddNewItem();
}

// The kind goes to the messages just added: a list that already held messages keeps their
// kinds and gives its own to every new one.
void TModuleMessageList::AddMessagesOfKind(int ACount, TModuleMessageType Kind) {
  const int first = Count();
  TModuleMessageList::AddMessages(ACount);
  for (int k = first; k < Count(); ++k)
    if (TModuleMessage* message = GetItem(k)) message->SetMessageType(Kind);
}

}  // namespace panel
