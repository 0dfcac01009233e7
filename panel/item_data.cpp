/*
 * Implements the stored items of a data stream: EEPROM images, extra bytes, pictures, texts and
 * address ranges. CreateItemOfKind makes an empty item from its kind number, and the item then
 * loads itself. Read_Data and Write_Data use a property list, followed by raw bytes for images and
 * pictures; the BinaryData pair uses a flat form whose leading kind number the caller must have
 * read already. Readers and writers must keep the same field order. The byte-holding items share
 * the range-checked helpers, and TEepromData also remembers whether its file and device images are
 * alike until one may have changed.
 */
#include "panel/item_data.h"

#include "netmsg/stream_errors.h"
#include "panel/ds_stream_io.h"

#include <algorithm>
#include <cstring>

namespace panel {

const netmsg::TClassInfo& TItemData::StaticClassInfo() {
  using Self = TItemData;
  // No factory: only the item kinds are created, by kind or by their registered names.
  static const netmsg::TClassInfo info("TItemData", &netmsg::TPersistent::StaticClassInfo(), nullptr,
                                       {NX_PROP_DEFAULT(Version, 0), NX_PROP_DEFAULT(Revision, 0)});
  return info;
}

NX_DEFINE_CLASS(TEepromData, NX_PROP_DEFAULT(TempFileDataSize, 0), NX_PROP_DEFAULT(FileDataSize, 0),
                NX_PROP_DEFAULT(DeviceDataSize, 0), NX_PROP_DEFAULT(EepromAreDifferent, 0))
NX_DEFINE_CLASS(TExtraData, NX_PROP_DEFAULT(DataSize, 0))
NX_DEFINE_CLASS(TDSPicture)
NX_DEFINE_CLASS(TPictureData, NX_PROP(PictureExt), NX_PROP_DEFAULT(PictureSize, 0), NX_PROP(Picture),
                NX_PROP(Name))
NX_DEFINE_CLASS(TDSWideStrings, NX_PROP(Strings))
NX_DEFINE_CLASS(TTextData, NX_PROP(TextList))
// No defaults: every field of a range is written.
NX_DEFINE_CLASS(TAddressRange, NX_PROP(RangeStart), NX_PROP(RangeEnd), NX_PROP(BitsUsed),
                NX_PROP(LoBlockCounterId), NX_PROP(HiBlockCounterId), NX_PROP(MsgID), NX_PROP(LabelType))

namespace {

// The range [start, start + count) lies inside an image of `size` bytes. Computed in 64
// bits, so that no start and count can wrap round to a small end.
bool RangeInside(int64_t start, int64_t count, int64_t size) {
  // Subtracting instead of adding start and count keeps the test free of overflow. With size 100,
  // start 90 and count 10 fit and count 11 does not; start 100 with count 0 is still inside.
  return start >= 0 && count >= 0 && start <= size && count <= size - start;
}

// For comparisons 0 means the whole byte, just as 255 does; 0x0F compares the low four bits only.
// SetFileEepromBlock does not go through here, and there 0 means that no bit counts.
uint8_t CompareMask(uint8_t bitsUsed) { return (bitsUsed == 0 || bitsUsed == 255) ? 0xFF : bitsUsed; }

// An empty image answers 0 and leaves DA as it was, so the caller must go by the returned size and
// not by what DA holds.
uint32_t GetImage(const TDSMemoryStream& image, TDynArray& DA) {
  if (image.Size() > 0) DA = image.Bytes();
  return static_cast<uint32_t>(image.Size());
}

// An empty array is ignored and the old image stays. To empty an image, use SetImageSize with a
// count of 0.
void SetImage(TDSMemoryStream& image, const TDynArray& DA) {
  if (!DA.empty()) image.SetBytes(DA);
}

// Sizes the image and sets every byte to value, old contents included. The position goes back to 0
// so that a later read starts at the first byte.
void SetImageSize(TDSMemoryStream& image, uint32_t count, uint8_t value) {
  image.SetSize(count);
  if (count > 0) std::memset(image.Memory(), value, count);
  image.SetPosition(0);
}

// Copies part of an image into MS, replacing what MS held. MS is left alone when the answer is
// false: no target, an empty image or a range that is not wholly inside.
bool GetImageBytes(const TDSMemoryStream& image, int64_t start, int64_t count, TDSMemoryStream* MS) {
  if (!MS || image.Size() == 0 || !RangeInside(start, count, image.Size())) return false;
  // A copy first: MS may be the image itself.
  const TDynArray bytes(image.Memory() + start, image.Memory() + start + count);
  MS->SetBytes(bytes);
  return true;
}

// Overwrites in place and does not grow the image: 10 bytes at start 95 of a 100-byte image are
// refused as a whole, not cut to 5.
bool ReplaceImageBytes(TDSMemoryStream& image, int64_t start, const TDSMemoryStream* MS) {
  if (!MS || MS->Size() == 0 || image.Size() == 0 || !RangeInside(start, MS->Size(), image.Size()))
    return false;
  // memmove, since MS may be the image itself; it then fits only at start 0.
  std::memmove(image.Memory() + start, MS->Memory(), static_cast<size_t>(MS->Size()));
  return true;
}

// The raw tail of the property-list encoding: `count` bytes, as the header declared them.
void ReadTail(TDSReader& reader, uint32_t count, TDSMemoryStream& image) {
  // Checked before SetSize, so that a declared count beyond the end of the stream is caught before
  // memory is taken for it.
  dsio::CheckLeft(reader.Stream(), count);
  image.SetSize(count);
  reader.Read(image.Memory(), count);
  image.SetPosition(0);
}

// Writes no length of its own. The reader learns it from the size property in the header, which
// must therefore be current before the header is written.
void WriteTail(TDSWriter& writer, const TDSMemoryStream& image) { writer.Write(image.Memory(), image.Size()); }

}  // namespace

// Any other number gives nil, so the caller must test the result before reading into it.
std::unique_ptr<TItemData> CreateItemOfKind(uint32_t kind) {
  switch (kind) {
    case 0: return std::make_unique<TEepromData>();
    case 1: return std::make_unique<TExtraData>();
    case 2: return std::make_unique<TPictureData>();
    case 3: return std::make_unique<TTextData>();
    case 4: return std::make_unique<TAddressRange>();
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// TItemData

void TItemData::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  const auto* source = dynamic_cast<const TItemData*>(&Source);
  // A source that is no item at all is left to the base class; an item of another kind gets past
  // this test and gives its version and revision.
  if (!source) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  Version = source->Version;
  Revision = source->Revision;
}

void TItemData::Init() {
  Version = 0;
  Revision = 0;
}

void TItemData::Read_Data(TDSReader& reader) { dsio::ReadObjectHeader(reader, *this); }

void TItemData::Write_Data(TDSWriter& writer) { dsio::WriteObjectHeader(writer, *this); }

// ---------------------------------------------------------------------------------------
// TEepromData

uint32_t TEepromData::GetFileEeprom(TDynArray& DA) const { return GetImage(FFileData, DA); }
uint32_t TEepromData::GetDeviceEeprom(TDynArray& DA) const { return GetImage(FDeviceData, DA); }
uint32_t TEepromData::GetTempFileEeprom(TDynArray& DA) const { return GetImage(FTempFileData, DA); }

// The remembered comparison is dropped even for an empty array, which changes nothing; the cost is
// one more comparison later.
void TEepromData::SetFileEeprom(const TDynArray& DA) {
  FImagesAlike = TAlike::Unknown;
  SetImage(FFileData, DA);
}
// The remembered comparison covers the file and device images only, so a new temporary image
// leaves it valid.
void TEepromData::SetTempFileEeprom(const TDynArray& DA) { SetImage(FTempFileData, DA); }

void TEepromData::SetDeviceEeprom(const TDynArray& DA) {
  FImagesAlike = TAlike::Unknown;
  if (DA.empty()) return;
  FDeviceData.SetBytes(DA);
  // Kept in step at once here; TempFileDataSize and FileDataSize are brought up to date when the
  // item is written.
  DeviceDataSize = static_cast<uint32_t>(FDeviceData.Size());
}

void TEepromData::SetFileEepromSize(uint32_t Count, uint8_t DefaultValue) {
  FImagesAlike = TAlike::Unknown;
  SetImageSize(FFileData, Count, DefaultValue);
}
void TEepromData::SetDeviceEepromSize(uint32_t Count, uint8_t DefaultValue) {
  FImagesAlike = TAlike::Unknown;
  SetImageSize(FDeviceData, Count, DefaultValue);
}
void TEepromData::SetTempFileEepromSize(uint32_t Count, uint8_t DefaultValue) {
  SetImageSize(FTempFileData, Count, DefaultValue);
}

bool TEepromData::EepromsAreEmpty() const {
  return FileEepromIsEmpty() && DeviceEepromIsEmpty() && TempFileEepromIsEmpty();
}

// Two empty images, or two of different sizes, count as not equal. CompareImages differs on the
// first point and takes two empty images as alike.
bool TEepromData::EepromsAreEqual(const TDSMemoryStream* DS1, const TDSMemoryStream* Ds2, uint8_t bitsUsed) {
  if (!DS1 || !Ds2 || DS1->Size() == 0 || Ds2->Size() == 0 || DS1->Size() != Ds2->Size()) return false;
  const uint8_t mask = CompareMask(bitsUsed);
  const uint8_t* a = DS1->Memory();
  const uint8_t* b = Ds2->Memory();
  const auto size = static_cast<size_t>(DS1->Size());
  // With every bit in use a plain memory compare answers; the masked loop below is for partial
  // bytes.
  if (mask == 255) return std::memcmp(a, b, size) == 0;
  // Eight bytes at a time under the mask repeated in every byte, then the rest.
  const uint64_t wide = 0x0101010101010101ull * mask;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t x, y;
    // Copied with memcpy because the addresses need not be aligned for 64-bit reads. Byte order
    // does not matter, as the mask is the same in all eight bytes.
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if ((x & wide) != (y & wide)) return false;
  }
  // The last bytes, at most seven: of 20 bytes the loop above takes 16 and this one takes 4.
  for (; i < size; ++i)
    if ((a[i] & mask) != (b[i] & mask)) return false;
  return true;
}

bool TEepromData::EepromsAreEqualEx(TEEpromCompareCriteria comp) const {
  switch (comp) {
    case TEEpromCompareCriteria::compFileAndTemp: return EepromsAreEqual(&FFileData, &FTempFileData, 255);
    case TEEpromCompareCriteria::compFileAndDevice: return EepromsAreEqual(&FFileData, &FDeviceData, 255);
    case TEEpromCompareCriteria::compDeviceAndTemp: return EepromsAreEqual(&FTempFileData, &FDeviceData, 255);
  }
  return false;
}

// Writes through the span version and then copies the image's bytes back, so that DA shows what is
// really stored, with the bits kept from the old image. On false DA stays as given.
bool TEepromData::SetFileEepromBlock(int64_t Start, TDynArray& DA, uint8_t BitsUsed) {
  if (!SetFileEepromBlock(Start, std::span<const uint8_t>(DA), BitsUsed)) return false;
  // DA's bytes merged as the image took them.
  std::memcpy(DA.data(), FFileData.Memory() + Start, DA.size());
  return true;
}

// Answers whether the image changed. False therefore covers both a block outside the image and one
// that brings nothing new on BitsUsed, and a caller cannot tell the two apart from the answer.
bool TEepromData::SetFileEepromBlock(int64_t Start, std::span<const uint8_t> Bytes, uint8_t BitsUsed) {
  FImagesAlike = TAlike::Unknown;
  const auto count = static_cast<int64_t>(Bytes.size());
  if (!RangeInside(Start, count, FFileData.Size())) return false;
  uint8_t* old = FFileData.Memory() + Start;
  // Nothing is written unless a byte differs on BitsUsed; then every byte is written: a byte
  // that differs with the old bits outside BitsUsed merged in, the others as given.
  size_t first = 0;
  while (first < Bytes.size() && ((old[first] ^ Bytes[first]) & BitsUsed) == 0) ++first;
  // Stays false for an empty block, and for BitsUsed 0, under which no byte can differ.
  const bool result = first < Bytes.size();
  if (result && BitsUsed == 0xFF) {
    // Whole bytes: those before the first differing one are equal already.
    std::memcpy(old + first, Bytes.data() + first, Bytes.size() - first);
  } else if (result) {
    // Starts at 0 and not at first: the bytes before it are equal on BitsUsed only and may still
    // differ in the other bits.
    for (size_t i = 0; i < Bytes.size(); ++i) {
      const uint8_t o = old[i];
      const uint8_t n = Bytes[i];
      // With BitsUsed 0x0F, old 0xA5 and new 0x5A give 0xAA: the high half is kept and the low
      // half taken. Old 0xA5 and new 0x15 agree on the low half, so the byte becomes 0x15 as
      // given.
      old[i] = ((o ^ n) & BitsUsed) != 0 ? static_cast<uint8_t>((o & ~BitsUsed) | (n & BitsUsed)) : n;
    }
  }
  FFileData.SetPosition(0);
  return result;
}

// False does not prove the blocks equal: it is also the answer when the images differ in size or
// the block is not inside them.
bool TEepromData::IsFileAndDeviceEepromBlockAreDifferent(int64_t Start, int64_t Len, uint8_t BitsUsed) const {
  if (FFileData.Size() != FDeviceData.Size()) return false;
  if (!RangeInside(Start, Len, FFileData.Size())) return false;
  const uint8_t mask = CompareMask(BitsUsed);
  const uint8_t* f = FFileData.Memory() + Start;
  const uint8_t* d = FDeviceData.Memory() + Start;
  for (int64_t i = 0; i < Len; ++i)
    if ((f[i] & mask) != (d[i] & mask)) return true;
  return false;
}

// Compares the whole images and stores the outcome in FImagesAlike, where it holds until a method
// that may change either image sets it back to Unknown. Two empty images are alike, and the size
// test keeps memcmp away from them.
void TEepromData::CompareImages() const {
  const bool alike = FFileData.Size() == FDeviceData.Size() &&
                     (FFileData.Size() == 0 ||
                      std::memcmp(FFileData.Memory(), FDeviceData.Memory(), static_cast<size_t>(FFileData.Size())) == 0);
  FImagesAlike = alike ? TAlike::Alike : TAlike::Different;
}

// Compares a block of the device image with the temporary or the file image. All three images must
// be present, whichever is chosen, and the file image must match the device image in size even
// when the temporary one is compared. An empty range inside the image is equal.
bool TEepromData::EepromBytesAreEqual(int64_t StartAddress, int64_t nCount, bool TempFile) const {
  if (TempFileEepromIsEmpty() || DeviceEepromIsEmpty()) return false;
  if (FileEepromIsEmpty() || FFileData.Size() != FDeviceData.Size()) return false;
  if (TempFile && FTempFileData.Size() != FDeviceData.Size()) return false;
  if (!RangeInside(StartAddress, nCount, FFileData.Size())) return false;
  const TDSMemoryStream& source = TempFile ? FTempFileData : FFileData;
  return nCount == 0 ||
         std::memcmp(source.Memory() + StartAddress, FDeviceData.Memory() + StartAddress,
                     static_cast<size_t>(nCount)) == 0;
}

bool TEepromData::GetFileEepromBytes(int64_t StartAddress, int64_t nCount, TDSMemoryStream* MS) const {
  return GetImageBytes(FFileData, StartAddress, nCount, MS);
}
bool TEepromData::GetDeviceEepromBytes(int64_t StartAddress, int64_t nCount, TDSMemoryStream* MS) const {
  return GetImageBytes(FDeviceData, StartAddress, nCount, MS);
}
bool TEepromData::GetTempFileEepromBytes(int64_t StartAddress, int64_t nCount, TDSMemoryStream* MS) const {
  return GetImageBytes(FTempFileData, StartAddress, nCount, MS);
}
bool TEepromData::ReplaceFileEepromBytes(int64_t StartAddress, const TDSMemoryStream* MS) {
  FImagesAlike = TAlike::Unknown;
  return ReplaceImageBytes(FFileData, StartAddress, MS);
}
// The image keeps its length, so DeviceDataSize needs no update here.
bool TEepromData::ReplaceDeviceEepromBytes(int64_t StartAddress, const TDSMemoryStream* MS) {
  FImagesAlike = TAlike::Unknown;
  return ReplaceImageBytes(FDeviceData, StartAddress, MS);
}
bool TEepromData::ReplaceTempFileEepromBytes(int64_t StartAddress, const TDSMemoryStream* MS) {
  return ReplaceImageBytes(FTempFileData, StartAddress, MS);
}

void TEepromData::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  TItemData::Assign(Source);
  const auto* source = dynamic_cast<const TEepromData*>(&Source);
  // An item of another kind has by now given its version and revision; the images stay as they
  // were.
  if (!source) return;
  // Reset rather than copied from the source: the next question compares the new images afresh.
  FImagesAlike = TAlike::Unknown;
  FTempFileData.CopyContent(source->FTempFileData);
  FFileData.CopyContent(source->FFileData);
  FDeviceData.CopyContent(source->FDeviceData);
  TempFileDataSize = source->TempFileDataSize;
  FileDataSize = source->FileDataSize;
  DeviceDataSize = source->DeviceDataSize;
  EepromAreDifferent = source->EepromAreDifferent;
}

void TEepromData::Init() {
  TItemData::Init();
  TempFileDataSize = FileDataSize = DeviceDataSize = 0;
  EepromAreDifferent = false;
  FImagesAlike = TAlike::Unknown;
  FTempFileData.Clear();
  FFileData.Clear();
  FDeviceData.Clear();
}

void TEepromData::Read_Data(TDSReader& reader) {
  FImagesAlike = TAlike::Unknown;
  TItemData::Read_Data(reader);
  // The second object header. TItemData::Write_Data writes one and the class's own Write_Data
  // another, so both must be read for the stream to stand at the class name.
  dsio::ReadObjectHeader(reader, *this);
  // The raw bytes are taken only when the class name after the headers is this class's own;
  // otherwise the read ends here.
  if (!dsio::ReadClassNameIs(reader, ClassName())) return;
  // The sizes just read from the header are the lengths of the three tails. The tails carry no
  // marks, so the order of temporary, file and device image must match Write_Data.
  ReadTail(reader, TempFileDataSize, FTempFileData);
  ReadTail(reader, FileDataSize, FFileData);
  ReadTail(reader, DeviceDataSize, FDeviceData);
}

void TEepromData::Write_Data(TDSWriter& writer) {
  // Before the headers, because they carry these sizes and the reader cuts the tails by them. A
  // stale size would shift every byte that follows.
  TempFileDataSize = static_cast<uint32_t>(FTempFileData.Size());
  FileDataSize = static_cast<uint32_t>(FFileData.Size());
  DeviceDataSize = static_cast<uint32_t>(FDeviceData.Size());
  TItemData::Write_Data(writer);
  dsio::WriteObjectHeader(writer, *this);
  writer.WriteString(ClassName());
  WriteTail(writer, FTempFileData);
  WriteTail(writer, FFileData);
  WriteTail(writer, FDeviceData);
}

// Starts after the kind number: a flag byte, then the temporary, file and device images, each
// behind its 32-bit size. A stream that ends before the flag or a size answers false, with the
// parts already read left in the item. Version and revision are not part of this form and keep
// their values.
bool TEepromData::Read_BinaryData(TDSMemoryStream& ms) {
  FImagesAlike = TAlike::Unknown;
  uint8_t different;
  if (!dsio::ReadU8(ms, different)) return false;
  EepromAreDifferent = different != 0;
  uint32_t size;
  if (!dsio::ReadU32(ms, size)) return false;
  dsio::ReadImage(ms, size, FTempFileData);
  TempFileDataSize = size;
  if (!dsio::ReadU32(ms, size)) return false;
  dsio::ReadImage(ms, size, FFileData);
  FileDataSize = size;
  if (!dsio::ReadU32(ms, size)) return false;
  dsio::ReadImage(ms, size, FDeviceData);
  DeviceDataSize = size;
  return true;
}

void TEepromData::Write_BinaryData(TDSMemoryStream& ms) {
  dsio::WriteU32(ms, static_cast<uint32_t>(ItemType()));
  dsio::WriteU8(ms, EepromAreDifferent ? 1 : 0);
  TempFileDataSize = static_cast<uint32_t>(FTempFileData.Size());
  FileDataSize = static_cast<uint32_t>(FFileData.Size());
  DeviceDataSize = static_cast<uint32_t>(FDeviceData.Size());
  // WriteImage has to put the size before the bytes, since Read_BinaryData takes a 32-bit size
  // ahead of each image.
  dsio::WriteImage(ms, FTempFileData);
  dsio::WriteImage(ms, FFileData);
  dsio::WriteImage(ms, FDeviceData);
}

// ---------------------------------------------------------------------------------------
// TExtraData

uint32_t TExtraData::GetData(TDynArray& DA) const { return GetImage(FData, DA); }
void TExtraData::SetData(const TDynArray& DA) { SetImage(FData, DA); }
// Sets the length of the held bytes, not the DataSize property, which follows only when the item
// is written or read.
void TExtraData::SetDataSize(uint32_t Count, uint8_t DefaultValue) { SetImageSize(FData, Count, DefaultValue); }

bool TExtraData::GetDataBytes(int64_t StartAddress, int64_t nCount, TDSMemoryStream* MS) const {
  return GetImageBytes(FData, StartAddress, nCount, MS);
}

bool TExtraData::ReplaceDataBytes(int64_t StartAddress, const TDSMemoryStream* MS) {
  return ReplaceImageBytes(FData, StartAddress, MS);
}

void TExtraData::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  TItemData::Assign(Source);
  const auto* source = dynamic_cast<const TExtraData*>(&Source);
  if (!source) return;
  FData.CopyContent(source->FData);
  DataSize = source->DataSize;
}

void TExtraData::Init() {
  TItemData::Init();
  DataSize = 0;
  FData.Clear();
}

void TExtraData::Read_Data(TDSReader& reader) {
  TItemData::Read_Data(reader);
  dsio::ReadObjectHeader(reader, *this);
  // As for the EEPROM item: two headers, then the class name, and the bytes only if the name fits.
  if (!dsio::ReadClassNameIs(reader, ClassName())) return;
  ReadTail(reader, DataSize, FData);
}

void TExtraData::Write_Data(TDSWriter& writer) {
  // Must precede the headers, which carry it as the length of the tail.
  DataSize = static_cast<uint32_t>(FData.Size());
  TItemData::Write_Data(writer);
  dsio::WriteObjectHeader(writer, *this);
  writer.WriteString(ClassName());
  WriteTail(writer, FData);
}

bool TExtraData::Read_BinaryData(TDSMemoryStream& ms) {
  uint32_t size;
  if (!dsio::ReadU32(ms, size)) return false;
  dsio::ReadImage(ms, size, FData);
  DataSize = size;
  return true;
}

void TExtraData::Write_BinaryData(TDSMemoryStream& ms) {
  dsio::WriteU32(ms, static_cast<uint32_t>(ItemType()));
  DataSize = static_cast<uint32_t>(FData.Size());
  dsio::WriteImage(ms, FData);
}

// ---------------------------------------------------------------------------------------
// TDSPicture

void TDSPicture::SetGraphic(std::u16string extension, TDynArray savedData) {
  // No data means no picture, so the extension is dropped as well; an extension is not kept beside
  // empty data.
  if (savedData.empty()) {
    Clear();
    return;
  }
  FExtension = std::move(extension);
  FSavedData = std::move(savedData);
}

void TDSPicture::Clear() {
  FExtension.clear();
  FSavedData.clear();
}

// A source of another class is passed over without an error, and assigning a picture to itself
// does nothing.
void TDSPicture::AssignData(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TDSPicture*>(&Source);
  if (!source || source == this) return;
  FExtension = source->FExtension;
  FSavedData = source->FSavedData;
}

// Packs the picture into one binary property: a length byte, the extension in the ANSI code page,
// then the picture's bytes. An extension "bmp" with 10 bytes of data makes 14 bytes, the first of
// them 3. An empty picture writes no property.
void TDSPicture::WriteBinaryProperties(netmsg::TPSWriter& writer) const {
  if (Empty()) return;
  std::string ext = netmsg::WideToAnsi(FExtension);
  // The length has only one byte to go in, so a longer text is cut to 255.
  if (ext.size() > 255) ext.resize(255);
  TDynArray data;
  data.reserve(1 + ext.size() + FSavedData.size());
  data.push_back(static_cast<uint8_t>(ext.size()));
  data.insert(data.end(), ext.begin(), ext.end());
  data.insert(data.end(), FSavedData.begin(), FSavedData.end());
  writer.WriteBinary("Data", data.data(), static_cast<uint32_t>(data.size()));
}

bool TDSPicture::ReadBinaryProperty(std::string_view name, netmsg::TPSReader& reader) {
  // Setting bit 0x20 folds ASCII upper and lower case together, so "data" and "DATA" match too.
  // False tells the reader that the property is not handled here.
  if (name.size() != 4 || !std::equal(name.begin(), name.end(), "Data", [](char a, char b) {
        return (a | 0x20) == (b | 0x20);
      }))
    return false;
  // The item's raw tail carries the picture again: the value is skipped.
  reader.CheckValue(netmsg::TValueType::vaBinary);
  // The length is stored low byte first and put together by shifts, so the result does not depend
  // on the machine's byte order: 0E 00 00 00 is 14.
  uint8_t b[4];
  reader.Read(b, 4);
  const uint32_t count = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  dsio::CheckLeft(reader.Stream(), count);
  // The value must be stepped over exactly, because the next property starts right behind it.
  reader.Stream().SetPosition(reader.Position() + count);
  return true;
}

// ---------------------------------------------------------------------------------------
// TPictureData

void TPictureData::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  TItemData::Assign(Source);
  const auto* source = dynamic_cast<const TPictureData*>(&Source);
  if (!source) return;
  Picture.Assign(source->Picture);
  PictureExt = source->PictureExt;
  PictureSize = source->PictureSize;
  Name = source->Name;
}

void TPictureData::Init() {
  TItemData::Init();
  PictureExt.clear();
  PictureSize = 0;
  Picture.Clear();
  Name.clear();
}

void TPictureData::Read_Data(TDSReader& reader) {
  TItemData::Read_Data(reader);
  dsio::ReadObjectHeader(reader, *this);
  if (!dsio::ReadClassNameIs(reader, ClassName())) return;
  // The tail as Write_Data lays it out: a length byte and the extension, then a 32-bit size and
  // the picture's bytes. This is where the picture really comes from, since the property of the
  // same content was skipped.
  const uint8_t extLength = reader.ReadByte();
  std::string ext(extLength, '\0');
  reader.Read(ext.data(), extLength);
  const int32_t size = reader.ReadInteger();
  // Refused before the cast below, which would turn a negative size into a huge one.
  if (size < 0) throw netmsg::EReadError(netmsg::kStreamReadError);
  dsio::CheckLeft(reader.Stream(), static_cast<uint32_t>(size));
  TDynArray saved(static_cast<size_t>(size));
  reader.Read(saved.data(), size);
  // A size of 0 clears the picture, and the extension just read goes with it.
  Picture.SetGraphic(netmsg::AnsiToWide(ext), std::move(saved));
}

void TPictureData::Write_Data(TDSWriter& writer) {
  TItemData::Write_Data(writer);
  dsio::WriteObjectHeader(writer, *this);
  writer.WriteString(ClassName());
  // Cut to 255 bytes like the extension in the property, as it too follows a one-byte length.
  std::string ext = Picture.Empty() ? std::string() : netmsg::WideToAnsi(Picture.Extension());
  if (ext.size() > 255) ext.resize(255);
  writer.WriteByte(static_cast<uint8_t>(ext.size()));
  writer.Write(ext.data(), static_cast<int64_t>(ext.size()));
  const TDynArray& saved = Picture.SavedData();
  writer.WriteInteger(static_cast<int32_t>(saved.size()));
  writer.Write(saved.data(), static_cast<int64_t>(saved.size()));
}

bool TPictureData::Read_BinaryData(TDSMemoryStream& ms) {
  uint32_t size;
  if (!dsio::ReadU32(ms, size)) return false;
  // The writer puts nothing after a zero size, so reading on would eat into the next item. Picture
  // and Name keep what they held.
  if (size == 0) return true;
  // The extension: n bytes into the start of an n-character text, its other bytes zero.
  uint32_t n;
  if (!dsio::ReadU32(ms, n)) return false;
  dsio::CheckLeft(ms, n);
  // n counts characters, but only n bytes are stored, half of the UTF-16 text. For "bmp" the
  // stream holds 62 00 6D, and the zeros set here fill the rest: the result is "b", "m" and a zero
  // character. Reading 2n bytes would put the name length out of step.
  TDynArray extBytes(size_t{n} * 2, 0);
  if (!dsio::ReadBytes(ms, extBytes.data(), n)) return false;
  std::u16string ext(n, u'\0');
  for (uint32_t i = 0; i < n; ++i)
    ext[i] = static_cast<char16_t>(extBytes[2 * size_t{i}] | (extBytes[2 * size_t{i} + 1] << 8));
  uint32_t m;
  if (!dsio::ReadU32(ms, m)) return false;
  std::u16string name = dsio::ReadUtf16(ms, m);
  Name = std::move(name);
  // The size was read at the very start, but the picture's bytes come last, after the extension
  // and the name; they are checked for before memory is taken.
  dsio::CheckLeft(ms, size);
  TDynArray saved(size);
  ms.ReadBuffer(saved.data(), size);
  Picture.SetGraphic(std::move(ext), std::move(saved));
  return true;
}

void TPictureData::Write_BinaryData(TDSMemoryStream& ms) {
  dsio::WriteU32(ms, static_cast<uint32_t>(ItemType()));
  // An empty picture is the kind number and a zero size alone; the name is not written either.
  if (Picture.Empty()) {
    dsio::WriteU32(ms, 0);
    return;
  }
  const TDynArray& saved = Picture.SavedData();
  dsio::WriteU32(ms, static_cast<uint32_t>(saved.size()));
  // n characters of extension, but only its first n bytes of UTF-16.
  const std::u16string& ext = Picture.Extension();
  dsio::WriteU32(ms, static_cast<uint32_t>(ext.size()));
  TDynArray extBytes;
  extBytes.reserve(ext.size() * 2);
  for (char16_t c : ext) {
    extBytes.push_back(static_cast<uint8_t>(c));
    extBytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  dsio::WriteBytes(ms, extBytes.data(), static_cast<int64_t>(ext.size()));
  // Counted in UTF-16 units, not bytes: a five-letter name is written as 5 and takes ten bytes.
  dsio::WriteU32(ms, static_cast<uint32_t>(Name.size()));
  dsio::WriteUtf16(ms, Name);
  dsio::WriteBytes(ms, saved.data(), static_cast<int64_t>(saved.size()));
}

// ---------------------------------------------------------------------------------------
// TDSWideStrings, TTextData

std::u16string TDSWideStrings::Text() const {
  // Every line gets a CR LF, the last one too, so an empty last line survives: "a" and "" become
  // "a", CR LF, CR LF, which SetText splits into the same two lines. A line that itself holds a
  // CR, LF or zero character does not come back whole.
  std::u16string text;
  for (const std::u16string& line : Strings) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

// CR, LF or the pair CR LF ends a line, so "a", CR LF, LF, "b" gives three lines, the middle one
// empty. A break at the very end adds no further line, and a zero character ends the text.
void TDSWideStrings::SetText(std::u16string_view text) {
  Strings.clear();
  size_t i = 0;
  while (i < text.size() && text[i] != u'\0') {
    const size_t start = i;
    while (i < text.size() && text[i] != u'\0' && text[i] != u'\r' && text[i] != u'\n') ++i;
    Strings.emplace_back(text.substr(start, i - start));
    // At most one CR and then one LF are taken for each line. An empty line stands on one of them,
    // so each round moves forward and the loop ends.
    if (i < text.size() && text[i] == u'\r') ++i;
    if (i < text.size() && text[i] == u'\n') ++i;
  }
}

void TTextData::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  TItemData::Assign(Source);
  const auto* source = dynamic_cast<const TTextData*>(&Source);
  if (!source) return;
  TextList.Strings = source->TextList.Strings;
}

void TTextData::Init() {
  TItemData::Init();
  TextList.Clear();
}

void TTextData::Read_Data(TDSReader& reader) {
  TItemData::Read_Data(reader);
  // Unlike images, the text has no raw tail: its lines travel as a property inside the header.
  dsio::ReadObjectHeader(reader, *this);
}

void TTextData::Write_Data(TDSWriter& writer) {
  TItemData::Write_Data(writer);
  dsio::WriteObjectHeader(writer, *this);
}

bool TTextData::Read_BinaryData(TDSMemoryStream& ms) {
  uint32_t m;
  if (!dsio::ReadU32(ms, m)) return false;
  TextList.SetText(dsio::ReadUtf16(ms, m));
  return true;
}

void TTextData::Write_BinaryData(TDSMemoryStream& ms) {
  dsio::WriteU32(ms, static_cast<uint32_t>(ItemType()));
  const std::u16string text = TextList.Text();
  // The length of the joined text, breaks included: the lines "a" and "b" count as 6.
  dsio::WriteU32(ms, static_cast<uint32_t>(text.size()));
  dsio::WriteUtf16(ms, text);
}

// ---------------------------------------------------------------------------------------
// TAddressRange

int64_t TAddressRange::BlockLength() const {
  // Both ends belong to the range: 16 to 31 is 16 long, and 5 to 5 is 1. An end before the start
  // answers -1. The sum is made in 64 bits, since a range over all 32-bit addresses is one longer
  // than 32 bits can hold.
  if (RangeEnd < RangeStart) return -1;
  return int64_t{RangeEnd} - int64_t{RangeStart} + 1;
}

void TAddressRange::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  TItemData::Assign(Source);
  const auto* source = dynamic_cast<const TAddressRange*>(&Source);
  if (!source) return;
  RangeStart = source->RangeStart;
  RangeEnd = source->RangeEnd;
  BitsUsed = source->BitsUsed;
  LoBlockCounterId = source->LoBlockCounterId;
  HiBlockCounterId = source->HiBlockCounterId;
  MsgID = source->MsgID;
  LabelType = source->LabelType;
}

void TAddressRange::Init() {
  TItemData::Init();
  // Start and end at 0 do not make an empty range: BlockLength answers 1 for them.
  RangeStart = RangeEnd = 0;
  BitsUsed = 0;
  LoBlockCounterId = HiBlockCounterId = 0;
  MsgID = -1;
  LabelType = -1;
}

void TAddressRange::Read_Data(TDSReader& reader) {
  TItemData::Read_Data(reader);
  dsio::ReadObjectHeader(reader, *this);
}

void TAddressRange::Write_Data(TDSWriter& writer) {
  TItemData::Write_Data(writer);
  dsio::WriteObjectHeader(writer, *this);
}

// Reads a fixed 25 bytes in the order in which Write_BinaryData puts them after the kind number.
// When the stream runs out the answer is false, with the earlier fields already replaced and the
// later ones as they were.
bool TAddressRange::Read_BinaryData(TDSMemoryStream& ms) {
  if (!dsio::ReadU32(ms, RangeStart)) return false;
  if (!dsio::ReadU32(ms, RangeEnd)) return false;
  if (!dsio::ReadU8(ms, BitsUsed)) return false;
  if (!dsio::ReadU32(ms, LoBlockCounterId)) return false;
  if (!dsio::ReadU32(ms, HiBlockCounterId)) return false;
  if (!dsio::ReadI32(ms, MsgID)) return false;
  return dsio::ReadI32(ms, LabelType);
}

void TAddressRange::Write_BinaryData(TDSMemoryStream& ms) {
  dsio::WriteU32(ms, static_cast<uint32_t>(ItemType()));
  dsio::WriteU32(ms, RangeStart);
  dsio::WriteU32(ms, RangeEnd);
  dsio::WriteU8(ms, BitsUsed);
  dsio::WriteU32(ms, LoBlockCounterId);
  dsio::WriteU32(ms, HiBlockCounterId);
  // The cast keeps the bits, so the -1 that Init sets goes out as FFFFFFFF and ReadI32 brings it
  // back as -1.
  dsio::WriteU32(ms, static_cast<uint32_t>(MsgID));
  dsio::WriteU32(ms, static_cast<uint32_t>(LabelType));
}

}  // namespace panel
