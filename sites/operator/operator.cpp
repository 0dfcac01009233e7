/*
 * Copies and streams operator records together with the objects they own. The property tables
 * drive both saving and loading, while the picture is handled apart as a binary value with checks
 * of its own. A right set belongs to its key: a new key drops the set, and Assign or
 * LoadFromStream makes one again when needed, so callers must allow for a null Right() in between.
 * Setters compare first and react only to a different value, while Assign writes the fields
 * directly.
 */
#include "sites/operator/operator.h"

#include "foundation/streams.h"
#include "netmsg/le_bytes.h"
#include "netmsg/stream_errors.h"

namespace sites {

// ---- TOperatorRight -----------------------------------------------------------------------------

#define SITES_RIGHT_PROP(R) NX_PROP_RW(R, R, Set##R),
// The list of rights supplies the stored names and their order, so reordering or renaming an entry
// changes the stream's bytes.
NX_DEFINE_CLASS(TOperatorRight, SITES_OPERATOR_RIGHTS(SITES_RIGHT_PROP))
#undef SITES_RIGHT_PROP

void TOperatorRight::SetName(const std::string& Value) {
  if (FName == Value) return;
  FName = Value;
  IsChanged = true;
}

void TOperatorRight::SetDescription(const std::string& Value) {
  if (FDescription == Value) return;
  FDescription = Value;
  IsChanged = true;
}

void TOperatorRight::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TOperatorRight*>(&Source);
  if (!source) return;
  IsChanged = source->IsChanged;
  IsSystemDefault = source->IsSystemDefault;
  IsAdministrator = source->IsAdministrator;
  ItemNo = source->ItemNo;
  OperatorRightID = source->OperatorRightID;
  FName = source->FName;
  FDescription = source->FDescription;
  Deleted = source->Deleted;
// The fields are copied directly: the setters would raise IsChanged for a right that differs, even
// when the source is unchanged.
#define SITES_RIGHT_COPY(R) F##R = source->F##R;
  SITES_OPERATOR_RIGHTS(SITES_RIGHT_COPY)
#undef SITES_RIGHT_COPY
}

void TOperatorRight::SaveRightToStream(foundation::TStream& Stream) const {
  netmsg::TPSWriter writer(Stream);
  writer.WriteSignature();
  Write_Data(writer);
}

// Reads from where the stream stands, so a caller that has just saved must rewind first.
void TOperatorRight::LoadRightFromStream(foundation::TStream& Stream) {
  netmsg::TPSReader reader(Stream);
  reader.ReadSignature();
  Read_Data(reader);
}

// ---- TOperator ----------------------------------------------------------------------------------

// The login password is left out of the stream: a secret is not stored in clear.
NX_DEFINE_CLASS(TOperator, NX_PROP(ItemNo), NX_PROP(OperatorID), NX_PROP(IsSystemDefault),
                NX_PROP_AS("LoginName", FLoginName), NX_PROP(FirstName), NX_PROP(LastName),
                NX_PROP(TelHome), NX_PROP(TelWork), NX_PROP(TelCell), NX_PROP(TelFax),
                NX_PROP(Language), NX_PROP(Address), NX_PROP(ZipCode), NX_PROP(MailAddress),
                NX_PROP(HLCInstallerName), NX_PROP_AS("FK_FRight", FFK_FRight), NX_PROP(Deleted),
                NX_PROP(DateCreated), NX_PROP_AS("Right", FRight),
                NX_PROP_AS("Preferences", FPreferences))

TOperator::TOperator()
    : FRight(std::make_unique<TOperatorRight>()), FPreferences(std::make_unique<TOperatorPreferences>()) {}

TOperator::TOperator(foundation::IHvxIntfBase* OwnerObject) : TOperator() { SetOwner(OwnerObject); }

TOperator::~TOperator() = default;

void TOperator::SetLoginName(const std::string& Value) {
  if (FLoginName == Value) return;
  FLoginName = Value;
  if (OnChanged()) OnChanged()(this);
}

void TOperator::SetLoginPassword(const std::string& Value) {
  if (FLoginPassword == Value) return;
  FLoginPassword = Value;
  if (OnChanged()) OnChanged()(this);
}

// The initial key is 3, so setting 3 on a new operator keeps its right set, while 4 leaves Right()
// null.
void TOperator::SetFK_FRight(int32_t Value) {
  if (FFK_FRight == Value) return;
  FFK_FRight = Value;
  FRight.reset();
}

void TOperator::SetOnChanged(foundation::TNotifyEvent Handler) { THalvionObject::SetOnChanged(std::move(Handler)); }

void TOperator::Assign(const netmsg::TPersistent& Source) {
  // A source that is no TOperator gets no further than the base's copy.
  THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TOperator*>(&Source);
  if (!source) return;
  IsSystemDefault = source->IsSystemDefault;
  ItemNo = source->ItemNo;
  OperatorID = source->OperatorID;
  FLoginName = source->FLoginName;
  FLoginPassword = source->FLoginPassword;
  FirstName = source->FirstName;
  LastName = source->LastName;
  TelHome = source->TelHome;
  TelWork = source->TelWork;
  TelCell = source->TelCell;
  TelFax = source->TelFax;
  Language = source->Language;
  Address = source->Address;
  ZipCode = source->ZipCode;
  MailAddress = source->MailAddress;
  HLCInstallerName = source->HLCInstallerName;
  FFK_FRight = source->FFK_FRight;  // the field: the right set is copied below, not dropped
  Deleted = source->Deleted;
  DateCreated = source->DateCreated;
  SetOnChanged(source->OnChanged());
  // A copy of its own, so the two operators do not share pixels; a source without a picture clears
  // this one.
  FPicture = source->FPicture ? std::make_unique<TOperatorPicture>(*source->FPicture) : nullptr;
  // A source whose right set was dropped leaves this operator's set as it was.
  if (source->FRight) {
    if (!FRight) FRight = std::make_unique<TOperatorRight>();
    FRight->Assign(*source->FRight);
  }
  if (source->FPreferences) {
    if (!FPreferences) FPreferences = std::make_unique<TOperatorPreferences>();
    FPreferences->Assign(*source->FPreferences);
  }
  // Last, so that the flag matches the source whatever the steps above did to it.
  SetChanged(source->Changed());
}

void TOperator::SaveToStream(foundation::TStream& stream) const {
  netmsg::TPSWriter writer(stream);
  writer.WriteSignature();
  Write_Data(writer);
}

void TOperator::LoadFromStream(foundation::TStream& stream) {
  // A stream of an operator with a right set and preferences reads them into objects of
  // this one; an operator whose right set was dropped gets a fresh one to read into.
  if (!FRight) FRight = std::make_unique<TOperatorRight>();
  if (!FPreferences) FPreferences = std::make_unique<TOperatorPreferences>();
  // Unlike LoadRightFromStream this starts at the beginning, wherever the stream stood.
  stream.SetPosition(0);
  netmsg::TPSReader reader(stream);
  reader.ReadSignature();
  Read_Data(reader);
}

// "Picture": width and height (32 bits each, little-endian), then the pixels row by row.
void TOperator::WriteBinaryProperties(netmsg::TPSWriter& writer) const {
  if (!FPicture) return;
  std::vector<uint8_t> bytes;
  // Two 4-byte sizes and 4 bytes a pixel: a 2 × 2 picture takes 24.
  bytes.reserve(8 + 4 * FPicture->Pixels.size());
  netmsg::AppendDWordLE(bytes, static_cast<uint32_t>(FPicture->Width));
  netmsg::AppendDWordLE(bytes, static_cast<uint32_t>(FPicture->Height));
  for (uint32_t pixel : FPicture->Pixels) netmsg::AppendDWordLE(bytes, pixel);
  writer.WriteBinary("Picture", bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool TOperator::ReadBinaryProperty(std::string_view name, netmsg::TPSReader& reader) {
  if (name != "Picture") return false;
  reader.CheckValue(netmsg::TValueType::vaBinary);
  const auto get = [&reader] {
    uint8_t b[4];
    reader.Read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  };
  const uint32_t length = get();
  reader.CheckLength(length);
  // A length under 8 would make the subtraction below wrap round to a huge count.
  if (length < 8 || length % 4 != 0) throw netmsg::EReadError(netmsg::kInvalidPropertyValue);
  auto picture = std::make_unique<TOperatorPicture>();
  picture->Width = static_cast<int32_t>(get());
  picture->Height = static_cast<int32_t>(get());
  const uint64_t count = (length - 8) / 4;
  // Negative sizes are refused before the casts, and the product is taken in 64 bits so it cannot
  // overflow. With 24 bytes the count is 4: 2 × 2 passes, 3 × 2 gives 6 and is refused.
  if (picture->Width < 0 || picture->Height < 0 ||
      static_cast<uint64_t>(picture->Width) * static_cast<uint64_t>(picture->Height) != count)
    throw netmsg::EReadError(netmsg::kInvalidPropertyValue);
  picture->Pixels.resize(count);
  for (auto& pixel : picture->Pixels) pixel = get();
  // Taken over only when every pixel has been read, so a failed read leaves the former picture.
  FPicture = std::move(picture);
  return true;
}

}  // namespace sites
