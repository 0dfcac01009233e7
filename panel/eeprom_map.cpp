#include "panel/eeprom_map.h"

#include "foundation/errors.h"
#include "foundation/helpers.h"
#include "netmsg/stream_errors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace panel {

NX_DEFINE_CLASS(TIntegerRange, NX_PROP(StartAddr), NX_PROP(EndAddr))
NX_DEFINE_CLASS(TIntegerRange_List)

// A map string split at its blanks, each token converted once. A token is read only when
// a byte of the field needs it, so a string whose faults lie in tokens the operation does
// not reach works, and a fault is raised exactly where the operation reaches it.
struct TMapTokens {
  std::vector<std::string> Text;
  std::vector<int32_t> Value;
  std::vector<uint8_t> Valid;

  void Parse(const std::string& mapString) {
    foundation::SplitQuotedText(Text, mapString, ' ');
    Value.assign(Text.size(), 0);
    Valid.assign(Text.size(), 0);
    for (size_t k = 0; k < Text.size(); ++k) {
      // Decimal digits only (leading zeros allowed), within the signed 32-bit range.
      const std::string& t = Text[k];
      if (t.empty()) continue;
      int64_t v = 0;
      bool ok = true;
      for (char c : t) {
        if (c < '0' || c > '9' || v > (INT32_MAX - (c - '0')) / 10) {
          ok = false;
          break;
        }
        v = v * 10 + (c - '0');
      }
      if (!ok) continue;
      Value[k] = static_cast<int32_t>(v);
      Valid[k] = 1;
    }
  }

  size_t Count() const { return Text.size(); }

  int32_t Int(size_t k) const {
    if (k >= Text.size()) foundation::RaiseListIndexError(static_cast<long long>(k));
    if (!Valid[k]) throw foundation::EConvertError("'" + Text[k] + "' is not a valid integer value");
    return Value[k];
  }

  // The field as a table of one address and one mask per byte, for a string whose every
  // token the field reaches is a number (Table false otherwise: such a string takes the
  // token-by-token way, which raises its faults where the operation meets them).
  bool Table = false;
  TMapLayout Layout;

  void BuildTable() {
    Table = false;
    std::vector<int64_t>& Address = Layout.Address;
    std::vector<uint8_t>& Mask = Layout.Mask;
    Address.clear();
    Mask.clear();
    constexpr int32_t kLargestTable = 4096;
    auto ok = [&](size_t k) { return k < Text.size() && Valid[k]; };
    if (!ok(0) || !ok(1)) return;
    const int32_t n = Value[0];
    if (n <= 0 || n > kLargestTable) return;
    const int64_t pairs = (static_cast<int64_t>(Count()) - 2) / 2;
    for (int64_t i = 0; i < n && i < pairs; ++i)
      if (!ok(static_cast<size_t>(2 + 2 * i)) || !ok(static_cast<size_t>(3 + 2 * i))) return;
    if (n > pairs && (!ok(2) || !ok(3))) return;
    Address.resize(static_cast<size_t>(n));
    Mask.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      const bool own = i < pairs;
      Address[static_cast<size_t>(i)] =
          own ? int64_t{Value[static_cast<size_t>(2 + 2 * i)]} : int64_t{Value[2]} + i;
      Mask[static_cast<size_t>(i)] = static_cast<uint8_t>(own ? Value[static_cast<size_t>(3 + 2 * i)] : Value[3]);
    }
    Layout.Stride = Value[1];
    Table = true;
  }
};

bool MapStringLayout(const std::string& Map_String, TMapLayout& Layout) {
  TMapTokens tokens;
  tokens.Parse(Map_String);
  tokens.BuildTable();
  Layout = tokens.Table ? std::move(tokens.Layout) : TMapLayout{};
  return tokens.Table;
}

namespace {

std::atomic<bool> gParseCache{true};

// Parsed map strings of this thread. The tables hold a few hundred strings per model; a
// caller that builds strings on the fly cannot make the cache grow without bound.
constexpr size_t kMaxCachedStrings = 4096;

// The parsed strings by text, and in front of them a few slots that remember where the
// caller's string lies: a table of constant map strings finds its entry there without
// hashing the text (the text is still compared, since a caller may reuse the same memory
// for another string). The slots are plain data, so that reaching them costs no
// thread-local set-up check. A slot also holds the byte places of a short field of plain
// numbers (most fields are one to four bytes), so that reading or writing it reaches
// nothing beyond the slot.
constexpr int32_t kSlotPlaces = 4;
struct alignas(64) TTokenSlot {  // two cache lines: the places, then the text
  const char* Data;
  size_t Size;
  const TMapTokens* Tokens;
  int32_t Stride;
  int32_t Places;  // 1 to kSlotPlaces: Address and Mask hold the field's table; 0: they do not
  int32_t Address[kSlotPlaces];
  uint8_t Mask[kSlotPlaces];
  alignas(64) char Text[40];  // the string it was found by (a longer string is not kept in a slot)
};
static_assert(sizeof(TTokenSlot{}.Text) <= 40, "SameBytes covers 40 bytes at most");
thread_local std::array<TTokenSlot, 256> tTokenSlots{};

// For a slot's text (at most 40 bytes): the words that cover both texts, overlapping where
// the length is no multiple of 8, compared together with one branch at the end.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, size_t n) {
  auto word = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (n < 8) [[unlikely]] {
    // No call: the slot's way keeps its registers.
    uint8_t small = 0;
    for (size_t i = 0; i < n; ++i) small |= static_cast<uint8_t>(a[i] ^ b[i]);
    return small == 0;
  }
  uint64_t diff = (word(a) ^ word(b)) | (word(a + n - 8) ^ word(b + n - 8));
  if (n > 16) diff |= word(a + 8) ^ word(b + 8);
  if (n > 24) diff |= word(a + 16) ^ word(b + 16);
  if (n > 32) diff |= word(a + 24) ^ word(b + 24);
  return diff == 0;
}

[[gnu::noinline]] const TMapTokens& ParsedTokens(const std::string& mapString, TTokenSlot& slot) {
  thread_local std::unordered_map<std::string, TMapTokens> parsed;
  auto found = parsed.find(mapString);
  if (found == parsed.end()) {
    if (parsed.size() >= kMaxCachedStrings) {
      parsed.clear();
      tTokenSlots.fill(TTokenSlot{});
    }
    found = parsed.emplace(mapString, TMapTokens{}).first;
    found->second.Parse(mapString);
    found->second.BuildTable();
  }
  if (mapString.size() <= sizeof slot.Text) {
    const TMapTokens& tokens = found->second;
    slot.Data = mapString.data();
    slot.Size = mapString.size();
    slot.Tokens = &tokens;
    std::memcpy(slot.Text, mapString.data(), mapString.size());
    slot.Places = 0;
    const int32_t n = tokens.Layout.Count();
    if (tokens.Table && n <= kSlotPlaces &&
        std::all_of(tokens.Layout.Address.begin(), tokens.Layout.Address.end(),
                    [](int64_t a) { return a >= INT32_MIN && a <= INT32_MAX; })) {
      slot.Stride = tokens.Layout.Stride;
      for (int32_t i = 0; i < n; ++i) {
        slot.Address[i] = static_cast<int32_t>(tokens.Layout.Address[static_cast<size_t>(i)]);
        slot.Mask[i] = tokens.Layout.Mask[static_cast<size_t>(i)];
      }
      slot.Places = n;
    }
  }
  return found->second;
}

[[gnu::always_inline]] inline TTokenSlot& SlotOf(const std::string& mapString) {
  const auto at = reinterpret_cast<uintptr_t>(mapString.data());
  return tTokenSlots[((at >> 3) ^ (at >> 11) ^ mapString.size()) % tTokenSlots.size()];
}

[[gnu::always_inline]] inline bool SlotHolds(const TTokenSlot& slot, const std::string& mapString) {
  return slot.Tokens && slot.Data == mapString.data() && slot.Size == mapString.size() &&
         SameBytes(slot.Text, mapString.data(), mapString.size());
}

// The parsed form of the string, valid until the next call on the same thread.
[[gnu::always_inline]] inline const TMapTokens& Tokens(const std::string& mapString) {
  if (!gParseCache.load(std::memory_order_relaxed)) [[unlikely]] {
    thread_local TMapTokens scratch;
    scratch.Parse(mapString);
    return scratch;
  }
  TTokenSlot& slot = SlotOf(mapString);
  if (SlotHolds(slot, mapString)) [[likely]]
    return *slot.Tokens;
  return ParsedTokens(mapString, slot);
}

// The slot of the string when it holds the string's places (a short field of plain
// numbers), else null; the string's parse is then kept as Tokens() does.
[[gnu::always_inline]] inline const TTokenSlot* PlacesSlot(const std::string& mapString) {
  if (!gParseCache.load(std::memory_order_relaxed)) [[unlikely]]
    return nullptr;
  TTokenSlot& slot = SlotOf(mapString);
  if (!SlotHolds(slot, mapString)) [[unlikely]]
    ParsedTokens(mapString, slot);
  return slot.Places != 0 ? &slot : nullptr;
}

// Address-and-mask pairs present: (tokens - 2) / 2, toward zero.
int64_t PairCount(const TMapTokens& tokens) { return (static_cast<int64_t>(tokens.Count()) - 2) / 2; }

int64_t AddressOf(const TMapTokens& tokens, int64_t i, int64_t pairs) {
  if (i < pairs) return tokens.Int(static_cast<size_t>(2 + 2 * i));
  return static_cast<int64_t>(tokens.Int(2)) + i;
}

uint8_t MaskOf(const TMapTokens& tokens, int64_t i, int64_t pairs) {
  return static_cast<uint8_t>(tokens.Int(i < pairs ? static_cast<size_t>(3 + 2 * i) : 3));
}

[[noreturn, gnu::noinline, gnu::cold]] void RaiseValuesTooShort(const TValuesArray& values, int32_t n) {
  throw netmsg::ERangeError(std::to_string(n - 1) + " is not within the valid range of 0.." +
                            std::to_string(static_cast<long long>(values.size()) - 1));
}

// A value array must hold every byte of the field before any byte is touched.
inline void CheckValues(const TValuesArray& values, int32_t n) {
  if (n > 0 && values.size() < static_cast<size_t>(n)) RaiseValuesTooShort(values, n);
}

}  // namespace

void InitValuesArray(TValuesArray& Values, size_t Count, uint8_t Value) { Values.assign(Count, Value); }

// ---- TIntegerRange ------------------------------------------------------------------------------

void TIntegerRange::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  if (const auto* range = dynamic_cast<const TIntegerRange*>(&Source)) {
    StartAddr = range->StartAddr;
    EndAddr = range->EndAddr;
  }
}

TIntegerRange_List::TIntegerRange_List() { SetClassRef(&TIntegerRange::StaticClassInfo()); }

bool TIntegerRange_List::AddRange(int32_t StartAddr, int32_t EndAddr) {
  if (EndAddr < StartAddr) return false;
  auto range = std::make_unique<TIntegerRange>();
  range->StartAddr = StartAddr;
  range->EndAddr = EndAddr;
  Add(std::move(range));
  return true;
}

TIntegerRange* TIntegerRange_List::GetItem(int Index) const {
  return dynamic_cast<TIntegerRange*>(foundation::THalvionObjectList::GetItem(Index));
}

void TIntegerRange_List::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  foundation::THalvionObjectList::CopyList(Source);
  SyncList(Source);
}

void TIntegerRange_List::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  for (int k = 0; k < Count(); ++k) {
    TIntegerRange* mine = GetItem(k);
    const auto* theirs = dynamic_cast<const TIntegerRange*>(Source->GetItem(k));
    if (mine && theirs) mine->Assign(*theirs);
  }
}

// ---- TEEpromManager -----------------------------------------------------------------------------

TEEpromManager::TEEpromManager(int32_t EEpromsize) : FEEpromSize(EEpromsize) {
  const int64_t size = std::max<int64_t>(EEpromsize, 0);
  FEEpromFile.SetSize(size);
  FEEpromDevice.SetSize(size);
  FEEpromTempFile.SetSize(size);
}

TEEpromManager::~TEEpromManager() = default;

void TEEpromManager::SetParseCacheEnabled(bool Enabled) { gParseCache.store(Enabled); }

bool TEEpromManager::ParseCacheEnabled() { return gParseCache.load(); }

void TEEpromManager::SetEEpromSize(int32_t Value) {
  if (Value == FEEpromSize) return;
  FEEpromSize = Value;
  const int64_t size = std::max<int64_t>(Value, 0);
  for (TDSMemoryStream* image : {&FEEpromFile, &FEEpromDevice, &FEEpromTempFile}) {
    image->Clear();
    image->SetSize(size);
  }
}

void TEEpromManager::SetEEpromFileType(TEEpromFileType Value) { FEEpromFileType = Value; }

inline TDSMemoryStream* TEEpromManager::Current() { return CurrentImage(); }

bool TEEpromManager::AreEepromsDifferent() const {
  if (FEEpromSize <= 0) return false;
  const int64_t device = FEEpromDevice.Size();
  const int64_t file = FEEpromFile.Size();
  const int64_t common = std::min<int64_t>({FEEpromSize, device, file});
  if (common > 0 && std::memcmp(FEEpromDevice.Memory(), FEEpromFile.Memory(), static_cast<size_t>(common)) != 0)
    return true;
  // Past the shorter image, a byte below EEpromSize that only the longer one has.
  return common < FEEpromSize && device != file;
}

bool TEEpromManager::IsValidAddress(int32_t Value) const {
  for (int k = 0; k < FAddressRangeList.Count(); ++k) {
    const TIntegerRange* range = FAddressRangeList.GetItem(k);
    if (range && (Value < range->StartAddr || Value > range->EndAddr)) return false;
  }
  return true;
}

namespace {

// A field through its table of addresses and masks (TMapTokens::Table): the same bytes and
// the same faults as the token-by-token way.
[[gnu::always_inline]] inline int32_t ReadTable(const TMapLayout& layout, TValuesArray& Values, int32_t Index,
                                                bool AllByte, int64_t offset, const TDSMemoryStream& image) {
  CheckValues(Values, layout.Count());
  return ReadLayoutItem(layout, Values, Index, AllByte, offset, image);
}

// Writes item Index of a field of N bytes at the places Address and Mask: each byte takes
// the bits of wValues[i] where mask i has a 1 and keeps its others. A position past the end
// of the image grows it (with Grow) or ends the write; one before the image is skipped.
template <class TAddress>
[[gnu::always_inline]] inline void WritePlaces(const TAddress* address, const uint8_t* mask, int32_t n, int32_t stride,
                                               const TValuesArray& wValues, int32_t Index, int64_t offset, bool grow,
                                               TDSMemoryStream& image) {
  CheckValues(wValues, n);
  const int64_t base = offset + (static_cast<int64_t>(Index) - 1) * stride;
  const uint8_t* in = wValues.data();
  int64_t size = image.TDSMemoryStream::Size();
  uint8_t* memory = image.Memory();
  for (int32_t i = 0; i < n; ++i) {
    const int64_t position = base + address[i];
    if (position >= size) {
      if (!grow) break;
      image.SetSize(position + 1);
      size = image.TDSMemoryStream::Size();
      memory = image.Memory();
    }
    if (position < 0) continue;  // before the image: nothing there to write
    uint8_t& target = memory[position];
    target = static_cast<uint8_t>((target & ~mask[i]) | (in[i] & mask[i]));
  }
}

[[gnu::always_inline]] inline void WriteTable(const TMapLayout& layout, const TValuesArray& wValues, int32_t Index,
                                              int64_t offset, bool grow, TDSMemoryStream& image) {
  WritePlaces(layout.Address.data(), layout.Mask.data(), layout.Count(), layout.Stride, wValues, Index, offset, grow,
              image);
}

// A field through the places its slot holds.
[[gnu::always_inline]] inline int32_t ReadSlot(const TTokenSlot& slot, TValuesArray& Values, int32_t Index,
                                               bool AllByte, const TDSMemoryStream& image) {
  CheckValues(Values, slot.Places);
  return ReadPlaces(slot.Address, slot.Mask, slot.Places, slot.Stride, Values, Index, AllByte, 0, image);
}

[[gnu::always_inline]] inline void WriteSlot(const TTokenSlot& slot, const TValuesArray& wValues, int32_t Index,
                                             TDSMemoryStream& image) {
  WritePlaces(slot.Address, slot.Mask, slot.Places, slot.Stride, wValues, Index, 0, false, image);
}

}  // namespace

int32_t TEEpromManager::ReadField(const TMapTokens& tokens, TValuesArray& Values, int32_t Index, bool AllByte,
                                  int64_t offset, TDSMemoryStream& image) {
  if (tokens.Table) return ReadTable(tokens.Layout, Values, Index, AllByte, offset, image);
  const int32_t n = tokens.Int(0);
  const int32_t stride = tokens.Int(1);
  CheckValues(Values, n);
  const int64_t pairs = PairCount(tokens);
  const int64_t base = offset + (static_cast<int64_t>(Index) - 1) * stride;
  const int64_t size = image.Size();
  const uint8_t* memory = image.Memory();
  // Past the pairs every byte follows the first address with the first mask: both are
  // taken once, where the first such byte would take them.
  int64_t tailAddress = 0;
  uint8_t tailMask = 255;
  for (int64_t i = 0; i < n; ++i) {
    int64_t position;
    uint8_t mask;
    if (i < pairs) {
      position = base + AddressOf(tokens, i, pairs);
      mask = AllByte ? 255 : MaskOf(tokens, i, pairs);
    } else {
      if (i == pairs || i == 0) {
        tailAddress = tokens.Int(2);
        if (!AllByte) tailMask = MaskOf(tokens, i, pairs);
      }
      position = base + tailAddress + i;
      mask = tailMask;
    }
    Values[static_cast<size_t>(i)] = 0;
    if (position >= 0 && position < size) Values[static_cast<size_t>(i)] = memory[position] & mask;
  }
  return n;
}

void TEEpromManager::WriteField(const TMapTokens& tokens, const TValuesArray& wValues, int32_t Index,
                                int64_t offset, bool grow) {
  TDSMemoryStream* image = Current();
  if (tokens.Table) {
    WriteTable(tokens.Layout, wValues, Index, offset, grow, *image);
    return;
  }
  const int32_t n = tokens.Int(0);
  const int32_t stride = tokens.Int(1);
  CheckValues(wValues, n);
  if (n <= 0) return;
  const int64_t pairs = PairCount(tokens);
  // Every address the field uses is read before the first byte changes, as a read of the
  // field's present bytes does; a mask is read only when its byte is written.
  for (int64_t i = 0; i < n && i < pairs; ++i) AddressOf(tokens, i, pairs);
  if (n > pairs) AddressOf(tokens, n - 1, pairs);
  const int64_t base = offset + (static_cast<int64_t>(Index) - 1) * stride;
  // Past the pairs: the first address (taken above already) and, once a byte is written,
  // the first mask.
  const int64_t tailAddress = n > pairs ? AddressOf(tokens, 0, 0) : 0;
  std::optional<uint8_t> tailMask;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t position = base + (i < pairs ? AddressOf(tokens, i, pairs) : tailAddress + i);
    if (!grow && position >= image->Size()) break;
    if (position < 0) continue;  // before the image: nothing there to write
    uint8_t mask;
    if (i < pairs) {
      mask = MaskOf(tokens, i, pairs);
    } else {
      if (!tailMask) tailMask = MaskOf(tokens, i, pairs);
      mask = *tailMask;
    }
    if (position >= image->Size()) image->SetSize(position + 1);
    // Merged with the byte as it stands now, so that two bytes of a field sharing one
    // address (two nibbles, say) both keep their bits.
    uint8_t& target = image->Memory()[position];
    target = static_cast<uint8_t>((target & ~mask) | (wValues[static_cast<size_t>(i)] & mask));
  }
}

// The way through a slot that holds the string's places is kept apart from the others; a
// slot holds places only for a non-empty string of plain numbers. The two calls start at a
// cache line, so that their speed does not depend on where the linker places them.
[[gnu::aligned(64)]] int32_t TEEpromManager::GetEEpromMapByte(const std::string& Map_String, TValuesArray& Values, int32_t Index,
                                         bool AllByte) {
  const TDSMemoryStream* image = CurrentImage();
  if (image && gParseCache.load(std::memory_order_relaxed)) [[likely]] {
    const TTokenSlot& slot = SlotOf(Map_String);
    if (slot.Places != 0 && SlotHolds(slot, Map_String)) [[likely]]  // places imply a parse
      return ReadSlot(slot, Values, Index, AllByte, *image);
  }
  return GetEEpromMapByteOther(Map_String, Values, Index, AllByte);
}

int32_t TEEpromManager::GetEEpromMapByteOther(const std::string& Map_String, TValuesArray& Values, int32_t Index,
                                              bool AllByte) {
  TDSMemoryStream* image = Current();
  if (Map_String.empty() || !image) return 0;
  if (const TTokenSlot* slot = PlacesSlot(Map_String)) return ReadSlot(*slot, Values, Index, AllByte, *image);
  const TMapTokens& tokens = Tokens(Map_String);
  if (tokens.Table) return ReadTable(tokens.Layout, Values, Index, AllByte, 0, *image);
  return ReadField(tokens, Values, Index, AllByte, 0, *image);
}

int32_t TEEpromManager::GetEEpromMapByteEx(const std::string& Map_String, TValuesArray& Values, int32_t Index,
                                           bool AllByte, int32_t offset) {
  TDSMemoryStream* image = Current();
  if (!image) return 0;
  return ReadField(Tokens(Map_String), Values, Index, AllByte, offset, *image);
}

[[gnu::aligned(64)]] void TEEpromManager::SetEEpromMapByte(const std::string& Map_String, const TValuesArray& wValues,
                                                          int32_t Index) {
  TDSMemoryStream* image = CurrentImage();
  if (image && gParseCache.load(std::memory_order_relaxed)) [[likely]] {
    const TTokenSlot& slot = SlotOf(Map_String);
    if (slot.Places != 0 && SlotHolds(slot, Map_String)) [[likely]] {
      WriteSlot(slot, wValues, Index, *image);
      return;
    }
  }
  SetEEpromMapByteOther(Map_String, wValues, Index);
}

void TEEpromManager::SetEEpromMapByteOther(const std::string& Map_String, const TValuesArray& wValues,
                                           int32_t Index) {
  TDSMemoryStream* image = Current();
  if (!image) return;
  if (!Map_String.empty())
    if (const TTokenSlot* slot = PlacesSlot(Map_String)) {
      WriteSlot(*slot, wValues, Index, *image);
      return;
    }
  const TMapTokens& tokens = Tokens(Map_String);
  if (tokens.Table) {
    WriteTable(tokens.Layout, wValues, Index, 0, false, *image);
    return;
  }
  WriteField(tokens, wValues, Index, 0, false);
}

void TEEpromManager::SetEEpromMapByteEx(const std::string& Map_String, const TValuesArray& wValues, int32_t Index,
                                        int32_t offset) {
  if (!Current()) return;
  WriteField(Tokens(Map_String), wValues, Index, offset, true);
}

void TEEpromManager::WriteMapLayout(const TMapLayout& Layout, const TValuesArray& wValues, int32_t Index) {
  TDSMemoryStream* image = Current();
  if (!image) return;
  WriteTable(Layout, wValues, Index, 0, false, *image);
}

void TEEpromManager::GetEEpromMapByteCount(const std::string& Map_String, int32_t& ByteCount) {
  ByteCount = 0;
  if (Map_String.empty() || !Current()) return;
  ByteCount = Tokens(Map_String).Int(0);
}

void TEEpromManager::GetEEpromMapBitAffected(const std::string& Map_String, int32_t& BitsAffected) {
  BitsAffected = 0;
  if (Map_String.empty() || !Current()) return;
  const TMapTokens& tokens = Tokens(Map_String);
  if (tokens.Int(0) == 1) BitsAffected = tokens.Int(3);
}

void TEEpromManager::Assign(const TEEpromManager& Source) {
  if (&Source == this) return;
  FEEpromSize = Source.FEEpromSize;
  FEEpromFileType = Source.FEEpromFileType;
  FEEpromFile.CopyContent(Source.FEEpromFile);
  FEEpromDevice.CopyContent(Source.FEEpromDevice);
}

}  // namespace panel
