// The Solvanta decoder takes record payloads, module lists, registered-module records and
// refresh blocks as the panel sends them: any bytes must decode (wholly or in part) without
// crashing, hanging, leaking or growing the model past its bounds. The first byte picks the
// path; the framing of the rest is told in tests/data/build_solvanta_status_fixtures.py.
#include "monitoring/decoders/hnp_monitoring_solvanta.h"
#include "monitoring/decoders/status_decoders.h"
#include "netmsg/message_lists.h"
#include "netmsg/message_units.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0025_messages.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace monitoring;

// A cursor over the bytes not yet read. A read either takes what it asked for and moves on, or
// fails and leaves the cursor where it was. The bytes stay the caller's.
struct TInput {
  const uint8_t* data;
  size_t size;
  // The size is compared before the pointer moves, so on success out spans n readable bytes.
  // Taking 0 bytes succeeds even at the end.
  bool Take(size_t n, const uint8_t*& out) {
    if (size < n) return false;
    out = data;
    data += n;
    size -= n;
    return true;
  }
  bool Byte(uint8_t& out) {
    const uint8_t* p = nullptr;
    if (!Take(1, p)) return false;
    out = *p;
    return true;
  }
  bool Word(uint16_t& out) {
    const uint8_t* p = nullptr;
    if (!Take(2, p)) return false;
    // Low byte first: 2C 01 in hex gives 0x012C, which is 300.
    out = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return true;
  }
};

void Fill(netmsg::TNXMemoryStream& stream, const uint8_t* data, size_t size) {
  if (size) stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
}

// Records of a batch or of a registered-module list: [type,] number, length, payload; a
// length past the input takes what is left.
template <class Add>
void ReadRecords(TInput& in, bool typed, Add&& add) {
  // Ends at the first header that is cut, and is bound to end: each round uses up at least four
  // bytes, five when typed. A record with an empty payload is still added.
  for (;;) {
    uint8_t type = 0;
    uint16_t number = 0, length = 0;
    if ((typed && !in.Byte(type)) || !in.Word(number) || !in.Word(length)) return;
    auto read = std::make_unique<netmsg::TNXPID0007_ReadMessage>();
    read->RecordType = type;
    read->RecordNoStart = number;
    const uint8_t* payload = nullptr;
    // Clamped to the remaining input, so the Take below cannot fail: length 300 with 10 bytes left
    // takes 10, and the next header read then ends the loop.
    const size_t n = length < in.size ? length : in.size;
    in.Take(n, payload);
    Fill(read->ResultSuccess, payload, n);
    add(std::move(read));
  }
}

// Output or macro blocks for a module the model knows: number, length, block.
template <class Add>
void ReadBlocks(TInput& in, Add&& add) {
  uint8_t number = 0, length = 0;
  const uint8_t* block = nullptr;
  // Two header bytes go in each round even when the block is empty, so the loop ends with the
  // input. A lone last byte is read as a number and dropped for want of its length.
  while (in.Byte(number) && in.Byte(length)) {
    const size_t n = length < in.size ? length : in.size;
    in.Take(n, block);
    add(number, block, n);
  }
}

// These limits hold however far the decoding got, so a parse given up halfway must leave the
// parsing type at 0 as well.
void Check(const THNPMonitoringSolvanta& model) {
  if (model.ModuleCount() > kMaxModuleStatuses || model.PGMCount() > kMaxItemsMadeOnDemand ||
      model.AUXs.Count() > kMaxItemsMadeOnDemand || model.Outputs.Count() > kMaxItemsMadeOnDemand ||
      model.Macros.Count() > kMaxItemsMadeOnDemand || model.ParsingDataType != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  netmsg::RegisterNetmsgUnits();
  RegisterStatusDecoders();
  std::unique_ptr<TMonitoring> made = CreateMonitoring("THNPMonitoringSolvanta", 173, 2, 1, 0, 0);
  auto& model = static_cast<THNPMonitoringSolvanta&>(*made);
  // Module 1 gets its serial number and id before any input is decoded, so that the output and
  // macro blocks naming that serial meet a module the model holds.
  TModuleStatus* known = model.Modules.GetModule(1);
  known->SerialNo = "00000001";
  known->ModuleID = 1;
  TInput in{data + 1, size - 1};
  switch (data[0] % 6) {
    case 0:
    case 5: {
      netmsg::TNXBatchMessage batch;
      ReadRecords(in, true, [&](auto read) { batch.OutMsgList.Add(std::move(read)); });
      // Remainders 0 and 5 build the batch alike and differ only in the second argument, 4 or 2.
      model.Parse(&batch, data[0] % 6 == 0 ? 4 : 2);
      break;
    }
    case 1: {
      netmsg::TNXPID000D_GetListMessage list;
      Fill(list.Data, in.data, in.size);
      model.Parse(&list, 2);
      break;
    }
    case 2: {
      netmsg::TNXPID0007_RegisteredModuleInfoMessage info;
      ReadRecords(in, false, [&](auto read) { info.Records.Add(std::move(read)); });
      model.Parse(&info, 32);
      break;
    }
    case 3: {
      netmsg::TNXPID0025_OutputStatusRefreshAllResults results;
      auto message = std::make_unique<netmsg::TNXPID0025_OutputStatusMessage>();
      // All output blocks share one message under the known module's serial; on the macro path
      // each block gets a message of its own with a single serial item.
      message->SerialNo = known->SerialNo;
      ReadBlocks(in, [&](uint8_t number, const uint8_t* block, size_t n) {
        auto output = std::make_unique<netmsg::TNXPID0025_OutputStatus>();
        output->OutputNo = number;
        Fill(output->OutputData, block, n);
        message->List.push_back(std::move(output));
      });
      results.List.push_back(std::move(message));
      model.Parse(&results, 4);
      break;
    }
    case 4: {
      netmsg::TNXPID0025_MacroStatusRefreshAllResults results;
      ReadBlocks(in, [&](uint8_t number, const uint8_t* block, size_t n) {
        auto macro = std::make_unique<netmsg::TNXPID0025_MacroStatusMessage>();
        macro->MacroUID = number;
        netmsg::TNXPID0025_MacroStatusSerialItem& item = macro->MacroSerials.Add();
        item.SerialNo = "00000001";
        Fill(item.Data, block, n);
        results.List.push_back(std::move(macro));
      });
      model.Parse(&results, 4);
      break;
    }
  }
  Check(model);
  return 0;
}
