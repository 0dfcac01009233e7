/*
 * Adds wireless inputs, wireless outputs and receiver options to the keypad it derives from, and
 * moves them between objects and the mapped image. The lists mix wireless and on-board items, so
 * each pass picks the treatment by the item's class and counts the wireless ones separately to
 * find their rows. The inherited transfer runs before the additions, which are skipped unless
 * UseInternalMapping is set. On an update, serials are checked ahead of all writing.
 */
#include "panel/modules/keypads/j833lx_keypad.h"

#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "panel/items/areas.h"
#include "panel/items/module_inputs.h"
#include "panel/modules/bus/wireless_receiver.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TJ833LX)

namespace {

// The wireless outputs' rows: base time (bit 0) before the timed flag (bit 1), no flexible
// deactivation.
const TWirelessPGMKeys kJ833LXPGMKeys = {
    {"Map_J833LX_PGMActivationEvent", "Map_J833LX_PGMActivationSubEvent", "Map_J833LX_PGMActivationStart",
     "Map_J833LX_PGMActivationEnd", "Map_J833LX_PGMDeactivationEvent", "Map_J833LX_PGMDeactivationSubEvent",
     "Map_J833LX_PGMDeactivationStart", "Map_J833LX_PGMDeactivationEnd"},
    "Map_J833LX_PGMDelay",
    "Map_J833LX_PGMIsTimed",
    "Map_J833LX_PGMBaseTime",
    nullptr,
    true,
    "Map_J833LX_PGMSerialNumber",
    "Map_J833LX_PGMSignalStrength",
};

std::string J833LXItem(const char* Kind, int Number) { return std::string(Kind) + " " + std::to_string(Number); }

// The bytes of a wireless input's serial; raises when it cannot be written.
std::array<uint8_t, 2> J833LXInputSerial(const TPanelModule& Keypad, const TWirelessInput& Input, int Number) {
  const std::optional<std::array<uint8_t, 2>> bytes = TransceiverSerialBytes(Input.SerialNumber(), false);
  // The dereference below relies on this call raising: without a value there are no bytes to
  // return.
  if (!bytes) RaiseSerialError(Keypad, J833LXItem("input", Number), Input.SerialNumber());
  return *bytes;
}

}  // namespace

TJ833LX::TJ833LX() : fInputs(std::make_unique<foundation::THalvionObjectList>()) {
  SetModuleInputCount(33);
  fInputs->SetOwner(this);
  // Changes in an input are passed on to the keypad's own handler. The lambda captures this, so
  // the list must not outlive the keypad.
  fInputs->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

void TJ833LX::AfterCreation() {
  TJ833_V1_60::AfterCreation();
  // Set again after the inherited step, so that 33 stands whatever that step chose.
  SetModuleInputCount(33);
  // Emptied first, so 16 to 432 replaces the inherited intervals instead of joining them.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 432, true);
}

// Releases the inputs in the destructor body, while the other members and the base part still
// exist for the handler that captured this.
TJ833LX::~TJ833LX() { fInputs.reset(); }

// Rebuilds both lists in a fixed order that the rest of the class relies on. Inputs 0 to 31 are
// wireless and index 32 is the on-board one, shown as #33. Both lists are cleared first, so a
// second call, or items made by the inherited step, leave no extras.
void TJ833LX::CreateKeypadItems() {
  TJ833_V1_60::CreateKeypadItems();
  const std::string pgm = foundation::TranslateConst(402, "PGM");
  const std::string onBoard = foundation::TranslateConst(456, "On Board");
  fInputs->Clear();
  fInputs->CreateItems(&TWirelessInput::StaticClassInfo(), 32);
  fInputs->CreateItems(&THardwareInput::StaticClassInfo(), 1);
  if (auto* input = dynamic_cast<THardwareInput*>(fInputs->GetItem(32)))
    input->SetInputName(foundation::TranslateConst(198, "Input") + " " + onBoard + " #33");
  PGMList().Clear();
  PGMList().CreateItems(&TKRN_PGM::StaticClassInfo(), 1);
  if (TPanel_PGM* output = PGMList().GetItem(0)) output->SetPGM_Label(netmsg::Utf8ToWide(pgm + " " + onBoard + " #1"));
  // The on-board output holds index 0, so wireless output k sits at index k, from 1 to 8.
  PGMList().CreateItems(&TWQTQX4_PGM::StaticClassInfo(), 8);
  for (int k = 1; k <= 8; ++k)
    if (TPanel_PGM* output = PGMList().GetItem(k))
      output->SetPGM_Label(NumberedLabel(402, "PGM", static_cast<uint32_t>(k), " #"));
}

void TJ833LX::Assign(const netmsg::TPersistent& Source) {
  TJ833_V1_60::Assign(Source);
  const auto* source = dynamic_cast<const TJ833LX*>(&Source);
  // A source of another class gives its inherited part and leaves the wireless settings here as
  // they were.
  if (!source || source == this) return;
  // The inputs with their serials and levels (a plain list copy would make them afresh).
  CopyListOfKind(*fInputs, source->fInputs.get(), foundation::THalvionObjectList::StaticClassInfo());
  fInputs->ResetChanged();
  fCheckIn = source->fCheckIn;
  fCheckInBaseTime = source->fCheckInBaseTime;
  fRFJammingSupervision = source->fRFJammingSupervision;
  fIgnoreTransmitterTamper = source->fIgnoreTransmitterTamper;
  fRemoteControlMode = source->fRemoteControlMode;
  PGMList().Assign(source->PGMList());
}

void TJ833LX::FillModule() {
  TJ833_V1_60::FillModule();
  if (!UseInternalMapping) return;
  ReadWirelessPGMs();
  FillInputList();
  ReadWirelessOptions();
}

void TJ833LX::UpdateModule() {
  // Must come before the inherited update: a serial that cannot be written then raises while the
  // image is still untouched, rather than halfway through the writes.
  if (UseInternalMapping) CheckSerials();
  TJ833_V1_60::UpdateModule();
  if (!UseInternalMapping) return;
  WriteWirelessPGMs();
  UpdateInputList();
  WriteWirelessOptions();
}

// Leaves wireless outputs out of the inherited per-index read, whose rows are not theirs;
// ReadWirelessPGMs reads them through kJ833LXPGMKeys. Other outputs pass through to the base.
void TJ833LX::ReadPGM(int Index) {
  if (!dynamic_cast<TWQTQX4_PGM*>(PGMList().GetItem(Index))) TJ833_V1_60::ReadPGM(Index);
}

// The same split for writing, so the inherited code does not write a wireless output through the
// base rows.
void TJ833LX::WritePGM(int Index) {
  if (!dynamic_cast<TWQTQX4_PGM*>(PGMList().GetItem(Index))) TJ833_V1_60::WritePGM(Index);
}

void TJ833LX::ReadWirelessOptions() {
  ReadWirelessReceiverOptions();
  ReadRemoteControlOptions();
}

void TJ833LX::WriteWirelessOptions() {
  WriteWirelessReceiverOptions();
  WriteRemoteControlOptions();
}

void TJ833LX::ReadWirelessPGMs() {
  int k = 0;
  for (int p = 0; p < PGMList().Count(); ++p) {
    TPanel_PGM* output = PGMList().GetItem(p);
    if (auto* wireless = dynamic_cast<TWQTQX4_PGM*>(output)) {
      // Counts wireless outputs alone: the on-board output at index 0 takes no number, so index 1
      // reads row 1 and index 8 reads row 8.
      ++k;
      const bool read = ReadWirelessPGMFields(*wireless, kJ833LXPGMKeys, [&](const char* Key, TValuesArray& Values) {
        return ReadField(Key, Values, k);
      });
      // A failed read ends the whole pass; later outputs keep the values they had.
      if (!read) return;
    } else if (dynamic_cast<TKRN_PGM*>(output) || dynamic_cast<TKRN6_PGM*>(output)) {
      ReadPGM(p);
    }
  }
}

// Number serves the error text alone and does not affect the bytes.
std::array<uint8_t, 2> TJ833LX::PGMSerial(const TWQTQX4_PGM& Pgm, int Number) const {
  const std::optional<std::array<uint8_t, 2>> bytes = TransceiverSerialBytes(Pgm.SerialNumber(), false);
  if (!bytes) RaiseSerialError(*this, J833LXItem("PGM", Number), Pgm.SerialNumber());
  return *bytes;
}

void TJ833LX::WriteWirelessPGMs() {
  int k = 0;
  for (int p = 0; p < PGMList().Count(); ++p) {
    TPanel_PGM* output = PGMList().GetItem(p);
    if (const auto* wireless = dynamic_cast<const TWQTQX4_PGM*>(output)) {
      const int number = ++k;
      // The serial is converted while the arguments are evaluated, so a bad one raises before any
      // field of this output is written.
      WriteWirelessPGMFields(*wireless, kJ833LXPGMKeys, PGMSerial(*wireless, number),
                             [&](const char* Key, const TValuesArray& Values) { WriteField(Key, Values, number); });
    } else if (dynamic_cast<TKRN_PGM*>(output) || dynamic_cast<TKRN6_PGM*>(output)) {
      WritePGM(p);
    }
  }
}

void TJ833LX::FillInputList() {
  int k = 0;
  TValuesArray v;
  for (int p = 0; p < fInputs->Count(); ++p) {
    foundation::THalvionObject* item = fInputs->GetItem(p);
    if (auto* hardware = dynamic_cast<THardwareInput*>(item)) {
      // fEOL has three outcomes: 0 sets the follow flag, 32 sets the EOL flag, and any other value
      // clears both.
      hardware->SetInputFollowPanelSetting(fEOL == 0);
      hardware->SetInputEOL(fEOL == 32);
      hardware->SetInputATZ(false);
      // Numbers count from 1 over the whole list, so the on-board input at index 32 gets 33.
      hardware->SetInputNO(static_cast<uint32_t>(p + 1));
      hardware->ModuleGUID = ModuleGUID();
    } else if (auto* input = dynamic_cast<TWirelessInput*>(item)) {
      const int number = ++k;
      // The serial needs two values. Returning here also skips everything after this input,
      // including the on-board input at the end of the list.
      if (ReadField("Map_J833LX_WirelessDeviceSN", v, number) == 0 || v.size() < 2) return;
      input->SetSerialNumber(TransceiverSerialText(v[0], v[1]));
      const bool read = ReadWirelessInputLevels(
          *input, "Map_J833LX_WirelessDeviceSignalStrength", "Map_J833LX_WirelessDeviceBatteryLife",
          "Map_J833LX_WirelessDevicePreviousBatteryLife",
          [&](const char* Key, TValuesArray& Values) { return ReadField(Key, Values, number); });
      if (!read) return;
    }
  }
}

// Writes the serials back but not the signal and battery levels, which FillInputList merely reads.
// The on-board input has its flags refreshed from fEOL and no field written here.
void TJ833LX::UpdateInputList() {
  int k = 0;
  for (int p = 0; p < fInputs->Count(); ++p) {
    foundation::THalvionObject* item = fInputs->GetItem(p);
    if (auto* hardware = dynamic_cast<THardwareInput*>(item)) {
      hardware->SetInputFollowPanelSetting(fEOL == 0);
      hardware->SetInputEOL(fEOL == 32);
    } else if (auto* input = dynamic_cast<TWirelessInput*>(item)) {
      const int number = ++k;
      // The replacement is stored in the input itself, so the object and the image agree
      // afterwards.
      if (TrimBlanks(input->SerialNumber()).empty()) input->SetSerialNumber("000000");
      const std::array<uint8_t, 2> bytes = J833LXInputSerial(*this, *input, number);
      WriteField("Map_J833LX_WirelessDeviceSN", TValuesArray{bytes[0], bytes[1]}, number);
    }
  }
}

// Converts each serial just for the error it may raise and drops the bytes. It counts the way the
// writing passes do, so an error names the same item number.
void TJ833LX::CheckSerials() const {
  int k = 0;
  for (int p = 0; p < fInputs->Count(); ++p)
    if (const auto* input = dynamic_cast<const TWirelessInput*>(fInputs->GetItem(p)))
      J833LXInputSerial(*this, *input, ++k);
  // Outputs are numbered from 1 again, apart from the inputs.
  k = 0;
  for (int p = 0; p < PGMList().Count(); ++p)
    if (const auto* wireless = dynamic_cast<const TWQTQX4_PGM*>(PGMList().GetItem(p))) PGMSerial(*wireless, ++k);
}

void TJ833LX::ReadWirelessReceiverOptions() {
  TValuesArray v;
  // When nothing is read the four flags keep their values. A byte of 0x8A is 0x80 + 0x08 + 0x02:
  // check-in, jamming supervision and ignored tamper on, base time off.
  if (ReadField("Map_J833LX_WirelessReceiverOptions", v) <= 0 || v.empty()) return;
  fCheckIn = (v[0] & 0x02) != 0;
  fCheckInBaseTime = (v[0] & 0x04) != 0;
  fRFJammingSupervision = (v[0] & 0x08) != 0;
  fIgnoreTransmitterTamper = (v[0] & 0x80) != 0;
}

void TJ833LX::WriteWirelessReceiverOptions() {
  // Uses the same bits as the read; the remaining bits are 0 in the value handed to WriteField.
  const uint8_t value = static_cast<uint8_t>((fCheckIn ? 0x02 : 0) | (fCheckInBaseTime ? 0x04 : 0) |
                                             (fRFJammingSupervision ? 0x08 : 0) |
                                             (fIgnoreTransmitterTamper ? 0x80 : 0));
  WriteField("Map_J833LX_WirelessReceiverOptions", TValuesArray{value});
}

void TJ833LX::ReadRemoteControlOptions() {
  TValuesArray v;
  if (ReadField("Map_J833LX_RemoteControlOptions", v) <= 0 || v.empty()) return;
  // Bit 0 alone decides: 0x03 reads as true, and the write then hands over 1.
  fRemoteControlMode = (v[0] & 0x01) != 0;
}

void TJ833LX::WriteRemoteControlOptions() {
  WriteField("Map_J833LX_RemoteControlOptions", TValuesArray{static_cast<uint8_t>(fRemoteControlMode ? 1 : 0)});
}

}  // namespace panel
