// The EEPROM image manager of the EEPROM-mapped panels, keypads and bus modules: the file,
// device and temp-file images of the device's memory, the map strings through which every
// programmable field is read and written, and the list of valid-address ranges.
//
// A map string is a text of decimal numbers separated by single blanks: the field's byte
// count N, the stride between item Index and item Index + 1, then address and mask of byte
// 0 and optionally of the following bytes. Bytes without a pair of their own follow the
// first address consecutively and share the first mask. "001 001 00038 004" is bit 2 of
// address 38; "016 016 00256 255" a 16-byte field repeated every 16 bytes from address 256.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/ds_memory_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

enum class TEEpromFileType : uint8_t { eeFile = 0, eeKeepFile = 1, eeDevice = 2 };

// The values of one field, one entry per byte of the field.
using TValuesArray = std::vector<uint8_t>;

// Values becomes Count bytes, each Value.
void InitValuesArray(TValuesArray& Values, size_t Count, uint8_t Value);

// A valid-address range, both ends included.
class TIntegerRange : public foundation::THalvionObject {
  NX_CLASS(TIntegerRange, foundation::THalvionObject)
 public:
  int32_t StartAddr = 0;
  int32_t EndAddr = 0;

  // The model object's fields, then the two addresses when Source is a range.
  void Assign(const netmsg::TPersistent& Source) override;
};

class TIntegerRange_List : public foundation::THalvionObjectList {
  NX_CLASS(TIntegerRange_List, foundation::THalvionObjectList)
 public:
  TIntegerRange_List();

  // False, nothing added, when EndAddr lies before StartAddr.
  bool AddRange(int32_t StartAddr, int32_t EndAddr);
  TIntegerRange* GetItem(int Index) const override;
  // As long as the source, each range a copy of the source's range at its index.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // For each index of this list, a copy of the source's range there; indexes the source
  // lacks keep their range.
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// The parsed form of a map string, shared by every access to the same string. Built only
// by the manager.
struct TMapTokens;

// The byte places of a map string whose every token a read or write reaches is a decimal
// number: the stride and, per byte of the field, its address and mask. A caller that goes
// over the items of one field keeps it, so that an item is reached without finding the
// string's parse again.
struct TMapLayout {
  int32_t Stride = 0;
  std::vector<int64_t> Address;
  std::vector<uint8_t> Mask;
  int32_t Count() const { return static_cast<int32_t>(Address.size()); }
};

// Reads item Index (from 1) of a field of N bytes at the places Address and Mask (Stride
// between items) from Image, Offset added to every position: Values[i] becomes byte i
// masked by mask i (by 255 when AllByte), a byte outside the image 0. Values must hold N
// bytes; returns N.
template <class TAddress>
[[gnu::always_inline]] inline int32_t ReadPlaces(const TAddress* Address, const uint8_t* Mask, int32_t N,
                                                 int32_t Stride, TValuesArray& Values, int32_t Index, bool AllByte,
                                                 int64_t Offset, const TDSMemoryStream& Image) {
  const int64_t base = Offset + (static_cast<int64_t>(Index) - 1) * Stride;
  // A position before the image turns into a huge unsigned one: one compare finds both ends.
  const auto size = static_cast<uint64_t>(Image.TDSMemoryStream::Size());  // no virtual call
  const uint8_t* memory = Image.Memory();
  const uint8_t all = AllByte ? 255 : 0;
  uint8_t* out = Values.data();
  for (int32_t i = 0; i < N; ++i) {
    const auto position = static_cast<uint64_t>(base + Address[i]);
    out[i] = position < size ? static_cast<uint8_t>(memory[position] & (Mask[i] | all)) : 0;
  }
  return N;
}

// The same through a layout.
[[gnu::always_inline]] inline int32_t ReadLayoutItem(const TMapLayout& Layout, TValuesArray& Values, int32_t Index,
                                                     bool AllByte, int64_t Offset, const TDSMemoryStream& Image) {
  return ReadPlaces(Layout.Address.data(), Layout.Mask.data(), Layout.Count(), Layout.Stride, Values, Index, AllByte,
                    Offset, Image);
}

// Layout becomes the byte places of Map_String; false, and Layout empty, for a string with
// a token the field reaches that is no number (such a string goes through the manager's
// map-string calls, which raise its faults where an operation meets them) or with a byte
// count of 0 or above 4096.
bool MapStringLayout(const std::string& Map_String, TMapLayout& Layout);

class TEEpromManager {
 public:
  // Three images of EEpromsize zero bytes (none for a size of 0 or less), the file image
  // current, no ranges.
  explicit TEEpromManager(int32_t EEpromsize);
  ~TEEpromManager();
  TEEpromManager(const TEEpromManager&) = delete;
  TEEpromManager& operator=(const TEEpromManager&) = delete;

  int32_t EEpromSize() const { return FEEpromSize; }
  // A new size empties every image and sets it to that many zero bytes; the same size
  // keeps the images.
  void SetEEpromSize(int32_t Value);

  TDSMemoryStream& EEpromFile() { return FEEpromFile; }
  TDSMemoryStream& EEpromDevice() { return FEEpromDevice; }
  TDSMemoryStream& EEpromTempFile() { return FEEpromTempFile; }
  const TDSMemoryStream& EEpromFile() const { return FEEpromFile; }
  const TDSMemoryStream& EEpromDevice() const { return FEEpromDevice; }
  const TDSMemoryStream& EEpromTempFile() const { return FEEpromTempFile; }

  TEEpromFileType EEpromFileType() const { return FEEpromFileType; }
  // eeFile makes the file image current, eeDevice the device image, eeKeepFile none (map
  // reads then give 0 and map writes do nothing).
  void SetEEpromFileType(TEEpromFileType Value);

  // True when the device and file images differ in one of the first EEpromSize bytes. A
  // byte that one image has and the other lacks (an image shorter than EEpromSize) is a
  // difference; nothing past either image is read.
  bool AreEepromsDifferent() const;

  TIntegerRange_List& AddressRangeList() { return FAddressRangeList; }
  const TIntegerRange_List& AddressRangeList() const { return FAddressRangeList; }
  // True with no ranges; otherwise only when Value lies in every range of the list.
  bool IsValidAddress(int32_t Value) const;

  // Reads field item Index (from 1) of the current image: Values[i] becomes byte i masked
  // by mask i (by 255 when AllByte); a byte outside the image reads 0. Returns N; 0, and
  // nothing read, for an empty map string or without a current image.
  //
  // Errors of every map operation: a token that is not a decimal number raises
  // foundation::EConvertError, a token the field needs but the string lacks
  // foundation::EListError; Values (wValues) shorter than N raises netmsg::ERangeError
  // before any byte is read or written.
  int32_t GetEEpromMapByte(const std::string& Map_String, TValuesArray& Values, int32_t Index, bool AllByte);
  // The same with offset added to every byte position; an empty map string raises the
  // list-index error. N of 0 or less reads nothing.
  int32_t GetEEpromMapByteEx(const std::string& Map_String, TValuesArray& Values, int32_t Index, bool AllByte,
                             int32_t offset);
  // Writes field item Index into the current image: each byte takes the bits of wValues[i]
  // where mask i has a 1 and keeps its others. Stops at the end of the image; a byte whose
  // position lies before the image is skipped. Bytes written before a malformed token
  // stay written. Nothing happens without a current image; an empty map string raises the
  // list-index error.
  void SetEEpromMapByte(const std::string& Map_String, const TValuesArray& wValues, int32_t Index);
  // The same with offset added to every byte position; a position at or past the end
  // grows the image to take it (a gap reads as zero).
  void SetEEpromMapByteEx(const std::string& Map_String, const TValuesArray& wValues, int32_t Index,
                          int32_t offset);
  // The image map reads and writes go to: the file or the device image, nullptr with
  // eeKeepFile.
  TDSMemoryStream* CurrentImage() {
    if (FEEpromFileType == TEEpromFileType::eeFile) return &FEEpromFile;
    return FEEpromFileType == TEEpromFileType::eeDevice ? &FEEpromDevice : nullptr;
  }
  // SetEEpromMapByte of a string through its layout (MapStringLayout): the same bytes and
  // the same faults, without a look-up of the string.
  void WriteMapLayout(const TMapLayout& Layout, const TValuesArray& wValues, int32_t Index);
  // N of the map string; 0 for an empty string or without a current image.
  void GetEEpromMapByteCount(const std::string& Map_String, int32_t& ByteCount);
  // Mask 0 when N is 1 (the bit or bits a one-byte field uses); otherwise 0.
  void GetEEpromMapBitAffected(const std::string& Map_String, int32_t& BitsAffected);

  // EEpromSize, EEpromFileType, the file and the device images (not the temp-file image,
  // not the ranges).
  void Assign(const TEEpromManager& Source);

  // Whether parsed map strings are kept between calls (on by default). Results and errors
  // are the same either way.
  static void SetParseCacheEnabled(bool Enabled);
  static bool ParseCacheEnabled();

 private:
  TDSMemoryStream* Current();
  // Get/SetEEpromMapByte of a string whose slot does not hold its places.
  [[gnu::noinline]] int32_t GetEEpromMapByteOther(const std::string& Map_String, TValuesArray& Values, int32_t Index,
                                                  bool AllByte);
  [[gnu::noinline]] void SetEEpromMapByteOther(const std::string& Map_String, const TValuesArray& wValues,
                                               int32_t Index);
  int32_t ReadField(const TMapTokens& tokens, TValuesArray& Values, int32_t Index, bool AllByte, int64_t offset,
                    TDSMemoryStream& image);
  void WriteField(const TMapTokens& tokens, const TValuesArray& wValues, int32_t Index, int64_t offset, bool grow);

  int32_t FEEpromSize = 0;
  TDSMemoryStream FEEpromFile;
  TDSMemoryStream FEEpromDevice;
  TDSMemoryStream FEEpromTempFile;
  TEEpromFileType FEEpromFileType = TEEpromFileType::eeFile;
  TIntegerRange_List FAddressRangeList;
};

}  // namespace panel
