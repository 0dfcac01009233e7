#include "monitoring/model/testing/test_decoder.h"

#include "netmsg/pid0003_messages.h"
#include "netmsg/pid000d_messages.h"

#include <mutex>
#include <vector>

namespace monitoring {

NX_DEFINE_CLASS(THNPMonitoringTest)

namespace {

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

}  // namespace

HRESULT THNPMonitoringTest::Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) {
  if (DataType == 0) {
    const auto* report = dynamic_cast<const netmsg::TNXPID0003_Message*>(NXMsg);
    if (!report) return 1;
    const std::vector<uint8_t> bytes = TestDecoderData(*report);
    uint32_t added = 0;
    for (size_t at = 0; at + kEventEntrySize <= bytes.size(); at += kEventEntrySize) {
      const auto group = static_cast<uint16_t>(TestDecoderLe(bytes, at + 4, 2));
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
      module->SerialNo.assign(reinterpret_cast<const char*>(&bytes[at + 2]), 16);
      panel::TModulesStatus ok;
      ok.Include(panel::TModule_Status::msOK);
      module->SetStatus(ok);
      TModuleStatus* raw = module.get();
      Modules.Add(std::move(module));
      DoNewModuleDetected(*raw);
    }
    ParsingDataType = 0;
    DoModuleListUploadFinished(Modules);
    return 0;
  }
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
