/*
 * Implements the central station's messages: which fields each class publishes, how a reply takes
 * over the fields of its request, how a login password is checked, and how panel-user
 * authentication messages are written and read. The property lists come first because the copying
 * rests on them: a reply's AssignData walks its own list and looks up each name in the request.
 * The password check works on a scratch copy of Data and leaves the message as it was. The
 * authentication messages add two byte streams behind the property records, and writing and
 * reading must keep the same order. Two tables turn result codes into names, and the registration
 * routine at the end lists the classes.
 */
#include "netmsg/pid002a_messages.h"

#include "foundation/ansi_text.h"
#include "netmsg/crypto_adapters.h"
#include "netmsg/family_support.h"
#include "netmsg/message_units.h"

#include <exception>

namespace netmsg {

// CopyPropsByName sees only what these lists publish. A field added to a request and its reply in
// the header must also be listed here under the same name for both, or the reply silently keeps
// its default value.
NX_DEFINE_CLASS(TNXPID002A_Message)
NX_DEFINE_CLASS(TNXPID002A_BaseMessage, NX_PROP(SessionID), NX_PROP(OperatorID),
                NX_PROP(AccountNo), NX_PROP(SubCommand))

// The login name and the password are texts of the central station (UTF-16 on the stream),
// held here as UTF-8.
NX_DEFINE_CLASS(TNXPID002A_LoginRequestMessage, NX_PROP_UTF8(OperatorLoginName),
                NX_PROP(Encrypted), NX_PROP(EncryptionType))
NX_DEFINE_CLASS(TNXPID002A_LoginRequestReplyMessage, NX_PROP_UTF8(OperatorPassword),
                NX_PROP(SessionTimeout), NX_PROP(OperatorID))
NX_DEFINE_CLASS(TNXPID002A_LogoutRequestMessage, NX_PROP(SessionID), NX_PROP(OperatorID))
NX_DEFINE_CLASS(TNXPID002A_LogoutRequestReplyMessage, NX_PROP(SessionID), NX_PROP(OperatorID))
NX_DEFINE_CLASS(TNXPID002A_ConnectRequestMessage)
NX_DEFINE_CLASS(TNXPID002A_ConnectRequestReplyMessage)
NX_DEFINE_CLASS(TNXPID002A_DisconnectRequestMessage)
NX_DEFINE_CLASS(TNXPID002A_DisconnectRequestReplyMessage)
NX_DEFINE_CLASS(TNXPID002A_AreaCommandRequestMessage, NX_PROP(AreaCommand))
NX_DEFINE_CLASS(TNXPID002A_AreaCommandRequestReplyMessage, NX_PROP(AreaCommand))
NX_DEFINE_CLASS(TNXPID002A_ZoneCommandRequestMessage, NX_PROP(ZoneCommand))
NX_DEFINE_CLASS(TNXPID002A_ZoneCommandRequestReplyMessage, NX_PROP(ZoneCommand))
NX_DEFINE_CLASS(TNXPID002A_PGMCommandRequestMessage, NX_PROP(DeviceID), NX_PROP(PGMCommand))
NX_DEFINE_CLASS(TNXPID002A_PGMCommandRequestReplyMessage, NX_PROP(DeviceID), NX_PROP(PGMCommand))
NX_DEFINE_CLASS(TNXPID002A_DoorCommandRequestMessage, NX_PROP(DoorCommand), NX_PROP(DoorTimer))
NX_DEFINE_CLASS(TNXPID002A_DoorCommandRequestReplyMessage, NX_PROP(DoorCommand),
                NX_PROP(DoorTimer))
NX_DEFINE_CLASS(TNXPID002A_LiveStreamingCommandRequestMessage, NX_PROP(ZoneNo), NX_PROP(DateTime))
NX_DEFINE_CLASS(TNXPID002A_LiveStreamingCommandRequestReplyMessage, NX_PROP(ZoneNo),
                NX_PROP(DateTime))
NX_DEFINE_CLASS(TNXPID002A_VideoFilesCommandRequestMessage, NX_PROP(ZoneNo), NX_PROP(DateTime))
NX_DEFINE_CLASS(TNXPID002A_VideoFilesCommandRequestReplyMessage, NX_PROP(ZoneNo),
                NX_PROP(DateTime))
NX_DEFINE_CLASS(TNXPID002A_ReadPanelInfoCommandRequestMessage, NX_PROP(RecordType))
NX_DEFINE_CLASS(TNXPID002A_ReadPanelInfoCommandRequestReplyMessage, NX_PROP(RecordType))
NX_DEFINE_CLASS(TNXPID002A_WritePanelInfoCommandRequestMessage, NX_PROP(RecordType))
NX_DEFINE_CLASS(TNXPID002A_WritePanelInfoCommandRequestReplyMessage, NX_PROP(RecordType))
NX_DEFINE_CLASS(TNXPID002A_PanelUserRequestMessage)
NX_DEFINE_CLASS(TNXPID002A_PanelUserRequestReplyMessage)
NX_DEFINE_CLASS(TNXPID002A_ReceiverOperatorRequestMessage)
NX_DEFINE_CLASS(TNXPID002A_ReceiverOperatorRequestReplyMessage)
NX_DEFINE_CLASS(TNXPID002A_ReceiverSettingsRequestMessage)
NX_DEFINE_CLASS(TNXPID002A_ReceiverSettingsRequestReplyMessage)
NX_DEFINE_CLASS(TNXPID002A_ReceiverProfileRequestMessage)
NX_DEFINE_CLASS(TNXPID002A_ReceiverProfileRequestReplyMessage)
NX_DEFINE_CLASS(TNXPID002A_ReceiverAccountRequestMessage)
NX_DEFINE_CLASS(TNXPID002A_ReceiverAccountRequestReplyMessage)
NX_DEFINE_CLASS(TNXPID002A_GenericRequestMessage, NX_PROP(Data1), NX_PROP(Data2), NX_PROP(Data3),
                NX_PROP(Data4))
NX_DEFINE_CLASS(TNXPID002A_GenericRequestReplyMessage, NX_PROP(Data1), NX_PROP(Data2),
                NX_PROP(Data3), NX_PROP(Data4))

NX_DEFINE_CLASS(TNXPID002A_UserAuthenticationBaseMessage, NX_PROP(ResultCode), NX_PROP(Command),
                NX_PROP(CommandResultCode), NX_PROP(TransactionID), NX_PROP(SourceID),
                NX_PROP(UserDataType), NX_PROP(UserDataLength), NX_PROP(UserNumber),
                NX_PROP(UserOptions), NX_PROP(AreaAllowedStart), NX_PROP(AreaAllowedMaskLength))
NX_DEFINE_CLASS(TNXPID002A_UserAuthenticationLogin)
NX_DEFINE_CLASS(TNXPID002A_UserAuthenticationLogout)

namespace {

// Copies the properties that `level` declares from the same-named properties of `source`,
// a message of another class (a request and its reply publish the same names).
void CopyPropsByName(TPersistent& target, const TClassInfo& level, const TPersistent& source) {
  // Only the properties declared by `level` itself are visited. Those of its base classes, such as
  // SessionID and AccountNo of TNXPID002A_BaseMessage, are left to the inherited AssignData that
  // the callers run first.
  for (const TPropInfo& p : level.OwnProps()) {
    const TPropInfo* s = source.ClassInfo().FindProp(p.Name);
    // A name that the source lacks, or publishes with another kind, leaves the target's value
    // alone instead of raising.
    if (s == nullptr || s->Kind != p.Kind || p.ReadOnly) continue;
    switch (p.Kind) {
      case TPropKind::Float:
        if (p.SetFloat && s->GetFloat) p.SetFloat(target, s->GetFloat(source));
        break;
      case TPropKind::String:
        // Text is copied only between properties of the same width. A wide and an 8-bit property
        // of one name are skipped, since nothing here converts between the two.
        if (p.Wide && s->Wide && p.SetWide && s->GetWide)
          p.SetWide(target, s->GetWide(source));
        else if (!p.Wide && !s->Wide && p.SetAnsi && s->GetAnsi)
          p.SetAnsi(target, s->GetAnsi(source));
        break;
      // Owned objects are not copied by name; a class that has them must copy them in its own
      // AssignData.
      case TPropKind::Object:
      case TPropKind::Collection:
        break;
      // The remaining kinds go through the ordinal accessors. A kind without them is skipped.
      default:
        if (p.SetOrd && s->GetOrd) p.SetOrd(target, s->GetOrd(source));
        break;
    }
  }
}

// Blanks (and control characters) at both ends do not count.
std::string TrimBlanks(const std::string& text) {
  // The kept text is the half-open range [first, last): for " ab " it ends as 1 to 3, giving "ab".
  // Text of blanks alone makes the two meet and gives an empty string. The unsigned casts matter:
  // where char is signed, UTF-8 bytes from 0x80 up would be negative and be cut off as blanks.
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

// StaticClassInfo() names the reply class itself, so just the properties added at that level are
// copied. RequestClass is the alias that NX_PID002A_REPLY_OF sets in the class; for a source of
// another type only the inherited copy runs.
#define NX_PID002A_DEFINE_REPLY_COPY(Reply)                                      \
  void Reply::AssignData(const TPersistent& source) {                            \
    inherited::AssignData(source);                                               \
    if (source.Is<RequestClass>()) CopyPropsByName(*this, StaticClassInfo(), source); \
  }

// This list must match the classes that use NX_PID002A_REPLY_OF in the header: that macro declares
// AssignData, and a class missing here would have no definition to link. Replies that add no
// property to the base message need no entry.
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_LogoutRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_AreaCommandRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_ZoneCommandRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_PGMCommandRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_DoorCommandRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_LiveStreamingCommandRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_VideoFilesCommandRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_ReadPanelInfoCommandRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_WritePanelInfoCommandRequestReplyMessage)
NX_PID002A_DEFINE_REPLY_COPY(TNXPID002A_GenericRequestReplyMessage)

#undef NX_PID002A_DEFINE_REPLY_COPY

void TNXPID002A_WritePanelInfoCommandRequestMessage::AssignData(const TPersistent& source) {
  inherited::AssignData(source);
  // RecordType is the only property this class adds, so it is the one value taken from the reply
  // here.
  if (source.Is<TNXPID002A_WritePanelInfoCommandRequestReplyMessage>())
    CopyPropsByName(*this, StaticClassInfo(), source);
}

// The steps are: refuse empty input, decipher a copy of Data if needed, read the length, then
// compare the text behind it. Each step that cannot go on answers false, so a caller can't tell a
// wrong password from malformed data.
bool TNXPID002A_LoginRequestMessage::IsValidPassword(const std::string& OperatorPassword) const {
  try {
    if (Data.Empty()) return false;
    const std::string given = TrimBlanks(OperatorPassword);
    // A password of blanks alone is refused before any deciphering, so it can't match a stored
    // text that is also blank.
    if (given.empty()) return false;
    TNXMemoryStream work;
    // Decrypt changes the stream it is given. The copy keeps Data as received, so the same request
    // can be checked again.
    work.CopyBytesFrom(Data);
    if (Encrypted) {
      std::unique_ptr<TNXCryptoAdapter> adapter = CreateCryptoAdapter(EncryptionType);
      // No adapter for this EncryptionType means the proof can't be read, so the login is refused
      // rather than compared undeciphered.
      if (!adapter) return false;
      // The key is the password as it stands, blanks included, in the 8-bit code page.
      adapter->SetKey(foundation::ToAnsi(OperatorPassword).str());
      if (adapter->Decrypt(&work) < 0) return false;
    }
    // BytesLeft and the reads count from the current position, which the copying and deciphering
    // may have moved.
    work.SetPosition(0);
    if (work.BytesLeft() < 4) return false;
    // Read as signed, a length with its top bit set turns negative, for example 0xFFFFFFFF becomes
    // -1, and the next test refuses it.
    const auto length = static_cast<int32_t>(work.ReadDWord());
    // A wrong key usually yields a random length. This bound must come before the string is
    // allocated and guarantees that the read below is complete. Bytes behind the text are allowed,
    // as block padding needs: a 6-byte password uses 4 + 6 = 10 bytes of a 16-byte block.
    if (length <= 0 || static_cast<int64_t>(length) > work.BytesLeft()) return false;
    std::string stored(static_cast<size_t>(length), '\0');
    work.Read(stored.data(), length);
    return TrimBlanks(stored) == given;
  } catch (const std::exception&) {
    // Exceptions raised by the adapter, the conversion or the stream count as a failed check.
    return false;
  }
}

// ---- Panel-user authentication ------------------------------------------------------------

namespace {

constexpr size_t kLengthByteMax = 255;

// The limit itself passes: 255 bytes fit, 256 do not. Without the check a stream of 300 bytes
// would be announced as 44.
void CheckFitsLengthByte(const char* name, const TNXMemoryStream& stream) {
  if (static_cast<uint64_t>(stream.Size()) > kLengthByteMax)
    throw EPackError(std::string(name) + " holds more than 255 bytes", E_HN_PACK_FAIL);
}

}  // namespace

// The two streams are not in the property list, so the inherited copy can't carry them. A source
// of another class leaves them unchanged.
void TNXPID002A_UserAuthenticationBaseMessage::AssignData(const TPersistent& source) {
  inherited::AssignData(source);
  if (source.Is<TNXPID002A_UserAuthenticationBaseMessage>()) {
    const auto& s = static_cast<const TNXPID002A_UserAuthenticationBaseMessage&>(source);
    UserData.CopyBytesFrom(s.UserData);
    AreaAllowedMask.CopyBytesFrom(s.AreaAllowedMask);
  }
}

void TNXPID002A_UserAuthenticationBaseMessage::Write_Data(TNXWriter& writer) {
  // Each length travels in one byte: a longer stream would reach the peer announced by its
  // low 8 bits with all its bytes behind it.
  CheckFitsLengthByte("UserData", UserData);
  // Both checks stand before the first assignment, so a refused message keeps its length fields
  // and this method has written nothing.
  CheckFitsLengthByte("AreaAllowedMask", AreaAllowedMask);
  // The records announce the lengths of the streams that follow them, not older values.
  UserDataLength = static_cast<uint8_t>(UserData.Size());
  // The checks above make both casts lossless.
  AreaAllowedMaskLength = static_cast<uint8_t>(AreaAllowedMask.Size());
  inherited::Write_Data(writer);
  // Read_Data takes the streams in this order; swapping them here alone would exchange user data
  // and area mask at the receiving end.
  WriteSizedStream(writer, UserData);
  WriteSizedStream(writer, AreaAllowedMask);
}

void TNXPID002A_UserAuthenticationBaseMessage::Read_Data(TNXReader& reader) {
  inherited::Read_Data(reader);
  ReadSizedStream(reader, UserData);
  ReadSizedStream(reader, AreaAllowedMask);
  // The test runs after both streams are filled, so an object whose reading raised here already
  // holds the refused content and must not be used as a valid message.
  if (static_cast<uint64_t>(UserData.Size()) > kLengthByteMax ||
      static_cast<uint64_t>(AreaAllowedMask.Size()) > kLengthByteMax)
    throw EReadError(kInvalidPropertyValue);
  // The real sizes replace the lengths read from the property records: a record that says 10
  // before a stream of 4 bytes ends as 4.
  UserDataLength = static_cast<uint8_t>(UserData.Size());
  AreaAllowedMaskLength = static_cast<uint8_t>(AreaAllowedMask.Size());
}

// ---- Result codes ---------------------------------------------------------------------------

std::string PID002AErrorString(HRESULT value) {
  // Four of these values, 00, 01, 02 and 10 at the end of the code, are also constants in the
  // header; a changed number must be changed in both places.
  static constexpr TResultCodeName kNames[] = {
      {0x82002A00, "E_PID002A_RESULT_FAILURE"},
      {0x82002A01, "E_PID002A_INVALID_COMMAND"},
      {0x82002A02, "E_PID0001_INVALID_SESSION"},
      {0x82002A03, "E_PID002A_INVALID_LOGIN_OPERATOR_NAME"},
      {0x82002A04, "E_PID002A_INVALID_LOGIN_OPERATOR_NAME_LENGTH"},
      {0x82002A05, "E_PID002A_INVALID_LOGIN_OPERATOR_PASSWORD"},
      {0x82002A06, "E_PID002A_INVALID_OPERATOR_RIGHTS"},
      {0x82002A07, "E_PID002A_INVALID_OPERATOR_DISABLED"},
      {0x82002A08, "E_PID002A_ALREADY_CONNECTED"},
      {0x82002A09, "E_PID002A_FAILED_TO_CREATE_KEY"},
      {0x82002A0A, "E_PID002A_INVALID_OPERATOR_ID"},
      {0x82002A0B, "E_PID002A_FAILED_TO_CRYPT_PACKET"},
      {0x82002A0C, "E_PID002A_INVALID_ACCOUNT_NO"},
      {0x82002A0D, "E_PID002A_INVALID_ACCOUNT_CONTROL_DISABLED"},
      {0x82002A0E, "E_PID002A_INVALID_ACCOUNT_NOT_CONNECTED"},
      {0x82002A0F, "E_PID002A_INVALID_COMMAND_NOT_SUPPORTED"},
      {0x82002A10, "E_PID002A_SESSION_TIMEOUT"},
      {0x82002A11, "E_PID002A_INVALID_DATETIME_FORMAT"},
  };
  return NameFromTable(kNames, value);
}

std::string PID002AUserAuthenticationErrorString(HRESULT value) {
  // These codes have a range of their own, and the authentication messages look up only this
  // table; a code of the table above is not searched for here.
  static constexpr TResultCodeName kNames[] = {
      {0x82022B00, "E_PID002A_USER_AUTHENTICATION_GENERAL_FAILURE"},
      {0x82022B01, "E_PID002A_USER_AUTHENTICATION_INVALID_COMMAND"},
      {0x82022B02, "E_PID002A_USER_AUTHENTICATION_INVALID_LENGTH"},
  };
  return NameFromTable(kNames, value);
}

// ---- Registration ---------------------------------------------------------------------------

void RegisterPID002AUnit() {
  // Protocol 002A is not among the numbers that ResultCodeErrorString dispatches: the names
  // answer through the classes' ErrorString only.
  RegisterClasses<
      TNXPID002A_Message, TNXPID002A_LoginRequestMessage, TNXPID002A_LoginRequestReplyMessage,
      TNXPID002A_LogoutRequestMessage, TNXPID002A_LogoutRequestReplyMessage,
      TNXPID002A_ConnectRequestMessage, TNXPID002A_ConnectRequestReplyMessage,
      TNXPID002A_DisconnectRequestMessage, TNXPID002A_DisconnectRequestReplyMessage,
      TNXPID002A_AreaCommandRequestMessage, TNXPID002A_AreaCommandRequestReplyMessage,
      TNXPID002A_ZoneCommandRequestMessage, TNXPID002A_ZoneCommandRequestReplyMessage,
      TNXPID002A_PGMCommandRequestMessage, TNXPID002A_PGMCommandRequestReplyMessage,
      TNXPID002A_DoorCommandRequestMessage, TNXPID002A_DoorCommandRequestReplyMessage,
      TNXPID002A_LiveStreamingCommandRequestMessage,
      TNXPID002A_LiveStreamingCommandRequestReplyMessage,
      TNXPID002A_VideoFilesCommandRequestMessage, TNXPID002A_VideoFilesCommandRequestReplyMessage,
      TNXPID002A_ReadPanelInfoCommandRequestMessage,
      TNXPID002A_ReadPanelInfoCommandRequestReplyMessage,
      TNXPID002A_WritePanelInfoCommandRequestMessage,
      TNXPID002A_WritePanelInfoCommandRequestReplyMessage, TNXPID002A_PanelUserRequestMessage,
      TNXPID002A_PanelUserRequestReplyMessage, TNXPID002A_ReceiverOperatorRequestMessage,
      TNXPID002A_ReceiverOperatorRequestReplyMessage, TNXPID002A_ReceiverSettingsRequestMessage,
      TNXPID002A_ReceiverSettingsRequestReplyMessage, TNXPID002A_ReceiverProfileRequestMessage,
      TNXPID002A_ReceiverProfileRequestReplyMessage, TNXPID002A_ReceiverAccountRequestMessage,
      TNXPID002A_ReceiverAccountRequestReplyMessage, TNXPID002A_GenericRequestMessage,
      TNXPID002A_GenericRequestReplyMessage>();
  // These classes descend from TNXStreamMessage directly, so the cleared FlowOptions and the zero
  // RetryCountMax set by the constructor of TNXPID002A_Message do not reach them.
  RegisterClasses<TNXPID002A_UserAuthenticationBaseMessage, TNXPID002A_UserAuthenticationLogin,
                  TNXPID002A_UserAuthenticationLogout>();
}

}  // namespace netmsg
