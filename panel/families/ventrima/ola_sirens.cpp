// The wireless sirens of the OLA panels: the TQX4 transceiver's serial, each siren's serial
// and partition in the image (the OLA HD panels in blocks of their own), and each siren's
// label and location as a software record of the data stream.
#include <array>

#include "foundation/helpers.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/options/ola_sirens.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

constexpr uint32_t kSirenRecordType = 69888;
constexpr uint32_t kSirenGroup = 69893;
constexpr size_t kTQX4Bytes = 4;
constexpr size_t kSirenSerialBytes = 16;
constexpr size_t kSirenPartitionBytes = 8;
constexpr uint32_t kPartitionCount = 8;

constexpr TVentrimaPanel_OLA::TSirenFields kOLASirens{&fields::kSirenTQX4SerialNo, &fields::kSirenSerialNos,
                                                      &fields::kSirenPartitions};
constexpr TVentrimaPanel_OLA::TSirenFields kQDSirens{&fields::kQDSirenTQX4SerialNo, &fields::kQDSirenSerialNos,
                                                     &fields::kQDSirenPartitions};

// The partition bit of a code 1 to 8; 0 for none and for codes above 8.
uint8_t PartitionBit(uint8_t Code) {
  return Code >= 1 && Code <= kPartitionCount ? static_cast<uint8_t>(1u << (Code - 1)) : 0;
}

// The code of a single partition bit; 0 for no bit or several.
uint8_t PartitionCode(uint8_t Bits) {
  for (uint8_t c = 1; c <= kPartitionCount; ++c)
    if (Bits == PartitionBit(c)) return c;
  return 0;
}

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void TVentrimaPanel_OLA::ReadWirelessSirens(const TSirenFields& Fields) {
  TOlaWirelessSirenList* list = WirelessSirens();
  if (!list) return;
  TValuesArray tqx4(kTQX4Bytes, 0);
  if (ReadField(*Fields.TQX4SerialNo, 1, tqx4) == static_cast<int32_t>(kTQX4Bytes)) {
    std::string text;
    text.reserve(2 * kTQX4Bytes);
    for (uint8_t b : tqx4) {
      text += kHexDigits[b >> 4];
      text += kHexDigits[b & 0x0F];
    }
    list->SetTQX4SerialNo(text);
  }
  TValuesArray serials(kSirenSerialBytes, 0);
  TValuesArray partitions(kSirenPartitionBytes, 0);
  const bool haveSerials = ReadField(*Fields.SerialNos, 1, serials) == static_cast<int32_t>(kSirenSerialBytes);
  const bool havePartitions =
      ReadField(*Fields.Partitions, 1, partitions) == static_cast<int32_t>(kSirenPartitionBytes);
  for (int i = 0; i < list->Count(); ++i) {
    TOlaWirelessSiren* siren = list->GetItem(i);
    if (!siren) continue;
    const auto no = static_cast<uint32_t>(i + 1);
    siren->No = no;
    LoadObjectFromRecord(kSirenRecordType, no, *siren, kSirenGroup);
  }
  if (!haveSerials || !havePartitions) return;
  for (int i = 0; i < list->Count() && static_cast<size_t>(i) < kSirenPartitionBytes; ++i) {
    TOlaWirelessSiren* siren = list->GetItem(i);
    if (!siren) continue;
    const auto k = static_cast<size_t>(i);
    siren->SetSerialNo(ventrima::SixDigitSerialText(serials[2 * k + 1], serials[2 * k]));
    siren->SetAssignedToPartitionNo(0);
    siren->SetAssignedToPartitionNo(PartitionBit(partitions[k]));
  }
}

void TVentrimaPanel_OLA::WriteWirelessSirenList(TOlaWirelessSirenList* Value, const TSirenFields& Fields) {
  TOlaWirelessSirenList* own = WirelessSirens();
  if (!Value || !own) return;
  const bool sameCount = Value->Count() == own->Count();
  // Every serial is checked before anything changes: a half a byte cannot hold would be stored
  // as another number, and a failure half-way would leave the transceiver and some sirens
  // written.
  std::array<ventrima::TSixDigitSerial, kSirenPartitionBytes> checked{};
  if (sameCount)
    for (int i = 0; i < Value->Count(); ++i)
      if (const TOlaWirelessSiren* given = Value->GetItem(i)) {
        const ventrima::TSixDigitSerial serial = ventrima::SixDigitSerial(given->SerialNo());
        if (static_cast<size_t>(i) < checked.size()) checked[static_cast<size_t>(i)] = serial;
      }

  own->SetTQX4SerialNo(Value->TQX4SerialNo());
  std::string hex = Value->TQX4SerialNo().substr(0, 2 * kTQX4Bytes);
  if (hex.size() < 2 * kTQX4Bytes) hex.insert(0, 2 * kTQX4Bytes - hex.size(), '0');
  TValuesArray tqx4(kTQX4Bytes, 0);
  for (size_t k = 0; k < kTQX4Bytes; ++k) tqx4[k] = foundation::HexToByte(foundation::AnsiString(hex.substr(2 * k, 2)), 0);
  WriteField(*Fields.TQX4SerialNo, 1, tqx4);
  if (!sameCount) return;

  TValuesArray serials(kSirenSerialBytes, 0);
  TValuesArray partitions(kSirenPartitionBytes, 0);
  // What the image holds past the eight sirens' bytes stays as it is.
  ReadField(*Fields.SerialNos, 1, serials);
  ReadField(*Fields.Partitions, 1, partitions);
  for (int i = 0; i < own->Count(); ++i) {
    TOlaWirelessSiren* siren = own->GetItem(i);
    const TOlaWirelessSiren* given = Value->GetItem(i);
    if (!siren || !given) continue;
    siren->Assign(*given);
    const auto no = static_cast<uint32_t>(i + 1);
    if (static_cast<size_t>(i) < kSirenPartitionBytes) {
      const auto k = static_cast<size_t>(i);
      serials[2 * k] = checked[k].Low;
      serials[2 * k + 1] = checked[k].High;
      partitions[k] = PartitionCode(siren->AssignedToPartitionNo());
    }
    SaveObjectToRecord(kSirenRecordType, no, *siren, kSirenGroup);
  }
  WriteField(*Fields.SerialNos, 1, serials);
  WriteField(*Fields.Partitions, 1, partitions);
}

void TVentrimaPanel_OLA::FillWirelessSirens() { ReadWirelessSirens(kOLASirens); }
void TVentrimaPanel_OLA::SetWirelessSirenList(TOlaWirelessSirenList* Value) { WriteWirelessSirenList(Value, kOLASirens); }
void TVentrimaPanel_OLA_VHD::FillWirelessSirens() { ReadWirelessSirens(kQDSirens); }
void TVentrimaPanel_OLA_VHD::SetWirelessSirenList(TOlaWirelessSirenList* Value) {
  WriteWirelessSirenList(Value, kQDSirens);
}

void TVentrimaPanel_OLA::SetWirelessSiren(TOlaWirelessSiren* Value) {
  TOlaWirelessSirenList* own = WirelessSirens();
  if (!Value || !own || Value->No < 1 || Value->No > static_cast<uint32_t>(own->Count())) return;
  TOlaWirelessSiren* siren = own->GetItem(static_cast<int>(Value->No - 1));
  if (!siren) return;
  siren->SetSirenLabel(Value->SirenLabel());
  siren->SetSirenLocation(Value->SirenLocation());
  SaveObjectToRecord(kSirenRecordType, Value->No, *siren, kSirenGroup);
}

}  // namespace panel
