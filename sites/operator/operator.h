// The operator record of the site manager: login data, contact fields, an optional picture,
// the owned right set and the owned preferences.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "sites/operator/operator_preferences.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sites {

// The eighteen rights of a right set, in streaming order.
#define SITES_OPERATOR_RIGHTS(X)                                                            \
  X(Operator_AddDelete) X(Operator_Edit) X(Operator_View) X(Right_AddDelete) X(Right_Edit) \
  X(Right_View) X(Right_ViewUserCode) X(Right_ViewInstallerCode) X(Group_AddDelete)        \
  X(Group_Edit) X(Account_AddDelete) X(Account_Edit) X(Account_Backup) X(Account_Restore)  \
  X(Connect) X(ReceiveProgramming) X(SendProgramming) X(View_EventList)

class TOperatorRight : public netmsg::TPSPersistent {
  NX_CLASS(TOperatorRight, netmsg::TPSPersistent)
 public:
  TOperatorRight() = default;

  // Plain fields, not streamed.
  bool IsChanged = false;
  bool IsSystemDefault = false;
  bool IsAdministrator = false;
  int32_t ItemNo = -1;
  int32_t OperatorRightID = -1;
  uint8_t Deleted = 0;

  const std::string& Name() const { return FName; }
  const std::string& Description() const { return FDescription; }
  // A different value is stored and marks the set changed.
  void SetName(const std::string& Value);
  void SetDescription(const std::string& Value);

#define SITES_RIGHT_ACCESSORS(R)          \
  bool R() const { return F##R; }         \
  void Set##R(bool Value) { Store(F##R, Value); }
  SITES_OPERATOR_RIGHTS(SITES_RIGHT_ACCESSORS)
#undef SITES_RIGHT_ACCESSORS

  // Only from another TOperatorRight (every field and right); other sources are ignored.
  void Assign(const netmsg::TPersistent& Source) override;

  // Signature, then the streamed rights, at the stream's position / read back from there.
  void SaveRightToStream(foundation::TStream& Stream) const;
  void LoadRightFromStream(foundation::TStream& Stream);

 private:
  void Store(bool& Field, bool Value) {
    if (Field == Value) return;
    Field = Value;
    IsChanged = true;
  }

  std::string FName;
  std::string FDescription;
#define SITES_RIGHT_FIELD(R) bool F##R = false;
  SITES_OPERATOR_RIGHTS(SITES_RIGHT_FIELD)
#undef SITES_RIGHT_FIELD
};

// An operator's picture: width × height pixels of 32 bits each, row by row.
struct TOperatorPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
  friend bool operator==(const TOperatorPicture&, const TOperatorPicture&) = default;
};

class TOperator : public foundation::THalvionObject {
  NX_CLASS(TOperator, foundation::THalvionObject)
 public:
  // All defaults; a right set and preferences of their own.
  TOperator();
  explicit TOperator(foundation::IHvxIntfBase* OwnerObject);
  ~TOperator() override;

  int32_t ItemNo = -1;
  int32_t OperatorID = -1;
  bool IsSystemDefault = false;
  std::string FirstName, LastName;
  std::string TelHome, TelWork, TelCell, TelFax;
  std::string Language = "English";
  std::string Address, ZipCode, MailAddress;
  std::string HLCInstallerName;
  uint8_t Deleted = 0;
  std::string DateCreated;

  const std::string& LoginName() const { return FLoginName; }
  const std::string& LoginPassword() const { return FLoginPassword; }
  // A different value is stored and OnChanged is told.
  void SetLoginName(const std::string& Value);
  void SetLoginPassword(const std::string& Value);

  int32_t FK_FRight() const { return FFK_FRight; }
  // A different key drops the right set: it belongs to the former key.
  virtual void SetFK_FRight(int32_t Value);

  // Null when the operator has none.
  const TOperatorPicture* Picture() const { return FPicture.get(); }
  void SetPicture(std::unique_ptr<TOperatorPicture> Value) { FPicture = std::move(Value); }
  TOperatorRight* Right() const { return FRight.get(); }
  TOperatorPreferences* Preferences() const { return FPreferences.get(); }

  // The base's copy, then every field of another TOperator (see the implementation).
  void Assign(const netmsg::TPersistent& Source) override;
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void LoadFromStream(foundation::TStream& stream) override;
  void SaveToStream(foundation::TStream& stream) const override;

  void WriteBinaryProperties(netmsg::TPSWriter& writer) const override;
  bool ReadBinaryProperty(std::string_view name, netmsg::TPSReader& reader) override;

 private:
  std::string FLoginName;
  std::string FLoginPassword;
  int32_t FFK_FRight = 3;
  std::unique_ptr<TOperatorPicture> FPicture;
  std::unique_ptr<TOperatorRight> FRight;
  std::unique_ptr<TOperatorPreferences> FPreferences;

};

}  // namespace sites
