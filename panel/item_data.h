// The items of a programming-image group: the EEPROM item with the group's three byte
// images (temp-file, file, device), extra data, a picture, a text list and an address
// range. Each item streams in two encodings: the property-list encoding of older stored
// images (Read_Data / Write_Data on the filer) and the binary encoding of the current one
// (Read_BinaryData / Write_BinaryData on a record's memory buffer).
#pragma once

#include "netmsg/published_properties.h"
#include "panel/ds_block_pool.h"
#include "panel/ds_memory_stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

enum class TItemDataType : uint8_t {
  idtEeprom = 0, idtExtra = 1, idtPicture = 2, idtText = 3, idtAddressRange = 4,
};

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TItemDataType, "idtEeprom", "idtExtra", "idtPicture", "idtText",
              "idtAddressRange");
}  // namespace netmsg

namespace panel {

// Bit n for kind n: [idtEeprom] is 1, [idtEeprom, idtAddressRange] 17.
using TItemDataTypes = netmsg::TNXSet<TItemDataType, uint8_t>;

enum class TEEpromCompareCriteria : uint8_t { compFileAndTemp = 0, compFileAndDevice = 1, compDeviceAndTemp = 2 };

// Which of a group's images an operation of the data stream manager means.
enum class TDataType : uint8_t { dtFile = 0, dtDevice = 1, dtDeviceOnly = 2, dtFileAndDevice = 3 };

// The filer of the property-list encoding.
using TDSWriter = netmsg::TPSWriter;
using TDSReader = netmsg::TPSReader;

// Base of the item kinds. Not registered itself: a stream never names it.
class TItemData : public netmsg::TPersistent {
  NX_CLASS(TItemData, netmsg::TPersistent)
 public:
  uint16_t Version = 0;
  uint16_t Revision = 0;

  TItemDataType ItemType() const { return FItemType; }

  // From another item: Version and Revision; any other class raises EAssignError.
  void Assign(const netmsg::TPersistent& Source) override;
  // The defaults of every field (what a new item holds).
  virtual void Init();
  // Property-list encoding: this class level's object header. Each overriding level
  // reads or writes the inherited block and then a block of its own.
  virtual void Read_Data(TDSReader& reader);
  virtual void Write_Data(TDSWriter& writer);
  // Binary encoding. Writing puts the kind (4 bytes) and the fields; reading takes the
  // fields that follow the kind. False when the buffer ended before a field was whole
  // (what was read stays); a stored length larger than the bytes left raises
  // netmsg::EReadError ("Stream read error") before anything is allocated.
  virtual bool Read_BinaryData(TDSMemoryStream& ms) { return true; }
  virtual void Write_BinaryData(TDSMemoryStream& ms) {}

 protected:
  explicit TItemData(TItemDataType kind) : FItemType(kind) {}

 private:
  TItemDataType FItemType;
};

class TEepromData : public TItemData {
  NX_CLASS(TEepromData, TItemData)
  HRVS_DS_POOLED(TEepromData)
 public:
  TEepromData() : TItemData(TItemDataType::idtEeprom) {}

  // Mirror the images' sizes when the item is written.
  uint32_t TempFileDataSize = 0;
  uint32_t FileDataSize = 0;
  uint32_t DeviceDataSize = 0;
  // The group's "Different" flag; the setter only stores it.
  bool EepromAreDifferent = false;

 private:
  // ImagesAlike's kept answer, noted by a reader's compare (so mutable); beside the flag
  // above, in the room its alignment leaves.
  enum class TAlike : uint8_t { Unknown, Alike, Different };
  mutable TAlike FImagesAlike = TAlike::Unknown;

 public:
  TDSMemoryStream& TempFileData() { return FTempFileData; }
  // The file and device images to change: each forgets that the two are known alike.
  TDSMemoryStream& FileData() {
    FImagesAlike = TAlike::Unknown;
    return FFileData;
  }
  TDSMemoryStream& DeviceData() {
    FImagesAlike = TAlike::Unknown;
    return FDeviceData;
  }
  const TDSMemoryStream& TempFileData() const { return FTempFileData; }
  const TDSMemoryStream& FileData() const { return FFileData; }
  const TDSMemoryStream& DeviceData() const { return FDeviceData; }

  // DA receives the image's bytes when it is not empty; returns the image's size.
  uint32_t GetFileEeprom(TDynArray& DA) const;
  uint32_t GetDeviceEeprom(TDynArray& DA) const;
  uint32_t GetTempFileEeprom(TDynArray& DA) const;
  // Replace the image by DA's bytes; an empty DA changes nothing. The device setter also
  // stores the size in DeviceDataSize.
  void SetFileEeprom(const TDynArray& DA);
  void SetTempFileEeprom(const TDynArray& DA);
  void SetDeviceEeprom(const TDynArray& DA);
  // The image becomes Count bytes, each DefaultValue.
  void SetFileEepromSize(uint32_t Count, uint8_t DefaultValue);
  void SetDeviceEepromSize(uint32_t Count, uint8_t DefaultValue);
  void SetTempFileEepromSize(uint32_t Count, uint8_t DefaultValue);
  bool FileEepromIsEmpty() const { return FFileData.Size() == 0; }
  bool DeviceEepromIsEmpty() const { return FDeviceData.Size() == 0; }
  bool TempFileEepromIsEmpty() const { return FTempFileData.Size() == 0; }
  bool EepromsAreEmpty() const;

  // False when either is missing or empty or the sizes differ; a mask of 0 or 255 compares
  // whole bytes, any other the masked bits of each position.
  static bool EepromsAreEqual(const TDSMemoryStream* DS1, const TDSMemoryStream* Ds2, uint8_t bitsUsed);
  bool EepromsAreEqualEx(TEEpromCompareCriteria comp) const;
  // Whether the file and device images hold the same bytes (sizes included). The answer of
  // a compare is kept until either image may change: every setter and reader here, and the
  // mutable FileData and DeviceData (through which every other writer goes), forget it.
  bool ImagesAlike() const {
    if (FImagesAlike == TAlike::Unknown) CompareImages();
    return FImagesAlike == TAlike::Alike;
  }

  // Byte ranges are taken in 64 bits: a negative start or length, or one whose end passes
  // the image, counts as past the end.
  //
  // Writes DA into the file image at Start, keeping the bits outside BitsUsed (DA's bytes
  // are merged in place). False, nothing changed, when the block passes the end, when no
  // byte differs on BitsUsed, and always for BitsUsed 0. The image's position ends at 0.
  bool SetFileEepromBlock(int64_t Start, TDynArray& DA, uint8_t BitsUsed);
  // The same write with the bytes left as given: the image ends as above (DA's merged bytes).
  bool SetFileEepromBlock(int64_t Start, std::span<const uint8_t> Bytes, uint8_t BitsUsed);
  // False when file and device images differ in size or the range passes the end of the
  // file image; else true when the Len bytes from Start differ (on BitsUsed, 0 and 255
  // meaning whole bytes).
  bool IsFileAndDeviceEepromBlockAreDifferent(int64_t Start, int64_t Len, uint8_t BitsUsed) const;
  bool EepromBytesAreEqual(int64_t StartAddress, int64_t nCount, bool TempFile) const;
  // MS's content becomes nCount bytes of the image from StartAddress; false, MS untouched,
  // when MS is missing, the image is empty or the range passes its end.
  bool GetFileEepromBytes(int64_t StartAddress, int64_t nCount, TDSMemoryStream* MS) const;
  bool GetDeviceEepromBytes(int64_t StartAddress, int64_t nCount, TDSMemoryStream* MS) const;
  bool GetTempFileEepromBytes(int64_t StartAddress, int64_t nCount, TDSMemoryStream* MS) const;
  // Overwrites the image from StartAddress with the whole of MS; false when MS is missing
  // or empty, the image is empty or the range passes its end.
  bool ReplaceFileEepromBytes(int64_t StartAddress, const TDSMemoryStream* MS);
  bool ReplaceDeviceEepromBytes(int64_t StartAddress, const TDSMemoryStream* MS);
  bool ReplaceTempFileEepromBytes(int64_t StartAddress, const TDSMemoryStream* MS);

  void Assign(const netmsg::TPersistent& Source) override;
  void Init() override;
  void Read_Data(TDSReader& reader) override;
  void Write_Data(TDSWriter& writer) override;
  bool Read_BinaryData(TDSMemoryStream& ms) override;
  void Write_BinaryData(TDSMemoryStream& ms) override;

 private:
  TDSMemoryStream FTempFileData;
  TDSMemoryStream FFileData;
  TDSMemoryStream FDeviceData;
  void CompareImages() const;
};

class TExtraData : public TItemData {
  NX_CLASS(TExtraData, TItemData)
  HRVS_DS_POOLED(TExtraData)
 public:
  TExtraData() : TItemData(TItemDataType::idtExtra) {}

  uint32_t DataSize = 0;  // mirrors the data's size when the item is written

  TDSMemoryStream& Data() { return FData; }
  const TDSMemoryStream& Data() const { return FData; }
  uint32_t GetData(TDynArray& DA) const;
  void SetData(const TDynArray& DA);
  void SetDataSize(uint32_t Count, uint8_t DefaultValue);
  bool DataIsEmpty() const { return FData.Size() == 0; }
  bool GetDataBytes(int64_t StartAddress, int64_t nCount, TDSMemoryStream* MS) const;
  bool ReplaceDataBytes(int64_t StartAddress, const TDSMemoryStream* MS);

  void Assign(const netmsg::TPersistent& Source) override;
  void Init() override;
  void Read_Data(TDSReader& reader) override;
  void Write_Data(TDSWriter& writer) override;
  bool Read_BinaryData(TDSMemoryStream& ms) override;
  void Write_BinaryData(TDSMemoryStream& ms) override;

 private:
  TDSMemoryStream FData;
};

// The picture a picture item owns. Its graphic is kept as opaque bytes: the extension of
// the graphic's format and the graphic's saved form, written back byte for byte. The
// picture holds a graphic while the saved form is not empty. In the property-list
// encoding it carries the defined property "Data" (vaBinary: the extension as a length
// byte and 8-bit characters, then the saved form); readers skip it, since the item's raw
// tail carries the picture again.
class TDSPicture : public netmsg::TPersistent {
  NX_CLASS(TDSPicture, netmsg::TPersistent)
 public:
  bool Empty() const { return FSavedData.empty(); }
  const std::u16string& Extension() const { return FExtension; }
  const TDynArray& SavedData() const { return FSavedData; }
  // An empty saved form leaves the picture empty.
  void SetGraphic(std::u16string extension, TDynArray savedData);
  void Clear();

  void AssignData(const netmsg::TPersistent& Source) override;
  void WriteBinaryProperties(netmsg::TPSWriter& writer) const override;
  bool ReadBinaryProperty(std::string_view name, netmsg::TPSReader& reader) override;

 private:
  std::u16string FExtension;
  TDynArray FSavedData;
};

class TPictureData : public TItemData {
  NX_CLASS(TPictureData, TItemData)
 public:
  TPictureData() : TItemData(TItemDataType::idtPicture) {}

  std::u16string PictureExt;  // the picture format's file extension
  uint32_t PictureSize = 0;
  TDSPicture Picture;
  std::u16string Name;

  void Assign(const netmsg::TPersistent& Source) override;
  void Init() override;
  void Read_Data(TDSReader& reader) override;
  void Write_Data(TDSWriter& writer) override;
  bool Read_BinaryData(TDSMemoryStream& ms) override;
  void Write_BinaryData(TDSMemoryStream& ms) override;
};

// An owned list of wide texts, streamed as its inner property "Strings".
class TDSWideStrings : public netmsg::TPersistent {
  NX_CLASS(TDSWideStrings, netmsg::TPersistent)
 public:
  std::vector<std::u16string> Strings;

  int Count() const { return static_cast<int>(Strings.size()); }
  void Add(std::u16string line) { Strings.push_back(std::move(line)); }
  void Clear() { Strings.clear(); }
  // Every line followed by CR LF.
  std::u16string Text() const;
  // Splits at CR LF, CR or LF; a last line break adds no empty line; the text ends at
  // its first NUL character.
  void SetText(std::u16string_view text);
};

class TTextData : public TItemData {
  NX_CLASS(TTextData, TItemData)
 public:
  TTextData() : TItemData(TItemDataType::idtText) {}

  TDSWideStrings TextList;

  void Assign(const netmsg::TPersistent& Source) override;
  void Init() override;
  void Read_Data(TDSReader& reader) override;
  void Write_Data(TDSWriter& writer) override;
  bool Read_BinaryData(TDSMemoryStream& ms) override;
  void Write_BinaryData(TDSMemoryStream& ms) override;
};

class TAddressRange : public TItemData {
  NX_CLASS(TAddressRange, TItemData)
  HRVS_DS_POOLED(TAddressRange)
 public:
  TAddressRange() : TItemData(TItemDataType::idtAddressRange) {}

  uint32_t RangeStart = 0;  // inclusive byte addresses
  uint32_t RangeEnd = 0;
  uint8_t BitsUsed = 0;     // the bit mask the range's bytes use
  uint32_t LoBlockCounterId = 0;
  uint32_t HiBlockCounterId = 0;
  int32_t MsgID = -1;
  int32_t LabelType = -1;

  // RangeEnd - RangeStart + 1, or -1 when RangeEnd < RangeStart: such a range counts as
  // past the end of every image it is applied to.
  int64_t BlockLength() const;

  void Assign(const netmsg::TPersistent& Source) override;
  void Init() override;
  void Read_Data(TDSReader& reader) override;
  void Write_Data(TDSWriter& writer) override;
  bool Read_BinaryData(TDSMemoryStream& ms) override;
  void Write_BinaryData(TDSMemoryStream& ms) override;
};

// The item of a kind (0 to 4) as stored in the binary encoding; none for any other kind.
std::unique_ptr<TItemData> CreateItemOfKind(uint32_t kind);

}  // namespace panel
