// The users of the Solvanta panel: record type 3, record n for user n (list item n - 1; the
// system master is user 1) and the user report codes of its group 3; the users' extra names
// and the user remote controls in pseudo records. Codes, login names, passwords and card
// numbers are secrets: nothing here logs them or puts them into an error text.
#include <algorithm>
#include <cctype>
#include <optional>
#include <type_traits>

#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"
#include "panel/families/solvanta/list_prefetch.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/report_codes.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/user_cards.h"
#include "panel/options/record_items.h"

namespace panel {

namespace {

using RU = TSolvanta_User;
using SM = TSolvanta_SystemMaster;
using URC = TUserReportCode;

// The list item a user's fill reads into (or the list write writes), noted once (TNoteUser)
// for the dozen field loads or writers that each ask the user list for it (its item and two
// casts each time), with its class as a regular user or the system master, which each of
// them asks again.
struct TNotedUser {
  const foundation::THalvionObjectList* List = nullptr;
  uint32_t Index = 0;
  TPanelUser* Item = nullptr;
  // Item as a model object (what the casts are asked with), and its two casts.
  const foundation::THalvionObject* Object = nullptr;
  TSolvanta_User* Regular = nullptr;
  TSolvanta_SystemMaster* Master = nullptr;
  // A list fill's note (nothing else writes the user's flags group while it lives): the byte
  // of the flags group its read for the used bit gave, which the active bit's load takes
  // instead of a second read.
  bool Fill = false;
  bool HasFlags = false;
  uint8_t Flags = 0;
};
thread_local TNotedUser tNotedUser;

// RecordItem<TPanelUser>, the noted user's item taken as noted.
TPanelUser* UserItem(const foundation::THalvionObjectList* List, uint32_t RecordNo, uint32_t FirstRecordNo = 1) {
  const TNotedUser& noted = tNotedUser;
  if (noted.Item && List == noted.List && RecordNo >= FirstRecordNo &&
      uint64_t{RecordNo} - FirstRecordNo == noted.Index)
    return noted.Item;
  return RecordItem<TPanelUser>(List, RecordNo, FirstRecordNo);
}

// While it lives, item Index of List (the item RecordItem gives now) is the noted user; the
// note before it comes back at its end. Neither a user's fill nor its write adds or removes
// list items.
class TNoteUser {
 public:
  TNoteUser(const foundation::THalvionObjectList* List, uint32_t Index, bool Fill = false) : FOuter(tNotedUser) {
    TPanelUser* item = RecordItem<TPanelUser>(List, Index, 0);
    // As AsRegular and AsMaster below answer: no class is both.
    RU* regular = AsItem<RU>(item);
    SM* master = item && !regular ? AsItem<SM>(item) : nullptr;
    tNotedUser = {List, Index, item, item, regular, master, Fill};
  }
  // Whether item Index of List is noted now.
  static bool Noted(const foundation::THalvionObjectList* List, uint32_t Index) {
    const TNotedUser& noted = tNotedUser;
    return noted.Item && noted.List == List && noted.Index == Index;
  }
  ~TNoteUser() { tNotedUser = FOuter; }
  TNoteUser(const TNoteUser&) = delete;
  TNoteUser& operator=(const TNoteUser&) = delete;

 private:
  TNotedUser FOuter;
};

constexpr uint32_t kUsersRecordType = 3;
constexpr uint32_t kUCodeGroup = 0;
constexpr uint32_t kUCodeLength = 3;
constexpr uint32_t kUPatternGroup = 2;
constexpr uint32_t kUSelectionGroup = 4;
constexpr uint32_t kUCardAGroup = 5;
constexpr uint32_t kUCardBGroup = 6;
constexpr uint32_t kUCardLength = 4;
constexpr uint32_t kULoginGroup = 7;
constexpr uint32_t kUPasswordGroup = 8;
constexpr uint32_t kULoginLength = 32;
constexpr uint32_t kULabelGroup = 9;
constexpr uint32_t kULabelLength = 32;
constexpr uint32_t kUFlagsGroup = 10;
constexpr uint32_t kUAccessRightsGroup = 11;
constexpr uint32_t kUOptionsGroup = 12;
constexpr uint32_t kUPCRightsGroup = 13;
constexpr uint32_t kUFirstNameGroup = 14;
constexpr uint32_t kULastNameGroup = 15;
constexpr uint32_t kUNameLength = 16;
constexpr size_t kUCodeDigits = 6;
// A keyed digit 0 is stored as 10; 0 is no digit.
constexpr uint8_t kUDigitZero = 10;

// The loaders a user's fill runs (FillUser and what it calls) and the writers of the list
// write (SetUserList and what it calls) are marked [[gnu::hot]]: the compiler places them side
// by side, so that a loop over thousands of users runs from a compact stretch of code rather
// than from lines spread over the file that evict one another from the instruction cache at
// every user.

// The user classes of the panel's list. No class is both a regular user and the system
// master, so a proved regular user needs no second cast. The noted user's classes are
// taken as noted.
RU* AsRegular(foundation::THalvionObject* User) {
  const TNotedUser& noted = tNotedUser;
  if (User && User == noted.Object) return noted.Regular;
  return AsItem<RU>(User);
}
SM* AsMaster(foundation::THalvionObject* User) {
  const TNotedUser& noted = tNotedUser;
  if (User && User == noted.Object) return noted.Master;
  return !User || AsRegular(User) ? nullptr : AsItem<SM>(User);
}

// Calls F with the record-based user behind User (either class); false for any other.
template <class F>
bool WithUser(TPanelUser* User, F&& Fn) {
  if (auto* regular = AsRegular(User)) {
    Fn(*regular);
    return true;
  }
  if (auto* master = AsMaster(User)) {
    Fn(*master);
    return true;
  }
  return false;
}

// Text bytes (one character per byte) to the items' texts and back.
std::u16string WideOfBytes(const std::string& Bytes) {
  std::u16string text;
  text.reserve(Bytes.size());
  for (char c : Bytes) text += static_cast<char16_t>(static_cast<uint8_t>(c));
  return text;
}

// Whether a text holds surrogates: the writers taking UTF-8 store a text after its round trip
// through UTF-8, which changes only unpaired surrogates (each to U+FFFD); the list write,
// which holds the texts wide, spares itself the two conversions for any other text.
bool HasSurrogates(const std::u16string& Text) {
  return std::any_of(Text.begin(), Text.end(), [](char16_t c) { return c >= 0xD800 && c < 0xE000; });
}

std::string TrailingTrimmed(std::string Text) {
  while (!Text.empty() && static_cast<uint8_t>(Text.back()) <= 32) Text.pop_back();
  return Text;
}

// ---- Keyed digits of the code group -------------------------------------------------------------

uint8_t CodeValue(std::span<const uint8_t> DA, size_t Digit) {
  const size_t byte = Digit / 2;
  if (byte >= DA.size()) return 0;
  return Digit % 2 == 0 ? static_cast<uint8_t>(DA[byte] >> 4) : static_cast<uint8_t>(DA[byte] & 0x0F);
}

// The six values as text: 10 gives "0", another value its decimal text; a 0 ends the text
// (StopAtNoDigit) or is passed over.
[[gnu::hot]] std::string CodeText(std::span<const uint8_t> DA, bool StopAtNoDigit) {
  std::string text;
  for (size_t digit = 0; digit < kUCodeDigits; ++digit) {
    const uint8_t value = CodeValue(DA, digit);
    if (value == 0) {
      if (StopAtNoDigit) break;
      continue;
    }
    text += value == kUDigitZero ? std::string("0") : std::to_string(value);
  }
  return text;
}

bool AllDigits(const std::string& Text) {
  return std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The code into the user: the panel's code length first, then the text. A text the item
// refuses (more than six characters, from values above 10 in a foreign record) leaves the
// code as it was.
[[gnu::hot]] void TakeCode(TPanelUser& User, TUserCodeLength Length, const std::string& Text) {
  User.SetUserCodeLength(Length);
  try {
    User.SetUserCode(Text);
  } catch (const foundation::EConvertError&) {
  }
}

// ---- Card and remote slots ----------------------------------------------------------------------

// A slot text as a number: empty or not all decimal digits counts 0; a number too large for
// the record stays too large.
[[gnu::hot]] uint32_t SlotNumber(const std::string& Text) {
  // One pass: the digits checked as the number is made (a list write reads two or three a
  // user).
  uint64_t value = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return 0;
    if (value <= 0xFFFFFFFFu) value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

std::string Padded(uint32_t Value, int Width) { return foundation::IntToStrZeroPadded(static_cast<int32_t>(Value), Width); }

// A slot's number as its text shows it: Width decimal digits, zeros first, into Into. Value is
// a byte or word of the record, below ten to the Width (a byte in three digits, a word in five
// or six), so this is Padded's text; a fill makes two or three for every user.
template <size_t Width>
void PutDigits(char* Into, uint32_t Value) {
  for (size_t i = Width; i-- > 0; Value /= 10) Into[i] = static_cast<char>('0' + Value % 10);
}

uint32_t WordAt(std::span<const uint8_t> DA, size_t Offset) {
  return DA.size() > Offset + 1 ? uint32_t{DA[Offset]} << 8 | DA[Offset + 1] : 0;
}

void PutWord(TDynArray& DA, size_t Offset, uint32_t Value) {
  DA[Offset] = static_cast<uint8_t>(Value >> 8);
  DA[Offset + 1] = static_cast<uint8_t>(Value);
}

}  // namespace

// ---- Code ---------------------------------------------------------------------------------------

[[gnu::hot]] void TSolvanta::SetUserCode(int32_t Index, const std::string& Code) {
  TPanelUser* user = Index > 0 ? UserItem(FUserList.get(), static_cast<uint32_t>(Index)) : nullptr;
  if (!user) return;
  // Only no code or one to six keyed digits: letters would reach the panel as digit values
  // 10 to 15, a code nobody typed.
  std::string text = TrailingTrimmed(Code);
  if (text.size() > kUCodeDigits || !AllDigits(text)) return;
  text.resize(kUCodeDigits, '\0');
  auto value = [&](size_t i) -> uint8_t {
    if (text[i] == '\0') return 0;
    return text[i] == '0' ? kUDigitZero : static_cast<uint8_t>(text[i] - '0');
  };
  auto pair = [&](size_t i) { return static_cast<uint8_t>(value(i) << 4 | value(i + 1)); };
  // A four-digit panel repeats the first two digits in the last byte.
  const uint8_t code[kUCodeLength] = {pair(0), pair(2), UserCodeLength() == ucl4Digits ? pair(0) : pair(4)};
  RecordAccess().Compose(kUsersRecordType, static_cast<uint32_t>(Index), kUCodeGroup,
                         [&](TDynArray& DA) { DA.assign(std::begin(code), std::end(code)); });
  TakeCode(*user, UserCodeLength(), CodeText(code, true));
}

[[gnu::hot]] void TSolvanta::LoadUserCode(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  TPanelUser* item = UserItem(FUserList.get(), Index, 0);
  TPanelUser* into = IsDefault ? Target : item;
  if (!item || !into) return;
  TGroupRead da;
  if (!RecordAccess().Read(kUsersRecordType, item->UserNo(), kUCodeGroup, kUCodeLength, IsDefault, da)) return;
  TakeCode(*into, UserCodeLength(), CodeText(da.Bytes, false));
}

// ---- Flags and options --------------------------------------------------------------------------

namespace {

// The bits of Mask of a one-byte group into Record from Values, the other bits as read: one
// read and one write for all of them.
[[gnu::hot]] void PutBits(const TRecordAccess& Access, uint32_t Record, uint32_t Group, uint8_t Mask, uint8_t Values) {
  Access.Rewrite(kUsersRecordType, Record, Group, 1,
                 [&](TDynArray& DA) { DA[0] = static_cast<uint8_t>((DA[0] & ~Mask) | (Values & Mask)); });
}

// A one-byte group holding Value alone.
[[gnu::hot]] void PutByte(const TRecordAccess& Access, uint32_t Record, uint32_t Group, uint8_t Value) {
  Access.Compose(kUsersRecordType, Record, Group, [&](TDynArray& DA) { DA.assign(1, Value); });
}

// Bit Bit of a one-byte group into Record, the other bits as read.
[[gnu::hot]] void PutBit(const TRecordAccess& Access, uint32_t Record, uint32_t Group, unsigned Bit, bool Value) {
  const auto mask = static_cast<uint8_t>(1u << Bit);
  PutBits(Access, Record, Group, mask, Value ? mask : 0);
}

}  // namespace

namespace {

using TFlagSetter = void (foundation::TCustomHalvionObject::*)(bool);
using TFlagGetter = bool (foundation::TCustomHalvionObject::*)() const;

// Bit Bit of the flags group of list item Index into that user (IsDefault: into Target); the
// system master's list item always takes true.
[[gnu::hot]] void LoadFlag(const TRecordAccess& Access, const TUserlist* Users, uint32_t Index, bool IsDefault,
              TPanelUser* Target, unsigned Bit, TFlagGetter Get, TFlagSetter Take) {
  TPanelUser* item = UserItem(Users, Index, 0);
  if (!item) return;
  if (AsMaster(item)) {
    (item->*Take)(true);
    return;
  }
  TPanelUser* into = IsDefault ? Target : item;
  if (!AsRegular(into)) return;
  // A fill's note of this user: the flags byte once for both bits.
  TNotedUser& noted = tNotedUser;
  const bool fillNote = !IsDefault && noted.Fill && item == noted.Item && Users == noted.List;
  uint8_t flags;
  // Kept only while the item stays unchanged: a setter that changes it runs its handlers,
  // which might write the group.
  if (fillNote && noted.HasFlags && !into->Changed()) {
    flags = noted.Flags;
  } else {
    TGroupRead da;
    if (!Access.Read(kUsersRecordType, item->UserNo(), kUFlagsGroup, 1, IsDefault, da)) return;
    flags = da[0];
    if (fillNote && !into->Changed() && ((flags >> Bit & 1u) != 0) == (into->*Get)()) {
      noted.Flags = flags;
      noted.HasFlags = true;
    }
  }
  (into->*Take)((flags >> Bit & 1u) != 0);
}

// The list item of RecordNo takes a flag: a regular user Value, the system master true. The
// value taken; nothing for a number outside the list or another class.
[[gnu::hot]] std::optional<bool> TakeFlag(const TUserlist* Users, uint32_t RecordNo, bool Value, TFlagSetter Take) {
  TPanelUser* user = UserItem(Users, RecordNo);
  if (AsMaster(user)) Value = true;
  else if (!AsRegular(user)) return std::nullopt;
  (user->*Take)(Value);
  return Value;
}

// A regular user takes Value, the system master true; the bit follows.
void StoreFlag(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo, unsigned Bit, bool Value,
               TFlagSetter Take) {
  if (const std::optional<bool> taken = TakeFlag(Users, RecordNo, Value, Take))
    PutBit(Access, RecordNo, kUFlagsGroup, Bit, *taken);
}

// The used flag into the list item and both the used and the active bit (bits 0 and 1) into
// the flags group with one read and one write: the group the used and then the active
// writer leave. The list item takes the active flag from TakeFlag, where the active writer
// took it.
[[gnu::hot]] void StoreUsedAndActive(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo, bool Used,
                        bool Active) {
  TPanelUser* user = UserItem(Users, RecordNo);
  // The system master takes true for both.
  if (AsMaster(user)) Used = Active = true;
  else if (!AsRegular(user)) return;
  user->SetUsed(Used);
  PutBits(Access, RecordNo, kUFlagsGroup, 0x03, static_cast<uint8_t>((Used ? 0x01 : 0) | (Active ? 0x02 : 0)));
}

}  // namespace

[[gnu::hot]] void TSolvanta::LoadUserUsed(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  LoadFlag(RecordAccess(), FUserList.get(), Index, IsDefault, Target, 0, &foundation::TCustomHalvionObject::Used,
           &foundation::TCustomHalvionObject::SetUsed);
}

[[gnu::hot]] void TSolvanta::LoadUserActive(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  LoadFlag(RecordAccess(), FUserList.get(), Index, IsDefault, Target, 1, &foundation::TCustomHalvionObject::Active,
           &foundation::TCustomHalvionObject::SetActive);
}

void TSolvanta::SetUserUsed(uint32_t RecordNo, bool Value) {
  StoreFlag(RecordAccess(), FUserList.get(), RecordNo, 0, Value, &foundation::TCustomHalvionObject::SetUsed);
}

void TSolvanta::SetUserActive(uint32_t RecordNo, bool Value) {
  StoreFlag(RecordAccess(), FUserList.get(), RecordNo, 1, Value, &foundation::TCustomHalvionObject::SetActive);
}

[[gnu::hot]] void TSolvanta::LoadUserAccessRights(uint32_t UserNo, bool IsDefault, TPanelUser* Target) {
  TPanelUser* item = UserItem(FUserList.get(), UserNo);
  TPanelUser* into = IsDefault ? Target : item;
  TGroupRead da;
  if (!item || !into || !RecordAccess().Read(kUsersRecordType, UserNo, kUAccessRightsGroup, 1, IsDefault, da))
    return;
  WithUser(into, [&](auto& U) { U.SetAccessRights_RecordIndx(da[0]); });
}

[[gnu::hot]] void TSolvanta::SetUserAccessRights(uint32_t UserNo, uint32_t Value) {
  auto* user = AsRegular(UserItem(FUserList.get(), UserNo));
  if (!user) return;
  user->SetAccessRights_RecordIndx(Value);
  PutByte(RecordAccess(), UserNo, kUAccessRightsGroup, static_cast<uint8_t>(Value));
}

[[gnu::hot]] void TSolvanta::LoadUserExtendedDelay(uint32_t UserNo, bool IsDefault, TPanelUser* Target) {
  TPanelUser* item = UserItem(FUserList.get(), UserNo);
  TPanelUser* into = IsDefault ? Target : item;
  TGroupRead da;
  if (!item || !into || !RecordAccess().Read(kUsersRecordType, UserNo, kUOptionsGroup, 1, IsDefault, da)) return;
  if (auto* regular = AsRegular(into)) {
    regular->SetExtendedDelay((da[0] & 0x01) != 0);
    regular->SetUserPCAccess((da[0] & 0x02) != 0);
  } else if (auto* master = AsMaster(into)) {
    master->SetExtendedDelay((da[0] & 0x01) != 0);
    master->SetUserPCAccess(true);
  }
}

[[gnu::hot]] void TSolvanta::SetUserExtendedDelay(uint32_t UserNo, TPanelUser* User) {
  TPanelUser* item = UserItem(FUserList.get(), UserNo);
  if (!item || !User) return;
  if (auto* regular = AsRegular(item)) {
    const auto* source = AsRegular(User);
    if (!source) return;
    const bool delay = source->ExtendedDelay();
    const bool pcAccess = source->UserPCAccess();
    regular->SetExtendedDelay(delay);
    regular->SetUserPCAccess(pcAccess);
    // Bit 0 the extended delay, bit 1 PC access.
    PutBits(RecordAccess(), UserNo, kUOptionsGroup, 0x03,
            static_cast<uint8_t>((delay ? 0x01 : 0) | (pcAccess ? 0x02 : 0)));
  } else if (auto* master = AsMaster(item)) {
    const auto* source = AsMaster(User);
    if (!source) return;
    const bool delay = source->ExtendedDelay();
    master->SetExtendedDelay(delay);
    PutBit(RecordAccess(), UserNo, kUOptionsGroup, 0, delay);
  }
}

[[gnu::hot]] void TSolvanta::LoadUserPCRightsProfile(uint32_t UserNo, bool IsDefault, TPanelUser* Target) {
  TPanelUser* item = UserItem(FUserList.get(), UserNo);
  auto* into = AsRegular(IsDefault ? Target : item);
  TGroupRead da;
  if (!item || !into || !RecordAccess().Read(kUsersRecordType, UserNo, kUPCRightsGroup, 1, IsDefault, da)) return;
  into->SetPCRightsProfileNo(da[0]);
}

[[gnu::hot]] void TSolvanta::SetUserPCRightsProfile(uint32_t UserNo, uint32_t Value) {
  auto* user = AsRegular(UserItem(FUserList.get(), UserNo));
  if (!user) return;
  user->SetPCRightsProfileNo(Value);
  PutByte(RecordAccess(), UserNo, kUPCRightsGroup, static_cast<uint8_t>(Value));
}

// ---- Remote-control patterns --------------------------------------------------------------------

namespace {

// The patterns of list item Index (Pattern1, Pattern2: which to take) from one read of their
// group, byte 0 the first, byte 1 the second.
[[gnu::hot]] void LoadPatterns(const TRecordAccess& Access, const TUserlist* Users, uint32_t Index, bool IsDefault,
                  TPanelUser* Target, bool Pattern1, bool Pattern2) {
  TPanelUser* item = UserItem(Users, Index, 0);
  TPanelUser* into = IsDefault ? Target : item;
  TGroupRead da;
  if (!item || !into || !Access.Read(kUsersRecordType, item->UserNo(), kUPatternGroup, 2, IsDefault, da)) return;
  WithUser(into, [&](auto& U) {
    if (Pattern1) U.SetUserPatternRemoteNo1(da[0]);
    if (Pattern2) U.SetUserPatternRemoteNo2(da[1]);
  });
}

}  // namespace

void TSolvanta::LoadUserRemotePattern1(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  LoadPatterns(RecordAccess(), FUserList.get(), Index, IsDefault, Target, true, false);
}

void TSolvanta::LoadUserRemotePattern2(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  LoadPatterns(RecordAccess(), FUserList.get(), Index, IsDefault, Target, false, true);
}

namespace {

// The patterns given (Pattern1, Pattern2) into the user of record RecordNo, then into bytes 0
// and 1 of its pattern group, the other byte as read: one read and one write for both.
[[gnu::hot]] void StorePatterns(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo,
                   std::optional<uint32_t> Pattern1, std::optional<uint32_t> Pattern2) {
  TPanelUser* user = UserItem(Users, RecordNo);
  if (!WithUser(user, [&](auto& U) {
        if (Pattern1) U.SetUserPatternRemoteNo1(*Pattern1);
        if (Pattern2) U.SetUserPatternRemoteNo2(*Pattern2);
      }))
    return;
  Access.Rewrite(kUsersRecordType, RecordNo, kUPatternGroup, 2, [&](TDynArray& DA) {
    if (Pattern1) DA[0] = static_cast<uint8_t>(*Pattern1);
    if (Pattern2) DA[1] = static_cast<uint8_t>(*Pattern2);
  });
}

}  // namespace

void TSolvanta::SetUserRemotePattern1(uint32_t RecordNo, uint32_t Value) {
  StorePatterns(RecordAccess(), FUserList.get(), RecordNo, Value, std::nullopt);
}

void TSolvanta::SetUserRemotePattern2(uint32_t RecordNo, uint32_t Value) {
  StorePatterns(RecordAccess(), FUserList.get(), RecordNo, std::nullopt, Value);
}

// ---- Card and remote slots ----------------------------------------------------------------------

[[gnu::hot]] void TSolvanta::LoadUserCardSelection(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  TPanelUser* item = UserItem(FUserList.get(), Index, 0);
  TPanelUser* into = IsDefault ? Target : item;
  TGroupRead da;
  if (!item || !into || !RecordAccess().Read(kUsersRecordType, item->UserNo(), kUSelectionGroup, 1, IsDefault, da))
    return;
  // Slot A always holds a card, slot B a remote; only slots C and D come from the record.
  // The selection setter takes a selection that differs from the user's (in its number too):
  // one equal to it, as a fill of an unchanged record finds, changes nothing, and no
  // selection is made for it.
  const bool card3 = (da[0] & 0x10) != 0, remote3 = (da[0] & 0x20) != 0;
  const bool card4 = (da[0] & 0x40) != 0, remote4 = (da[0] & 0x80) != 0;
  solvanta_kept::TSelectionValues read;
  read.FUsedCardRemote1 = true;
  read.FUsedRemote1 = false;
  read.FUsedCardRemote2 = true;
  read.FUsedRemote2 = true;
  read.FUsedCardRemote3 = card3;
  read.FUsedRemote3 = remote3;
  read.FUsedCardRemote4 = card4;
  read.FUsedRemote4 = remote4;
  bool same = false;
  WithUser(into, [&](auto& U) { same = U.KeptSlots().SelectionIs(0, read); });
  if (same) return;
  TUserCardSelection selection;
  selection.SetUsedCardRemote1(true);
  selection.SetUsedRemote1(false);
  selection.SetUsedCardRemote2(true);
  selection.SetUsedRemote2(true);
  selection.SetUsedCardRemote3(card3);
  selection.SetUsedRemote3(remote3);
  selection.SetUsedCardRemote4(card4);
  selection.SetUsedRemote4(remote4);
  WithUser(into, [&](auto& U) { U.SetUserCardCodeSelection(&selection); });
}

namespace {

// The selection group's byte: bit 0 UsedCardRemote1, bit 1 UsedRemote1, ... bit 7 UsedRemote4.
uint8_t SelectionByte(const solvanta_kept::TSelectionValues& V) {
  const bool flags[8] = {V.FUsedCardRemote1, V.FUsedRemote1, V.FUsedCardRemote2, V.FUsedRemote2,
                         V.FUsedCardRemote3, V.FUsedRemote3, V.FUsedCardRemote4, V.FUsedRemote4};
  uint8_t b = 0;
  for (unsigned bit = 0; bit < 8; ++bit)
    if (flags[bit]) b = static_cast<uint8_t>(b | 1u << bit);
  return b;
}

// SetUserCardSelection with the selection of Source (a record-based user's), its byte taken
// before the list item takes it.
[[gnu::hot]] void StoreSelectionFrom(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo,
                                     const TSolvantaUserSlots& Source) {
  TPanelUser* user = UserItem(Users, RecordNo);
  const uint8_t b = SelectionByte(Source.SelectionValues());
  if (!WithUser(user, [&](auto& U) { U.KeptSlots().TakeSelectionFrom(U, Source); })) return;
  PutByte(Access, RecordNo, kUSelectionGroup, b);
}

}  // namespace

[[gnu::hot]] void TSolvanta::SetUserCardSelection(uint32_t RecordNo, const TUserCardSelection* Value) {
  TPanelUser* user = UserItem(FUserList.get(), RecordNo);
  if (!Value) return;
  solvanta_kept::TSelectionValues values;
  values.From(*Value);
  const uint8_t b = SelectionByte(values);
  if (!WithUser(user, [&](auto& U) { U.SetUserCardCodeSelection(Value); })) return;
  PutByte(RecordAccess(), RecordNo, kUSelectionGroup, b);
}

namespace {

// Slot A or B (Slot 0 or 1) of a record-based user and its two selection flags, as kept: no
// object is made for them.
struct TSlotView {
  TSolvantaUserSlots* Slots = nullptr;
  int Slot = 0;
  bool Used = false;
  bool Remote = false;
  const std::string& SiteCode() const { return Slots->SlotSiteCode(Slot); }
  const std::string& RemoteSerial() const { return Slots->SlotRemoteSerial(Slot); }
};

[[gnu::hot]] TSlotView SlotOf(TPanelUser* User, int Slot) {
  TSlotView view;
  WithUser(User, [&](auto& U) {
    const solvanta_kept::TSelectionValues s = U.KeptSlots().SelectionValues();
    view.Slots = &U.KeptSlots();
    view.Slot = Slot;
    view.Used = Slot == 0 ? s.FUsedCardRemote1 : s.FUsedCardRemote2;
    view.Remote = Slot == 0 ? s.FUsedRemote1 : s.FUsedRemote2;
  });
  return view;
}

}  // namespace

[[gnu::hot]] void TSolvanta::LoadUserCardA(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  TPanelUser* item = UserItem(FUserList.get(), Index, 0);
  TPanelUser* into = IsDefault ? Target : item;
  if (!item || !into) return;
  // The system master's slot always comes from the current record.
  const bool fromDefaults = IsDefault && !AsMaster(item);
  const TSlotView view = SlotOf(into, 0);
  TGroupRead da;
  if (!view.Slots || !view.Used ||
      !RecordAccess().Read(kUsersRecordType, item->UserNo(), kUCardAGroup, kUCardLength, fromDefaults, da))
    return;
  char text[6];
  if (!view.Remote) {
    PutDigits<3>(text, da[1]);
    view.Slots->SetSlotSiteCode(0, std::string_view(text, 3));
    PutDigits<5>(text, WordAt(da.Bytes, 2));
    view.Slots->SetSlotRemoteSerial(0, std::string_view(text, 5));
  } else {
    PutDigits<6>(text, WordAt(da.Bytes, 2));
    view.Slots->SetSlotRemoteSerial(0, std::string_view(text, 6));
  }
}

[[gnu::hot]] void TSolvanta::LoadUserCardB(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  TPanelUser* item = UserItem(FUserList.get(), Index, 0);
  TPanelUser* into = IsDefault ? Target : item;
  if (!item || !into) return;
  const TSlotView view = SlotOf(into, 1);
  TGroupRead da;
  if (!view.Slots || !view.Used ||
      !RecordAccess().Read(kUsersRecordType, item->UserNo(), kUCardBGroup, kUCardLength, IsDefault, da))
    return;
  char text[6];
  if (!view.Remote) {
    PutDigits<3>(text, da[1]);
    view.Slots->SetSlotSiteCode(1, std::string_view(text, 3));
    PutDigits<5>(text, WordAt(da.Bytes, 2));
    view.Slots->SetSlotRemoteSerial(1, std::string_view(text, 5));
  } else {
    // Bytes 2 and 3, three digits each.
    PutDigits<3>(text, da[2]);
    PutDigits<3>(text + 3, da[3]);
    view.Slots->SetSlotRemoteSerial(1, std::string_view(text, 6));
  }
}

namespace {

constexpr uint32_t kUMaxSiteCode = 255;
constexpr uint32_t kUMaxSerial = 65535;

// Group Group of Record from the slot (the user's slot after it took the value): a card
// writes the site code and the serial that fit, a remote its serial in RemoteForm, a slot
// neither used nor remote four zero bytes; an unused slot holding a remote writes nothing.
// Byte 0 stays as read.
template <class RemoteForm>
[[gnu::hot]] void StoreSlot(const TRecordAccess& Access, uint32_t Record, uint32_t Group, const TSlotView& View,
               RemoteForm&& PutRemote) {
  if (!View.Used && View.Remote) return;
  Access.Rewrite(kUsersRecordType, Record, Group, kUCardLength, [&](TDynArray& DA) {
    if (!View.Used) {
      std::fill(DA.begin(), DA.end(), uint8_t{0});
    } else if (!View.Remote) {
      const uint32_t site = SlotNumber(View.SiteCode());
      const uint32_t serial = SlotNumber(View.RemoteSerial());
      if (site <= kUMaxSiteCode) DA[1] = static_cast<uint8_t>(site);
      if (serial <= kUMaxSerial) PutWord(DA, 2, serial);
    } else {
      PutRemote(DA);
    }
  });
}

// Slot A's group (Slot 0) or slot B's (Slot 1) of the user of RecordNo, from that slot after
// it took its value through Take(TSolvantaUserSlots&, int): the slot and its selection flags
// are the list item's, taken before.
template <class F>
[[gnu::hot]] void TakeAndStoreSlot(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo, int Slot,
                                   F&& Take) {
  const TSlotView view = SlotOf(UserItem(Users, RecordNo), Slot);
  if (!view.Slots) return;
  Take(*view.Slots, Slot);
  if (Slot == 0) {
    StoreSlot(Access, RecordNo, kUCardAGroup, view, [&](TDynArray& DA) {
      const uint32_t serial = SlotNumber(view.RemoteSerial());
      if (serial <= kUMaxSerial) PutWord(DA, 2, serial);
    });
    return;
  }
  StoreSlot(Access, RecordNo, kUCardBGroup, view, [&](TDynArray& DA) {
    // The number's decimal digits, zero-padded to six: the first three in byte 2, the rest in
    // byte 3; a part that does not fit a byte leaves it. Split by arithmetic: scale is ten to
    // the power of the digits after the third.
    const uint32_t serial = SlotNumber(view.RemoteSerial());
    uint64_t scale = 1000;
    for (uint64_t digits = 1000000; digits <= serial; digits *= 10) scale *= 10;
    const uint64_t high = serial / scale;
    const uint64_t low = serial % scale;
    if (high <= 0xFF) DA[2] = static_cast<uint8_t>(high);
    if (low <= 0xFF) DA[3] = static_cast<uint8_t>(low);
  });
}

}  // namespace

[[gnu::hot]] void TSolvanta::SetUserCardA(uint32_t RecordNo, const TSolvanta_CardRemote* Value) {
  if (!Value) return;
  TakeAndStoreSlot(RecordAccess(), FUserList.get(), RecordNo, 0,
                   [Value](TSolvantaUserSlots& Slots, int Slot) { Slots.AssignSlot(Slot, *Value); });
}

[[gnu::hot]] void TSolvanta::SetUserCardB(uint32_t RecordNo, const TSolvanta_CardRemote* Value) {
  if (!Value) return;
  TakeAndStoreSlot(RecordAccess(), FUserList.get(), RecordNo, 1,
                   [Value](TSolvantaUserSlots& Slots, int Slot) { Slots.AssignSlot(Slot, *Value); });
}

// ---- Texts --------------------------------------------------------------------------------------

[[gnu::hot]] void TSolvanta::LoadUserLabel(uint32_t Index, bool IsDefault, TPanelUser* Target) {
  TPanelUser* item = UserItem(FUserList.get(), Index, 0);
  if (!item) return;
  if (IsDefault) {
    if (Target) Target->SetUserLabel(WideOfBytes("User " + Padded(Index + 1, 3)));
    return;
  }
  const std::u16string* label =
      RecordAccess().ReadLabel(kUsersRecordType, item->UserNo(), kULabelGroup, kULabelLength, false);
  if (!label) return;
  item->SetUserLabel(*label);
}

namespace {

// The writers of a user's texts, taking them wide: the named operations (which take UTF-8)
// and the list write (which holds the texts wide) share them. The list item of RecordNo
// takes Text when it differs, then the group is written: a label or name blank-padded, a
// login or password zero-padded, to its length.
template <class User>
[[gnu::hot]] void StoreText(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo, uint32_t Group,
               uint32_t Length, bool ZeroPadded, const std::u16string& Text,
               const std::u16string& (User::*Get)() const, void (User::*Set)(const std::u16string&)) {
  User* user;
  if constexpr (std::is_same_v<User, TPanelUser>) user = UserItem(Users, RecordNo);
  else user = AsItem<User>(UserItem(Users, RecordNo));
  if (!user) return;
  if ((user->*Get)() != Text) (user->*Set)(Text);
  Access.Compose(kUsersRecordType, RecordNo, Group,
                 [&](TDynArray& DA) { LabelGroupBytes(Text, Length, ZeroPadded ? 0 : ' ', ZeroPadded, DA); });
}

[[gnu::hot]] void StoreLabel(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo, const std::u16string& Text) {
  StoreText<TPanelUser>(Access, Users, RecordNo, kULabelGroup, kULabelLength, false, Text, &TPanelUser::UserLabel,
                        &TPanelUser::SetUserLabel);
}
[[gnu::hot]] void StoreLoginName(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo, const std::u16string& Text) {
  StoreText<TPanelUser>(Access, Users, RecordNo, kULoginGroup, kULoginLength, true, Text, &TPanelUser::UserLoginName,
                        &TPanelUser::SetUserLoginName);
}
[[gnu::hot]] void StoreLoginPassword(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo,
                        const std::u16string& Text) {
  StoreText<TPanelUser>(Access, Users, RecordNo, kUPasswordGroup, kULoginLength, true, Text,
                        &TPanelUser::UserLoginPassword, &TPanelUser::SetUserLoginPassword);
}
[[gnu::hot]] void StoreFirstName(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo, const std::u16string& Text) {
  StoreText<TRegularUser>(Access, Users, RecordNo, kUFirstNameGroup, kUNameLength, false, Text,
                          &TRegularUser::FirstName, &TRegularUser::SetFirstName);
}
[[gnu::hot]] void StoreLastName(const TRecordAccess& Access, const TUserlist* Users, uint32_t RecordNo, const std::u16string& Text) {
  StoreText<TRegularUser>(Access, Users, RecordNo, kULastNameGroup, kUNameLength, false, Text,
                          &TRegularUser::LastName, &TRegularUser::SetLastName);
}

}  // namespace

void TSolvanta::SetUserLabel(int32_t UserNo, const std::string& Value) {
  if (UserNo > 0) StoreLabel(RecordAccess(), FUserList.get(), static_cast<uint32_t>(UserNo), netmsg::Utf8ToWide(Value));
}

namespace {

// The text of a zero-ended group (a character per byte up to the first zero byte) into User
// through Set, unless Get gives that text already: the setter would change nothing, and a
// fill of an unchanged record makes no text.
template <auto Get, auto Set>
[[gnu::hot]] void TakeZeroEndedText(TPanelUser& User, std::span<const uint8_t> Bytes) {
  const auto end = std::find(Bytes.begin(), Bytes.end(), uint8_t{0});
  const std::u16string& held = (User.*Get)();
  if (held.size() == static_cast<size_t>(end - Bytes.begin()) && std::equal(Bytes.begin(), end, held.begin())) return;
  (User.*Set)(std::u16string(Bytes.begin(), end));
}

}  // namespace

// The login pair: up to the first zero byte; the system master's always from its current
// record into the list item.
#define HRVS_SOLVANTA_USER_LOGIN(Name, Group)                                                               \
  [[gnu::hot]] void TSolvanta::LoadUser##Name(uint32_t Index, bool IsDefault, TPanelUser* Target) {                      \
    TPanelUser* item = UserItem(FUserList.get(), Index, 0);                                   \
    if (!item) return;                                                                                      \
    const bool master = AsMaster(item) != nullptr;                                                 \
    TPanelUser* into = IsDefault && !master ? Target : item;                                                \
    TGroupRead da;                                                                                          \
    if (!into ||                                                                                            \
        !RecordAccess().Read(kUsersRecordType, item->UserNo(), Group, kULoginLength, IsDefault && !master, da)) \
      return;                                                                                               \
    TakeZeroEndedText<&TPanelUser::User##Name, &TPanelUser::SetUser##Name>(*into, da.Bytes);                 \
  }                                                                                                         \
  void TSolvanta::SetUser##Name(uint32_t RecordNo, const std::string& Value) {                              \
    Store##Name(RecordAccess(), FUserList.get(), RecordNo, netmsg::Utf8ToWide(Value));                      \
  }

HRVS_SOLVANTA_USER_LOGIN(LoginName, kULoginGroup)
HRVS_SOLVANTA_USER_LOGIN(LoginPassword, kUPasswordGroup)

#undef HRVS_SOLVANTA_USER_LOGIN

// The names, blank-padded; loaded only for a used user, written back padded.
#define HRVS_SOLVANTA_USER_NAME(Name, Group)                                                                \
  [[gnu::hot]] void TSolvanta::LoadUser##Name(uint32_t UserNo, bool IsDefault, TPanelUser* Target) {                     \
    TPanelUser* item = UserItem(FUserList.get(), UserNo);                                     \
    auto* into = AsItem<TRegularUser>(IsDefault ? Target : item);                                    \
    if (!item || !into || !into->Used()) return;                                                            \
    const std::u16string* text =                                                                            \
        RecordAccess().ReadLabel(kUsersRecordType, UserNo, Group, kUNameLength, IsDefault);                 \
    if (!text) return;                                                                                      \
    into->Set##Name(*text);                                                                                 \
  }                                                                                                         \
  void TSolvanta::SetUser##Name(uint32_t RecordNo, const std::string& Value) {                              \
    Store##Name(RecordAccess(), FUserList.get(), RecordNo, netmsg::Utf8ToWide(Value));                      \
  }

HRVS_SOLVANTA_USER_NAME(FirstName, kUFirstNameGroup)
HRVS_SOLVANTA_USER_NAME(LastName, kULastNameGroup)

#undef HRVS_SOLVANTA_USER_NAME

// ---- Report codes -------------------------------------------------------------------------------

namespace {

const TReportCodeField<URC> kUArmingCode =
    ReportCodeField<URC, &URC::ArmingReportCode, &URC::SetArmingReportCode, kUsersRecordType, 3, 0>();
const TReportCodeField<URC> kUDisarmingCode =
    ReportCodeField<URC, &URC::DisarmingReportCode, &URC::SetDisarmingReportCode, kUsersRecordType, 3, 1>();

// Both codes share group 3: one read gives them.
const TReportCodeField<URC>* const kUCodes[] = {&kUArmingCode, &kUDisarmingCode};

// Both codes of list item Index from one read of its group.
[[gnu::hot]] void LoadReportCodes(const TRecordAccess& Access, const TUserReportCodeslist* Codes, uint32_t Index, bool IsDefault,
                     URC* Target) {
  if (const URC* item = RecordItem<URC>(Codes, Index, 0))
    LoadGroupFields(Access, Codes, kUCodes, item->UserNo(), IsDefault, Target);
}

}  // namespace

void TSolvanta::LoadUserArmingReportCode(uint32_t Index, bool IsDefault, URC* Target) {
  if (const URC* item = RecordItem<URC>(FUserReportCodeslist.get(), Index, 0))
    LoadOne(RecordAccess(), FUserReportCodeslist.get(), kUArmingCode, item->UserNo(), IsDefault, Target);
}

void TSolvanta::LoadUserDisarmingReportCode(uint32_t Index, bool IsDefault, URC* Target) {
  if (const URC* item = RecordItem<URC>(FUserReportCodeslist.get(), Index, 0))
    LoadOne(RecordAccess(), FUserReportCodeslist.get(), kUDisarmingCode, item->UserNo(), IsDefault, Target);
}

void TSolvanta::FillUserArmingReportCodes() {
  if (!FUserReportCodeslist) return;
  for (int k = 0; k < FUserReportCodeslist->Count(); ++k) LoadUserArmingReportCode(static_cast<uint32_t>(k), false, nullptr);
}

void TSolvanta::FillUserDisarmingReportCodes() {
  if (!FUserReportCodeslist) return;
  for (int k = 0; k < FUserReportCodeslist->Count(); ++k)
    LoadUserDisarmingReportCode(static_cast<uint32_t>(k), false, nullptr);
}

void TSolvanta::FillUserReportCodes() {
  if (!FUserReportCodeslist) return;
  // A user at a time: both codes from one read of the group.
  for (int k = 0; k < FUserReportCodeslist->Count(); ++k)
    LoadReportCodes(RecordAccess(), FUserReportCodeslist.get(), static_cast<uint32_t>(k), false, nullptr);
  FUserReportCodeslist->ResetChanged();
}

void TSolvanta::SetUserArmingReportCode(int32_t Index, const std::string& Code) {
  if (Index > 0)
    SetOne(RecordAccess(), FUserReportCodeslist.get(), kUArmingCode, static_cast<uint32_t>(Index), ReportCodeByte(Code));
}

void TSolvanta::SetUserDisarmingReportCode(int32_t Index, const std::string& Code) {
  if (Index > 0)
    SetOne(RecordAccess(), FUserReportCodeslist.get(), kUDisarmingCode, static_cast<uint32_t>(Index), ReportCodeByte(Code));
}

void TSolvanta::SetUserReportCodes(URC* tmpUserReportCode) {
  if (!tmpUserReportCode || !tmpUserReportCode->Changed()) return;
  const auto userNo = static_cast<int32_t>(tmpUserReportCode->UserNo());
  const uint8_t codes[] = {tmpUserReportCode->ArmingReportCode(), tmpUserReportCode->DisarmingReportCode()};
  // Both codes into group 3 with one read and one write.
  if (userNo > 0)
    SetGroupFields(RecordAccess(), FUserReportCodeslist.get(), kUCodes, static_cast<uint32_t>(userNo), codes);
}

namespace {

using list_prefetch::Line;

// Up to three lines from At.
void PrefetchLines(const void* At, int Lines) {
  const char* at = static_cast<const char*>(At);
  if (!at) return;
  Line(at);
  if (Lines > 1) Line(at + 64);
  if (Lines > 2) Line(at + 128);
}

// The code item at place Index of List (its first lines), without reading it.
void PrefetchCodeItem(const foundation::THalvionObjectList& List, int Index) {
  const void* item = List.netmsg::TPersistentObjectList::GetItem(Index);
  PrefetchLines(item, 3);
  if (item) PrefetchLines(static_cast<const char*>(item) + 192, 2);
}

// What a user's fill compares with the values read, apart from one another: the user item
// twelve places on; the label's text object eight on; the label's characters and every line of
// the user item (its fields are spread over some twenty lines) four on; the card selection and
// the first two card slots, objects of their own once made, their texts and the characters of
// a regular user's names two on. Each stage takes the lines the one before brought in; a hint
// only (nothing is made or changed).
void PrefetchUserLabelStages(const TUserlist& Users, int Index) {
  if (Index + 12 < Users.Count()) Line(static_cast<const char*>(
      static_cast<const void*>(Users.netmsg::TPersistentObjectList::GetItem(Index + 12))));
  if (const TPanelUser* ahead = RecordItem<TPanelUser>(&Users, static_cast<uint32_t>(Index + 8), 0))
    PrefetchLines(&ahead->UserLabel(), 1);
  if (const TPanelUser* ahead = RecordItem<TPanelUser>(&Users, static_cast<uint32_t>(Index + 4), 0)) {
    PrefetchLines(ahead->UserLabel().data(), 1);
    const char* at = reinterpret_cast<const char*>(ahead);
    for (size_t line = 0; line < sizeof(TSolvanta_User); line += 64) Line(at + line);
  }
  if (TPanelUser* ahead = RecordItem<TPanelUser>(&Users, static_cast<uint32_t>(Index + 2), 0))
    WithUser(ahead, [](const auto& U) {
      if constexpr (requires { U.FirstName(); }) {
        Line(reinterpret_cast<const char*>(U.FirstName().data()));
        Line(reinterpret_cast<const char*>(U.LastName().data()));
      }
      const TSolvantaUserSlots& slots = U.KeptSlots();
      if (const TUserCardSelection* selection = slots.MadeSelection()) PrefetchLines(selection, 3);
      for (int s = 0; s < 2; ++s)
        if (const TSolvanta_CardRemote* slot = slots.MadeSlot(s)) {
          // Each text whole, its few digits held inside it (the slot's lines are not read
          // here: they are on their way).
          for (const std::string* text : {&slot->CardSiteCode(), &slot->CardRemoteSerial()}) {
            Line(reinterpret_cast<const char*>(text));
            Line(reinterpret_cast<const char*>(text + 1) - 1);
          }
        }
    });
}

}  // namespace

void TSolvanta::SetUserReportCodeslist(TUserReportCodeslist* Value) {
  if (!Value) return;
  // A code's write waits on cold lines: the code item given, the panel's own, and in the
  // store its record, its group and the group's EEPROM item, one after the other, for each of
  // thousands of codes. They are asked for ahead, a hint only (no value is read and nothing
  // is made; the look-ups note what they find, as the write's own do): the items two codes
  // ahead (the panel's at the same place of its list, where a caller's copy has it), and the
  // store's in stages, the record twelve ahead, its group six ahead, the EEPROM item three
  // ahead, each stage taking the lines the one before brought in (user n's record presumed at
  // place n - 1 of its record type; another record there is passed by). The lists and the
  // store are asked again at every code.
  const auto codesGroup = static_cast<int32_t>(kUArmingCode.GroupID);
  list_prefetch::TStoredRecords users(kUsersRecordType);
  for (int i = 0; i < Value->Count(); ++i) {
    const int own = FUserReportCodeslist ? FUserReportCodeslist->Count() : 0;
    if (i + 2 < Value->Count()) PrefetchCodeItem(*Value, i + 2);
    if (i + 2 < own) PrefetchCodeItem(*FUserReportCodeslist, i + 2);
    // Code i is user i + 1's.
    const int64_t no = i + 1;
    if (const TRecordTypeList* records = users.Records(DSMan())) {
      using Stored = list_prefetch::TStoredRecords;
      PrefetchLines(Stored::AtPlaceIn(records, no + 12), 3);
      if (const TDataStreamList* ahead = Stored::PresumedIn(records, no + 6))
        PrefetchLines(ahead->GetDataStream(codesGroup), 3);
      if (const TDataStreamList* ahead = Stored::PresumedIn(records, no + 3))
        if (const TDataStream* group = ahead->GetDataStream(codesGroup)) PrefetchLines(group->FindEepromData(), 2);
    }
    SetUserReportCodes(AsItem<URC>(Value->GetItem(i)));
  }
}

void TSolvanta::GetUserReportDefault(uint32_t UserNo, URC* DefaultUserReportCode) {
  if (!DefaultUserReportCode || UserNo == 0) return;
  DefaultUserReportCode->SetUserNo(UserNo);
  LoadReportCodes(RecordAccess(), FUserReportCodeslist.get(), UserNo - 1, true, DefaultUserReportCode);
}

// ---- Whole users --------------------------------------------------------------------------------

[[gnu::hot]] void TSolvanta::FillUser(TPanelUser* User, bool IsDefault, TRegularUser* DefaultUser) {
  if (!User) return;
  const auto index = static_cast<uint32_t>(User->ItemIndex);
  const uint32_t no = User->UserNo();
  TPanelUser* target = IsDefault ? User : nullptr;
  // The list fill notes the user already, with the flags byte its used bit came from.
  std::optional<TNoteUser> noted;
  if (!TNoteUser::Noted(FUserList.get(), index)) noted.emplace(FUserList.get(), index);
  LoadUserLabel(index, IsDefault, target);
  LoadUserCode(index, IsDefault, target);
  LoadUserActive(index, IsDefault, target);
  LoadUserAccessRights(no, IsDefault, target);
  LoadUserExtendedDelay(no, IsDefault, target);
  LoadUserPCRightsProfile(no, IsDefault, target);
  LoadPatterns(RecordAccess(), FUserList.get(), index, IsDefault, target, true, true);
  LoadUserCardSelection(index, IsDefault, target);
  LoadUserCardA(index, IsDefault, target);
  LoadUserCardB(index, IsDefault, target);
  LoadUserLoginName(index, IsDefault, target);
  LoadUserLoginPassword(index, IsDefault, target);
  LoadUserFirstName(no, IsDefault, target);
  LoadUserLastName(no, IsDefault, target);
  LoadUserAlarmPermission(no, IsDefault, target);
  if (!IsDefault) {
    LoadReportCodes(RecordAccess(), FUserReportCodeslist.get(), index, false, nullptr);
    return;
  }
  if (!DefaultUser) return;
  DefaultUser->SetFirstName(u"");
  DefaultUser->SetLastName(u"");
  DefaultUser->SetUsed(false);
  DefaultUser->SetActive(false);
  TakeCode(*DefaultUser, UserCodeLength(), "");
  const bool regular = AsRegular(DefaultUser) != nullptr;
  WithUser(DefaultUser, [&](auto& U) {
    U.UserCardRemoteA().SetCardSiteCode("000");
    U.UserCardRemoteA().SetCardRemoteSerial("00000");
    U.UserCardRemoteB().SetCardSiteCode("000");
    U.UserCardRemoteB().SetCardRemoteSerial("000000");
    TUserCardSelection selection;
    selection.SetUsedCardRemote1(true);
    selection.SetUsedRemote1(false);
    selection.SetUsedCardRemote2(regular);
    selection.SetUsedRemote2(true);
    selection.SetUsedCardRemote3(false);
    selection.SetUsedRemote3(false);
    selection.SetUsedCardRemote4(false);
    selection.SetUsedRemote4(false);
    U.SetUserCardCodeSelection(&selection);
  });
  // The code setter marks the user used; a default user is not.
  DefaultUser->SetUsed(false);
}

[[gnu::hot]] void TSolvanta::FillUserGroup() {
  // The default image is loaded once, here, before the users are read.
  TDynArray da;
  RetrieveRecord(kUsersRecordType, 1, kUFlagsGroup, 1, da, FDefaultRecordFound, 0, true);
  if (!FUserList) return;
  list_prefetch::TStoredRecords users(kUsersRecordType);
  for (int i = 0; i < FUserList->Count(); ++i) {
    // The user at place i presumed user i + 1 (a hint only: another there is passed by).
    list_prefetch::RecordStages(users, DSMan(), i + 1);
    PrefetchUserLabelStages(*FUserList, i);
    TPanelUser* user = FUserList->GetItem(i);
    if (!user) continue;
    // A user's fields are groups of its one record: it is found once for all of them.
    const TDataStreamManager::TRecordHold hold(DSMan(), kUsersRecordType, user->UserNo());
    // The used bit here and the active bit in the user's fill from one read of the flags
    // group, which nothing between writes.
    const TNoteUser noted(FUserList.get(), static_cast<uint32_t>(i), true);
    LoadUserUsed(static_cast<uint32_t>(i), false, nullptr);
    if (user->Used()) FillUser(user, false, nullptr);
  }
  FUserList->ResetChanged();
}

namespace {

// What a user item set writes, taken before any writer runs: the values, and where the
// texts, the code, the card selection and the slots are. Those are read where they are, also
// when the source is the list's own user: a writer changes only the list item's field it
// writes, after reading its value. A text the UTF-8 writers would change is held as they
// would store it.
struct TUserValues {
  [[gnu::hot]] explicit TUserValues(TPanelUser& User)
      : No(User.UserNo()), Used(User.Used()), Active(User.Active()), Code(&User.UserCode()) {
    static const std::u16string kNone;
    const auto* regular = AsItem<TRegularUser>(&User);
    Label = &Text(User.UserLabel(), FTexts[0]);
    LoginName = &Text(User.UserLoginName(), FTexts[1]);
    LoginPassword = &Text(User.UserLoginPassword(), FTexts[2]);
    FirstName = regular ? &Text(regular->FirstName(), FTexts[3]) : &kNone;
    LastName = regular ? &Text(regular->LastName(), FTexts[4]) : &kNone;
    WithUser(&User, [&](auto& U) {
      AlarmPermissionNo = U.AlarmPermissionNo();
      Pattern1 = U.UserPatternRemoteNo1();
      Pattern2 = U.UserPatternRemoteNo2();
      AccessRights = U.AccessRights_RecordIndx();
      Slots = &U.KeptSlots();
      ExtendedDelay = U.ExtendedDelay();
      PCAccess = U.UserPCAccess();
    });
    if (const auto* regular = AsRegular(&User)) PCRightsProfileNo = regular->PCRightsProfileNo();
  }

  uint32_t No;
  bool Used;
  bool Active;
  const std::string* Code;
  // The texts as the UTF-8 writers would take them.
  const std::u16string* Label = nullptr;
  const std::u16string* LoginName = nullptr;
  const std::u16string* LoginPassword = nullptr;
  const std::u16string* FirstName = nullptr;
  const std::u16string* LastName = nullptr;
  uint32_t AlarmPermissionNo = 0, Pattern1 = 0, Pattern2 = 0, AccessRights = 0, PCRightsProfileNo = 0;
  // The card selection and slots of a record-based user (the item sets take no other), read
  // where they are kept: no object is made for them.
  const TSolvantaUserSlots* Slots = nullptr;
  // For the option writer.
  bool ExtendedDelay = false, PCAccess = false;

 private:
  // Text where it is, or the UTF-8 writers' form of it in Changed when that differs.
  static const std::u16string& Text(const std::u16string& Text, std::u16string& Changed) {
    if (!HasSurrogates(Text)) return Text;
    Changed = netmsg::Utf8ToWide(netmsg::WideToUtf8(Text));
    return Changed;
  }

  std::u16string FTexts[5];
};

// The user's group: into the list item, then its record.
[[gnu::hot]] void WriteGroupLink(TSolvanta& Panel, const TUserValues& V) {
  if (RU* item = AsRegular(UserItem(Panel.GetUserList(), V.No))) item->SetAlarmPermissionNo(V.AlarmPermissionNo);
  Panel.StoreUserAlarmPermission(V.No, static_cast<uint8_t>(V.AlarmPermissionNo));
}

// The remote patterns, the card selection and slots and the login pair.
[[gnu::hot]] void WriteSlotsAndLogin(TSolvanta& Panel, const TUserValues& V) {
  StorePatterns(Panel.RecordAccess(), Panel.GetUserList(), V.No, V.Pattern1, V.Pattern2);
  if (V.Slots) {
    const TSolvantaUserSlots& source = *V.Slots;
    StoreSelectionFrom(Panel.RecordAccess(), Panel.GetUserList(), V.No, source);
    for (int slot = 0; slot < 2; ++slot)
      TakeAndStoreSlot(Panel.RecordAccess(), Panel.GetUserList(), V.No, slot,
                       [&source](TSolvantaUserSlots& Slots, int Slot) { Slots.AssignSlotFrom(Slot, source); });
  }
  StoreLoginName(Panel.RecordAccess(), Panel.GetUserList(), V.No, *V.LoginName);
  StoreLoginPassword(Panel.RecordAccess(), Panel.GetUserList(), V.No, *V.LoginPassword);
}

}  // namespace

void TSolvanta::SetUser(TPanelUser* tmpUser, bool IsDefault) {
  if (!tmpUser) return;
  const bool master = AsMaster(tmpUser) != nullptr;
  const bool regular = AsRegular(tmpUser) != nullptr;
  if (!master && !regular) return;
  if (regular && !IsDefault && !tmpUser->Changed()) return;
  const TUserValues v(*tmpUser);
  const TDataStreamManager::TRecordHold hold(DSMan(), kUsersRecordType, v.No);
  if (regular && !IsDefault && !v.Used) {
    SetUserUsed(v.No, false);
    LoadUserDefault(v.No);
    return;
  }
  if (regular) SetUserUsed(v.No, v.Used);
  StoreLabel(RecordAccess(), FUserList.get(), v.No, *v.Label);
  SetUserCode(static_cast<int32_t>(v.No), *v.Code);
  if (regular) {
    SetUserActive(v.No, v.Active);
    WriteGroupLink(*this, v);
  }
  WriteSlotsAndLogin(*this, v);
  if (regular) {
    SetUserAccessRights(v.No, v.AccessRights);
    StoreFirstName(RecordAccess(), FUserList.get(), v.No, *v.FirstName);
    StoreLastName(RecordAccess(), FUserList.get(), v.No, *v.LastName);
  }
}

[[gnu::hot]] void TSolvanta::SetUserList(TUserlist* Value) {
  if (!Value) return;
  // A regular user's extended delay and PC access reach the option writer in a user of their
  // own: one for the whole list, a user item being costly to make.
  RU options;
  for (int i = 0; i < Value->Count(); ++i) {
    TPanelUser* source = Value->GetItem(i);
    if (!source || !source->Changed()) continue;
    const bool master = AsMaster(source) != nullptr;
    const bool regular = AsRegular(source) != nullptr;
    if (!master && !regular) continue;
    const TUserValues v(*source);
    const TDataStreamManager::TRecordHold hold(DSMan(), kUsersRecordType, v.No);
    if (regular) {
      if (!v.Used) {
        SetUserUsed(v.No, false);
        LoadUserDefault(v.No);
        continue;
      }
      // The active bit goes into the flags group here with the used bit; the list item takes
      // the active flag below, where it always did.
      StoreUsedAndActive(RecordAccess(), FUserList.get(), v.No, v.Used, v.Active);
    }
    // The writers below ask the user list for this user again and again; none adds or
    // removes a user.
    const TNoteUser noted(FUserList.get(), v.No - 1);
    StoreLabel(RecordAccess(), FUserList.get(), v.No, *v.Label);
    SetUserCode(static_cast<int32_t>(v.No), *v.Code);
    if (regular) SetUserAccessRights(v.No, v.AccessRights);
    options.SetExtendedDelay(v.ExtendedDelay);
    options.SetUserPCAccess(v.PCAccess);
    SetUserExtendedDelay(v.No, master ? static_cast<TPanelUser*>(source) : &options);
    if (regular) {
      SetUserPCRightsProfile(v.No, v.PCRightsProfileNo);
      TakeFlag(FUserList.get(), v.No, v.Active, &foundation::TCustomHalvionObject::SetActive);
      WriteGroupLink(*this, v);
    }
    WriteSlotsAndLogin(*this, v);
    StoreFirstName(RecordAccess(), FUserList.get(), v.No, *v.FirstName);
    StoreLastName(RecordAccess(), FUserList.get(), v.No, *v.LastName);
  }
}

// ---- Defaults -----------------------------------------------------------------------------------

void TSolvanta::SetUserDefault(uint32_t UserNo) {
  RU* user = RecordItem<RU>(FUserList.get(), UserNo);
  if (!user) return;
  user->SetAlarmPermissionNo(0);
  // No code: the panel's own default code is in its default record (LoadUserDefault).
  TakeCode(*user, UserCodeLength(), "");
  user->SetActive(false);
  user->SetUserPatternRemoteNo1(0);
  user->SetUserPatternRemoteNo2(0);
  user->SetUserPatternRemoteNo3(0);
  user->SetUserPatternRemoteNo4(0);
  for (TSolvanta_CardRemote* slot :
       {&user->UserCardRemoteA(), &user->UserCardRemoteB(), &user->UserCardRemoteC(), &user->UserCardRemoteD()}) {
    slot->SetCardSiteCode("");
    slot->SetCardRemoteSerial("");
  }
  user->SetUserLoginName(u"");
  user->SetUserLoginPassword(u"");
}

void TSolvanta::GetUserDefault(uint32_t UserNo, TSolvanta_User* DefaultUser) {
  if (DefaultUser) FillUser(DefaultUser, true, DefaultUser);
}

void TSolvanta::LoadUserDefault(uint32_t UserNo) {
  if (!FUserList) return;
  auto* user = AsRegular(FUserList->GetItemsWithNo(UserNo));
  if (!user) return;
  GetUserDefault(UserNo, user);
  SetUser(user, true);
  URC codes;
  GetUserReportDefault(UserNo, &codes);
  SetUserReportCodes(&codes);
}

// ---- Extra user data and remote controls ---------------------------------------------------------

void TSolvanta::LoadUserExtraNames(uint32_t UserNo, TPanelUser* User) {
  TRegularUser* user = GetRegularUserItem(UserNo, User);
  if (!user) user = GetSystemMasterItem(UserNo, User);
  if (!user || !user->Used()) return;
  TExtraUserData extra;
  if (!LoadObjectFromRecord(kUsersRecordType, UserNo, extra, kSolvantaPseudoGroup)) return;
  user->SetFirstName(extra.UserFirstName());
  user->SetLastName(extra.UserLastName());
}

void TSolvanta::SaveExtraUserData(uint32_t UserNo, TPanelUser* User) {
  auto* source = AsItem<TRegularUser>(User);
  if (!source || (!AsRegular(User) && !AsMaster(User))) return;
  const std::u16string first = source->FirstName();
  const std::u16string last = source->LastName();
  if (auto* item = AsItem<TRegularUser>(RecordItem<TPanelUser>(FUserList.get(), UserNo))) {
    item->SetFirstName(first);
    item->SetLastName(last);
  }
  TExtraUserData extra;
  extra.SetUserFirstName(first);
  extra.SetUserLastName(last);
  SaveObjectToRecord(kUsersRecordType, UserNo, extra, kSolvantaPseudoGroup);
}

void TSolvanta::SetUserRemoteControlList(TUserRemoteControlList* Value) {
  if (!FUserRemoteControlList || !Value) return;
  FUserRemoteControlList->SyncList(Value);
  SaveListToRecord(kSolvantaUserRemoteControlRecordType, 1, *FUserRemoteControlList, kSolvantaPseudoGroup);
}

}  // namespace panel
