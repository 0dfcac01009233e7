#include "driver/frame_handler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "driver/account_registry.h"
#include "driver/channels.h"
#include "driver/driver_log.h"
#include "driver/nrx840.h"
#include "driver/event_reporting.h"
#include "driver/registration.h"
#include "halvion_network/frame_fields.h"
#include "netmsg/crypto_adapters.h"
#include "netmsg/le_bytes.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/room_stream.h"
#include "platform/clock.h"

namespace ipr {

uint64_t TFrameContext::Digest() const {
  if (!fDigestKnown) {
    fDigest = FrameDigest(Frame);
    fDigestKnown = true;
  }
  return fDigest;
}

namespace {

void LogResult(const char* name, int32_t result) {
  DriverLogFormat(kLogLevelError, "%s %08x", name, static_cast<uint32_t>(result));
}

const char* HandlerName(uint8_t command) {
  switch (command) {
    case kCommandLink: return "HandlePID0011LinkMessage";
    case kCommandReport:
    case kCommandVideoReport:
    case kCommandVideoReportAlt: return "HandlePID0011ReportMessage";
    case kCommandUpdate: return "HandlePID0011UpdateMessage";
    default: return "HandlePID0011RegistrationMessage";
  }
}

// Deciphers `body` in place with the current adapter; false when the adapter fails.
bool Decipher(TNRX840& r, netmsg::TNXMemoryStream& body, int32_t& result) {
  try {
    const bool wasEmpty = body.Empty();
    result = r.fCryptoAdapter->Decrypt(&body);
    if (result < 0) return false;
    // The CBC adapter answers 0 and leaves the data as it was when it cannot decipher it
    // (bad length or padding): that is a failure, not an empty plain text.
    if (r.fEncryptionType == 2 && result == 0 && !wasEmpty) {
      result = kFrameCheckFailed;
      return false;
    }
    return true;
  } catch (const std::exception&) {
    result = kFrameCheckFailed;
    return false;
  }
}

// Steps of the inner header shared by the four command handlers. On success `body` holds
// the plain body (cut to its plain length), `inner` the header and `account` the account
// found by MAC address and registration type (may be null for registration frames).
int32_t OpenInnerFrame(TNRX840& r, uint8_t command, TFrameContext& ctx,
                       std::span<const uint8_t> payload, TInnerHeader& inner,
                       netmsg::TNXMemoryStream& body, TNXIPRAccount*& account) {
  const char* name = HandlerName(command);
  if (payload.empty()) return kFrameTooShort;
  int32_t result = ReadInnerHeader(payload, inner);
  if (result < 0) {
    LogResult(name, result);
    return result;
  }
  if (!MarkerMatches(command, inner.Marker)) return kFrameMalformed;

  account = r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType);
  if (account != nullptr) account->PrefetchFrameFields();
  const bool registration = command == kCommandRegistration;
  if (!registration && account == nullptr) {
    if (command == kCommandReport || command == kCommandVideoReport ||
        command == kCommandVideoReportAlt)
      DriverLog(kLogLevelError, "HandlePID0011ReportMessage -Account not found");
    return command == kCommandUpdate ? E_HVNET_UPDATE_NO_ACCOUNT : kFrameTooShort;
  }

  // An unknown selector names no adapter: the frame is dropped and the current adapter
  // stays as it is.
  const uint8_t adapterType = SelectorToAdapterType(inner.Selector);
  if (adapterType == 0) {
    LogResult(name, kFrameMalformed);
    return kFrameMalformed;
  }
  if (registration) {
    netmsg::TNXMemoryStream key;
    GetPasswordKey(inner.Selector, r.fIPRPassword.Bytes(), key);
    ctx.Key = key.Bytes();
  } else {
    ctx.Account = account;
  }
  if (!SetCipher(r, adapterType,
                 registration ? std::span<const uint8_t>(ctx.Key) : std::span<const uint8_t>(account->fAccountKey)))
    return kFrameMalformed;

  // The enciphered body after the inner header (ReadInnerHeader had its 12 bytes).
  const std::span<const uint8_t> enciphered = payload.subspan(kInnerHeaderSize);
  body.SetSize(static_cast<int64_t>(enciphered.size()));
  body.SetPosition(0);
  if (!enciphered.empty()) std::memcpy(body.Memory(), enciphered.data(), enciphered.size());
  if (!Decipher(r, body, result)) {
    LogResult(name, result);
    return result < 0 ? result : kFrameCheckFailed;
  }

  // The plain length may not claim more than the deciphered bytes.
  if (inner.PlainLength > body.Size()) {
    LogResult(name, kFrameCheckFailed);
    return kFrameCheckFailed;
  }
  body.SetSize(inner.PlainLength);
  const uint16_t sum = ChecksumStream(body);
  if (sum != inner.Sum) {
    DriverLogFormat(kLogLevelError,
                    "Invalid checksum calculated: %02x - Calculated after decryption %02x",
                    inner.Sum, sum);
    return kFrameCheckFailed;
  }

  // A body shorter than its handler reads is refused (this also keeps an empty body with a
  // zero sum from passing as authentic).
  const int32_t minimum = MinimumBodyLength(command, inner.SubCommand, ctx.Version);
  if (minimum < 0) {
    LogResult(name, kFrameMalformed);
    return kFrameMalformed;
  }
  if (body.Size() < minimum) {
    LogResult(name, kFrameTooShort);
    return kFrameTooShort;
  }
  return 0;
}

struct TLastContact {
  TNXIPRAccount::TLastIPAddress Address;
  uint16_t Port = 0;
};

// Whether taking the frame's sender as the account's last contact (StoreLastContact) moves
// its address or port: a panel mostly sends from where it sent before, and then there is
// nothing to keep back and put again.
bool MovesLastContact(const TFrameContext& ctx, const TNXIPRAccount& account) {
  if (ctx.RegType != tartIP) return false;
  if (ctx.SenderPort != account.fLastIPPort) return true;
  return ctx.SenderIPAddress.size() >= 4 &&
         !(account.fLastIPAddress.size() == 4 &&
           std::equal(account.fLastIPAddress.begin(), account.fLastIPAddress.end(),
                      ctx.SenderIPAddress.begin()));
}

// Reads the echo of an authentic frame of `account` into `ctx` and keeps the newest echo
// within the window with the frames seen echoing it. Over IP only: SMS frames may arrive
// out of order, and a modem's number moves as it did.
void NoteEcho(const TNRX840& r, TNXIPRAccount& account, const std::vector<uint8_t>& plain,
              TFrameContext& ctx) {
  if (ctx.RegType != tartIP || account.fRegistrationType != tartIP) {
    ctx.NewFrame = true;
    return;
  }
  if (plain.size() < 4) return;
  ctx.Echo = static_cast<int32_t>(netmsg::DWordLEAt(plain, 0));
  ctx.EchoOlder = ctx.Echo < account.fNewestEcho;
  // The stamps count from the driver's start. A stamp this run has not issued yet is the
  // module's from before the receiver restarted: it proves nothing fresh, and taken as the
  // newest it would make the module's next frames, echoing this run's smaller stamps, look
  // recorded and their alarms be dropped.
  if (ctx.Echo > GetLatestTimeStamp(r)) return;
  if (!TimeStampAccepted(r, account, ctx.Echo) || ctx.EchoOlder) return;
  const uint64_t digest = ctx.Digest();
  auto& seen = account.fNewestEchoFrames;
  if (ctx.Echo > account.fNewestEcho) {
    account.fNewestEcho = ctx.Echo;
    seen.assign(1, digest);
    ctx.NewFrame = true;
  } else if (std::find(seen.begin(), seen.end(), digest) == seen.end() &&
             seen.size() < TNXIPRAccount::kNewestEchoFrames) {
    // Once that many frames echoed the same stamp, the next ones move nothing: a frame
    // forgotten could come back.
    seen.push_back(digest);
    ctx.NewFrame = true;
  }
}

int32_t HandleCommand(TNRX840& r, uint8_t command, TFrameContext& ctx, const TInnerHeader& inner,
                      const std::vector<uint8_t>& plain);

int32_t RouteFrame(TNRX840& r, uint8_t command, TFrameContext& ctx,
                   std::span<const uint8_t> payload) {
  TInnerHeader inner;
  netmsg::RoomStream room;  // the deciphered body in this thread's room, not a new block
  netmsg::TNXMemoryStream& body = room.get();
  TNXIPRAccount* account = nullptr;
  const int32_t opened = OpenInnerFrame(r, command, ctx, payload, inner, body, account);
  if (opened < 0) return opened;

  // The frame is authentic: only now may it move its account's last address, so that the
  // reply follows a panel whose NAT port changed but a forged frame moves nothing. A frame
  // recorded on the way and sent again is authentic too: the address moves only for a new
  // frame within the window that echoes no older stamp than the account gave before. Any
  // other frame is answered where it came from, and the account's address stays.
  // Registration frames are keyed with the receiver password, which every panel of the
  // installation knows: they move nothing of an account that exists (its address moves with
  // its first frame keyed with the new account key).
  const std::vector<uint8_t>& plain = body.Bytes();
  std::optional<TLastContact> kept;
  if (account != nullptr) {
    if (command != kCommandRegistration) NoteEcho(r, *account, plain, ctx);
    // Only a registration's handling may change the address itself (an account made
    // again); any other leaves it as StoreLastContact sets it.
    if (!ctx.NewFrame && (command == kCommandRegistration || MovesLastContact(ctx, *account)))
      kept = TLastContact{account->fLastIPAddress, account->fLastIPPort};
    StoreLastContact(ctx, *account);
  }
  const int32_t result = HandleCommand(r, command, ctx, inner, plain);
  if (kept && r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType) == account) {
    account->fLastIPAddress = std::move(kept->Address);
    account->fLastIPPort = kept->Port;
  }
  return result;
}

int32_t HandleCommand(TNRX840& r, uint8_t command, TFrameContext& ctx, const TInnerHeader& inner,
                      const std::vector<uint8_t>& plain) {
  switch (command) {
    case kCommandLink:
      return HandleLinkRequest(r, ctx, inner.Destination, plain);
    case kCommandRegistration:
      switch (inner.SubCommand) {
        case kSubTransactionIdRequest:
          return HandleRegistrationRequest(r, ctx, inner.Destination, plain);
        case kSubRegistrationInfo:
          return HandleRegistrationInfo(r, ctx, inner.Destination, plain);
        default:
          return HandleRegistrationComplete(r, ctx, inner.Destination, plain);
      }
    case kCommandReport:
      return HandleEventReporting(r, ctx, inner.Destination, plain);
    case kCommandVideoReport:
    case kCommandVideoReportAlt:
      return HandleEventReportingOQ50P(r, ctx, inner.Destination, plain);
    case kCommandUpdate:
      if (inner.SubCommand == kSubUpdateRequest)
        return HandleUpdateRequest(r, ctx, inner.Destination, plain);
      return HandleUpdateComplete(r, ctx, inner.Destination, plain);
    default:
      DriverLogFormat(kLogLevelInfo, "%s: command %u not handled", HandlerName(command), command);
      return HVNET_E_FAIL;
  }
}

// Handles the frame; `header` is set when its outer header was read (result 0 from
// ReadOuterHeader), which is then the frame's.
int32_t HandleFrame(TNRX840& r, const TArrivedFrame& frame, int32_t managerID,
                    const std::string& senderPhone, TOuterHeader& header, bool& headerRead) {
  std::lock_guard guard(r.CS);
  // The host's copies and notices of the frame's events (the new event, its statuses as it
  // and the heads before it go out) are listed under one hold of the host list's lock and
  // posted in one post when the frame is done, before the driver lock is released.
  const TNRX840::THostBatchScope hostBatch(r);

  headerRead = false;
  int32_t result = 0;
  if (frame.Checked) {
    ReadCheckedOuterHeader(frame.Data, header);
  } else {
    result = ReadOuterHeader(frame.Data, header);
    if (result < 0) {
      LogResult("HandlePID0011Message", result);
      return result;
    }
  }
  headerRead = true;

  TFrameContext ctx;
  ctx.ManagerID = managerID;
  ctx.Version = header.Version;
  ctx.MAC = header.MAC;
  if (THVNETChannel* channel = r.FindChannelHeld(managerID)) ctx.RegType = channel->GetChannelType();
  if (ctx.RegType == tartIP) {
    ctx.SenderIPAddress = frame.SenderIPAddress;
    ctx.SenderPort = frame.SenderPort;
  } else if (ctx.RegType == tartSMS) {
    ctx.SenderPhone = senderPhone;
  }

  // The payload without the outer header (bytes after the stated length are not part of
  // the frame).
  const std::span<const uint8_t> payload = frame.Data.subspan(kOuterHeaderSize, header.Length);
  ctx.Frame = frame.Data.first(kOuterHeaderSize + header.Length);
  if (frame.Checked) ctx.SetDigest(frame.Digest);

  switch (header.Command) {
    case kCommandLink:
    case kCommandReport:
    case kCommandUpdate:
    case kCommandRegistration:
    case kCommandVideoReport:
    case kCommandVideoReportAlt:
      result = RouteFrame(r, header.Command, ctx, payload);
      break;
    default:
      result = kFrameMalformed;
      break;
  }
  std::fill(ctx.Key.begin(), ctx.Key.end(), 0);
  return result;
}

}  // namespace

int32_t HandlePID0011Frame(TNRX840& r, const TArrivedFrame& frame, int32_t managerID,
                           const std::string& senderPhone) {
  TOuterHeader header;
  bool headerRead = false;
  return HandleFrame(r, frame, managerID, senderPhone, header, headerRead);
}

int32_t HandlePID0011Message(TNRX840& r, netmsg::TNXCustomMessage& msg, int32_t managerID,
                             const std::string& senderPhone) {
  auto* frame = dynamic_cast<netmsg::TNXPID0011_Message*>(&msg);
  if (frame == nullptr) return HVNET_E_FAIL;
  TOuterHeader header;
  bool headerRead = false;
  const int32_t result = HandleFrame(
      r, TArrivedFrame{frame->Data.Bytes(), frame->SenderIPAddress.Bytes(), frame->SenderPort},
      managerID, senderPhone, header, headerRead);
  if (headerRead) {
    // The message keeps the payload, as a reader of the frame's fields expects it.
    const std::vector<uint8_t>& data = frame->Data.Bytes();
    frame->Data.Assign(std::vector<uint8_t>(data.begin() + kOuterHeaderSize,
                                            data.begin() + kOuterHeaderSize + header.Length));
    frame->SenderVersion = header.Version;
  }
  return result;
}

int32_t HandleSMSFrame(TNRX840& r, netmsg::TNXCustomMessage& msg, int32_t managerID) {
  auto* sms = dynamic_cast<netmsg::TNXPID0011_SMSMessage*>(&msg);
  if (sms == nullptr) return HVNET_E_FAIL;
  const auto& text = sms->Data.Bytes();
  netmsg::TNXPID0011_Message frame;
  frame.Data.Assign(UnwrapSMSFrame(std::string_view(reinterpret_cast<const char*>(text.data()),
                                                    text.size())));
  return HandlePID0011Message(r, frame, managerID, sms->RemotePhoneNumber);
}

bool SetCipher(TNRX840& r, uint8_t adapterType, std::span<const uint8_t> key) {
  // Every frame sets its cipher, mostly of the type the last frame had: that adapter is
  // keyed again instead of made anew (an allocation, the published properties, a free).
  // Its whole state is its key, except the CBC adapter's, which also keeps an IV and keeps
  // its old key when a new one cannot be set: that one is always made anew.
  if (r.fCryptoAdapter && r.fEncryptionType == adapterType && adapterType != 2 &&
      r.fCryptoAdapter->EncryptionType == adapterType) {
    r.fCryptoAdapter->SetKey(key.data(), static_cast<int32_t>(key.size()));
    return true;
  }
  std::unique_ptr<netmsg::TNXCryptoAdapter> adapter = netmsg::CreateCryptoAdapter(adapterType);
  if (!adapter) return false;
  adapter->SetKey(key.data(), static_cast<int32_t>(key.size()));
  r.fCryptoAdapter = std::move(adapter);
  r.fEncryptionType = adapterType;
  return true;
}

int32_t GetLatestTimeStamp(const TNRX840& r) {
  const uint64_t now = platform::MonotonicMilliseconds();
  const int64_t elapsed =
      now >= r.fTimeStampOrigin ? static_cast<int64_t>((now - r.fTimeStampOrigin) / 1000) : 0;
  return static_cast<int32_t>(static_cast<uint32_t>(elapsed + r.fTimeStampShift.load()));
}

bool TimeStampAccepted(const TNRX840& r, const TNXIPRAccount& account) {
  return TimeStampAccepted(r, account, account.fLastTimeStamp);
}

bool TimeStampAccepted(const TNRX840& r, const TNXIPRAccount& account, int32_t echo) {
  if (account.fRegistrationType != tartIP) return true;
  const int64_t t = GetLatestTimeStamp(r);
  const int64_t e = echo;
  return e >= t - kTimeStampWindow && e <= t + kTimeStampWindow;
}

bool AnswerByTimeStamp(const TNRX840& r, const TNXIPRAccount& account, int32_t t,
                       const TStampAnswer& ack, const TStampAnswer& nak, TReply& reply) {
  const bool accepted = TimeStampAccepted(r, account);
  const TStampAnswer& answer = accepted ? ack : nak;
  reply.SubCommand = answer.SubCommand;
  reply.Result = answer.Result;
  DriverLogFormat(kLogLevelInfo, "ACCOUNT: %d; %s: ACCOUNT_TIME_STAMP = %d, PANEL_TIME_STAMP = %d",
                  account.fAccountId, answer.Name, t, account.fLastTimeStamp);
  return accepted;
}

int32_t PrepareIPRResponse(TNRX840& r, uint8_t command, const TReply& reply, uint8_t version,
                           TNXIPRAccount* account, int32_t managerID) {
  if (account == nullptr) return HVNET_E_FAIL;
  const uint8_t marker = ReplyMarker(command);
  if (marker == 0) return kFrameMalformed;
  THVNETChannel* channel = r.FindChannel(managerID);
  if (channel == nullptr) return HVNET_E_FAIL;

  // Read before anything is sent: a caller's reply may live in a room that a handling
  // reached from the send would write again.
  const int32_t result = reply.Result;
  TInnerHeader inner;
  inner.Marker = marker;
  inner.Version = version;
  inner.Source = account->fDestination;
  inner.Selector = inner.SelectorCopy = AdapterTypeToSelector(r.fEncryptionType);
  inner.SubCommand = reply.SubCommand;
  inner.Extra = reply.Extra;
  inner.PlainLength = static_cast<uint16_t>(reply.Body.size());
  inner.Sum = ChecksumBytes(reply.Body);

  // The body and the frame are written in this thread's rooms, not in new blocks.
  netmsg::RoomStream bodyRoom;
  netmsg::TNXMemoryStream& body = bodyRoom.get();
  body.Assign(reply.Body);
  // The CBC adapter pads by itself.
  if (r.fEncryptionType != 2) PadStream(body);
  int32_t enciphered;
  try {
    enciphered = r.fCryptoAdapter->Encrypt(&body);
  } catch (const std::exception&) {
    enciphered = HVNET_E_FAIL;
  }
  if (enciphered < 0) return enciphered;

  TMACAddress mac{};
  CopyStoredBytes(account->fMACAddress, mac.data(), mac.size());
  netmsg::RoomStream frameRoom;
  WriteFrame(version, command, mac, inner, body.Bytes(), frameRoom.get());
  const std::vector<uint8_t>& frame = frameRoom.get().Bytes();

  int32_t sent;
  if (channel->GetChannelType() == tartSMS) {
    netmsg::TNXPID0011_SMSMessage message;
    message.RemotePhoneNumber = account->fLastPhoneNumber;
    const std::string text = WrapSMSFrame(frame);
    message.Data.Assign(std::vector<uint8_t>(text.begin(), text.end()));
    sent = TNRX840::SendMessageToManager(managerID, &message);
  } else {
    // A new frame to a panel (TNXPID0011_Message) as its fields, without the message. It is
    // pushed without an answer wanted (PushFrame), so nobody reads its GUID: none is drawn
    // (a message made of it, if the library needs one, draws its own).
    hn_frame message = halvion_network::NewFrame(HN_FRAME_PANEL, /*withGuid=*/false);
    message.data = frame.data();
    message.data_size = static_cast<uint32_t>(frame.size());
    message.sender_ip_address = account->fLastIPAddress.data();
    message.sender_ip_address_size = static_cast<uint32_t>(account->fLastIPAddress.size());
    message.sender_port = account->fLastIPPort;
    sent = TNRX840::SendFrameToManager(managerID, message);
  }
  if (sent < 0) LogResult("PrepareIPRResponse", sent);
  return result;
}

TNXIPRAccount* FrameAccount(TNRX840& r, const TFrameContext& ctx) {
  return ctx.Account != nullptr ? ctx.Account : r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType);
}

void StoreLastContact(const TFrameContext& ctx, TNXIPRAccount& account) {
  if (ctx.RegType == tartIP) {
    if (ctx.SenderIPAddress.size() >= 4)
      account.fLastIPAddress.assign(ctx.SenderIPAddress.begin(), ctx.SenderIPAddress.begin() + 4);
    account.fLastIPPort = ctx.SenderPort;
  } else if (ctx.RegType == tartSMS) {
    account.fLastPhoneNumber = ctx.SenderPhone;
  }
}

}  // namespace ipr

// ---------------------------------------------------------------------------------------
// The driver's entries of reporting and SMS frames

int32_t TNRX840::HandlePID0011Message(netmsg::TNXCustomMessage& msg, int32_t managerID,
                                      const std::string& senderPhone) {
  fReportingFramesReceived.fetch_add(1, std::memory_order_relaxed);
  if (fReportingFrameObserver) fReportingFrameObserver(msg, managerID);
  return ipr::HandlePID0011Message(*this, msg, managerID, senderPhone);
}

int32_t TNRX840::HandlePID0011Frame(const ipr::TArrivedFrame& frame, int32_t managerID) {
  fReportingFramesReceived.fetch_add(1, std::memory_order_relaxed);
  return ipr::HandlePID0011Frame(*this, frame, managerID, std::string());
}

int32_t TNRX840::HandleSMSFrame(netmsg::TNXCustomMessage& msg, int32_t managerID) {
  return ipr::HandleSMSFrame(*this, msg, managerID);
}
