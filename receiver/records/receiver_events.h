// The receiver's own (internal) events: a channel link lost or restored, an account
// registered or deleted, a backup, an operator's login or command. TReceiverEvent defines
// one kind (its id, whether and with which Contact ID code it is forwarded to the automation
// software, its category); the settings keep the list of them. The texts naming each kind
// come from the built-in table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/published_properties.h"

namespace receiver {

// Whether a kind concerns the receiver or an account.
enum TEventCategory : uint8_t { ecNone = 0, ecReceiver = 1, ecAccount = 2 };

class TReceiverEvent : public netmsg::TPSPersistent {
  NX_CLASS(TReceiverEvent, netmsg::TPSPersistent)
 public:
  TReceiverEvent() = default;

  // The internal event id; the key of the settings file, so not in the object stream.
  int32_t ID = -1;
  TEventCategory Category = ecNone;
  bool Visible = true;
  bool Editable = true;  // the operator may change Reported and ReportCID

  // Forward this kind to the automation software. Setting a different value marks the
  // definition changed.
  bool Reported() const { return FReported; }
  void SetReported(bool Value);
  // The three-character Contact ID code used when reporting; marks changed like Reported.
  const std::string& ReportCID() const { return FReportCID; }
  void SetReportCID(const std::string& Value);
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }

  // From another definition: ID, Reported, ReportCID, Category, Visible and Editable (not
  // Changed). Any other source goes to the base (EAssignError for an unrelated class).
  void Assign(const netmsg::TPersistent& Source) override;

  // The object stream: class name "TReceiverEvent", Reported, ReportCID, Category, Visible,
  // Editable. Reading refuses another class's stream and changes nothing when it fails
  // (see THVXReceiverObject::LoadFromStream).
  void Read_Data(netmsg::TPSReader& Reader) override;
  void LoadFromStream(foundation::TStream& Stream) override;

 private:
  bool FReported = false;
  std::string FReportCID = "000";
  bool FChanged = false;
};

// The list of definitions; owns its items.
class TReceiverEventList : public netmsg::TPersistentObjectList {
  NX_CLASS(TReceiverEventList, netmsg::TPersistentObjectList)
 public:
  TReceiverEventList() : netmsg::TPersistentObjectList(true) {}

  TReceiverEvent* GetItem(int Index) const;
  void SetItem(int Index, std::unique_ptr<TReceiverEvent> Item);
  // The first definition with that ID; null when none.
  TReceiverEvent* GetReceiverEvent(int32_t ID) const;
  // Another list: cleared and filled with copies of its items, each made as its item's own
  // class. Any other source goes to the base class's Assign.
  void Assign(const netmsg::TPersistent& Source) override;
  // Nothing for a null source.
  void Assign(const TReceiverEventList* Source);
  bool GetItemChanged() const;
};

// Creates a definition (ID, then Reported and ReportCID through their setters, then
// Category, Visible, Editable) and appends it.
void AddReceiverEventDefinition(TReceiverEventList& List, int32_t ID, TEventCategory Category,
                                const std::string& ReportCode, bool Visible, bool Editable,
                                bool Reported);
// Clears the list and adds the 66 built-in definitions in their order.
void LoadDefaultReceiverEvents(TReceiverEventList& List);

// The translated description of a kind; empty for an id not defined.
std::string InternalEventText(int32_t ID);
// The translated source of a kind ("HRVS7" for 4116 and 4117); empty for an id not defined.
std::string InternalEventSourceText(int32_t ID);
// Where the event came from: the operator name for the operator's kinds, the account number
// for the account and channel kinds, else empty.
std::string InternalEventOrigin(int32_t ID, const std::string& OperatorName,
                                const std::string& AccountNo);

}  // namespace receiver

namespace netmsg {
NX_ENUM_NAMES(receiver::TEventCategory, "ecNone", "ecReceiver", "ecAccount");
}  // namespace netmsg
