// How the record-based items (areas, their call directions, PC rights profiles) reach their
// groups: each item is one record of a record type in the panel's record store, each of its
// properties one group. Groups are read with RetrieveRecordGroup (the current image, or the
// default image where the current one lacks the group) at the length the record-type
// tables give, and written into the file image.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/data_stream_manager.h"

#include <cstdint>
#include <string>

namespace panel {

struct TRecordBinding {
  TDataStreamManager* DSMan = nullptr;
  uint32_t RecordType = 0;

  // The group at its table length; IsDefault reads the default image. False when no byte
  // was read (or there is no record store).
  bool ReadGroup(uint32_t RecordNo, uint32_t GroupID, bool IsDefault, TDynArray& DA, bool& FromDefaults) const;
  // Into the file image; nothing without a record store or bytes.
  void WriteGroup(uint32_t RecordNo, uint32_t GroupID, const TDynArray& DA) const;
  // The flag group (current image) into the item: bit 0 through SetUsed, then bit 1
  // through SetActive. Nothing when the group cannot be read.
  void ReadFlags(uint32_t RecordNo, uint32_t GroupID, foundation::TCustomHalvionObject& Item) const;
  // The flag group: bit 0 used, bit 1 active, the other bits kept. Written only when it
  // could be read.
  void WriteFlags(uint32_t RecordNo, uint32_t GroupID, bool Used, bool Active) const;
  // A label group: the text written one byte per character, blank-padded to the group's
  // length (cut to it).
  void WriteLabel(uint32_t RecordNo, uint32_t GroupID, const std::u16string& Label) const;
};

// A label group's text: the bytes up to the first zero, trailing blanks removed.
std::u16string LabelFromGroup(const TDynArray& DA);

// The stored label when it holds more than blanks, else the translated word, a blank and
// the number in three digits ("Area 007").
std::u16string LabelOrDefault(const std::u16string& Stored, int TextId, const std::string& Word, uint32_t Number);

}  // namespace panel
