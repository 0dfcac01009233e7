/*
 * Fills a panel's file image and then its device image from one stored record; the device image
 * may take the same default bytes or a separate device read, and a failed read leaves its image as
 * it was.
 */
#include "panel/record_images.h"

#include <algorithm>

namespace panel {

void WriteImageFromStart(TDSMemoryStream& Image, const TDynArray& Bytes) {
  const int64_t count = std::min<int64_t>(Image.Size(), static_cast<int64_t>(Bytes.size()));
  Image.SetPosition(0);
  if (count > 0) Image.Write(Bytes.data(), count);
  // Rewound so that the next user of the stream starts at byte 0.
  Image.SetPosition(0);
}

void LoadImagesFromRecord(THalvion_Panel& Panel, uint32_t RecordType, uint32_t Size, bool FileOnly) {
  TEEpromManager& manager = *Panel.EEpromManager();
  TDynArray record;
  bool fromDefault = false;
  if (!Panel.RetrieveRecord(RecordType, 0, 0, Size, record, fromDefault, 0, false)) return;
  WriteImageFromStart(manager.EEpromFile(), record);
  if (fromDefault) {
    WriteImageFromStart(manager.EEpromDevice(), record);
  } else if (!FileOnly) {
    TDynArray device;
    if (Panel.DSMan()->GetRecord(RecordType, 0, 0, device, Size, 0, TDataType::dtDevice) >= 0)
      WriteImageFromStart(manager.EEpromDevice(), device);
  }
}

}  // namespace panel
