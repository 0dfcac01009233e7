/*
 * Turns the simulated panel's messages into entries of the model's module and event lists, then
 * raises the matching notification. Parse picks the path by data type and confirms the message
 * class with a dynamic_cast, returning 1 when the two do not fit; types 288 and 316 go on to
 * ParseQuillorModules, which works through a whole batch. The byte helpers index without checking
 * bounds, so their callers test the length first. RegisterTestDecoder has to run before the
 * decoder can be made by its class name.
 */
#include "monitoring/model/testing/test_decoder.h"

#include "netmsg/message_lists.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0020_messages.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace monitoring {

NX_DEFINE_CLASS(THNPMonitoringTest)

namespace {

// Byte i lands 8 * i bits up, so the bytes 34 12 give 0x1234. The caller keeps at + count within
// the vector and count at 4 or less, as a larger shift would pass the width of the result.
uint32_t TestDecoderLe(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
  return value;
}

std::vector<uint8_t> TestDecoderData(const netmsg::TNXStreamMessage& m) {
  std::vector<uint8_t> bytes;
  m.GetData(bytes);
  return bytes;
}

// The high nibble comes first, so 00 1A 2B 3C becomes the eight characters 001A2B3C.
std::string TestDecoderSerial(const std::vector<uint8_t>& bytes, size_t at) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string serial;
  for (size_t i = 0; i < 4; ++i) {
    serial.push_back(kHex[bytes[at + i] >> 4]);
    serial.push_back(kHex[bytes[at + i] & 0x0F]);
  }
  return serial;
}

// Bit 1 alone decides: 0x02 and 0x03 give msMissing, 0x00 and 0x01 give msOK.
panel::TModulesStatus TestDecoderState(uint8_t state) {
  panel::TModulesStatus status;
  if (state & 0x02)
    status.Include(panel::TModule_Status::msMissing);
  else
    status.Include(panel::TModule_Status::msOK);
  return status;
}

}  // namespace

// The Quillor panel's module list: the registered-module blocks (four serial bytes per bus
// address from 31162, or from 3937 on a 37-byte panel), the states of the type-8 records
// (data type 288), or the module records of types 2 and 13 (data type 316).
HRESULT THNPMonitoringTest::ParseQuillorModules(const netmsg::TPersistent* NXMsg, uint32_t DataType) {
  // A null message fails this cast too, and the old module list is still untouched at this point.
  const auto* batch = dynamic_cast<const netmsg::TNXCustomBatchMessage*>(NXMsg);
  if (!batch) return 1;
  ParsingDataType = 2;
  Modules.Clear();
  // Serials and states can arrive in any order within the batch, so both are gathered by bus
  // address and joined after the loop. The ordered map also adds the modules by rising address.
  std::map<int32_t, std::string> serials;
  std::map<int32_t, uint8_t> states;
  for (int i = 0; i < batch->OutMsgList.Count(); ++i) {
    const netmsg::TNXCustomMessage* reply = batch->OutMsgList.GetItems(i);
    if (!reply || reply->ResultCode < 0) continue;
    if (const auto* list = dynamic_cast<const netmsg::TNXPID0004_ReadRegisteredBusModules*>(reply)) {
      if (DataType != 288) continue;
      const std::vector<uint8_t> bytes = TestDecoderData(*list);
      // The start of the block picks the area: one starting at 31166 lies 4 bytes in, so its first
      // serial belongs to bus address 4 / 4 + 1 = 2.
      const uint32_t area = list->BlockStart >= kQuillorVariableModuleArea ? kQuillorVariableModuleArea
                                                                           : kQuillor37ModuleArea;
      if (list->BlockStart < area) continue;
      for (size_t at = 0; at < bytes.size(); ++at) {
        const uint32_t offset = list->BlockStart - area + static_cast<uint32_t>(at);
        // A block that starts inside a serial is picked up at the next multiple of four, and a
        // serial cut off by the end of the block is dropped.
        if (offset % 4 != 0 || at + 4 > bytes.size()) continue;
        if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 0 && bytes[at + 3] == 0) continue;
        serials[static_cast<int32_t>(offset / 4) + 1] = TestDecoderSerial(bytes, at);
      }
    } else if (const auto* record = dynamic_cast<const netmsg::TNXPID0004_RecordTransferMessage*>(reply)) {
      const std::vector<uint8_t> bytes = TestDecoderData(*record);
      if (record->RecordType == 8 && DataType == 288) {
        // A record covers 32 addresses, so byte 5 of record 1 is the state of bus address 37.
        for (size_t k = 0; k < bytes.size(); ++k)
          if (bytes[k] != 0) states[static_cast<int32_t>(record->RecordNo * 32 + k)] = bytes[k];
      } else if ((record->RecordType == 2 || record->RecordType == 13) && DataType == 316 && bytes.size() >= 13) {
        // The longer record has one more byte ahead of the versions, which moves those offsets up
        // by one; serial and state stay in bytes 0 to 4.
        const bool variable = bytes.size() >= 14;
        auto module = std::make_unique<TModuleStatus>();
        module->BusAddress = record->RecordNo;
        module->SerialNo = TestDecoderSerial(bytes, 0);
        module->HardwareVersion = bytes[variable ? 6 : 5];
        module->HardwareRevision = bytes[variable ? 7 : 6];
        const size_t fw = variable ? 8 : 7;
        module->ModuleVersion = bytes[fw];
        module->ModuleRevision = bytes[fw + 1];
        module->ModuleBuild = bytes[fw + 2];
        module->SetStatus(TestDecoderState(bytes[4]));
        Modules.Add(std::move(module));
      }
    }
  }
  // Empty for type 316, whose modules were added inside the loop. A state without a serial makes
  // no module.
  for (const auto& [address, serial] : serials) {
    auto module = std::make_unique<TModuleStatus>();
    module->BusAddress = address;
    module->SerialNo = serial;
    auto state = states.find(address);
    // With no stored state the value 1 is used, which has bit 1 clear and so gives msOK.
    module->SetStatus(TestDecoderState(state == states.end() ? 1 : state->second));
    Modules.Add(std::move(module));
  }
  ParsingDataType = 0;
  DoModuleListUploadFinished(Modules);
  return 0;
}

HRESULT THNPMonitoringTest::Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) {
  if (DataType == 0) {
    if (const auto* block = dynamic_cast<const netmsg::TNXPID0020_Message_BufferedEvents*>(NXMsg)) {
      uint32_t added = 0;
      for (int i = 0; i < block->Events.Count(); ++i) {
        const netmsg::TNXPID0020_Message_BufferedEvents_Item* item = block->Events.Items(i);
        const std::vector<uint8_t>& bytes = item->ItemData.Bytes();
        if (bytes.size() < kEventEntrySize) continue;
        auto event = std::make_unique<comm::TNXCustomEvent>();
        event->EventID = TestDecoderLe(bytes, 0, 4);
        event->GroupID = static_cast<uint16_t>(TestDecoderLe(bytes, 4, 2));
        event->PanelItemNo = TestDecoderLe(bytes, 6, 2);
        event->Bank = item->BankID;
        event->Buffered = true;
        BufferedEventList.Add(std::move(event));
        ++added;
      }
      if (added > 0) DoNewBufferedEvents(added, static_cast<uint32_t>(BufferedEventList.Count()));
      return 0;
    }
    const auto* report = dynamic_cast<const netmsg::TNXPID0003_Message*>(NXMsg);
    if (!report) return 1;
    const std::vector<uint8_t> bytes = TestDecoderData(*report);
    uint32_t added = 0;
    for (size_t at = 0; at + kEventEntrySize <= bytes.size(); at += kEventEntrySize) {
      const auto group = static_cast<uint16_t>(TestDecoderLe(bytes, at + 4, 2));
      // Raised at once, so the notice goes out before the live events of the same message are
      // announced, and it is not counted in added.
      if (group == kTokenReleasedGroup) {
        DoNotifyTokenReleasedEvent(0, true);
        continue;
      }
      auto event = std::make_unique<comm::TNXCustomEvent>();
      event->EventID = TestDecoderLe(bytes, at, 4);
      event->GroupID = group;
      event->PanelItemNo = TestDecoderLe(bytes, at + 6, 2);
      LiveEventList.Add(std::move(event));
      ++added;
    }
    if (added > 0) DoNewLiveEvents(added, static_cast<uint32_t>(LiveEventList.Count()));
    return 0;
  }
  if (DataType == 2) {
    const auto* list = dynamic_cast<const netmsg::TNXPID000D_GetListMessage*>(NXMsg);
    if (!list) return 1;
    ParsingDataType = 2;
    const std::vector<uint8_t> bytes = TestDecoderData(*list);
    Modules.Clear();
    for (size_t at = 0; at + kModuleEntrySize <= bytes.size(); at += kModuleEntrySize) {
      auto module = std::make_unique<TModuleStatus>();
      module->BusAddress = static_cast<int32_t>(TestDecoderLe(bytes, at, 2));
      // Exactly 16 characters are taken with no search for a terminator, so any padding stays in
      // the serial number.
      module->SerialNo.assign(reinterpret_cast<const char*>(&bytes[at + 2]), 16);
      panel::TModulesStatus ok;
      ok.Include(panel::TModule_Status::msOK);
      module->SetStatus(ok);
      // Taken before the move, which leaves module null; the module is already in the list when
      // its detection is raised.
      TModuleStatus* raw = module.get();
      Modules.Add(std::move(module));
      DoNewModuleDetected(*raw);
    }
    ParsingDataType = 0;
    DoModuleListUploadFinished(Modules);
    return 0;
  }
  if (DataType == 288 || DataType == 316) return ParseQuillorModules(NXMsg, DataType);
  return 1;
}

void RegisterTestDecoder() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMonitoringClasses();
    netmsg::RegisterClass(THNPMonitoringTest::StaticClassInfo());
  });
}

}  // namespace monitoring
