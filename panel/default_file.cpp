/*
 * Saves and loads a small container that carries one data block with its product id and size.
 * Saving builds the whole image in memory and then replaces the file in one call, while loading
 * reads the whole file into memory and parses it there. Both sides must keep the same order:
 * magic, object header, class name, raw bytes. The block has no length of its own, so the DataSize
 * in the header is what tells loading where it ends.
 */
#include "panel/default_file.h"

#include "foundation/errors.h"
#include "foundation/file_replace.h"
#include "netmsg/persistent_stream.h"
#include "panel/ds_stream_io.h"

#include <cstring>
#include <string_view>

namespace panel {

NX_DEFINE_CLASS(TDefaultFileWrapper, NX_PROP(ProductID), NX_PROP(DataSize))

namespace {

constexpr char kMagic[4] = {'T', 'K', 'D', 'F'};

// Without the leading and trailing blanks (and control characters), as Trim does.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

void TDefaultFileWrapper::SaveToFile(const std::string& FileName) { SaveToFile(FileName, -1); }

void TDefaultFileWrapper::SaveToFile(const std::string& FileName, int Mode) {
  // Must come before the header is written, since the header carries DataSize and a stale value
  // would make loading take the wrong number of bytes.
  DataSize = static_cast<uint32_t>(FData.Size());
  TDSMemoryStream bytes;
  bytes.WriteBuffer(kMagic, sizeof kMagic);
  netmsg::TPSWriter writer(bytes);
  dsio::WriteObjectHeader(writer, *this);
  writer.WriteString(ClassName());
  dsio::WriteBytes(bytes, FData.Memory(), FData.Size());
  const std::string_view content(reinterpret_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size()));
  const bool written = Mode < 0 ? foundation::ReplaceFileContents(FileName, content)
                                 : foundation::ReplaceFileContents(FileName, content, static_cast<unsigned>(Mode));
  if (!written)
    throw foundation::EStreamError("Cannot create file \"" + FileName + "\"");
}

bool TDefaultFileWrapper::LoadFromFile(const std::string& FileName) {
  TDSMemoryStream file;
  file.LoadFromFile(FileName);
  char magic[sizeof kMagic] = {};
  // A file shorter than four bytes also ends here with false, not an exception.
  if (file.Read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return false;

  netmsg::TPSReader reader(file);
  const std::string oldProductID = ProductID;
  const uint32_t oldDataSize = DataSize;
  try {
    if (dsio::ReadClassNameIs(reader, ClassName())) {
      // The header says all there is: a property it leaves out (an empty ProductID is never
      // written) takes its default, not what an earlier file left behind.
      ProductID.clear();
      DataSize = 0;
      reader.ReadListBegin();
      reader.ReadPropertyList(*this);
      reader.ReadListEnd();
    }
    if (dsio::ReadClassNameIs(reader, ClassName())) {
      // Checked before the copy, so a DataSize of 100 with 40 bytes left raises while FData still
      // holds its old content.
      dsio::CheckLeft(file, DataSize);
      // Relies on the reader leaving the file's position just past the class name.
      FData.SetBytes(file.Memory() + file.Position(), DataSize);
    }
  } catch (...) {
    ProductID = oldProductID;
    DataSize = oldDataSize;
    throw;
  }
  return true;
}

bool TDefaultFileWrapper::IsValidDefaultFile(const std::string& ProductID, int32_t& ResultCode) const {
  // The parameter hides the member, hence this->. " 12 " matches "12" but "012" does not, and two
  // blank ids match.
  const bool valid = Trimmed(this->ProductID) == Trimmed(ProductID);
  ResultCode = valid ? 0 : kDefaultFileOtherProduct;
  return valid;
}

void TDefaultFileWrapper::AssignData(const netmsg::TPersistent& Source) {
  inherited::AssignData(Source);
  if (const auto* wrapper = dynamic_cast<const TDefaultFileWrapper*>(&Source)) FData.CopyContent(wrapper->FData);
}

}  // namespace panel
