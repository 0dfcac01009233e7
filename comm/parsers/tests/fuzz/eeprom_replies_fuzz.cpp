// EEPROM replies come from modules and panels: any addresses, lengths and data, merged by the
// four read updates, the write updates and the three single-image families' read update, must
// neither crash nor write outside an image (the images keep their sizes). The first byte
// picks the update and the images' sizes; the rest is a list of replies, each a kind byte, a
// 32-bit address, a 16-bit length, a result byte, a data count byte and that many bytes.
#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/parsers/eeprom_packet_parser.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0008_messages.h"
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A cursor over the fuzz input. Take gives n bytes or nothing: when fewer are left it returns
// false, leaves the target alone and does not advance. Numbers are copied as they lie, in the
// machine's own byte order.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool Take(void* out, size_t n) {
    if (left < n) return false;
    std::copy(p, p + n, static_cast<uint8_t*>(out));
    p += n;
    left -= n;
    return true;
  }
};

// Kinds 0 to 6 each pick a message type, and both remaining values, 7 and 8, give the control
// panel read: kind 16 is 16 % 9 = 7. The declared length and the data are independent, so a reply
// may announce 200 bytes and carry none.
std::unique_ptr<netmsg::TNXCustomMessage> MakeReply(uint8_t kind, uint32_t address, uint16_t length, int32_t result,
                                                    const Bytes& data) {
  std::unique_ptr<netmsg::TNXStreamMessage> m;
  switch (kind % 9) {
    case 0: {
      auto r = std::make_unique<netmsg::TNXPID0009_ReadMessage>();
      r->StartAdd = address;
      r->DataLength = length;
      m = std::move(r);
      break;
    }
    case 1: {
      auto r = std::make_unique<netmsg::TNXPID0004_ReadModuleProgrammingMessage>();
      r->BlockStart = address;
      // The block size is one byte, so the length is cut: 0x0120 becomes 0x20.
      r->BlockSize = static_cast<uint8_t>(length);
      m = std::move(r);
      break;
    }
    case 2: {
      auto r = std::make_unique<netmsg::TNXPID000D_ReadPhysicalMessage>();
      r->Address = address;
      r->Length = length;
      m = std::move(r);
      break;
    }
    case 3: {
      auto all = std::make_unique<netmsg::TNXPID000D_ReadAllMessage>();
      auto r = std::make_unique<netmsg::TNXPID000D_ReadPhysicalMessage>();
      r->Address = address;
      r->SetData(data);
      r->ResultCode = result;
      all->MsgList.Add(std::move(r));
      all->ResultCode = result;
      // Returned from inside the switch because a read-all has its data in the inner read and not
      // in itself, so the common steps after the switch do not fit it. The result code was set on
      // both levels for the same reason.
      return all;
    }
    case 4: {
      auto w = std::make_unique<netmsg::TNXPID0009_WriteMessage>();
      w->StartAdd = address;
      w->DataLength = length;
      m = std::move(w);
      break;
    }
    case 5: {
      auto w = std::make_unique<netmsg::TNXPID0004_WriteSingleModuleProgrammingMessage>();
      w->BlockStart = address;
      m = std::move(w);
      break;
    }
    case 6: {
      auto w = std::make_unique<netmsg::TNXPID000D_WritePhysicalMessage>();
      w->Address = address;
      m = std::move(w);
      break;
    }
    default: {
      auto r = std::make_unique<netmsg::TNXPID0004_ReadCPProgrammingMessage>();
      r->BlockStart = address;
      r->BlockSize = static_cast<uint8_t>(length);
      m = std::move(r);
      break;
    }
  }
  m->SetData(data);
  // Set after SetData, so that the declared size stays the fuzzed one and may disagree with the
  // data.
  if (auto* w = dynamic_cast<netmsg::TNXPID0004_WriteSingleModuleProgrammingMessage*>(m.get())) w->DataSize = length;
  m->ResultCode = result;
  return m;
}

void CheckSize(const panel::TDSMemoryStream& image, int64_t size) {
  // Aborting is what makes the fuzzer record the input as a failure; a return value would not.
  if (image.Size() != size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The function runs once per input in the same process, and a static initializer keeps the
  // registration to the first call.
  static const bool registered = [] {
    panel::RegisterPanelModelClasses();
    return true;
  }();
  (void)registered;
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  Reader in{data + 1, size - 1};

  netmsg::TNXBatchMessage batch;
  netmsg::TNXBatchProcessProgress progress;
  std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> replies;
  // At most 64 replies, which bounds the work for one input. A reply's header takes 9 bytes, and a
  // cut header ends the list.
  for (int n = 0; n < 64; ++n) {
    uint8_t kind = 0, count = 0, resultByte = 0;
    uint32_t address = 0;
    uint16_t length = 0;
    if (!in.Take(&kind, 1) || !in.Take(&address, 4) || !in.Take(&length, 2) || !in.Take(&resultByte, 1) ||
        !in.Take(&count, 1))
      break;
    Bytes bytes(count);
    // If the data is cut short, the reply is kept without data. Take has consumed nothing then, so
    // the bytes left over are read as the next reply's header.
    if (!in.Take(bytes.data(), count)) bytes.resize(0);
    // One byte cannot spell a negative or a wide result code, so 1 and 2 are mapped to one of
    // each; 0 and the values from 3 up stand for themselves.
    const int32_t result = resultByte == 0 ? 0 : resultByte == 1 ? 0x02000D00 : resultByte == 2 ? -1 : resultByte;
    replies.push_back(MakeReply(kind, address, length, result, bytes));
  }
  for (auto& reply : replies) {
    // The clone must come first, since the next line moves the reply away.
    progress.Items.Add(reply->Clone());
    batch.OutMsgList.Add(std::move(reply));
  }

  // Images of 0 to 120 bytes, the old device image possibly empty or of another length.
  const int64_t fileSize = (pick >> 3 & 3) * 40;
  // The pick byte is split by bits: 0 to 2 the update, 3 and 4 the file size, 5 and 6 the device
  // size, 7 the old image. 0xA8 gives update 0, file 40, device 40 and old 24. File and device
  // sizes vary apart from each other.
  const int64_t deviceSize = (pick >> 5 & 3) * 40;
  const int64_t oldSize = (pick >> 7 & 1) * 24;
  panel::TDSMemoryStream file, device, old, temp;
  if (fileSize) file.SetBytes(Bytes(static_cast<size_t>(fileSize), 1));
  if (deviceSize) device.SetBytes(Bytes(static_cast<size_t>(deviceSize), 2));
  if (oldSize) old.SetBytes(Bytes(static_cast<size_t>(oldSize), 1));
  bool different = false;
  switch (pick & 7) {
    case 0: comm::TNXEepromParser::UpdateFromReadOperation("", file, device, old, batch, different); break;
    case 1: comm::TNXEepromParser::UpdateFromPID0004ReadOperation("", file, device, old, batch, different); break;
    case 2: comm::TNXEepromParser::UpdateFromReadPhysicalOperation("", file, device, old, batch, different); break;
    case 3:
      comm::TNXEepromParser::UpdateFromReadAllPhysicalOperation("", file, device, old, batch, different);
      // Runs on the images the first call has already merged, this time with the replies taken
      // from the progress object.
      comm::TNXEepromParser::UpdateFromReadAllPhysicalOperation("", file, device, old, progress, different);
      break;
    case 4:
      // The write updates run over the same mixed batch, so each also meets replies of the other
      // kinds. The cast in the loop gives null for those, and null is passed on too.
      comm::TNXEepromParser::UpdateFromWriteOperation("", file, device, batch);
      comm::TNXEepromParser::UpdateFromPID0004WriteOperation("", file, device, batch);
      comm::TNXEepromParser::UpdateFromWritePhysicalOperation("", file, device, batch);
      for (int i = 0; i < batch.OutMsgList.Count(); ++i)
        comm::TNXEepromParser::UpdateFromWritePhysicalOperationAcknowledged(
            "", file, device, temp, dynamic_cast<netmsg::TNXPID000D_WritePhysicalMessage*>(batch.OutMsgList.GetItems(i)));
      break;
    default: {
      // The single-image families: their image is at most its own size whatever comes.
      comm::TNXYClassRecordTypeParser y;
      comm::TNXOlaClassRecordTypeParser ola;
      comm::TNXLP896ClassRecordTypeParser lp;
      panel::TDataStreamList images[3];
      // Replies pile up in one image per family, so later ones are merged over what earlier ones
      // left.
      for (int i = 0; i < batch.OutMsgList.Count(); ++i) {
        const auto* reply = dynamic_cast<const netmsg::TNXPID0004_ReadCPProgrammingMessage*>(batch.OutMsgList.GetItems(i));
        if (!reply) continue;
        y.UpdateFromReadRecordGroupIDAndDataFromStream(&images[0], *reply);
        ola.UpdateFromReadRecordGroupIDAndDataFromStream(&images[1], *reply);
        lp.UpdateFromReadRecordGroupIDAndDataFromStream(&images[2], *reply);
      }
      // In the order of the images above. A family whose replies were all refused may have no
      // group 0, and then there is nothing to measure.
      const int64_t sizes[3] = {8192, 131072, 8192};
      for (int k = 0; k < 3; ++k)
        if (panel::TDataStream* g = images[k].GetDataStream(0)) {
          CheckSize(g->EepromData()->DeviceData(), sizes[k]);
          CheckSize(g->EepromData()->FileData(), sizes[k]);
        }
      return 0;
    }
  }
  CheckSize(file, fileSize);
  CheckSize(device, deviceSize);
  if (oldSize) CheckSize(old, oldSize);
  return 0;
}
