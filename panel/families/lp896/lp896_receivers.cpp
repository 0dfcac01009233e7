// The communicator's two IP receivers in its image: each field stored once for receiver 1
// and once for receiver 2 (item Index = receiver number).
#include "panel/families/lp896/lp896_codecs.h"
#include "panel/families/lp896/lp896_panel.h"
#include "panel/options/reporting_objects.h"

#include <algorithm>

namespace panel {

namespace {

// The ending 1 is part of the row name, not a receiver number: receiver 2 is reached through the
// same key with item index 2.
constexpr const char* kDomainWan1 = "Map_LP896_Receiver_WAN_1_DNS_1";
constexpr const char* kDomainWan2 = "Map_LP896_Receiver_WAN_2_DNS_1";
constexpr const char* kAddressWan1 = "Map_LP896_Receiver_WAN_1_IP_Address_1";
constexpr const char* kAddressWan2 = "Map_LP896_Receiver_WAN_2_IP_Address_1";
constexpr const char* kPortWan1 = "Map_LP896_Receiver_WAN_1_IP_Port_1";
constexpr const char* kPortWan2 = "Map_LP896_Receiver_WAN_2_IP_Port_1";
constexpr const char* kPassword = "Map_LP896_Receiver_Register_Password_1";
constexpr const char* kProfile = "Map_LP896_Receiver_Security_Profile_1";
constexpr const char* kAccount = "Map_LP896_Receiver_Account_Number_1";
// This row and the next are used at index 1 only; the receiver number selects a bit in them, not
// an item.
constexpr const char* kIPEnabled = "Map_LP896_Receiver_IPReportingEnabled_1";
constexpr const char* kGPRSEnabled = "Map_LP896_Receiver_GPRSReportingEnabled_1";
constexpr const char* kOptionWan1 = "Map_LP896_Receiver_WAN_1_Option_1";
constexpr const char* kOptionWan2 = "Map_LP896_Receiver_WAN_2_Option_1";
constexpr const char* kReplaceAccount = "Map_LP896_ReplaceIncomingAccountNumber";

// The domain-name field holds 32 bytes: a longer name keeps its first 32 characters.
constexpr size_t kDomainNameBytes = 32;

// Only ever lengthens: missing bytes become 0 and a longer field stays as it is. The readers rely
// on this for their fixed indexes and four-byte spans, so an empty read gives zeros instead of an
// access past the end.
TValuesArray Sized(TValuesArray Bytes, size_t Count) {
  if (Bytes.size() < Count) Bytes.resize(Count, 0);
  return Bytes;
}

}  // namespace

// Turns a receiver number into a list position, so 1 gives item 0. The writers call it first and
// return on null, which keeps a number outside the list from reaching the image. It looks in
// FIPReceiverList, the list the field names at that moment.
TPanel_IPReceiver* TLP896Panel::Receiver(int32_t N) const {
  if (!FIPReceiverList || N < 1 || N > FIPReceiverList->Count()) return nullptr;
  return FIPReceiverList->GetItem(N - 1);
}

// ---- The list ------------------------------------------------------------------------------------

void TLP896Panel::SetIPReceiverList(TPanel_IPReceiverList* Value) {
  if (!Value) return;
  // Only the positions both lists have: a receiver past the panel's two is not written.
  const int count = std::min(Value->Count(), FIPReceiverList->Count());
  for (int p = 0; p < count; ++p) {
    // Items of another receiver class, and items not marked changed, are passed over; their bytes
    // in the image stay.
    auto* item = dynamic_cast<TLP896IPReceiver*>(Value->GetItem(p));
    if (!item || !item->Changed()) continue;
    // The bytes go to the receiver given by the item's own No, while the copy below goes to
    // position p. Both reach the same receiver only when No is p + 1, so a caller's list must be
    // numbered in order from 1.
    WriteIPReceiver(item);
    if (TPanel_IPReceiver* own = FIPReceiverList->GetItem(p)) own->Assign(*item);
  }
  // The image in memory has been changed either way; ChangedStatusOnly holds back just the record
  // and the notification.
  if (!Value->ChangedStatusOnly) StoreFileImage();
}

void TLP896Panel::WriteIPReceiver(TPanel_IPReceiver* R) {
  if (!R) return;
  // A No of 0 or past the list makes every setter below return without writing.
  const auto n = static_cast<int32_t>(R->No);
  // Every value is taken first: the writers below change the panel's receiver n, which may
  // be R itself.
  const std::string domain1 = R->IPDomainNameWan1(), domain2 = R->IPDomainNameWan2();
  uint8_t wan1[4], wan2[4];
  for (int k = 1; k <= 4; ++k) {
    wan1[k - 1] = R->GetWan1(k);
    wan2[k - 1] = R->GetWan2(k);
  }
  const uint32_t port1 = R->IPPortWan1(), port2 = R->IPPortWan2();
  const std::string password = R->Password(), account = R->AccountNumber();
  const auto profile = static_cast<uint8_t>(R->Profile());
  const bool ip = R->IPReceiverEnabled(), gprs = R->GPRSReceiverEnabled();
  const bool useName1 = R->UseDomainNameWan1(), useName2 = R->UseDomainNameWan2();
  const bool replace = R->ReplaceIPAccountNumber();

  SetReceiverDomainNameWan1(n, domain1);
  SetReceiverDomainNameWan2(n, domain2);
  // Each call replaces one byte and rebuilds the address text from the field, so the text is
  // complete after the fourth. That is why R's own address text is not taken above.
  for (int k = 1; k <= 4; ++k) SetReceiverAddressWan1Byte(n, k, wan1[k - 1]);
  SetReceiverPortWan1(n, port1);
  for (int k = 1; k <= 4; ++k) SetReceiverAddressWan2Byte(n, k, wan2[k - 1]);
  SetReceiverPortWan2(n, port2);
  SetReceiverPassword(n, password);
  SetReceiverProfile(n, profile);
  SetReceiverAccountNumber(n, account);
  SetReceiverIPReportingEnabled(n, ip);
  SetReceiverGPRSReportingEnabled(n, gprs);
  SetReceiverUseDomainNameWan1(n, useName1);
  SetReceiverUseDomainNameWan2(n, useName2);
  SetReceiverReplaceAccountNumber(n, replace);
}

// Works field by field, not receiver by receiver: each step walks the whole list for one map row
// and depends on none of the others. A new receiver field needs a reader here and a writer in
// WriteIPReceiver, or it is lost in one direction.
void TLP896Panel::FillIPReceiverList() {
  FillReceiverDomainNamesWan1();
  FillReceiverAddressesWan1();
  FillReceiverPortsWan1();
  FillReceiverDomainNamesWan2();
  FillReceiverAddressesWan2();
  FillReceiverPortsWan2();
  FillReceiverPasswords();
  FillReceiverProfiles();
  FillReceiverAccountNumbers();
  FillReceiverIPReportingEnabled();
  FillReceiverGPRSReportingEnabled();
  FillReceiverUseDomainNameWan1();
  FillReceiverUseDomainNameWan2();
  FillReceiverReplaceAccountNumber();
}

// ---- Readers -------------------------------------------------------------------------------------

void TLP896Panel::FillReceiverDomainNames(const char* Key, bool Wan1) {
  for (int p = 0; p < FIPReceiverList->Count(); ++p) {
    TPanel_IPReceiver* r = FIPReceiverList->GetItem(p);
    if (!r) continue;
    const std::string name = DomainNameFromBytes(Sized(ReadMap(Key, p + 1), kDomainNameBytes));
    if (Wan1) r->SetIPDomainNameWan1(name);
    else r->SetIPDomainNameWan2(name);
  }
}

// Sets the four single bytes and the address text from the same read, so the two forms of the
// address agree after a fill.
void TLP896Panel::FillReceiverAddresses(const char* Key, bool Wan1) {
  for (int p = 0; p < FIPReceiverList->Count(); ++p) {
    TPanel_IPReceiver* r = FIPReceiverList->GetItem(p);
    if (!r) continue;
    const TValuesArray b = Sized(ReadMap(Key, p + 1), 4);
    for (int k = 1; k <= 4; ++k) {
      if (Wan1) r->SetWan1(k, b[static_cast<size_t>(k - 1)]);
      else r->SetWan2(k, b[static_cast<size_t>(k - 1)]);
    }
    const std::string text = DottedAddress(std::span<const uint8_t, 4>(b.data(), 4));
    if (Wan1) r->SetIPAddressWan1(text);
    else r->SetIPAddressWan2(text);
  }
}

void TLP896Panel::FillReceiverPorts(const char* Key, bool Wan1) {
  for (int p = 0; p < FIPReceiverList->Count(); ++p) {
    TPanel_IPReceiver* r = FIPReceiverList->GetItem(p);
    if (!r) continue;
    const TValuesArray b = Sized(ReadMap(Key, p + 1), 2);
    // High byte first, the reverse of WriteReceiverPort: the bytes 0x1F and 0x90 give 256 * 31 +
    // 144 = 8080.
    const uint32_t port = 256u * b[0] + b[1];
    if (Wan1) r->SetIPPortWan1(port);
    else r->SetIPPortWan2(port);
  }
}

// Setter is the receiver's member to call, which lets one loop serve three options. Only bit 0 of
// the receiver's own byte counts: 0x03 reads as true, 0x02 as false.
void TLP896Panel::FillReceiverOptionBits(const char* Key, void (TPanel_IPReceiver::*Setter)(const bool&)) {
  for (int p = 0; p < FIPReceiverList->Count(); ++p)
    if (TPanel_IPReceiver* r = FIPReceiverList->GetItem(p)) (r->*Setter)((Sized(ReadMap(Key, p + 1), 1)[0] & 1) != 0);
}

void TLP896Panel::FillReceiverEnabledBits(const char* Key, bool IP) {
  // One byte for both receivers: bit 0 receiver 1, bit 1 receiver 2.
  const uint8_t shared = Sized(ReadMap(Key, 1), 1)[0];
  // The shared byte has a meaning here for exactly two receivers; a list of any other length keeps
  // its flags as they are.
  if (FIPReceiverList->Count() != 2) return;
  for (int p = 0; p < 2; ++p) {
    TPanel_IPReceiver* r = FIPReceiverList->GetItem(p);
    if (!r) continue;
    // Position p is also the bit number: a shared byte of 0x02 turns receiver 1 off and receiver 2
    // on.
    const bool on = ((shared >> p) & 1) != 0;
    if (IP) r->SetIPReceiverEnabled(on);
    else r->SetGPRSReceiverEnabled(on);
  }
}

void TLP896Panel::FillReceiverDomainNamesWan1() { FillReceiverDomainNames(kDomainWan1, true); }
void TLP896Panel::FillReceiverAddressesWan1() { FillReceiverAddresses(kAddressWan1, true); }
void TLP896Panel::FillReceiverPortsWan1() { FillReceiverPorts(kPortWan1, true); }
void TLP896Panel::FillReceiverDomainNamesWan2() { FillReceiverDomainNames(kDomainWan2, false); }
void TLP896Panel::FillReceiverAddressesWan2() { FillReceiverAddresses(kAddressWan2, false); }
void TLP896Panel::FillReceiverPortsWan2() { FillReceiverPorts(kPortWan2, false); }

// Takes the 16-byte coded field that SetReceiverPassword writes. The padding to 16 gives the
// decoder a full field even after a short read.
void TLP896Panel::FillReceiverPasswords() {
  for (int p = 0; p < FIPReceiverList->Count(); ++p)
    if (TPanel_IPReceiver* r = FIPReceiverList->GetItem(p))
      r->SetPassword(CodedPasswordFromBytes(Sized(ReadMap(kPassword, p + 1), 16)));
}

void TLP896Panel::FillReceiverProfiles() {
  for (int p = 0; p < FIPReceiverList->Count(); ++p)
    if (TPanel_IPReceiver* r = FIPReceiverList->GetItem(p)) r->SetProfile(Sized(ReadMap(kProfile, p + 1), 1)[0]);
}

void TLP896Panel::FillReceiverAccountNumbers() {
  for (int p = 0; p < FIPReceiverList->Count(); ++p) {
    TPanel_IPReceiver* r = FIPReceiverList->GetItem(p);
    if (!r) continue;
    const TValuesArray b = Sized(ReadMap(kAccount, p + 1), 4);
    // The first two bytes are stored low pair first, so they are swapped before becoming text:
    // 0x34, 0x12 is read in the order 12, 34. The other two bytes are not used. Nothing in this
    // method turns the A digits written by SetReceiverAccountNumber back into 0.
    const uint8_t ordered[2] = {b[1], b[0]};
    r->SetAccountNumber(HexDigits(ordered));
  }
}

void TLP896Panel::FillReceiverIPReportingEnabled() { FillReceiverEnabledBits(kIPEnabled, true); }
void TLP896Panel::FillReceiverGPRSReportingEnabled() { FillReceiverEnabledBits(kGPRSEnabled, false); }
void TLP896Panel::FillReceiverUseDomainNameWan1() {
  FillReceiverOptionBits(kOptionWan1, &TPanel_IPReceiver::SetUseDomainNameWan1);
}
void TLP896Panel::FillReceiverUseDomainNameWan2() {
  FillReceiverOptionBits(kOptionWan2, &TPanel_IPReceiver::SetUseDomainNameWan2);
}
void TLP896Panel::FillReceiverReplaceAccountNumber() {
  FillReceiverOptionBits(kReplaceAccount, &TPanel_IPReceiver::SetReplaceIPAccountNumber);
}

// ---- Writers -------------------------------------------------------------------------------------

void TLP896Panel::SetReceiverDomainNameWan1(int32_t N, const std::string& Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  // The receiver object gets the whole name, the image at most 32 characters of it. A longer name
  // therefore stays complete in the object until the next fill reads the shortened one back.
  r->SetIPDomainNameWan1(Value);
  TValuesArray bytes;
  FixedTextToBytes(Value, kDomainNameBytes, bytes);
  WriteMap(kDomainWan1, bytes, N);
}

void TLP896Panel::SetReceiverDomainNameWan2(int32_t N, const std::string& Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetIPDomainNameWan2(Value);
  TValuesArray bytes;
  FixedTextToBytes(Value, kDomainNameBytes, bytes);
  WriteMap(kDomainWan2, bytes, N);
}

// Changes one byte of a four-byte address in both the receiver and the image. The other three
// bytes come from the image, not from the receiver, and the text is rebuilt from the result. With
// 10, 0, 0, 5 stored, Index 4 and Value 9 write 10, 0, 0, 9. An Index outside 1 to 4 changes no
// byte, but the field is still written back and the text refreshed.
void TLP896Panel::WriteReceiverAddressByte(const char* Key, int32_t N, int Index, uint8_t Value, bool Wan1) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  TValuesArray b = Sized(ReadMap(Key, N), 4);
  if (Index >= 1 && Index <= 4) {
    if (Wan1) r->SetWan1(Index, Value);
    else r->SetWan2(Index, Value);
    b[static_cast<size_t>(Index - 1)] = Value;
  }
  WriteMap(Key, b, N);
  const std::string text = DottedAddress(std::span<const uint8_t, 4>(b.data(), 4));
  if (Wan1) r->SetIPAddressWan1(text);
  else r->SetIPAddressWan2(text);
}

void TLP896Panel::SetReceiverAddressWan1Byte(int32_t N, int Index, uint8_t Value) {
  WriteReceiverAddressByte(kAddressWan1, N, Index, Value, true);
}

void TLP896Panel::SetReceiverAddressWan2Byte(int32_t N, int Index, uint8_t Value) {
  WriteReceiverAddressByte(kAddressWan2, N, Index, Value, false);
}

void TLP896Panel::WriteReceiverPort(const char* Key, int32_t N, uint32_t Value) {
  // High byte first: 8080 is 0x1F90 and becomes 0x1F, 0x90. Only the low 16 bits fit the field, so
  // 65616 (0x10050) would be stored as 80; callers must keep to 0 to 65535.
  WriteMap(Key, {static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)}, N);
}

void TLP896Panel::SetReceiverPortWan1(int32_t N, uint32_t Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetIPPortWan1(Value);
  WriteReceiverPort(kPortWan1, N, Value);
}

void TLP896Panel::SetReceiverPortWan2(int32_t N, uint32_t Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetIPPortWan2(Value);
  WriteReceiverPort(kPortWan2, N, Value);
}

void TLP896Panel::SetReceiverPassword(int32_t N, const std::string& Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetPassword(Value);
  TValuesArray bytes;
  // The length must stay equal to the 16 bytes FillReceiverPasswords reads, or the two ends no
  // longer match.
  CodedPasswordToBytes(Value, 16, bytes);
  WriteMap(kPassword, bytes, N);
}

void TLP896Panel::SetReceiverProfile(int32_t N, uint8_t Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetProfile(Value);
  WriteMap(kProfile, {Value}, N);
}

// Stores the account as two bytes of hex digits, in which A stands for the digit 0, followed by
// two zero bytes. "1034" becomes "1A34" and is written as 0x34, 0x1A, 0, 0. The receiver object
// keeps Value as it was given.
void TLP896Panel::SetReceiverAccountNumber(int32_t N, const std::string& Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetAccountNumber(Value);
  std::string copy(TrimBlanks(Value));
  std::replace(copy.begin(), copy.end(), '0', 'A');
  // Padding on the left makes both digit pairs exist: "57" becomes "AA57" and is written as 0x57,
  // 0xAA. With more than four digits, only the first four are stored.
  if (copy.size() < 4) copy.insert(0, 4 - copy.size(), 'A');
  WriteMap(kAccount, {HexPairToByte(copy, 3), HexPairToByte(copy, 1), 0, 0}, N);
}

void TLP896Panel::SetReceiverIPReportingEnabled(int32_t N, bool Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetIPReceiverEnabled(Value);
  // Both receivers share item 1, so N - 1 is the bit: receiver 2 uses mask 0x02. Going through
  // WriteBit keeps the other receiver's flag.
  WriteBit(kIPEnabled, 1, N - 1, Value);
}

void TLP896Panel::SetReceiverGPRSReportingEnabled(int32_t N, bool Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetGPRSReceiverEnabled(Value);
  WriteBit(kGPRSEnabled, 1, N - 1, Value);
}

void TLP896Panel::SetReceiverUseDomainNameWan1(int32_t N, bool Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetUseDomainNameWan1(Value);
  // Writes the whole option byte as 0 or 1, so no other bit of it survives; the reader looks at
  // bit 0 only.
  WriteMap(kOptionWan1, {static_cast<uint8_t>(Value ? 1 : 0)}, N);
}

void TLP896Panel::SetReceiverUseDomainNameWan2(int32_t N, bool Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetUseDomainNameWan2(Value);
  WriteMap(kOptionWan2, {static_cast<uint8_t>(Value ? 1 : 0)}, N);
}

void TLP896Panel::SetReceiverReplaceAccountNumber(int32_t N, bool Value) {
  TPanel_IPReceiver* r = Receiver(N);
  if (!r) return;
  r->SetReplaceIPAccountNumber(Value);
  // Unlike the two domain-name options, this one changes bit 0 alone and keeps the rest of the
  // receiver's byte. Here N is the item index, not the bit as in the reporting flags.
  WriteBit(kReplaceAccount, N, 0, Value);
}

}  // namespace panel
