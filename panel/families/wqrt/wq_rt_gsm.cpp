// A WQ/RT/Y panel's GSM/GPRS communicator settings (the panel's TGSM_903_WQ): its phone line
// priority byte, timers, site name, access point, IP passwords and SMS destinations, read
// from and written to the current image.
#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "foundation/errors.h"
#include "panel/modules/ybus_modules.h"

#include <algorithm>
#include <string>

namespace panel {

namespace {

// Length of the access point name, user name and password fields, used both for reading and for
// the buffer that is written.
constexpr size_t kWqrtGSMTextBytes = 32;
constexpr size_t kWqrtSMSPhoneBytes = 16;
// The assigned partitions of a destination are one byte with one bit for each partition, so only
// the first eight can be stored.
constexpr int32_t kWqrtSMSPartitionBits = 8;

// Bits 4-5 of the phone line priority byte, by failure option.
constexpr uint8_t kWqrtFailureBits[4] = {0x00, 0x20, 0x10, 0x30};

// Reverse of kWqrtFailureBits, which is indexed by the enumerator's value. The two agree only
// while the enumerators run from 0 to 3 in the table's order: disabled, 0x20, 0x10, 0x30. The mask
// ignores the other bits, so 0xB5 reads as 0x30, the silent alarm.
TGSM_FailureOptions_WQ WqrtFailureOfBits(uint8_t Byte) {
  switch (Byte & 0x30) {
    case 0x20: return TGSM_FailureOptions_WQ::mfm_TroublesOnly;
    case 0x10: return TGSM_FailureOptions_WQ::mfm_TroublesOnly_AudibleAlarm;
    case 0x30: return TGSM_FailureOptions_WQ::mfm_SilentAlarm;
    default: return TGSM_FailureOptions_WQ::mfm_Disabled;
  }
}

// A set bit means GSM and a clear one landline; the lambda in SetGSMPhoneLinePriority writes the
// same rule.
TGSM_PhoneLineOptions WqrtLineOfBit(uint8_t Byte, int Bit) {
  return ((Byte >> Bit) & 1) != 0 ? TGSM_PhoneLineOptions::po_GSM : TGSM_PhoneLineOptions::po_Landline;
}

// Bytes of 32 or less and 255 read as blanks.
void WqrtBlankControlBytes(TValuesArray& Bytes) {
  for (uint8_t& b : Bytes)
    if (b <= 32 || b == 255) b = 32;
}

// A plain text field read back: control bytes blank, trailing blanks cut, the bytes as they are.
std::string WqrtPlainText(TValuesArray Bytes) {
  // Blanking comes first so that fill bytes of 0 or 255 at the end are cut as well: "net" followed
  // by 0 and 255 gives "net", and a field of zeros gives an empty text.
  WqrtBlankControlBytes(Bytes);
  while (!Bytes.empty() && Bytes.back() == 32) Bytes.pop_back();
  return std::string(Bytes.begin(), Bytes.end());
}

// Characters of a UTF-8 text (continuation bytes not counted).
size_t WqrtCharacters(const std::string& Text) {
  // Counts each byte that is not of the form 10xxxxxx. An e with an acute accent is the two bytes
  // 0xC3 0xA9 and counts once, so accented text is not refused for its byte length.
  size_t count = 0;
  for (unsigned char c : Text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// The bits are those FillSMSDestinations reads back: alarms and troubles together give 1 + 4 = 5.
// The upper four bits are written as 0.
uint8_t WqrtReportedEventsByte(const TSMSProgrammingItem& Item) {
  return static_cast<uint8_t>((Item.Alarms() ? 1 : 0) | (Item.ArmDisarm() ? 2 : 0) | (Item.Troubles() ? 4 : 0) |
                              (Item.TroublesRestore() ? 8 : 0));
}

// Bounds the partition loops to the bits of one byte: an item with 4 partitions gives 4, one with
// 32 gives 8.
int32_t WqrtPartitionBits(const TSMSProgrammingItem& Item) {
  return std::min(static_cast<int32_t>(Item.NbrPartitions()), kWqrtSMSPartitionBits);
}

}  // namespace

// ---- Readers -----------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillGSMGroup() {
  // The three readers each return at once when the panel has no GSM module, so the order here
  // matters only towards the reset of the change marks, which has to come last.
  FillGSMPhoneLinePriority();
  FillGSMSettings();
  FillSMSDestinations();
  // What was just read is what the image holds: nothing to write back.
  if (TGSM_903_WQ* gsm = FGSM_903_MG.get()) {
    gsm->SMSProgrammingList().ResetChanged();
    gsm->SetChanged(false);
  }
}

void TWQ_RT_BasePanel::FillGSMPhoneLinePriority() {
  TGSM_903_WQ* gsm = FGSM_903_MG.get();
  if (!gsm) return;
  // One byte carries five settings: bits 0-2 are the lines, bits 4-5 the failure option and bit 7
  // the RF interference. SetGSMPhoneLinePriority must build the same layout.
  const uint8_t b = ReadMapByte("Map_WQ1430_v260_GSMPhoneLinePriority", 1);
  gsm->SetPhoneLineOption_Primary(WqrtLineOfBit(b, 0));
  gsm->SetPhoneLineOption_Backup(WqrtLineOfBit(b, 1));
  gsm->SetPhoneLineOption_BDMQ4(WqrtLineOfBit(b, 2));
  gsm->SetMonitoringFailure(WqrtFailureOfBits(b));
  gsm->SetRFInterference(OptionBit(b, 7));
}

void TWQ_RT_BasePanel::FillGSMSettings() {
  TGSM_903_WQ* gsm = FGSM_903_MG.get();
  if (!gsm) return;
  gsm->SetFailTimer(ReadMapByte("Map_WQ1430_v260_GSMNetworkFailTimer", 1));
  gsm->SetLanguage(ReadMapByte("Map_WQ1430_v260_SMSLanguage", 1));
  gsm->SetMinuteRemainingSIM(ReadMapByte("Map_WQ1430_v260_MinutesonSIMUntilTrouble", 1));
  std::string lcd, site;
  // The decoder gives both an LCD form and a text; the module keeps only the text, so the first is
  // dropped.
  DecodeLabelBytes(ReadMapView("Map_WQ1430_v260_SMSSiteName", 16, 1), lcd, site);
  gsm->SetSiteName(site);
  gsm->SetAccessPointName(WqrtPlainText(ReadMapBytes("Map_WQ1430_v260_AccessPointName", kWqrtGSMTextBytes, 1)));
  gsm->SetUserName(WqrtPlainText(ReadMapBytes("Map_WQ1430_v260_AccessPointUsername", kWqrtGSMTextBytes, 1)));
  gsm->SetPassword(WqrtPlainText(ReadMapBytes("Map_WQ1430_v260_AccessPointPassword", kWqrtGSMTextBytes, 1)));
  const TValuesArray port = ReadMapBytes("Map_WQ1430_v260_AccessPointPort", 2, 1);
  // The high byte comes first: 0x1F, 0x90 gives 0x1F90, port 8080.
  gsm->SetIPPort(static_cast<uint32_t>(port[0] << 8 | port[1]));
  // The IP passwords keep their trailing blanks: a blank may be part of them.
  gsm->SetInstallerPassword(std::string());
  // The size of 0 leaves the length to the field itself. The writer measures the field in the same
  // way to find the longest password it accepts.
  gsm->SetInstallerPassword(DecodeLabel(ReadMapBytes("Map_WQ1430_v260_IPInstallerPassword", 0, 1), LabelCodec()));
  gsm->SetEndUserPassword(std::string());
  gsm->SetEndUserPassword(DecodeLabel(ReadMapBytes("Map_WQ1430_v260_IPEndUserPassword", 0, 1), LabelCodec()));
}

void TWQ_RT_BasePanel::FillSMSDestinations() {
  TGSM_903_WQ* gsm = FGSM_903_MG.get();
  if (!gsm) return;
  TSMSProgrammingList& list = gsm->SMSProgrammingList();
  // Destinations count from 1 in the image and from 0 in the list. Phone numbers, events and
  // partitions are separate fields, and each is read in a pass of its own.
  for (int32_t n = 1; n <= list.Count(); ++n) {
    if (TSMSProgrammingItem* item = list.GetItem(n - 1))
      item->SetPhoneNumber(DialingDigitsText(ReadMapView("Map_WQ1430_v260_SMSPhoneNo", kWqrtSMSPhoneBytes, n)));
  }
  for (int32_t n = 1; n <= list.Count(); ++n) {
    TSMSProgrammingItem* item = list.GetItem(n - 1);
    if (!item) continue;
    const uint8_t b = ReadMapByte("Map_WQ1430_v260_SMSReportedEvents", n);
    item->SetAlarms(OptionBit(b, 0));
    item->SetArmDisarm(OptionBit(b, 1));
    item->SetTroubles(OptionBit(b, 2));
    item->SetTroublesRestore(OptionBit(b, 3));
  }
  for (int32_t n = 1; n <= list.Count(); ++n) {
    TSMSProgrammingItem* item = list.GetItem(n - 1);
    if (!item) continue;
    const uint8_t b = ReadMapByte("Map_WQ1430_v260_SMSAssignedPartitions", n);
    // Partition p is bit p-1. Partitions after the eighth have no bit and keep the value they had.
    for (int32_t p = 1; p <= WqrtPartitionBits(*item); ++p) item->SetPartitions_Enabled(p, OptionBit(b, p - 1));
  }
}

// ---- Writers -----------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::SetGSMPhoneLinePriority(const TGSM_903_WQ* Value) {
  TGSM_903_WQ* gsm = FGSM_903_MG.get();
  // Unlike the single byte writers below, this one compares nothing and writes the byte at each
  // call.
  if (!gsm || !Value) return;
  gsm->SetPhoneLineOption_Primary(Value->PhoneLineOption_Primary());
  gsm->SetPhoneLineOption_Backup(Value->PhoneLineOption_Backup());
  gsm->SetPhoneLineOption_BDMQ4(Value->PhoneLineOption_BDMQ4());
  gsm->SetMonitoringFailure(Value->MonitoringFailure());
  gsm->SetRFInterference(Value->RFInterference());
  const auto line = [](TGSM_PhoneLineOptions Option, uint8_t Bit) {
    return Option == TGSM_PhoneLineOptions::po_GSM ? Bit : uint8_t{0};
  };
  // Built from zero, so bits 3 and 6, which no setting here uses, are written as 0. Primary and
  // BDMQ4 on GSM give 0x05; failure bits 0x20 and RF interference 0x80 then make it 0xA5.
  uint8_t b = static_cast<uint8_t>(line(gsm->PhoneLineOption_Primary(), 0x01) |
                                   line(gsm->PhoneLineOption_Backup(), 0x02) |
                                   line(gsm->PhoneLineOption_BDMQ4(), 0x04));
  // The mask keeps the index inside the four entries of the table whatever value the option has.
  b |= kWqrtFailureBits[static_cast<size_t>(gsm->MonitoringFailure()) & 3];
  if (gsm->RFInterference()) b |= 0x80;
  WriteMapBytes("Map_WQ1430_v260_GSMPhoneLinePriority", TValuesArray{b}, 1);
}

// Makes a setter for a setting that is one plain byte in the image. An unchanged value returns
// early, so the module object has to mirror the image before these are used.
#define HRVS_WQRT_GSM_BYTE_WRITER(Method, Key, Getter, Setter)         \
  void TWQ_RT_BasePanel::Method(uint8_t Value) {                       \
    TGSM_903_WQ* gsm = FGSM_903_MG.get();                              \
    if (!gsm || gsm->Getter() == Value) return;                        \
    gsm->Setter(Value);                                                \
    WriteMapBytes(Key, TValuesArray{Value}, 1);                        \
  }
// Each key must be the one FillGSMSettings reads into the same property, as nothing else ties a
// setter to its reader.
HRVS_WQRT_GSM_BYTE_WRITER(SetGSMFailTimer, "Map_WQ1430_v260_GSMNetworkFailTimer", FailTimer, SetFailTimer)
HRVS_WQRT_GSM_BYTE_WRITER(SetGSMLanguage, "Map_WQ1430_v260_SMSLanguage", Language, SetLanguage)
HRVS_WQRT_GSM_BYTE_WRITER(SetGSMMinuteRemainingSIM, "Map_WQ1430_v260_MinutesonSIMUntilTrouble", MinuteRemainingSIM,
                          SetMinuteRemainingSIM)
#undef HRVS_WQRT_GSM_BYTE_WRITER

void TWQ_RT_BasePanel::SetGSMSiteName(const std::string& Value) {
  TGSM_903_WQ* gsm = FGSM_903_MG.get();
  if (!gsm || gsm->SiteName() == Value) return;
  gsm->SetSiteName(Value);
  // The site name goes through the label encoder, matching the label decoder that reads it.
  WriteMapBytes("Map_WQ1430_v260_SMSSiteName", EncodeLabelBytes(Value), 1);
}

// The access point texts (32 bytes) and the IP passwords (as long as their field) are coded
// as the labels are, padded with blanks. The IP passwords' fields are shorter than the texts
// the other settings take: a longer password would be cut silently, so it is refused (naming
// the field only) before anything changes.
#define HRVS_WQRT_GSM_TEXT_WRITER(Method, Key, Getter, Setter, FieldBytes, Refuse)                       \
  void TWQ_RT_BasePanel::Method(const std::string& Value) {                                              \
    TGSM_903_WQ* gsm = FGSM_903_MG.get();                                                                \
    if (!gsm || gsm->Getter() == Value) return;                                                          \
    const size_t field = FieldBytes;                                                                     \
    if (Refuse && WqrtCharacters(Value) > field)                                                         \
      throw foundation::EConvertError(std::string(#Getter " holds at most ") + std::to_string(field) +   \
                                      " characters");                                                    \
    gsm->Setter(Value);                                                                                  \
    TValuesArray bytes(field, 32);                                                                       \
    EncodeLabel(Value, bytes, LabelCodec());                                                             \
    WriteMapBytes(Key, bytes, 1);                                                                        \
  }
// FieldBytes is pasted in as an expression, so for the two IP passwords the field is measured
// inside the method, after the checks for a missing module and an equal value. The three access
// point texts pass false for Refuse and are not checked for length.
HRVS_WQRT_GSM_TEXT_WRITER(SetGSMAccessPointName, "Map_WQ1430_v260_AccessPointName", AccessPointName,
                          SetAccessPointName, kWqrtGSMTextBytes, false)
HRVS_WQRT_GSM_TEXT_WRITER(SetGSMUserName, "Map_WQ1430_v260_AccessPointUsername", UserName, SetUserName,
                          kWqrtGSMTextBytes, false)
HRVS_WQRT_GSM_TEXT_WRITER(SetGSMPassword, "Map_WQ1430_v260_AccessPointPassword", Password, SetPassword,
                          kWqrtGSMTextBytes, false)
HRVS_WQRT_GSM_TEXT_WRITER(SetGSMInstallerPassword, "Map_WQ1430_v260_IPInstallerPassword", InstallerPassword,
                          SetInstallerPassword, ReadMapBytes("Map_WQ1430_v260_IPInstallerPassword", 0, 1).size(), true)
HRVS_WQRT_GSM_TEXT_WRITER(SetGSMEndUserPassword, "Map_WQ1430_v260_IPEndUserPassword", EndUserPassword,
                          SetEndUserPassword, ReadMapBytes("Map_WQ1430_v260_IPEndUserPassword", 0, 1).size(), true)
#undef HRVS_WQRT_GSM_TEXT_WRITER

void TWQ_RT_BasePanel::SetGSMIPPort(uint32_t Value) {
  TGSM_903_WQ* gsm = FGSM_903_MG.get();
  if (!gsm || gsm->IPPort() == Value) return;
  // The object takes the full value but the image has two bytes, high byte first: 8080 is written
  // as 0x1F, 0x90. A port must therefore be at most 65535.
  gsm->SetIPPort(Value);
  WriteMapBytes("Map_WQ1430_v260_AccessPointPort",
                TValuesArray{static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value & 0xFF)}, 1);
}

namespace {

// Gives the destination for a number counted from 1, or null when there is no GSM module or the
// number is outside the list, so the three SMS writers need only one test.
TSMSProgrammingItem* WqrtDestinationAt(TGSM_903_WQ* Gsm, int32_t Index) {
  if (!Gsm || Index < 1 || Index > Gsm->SMSProgrammingList().Count()) return nullptr;
  return Gsm->SMSProgrammingList().GetItem(Index - 1);
}

}  // namespace

void TWQ_RT_BasePanel::SetSMSPhoneNumber(const std::string& Value, int32_t Index) {
  TSMSProgrammingItem* item = WqrtDestinationAt(FGSM_903_MG.get(), Index);
  if (!item) return;
  // Both the held and the new number are passed, together with the function that stores the text
  // in the item, so the item is not changed here directly.
  WriteDialingText("Map_WQ1430_v260_SMSPhoneNo", "SMSPhoneNumber", kWqrtSMSPhoneBytes, item->PhoneNumber(), Value,
                   [item](const std::string& Text) { item->SetPhoneNumber(Text); }, true, Index);
}

void TWQ_RT_BasePanel::SetSMSReportedEvents(const TSMSProgrammingItem* Item, int32_t Index) {
  TSMSProgrammingItem* stored = WqrtDestinationAt(FGSM_903_MG.get(), Index);
  // Goes by the item's change mark instead of comparing the four flags, so a marked item is
  // written even if its events are the same.
  if (!stored || !Item || !Item->Changed()) return;
  stored->SetAlarms(Item->Alarms());
  stored->SetArmDisarm(Item->ArmDisarm());
  stored->SetTroubles(Item->Troubles());
  stored->SetTroublesRestore(Item->TroublesRestore());
  WriteMapBytes("Map_WQ1430_v260_SMSReportedEvents", TValuesArray{WqrtReportedEventsByte(*stored)}, Index);
}

void TWQ_RT_BasePanel::SetSMSAssignedPartitions(const TSMSProgrammingItem* Item, int32_t Index) {
  TSMSProgrammingItem* stored = WqrtDestinationAt(FGSM_903_MG.get(), Index);
  if (!stored || !Item) return;
  // The count comes from the item given, not from the stored one, and limits both the comparison
  // and the write.
  const int32_t partitions = WqrtPartitionBits(*Item);
  bool differs = false;
  for (int32_t p = 1; p <= partitions; ++p)
    differs = differs || Item->GetPartitions_Enabled(p) != stored->GetPartitions_Enabled(p);
  if (!differs) return;
  // Built from zero, so bits past the item's last partition are written as 0. Partitions 1 and 3
  // enabled give 0x01 + 0x04 = 0x05.
  uint8_t b = 0;
  for (int32_t p = 1; p <= partitions; ++p) {
    stored->SetPartitions_Enabled(p, Item->GetPartitions_Enabled(p));
    if (Item->GetPartitions_Enabled(p)) b = static_cast<uint8_t>(b | (1u << (p - 1)));
  }
  WriteMapBytes("Map_WQ1430_v260_SMSAssignedPartitions", TValuesArray{b}, Index);
}

void TWQ_RT_BasePanel::SetGSMGroup(TGSM_903_WQ* Value) {
  // Value must be an object apart from the panel's own: the setters compare the two, and with the
  // same object most of them would find nothing to write.
  if (!Value || !Value->Changed()) return;
  SetGSMPhoneLinePriority(Value);
  SetGSMFailTimer(Value->FailTimer());
  SetGSMLanguage(Value->Language());
  SetGSMMinuteRemainingSIM(Value->MinuteRemainingSIM());
  SetGSMSiteName(Value->SiteName());
  SetGSMAccessPointName(Value->AccessPointName());
  SetGSMUserName(Value->UserName());
  SetGSMPassword(Value->Password());
  SetGSMIPPort(Value->IPPort());
  // This call and the next throw when a password is too long. The settings above have been written
  // by then, and the SMS destinations below are not reached.
  SetGSMInstallerPassword(Value->InstallerPassword());
  SetGSMEndUserPassword(Value->EndUserPassword());
  const TSMSProgrammingList& destinations = Value->SMSProgrammingList();
  const int32_t count = static_cast<int32_t>(Value->NbrSMSPRogramming());
  // Limited both by the number of destinations the module declares and by the length of the list,
  // whichever is smaller.
  for (int32_t n = 1; n <= count && n <= destinations.Count(); ++n)
    if (const TSMSProgrammingItem* item = destinations.GetItem(n - 1)) SetSMSPhoneNumber(item->PhoneNumber(), n);
  // A null entry needs no test here because SetSMSReportedEvents checks its item.
  for (int32_t n = 1; n <= count && n <= destinations.Count(); ++n)
    SetSMSReportedEvents(destinations.GetItem(n - 1), n);
  // Partitions are written only for items of the WQ class; the cast gives null for any other item
  // and for an empty entry, and both are skipped.
  for (int32_t n = 1; n <= count && n <= destinations.Count(); ++n)
    if (const auto* item = dynamic_cast<const TSMSProgrammingItem_WQ*>(destinations.GetItem(n - 1)))
      SetSMSAssignedPartitions(item, n);
}

}  // namespace panel
