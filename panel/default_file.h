// Default programming files: the factory or installer default programming of one kind of
// panel or module, kept as a small container. The file is the magic "TKDF", the wrapper's
// object header (class name, vaList, "ProductID" unless empty, "DataSize", vaNull), the
// class name again and the data block, raw: a programming image for the record-based
// panels, the module's file image byte for byte for a bus module or keypad.
#pragma once

#include "netmsg/published_properties.h"
#include "panel/ds_memory_stream.h"

#include <cstdint>
#include <string>

namespace panel {

// A file of another product: the file is sound, but not this object's.
inline constexpr int32_t kDefaultFileOtherProduct = static_cast<int32_t>(0x81000002u);

class TDefaultFileWrapper : public netmsg::TPersistent {
  NX_CLASS(TDefaultFileWrapper, netmsg::TPersistent)
 public:
  // A panel's product id as decimal text, or a module's family-type text (8-bit text).
  std::string ProductID;
  // The size of Data in bytes, taken from Data when the file is written.
  uint32_t DataSize = 0;

  TDSMemoryStream& Data() { return FData; }
  const TDSMemoryStream& Data() const { return FData; }

  // Writes the file through a temporary file renamed into place, so that a failed save
  // leaves the file that was there. Raises foundation::EStreamError when it cannot.
  void SaveToFile(const std::string& FileName);
  // The same with the file's permission bits set to Mode (0600 for a file that holds access
  // codes); a negative Mode keeps the usual bits.
  void SaveToFile(const std::string& FileName, int Mode);
  // False, nothing read, when the file does not start with "TKDF". Otherwise reads the
  // header and, when the second class name is the wrapper's, DataSize bytes into Data
  // (position 0), and gives true. A header whose class name is another's leaves every
  // value as it was. A file cut short or malformed raises netmsg::EReadError (a DataSize
  // larger than the bytes left is "Stream read error") and leaves the wrapper as it was; a
  // file that cannot be opened raises foundation::EStreamError.
  bool LoadFromFile(const std::string& FileName);
  // Whether the stored product is ProductID, both without leading and trailing blanks,
  // case counting: ResultCode 0 and true, else kDefaultFileOtherProduct and false.
  bool IsValidDefaultFile(const std::string& ProductID, int32_t& ResultCode) const;

  // ProductID, DataSize and Data's content from another wrapper.
  void AssignData(const netmsg::TPersistent& Source) override;

 private:
  TDSMemoryStream FData;
};

}  // namespace panel
