// What travels with panel users as streamed objects rather than panel records: the access
// cards of the access-control panels and door modules (TUserAccessCard in a
// TUserAccessCardList), the remote controls of the record-based panel (TUserRemoteControl in
// a TUserRemoteControlList, kept in the panel's data stream as one object record), and the
// per-user extra data beside each access-control user record (TExtraUserData: names,
// permission GUIDs, picture).
//
// Stored forms: the two lists save themselves in the item-list form (item_list_stream.h);
// a card writes three object blocks (two of the card base, one of its own), a remote and the
// extra data two. The picture travels as the published object UserPicture: its property
// records ("UserPicture.<name>", binary values) are kept as opaque bytes and written back as
// they came; an empty picture writes none.
#pragma once

#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "panel/items/access_card.h"
#include "panel/items/item_lists.h"
#include "platform/guid.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace panel {

class TUserAccessCard : public TAccessCardObj {
  NX_CLASS(TUserAccessCard, TAccessCardObj)
 public:
  TUserAccessCard() = default;
  explicit TUserAccessCard(foundation::IHvxIntfBase* OwnerObject) : TUserAccessCard() { SetOwner(OwnerObject); }

  // Published as SerialNoFamily and SerialNo (in the card base's places), written as given.
  const std::string& CardFamily() const { return FCardFamily; }
  void SetCardFamily(const std::string& Value);
  const std::string& CardSerialNo() const { return FCardSerialNo; }
  void SetCardSerialNo(const std::string& Value);
  // Counts every change of any card's code in the process: a list's code index built at
  // one count holds while the count stays.
  static uint64_t CodeGeneration() { return FCodeGeneration.load(std::memory_order_acquire); }
  // Family, ":", number, as stored.
  std::string AccessCardCode() const { return FCardFamily + ":" + FCardSerialNo; }
  // Only a three-character family, ":" and a number: family and number are stored, without
  // a change mark; any other text raises foundation::EConvertError and changes nothing.
  void SetAccessCardCode(const std::string& Value);

  int32_t UserNo = -1;
  std::u16string UserLastName;
  std::u16string UserFirstName;
  std::u16string UserLabel;

  // The card base's copy, then from another user card its family, number, user number,
  // names, GUID and number: a copied card keeps the source's identity.
  void Assign(const netmsg::TPersistent& Source) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  static void CodeChanged() { FCodeGeneration.fetch_add(1, std::memory_order_acq_rel); }

  std::string FCardFamily = "000";
  std::string FCardSerialNo = "00000";
  static inline std::atomic<uint64_t> FCodeGeneration{0};
};

class TUserAccessCardList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TUserAccessCardList, foundation::THalvionObjectList, TUserAccessCard)
 public:
  // A new card, marked changed.
  foundation::THalvionObject* AddNewItem() override;
  // Another card of the list (another GUID) with Value's code, unless that code is all zeros.
  bool IsAccessCardExist(const TUserAccessCard& Value) const;
  // A card of the list whose code is not all zeros has the code Value.
  bool IsAccessCardExist(const std::string& Value) const { return GetItemIndex(Value) >= 0; }
  // The index of the first such card; -1 when none.
  int GetItemIndex(const std::string& Value) const;
  // From another card list: this list's cards are freed, then a copy of each source card
  // (its class, its values and identity) is added.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // Fresh cards of the source cards' classes, each then taking the source card at its index
  // ("TUserAccessCardList.CopyList count" when the source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;

  // The item-list stored form. Only registered classes derived from TUserAccessCard are
  // made: any other name, or a stream cut short, ends the load with the reader's error
  // (netmsg::EReadError), keeping the cards read before.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);

 protected:
  void Notify(void* Item, netmsg::TListNotification Action) override;

 private:
  // The cards by code, built when asked after a change to the list or to any card's code:
  // checking every card of a list against the others is then one look-up per card.
  using TCodeIndex = std::unordered_map<std::string, std::vector<const TUserAccessCard*>>;
  const TCodeIndex& CodeIndex() const;

  mutable std::mutex FIndexLock;
  mutable TCodeIndex FCodeIndex;
  mutable bool FIndexBuilt = false;
  mutable uint64_t FIndexGeneration = 0;
};

class TUserRemoteControl : public foundation::TCustomHalvionObject {
  NX_CLASS(TUserRemoteControl, foundation::TCustomHalvionObject)
 public:
  TUserRemoteControl() = default;
  explicit TUserRemoteControl(foundation::IHvxIntfBase* OwnerObject) : TUserRemoteControl() { SetOwner(OwnerObject); }

  // Published; written as given.
  const std::string& SerialNo() const { return FSerialNo; }
  void SetSerialNo(const std::string& Value) { FSerialNo = Value; }
  int32_t UserNo = -1;
  std::string UserLastName;
  std::string UserFirstName;

  // The custom object's copy, then from another remote its user number and serial.
  void Assign(const netmsg::TPersistent& Source) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  std::string FSerialNo = "000000";
};

class TUserRemoteControlList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TUserRemoteControlList, foundation::THalvionObjectList, TUserRemoteControl)
 public:
  // A new remote, marked changed.
  foundation::THalvionObject* AddNewItem() override;
  // Another remote of the list (another GUID) with Value's serial, unless it is six zeros.
  bool IsRemoteExist(const TUserRemoteControl& Value) const;
  // A remote whose serial is not six zeros has the serial Value.
  bool IsRemoteExist(const std::string& Value) const;
  // Merge by GUID: remotes the source has keep their objects and order and take the source's
  // values; the others are freed; the source's new remotes are appended in source order.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // As the card list ("TRemoteList.CopyList count").
  void CopyList(const foundation::THalvionObjectList* Source) override;

  // As the card list, for classes derived from TUserRemoteControl.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
};

// A user's picture as it is stored: the records of its stream form, kept as they came.
class TUserPicture : public netmsg::TPersistent {
  NX_CLASS(TUserPicture, netmsg::TPersistent)
 public:
  // Record name (after "UserPicture.") and its binary value.
  std::vector<std::pair<std::string, std::string>> Entries;
  bool Empty() const { return Entries.empty(); }

  void WriteBinaryProperties(netmsg::TPSWriter& writer) const override;
  // Takes every record with a binary value (a name read again replaces its bytes); another
  // value raises the reader's error.
  bool ReadBinaryProperty(std::string_view name, netmsg::TPSReader& reader) override;
  void AssignData(const netmsg::TPersistent& Source) override;
};

class TExtraUserData : public foundation::THalvionObject {
  NX_CLASS(TExtraUserData, foundation::THalvionObject)
 public:
  // Both GUIDs null, with their text forms.
  TExtraUserData();
  explicit TExtraUserData(foundation::IHvxIntfBase* OwnerObject) : TExtraUserData() { SetOwner(OwnerObject); }

  // ---- Published, in stream order.
  const std::u16string& UserFirstName() const { return FUserFirstName; }
  virtual void SetUserFirstName(const std::u16string& Value) { FUserFirstName = Value; }
  const std::u16string& UserLastName() const { return FUserLastName; }
  virtual void SetUserLastName(const std::u16string& Value) { FUserLastName = Value; }
  const std::u16string& AlarmPermissionStrGUID() const { return FAlarmPermissionStrGUID; }
  // A different text is parsed first: one that is not a GUID raises foundation::
  // EConvertError and changes nothing; otherwise text and GUID are stored (no mark).
  virtual void SetAlarmPermissionStrGUID(const std::u16string& Value);
  const std::u16string& AccessPermissionStrGUID() const { return FAccessPermissionStrGUID; }
  virtual void SetAccessPermissionStrGUID(const std::u16string& Value);
  // Owned; changed in place.
  TUserPicture& UserPicture() const { return *FUserPicture; }
  bool UserPCAccess = false;

  // ---- Public.
  const platform::Guid& AlarmPermissionGUID() const { return FAlarmPermissionGUID; }
  // A different GUID is stored with its text form, without a mark.
  virtual void SetAlarmPermissionGUID(const platform::Guid& Value);
  const platform::Guid& AccessPermissionGUID() const { return FAccessPermissionGUID; }
  // A different GUID is stored with its text form; the only change that marks the data.
  virtual void SetAccessPermissionGUID(const platform::Guid& Value);

  // The object root's copy, then from other extra data both names and both GUIDs with their
  // texts; neither the picture nor UserPCAccess.
  void Assign(const netmsg::TPersistent& Source) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;
  // The filer signature, then the object's two blocks.
  void SaveToStream(foundation::TStream& Stream) const override;
  // From position 0: the signature and the two blocks. A stream of another class, a cut
  // one or a malformed value raises the reader's error.
  void LoadFromStream(foundation::TStream& Stream) override;

 private:
  std::u16string FUserFirstName;
  std::u16string FUserLastName;
  std::u16string FAlarmPermissionStrGUID;
  std::u16string FAccessPermissionStrGUID;
  std::unique_ptr<TUserPicture> FUserPicture;
  platform::Guid FAlarmPermissionGUID{};
  platform::Guid FAccessPermissionGUID{};
};

}  // namespace panel
