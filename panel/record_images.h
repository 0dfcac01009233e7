// The EEPROM images of the panels that keep their whole programming as one stored record
// (record 0, group 0 of the family's record type): the first load of both images from that
// record, and the copy of record bytes into an image.
#pragma once

#include "panel/panel_base.h"

#include <cstdint>

namespace panel {

// Bytes into an image from its start, as many as the image holds (its size is kept).
void WriteImageFromStart(TDSMemoryStream& Image, const TDynArray& Bytes);

// The panel's record (RecordType, 0, group 0, Size bytes, through the panel's RetrieveRecord)
// into its file image; into its device image too when the bytes came from the defaults, else,
// unless FileOnly, the record's device bytes when the store has them. The images keep their
// contents when the record cannot be read.
void LoadImagesFromRecord(THalvion_Panel& Panel, uint32_t RecordType, uint32_t Size, bool FileOnly);

}  // namespace panel
